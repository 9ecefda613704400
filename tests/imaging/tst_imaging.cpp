/*
 * Tests the imaging library against pictures the tests make themselves, plus a few sample photos
 * that come with the tests. Most cases write a file into one temporary directory and read it back
 * through DecodeImage, DecodeImagePart, ReadImageHeader or ImageSize. The result is then checked
 * against expected sizes, quadrant colours and dates, or against a reference decode by Qt's reader
 * or by libheif. Data-driven cases pair an X_data slot, which adds rows, with a slot X that
 * fetches each column with QFETCH; QTest runs X once per row. The last cases cover the helpers
 * NewImage, Premultiplied, CopyRect, Turn and the drawing operations of Surface.
 */
#include "imaging/HeifContainer.h"
#include "imaging/ImageDecoder.h"
#include "imaging/Imaging.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <future>

using namespace imaging;

// The picture with the quadrant colours as seen upright, for each EXIF orientation of a file
// that stores QuadrantImage: the colours at top left, top right, bottom left, bottom right.
struct UprightQuadrants {
    QStringList corners;
};

// EXIF tags: IFD0's date of the last change and its pointer to the Exif directory, and in that
// directory the dates the photo was taken and stored.
constexpr quint16 DateTime = 0x0132;
constexpr quint16 ExifDirectory = 0x8769;
constexpr quint16 DateTimeOriginal = 0x9003;
constexpr quint16 DateTimeDigitized = 0x9004;

// How a test JPEG lays out its scans.
enum class Scans { One, Progressive, OnePerComponent };

// Every private slot is a QTest case, run in declaration order. Cases reuse file names inside the
// shared directory, so a row overwrites whatever the previous row or case left under that name.
class TestImaging : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir removes the directory and everything in it when the test object is destroyed,
    // so no file a case writes outlives the run.
    QTemporaryDir dir;
    // Every file the cases write or read, except the sample photos under TQ_ENCODED_PHOTOS, goes
    // through this.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Samples the quadrant colour at the centre of each quarter, in the order top left, top right,
    // bottom left, bottom right. For 80 by 60 the points are (20, 15), (60, 15), (20, 45) and (60,
    // 45). Sampling the centres keeps away from the borders between quadrants, where scaling or
    // compression blends colours.
    static QStringList Corners(const QImage& image) {
        const int w = image.width(), h = image.height();
        return {QuadrantAt(image, {w / 4, h / 4}), QuadrantAt(image, {3 * w / 4, h / 4}),
                QuadrantAt(image, {w / 4, 3 * h / 4}), QuadrantAt(image, {3 * w / 4, 3 * h / 4})};
    }

