/*
 * Builds image files for the tests: synthetic pictures (quadrants, photo-like, solid), encodes
 * them with Qt's writers or directly with libjpeg for CMYK and one-scan-per-component JPEGs, and
 * splices EXIF data into finished files. ExifTiff lays out the TIFF structure that WithJpegExif
 * and WithWebpExif wrap in an APP1 block or an "EXIF" chunk, while HEIF files get theirs through
 * the libheif writers. WriteImage and WriteImageWithExif choose the route from the file's suffix
 * and fail the running test through QTest::qFail on error. QuadrantAt and CompareImages read
 * decoded results back for the assertions.
 */
#include "ImageSupport.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

// For odd sizes the right column and the bottom row get the extra pixel: in a 5 x 3 image red and
// blue are 2 pixels wide and green and yellow 3, the top half 1 pixel high and the bottom half 2.
QImage QuadrantImage(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    QPainter p(&image);
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// Every draw comes from one generator seeded with `seed`, so equal seeds and sizes give equal
// pictures.
QImage PhotoLikeImage(const QSize& size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // u and v run from 0 toward 1 across and down: red rises left to right, green swings
            // around 160 through two sine periods top to bottom, and blue is strongest at the
            // bottom left.
            const double u = double(x) / w, v = double(y) / h;
            // The grain is -4..4 and is added to all three channels before the clamp to 0..255.
            const int grain = int(random.bounded(9)) - 4;
            line[x] = qRgb(std::clamp(int(255 * u) + grain, 0, 255),
                           std::clamp(int(160 + 90 * std::sin(6.28 * v * 2)) + grain, 0, 255),
                           std::clamp(int(255 * (1 - u) * v) + grain, 0, 255));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor::fromHsv(int(random.bounded(360)), 200, 220));
        // Six disks with radii from 8% to 28% of the shorter side in 4% steps, e.g. 8 to 28 pixels
        // for a 100-pixel side, each with a random hue and centre.
        const int r = int(std::min(w, h) * (0.08 + 0.04 * i));
        p.drawEllipse(QPoint(int(random.bounded(w)), int(random.bounded(h))), r, r);
    }
    return image;
}

QImage SolidImage(const QSize& size, const QColor& color) {
    // ARGB32, so the colour's alpha is kept.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray EncodeImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // On failure the test is marked failed and whatever was written, possibly nothing, is
    // returned.
    if (!image.save(&buffer, format, quality)) {
        QTest::qFail("The test image could not be encoded", __FILE__, __LINE__);
    }
    return bytes;
}

QByteArray EncodeCmykJpeg(const QImage& image) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // errors end the test program: test data only
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets `out` and `size` by the end of compression; the
    // bytes are copied out and the buffer released with std::free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // The Adobe marker is written so that readers can tell how the four components are stored.
    info.write_Adobe_marker = TRUE;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // k is the brightest channel; each colour channel is stored scaled by 255 / k and K
            // holds k itself, so full values mean no ink. Pure red (255, 0, 0) gives C 255, M 0, Y
            // 0, K 255, that is magenta and yellow only; black gives all zeros, and the zero test
            // keeps the division from running with k = 0.
            const int k = std::max({c.red(), c.green(), c.blue()});
            const auto ink = [&](int v) { return k ? JSAMPLE(v * 255 / k) : JSAMPLE(0); };
            // Inverted: 255 is no ink.
            row[size_t(x) * 4 + 0] = ink(c.red());
            row[size_t(x) * 4 + 1] = ink(c.green());
            row[size_t(x) * 4 + 2] = ink(c.blue());
            row[size_t(x) * 4 + 3] = JSAMPLE(k);
        }
        // jpeg_write_scanlines takes an array of row pointers; here it gets one row per call.
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QByteArray EncodeScanPerComponentJpeg(const QImage& image) {
    // RGB888 rows are packed R, G, B bytes, matching the three JCS_RGB components, so scan lines
    // go to libjpeg as they are.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // errors end the test program: test data only
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);  // Y sampled 2 x 2, chroma 1 x 1
    jpeg_set_quality(&info, 92, TRUE);
    // Each scan carries one component over the full coefficient range 0..63, with Ss, Ah and Al
    // left at zero: no spectral split and no successive approximation, so the file is sequential
    // yet has three scans.
    jpeg_scan_info scans[3]{};
    for (int i = 0; i < 3; ++i) {
        scans[i].comps_in_scan = 1;
        scans[i].component_index[0] = i;
        scans[i].Se = 63;
    }
    info.scan_info = scans;
    info.num_scans = 3;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < rgb.height(); ++y) {
        // libjpeg's interface takes non-const rows; they are only read.
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

namespace {

// Writes the low `bytes` bytes of `value` in the chosen order: 0x0112 in two big-endian bytes is
// 01 12, in little-endian 12 01.
QByteArray Bytes(quint32 value, int bytes, bool littleEndian) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (littleEndian ? i : bytes - 1 - i);
        out += char((value >> shift) & 0xFF);
    }
    return out;
}

