/*
 * Checks how skin packages are read. LoadSkin parses the description and extracts the files into
 * the temporary folder, ReadSkinName reads only the name, FindPackageEntry locates the
 * description, and ZipArchive gives access to single entries. Each test builds a package inside a
 * SkinScratch, runs one of these functions, and compares the skin's fields, the error text caught
 * by ErrorText and the files left in the temporary folder. Each slot ending in _data supplies the
 * rows for the slot of the same name without the suffix.
 */
#include "SkinTestSupport.h"
#include "core/GlobalsUnit.h"
#include "skins/SkinPackage.h"
#include "skins/ZipArchive.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>

namespace {

// Valid pieces of a description. Rows combine them, leaving one out or altering one, so each row
// isolates a single error.
const QString kInfo = QStringLiteral("<skinInfo><name>Oak</name></skinInfo>");
const QString kSize = QStringLiteral(R"(<size width="300" height="200"/>)");
const QString kArea = QStringLiteral(R"(<area x="10" y="20" width="280" height="160"/>)");
const QString kLayers = QStringLiteral(R"(<layers><layer file="frame.png"/></layers>)");

// The pattern matches the whole name="value" pair starting at a word boundary. For example,
// WithAttribute(kSize, "width", "") gives <size width="" height="200"/>, while WithoutAttribute
// drops the pair entirely.
QString WithoutAttribute(const QString& element, const QString& attribute) {
    return QString(element).remove(
        QRegularExpression(QStringLiteral("\\b%1=\"[^\"]*\"").arg(attribute)));
}
QString WithAttribute(const QString& element, const QString& attribute, const QString& value) {
    return QString(element).replace(
        QRegularExpression(QStringLiteral("\\b%1=\"[^\"]*\"").arg(attribute)),
        QStringLiteral("%1=\"%2\"").arg(attribute, value));
}

// A BMP whose header claims the size, for limits checked before any pixel is decoded.
QByteArray BmpClaiming(int width, int height) {
    // A real 4 x 4 BMP is written first. Then the 32-bit little-endian width and height at offsets
    // 18 and 22 of the BMP header are overwritten, so the pixel data stays 4 x 4 whatever the
    // header claims; 4096, for instance, is stored as bytes 00 10 00 00.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "BMP");
    for (const auto& [offset, value] : {std::pair{18, width}, std::pair{22, height}}) {
        for (int i = 0; i < 4; ++i) {
            bmp[offset + i] = char((value >> (8 * i)) & 0xFF);
        }
    }
    return bmp;
}

}  // namespace