private slots:
    // Runs once before every other case; without a valid directory each later write would fail.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each row is bytes that must decode to nothing. The JPEG, HEIC and AVIF sources are built
    // whole and then cut or altered, so each failure comes from damage at a known place: cut at
    // 100 or 200 bytes the header is incomplete, and cut to two thirds the pixel data is.
    void decodeFailures_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg = EncodeImage(PhotoLikeImage({320, 240}), "JPEG", 95);
        const QByteArray heic = EncodeHeif(PhotoLikeImage({320, 240}), HeifCodec::Hevc);
        const QByteArray avif = EncodeHeif(PhotoLikeImage({320, 240}), HeifCodec::Av1);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text, not an image") << QByteArray("Hello, this is not a photo.\n");
        QTest::newRow("JPEG cut in its header") << jpeg.left(100);
        QTest::newRow("JPEG cut in its pixel data") << jpeg.left(jpeg.size() * 2 / 3);
        QTest::newRow("JPEG claiming 60000 x 60000 pixels") << WithClaimedSize(jpeg, 60000, 60000);
        QTest::newRow("PNG cut short") << EncodeImage(PhotoLikeImage({64, 64}), "PNG").left(200);
        const QByteArray bmp = EncodeImage(PhotoLikeImage({64, 64}), "BMP");
        QTest::newRow("BMP cut in its pixel data") << bmp.left(bmp.size() * 2 / 3);
        QTest::newRow("BMP missing its last byte") << bmp.left(bmp.size() - 1);
        // The HEIF rows are added only when libheif can encode both codecs, since they are cut
        // from files it has to make.
        if (!CanEncodeHeif(HeifCodec::Hevc) || !CanEncodeHeif(HeifCodec::Av1)) {
            return;
        }
        QTest::newRow("HEIC cut in its header") << heic.left(200);
        QTest::newRow("HEIC cut in its picture data") << heic.left(heic.size() * 2 / 3);
        QTest::newRow("AVIF cut in its picture data") << avif.left(avif.size() * 2 / 3);
        QTest::newRow("HEIC claiming 60000 x 60000 pixels") << WithClaimedHeifSize(heic, 60000);
        QTest::newRow("AVIF claiming 60000 x 60000 pixels") << WithClaimedHeifSize(avif, 60000);
    }
    // Every row is written under the same .jpg name whatever it holds. Both the full decode and a
    // reduced part decode must return a null image for it.
    void decodeFailures() {
        QFETCH(QByteArray, bytes);
        const QString file = path("bad.jpg");
        WriteFile(file, bytes);
        QVERIFY(DecodeImage(file).isNull());
        QVERIFY(DecodeImagePart(file, QRectF(0, 0, 320, 240), QSize(40, 30)).image.isNull());
    }

    // libpng allocates what a chunk claims: a chunk must fit in the file. What follows the
    // end chunk does not matter.
    void pngChunksMustFitTheFile_data() {
        // Each row holds the file bytes and whether the file must decode.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodes");
        const QByteArray png = EncodeImage(PhotoLikeImage({64, 48}), "PNG");
        // A PNG ends with its IEND chunk of four bytes length, four bytes type and four bytes CRC,
        // twelve in all, so new chunks are inserted at this offset, just before it.
        const qsizetype end = png.size() - 12;  // the IEND chunk
        QTest::newRow("whole") << png << true;
        QTest::newRow("bytes after the end chunk") << png + QByteArray(5000, 'x') << true;
        // A length field that claims far more data than the file holds, then the chunk type and a
        // few bytes of text; only those bytes and the 12-byte IEND follow, so the chunk cannot
        // fit.
        const QByteArray textChunk = QByteArray::fromHex("2f0111b2") + "tEXtdate:create";
        QTest::newRow("a text chunk claiming 789 MB")
            << png.left(end) + textChunk + png.mid(end) << false;
        // IEND is replaced by one that claims one data byte: after its type, that byte and the
        // four-byte CRC need five bytes, but only four zeros follow.
        QTest::newRow("the last chunk claiming one byte more than the file holds")
            << png.left(end) + QByteArray::fromHex("00000001") + "IEND" + QByteArray(4, '\0')
            << false;
    }
    // The header reader must refuse exactly the files that the full decode refuses, so a header is
    // never reported valid for a file that then fails on this check.
    void pngChunksMustFitTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodes);
        const QString file = path("chunks.png");
        WriteFile(file, bytes);
        QCOMPARE(!DecodeImage(file).isNull(), decodes);
        QCOMPARE(ReadImageHeader(file).isValid(), decodes);
    }

    // A path that does not exist gives a null image, an invalid header and an empty QSize.
    void missingFileDecodesEmpty() {
        QVERIFY(DecodeImage(path("none.jpg")).isNull());
        QVERIFY(!ReadImageHeader(path("none.jpg")).isValid());
        QCOMPARE(ImageSize(path("none.jpg")), QSize());
    }

    void headerIsReadWithoutPixels() {
        // A header claiming a huge size is read as such and refused, without decoding.
        const QString file = path("claims.jpg");
        WriteFile(file,
                  WithClaimedSize(EncodeImage(QuadrantImage({64, 48}), "JPEG"), 30000, 20000));
        // storedSize keeps the claimed dimensions even when the header is refused; only isValid
        // and ImageSize express the refusal.
        const ImageHeader header = ReadImageHeader(file);
        QCOMPARE(header.storedSize, QSize(30000, 20000));
        QVERIFY(!header.isValid());
        QCOMPARE(ImageSize(file), QSize());
    }

    // A progressive JPEG, or one whose first scan lacks a component, is decoded through a
    // buffer of all its coefficients, at any scale; the header alone says how large, so a few
    // hundred bytes could ask for gigabytes.
    void coefficientBufferIsBounded_data() {
        // Columns: the scan layout (a Scans value stored as int), whether the picture is grey, the
        // size the altered header claims, and the coefficient buffer size expected for that claim.
        QTest::addColumn<int>("scans");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QSize>("claimed");
        QTest::addColumn<qint64>("coefficientBytes");
        // Each 8 by 8 block of one component takes 128 bytes, 64 coefficients of two bytes. A grey
        // 15800 by 15800 picture has 15800 / 8 = 1975 blocks each way: 1975 × 1975 × 128 =
        // 499,280,000 bytes.
        QTest::newRow("progressive grey claiming 15800 x 15800")
            << int(Scans::Progressive) << true << QSize(15800, 15800) << qint64(1975) * 1975 * 128;
        // With halved chroma the luma counts round up to whole 16-pixel units. 9000 / 16 = 562.5
        // gives 563, so 1126 luma and 563 chroma block rows; 12000 gives 1500 and 750 columns.
        // (1,689,000 + 2 × 422,250) × 128 = 324,288,000 bytes.
        QTest::newRow("progressive colour claiming 12000 x 9000, halved chroma")
            << int(Scans::Progressive) << false << QSize(12000, 9000)
            << (qint64(1500) * 1126 + 2 * qint64(750) * 563) * 128;
        // 5000 / 16 = 312.5 rounds up to 313, giving 626 luma and 313 chroma block columns; 4000
        // gives 500 and 250 rows. (313,000 + 156,500) × 128 = 60,096,000 bytes, a size the row is
        // named as admitting.
        QTest::newRow("progressive colour claiming 5000 x 4000, admitted")
            << int(Scans::Progressive) << false << QSize(5000, 4000)
            << (qint64(626) * 500 + 2 * 313 * 250) * 128;
        // A file whose first scan lacks a component needs the same buffer as a progressive one of
        // the same size.
        QTest::newRow("a scan per colour component claiming 12000 x 9000, halved chroma")
            << int(Scans::OnePerComponent) << false << QSize(12000, 9000)
            << (qint64(1500) * 1126 + 2 * qint64(750) * 563) * 128;
        QTest::newRow("a scan per colour component claiming 5000 x 4000, admitted")
            << int(Scans::OnePerComponent) << false << QSize(5000, 4000)
            << (qint64(626) * 500 + 2 * 313 * 250) * 128;
        // A single baseline scan needs no buffer, so the expected count is zero and the comparison
        // with MaxCoefficientBytes holds for it at any claimed size.
        QTest::newRow("baseline claiming 15800 x 15800 needs no such buffer")
            << int(Scans::One) << true << QSize(15800, 15800) << qint64(0);
    }
    void coefficientBufferIsBounded() {
        QFETCH(int, scans);
        QFETCH(bool, grey);
        QFETCH(QSize, claimed);
        QFETCH(qint64, coefficientBytes);
        const QImage photo = PhotoLikeImage({64, 48});
        QByteArray jpeg;
        // EncodeScanPerComponentJpeg builds the file with one scan per component; the other two
        // layouts come from Qt's JPEG writer, progressive or not.
        if (Scans(scans) == Scans::OnePerComponent) {
            jpeg = EncodeScanPerComponentJpeg(photo);
        } else {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(Scans(scans) == Scans::Progressive);
            // The grey rows are converted first so that the JPEG has one component, which is what
            // the single-component block count assumes.
            QVERIFY(writer.write(grey ? photo.convertToFormat(QImage::Format_Grayscale8) : photo));
        }
        const QString file = path("claims.jpg");
        // Only the header's size fields change; the data after them still describes 64 by 48
        // pixels.
        WriteFile(file, WithClaimedSize(jpeg, claimed.width(), claimed.height()));

        const ImageHeader header = ReadImageHeader(file);
        QCOMPARE(header.storedSize, claimed);
        QCOMPARE(header.coefficientBytes, coefficientBytes);
        // For these files validity follows from the coefficient limit alone. When the buffer would
        // be too large, neither the size query nor a small part decode may go ahead.
        QCOMPARE(header.isValid(), coefficientBytes <= MaxCoefficientBytes);
        if (!header.isValid()) {
            QCOMPARE(ImageSize(file), QSize());
            QVERIFY(DecodeImagePart(file, QRectF(0, 0, 64, 48), QSize(8, 6)).image.isNull());
        }
        // The same file at its real size decodes.
        WriteFile(file, jpeg);
        // Restoring the real header shows that the refusal came from the claimed size and not from
        // the scan layout.
        QCOMPARE(DecodeImage(file).size(), QSize(64, 48));
    }

    // Opening a named pipe for reading waits for a writer; a device may never end.
    void onlyRegularFilesAreRead() {
#ifndef Q_OS_UNIX
        QSKIP("Named pipes and devices in the file system are Unix's");
#else
        const QString fifo = path("pipe.jpg");
        const QByteArray name = QFile::encodeName(fifo);
        // Only the owner may read or write the pipe; mkfifo fails if the name exists, which ends
        // the case here.
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        // The reads run on another thread, so that if any of them blocks in open, the test thread
        // can still notice and free it. Capturing by reference holds because this function does
        // not return before the future is ready.
        auto reading = std::async(std::launch::async, [&] {
            // Beside the pipe, /dev/zero, which never ends, and the temporary directory itself
            // must each be refused.
            return !ReadImageHeader(fifo).isValid() && DecodeImage(fifo).isNull() &&
                   DecodeImagePart(fifo, QRectF(0, 0, 8, 8), QSize(8, 8)).image.isNull() &&
                   DecodeImage(QStringLiteral("/dev/zero")).isNull() &&
                   DecodeImage(dir.path()).isNull();
        });
        // Twenty seconds is the allowance for all five reads together.
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Free the reader so that the test can end: each open of it finds a writer.
            while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                // O_NONBLOCK keeps this open from waiting itself. The descriptor is closed at
                // once, since only the open matters to a reader blocked in its own open.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            // Reached only after the reads have finished, so the future's destructor, which waits
            // for its async task, does not hang the test.
            QFAIL("Reading a named pipe waited for a writer");
        }
        // Every one of the five reads must have failed.
        QVERIFY(reading.get());
        QFile::remove(fifo);