constexpr quint16 ExifIfdTag = 0x8769;
constexpr quint16 ShortType = 3;
constexpr quint16 LongType = 4;

}  // namespace

ExifEntry ExifText(quint16 tag, const QByteArray& text) {
    // Type 2 is ASCII and the count includes the NUL, so "abc" gives count 4 and a 4-byte value
    // that fits inside the entry.
    return {tag, 2, quint32(text.size() + 1), text + '\0'};
}

QByteArray ExifTiff(std::vector<ExifEntry> ifd0, const std::vector<ExifEntry>& exif,
                    bool littleEndian) {
    const auto u16 = [&](quint32 v) { return Bytes(v, 2, littleEndian); };
    const auto u32 = [&](quint32 v) { return Bytes(v, 4, littleEndian); };
    // A directory is a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the next
    // directory.
    const auto ifdSize = [](size_t entries) { return quint32(2 + 12 * entries + 4); };
    // The pointer entry is counted in the size it points past: with one orientation entry IFD0
    // holds two entries, 30 bytes after the 8-byte header, so the Exif directory starts at offset
    // 38.
    if (!exif.empty()) {
        ifd0.push_back({ExifIfdTag, LongType, 1, u32(8 + ifdSize(ifd0.size() + 1))});
    }
    // Values longer than four bytes follow both directories; all offsets count from the start of
    // the TIFF header.
    const quint32 valuesAt = 8 + ifdSize(ifd0.size()) + (exif.empty() ? 0 : ifdSize(exif.size()));
    // Byte-order mark, the number 42 and offset 8, where IFD0 follows at once.
    QByteArray tiff = (littleEndian ? "II" : "MM") + u16(42) + u32(8);
    QByteArray values;
    const auto writeIfd = [&](const std::vector<ExifEntry>& entries) {
        tiff += u16(quint32(entries.size()));
        for (const ExifEntry& e : entries) {
            tiff += u16(e.tag) + u16(e.type) + u32(e.count);
            // Short values are padded with NULs at the end of the four-byte field; their bytes
            // must already be in the file's byte order.
            if (e.value.size() <= 4) {
                tiff += e.value.leftJustified(4, '\0');
            } else {
                tiff += u32(valuesAt + quint32(values.size()));
                values += e.value;
                // Pads the values area to an even length, so every value starts at an even offset.
                values += QByteArray(values.size() % 2, '\0');
            }
        }
        tiff += u32(0);  // no further IFD
    };
    writeIfd(ifd0);
    if (!exif.empty()) {
        writeIfd(exif);
    }
    return tiff + values;
}

QByteArray WithJpegExif(const QByteArray& jpeg, const QByteArray& tiff) {
    // An APP1 block: marker, length, "Exif\0\0", the TIFF structure.
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The block goes right after the 2-byte start-of-image marker.
    QByteArray result = jpeg.left(2);
    result += "\xFF\xE1";
    // The length is big-endian and counts its own two bytes plus the body, not the marker.
    result += Bytes(quint32(body.size() + 2), 2, false);
    result += body;
    result += jpeg.mid(2);
    return result;
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
    return WithJpegExif(jpeg,
                        ExifTiff({{0x0112, ShortType, 1, Bytes(quint32(orientation), 2, false)}}));
}