class TestSkinPackage : public QObject {
    Q_OBJECT

private slots:
    // Shows what the load accepts. Unknown elements and the version are ignored, &amp; is decoded
    // and a leading + or - is read as a sign. Only the first area counts, any element inside
    // layers is a layer (here shadow), comments are skipped and an empty layer x is 0. Layer
    // images are not decoded. Every file entry is extracted flat into the temporary folder, so
    // images/back.png arrives as back.png and readme.txt arrives too, while the folder entry gives
    // nothing.
    void loadsTheDescribedSkin() {
        SkinScratch scratch;
        const QByteArray xml = Description(
            "<author>ignored</author>"
            "<skinInfo><version>2</version><name>Eiche &amp; Ahorn</name></skinInfo>"
            R"(<size width="640" height="480"/>)"
            R"(<area x="32" y="-4" width="+576" height="400"/>)"
            R"(<area x="1" y="1" width="1" height="1"/>)"
            "<layers>"
            R"(<layer file="back.png"/>)"
            "<!-- a comment between layers -->"
            R"(<shadow file="Front.PNG" x="-5" y="+7"/>)"
            R"(<layer file="glass.png" x="" y="12"/>)"
            "</layers>");
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", xml},
                                                            {"images/", {}},
                                                            {"images/back.png", "back"},
                                                            {"Front.PNG", "front"},
                                                            {"readme.txt", "notes"}});
        const std::unique_ptr<TSkin> skin = LoadSkin(path);

        QCOMPARE(skin->Name, QStringLiteral("Eiche & Ahorn"));
        QCOMPARE(skin->Width, 640);
        QCOMPARE(skin->Height, 480);
        QCOMPARE(skin->AreaX, 32);
        QCOMPARE(skin->AreaY, -4);
        QCOMPARE(skin->AreaWidth, 576);
        QCOMPARE(skin->AreaHeight, 400);
        struct Layer {
            QString file;
            int x;
            int y;
        };
        const QList<Layer> expected = {
            {"back.png", 0, 0}, {"Front.PNG", -5, 7}, {"glass.png", 0, 12}};
        QCOMPARE(skin->Layers.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const TSkinLayer& layer = *skin->Layers[size_t(i)];
            QCOMPARE(layer.FileName, expected[i].file);
            QCOMPARE(layer.X, expected[i].x);
            QCOMPARE(layer.Y, expected[i].y);
            QVERIFY(!layer.Image.has_value());
        }
        QVERIFY(skin->PhotoCache.isNull());
        QVERIFY(skin->PhotoCacheKey.isEmpty());

        // The list is sorted case-sensitively, so Front.PNG with its capital F comes first.
        QCOMPARE(scratch.extracted(),
                 QStringList({"Front.PNG", "back.png", "readme.txt", "skin.xml"}));
        QCOMPARE(ReadFile(scratch.temp() + "skin.xml"), xml);
        QCOMPARE(ReadFile(scratch.temp() + "back.png"), QByteArray("back"));
        QCOMPARE(ReadFile(scratch.temp() + "Front.PNG"), QByteArray("front"));
        QCOMPARE(ReadFile(scratch.temp() + "readme.txt"), QByteArray("notes"));
    }

    // Each row lists entry names and the index at which the description must be found. Matching
    // ignores case, looks at the last component after a slash or backslash, takes the first match
    // in archive order and skips folder entries.
    void descriptionEntry_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("index");
        QTest::newRow("lower case") << QStringList{"skin.xml"} << qint64(0);
        QTest::newRow("capitals") << QStringList{"readme.txt", "SKIN.XML"} << qint64(1);
        QTest::newRow("in a folder") << QStringList{"data/", "data/Skin.Xml"} << qint64(1);
        QTest::newRow("in a folder written with backslashes")
            << QStringList{"data\\skin.xml"} << qint64(0);
        QTest::newRow("the first of two") << QStringList{"a/skin.xml", "skin.xml"} << qint64(0);
        QTest::newRow("after a folder named like it")
            << QStringList{"skin.xml/", "skin.xml/skin.xml"} << qint64(1);
    }
    void descriptionEntry() {
        QFETCH(QStringList, names);
        QFETCH(qint64, index);
        SkinScratch scratch;
        QList<PackageEntry> entries;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Every entry carries a description named after its own index, so the name read back
            // shows which entry was used.
            entries.append({names[i], SkinXml(QStringLiteral("Skin %1").arg(i))});
        }
        const QString path = scratch.package("Oak.TQSkin", entries);
        const QString name = QStringLiteral("Skin %1").arg(index);

        ZipArchive archive(path);
        QCOMPARE(FindPackageEntry(archive, "skin.xml"), index);
        QCOMPARE(FindPackageEntry(archive, "Skin.XML"), index);
        // -1 means no entry matches.
        QCOMPARE(FindPackageEntry(archive, "missing.xml"), qint64(-1));
        QCOMPARE(ReadSkinName(path), name);
        QCOMPARE(LoadSkin(path)->Name, name);
    }

    void loadErrors_data() {
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("error");
        // ReadSkinName reads only the name: it fails with the same error, or gives the name.
        QTest::addColumn<bool>("nameFails");

        const QByteArray complete = Description(kInfo + kSize + kArea + kLayers);
        // Without a matching entry, FindPackageEntry gives -1, and the error is the archive's own
        // out-of-range message for that index.
        QTest::newRow("no description")
            << "readme.xml" << complete << "Index -1 is out of range" << true;
        // The long s case-folds to S under Unicode rules, so this row shows that the comparison is
        // limited to ASCII letters.
        QTest::newRow("a long s is not an ASCII letter")
            << "ſkin.xml" << complete << "Index -1 is out of range" << true;

        auto row = [](const char* tag, const QString& body, const QString& error, bool nameFails) {
            QTest::newRow(tag) << "skin.xml" << Description(body) << error << nameFails;
        };
        row("no skinInfo", kSize + kArea + kLayers,
            R"(The skin description has no element "skinInfo")", true);
        row("skinInfo without name",
            "<skinInfo><title>Oak</title></skinInfo>" + kSize + kArea + kLayers,
            R"(The skin description has no element "skinInfo/name")", true);
        // The name must be a direct child of skinInfo; deeper nesting counts as missing.
        row("a name nested deeper",
            "<skinInfo><i><name>Oak</name></i></skinInfo>" + kSize + kArea + kLayers,
            R"(The skin description has no element "skinInfo/name")", true);
        row("empty name", "<skinInfo><name></name></skinInfo>" + kSize + kArea + kLayers,
            R"(The skin description has an empty "skinInfo/name")", true);
        row("no size", kInfo + kArea + kLayers, R"(The skin description has no element "size")",
            false);
        row("no area", kInfo + kSize + kLayers, R"(The skin description has no element "area")",
            false);
        row("no layers", kInfo + kSize + kArea, R"(The skin description has no element "layers")",
            false);
        // Size and area attributes are required: a missing one and an empty one give the same
        // error. Layer x and y differ, since there an empty value means 0.
        for (const char* attribute : {"width", "height"}) {
            QTest::addRow("size without %s", attribute)
                << "skin.xml"
                << Description(kInfo + WithoutAttribute(kSize, attribute) + kArea + kLayers)
                << QStringLiteral(R"(Element "size" of the skin description has no value for "%1")")
                       .arg(attribute)
                << false;
            QTest::addRow("size with an empty %s", attribute)
                << "skin.xml"
                << Description(kInfo + WithAttribute(kSize, attribute, "") + kArea + kLayers)
                << QStringLiteral(R"(Element "size" of the skin description has no value for "%1")")
                       .arg(attribute)
                << false;
        }
        for (const char* attribute : {"x", "y", "width", "height"}) {
            QTest::addRow("area without %s", attribute)
                << "skin.xml"
                << Description(kInfo + kSize + WithoutAttribute(kArea, attribute) + kLayers)
                << QStringLiteral(R"(Element "area" of the skin description has no value for "%1")")
                       .arg(attribute)
                << false;
            QTest::addRow("area with an empty %s", attribute)
                << "skin.xml"
                << Description(kInfo + kSize + WithAttribute(kArea, attribute, "") + kLayers)
                << QStringLiteral(R"(Element "area" of the skin description has no value for "%1")")
                       .arg(attribute)
                << false;
        }
        // Integers must be plain decimal within 32 bits; 2147483648 is one past the largest int.
        const QList<std::pair<const char*, const char*>> notIntegers = {
            {"a unit", "12px"},
            {"a fraction", "1.5"},
            {"hexadecimal", "0x10"},
            {"beyond 32 bits", "2147483648"}};
        for (const auto& [what, value] : notIntegers) {
            QTest::addRow("a width with %s", what)
                << "skin.xml"
                << Description(kInfo + WithAttribute(kSize, "width", value) + kArea + kLayers)
                << QStringLiteral(R"("%1" is not a valid integer for "width" of element "size")")
                       .arg(value)
                << false;
        }
        row("a layer without file", kInfo + kSize + kArea + R"(<layers><layer x="1"/></layers>)",
            R"(Element "layers/layer" of the skin description has no value for "file")", false);
        // The first layer is valid. The error names the element actually used, image, so every
        // child element of layers is checked as a layer.
        row("a layer with an empty file",
            kInfo + kSize + kArea + R"(<layers><layer file="a.png"/><image file=""/></layers>)",
            R"(Element "layers/image" of the skin description has no value for "file")", false);
        row("a layer with a word for x",
            kInfo + kSize + kArea + R"(<layers><layer file="a.png" x="left"/></layers>)",
            R"("left" is not a valid integer for "x" of element "layers/layer")", false);
    }
    void loadErrors() {
        QFETCH(QString, entryName);
        QFETCH(QByteArray, description);
        QFETCH(QString, error);
        QFETCH(bool, nameFails);
        SkinScratch scratch;
        const QString path =
            scratch.package("Oak.TQSkin", {{entryName, description}, {"frame.png", "frame"}});
        // The package also holds frame.png, yet nothing may be extracted: the description is
        // validated before any file is written.
        QCOMPARE(ErrorText([&] { LoadSkin(path); }), error);
        QCOMPARE(ErrorText([&] { ReadSkinName(path); }), nameFails ? error : "(no error)");
        if (!nameFails) {
            QCOMPARE(ReadSkinName(path), QStringLiteral("Oak"));
        }
        QVERIFY(scratch.extracted().isEmpty());
    }

    void badXml_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::newRow("an unclosed element") << QByteArray("<skin><skinInfo><name>Oak</name>");
        QTest::newRow("two root elements") << QByteArray("<skin/><skin/>");
        QTest::newRow("not XML at all") << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an unknown encoding")
            << QByteArray(R"(<?xml version="1.0" encoding="x-no-such-encoding"?><skin/>)");
        // Each entity holds ten of the previous one, starting from 20 characters. So &g; stands
        // for 20,000,000 characters and the name for 200,000,000, and the row expects a parse
        // error rather than an expanded name.
        QTest::newRow("entities expanding without end") << QByteArray(
            R"(<?xml version="1.0"?><!DOCTYPE s [<!ENTITY a "aaaaaaaaaaaaaaaaaaaa">)"
            R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
            R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">)"
            R"(<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">)"
            R"(]><s><skinInfo><name>&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;</name></skinInfo></s>)");
    }
    void badXml() {
        QFETCH(QByteArray, description);
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", description}});
        const QString prefix = QStringLiteral("Cannot parse skin.xml: ");
        // Both calls must report a parse failure with some detail after the prefix; the detail
        // text itself is not fixed.
        for (const QString& error :
             {ErrorText([&] { LoadSkin(path); }), ErrorText([&] { ReadSkinName(path); })}) {
            QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
        }
        QVERIFY(scratch.extracted().isEmpty());
    }

    // The catalogue's scan stops at the name; the load reads the whole description.
    void nameIsReadWithoutTheRest_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::newRow("a broken element after the name")
            << QByteArray("<skin><skinInfo><name>Oak</name></skinInfo><size width=\"1\"");
        QTest::newRow("too many layers after the name")
            << Description(kInfo + kSize + kArea + "<layers>" +
                           QStringLiteral(R"(<layer file="a.png"/>)").repeated(65) + "</layers>");
    }
    // ReadSkinName succeeds where the load fails, including past the 64-layer limit, and neither
    // call leaves anything extracted.
    void nameIsReadWithoutTheRest() {
        QFETCH(QByteArray, description);
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", description}});
        QCOMPARE(ReadSkinName(path), QStringLiteral("Oak"));
        QVERIFY(ErrorText([&] { LoadSkin(path); }) != QStringLiteral("(no error)"));
        QVERIFY(scratch.extracted().isEmpty());
    }

    // A line break in a name would become lines of the package's choosing in the settings
    // file: control characters are taken out, alike for the catalogue and the load.
    void controlCharactersLeaveTheName_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("name");
        // &#13; and &#10; are character references for CR and LF, so without the filtering the
        // name would carry a line break.
        QTest::newRow("CR LF and a settings line") << "Oak&#13;&#10;transparency=15"
                                                   << "Oaktransparency=15";
        QTest::newRow("a lone LF") << "Oak&#10;"
                                   << "Oak";
        QTest::newRow("a line break written as such") << "Oak\nPine"
                                                      << "OakPine";
        // &#9; is a tab and &#133; a C1 control; both are removed while the letters stay.
        QTest::newRow("a tab and a C1 control") << "O&#9;ak&#133;"
                                                << "Oak";
        QTest::newRow("other characters stay") << "Eiche \u2013 Ahorn"
                                               << "Eiche \u2013 Ahorn";
    }
    void controlCharactersLeaveTheName() {
        QFETCH(QString, written);
        QFETCH(QString, name);
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", SkinXml(written)}});
        QCOMPARE(ReadSkinName(path), name);
        QCOMPARE(LoadSkin(path)->Name, name);
    }

    // Once CR and LF are removed only a space remains, and both calls report that as an empty
    // name.
    void nameOfControlCharactersOnly() {
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", SkinXml("&#13;&#10; ")}});
        const QString error =
            QStringLiteral(R"(The skin description has an empty "skinInfo/name")");
        QCOMPARE(ErrorText([&] { ReadSkinName(path); }), error);
        QCOMPARE(ErrorText([&] { LoadSkin(path); }), error);
    }

    // Limits met by every real skin and broken by every hostile one: a load error that names
    // the package, raised before the work it guards.
    void packageLimits_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("error");   // empty: the skin loads
        QTest::addColumn<bool>("extracted");  // the error comes after the extraction
        // Rows built here use no extra entries and expect nothing extracted unless extracted is
        // passed as true.
        const auto row = [](const char* tag, const QString& body, const QString& error,
                            bool extracted = false) {
            QTest::newRow(tag) << Description(body) << 0 << error << extracted;
        };
        const QString canvas =
            R"(describes a canvas of %1; sides from 1 to 4096 pixels are allowed)";
        const QString area =
            R"(describes a photo area of %1; sides from 1 to 4096 pixels are allowed)";
        const QString place = R"(places %1; positions from -4096 to 4096 are allowed)";
        // Everything sits exactly at a limit: sides of 4096 and 1, and positions of -4096 and
        // 4096.
        row("a canvas of 4096 x 4096 and everything at the limits",
            kInfo +
                R"(<size width="4096" height="4096"/><area x="-4096" y="4096" width="4096" height="1"/>)" +
                R"(<layers><layer file="frame.png" x="4096" y="-4096"/></layers>)",
            QString());
        row("a canvas of 30000 x 30000",
            kInfo + R"(<size width="30000" height="30000"/>)" + kArea + kLayers,
            canvas.arg("30000 x 30000 pixels"));
        row("a canvas 4097 pixels high",
            kInfo + R"(<size width="300" height="4097"/>)" + kArea + kLayers,
            canvas.arg("300 x 4097 pixels"));
        row("a canvas of no width", kInfo + R"(<size width="0" height="200"/>)" + kArea + kLayers,
            canvas.arg("0 x 200 pixels"));
        row("a canvas of negative height",
            kInfo + R"(<size width="300" height="-1"/>)" + kArea + kLayers,
            canvas.arg("300 x -1 pixels"));
        row("a canvas near the integer limit",
            kInfo + R"(<size width="2147483647" height="2147483647"/>)" + kArea + kLayers,
            canvas.arg("2147483647 x 2147483647 pixels"));
        // The width alone is over 4096.
        row("a photo area of 6553184 x 139",
            kInfo + kSize + R"(<area x="0" y="0" width="6553184" height="139"/>)" + kLayers,
            area.arg("6553184 x 139 pixels"));
        row("an empty photo area",
            kInfo + kSize + R"(<area x="0" y="0" width="280" height="0"/>)" + kLayers,
            area.arg("280 x 0 pixels"));
        // The area's size is within range, so the position check fires; it reports x and y as
        // read.
        row("a photo area near the integer limit",
            kInfo + kSize + R"(<area x="2147483647" y="0" width="280" height="160"/>)" + kLayers,
            place.arg("the photo area at 2147483647, 0"));
        // -2147483648 parses as an int, so this row gives a range error rather than a parse error.
        row("a layer at the lowest integer",
            kInfo + kSize + kArea + R"(<layers><layer file="frame.png" x="-2147483648"/></layers>)",
            place.arg(R"(the layer "frame.png" at -2147483648, 0)"));
        // 64 layers are allowed and 65 are not.
        row("65 layers",
            kInfo + kSize + kArea + "<layers>" +
                QStringLiteral(R"(<layer file="a.png"/>)").repeated(65) + "</layers>",
            "has more than 64 layers");
        row("64 layers",
            kInfo + kSize + kArea + "<layers>" +
                QStringLiteral(R"(<layer file="a.png"/>)").repeated(64) + "</layers>",
            QString());
        // The comment alone is 4 + 65536 + 3 = 65543 characters, so the description exceeds 65536
        // bytes. The expected text uses the actual byte size of the same description.
        const QString padding = "<!--" + QString(65536, u'.') + "-->";
        QTest::newRow("a description over 64 KiB")
            << Description(kInfo + kSize + kArea + kLayers + padding) << 0
            << QStringLiteral("has a skin.xml of %1 bytes; at most 65536 are allowed")
                   .arg(Description(kInfo + kSize + kArea + kLayers + padding).size())
            << false;
        // packageLimits pads the five fixed files with extra entries up to entries + 1 in total,
        // so 256 gives 257 entries and 255 gives 256.
        QTest::newRow("257 entries")
            << SkinXml("Oak") << 256 << "has 257 entries; at most 256 are allowed" << false;
        QTest::newRow("256 entries") << SkinXml("Oak") << 255 << QString() << false;
        // Layer images, by their headers: BMP headers claiming sizes the data never had.
        const QString layers = R"(<layers><layer file="a.bmp"/><layer file="b.bmp"/>)"
                               R"(<layer file="a.bmp"/><layer file="a.bmp"/>%1</layers>)";
        // a.bmp appears three times in the shared layer list, and each occurrence counts toward
        // the pixel total.
        row("a layer image of 5000 x 5000",
            kInfo + kSize + kArea +
                R"(<layers><layer file="frame.png"/><layer file="huge.bmp"/></layers>)",
            R"(has a layer image "huge.bmp" of 5000 x 5000 pixels; sides up to 4096 pixels are allowed)",
            true);
        // Four layers of 4096 x 4096 make 67,108,864 pixels, exactly the allowed total, and a
        // fifth makes 83,886,080. These checks run after extraction, so the files stay in the
        // temporary folder.
        row("four layers of 4096 x 4096", kInfo + kSize + kArea + layers.arg(""), QString(), true);
        row("five layers of 4096 x 4096",
            kInfo + kSize + kArea + layers.arg(R"(<layer file="b.bmp"/>)"),
            "has layer images of more than 67108864 pixels together", true);
    }
    void packageLimits() {
        QFETCH(QByteArray, description);
        QFETCH(int, entries);
        QFETCH(QString, error);
        QFETCH(bool, extracted);
        SkinScratch scratch;
        QList<PackageEntry> files{{"skin.xml", description},
                                  {"frame.png", "frame"},
                                  {"a.bmp", BmpClaiming(4096, 4096)},
                                  {"b.bmp", BmpClaiming(4096, 4096)},
                                  {"huge.bmp", BmpClaiming(5000, 5000)}};
        // The fixed list holds five files, so i starts at 5. With entries 256 the loop adds
        // extra5.txt to extra256.txt, 252 entries, for 257 in all; with 0 it adds nothing.
        for (int i = files.size(); i <= entries; ++i) {
            files.append({QStringLiteral("extra%1.txt").arg(i), "x"});
        }
        const QString path = scratch.package("Oak.TQSkin", files);
        // An empty error means the load must succeed; in that case the row makes no claim about
        // extraction.
        if (error.isEmpty()) {
            QCOMPARE(ErrorText([&] { LoadSkin(path); }), QStringLiteral("(no error)"));
            return;
        }
        // Limit errors name the package by its file name, not its full path.
        const QString expected = QStringLiteral(R"(The skin package "Oak.TQSkin" )") + error;
        QCOMPARE(ErrorText([&] { LoadSkin(path); }), expected);
        QCOMPARE(scratch.extracted().isEmpty(), !extracted);
    }

    void notAPackage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // A null array means no file is written at all.
        QTest::newRow("a missing file") << QByteArray() << "No such file";
        QTest::newRow("a text file") << QByteArray("just some text") << "Not a zip archive";
        // The package is built in a folder that exists only while this function runs, so its bytes
        // are copied out before the folder goes.
        QTemporaryDir dir;
        WritePackage(dir.path() + "/full.TQSkin",
                     {{"skin.xml", SkinXml("Oak")}, {"frame.png", QByteArray(4000, 'f')}});
        const QByteArray package = ReadFile(dir.path() + "/full.TQSkin");
        // Cutting the package in half loses the central directory at its end, so it no longer
        // reads as a zip.
        QTest::newRow("the first half of a package")
            << package.left(package.size() / 2) << "Not a zip archive";
    }
    void notAPackage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        SkinScratch scratch;
        const QString path = scratch.skins() + "Oak.TQSkin";
        if (!bytes.isNull()) {
            WriteFile(path, bytes);
        }
        // Both functions report open failures alike, with the full path and the archive's reason.
        const QString expected = QStringLiteral("Cannot open \"%1\": %2").arg(path, error);
        QCOMPARE(ErrorText([&] { LoadSkin(path); }), expected);
        QCOMPARE(ErrorText([&] { ReadSkinName(path); }), expected);
        QVERIFY(scratch.extracted().isEmpty());
    }

    void readSkinNameWritesNothing_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("otherEntry");
        QTest::newRow("a complete package")
            << Description(kInfo + kSize + kArea + kLayers) << "frame.png";
        QTest::newRow("a description of the name alone") << Description(kInfo) << "frame.png";
        // This entry would make the load fail, but the name scan never looks at it.
        QTest::newRow("an entry the load would refuse")
            << Description(kInfo + kSize + kArea + kLayers) << "sub/..";
    }
    void readSkinNameWritesNothing() {
        QFETCH(QByteArray, description);
        QFETCH(QString, otherEntry);
        SkinScratch scratch;
        const QString path =
            scratch.package("Oak.TQSkin", {{"skin.xml", description}, {otherEntry, "frame"}});
        QCOMPARE(ReadSkinName(path), QStringLiteral("Oak"));
        QVERIFY(scratch.extracted().isEmpty());
        // Besides the temporary folder staying empty, nothing new appears beside the two scratch
        // folders.
        QCOMPARE(QDir(scratch.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"Skins", "temp"}));
    }

    // Text, spaces and comments inside layers make no layers. The rest still loads, and only
    // skin.xml is extracted.
    void emptyLayers_data() {
        QTest::addColumn<QString>("layers");
        QTest::newRow("an empty element") << "<layers/>";
        QTest::newRow("only a comment and spaces") << "<layers> <!-- none --> </layers>";
        QTest::newRow("only text") << "<layers>no layers here</layers>";
    }
    void emptyLayers() {
        QFETCH(QString, layers);
        SkinScratch scratch;
        const QString path = scratch.package(
            "Oak.TQSkin", {{"skin.xml", Description(kInfo + kSize + kArea + layers)}});
        const std::unique_ptr<TSkin> skin = LoadSkin(path);
        QVERIFY(skin->Layers.empty());
        QCOMPARE(skin->AreaHeight, 160);
        QCOMPARE(scratch.extracted(), QStringList{"skin.xml"});
    }

    // Entries are flattened to their last component, and the backslash counts as a separator, so
    // both become frame.png; the later entry in the archive wins.
    void sameFileNameInTwoFolders() {
        SkinScratch scratch;
        const QString path = scratch.package(
            "Oak.TQSkin",
            {{"skin.xml", SkinXml("Oak")}, {"a/frame.png", "first"}, {"b\\frame.png", "second"}});
        LoadSkin(path);
        QCOMPARE(scratch.extracted(), QStringList({"frame.png", "skin.xml"}));
        QCOMPARE(ReadFile(scratch.temp() + "frame.png"), QByteArray("second"));
    }

    // The temporary folder is not emptied between loads: B overwrites the shared names, and A's
    // own file stays.
    void laterSkinReplacesFilesOfTheSameName() {
        SkinScratch scratch;
        const QString a = scratch.package(
            "A.TQSkin",
            {{"skin.xml", SkinXml("A")}, {"frame.png", "A's frame"}, {"only-a.png", "A's own"}});
        const QString b =
            scratch.package("B.TQSkin", {{"skin.xml", SkinXml("B")}, {"frame.png", "B's frame"}});
        LoadSkin(a);
        LoadSkin(b);
        QCOMPARE(scratch.extracted(), QStringList({"frame.png", "only-a.png", "skin.xml"}));
        QCOMPARE(ReadFile(scratch.temp() + "frame.png"), QByteArray("B's frame"));
        QCOMPARE(ReadFile(scratch.temp() + "skin.xml"), SkinXml("B"));
        QCOMPARE(ReadFile(scratch.temp() + "only-a.png"), QByteArray("A's own"));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("name");
        // Wraps a name in a full description behind the given declaration. Each row then converts
        // the text to bytes in the encoding it declares.
        auto text = [](const QString& declaration, const QString& name) {
            return declaration + "<skin><skinInfo><name>" + name + "</name></skinInfo>" + kSize +
                   kArea + kLayers + "</skin>";
        };
        const QString umlauts = QStringLiteral("Größe Ähre");
        QTest::newRow("UTF-8 without a declaration") << text("", umlauts).toUtf8() << umlauts;
        QTest::newRow("UTF-8 with a byte-order mark")
            << "\xEF\xBB\xBF" + text(R"(<?xml version="1.0"?>)", umlauts).toUtf8() << umlauts;
        QTest::newRow("ISO-8859-1 declared")
            << text(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", umlauts).toLatin1()
            << umlauts;
        // WriteBom puts the byte-order mark before the UTF-16LE text.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16 with a byte-order mark")
            << QByteArray(utf16.encode(text(R"(<?xml version="1.0" encoding="UTF-16"?>)", umlauts)))
            << umlauts;
        // The euro sign is byte 0x80 in windows-1252.
        QTest::newRow("windows-1252 declared")
            << text(R"(<?xml version="1.0" encoding="windows-1252"?>)", "Preis @ 5")
                   .toLatin1()
                   .replace('@', '\x80')
            << QStringLiteral("Preis € 5");
        // Single quotes, the standalone attribute and a capitalised encoding name are all
        // accepted. The three bytes replace @ after the Latin-1 conversion.
        QTest::newRow("windows-1251 declared")
            << text(R"(<?xml version='1.0' encoding='Windows-1251' standalone='yes'?>)", "@")
                   .toLatin1()
                   .replace("@", "\xC4\xF3\xE1")
            << QStringLiteral("Дуб");
    }
    void encodings() {
        QFETCH(QByteArray, description);
        QFETCH(QString, name);
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", description}});
        QCOMPARE(ReadSkinName(path), name);
        QCOMPARE(LoadSkin(path)->Name, name);
    }

    void hostileNames_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // Path parts are dropped whatever their form, so each of these rows lands as evil.png
        // inside the temporary folder.
        QTest::newRow("a parent folder") << "../evil.png"
                                         << "evil.png" << QString();
        QTest::newRow("a parent folder with backslashes") << "..\\evil.png"
                                                          << "evil.png" << QString();
        QTest::newRow("an absolute path") << "/abs/evil.png"
                                          << "evil.png" << QString();
        QTest::newRow("a drive letter") << "C:\\Windows\\evil.png"
                                        << "evil.png" << QString();
        // Folder entries are skipped and produce no file.
        QTest::newRow("a folder entry") << "images/" << QString() << QString();
        QTest::newRow("a folder entry with a backslash") << "images\\" << QString() << QString();
        // When the last component is . or .., no file name is left, and the load fails naming the
        // entry.
        for (const char* name : {"sub/../..", "sub/.", "..", "a\\.."}) {
            QTest::addRow("%s", name)
                << name << QString()
                << QStringLiteral(R"(The package entry "%1" has no usable file name)").arg(name);
        }
    }
    void hostileNames() {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QString, error);
        SkinScratch scratch;
        const QString path =
            scratch.package("Oak.TQSkin", {{"skin.xml", SkinXml("Oak")}, {entry, "payload"}});
        if (error.isEmpty()) {
            QCOMPARE(LoadSkin(path)->Name, QStringLiteral("Oak"));
            QStringList expected{"skin.xml"};
            if (!file.isEmpty()) {
                expected.prepend(file);
                QCOMPARE(ReadFile(scratch.temp() + file), QByteArray("payload"));
            }
            QCOMPARE(scratch.extracted(), expected);
        } else {
            // The refusal comes before any extraction; not even skin.xml is written.
            QCOMPARE(ErrorText([&] { LoadSkin(path); }), error);
            QVERIFY(scratch.extracted().isEmpty());
        }
        // Nothing lands beside the temporary folder.
        QCOMPARE(QDir(scratch.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"Skins", "temp"}));
        // The package stays the only thing in the skins folder.
        QCOMPARE(QDir(scratch.skins()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Oak.TQSkin"});
    }

    void sizeLimits_data() {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("error");
        // The limits set in sizeLimits allow 1000 bytes per entry and 2500 bytes plus the
        // description in total. So 1000 + 1000 + 500 fits exactly, and one byte more against
        // either limit fails.
        QTest::newRow("entries at both limits") << QList<int>{1000, 1000, 500} << QString();
        QTest::newRow("an entry one byte over its limit")
            << QList<int>{1000, 1001}
            << R"(The package entry "image1.png" is too large (1001 bytes))";
        QTest::newRow("the package one byte over its limit")
            << QList<int>{1000, 1000, 501}
            << "The package is too large: its files hold more than %1 bytes";
    }
    void sizeLimits() {
        QFETCH(QList<int>, sizes);
        QFETCH(QString, error);
        SkinScratch scratch;
        const QByteArray xml = SkinXml("Oak");
        QList<PackageEntry> entries{{"skin.xml", xml}};
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            entries.append({QStringLiteral("image%1.png").arg(i), QByteArray(sizes[i], 'x')});
        }
        const QString path = scratch.package("Oak.TQSkin", entries);
        // skin.xml counts toward the total, which is why its size is added.
        const PackageLimits limits{1000, 2500 + xml.size()};
        if (error.isEmpty()) {
            LoadSkin(path, limits);
            // Every entry, skin.xml included, is extracted, and the first image keeps its full
            // 1000 bytes.
            QCOMPARE(scratch.extracted().size(), entries.size());
            QCOMPARE(QFileInfo(scratch.temp() + "image0.png").size(), sizes[0]);
        } else {
            QCOMPARE(ErrorText([&] { LoadSkin(path, limits); }),
                     error.contains("%1") ? error.arg(limits.totalBytes) : error);
            QVERIFY(scratch.extracted().isEmpty());
        }
    }

    // The real limits, met by declared sizes so that no test needs a huge file.
    void declaredSizes_data() {
        QTest::addColumn<QStringList>("patched");
        QTest::addColumn<quint32>("declared");
        QTest::addColumn<QString>("loadError");
        QTest::addColumn<QString>("nameError");
        // The default limits are 64 MiB per entry and 256 MiB in total. Only the directory's sizes
        // are patched, so the files stay tiny.
        QTest::newRow("an image declared one byte over 64 MiB")
            << QStringList{"image0.png"} << quint32(64 * 1024 * 1024 + 1)
            << R"(The package entry "image0.png" is too large (67108865 bytes))" << QString();
        // For the description, the load reports the entry limit first, while ReadSkinName applies
        // its own 65536-byte limit for skin.xml.
        QTest::newRow("the description declared one byte over 64 MiB")
            << QStringList{"skin.xml"} << quint32(64 * 1024 * 1024 + 1)
            << R"(The package entry "skin.xml" is too large (67108865 bytes))"
            << R"(The skin package "Oak.TQSkin" has a skin.xml of 67108865 bytes; at most 65536 are allowed)";
        // Each 60 MiB entry is under the entry limit, but five make 300 MiB, over 268,435,456
        // bytes. ReadSkinName does not fail on the images.
        QTest::newRow("five images declaring 300 MiB together")
            << QStringList{"image0.png", "image1.png", "image2.png", "image3.png", "image4.png"}
            << quint32(60 * 1024 * 1024)
            << "The package is too large: its files hold more than 268435456 bytes" << QString();
    }
    void declaredSizes() {
        QFETCH(QStringList, patched);
        QFETCH(quint32, declared);
        QFETCH(QString, loadError);
        QFETCH(QString, nameError);
        SkinScratch scratch;
        QList<PackageEntry> entries{{"skin.xml", SkinXml("Oak")}};
        for (int i = 0; i < 5; ++i) {
            entries.append({QStringLiteral("image%1.png").arg(i), "image"});
        }
        const QString path = scratch.package("Oak.TQSkin", entries);
        for (const QString& entry : patched) {
            SetDeclaredSize(path, entry, declared);
        }
        QCOMPARE(ErrorText([&] { LoadSkin(path); }), loadError);
        QCOMPARE(ErrorText([&] { ReadSkinName(path); }),
                 nameError.isEmpty() ? "(no error)" : nameError);
        // The size checks use declared sizes, so they fail before any file is extracted.
        QVERIFY(scratch.extracted().isEmpty());
    }

    void entryDataDiffersFromItsDeclaredSize_data() {
        QTest::addColumn<quint32>("declared");
        QTest::newRow("longer than declared") << quint32(10);
        QTest::newRow("shorter than declared") << quint32(6000);
    }
    void entryDataDiffersFromItsDeclaredSize() {
        QFETCH(quint32, declared);
        SkinScratch scratch;
        QByteArray image;
        // Builds 5000 bytes of a repeating 0 to 250 pattern; the declared size is below it in one
        // row and above it in the other.
        for (int i = 0; i < 5000; ++i) {
            image.append(char(i % 251));
        }
        const QString path =
            scratch.package("Oak.TQSkin", {{"image.png", image}, {"skin.xml", SkinXml("Oak")}});
        SetDeclaredSize(path, "image.png", declared);
        // Either mismatch fails the load with an error naming the entry and leaves no file behind,
        // not even a partial one.
        const QString error = ErrorText([&] { LoadSkin(path); });
        QVERIFY2(error.contains("\"image.png\""), qPrintable(error));
        QVERIFY2(scratch.extracted().isEmpty(), qPrintable(scratch.extracted().join(", ")));
    }

    // libzip notices a size that differs from the directory only after the whole entry; the
    // guard stops at the declared size, so a small declared size cannot hide a huge entry.
    void extractionStopsAtTheDeclaredSize() {
        SkinScratch scratch;
        const QString path =
            scratch.package("Oak.TQSkin", {{"image.png", QByteArray(1 << 20, 'x')}});
        SetDeclaredSize(path, "image.png", 10);
        // size reports the directory's value, not the 1 MiB of stored data.
        ZipArchive archive(path);
        QCOMPARE(archive.size(0), qint64(10));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const QString error = ErrorText([&] { archive.extractTo(0, sink); });
        QCOMPARE(error,
                 QStringLiteral(
                     R"("image.png" is damaged: its size differs from the archive's directory)"));
        // At most the declared 10 bytes reach the sink before the mismatch error.
        QVERIFY2(sink.size() <= 10, qPrintable(QString::number(sink.size())));
    }

    void noTemporaryFolder() {
        SkinScratch scratch;
        const QString path = scratch.package("Oak.TQSkin", {{"skin.xml", SkinXml("Oak")}});
        const QString work = scratch.root() + "work";
        QDir().mkpath(work);
        const QString saved = QDir::currentPath();
        // Running from an empty work folder makes any fallback to a relative path show up as files
        // there.
        QDir::setCurrent(work);
        // SkinScratch's destructor restores TempFolder afterwards.
        TempFolder.clear();
        const QString error = ErrorText([&] { LoadSkin(path); });
        QDir::setCurrent(saved);
        QCOMPARE(error, QStringLiteral("There is no temporary folder to extract the skin into"));
        QVERIFY(QDir(work).isEmpty());
        // Reading the name needs no temporary folder.
        QCOMPARE(ReadSkinName(path), QStringLiteral("Oak"));
    }

    void fileCannotBeCreated() {
        SkinScratch scratch;
        // A folder named frame.png stands where the file must be written, so creating the file
        // fails. extracted() lists only files, so the folder itself is not counted.
        QDir().mkpath(scratch.temp() + "frame.png");
        const QString path =
            scratch.package("Oak.TQSkin", {{"frame.png", "frame"}, {"skin.xml", SkinXml("Oak")}});
        const QString error = ErrorText([&] { LoadSkin(path); });
        const QString prefix =
            QStringLiteral("Cannot create \"%1frame.png\": ").arg(scratch.temp());
        // The reason after the path comes from the system and is not fixed.
        QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
        QVERIFY(scratch.extracted().isEmpty());
    }

    void archiveDirectory() {
        SkinScratch scratch;
        const QString path = scratch.package(
            "Oak.TQSkin",
            {{"skin.xml", "xml"}, {"images/", {}}, {"images\\sub\\back.png", "back"}});
        ZipArchive archive(path);
        // Folder entries count as entries.
        QCOMPARE(archive.count(), qint64(3));
        // entryName gives the stored name unchanged, backslashes included. fileName gives the last
        // component, and an empty string for a folder.
        QCOMPARE(archive.entryName(2), QStringLiteral("images\\sub\\back.png"));
        QCOMPARE(archive.fileName(2), QStringLiteral("back.png"));
        QCOMPARE(archive.fileName(1), QString());
        QVERIFY(archive.isFolder(1));
        QVERIFY(!archive.isFolder(2));
        // size is the uncompressed size: 4 bytes for "back".
        QCOMPARE(archive.size(2), qint64(4));
        QCOMPARE(archive.extract(0), QByteArray("xml"));
        // -1, the count itself and far beyond it all fail alike for extract, fileName and size.
        for (qint64 index : {qint64(-1), qint64(3), qint64(1000)}) {
            const QString error = QStringLiteral("Index %1 is out of range").arg(index);
            QCOMPARE(ErrorText([&] { archive.extract(index); }), error);
            QCOMPARE(ErrorText([&] { archive.fileName(index); }), error);
            QCOMPARE(ErrorText([&] { archive.size(index); }), error);
        }
    }
};

// Hands out a new heap-allocated TestSkinPackage. The moc include below is needed because the
// Q_OBJECT class is declared in this file.
QObject* NewTestSkinPackage() {
    return new TestSkinPackage;
}
#include "tst_skinpackage.moc"