#endif
    }

    // Each row is only a file name, so the extension decides which format WriteImage writes.
    void formats_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << "q.jpg";
        QTest::newRow("BMP") << "q.bmp";
        QTest::newRow("PNG") << "q.png";
        QTest::newRow("WebP") << "q.webp";
        QTest::newRow("HEIC") << "q.heic";
        QTest::newRow("AVIF") << "q.avif";
    }
    void formats() {
        QFETCH(QString, name);
        SKIP_UNLESS_WRITABLE(name);
        // The 80 by 60 quadrant image must round-trip: the decoded size, the size from the header
        // and the colour at the centre of each quadrant all come back.
        WriteImage(path(name), QuadrantImage({80, 60}));
        const QImage image = DecodeImage(path(name));
        QCOMPARE(image.size(), QSize(80, 60));
        QCOMPARE(ImageSize(path(name)), QSize(80, 60));
        QCOMPARE(Corners(image), (QStringList{"red", "green", "blue", "yellow"}));
    }

    // JPEGs in other colour spaces look as the toolkit's own reader shows them.
    void jpegColourSpaces_data() {
        // Each row is JPEG bytes in a colour space other than plain colour.
        QTest::addColumn<QByteArray>("jpeg");
        const QImage photo = PhotoLikeImage({120, 90});
        QTest::newRow("grey") << EncodeImage(photo.convertToFormat(QImage::Format_Grayscale8),
                                             "JPEG", 95);
        QTest::newRow("Adobe CMYK") << EncodeCmykJpeg(photo);
    }
    void jpegColourSpaces() {
        QFETCH(QByteArray, jpeg);
        const QString file = path("space.jpg");
        WriteFile(file, jpeg);
        // Qt's reader decoding the same bytes from memory is the reference: it must succeed, and
        // the library's result may differ by under 1 on average and at most 2 in any channel.
        const QImage reference = QImage::fromData(jpeg, "JPEG");
        QVERIFY(!reference.isNull());
        const Difference d = CompareImages(DecodeImage(file), reference);
        QVERIFY2(d.mean < 1 && d.max <= 2, qPrintable(QString::number(d.max)));
        // Reduced, it shows the same.
        const DecodedPart part = DecodeImagePart(file, QRectF(0, 0, 120, 90), QSize(30, 22));
        // A quarter in each direction: 120 / 4 = 30, and 90 / 4 = 22.5 rounds up to 23, so the
        // part has one row more than the 22 asked for.
        QCOMPARE(part.image.size(), QSize(30, 23));
    }

    // Photos from other encoders (heif-enc; avifenc, stored turned and mirrored) look like the
    // JPEG they were made from. Where libheif has no encoders, these are the HEIF files read.
    void photosFromOtherEncoders_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("HEIC") << "sample.heic";
        QTest::newRow("AVIF turned and mirrored in its container") << "sample-turned.avif";
    }
    void photosFromOtherEncoders() {
        QFETCH(QString, name);
        // TQ_ENCODED_PHOTOS is a path prefix given to the build; these files are read as they are,
        // never written here.
        const QString file = QStringLiteral(TQ_ENCODED_PHOTOS) + name;
        QCOMPARE(ImageSize(file), QSize(800, 600));
        const QImage image = DecodeImage(file);
        QCOMPARE(image.size(), QSize(800, 600));
        // The reference is the sample photo decoded and smoothly scaled to 800 by 600, ignoring
        // its aspect ratio.
        const QImage reference =
            DecodeImage(QStringLiteral(TQ_SAMPLE_PHOTO))
                .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference d = CompareImages(image, reference);
        // Lossy encoding by other tools is allowed a mean difference below 4 per channel.
        QVERIFY2(d.mean < 4, qPrintable(QStringLiteral("mean %1, max %2").arg(d.mean).arg(d.max)));
    }

    // The orientation as each container stores it: EXIF in JPEG and WebP, the container's turn
    // and mirror in HEIC and AVIF.
    void orientation_data() {
        // Columns: file name, EXIF orientation 1 to 8, the upright size, and the upright picture's
        // quadrant colours.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<QStringList>("corners");
        const QSize wide(96, 64), tall(64, 96);
        // Each case says where the stored quadrants end up. For 6, turned clockwise, stored red at
        // top left moves to the top right, green to the bottom right, yellow to the bottom left
        // and blue to the top left, giving blue, red, yellow, green. Cases 5 to 8 swap the sides,
        // so 96 by 64 becomes 64 by 96.
        const struct {
            const char* name;
            QSize upright;
            QStringList corners;
        } cases[] = {
            {"1 normal", wide, {"red", "green", "blue", "yellow"}},
            {"2 mirrored", wide, {"green", "red", "yellow", "blue"}},
            {"3 turned half", wide, {"yellow", "blue", "green", "red"}},
            {"4 flipped", wide, {"blue", "yellow", "red", "green"}},
            {"5 transposed", tall, {"red", "blue", "green", "yellow"}},
            {"6 turned clockwise", tall, {"blue", "red", "yellow", "green"}},
            {"7 transversed", tall, {"yellow", "green", "blue", "red"}},
            {"8 turned anticlockwise", tall, {"green", "yellow", "red", "blue"}},
        };
        // Six files times eight orientations make 48 rows; the grid files store the picture as
        // tiles.
        for (const char* file : {"photo.jpg", "photo.webp", "photo.heic", "photo.avif",
                                 "photo-grid.heic", "photo-grid.avif"}) {
            for (int i = 0; i < 8; ++i) {
                QTest::addRow("%s, %s", file, cases[i].name)
                    << QString::fromLatin1(file) << i + 1 << cases[i].upright << cases[i].corners;
            }
        }
    }
    void orientation() {
        QFETCH(QString, name);
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(QStringList, corners);
        SKIP_UNLESS_WRITABLE(name);
        const QString file = path(name);
        // The picture is stored unturned together with the orientation, so only reading applies
        // the turn.
        WriteImage(file, QuadrantImage({96, 64}), orientation);

        // ImageSize reports the upright size while the header's storedSize stays as written.
        QCOMPARE(ImageSize(file), upright);
        QCOMPARE(ReadImageHeader(file).storedSize, QSize(96, 64));
        const QImage image = DecodeImage(file);
        QCOMPARE(image.size(), upright);
        QCOMPARE(Corners(image), corners);
        if (name.endsWith(".heic") || name.endsWith(".avif")) {
            // libheif shows the file the same way.
            QCOMPARE(Corners(DecodeHeifWithLibheif(ReadFile(file))), corners);
        }

        // The mapping from stored to upright coordinates agrees with the decoder.
        const QTransform t =
            OrientationTransform(QSizeF(96, 64), ReadImageHeader(file).transformation);
        // The transform must carry the whole stored rectangle exactly onto the upright one at the
        // origin. Then (10, 10), inside the stored red quadrant, must land on red in the decoded
        // picture.
        QCOMPARE(t.mapRect(QRectF(0, 0, 96, 64)), QRectF(QPointF(0, 0), QSizeF(upright)));
        const QPointF redInUpright = t.map(QPointF(10, 10));
        QCOMPARE(QuadrantAt(image, redInUpright.toPoint()), QStringLiteral("red"));

        // A part decoded at a reduced size shows the same picture.
        const DecodedPart part =
            DecodeImagePart(file, QRectF(QPointF(0, 0), QSizeF(upright)), upright / 8);
        // upright / 8 asks for an eighth of the upright size, 12 by 8 or 8 by 12.
        QVERIFY(!part.image.isNull());
        // part.source is the rectangle within part.image that shows the requested part. The image
        // may hold more pixels around it, so only that rectangle, widened to whole pixels, is
        // compared.
        const QImage shown = part.image.copy(part.source.toAlignedRect());
        QCOMPARE(Corners(shown), corners);
    }

    // When a photo was taken: DateTimeOriginal in the Exif directory, read with the header from
    // each container's place for EXIF data and passed on with a decoded part. It names no zone:
    // local time. Damaged data, and dates that do not exist, give none.
    void dateTaken_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("exif");  // a TIFF structure; empty for none
        QTest::addColumn<QString>("taken");    // ISO text; empty for none
        // The EXIF text form of the date and the ISO text the header must give for it.
        const QByteArray text = "2024:05:17 14:30:05";
        const QString taken = "2024-05-17T14:30:05";
        // Builds a TIFF structure with an empty IFD0 and only DateTimeOriginal in the Exif
        // directory.
        const auto original = [](const QByteArray& value) {
            return ExifTiff({}, {ExifText(DateTimeOriginal, value)});
        };
        // Every container gets one row with the date and one with no EXIF at all.
        for (const char* name : {"photo.jpg", "photo.webp", "photo.heic", "photo.avif",
                                 "photo-grid.heic", "photo-grid.avif"}) {
            QTest::addRow("%s", name) << name << original(text) << taken;
            QTest::addRow("%s without EXIF", name) << name << QByteArray() << QString();
        }
        // The remaining rows test the EXIF parsing through JPEG only.
        const auto row = [](const char* what, const QByteArray& exif, const QString& taken) {
            QTest::newRow(what) << "photo.jpg" << exif << taken;
        };
        // The third argument builds the structure little-endian, so both byte orders are read.
        row("little-endian", ExifTiff({}, {ExifText(DateTimeOriginal, text)}, true), taken);
        // DateTime in IFD0 and DateTimeDigitized sit beside DateTimeOriginal, and only
        // DateTimeOriginal may be taken.
        row("among other dates",
            ExifTiff({ExifText(DateTime, "2025:01:02 03:04:05")},
                     {ExifText(DateTimeDigitized, "2024:06:01 08:00:00"),
                      ExifText(DateTimeOriginal, text)}),
            taken);
        // Neither of the other two dates stands in when DateTimeOriginal is missing.
        row("only IFD0's DateTime", ExifTiff({ExifText(DateTime, text)}), {});
        row("only DateTimeDigitized", ExifTiff({}, {ExifText(DateTimeDigitized, text)}), {});
        // Out-of-range fields, impossible dates, a missing or blank time, a wrong character and
        // other separators are all refused rather than corrected.
        row("month 13 and hour 99", original("2024:13:45 99:99:99"), {});
        row("zeros for an unknown date", original("0000:00:00 00:00:00"), {});
        row("30 February", original("2023:02:30 10:00:00"), {});
        row("no time", original("2024:05:17"), {});
        row("blank time", original("2024:05:17   :  :  "), {});
        row("a letter for a digit", original("2024:05:1x 14:30:05"), {});
        row("other separators", original("2024-05-17 14:30:05"), {});
        // Entries here are tag, type, count and bytes. Type 7 is TIFF's undefined type instead of
        // ASCII, type 2.
        row("not of the text type", ExifTiff({}, {{DateTimeOriginal, 7, 20, text + '\0'}}), {});
        // A count of 10 declares less than the 19 characters and terminator that follow.
        row("a count too small for the text",
            ExifTiff({}, {{DateTimeOriginal, 2, 10, text + '\0'}}), {});
        // Dropping the last ten bytes leaves the entry pointing at text that ends early.
        row("text cut off by the end of the data", original(text).chopped(10), {});
        // A count of 20 cannot fit in the entry, so its four bytes are read as an offset, and that
        // offset lies beyond the data.
        row("text past the end of the data",
            ExifTiff({}, {{DateTimeOriginal, 2, 20, QByteArray::fromHex("00010000")}}), {});
        // Type 4 with count 1 is one 32-bit pointer; it points past the data, so there is no Exif
        // directory to read.
        row("Exif directory past the end of the data",
            ExifTiff({{ExifDirectory, 4, 1, QByteArray::fromHex("00010000")}}), {});
        // The pointer leads back to IFD0, which holds only DateTime and this pointer; reading must
        // end and give no date.
        row("Exif directory that is IFD0",
            ExifTiff(
                {ExifText(DateTime, text), {ExifDirectory, 4, 1, QByteArray::fromHex("00000008")}}),
            {});
    }
    void dateTaken() {
        QFETCH(QString, name);
        QFETCH(QByteArray, exif);
        QFETCH(QString, taken);
        SKIP_UNLESS_WRITABLE(name);
        const QString file = path(name);
        // Rows without EXIF use the plain writer, so the file has no EXIF block at all.
        if (exif.isEmpty()) {
            WriteImage(file, QuadrantImage({96, 64}));
        } else {
            WriteImageWithExif(file, QuadrantImage({96, 64}), exif);
        }
        const ImageHeader header = ReadImageHeader(file);
        // A missing or damaged date never makes the header invalid.
        QVERIFY(header.isValid());
        QCOMPARE(header.taken.toString(Qt::ISODate), taken);
        // The part decode must pass on the same date as the header read.
        const DecodedPart part = DecodeImagePart(file, QRectF(0, 0, 96, 64), QSize(24, 16));
        QVERIFY(!part.image.isNull());
        QCOMPARE(part.taken.toString(Qt::ISODate), taken);
    }

    // The Exif item that describes the primary picture counts, not a thumbnail's before it.
    void heifDateTakenIsThePrimaryPicture() {
        // EncodeHeifWithExif needs an HEVC encoder in libheif.
        if (!CanEncodeHeif(HeifCodec::Hevc)) {
            QSKIP("This build's libheif has no HEVC encoder");
        }
        const QString file = path("thumbnailed.heic");
        // Of the two Exif structures, the header must report the first one's date; the 2001 date
        // of the second must not appear.
        WriteFile(file, EncodeHeifWithExif(
                            QuadrantImage({96, 64}), HeifCodec::Hevc,
                            ExifTiff({}, {ExifText(DateTimeOriginal, "2024:05:17 14:30:05")}),
                            ExifTiff({}, {ExifText(DateTimeOriginal, "2001:02:03 04:05:06")})));
        QCOMPARE(ReadImageHeader(file).taken.toString(Qt::ISODate), "2024-05-17T14:30:05");
    }

    // An Exif item whose offset of the TIFF structure lies far past its end gives no date.
    void heifExifOffsetPastTheItem() {
        if (!CanEncodeHeif(HeifCodec::Hevc)) {
            QSKIP("This build's libheif has no HEVC encoder");
        }
        QByteArray heif =
            EncodeHeifGrid(QuadrantImage({96, 64}), HeifCodec::Hevc, QSize(64, 64), 1, 90,
                           ExifTiff({}, {ExifText(DateTimeOriginal, "2024:05:17 14:30:05")}));
        // The four bytes before 'Exif' are the item's offset field as the encoder wrote it. The
        // check fails the case if that sequence is absent, so an unchanged file is never tested by
        // mistake.
        const QByteArray offset("\0\0\0\6Exif", 8);
        QVERIFY(heif.contains(offset));
        // The replacement keeps the item's length but moves the TIFF start far past its end. The
        // header stays valid and only the date is lost.
        heif.replace(offset, QByteArray::fromHex("fffffff0") + "Exif");
        const QString file = path("exif-offset-past-the-item.heic");
        WriteFile(file, heif);
        const ImageHeader header = ReadImageHeader(file);
        QVERIFY(header.isValid());
        QVERIFY(!header.taken.isValid());
    }

    // HEIF files are known by the brands of their first box.
    void heifFilesByTheirBrands_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("heif");
        // Builds an ftyp box: a four-byte big-endian size, 'ftyp', the major brand, four zero
        // bytes of minor version, then the compatible brands. The size is 16 plus the brands, so
        // 'mif1heic' gives 24, written as 00000018.
        const auto ftyp = [](const char* major, const QByteArray& compatible) {
            const int size = 16 + int(compatible.size());
            return QByteArray::fromHex(QByteArray::number(size, 16).rightJustified(8, '0')) +
                   "ftyp" + major + QByteArray(4, '\0') + compatible;
        };
        // Major brands heic, avif and hevc are enough; mif1 counts only with heic among the
        // compatible brands, while mif1 with miaf alone and an MP4 do not.
        QTest::newRow("HEIC") << ftyp("heic", "mif1heic") << true;
        QTest::newRow("AVIF") << ftyp("avif", "mif1avifmiaf") << true;
        QTest::newRow("HEVC image sequence") << ftyp("hevc", "msf1") << true;
        QTest::newRow("general brand with HEIC among the compatible")
            << ftyp("mif1", "mif1miafheic") << true;
        QTest::newRow("general brand alone") << ftyp("mif1", "mif1miaf") << false;
        QTest::newRow("an MP4 video") << ftyp("isom", "isomavc1mp41") << false;
        // The box ends before the brand that follows it.
        QTest::newRow("brand beyond the box") << ftyp("mif1", "mif1").append("heic") << false;
        // Twelve bytes hold the size, 'ftyp' and the major brand, but not the minor version the
        // size claims.
        QTest::newRow("cut short") << ftyp("heic", "").left(12) << false;
        // A PNG's start, where no 'ftyp' stands in the place of a box type.
        QTest::newRow("not a box") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR") << false;
    }
    void heifFilesByTheirBrands() {
        QFETCH(QByteArray, start);
        QFETCH(bool, heif);
        QCOMPARE(imaging::IsHeifFile(start), heif);
    }

    // The colours of HEIF pictures, whole or in tiles, are libheif's own.
    void heifColoursMatchLibheif_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        // An ITU-T H.273 matrix code, or -1 for libheif's default colour description.
        QTest::addColumn<int>("matrix");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<QByteArray>("chroma");
        // Each container, whole and as a grid, with libheif's default colour description, upright
        // and with orientation 8.
        for (const char* file : {"c.heic", "c.avif", "c-grid.heic", "c-grid.avif"}) {
            QTest::addRow("%s", file)
                << QString::fromLatin1(file) << 1 << -1 << true << QByteArray();
            QTest::addRow("%s, turned anticlockwise", file)
                << QString::fromLatin1(file) << 8 << -1 << true << QByteArray();
        }
        // Explicit codings, tested on whole HEIC and AVIF only: matrix code, full or limited
        // range, and chroma subsampling.
        const struct {
            const char* title;
            int matrix;
            bool fullRange;
            const char* chroma;
        } codings[] = {
            {"BT.709, limited range", 1, false, "420"},
            {"BT.601, 4:2:2", 6, true, "422"},
            {"BT.2020", 9, true, "420"},
            {"SMPTE 240M, 4:4:4", 7, true, "444"},
            {"RGB coded as it is", 0, true, "444"},
        };
        for (const char* file : {"c.heic", "c.avif"}) {
            for (const auto& coding : codings) {
                QTest::addRow("%s, %s", file, coding.title)
                    << QString::fromLatin1(file) << 1 << coding.matrix << coding.fullRange
                    << QByteArray(coding.chroma);
            }
        }
    }
    void heifColoursMatchLibheif() {
        QFETCH(QString, name);
        QFETCH(int, orientation);
        QFETCH(int, matrix);
        QFETCH(bool, fullRange);
        QFETCH(QByteArray, chroma);
        SKIP_UNLESS_WRITABLE(name);
        const QString file = path(name);
        // A negative matrix selects the ordinary writer. Otherwise EncodeHeif is called directly
        // with the colour description, the codec following the extension, and an empty result
        // fails the case.
        if (matrix < 0) {
            WriteImage(file, PhotoLikeImage({150, 100}), orientation);
        } else {
            const QByteArray coded = EncodeHeif(
                PhotoLikeImage({150, 100}),
                name.endsWith(".avif") ? HeifCodec::Av1 : HeifCodec::Hevc, orientation, 90,
                {matrix, fullRange, chroma.isEmpty() ? nullptr : chroma.constData()});
            QVERIFY(!coded.isEmpty());
            WriteFile(file, coded);
        }
        // libheif's own decode of the same bytes is the reference.
        const Difference d =
            CompareImages(DecodeImage(file), DecodeHeifWithLibheif(ReadFile(file)));
        // libheif rounds a few saturated colours differently.
        QVERIFY2(d.mean < 0.5 && d.max <= 6,
                 qPrintable(QStringLiteral("mean %1, max %2").arg(d.mean).arg(d.max)));
    }

    // Drawing the decoded part gives the same picture as decoding everything and stretching
    // the part, while the decoder delivers far fewer pixels.
    void decodePartMatchesFullDecode_data() {
        // Columns: file, stored size, orientation, the part in upright coordinates, the output
        // size needed, and the widest decoded image allowed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QRectF>("part");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<int>("largestWidth");
        // 1600 by 1200 shown at 200 by 150 is an eighth, and the decoder may produce no more than
        // those 200 columns.
        QTest::newRow("whole photo, eighth size")
            << "photo.jpg" << QSize(1600, 1200) << 1 << QRectF(0, 0, 1600, 1200) << QSize(200, 150)
            << 200;
        // An odd stored size and fractional part edges; for about 202 output columns from a
        // 901-wide part, up to 240 decoded columns are allowed.
        QTest::newRow("centred crop, unaligned edges")
            << "photo.jpg" << QSize(1203, 901) << 1 << QRectF(150.5, 0, 901.3, 901)
            << QSize(202, 152) << 240;
        QTest::newRow("lower right quarter")
            << "photo.jpg" << QSize(1600, 1200) << 1 << QRectF(800, 600, 800, 600)
            << QSize(202, 152) << 408;
        // With orientation 6 the upright picture is 1200 by 1600, and the part is given in those
        // coordinates.
        QTest::newRow("turned clockwise by EXIF")
            << "photo.jpg" << QSize(1600, 1200) << 6 << QRectF(0, 200, 1200, 900) << QSize(122, 92)
            << 152;
        QTest::newRow("transposed by EXIF, off-centre")
            << "photo.jpg" << QSize(1603, 1197) << 5 << QRectF(97, 333.3, 1000, 1100)
            << QSize(250, 270) << 300;
        // A 300 by 200 part needed at 300 by 200 allows no reduction, so up to the full 400
        // columns may come back.
        QTest::newRow("needs full size") << "photo.jpg" << QSize(400, 300) << 1
                                         << QRectF(10, 10, 300, 200) << QSize(300, 200) << 400;
        QTest::newRow("HEIC, whole photo, eighth size")
            << "photo.heic" << QSize(1600, 1200) << 1 << QRectF(0, 0, 1600, 1200) << QSize(200, 150)
            << 200;
        QTest::newRow("HEIC turned by the container, off-centre")
            << "photo.heic" << QSize(1603, 1197) << 5 << QRectF(97, 333.3, 1000, 1100)
            << QSize(250, 270) << 300;
        QTest::newRow("AVIF, centred crop, unaligned edges")
            << "photo.avif" << QSize(1203, 901) << 1 << QRectF(150.5, 0, 901.3, 901)
            << QSize(202, 152) << 240;
        QTest::newRow("HEIC grid, cut tiles at the edges, turned clockwise")
            << "photo-grid.heic" << QSize(1000, 700) << 6 << QRectF(50, 100, 600, 800)
            << QSize(150, 200) << 200;
        QTest::newRow("AVIF grid, a small part inside a few tiles")
            << "photo-grid.avif" << QSize(1000, 700) << 1 << QRectF(300.5, 200, 130, 90.5)
            << QSize(60, 40) << 130;
    }
    void decodePartMatchesFullDecode() {
        QFETCH(QString, name);
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QRectF, part);
        QFETCH(QSize, needed);
        QFETCH(int, largestWidth);
        SKIP_UNLESS_WRITABLE(name);
        const QString file = path(name);
        WriteImage(file, PhotoLikeImage(stored), orientation);

        // decoded.image is the reduced picture and decoded.source the rectangle within it that
        // corresponds to part.
        const DecodedPart decoded = DecodeImagePart(file, part, needed);
        QVERIFY(!decoded.image.isNull());
        // The width limit shows that the decoder reduced while decoding instead of producing full
        // size.
        QVERIFY2(decoded.image.width() <= largestWidth,
                 qPrintable(QString::number(decoded.image.width())));
        // source must stay close to the needed resolution, at most one pixel short in each
        // direction, so drawing it hardly enlarges anything.
        QVERIFY(decoded.source.width() >= needed.width() - 1);
        QVERIFY(decoded.source.height() >= needed.height() - 1);

        // Both paths draw into RGB images of the needed size through Surface, so they differ only
        // in what the decoder delivered.
        QImage fast = NewImage(needed, ImageKind::Rgb);
        Surface(fast).DrawImagePart(decoded.image, QRectF(fast.rect()), decoded.source);
        QImage reference = NewImage(needed, ImageKind::Rgb);
        Surface(reference).DrawImagePart(DecodeImage(file), QRectF(reference.rect()), part);

        const Difference d = CompareImages(fast, reference);
        // A mean difference below 3 per channel allows for the reduction made while decoding.
        QVERIFY2(d.mean < 3.0, qPrintable(QString::number(d.mean)));
    }

    // A grid's tiles are decoded on several threads at once: the picture is the same as when
    // they are decoded one after another, in any reduction, including the pixels that average
    // stored pixels of two or four tiles.
    void gridTilesInParallelMatchOneByOne_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("HEIC grid, whole at full size")
            << "photo-grid.heic" << QRect(0, 0, 600, 400) << QSize(600, 400) << QSize(600, 400);
        // Decoded sizes are the area divided by a whole factor and rounded up: 500 by 350 by three
        // is 166.7 by 116.7, so 167 by 117; 600 by 400 by seven is 85.7 by 57.1, so 86 by 58; 598
        // by 398 halved is 299 by 199.
        QTest::newRow("HEIC grid, a third of a part with unaligned edges")
            << "photo-grid.heic" << QRect(37, 21, 500, 350) << QSize(166, 116) << QSize(167, 117);
        QTest::newRow("HEIC grid, a seventh: blocks across tile corners")
            << "photo-grid.heic" << QRect(0, 0, 600, 400) << QSize(85, 57) << QSize(86, 58);
        QTest::newRow("AVIF grid, halved from odd coordinates")
            << "photo-grid.avif" << QRect(1, 1, 598, 398) << QSize(299, 199) << QSize(299, 199);
    }
    void gridTilesInParallelMatchOneByOne() {
        QFETCH(QString, name);
        QFETCH(QRect, area);
        QFETCH(QSize, needed);
        QFETCH(QSize, decoded);
        SKIP_UNLESS_WRITABLE(name);
        const QString file = path(name);
        WriteImage(file, PhotoLikeImage({600, 400}));
        // Opens the file unbuffered and builds a HEIF decoder with the given thread count. A
        // failed open, a missing decoder or an invalid header gives an empty StoredPart, which
        // then fails the size comparison.
        const auto decode = [&](int threads) {
            auto opened = std::make_unique<PhotoFile>();
            opened->setFileName(file);
            if (!opened->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                return StoredPart{};
            }
            // The opened file's ownership moves into the decoder.
            const auto decoder = NewHeifImageDecoder(std::move(opened), threads);
            return decoder && decoder->header().isValid() ? decoder->decode(area, needed)
                                                          : StoredPart{};
        };
        // One thread gives the expected result; four threads must give the same area and an image
        // equal pixel for pixel.
        const StoredPart oneByOne = decode(1);
        QCOMPARE(oneByOne.image.size(), decoded);
        const StoredPart parallel = decode(4);
        QCOMPARE(parallel.area, oneByOne.area);
        QCOMPARE(parallel.image, oneByOne.image);
    }

    // Photos are decoded on worker threads, a prefetch beside the photo shown: two grid photos
    // decoded at once both come out as they do alone.
    void twoGridPhotosDecodeAtOnce() {
        SKIP_UNLESS_WRITABLE("photo-grid.heic");
        const QString wide = path("wide-grid.heic");
        const QString tall = path("tall-grid.heic");
        // A landscape grid decoded whole and a portrait one, turned by orientation 6, decoded as a
        // reduced part.
        WriteImage(wide, PhotoLikeImage({640, 480}, 1));
        WriteImage(tall, PhotoLikeImage({480, 640}, 2), 6);
        const auto decodeWide = [&] { return DecodeImage(wide); };
        const auto decodeTall = [&] {
            return DecodeImagePart(tall, QRectF(30, 50, 500, 400), QSize(125, 100)).image;
        };
        // Each photo is decoded alone first; these images are what the overlapping decodes must
        // reproduce.
        const QImage wideAlone = decodeWide();
        const QImage tallAlone = decodeTall();
        QCOMPARE(wideAlone.size(), QSize(640, 480));
        QVERIFY(!tallAlone.isNull());
        // Three rounds give the overlapping decodes several chances to interfere.
        for (int round = 0; round < 3; ++round) {
            std::promise<void> go;
            // Both wait at the gate, so that their decodes overlap.
            const std::shared_future<void> gate = go.get_future().share();
            const auto together = [&](const auto& decode) {
                // Each task copies the shared future and the decode lambda, so nothing it uses
                // belongs to this round's stack.
                return std::async(std::launch::async, [gate, decode] {
                    gate.wait();
                    return decode();
                });
            };
            auto first = together(decodeWide);
            auto second = together(decodeTall);
            // Releases both waiting tasks at once.
            go.set_value();
            // get() waits for each task; each image must equal the one decoded alone.
            QCOMPARE(first.get(), wideAlone);
            QCOMPARE(second.get(), tallAlone);
        }
    }

    void newImage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRgb>("pixel");
        // An ARGB image starts fully transparent and premultiplied; an RGB one starts opaque
        // black.
        QTest::newRow("ARGB: transparent")
            << int(ImageKind::Argb) << QImage::Format_ARGB32_Premultiplied << QRgb(0);
        QTest::newRow("RGB: black") << int(ImageKind::Rgb) << QImage::Format_RGB32 << qRgb(0, 0, 0);
    }
    void newImage() {
        QFETCH(int, kind);
        QFETCH(QImage::Format, format);
        QFETCH(QRgb, pixel);
        const QImage image = NewImage({7, 5}, ImageKind(kind));
        QCOMPARE(image.size(), QSize(7, 5));
        QCOMPARE(image.format(), format);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                QCOMPARE(image.pixel(x, y), pixel);
            }
        }
        // A zero width gives a null image.
        QVERIFY(NewImage({0, 5}, ImageKind(kind)).isNull());
    }

    // Premultiplied converts a semi-transparent image to premultiplied ARGB, keeps an opaque one
    // in RGB32, and passes a null image through as null.
    void premultipliedKeepsOpaqueImagesOpaque() {
        QCOMPARE(Premultiplied(SolidImage({4, 4}, QColor(255, 0, 0, 128))).format(),
                 QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(Premultiplied(QuadrantImage({4, 4})).format(), QImage::Format_RGB32);
        QVERIFY(Premultiplied(QImage()).isNull());
    }

    void copyRect_data() {
        QTest::addColumn<QRectF>("part");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("whole pixels") << QRectF(40, 30, 40, 30) << QRect(40, 30, 40, 30);
        // Edges round to whole pixels and the size follows from them: 39.6 becomes 40 and the
        // right edge 79.8 becomes 80, width 40; 29.4 becomes 29 and the bottom 59.7 becomes 60,
        // height 31.
        QTest::newRow("fractions round") << QRectF(39.6, 29.4, 40.2, 30.3) << QRect(40, 29, 40, 31);
        // 60 + 100 passes the 80 width, leaving 20 columns; 50 + 100 leaves 10 of the 60 rows.
        QTest::newRow("cut to the image") << QRectF(60, 50, 100, 100) << QRect(60, 50, 20, 10);
        QTest::newRow("outside") << QRectF(100, 100, 5, 5) << QRect();
        QTest::newRow("empty") << QRectF(10, 10, 0, 5) << QRect();
    }
    void copyRect() {
        QFETCH(QRectF, part);
        QFETCH(QRect, expected);
        const QImage source = QuadrantImage({80, 60});
        const QImage copy = CopyRect(source, part);
        // A null expected rectangle means the copy must be null, for a part outside the image or
        // of zero size.
        if (expected.isNull()) {
            QVERIFY(copy.isNull());
            return;
        }
        QCOMPARE(copy.size(), expected.size());
        QCOMPARE(copy.format(), QImage::Format_RGB32);
        // Matching corner pixels show that the copy starts and ends where the rounded rectangle
        // does.
        QCOMPARE(copy.pixel(0, 0), source.pixel(expected.topLeft()));
        QCOMPARE(copy.pixel(copy.width() - 1, copy.height() - 1),
                 source.pixel(expected.bottomRight()));
    }

    void turn_data() {
        QTest::addColumn<int>("turn");
        QTest::addColumn<QStringList>("corners");
        // A clockwise quarter turn puts blue at the top left; a turn by 270 puts green there.
        QTest::newRow("90 clockwise")
            << int(TurnBy::Clockwise90) << QStringList{"blue", "red", "yellow", "green"};
        QTest::newRow("270 clockwise")
            << int(TurnBy::Clockwise270) << QStringList{"green", "yellow", "red", "blue"};
    }
    void turn() {
        QFETCH(int, turn);
        QFETCH(QStringList, corners);
        const QImage source = QuadrantImage({80, 60});
        const QImage turned = Turn(source, TurnBy(turn));
        // A quarter turn swaps the sides: 80 by 60 becomes 60 by 80.
        QCOMPARE(turned.size(), QSize(60, 80));
        QCOMPARE(Corners(turned), corners);
        // The coordinate mapping agrees with the pixels, to the exact pixel.
        const QTransform t = TurnTransform(QSizeF(80, 60), TurnBy(turn));
        // Mapping the pixel centre (3.5, 7.5) and truncating lands inside one pixel, which must
        // hold the source's pixel (3, 7).
        const QPointF mapped = t.map(QPointF(3.5, 7.5));
        QCOMPARE(turned.pixel(int(mapped.x()), int(mapped.y())), source.pixel(3, 7));
    }

    void drawingBlendsSourceOver() {
        // Half-transparent red over opaque blue: alpha 128 of 255 leaves red near 128 and blue
        // near 255 × 127 / 255 = 127, with the result fully opaque.
        QImage target = NewImage({10, 10}, ImageKind::Argb);
        target.fill(qRgb(0, 0, 255));
        // The 2 by 2 source is stretched over all 10 by 10 pixels.
        Surface(target).DrawImage(SolidImage({2, 2}, QColor(255, 0, 0, 128)), QRectF(0, 0, 10, 10));
        const QColor c = target.pixelColor(5, 5);
        QCOMPARE(c.alpha(), 255);
        QVERIFY(std::abs(c.red() - 128) <= 2);
        QVERIFY(std::abs(c.blue() - 127) <= 2);
    }

    void drawingAtOwnSizeIgnoresResolution() {
        QImage layer = SolidImage({4, 3}, Qt::red);
        // The layer carries a dot density and a device pixel ratio of 2, yet must still cover 4 by
        // 3 target pixels, x 2 to 5 and y 3 to 5. The pixels just right of, below and left of that
        // block stay transparent.
        layer.setDotsPerMeterX(100);
        layer.setDevicePixelRatio(2.0);
        QImage target = NewImage({10, 10}, ImageKind::Argb);
        Surface(target).DrawImageAt(layer, QPoint(2, 3));
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(target.pixel(6, 5), 0u);
        QCOMPARE(target.pixel(5, 6), 0u);
        QCOMPARE(target.pixel(1, 3), 0u);
    }

    void drawingStretchesTheSourcePart() {
        QImage target = NewImage({40, 30}, ImageKind::Rgb);
        // The source's lower right quarter, all yellow, is stretched over the whole target, so
        // both sampled corners are yellow.
        Surface(target).DrawImagePart(QuadrantImage({80, 60}), QRectF(0, 0, 40, 30),
                                      QRectF(40, 30, 40, 30));
        QCOMPARE(QuadrantAt(target, {2, 2}), QStringLiteral("yellow"));
        QCOMPARE(QuadrantAt(target, {37, 27}), QStringLiteral("yellow"));
    }

    void rotationTurnsClockwiseAboutTheCentre() {
        // A red bar right of the centre ends up below it after 90 degrees.
        QImage target = NewImage({21, 21}, ImageKind::Argb);
        Surface surface(target);
        surface.RotateAbout(QPointF(10.5, 10.5), 90);
        // The bar covers x 14 to 18 and y 10 to 12, an offset of 3.5 to 7.5 right of the centre
        // and 0.5 above to 1.5 below it. A clockwise quarter turn maps an offset (dx, dy) to (−dy,
        // dx), so the bar moves to x 9 to 11 and y 14 to 18: (9, 16) is red and (16, 10) stays
        // empty.
        surface.DrawImage(SolidImage({4, 2}, Qt::red), QRectF(14, 10, 4, 2));
        QCOMPARE(qAlpha(target.pixel(16, 10)), 0);
        QCOMPARE(target.pixelColor(9, 16), QColor(Qt::red));
    }
};

// Runs the cases with a QCoreApplication only; every case paints into QImage and needs no GUI.
QTEST_GUILESS_MAIN(TestImaging)
#include "tst_imaging.moc"
