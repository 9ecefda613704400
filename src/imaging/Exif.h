#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QImageIOHandler>

class QIODevice;

// The orientation and the date of EXIF data, for containers whose decoders do not read them.
// Internal to imaging.
namespace imaging {

// EXIF blocks are small; a WebP chunk or HEIF item claiming more is not read.
inline constexpr quint32 MaxExifBytes = 1 << 20;

// The toolkit's transformation for an EXIF orientation value 1..8; none for other values.
QImageIOHandler::Transformations TransformationOfExifOrientation(int orientation);

// The orientation tag of EXIF data: a TIFF structure, optionally after "Exif\0\0". None when
// there is no such tag or the data is damaged.
QImageIOHandler::Transformations ExifTransformation(QByteArrayView exif);

// When the photo was taken, from the DateTimeOriginal tag of EXIF data's Exif directory: local
// time, as the tag names no zone. Invalid when there is no such tag, or the data is damaged, or
// the value is no real date and time (cameras write zeros for an unknown one).
QDateTime ExifDateTaken(QByteArrayView exif);

// The data of the "EXIF" chunk of a WebP file read from its start; empty without one.
QByteArray WebpExif(QIODevice& file);

}  // namespace imaging