QByteArray WithClaimedSize(const QByteArray& jpeg, int width, int height) {
    QByteArray result = jpeg;
    // Walks the segments after the start marker: each is FF, a marker byte and a length that
    // counts itself, so the next one begins at i + 2 + length. A byte other than FF ends the walk,
    // and the bound keeps bytes up to i + 8 in range.
    for (qsizetype i = 2; i + 9 < result.size();) {
        if (uchar(result[i]) != 0xFF) {
            break;
        }
        const uchar marker = uchar(result[i + 1]);
        const int length = (uchar(result[i + 2]) << 8) | uchar(result[i + 3]);
        // SOF0, SOF1 and SOF2: after the length comes a precision byte at i + 4, then height and
        // width as big-endian 16-bit values.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            result[i + 5] = char(height >> 8);
            result[i + 6] = char(height & 0xFF);
            result[i + 7] = char(width >> 8);
            result[i + 8] = char(width & 0xFF);
            return result;
        }
        i += 2 + length;
    }
    QTest::qFail("No frame header found in the JPEG", __FILE__, __LINE__);
    return result;
}

QByteArray WithWebpExif(const QByteArray& webp, const QByteArray& tiff) {
    // A simple file is "RIFF", size, "WEBP" and one "VP8 " or "VP8L" chunk; EXIF needs the
    // extended form: a "VP8X" chunk with the EXIF flag and the canvas size first.
    const QSize size = QImage::fromData(webp, "WEBP").size();
    const auto le = [](quint32 v, int bytes) { return Bytes(v, bytes, true); };
    QByteArray body = "WEBP";
    // The VP8X payload is 10 bytes: flags, then canvas width minus one and height minus one in 3
    // little-endian bytes each, so 640 x 480 is stored as 639 and 479.
    body += "VP8X" + le(10, 4) + le(0x08, 4) + le(quint32(size.width() - 1), 3) +
            le(quint32(size.height() - 1), 3);
    // Skips "RIFF", the 4-byte size and "WEBP" of the simple file, keeping its image chunk as it
    // is.
    body += webp.mid(12);
    body += "EXIF" + le(quint32(tiff.size()), 4) + tiff;
    // RIFF chunks are padded to an even size; the pad byte is not counted in the chunk's size.
    if (tiff.size() % 2) {
        body += '\0';
    }
    // The RIFF size counts everything after the size field, "WEBP" included.
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

QByteArray WithWebpExifOrientation(const QByteArray& webp, int orientation) {
    return WithWebpExif(webp,
                        ExifTiff({{0x0112, ShortType, 1, Bytes(quint32(orientation), 2, false)}}));
}

QByteArray WithClaimedHeifSize(const QByteArray& heif, int side) {
    QByteArray result = heif;
    qsizetype at = 0;
    // Each occurrence of the four letters is taken as an 'ispe' box type: after it come 4 bytes of
    // version and flags, then the width at +8 and the height at +12, each a big-endian 32-bit
    // value; the bound checks that both fit.
    while ((at = result.indexOf("ispe", at)) >= 0 && at + 16 <= result.size()) {
        for (int field : {8, 12}) {
            for (int i = 0; i < 4; ++i) {
                result[at + field + i] = char((quint32(side) >> (24 - 8 * i)) & 0xFF);
            }
        }
        at += 16;
    }
    return result;
}

bool CanWriteImage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("heic")) {
        return CanEncodeHeif(HeifCodec::Hevc);
    }
    // Every other suffix counts as writable.
    return suffix != QLatin1String("avif") || CanEncodeHeif(HeifCodec::Av1);
}

