#include "Exif.h"

#include <QIODevice>

#include <optional>

namespace imaging {

namespace {

// Reads integers of either byte order out of a TIFF structure, refusing to leave it.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView exif) : data(exif) {
        if (data.startsWith(QByteArrayView("Exif\0\0", 6))) {
            data = data.sliced(6);
        }
    }

    // Reads the byte order and the offset of the first IFD.
    bool open(quint32& ifd0) {
        if (data.size() < 8) {
            return false;
        }
        if (data.startsWith("II")) {
            littleEndian = true;
        } else if (!data.startsWith("MM")) {
            return false;
        }
        quint32 magic = 0;
        return u16(2, magic) && magic == 42 && u32(4, ifd0);
    }
    bool u16(qint64 at, quint32& value) const { return read(at, 2, value); }
    bool u32(qint64 at, quint32& value) const { return read(at, 4, value); }
    // `size` bytes at `at`; empty when they do not lie inside.
    QByteArrayView bytes(qint64 at, qint64 size) const {
        if (at < 0 || size < 0 || at > data.size() || size > data.size() - at) {
            return {};
        }
        return data.sliced(qsizetype(at), qsizetype(size));
    }

private:
    bool read(qint64 at, int bytes, quint32& value) const {
        if (at < 0 || at > data.size() - bytes) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint32 byte = quint8(data[qsizetype(at) + (littleEndian ? bytes - 1 - i : i)]);
            value = (value << 8) | byte;
        }
        return true;
    }

    QByteArrayView data;
    bool littleEndian = false;
};

// An entry of an IFD: the type and count of its value, and where the entry lies. The value
// follows at 8 when it fits in four bytes; else its offset does.
struct IfdEntry {
    quint32 type = 0;
    quint32 count = 0;
    qint64 at = 0;
};

// The entry with `tag` in the IFD at `ifd`; none when there is none or the IFD is cut short.
std::optional<IfdEntry> FindEntry(const TiffReader& tiff, quint32 ifd, quint32 tag) {
    quint32 count = 0;
    if (!tiff.u16(ifd, count)) {
        return std::nullopt;
    }
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = qint64(ifd) + 2 + 12 * qint64(i);
        IfdEntry entry{0, 0, at};
        quint32 found = 0;
        if (!tiff.u16(at, found)) {
            return std::nullopt;
        }
        if (found == tag) {
            return tiff.u16(at + 2, entry.type) && tiff.u32(at + 4, entry.count)
                       ? std::optional(entry)
                       : std::nullopt;
        }
    }
    return std::nullopt;
}

constexpr quint32 OrientationTag = 0x0112;
constexpr quint32 ExifIfdTag = 0x8769;
constexpr quint32 DateTimeOriginalTag = 0x9003;
constexpr quint32 AsciiType = 2;
constexpr quint32 ShortType = 3;
constexpr quint32 LongType = 4;
constexpr quint32 IfdType = 13;
// "YYYY:MM:DD HH:MM:SS", d for a digit.
constexpr QByteArrayView ExifDatePattern = "dddd:dd:dd dd:dd:dd";

int ExifOrientation(QByteArrayView exif) {
    TiffReader tiff(exif);
    quint32 ifd0 = 0, value = 0;
    if (!tiff.open(ifd0)) {
        return 0;
    }
    const auto entry = FindEntry(tiff, ifd0, OrientationTag);
    return entry && entry->type == ShortType && tiff.u16(entry->at + 8, value) ? int(value) : 0;
}

// The text of the DateTimeOriginal tag, without its ending NUL; empty when it is missing or
// not text of a date's length.
QByteArrayView DateTimeOriginalText(QByteArrayView exif) {
    TiffReader tiff(exif);
    quint32 ifd0 = 0, exifIfd = 0, offset = 0;
    if (!tiff.open(ifd0)) {
        return {};
    }
    const auto pointer = FindEntry(tiff, ifd0, ExifIfdTag);
    if (!pointer || (pointer->type != LongType && pointer->type != IfdType) ||
        pointer->count != 1 || !tiff.u32(pointer->at + 8, exifIfd)) {
        return {};
    }
    const auto date = FindEntry(tiff, exifIfd, DateTimeOriginalTag);
    if (!date || date->type != AsciiType || qint64(date->count) < ExifDatePattern.size() ||
        !tiff.u32(date->at + 8, offset)) {
        return {};
    }
    const QByteArrayView text = tiff.bytes(offset, date->count);
    const qsizetype length = ExifDatePattern.size();
    if (text.size() < length || (text.size() > length && text[length] != '\0')) {
        return {};
    }
    return text.first(length);
}

// A date and time written as ExifDatePattern; invalid for anything else, and for days and
// times that do not exist.
QDateTime ParseExifDate(QByteArrayView text) {
    if (text.size() != ExifDatePattern.size()) {
        return {};
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (ExifDatePattern[i] == 'd' ? !digit : text[i] != ExifDatePattern[i]) {
            return {};
        }
    }
    const auto number = [&](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time);  // local time
}

quint32 LittleEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
           quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
}

// A WebP file holds a handful of chunks; the walk ends after this many.
constexpr int MaxChunks = 64;

}  // namespace

QImageIOHandler::Transformations TransformationOfExifOrientation(int orientation) {
    using T = QImageIOHandler;
    switch (orientation) {
        case 2:
            return T::TransformationMirror;
        case 3:
            return T::TransformationRotate180;
        case 4:
            return T::TransformationFlip;
        case 5:
            return T::TransformationFlipAndRotate90;
        case 6:
            return T::TransformationRotate90;
        case 7:
            return T::TransformationMirrorAndRotate90;
        case 8:
            return T::TransformationRotate270;
        default:
            return T::TransformationNone;
    }
}

QImageIOHandler::Transformations ExifTransformation(QByteArrayView exif) {
    return TransformationOfExifOrientation(ExifOrientation(exif));
}

QDateTime ExifDateTaken(QByteArrayView exif) {
    return ParseExifDate(DateTimeOriginalText(exif));
}

QByteArray WebpExif(QIODevice& file) {
    // "RIFF", size, "WEBP", then chunks: a four-letter name, a little-endian size, the data
    // padded to an even length.
    if (!file.seek(0)) {
        return {};
    }
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.sliced(8) != "WEBP") {
        return {};
    }
    qint64 at = 12;
    for (int i = 0; i < MaxChunks && file.seek(at); ++i) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() != 8) {
            break;
        }
        const quint32 size = LittleEndian32(chunk, 4);
        if (chunk.startsWith("EXIF")) {
            return size <= MaxExifBytes ? file.read(size) : QByteArray();
        }
        at += 8 + qint64(size) + (size & 1);
    }
    return {};
}

}  // namespace imaging