void WriteImage(const QString& path, const QImage& image, int orientation) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        QByteArray jpeg = EncodeImage(image, "JPEG", 95);
        WriteFile(path, orientation ? WithExifOrientation(jpeg, orientation) : jpeg);
    } else if (suffix == QLatin1String("webp")) {
        QByteArray webp = EncodeImage(image, "WEBP", 95);
        WriteFile(path, orientation ? WithWebpExifOrientation(webp, orientation) : webp);
    } else if (suffix == QLatin1String("heic") || suffix == QLatin1String("avif")) {
        const HeifCodec codec = suffix == QLatin1String("heic") ? HeifCodec::Hevc : HeifCodec::Av1;
        // Orientation 0 means no EXIF for JPEG and WebP; the HEIF writers always take a turn, so 0
        // becomes 1, the upright one.
        const int turn = orientation ? orientation : 1;
        // The name without its suffix decides: "photo-grid.heic" gives a grid of 64 x 64 tiles.
        const QByteArray heif = QFileInfo(path).completeBaseName().endsWith(QLatin1String("-grid"))
                                    ? EncodeHeifGrid(image, codec, QSize(64, 64), turn)
                                    : EncodeHeif(image, codec, turn);
        if (heif.isEmpty()) {
            QTest::qFail("libheif could not encode the test image", __FILE__, __LINE__);
        }
        WriteFile(path, heif);
    } else {
        // The format comes from the suffix, e.g. "png" becomes "PNG", written at the default
        // quality.
        WriteFile(path, EncodeImage(image, suffix.toUpper().toLatin1().constData()));
    }
}

void WriteImageWithExif(const QString& path, const QImage& image, const QByteArray& tiff) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only the ".jpg" spelling is matched here; a ".jpeg" name reaches the last branch.
    if (suffix == QLatin1String("jpg")) {
        WriteFile(path, WithJpegExif(EncodeImage(image, "JPEG", 95), tiff));
    } else if (suffix == QLatin1String("webp")) {
        WriteFile(path, WithWebpExif(EncodeImage(image, "WEBP", 95), tiff));
    } else if (suffix == QLatin1String("heic") || suffix == QLatin1String("avif")) {
        const HeifCodec codec = suffix == QLatin1String("heic") ? HeifCodec::Hevc : HeifCodec::Av1;
        const QByteArray heif = QFileInfo(path).completeBaseName().endsWith(QLatin1String("-grid"))
                                    ? EncodeHeifGrid(image, codec, QSize(64, 64), 1, 90, tiff)
                                    : EncodeHeifWithExif(image, codec, tiff);
        if (heif.isEmpty()) {
            QTest::qFail("libheif could not encode the test image", __FILE__, __LINE__);
        }
        WriteFile(path, heif);
    } else {
        QTest::qFail("No place for EXIF data in this format", __FILE__, __LINE__);
    }
}

QString QuadrantAt(const QImage& image, const QPoint& point) {
    const QColor c = image.pixelColor(point);
    // Each channel must be within 59 of the target, which absorbs compression: (230, 40, 20)
    // counts as red. Each target differs from the others by 255 in some channel, so at most one
    // can match.
    const auto near = [&](int r, int g, int b) {
        return std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 &&
               std::abs(c.blue() - b) < 60;
    };
    if (near(255, 0, 0)) {
        return QStringLiteral("red");
    }
    if (near(0, 255, 0)) {
        return QStringLiteral("green");
    }
    if (near(0, 0, 255)) {
        return QStringLiteral("blue");
    }
    if (near(255, 255, 0)) {
        return QStringLiteral("yellow");
    }
    return {};
}

Difference CompareImages(const QImage& a, const QImage& b) {
    Difference d;
    // A size mismatch or a null first image fails the test and returns the worst values, 255 for
    // both.
    if (a.size() != b.size() || a.isNull()) {
        QTest::qFail("Images of different sizes", __FILE__, __LINE__);
        d.max = 255;
        d.mean = 255;
        return d;
    }
    // Converting to RGB32 leaves alpha out of the comparison.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            for (int diff :
                 {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                  std::abs(qBlue(p[col]) - qBlue(q[col]))}) {
                total += diff;
                d.max = std::max(d.max, diff);
            }
        }
    }
    // The mean runs over three channels per pixel: a 2 x 1 pair with a total difference of 6 has
    // mean 1.
    d.mean = double(total) / (3.0 * x.width() * x.height());
    return d;
}
