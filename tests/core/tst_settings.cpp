/*
 * Unit tests for the settings unit's reading and writing of the line-based `key=value` settings
 * file, the separate extras file and the autostart entry. Each test runs against a fresh temporary
 * folder. `init` points the shipped-data folder and the settings file into that folder, resets the
 * globals `Settings` and `Extras`, and installs a recording locale selector. `cleanup` puts every
 * changed global back. Tests write a file, call `LoadSettings` and/or `SaveSettings` with a
 * `FakeFrame`, and check the frame, the globals or the bytes written.
 */
#include "FakeFrame.h"
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

namespace {

// Every name that the load hands to the locale selector during a test, in call order. `init`
// clears it, so an empty list means the selector was never called.
QStringList selectedLocales;
void RecordLocale(const QString& name) {
    selectedLocales << name;
}

// Every key the save writes, in the order it writes them, with CR LF endings. A plain save of this
// file must reproduce it byte for byte. Each `@` stands for the temporary folder and is replaced
// before the text is written or compared.
const QByteArray kFullFile =
    "locale=Deutsch.TQLocale\r\n"
    "skin=Oak\r\n"
    "scale=7500000\r\n"
    "angle=-175000000\r\n"
    "stayontop=FALSE\r\n"
    "transparency=200\r\n"
    "hovertransparency=100\r\n"
    "rotate=TRUE\r\n"
    "x=-40\r\n"
    "y=1050\r\n"
    "zoom=44\r\n"
    "optDX=5\r\n"
    "optDY=-100\r\n"
    "file=@/photo.jpg\r\n"
    "folder=@/photos/\r\n"
    "modefile=FALSE\r\n"
    "skip=FALSE\r\n"
    "subfolders=FALSE\r\n"
    "random=FALSE\r\n"
    "autoupdate=FALSE\r\n"
    "locked=TRUE\r\n"
    "clickthrough=TRUE\r\n";

}  // namespace

// `QTest` fixture. Each private slot is a test, and a slot named `x_data` supplies the rows for
// the test `x`.
class TestSettings : public QObject {
    Q_OBJECT

private:
    // Kept in an optional so that `init` can create a new folder for every test and `cleanup` can
    // delete it.
    std::optional<QTemporaryDir> dir;
    // The two global paths as they were before the test, so that `cleanup` can restore them.
    QString savedShipped, savedSettingsFile;

    // Joins with `/` on every platform; the folder tests expect native separators only where the
    // load itself appends one.
    QString path(const QString& name) const { return dir->path() + "/" + name; }
    // Takes the text by value, so the caller's copy keeps its `@` marks. Every `@` byte is
    // replaced, not just the leading one.
    QByteArray withDir(QByteArray text) const {
        return text.replace('@', dir->path().toLocal8Bit());
    }
    // Writes the text into the settings file as the load will find it, with `@` already expanded.
    void writeSettings(const QByteArray& text) { WriteFile(SettingsFile, withDir(text)); }

private slots:
    // The order matters: the shipped folder is set before `sample.jpg` is written inside it, and
    // `Settings` is reset before its folder is pointed at the shipped folder. The photo file and
    // the `photos` folder exist so that the `file=@/photo.jpg` and `folder=@/photos/` lines of the
    // full file pass the load's existence checks.
    void init() {
        dir.emplace();
        savedShipped = ShippedDataFolder;
        savedSettingsFile = SettingsFile;
        ShippedDataFolder = path("program/");
        WriteFile(ShippedDataFolder + "sample.jpg", "sample");
        WriteFile(path("photo.jpg"), "photo");
        QDir().mkpath(path("photos"));
        SettingsFile = path("user/Tallowquince.TQSettings");
        QDir().mkpath(path("user"));
        Settings = TSettings{};
        Extras = TExtras{};
        Settings.folder = ShippedDataFolder;
        selectedLocales.clear();
        SetLocaleSelector(RecordLocale);
    }
    // Removes the recording selector first, so that nothing later calls into this test's state.
    // Resetting the optional then deletes the temporary folder and everything written into it.
    void cleanup() {
        SetLocaleSelector(nullptr);
        ShippedDataFolder = savedShipped;
        SettingsFile = savedSettingsFile;
        Settings = TSettings{};
        Extras = TExtras{};
        dir.reset();
    }

    // Only "false" in any letter case reads as false. Every other text counts as true, including
    // "0", "no", the empty text and "FALSE" with a trailing blank.
    void textToBool_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("FaLsE") << "FaLsE" << false;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("no") << "no" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank after FALSE") << "FALSE " << true;
    }
    void textToBool() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(TextToBool(text), expected);
        // The reverse direction is fixed, so these two checks run in every row, whatever the data.
        QCOMPARE(BoolToText(true), QStringLiteral("TRUE"));
        QCOMPARE(BoolToText(false), QStringLiteral("FALSE"));
    }

    // Accepted form: optional leading blanks, at most one sign, then decimal digits or hex digits
    // after `$`, `x`, `X`, `0x` or `0X`, with nothing after the digits. The range depends on
    // `bits`: with 32 bits, `2147483648` and `$80000000` are one past the largest value. Rows that
    // must fail carry 0 as an unused value.
    void integers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "255" << 32 << true << qint64(255);
        QTest::newRow("leading blanks") << "   12" << 32 << true << qint64(12);
        QTest::newRow("plus sign") << "+7" << 32 << true << qint64(7);
        QTest::newRow("minus sign") << "-7" << 32 << true << qint64(-7);
        QTest::newRow("dollar hex") << "$1F" << 32 << true << qint64(31);
        QTest::newRow("x hex") << "x1f" << 32 << true << qint64(31);
        QTest::newRow("X hex") << "X1F" << 32 << true << qint64(31);
        QTest::newRow("0x hex") << "0x10" << 32 << true << qint64(16);
        QTest::newRow("0X hex") << "0XfF" << 32 << true << qint64(255);
        QTest::newRow("negative hex") << "-$10" << 32 << true << qint64(-16);
        QTest::newRow("largest") << "2147483647" << 32 << true << qint64(2147483647);
        QTest::newRow("smallest") << "-2147483648" << 32 << true << qint64(-2147483648LL);
        QTest::newRow("largest hex") << "$7FFFFFFF" << 32 << true << qint64(2147483647);
        QTest::newRow("leading zeros") << "007" << 32 << true << qint64(7);
        QTest::newRow("64-bit angle") << "3645000000" << 64 << true << qint64(3645000000LL);
        QTest::newRow("64-bit negative") << "-3645000000" << 64 << true << qint64(-3645000000LL);
        QTest::newRow("64-bit smallest")
            << "-9223372036854775808" << 64 << true << std::numeric_limits<qint64>::min();
        QTest::newRow("one above the range") << "2147483648" << 32 << false << qint64(0);
        QTest::newRow("one below the range") << "-2147483649" << 32 << false << qint64(0);
        QTest::newRow("hex above the range") << "$80000000" << 32 << false << qint64(0);
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << 64 << false << qint64(0);
        QTest::newRow("empty") << "" << 32 << false << qint64(0);
        QTest::newRow("only blanks") << "   " << 32 << false << qint64(0);
        QTest::newRow("trailing blank") << "12 " << 32 << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << 32 << false << qint64(0);
        QTest::newRow("only a prefix") << "$" << 32 << false << qint64(0);
        QTest::newRow("only 0x") << "0x" << 32 << false << qint64(0);
        QTest::newRow("two signs") << "--1" << 32 << false << qint64(0);
        QTest::newRow("sign after prefix") << "0x-1" << 32 << false << qint64(0);
        QTest::newRow("hex digit without prefix") << "1F" << 32 << false << qint64(0);
        QTest::newRow("word") << "yes" << 32 << false << qint64(0);
        // Digits outside ASCII are rejected even though `QString` knows them as digits.
        QTest::newRow("arabic digits")
            << QString::fromUtf8("\u0661\u0662") << 32 << false << qint64(0);
    }
    void integers() {
        QFETCH(QString, text);
        QFETCH(int, bits);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        // An empty optional means the text was rejected, so the value is compared only for valid
        // rows.
        const std::optional<qint64> parsed = ParseSettingsInteger(text, bits);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, value);
        }
    }

    // The file holds scale and angle multiplied by ten million: `7500000` becomes 0.75 and
    // `-175000000` becomes -17.5. The locale goes to the selector exactly once.
    void fullFileLoadsEveryValue() {
        writeSettings(kFullFile);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QStringLiteral("Oak"));
        QCOMPARE(Settings.locale, QStringLiteral("Deutsch.TQLocale"));
        QCOMPARE(selectedLocales, QStringList{"Deutsch.TQLocale"});
        QCOMPARE(frame.scale, 0.75);
        QCOMPARE(frame.angle, -17.5);
        QCOMPARE(frame.stayOnTop, false);
        QCOMPARE(Settings.transparency, quint8(200));
        QCOMPARE(Settings.hovertransparency, quint8(100));
        QCOMPARE(Settings.rotate, true);
        QCOMPARE(frame.position, QPoint(-40, 1050));
        QCOMPARE(Settings.zoom, quint8(44));
        QCOMPARE(Settings.optDX, 5);
        QCOMPARE(Settings.optDY, -100);
        QCOMPARE(Settings.file, path("photo.jpg"));
        QCOMPARE(Settings.folder, path("photos/"));
        QCOMPARE(Settings.modefile, false);
        QCOMPARE(Settings.skip, false);
        QCOMPARE(Settings.subfolders, false);
        QCOMPARE(Settings.random, false);
        QCOMPARE(Settings.autoupdate, false);
        QCOMPARE(Settings.locked, true);
        QCOMPARE(Settings.clickthrough, true);
    }

    // `changeinterval` is changed here, yet the saved file still equals the full file, which shows
    // the save writes no key for it into this file.
    void saveWritesTheKeysInOrder() {
        writeSettings(kFullFile);
        FakeFrame frame;
        LoadSettings(frame);
        Settings.changeinterval = 60;
        SaveSettings(frame);
        QCOMPARE(ReadFile(SettingsFile), withDir(kFullFile));
    }

    // A value read as a 64-bit integer and divided can no longer be written back exactly:
    // it is saved as the nearest value the file can hold, with its sign.
    void saveSaturatesHugeScaleAndAngle() {
        // The largest and smallest 64-bit values still load, and the whole file is read (one
        // position call). The save then writes the saturated numbers checked below.
        QByteArray text = kFullFile;
        text.replace("scale=7500000", "scale=9223372036854775807")
            .replace("angle=-175000000", "angle=-9223372036854775808");
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.positionCalls, 1);
        SaveSettings(frame);
        const QByteArray saved = ReadFile(SettingsFile);
        QVERIFY2(saved.contains("\r\nscale=9200000000000000000\r\n"), saved.constData());
        QVERIFY2(saved.contains("\r\nangle=-9200000000000000000\r\n"), saved.constData());
    }

    // With an empty locale and no skin, the file starts at `scale`, with the defaults 5000000
    // (0.5), 0 and TRUE. The 22 keys of the full file, minus locale, skin and file, leave 19
    // lines.
    void saveLeavesOutEmptyValues() {
        FakeFrame frame;  // no skin
        Settings.locale.clear();
        Settings.file.clear();
        Settings.folder = QStringLiteral("/photos/");
        SaveSettings(frame);
        const QByteArray text = ReadFile(SettingsFile);
        QVERIFY(text.startsWith("scale=5000000\r\nangle=0\r\nstayontop=TRUE\r\n"));
        QVERIFY(!text.contains("locale="));
        QVERIFY(!text.contains("skin="));
        // The leading CR LF keeps `modefile=` from matching.
        QVERIFY(!text.contains("\r\nfile="));
        QVERIFY(text.contains("\r\nfolder=/photos/\r\n"));
        QVERIFY(text.endsWith("locked=FALSE\r\nclickthrough=FALSE\r\n"));
        QCOMPARE(text.count("\r\n"), 19);
    }

    // A value with a line break would add lines of its own choosing, which the next load
    // reads first: it is left out like an empty one.
    void saveLeavesOutValuesThatBreakLines_data() {
        QTest::addColumn<QString>("breaker");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("lone LF") << QStringLiteral("\n");
        QTest::newRow("lone CR") << QStringLiteral("\r");
        QTest::newRow("NUL") << QString(QChar(u'\0'));
    }
    // Each value tries to smuggle in a following line. All three are dropped, and transparency
    // keeps its default 255 instead of the injected 15. Equal counts of CR, LF and CR LF (19 each)
    // show that no lone break got into the file.
    void saveLeavesOutValuesThatBreakLines() {
        QFETCH(QString, breaker);
        FakeFrame frame;
        frame.skin = "Oak" + breaker + "transparency=15";
        Settings.locale = "x.TQLocale" + breaker + "skin=Evil";
        Settings.file = path("a") + breaker + "folder=/evil/";
        Settings.folder = QStringLiteral("/photos/");
        SaveSettings(frame);
        const QByteArray text = ReadFile(SettingsFile);
        QVERIFY(!text.contains("locale="));
        QVERIFY(!text.contains("skin="));
        // CR LF in front so that `modefile=` does not count.
        QVERIFY(!text.contains("\r\nfile="));
        QVERIFY(!text.contains("Evil") && !text.contains("evil"));
        QVERIFY(!text.contains('\0'));
        QVERIFY(text.contains("\r\ntransparency=255\r\n"));
        QCOMPARE(text.count("\r\n"), 19);
        QCOMPARE(text.count('\r'), 19);
        QCOMPARE(text.count('\n'), 19);
    }

    // `stayOnTop` is preset to false and transparency to 99. Finding them true and 99 afterwards
    // shows that the load wrote the default for the missing `stayontop` but stopped before
    // transparency. A missing locale still reaches the selector, as an empty name. Position is
    // never set, and file and folder fall back to the shipped data.
    void skinOnlyFile() {
        writeSettings("skin=Silver\r\n");
        FakeFrame frame;
        frame.stayOnTop = false;
        Settings.transparency = 99;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QStringLiteral("Silver"));
        QCOMPARE(Settings.locale, QString());
        QCOMPARE(selectedLocales, QStringList{QString()});
        QCOMPARE(Settings.rotate, true);
        QCOMPARE(frame.stayOnTop, true);
        // The missing transparency ends the load here.
        QCOMPARE(Settings.transparency, quint8(99));
        QCOMPARE(frame.scale, 0.5);
        QCOMPARE(frame.positionCalls, 0);
        QCOMPARE(Settings.file, ShippedDataFolder + "sample.jpg");
        QCOMPARE(Settings.folder, ShippedDataFolder);
    }

    // Keys match in any letter case, and lone LF line ends are read too.
    void keysIgnoreLetterCase() {
        writeSettings("SKIN=Oak\nLocale=x.TQLocale\n");
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QStringLiteral("Oak"));
        QCOMPARE(Settings.locale, QStringLiteral("x.TQLocale"));
    }

    // Byte-sized values keep only the low byte before any range clamp: 300 mod 256 = 44, -1 gives
    // 255, and 256 gives 0, which then rises to the minimum 15. Folder and file must exist as the
    // right kind of entry, or they fall back to the shipped folder and its `sample.jpg`. `@` in
    // the expected text stands for the temporary folder.
    void valuesOfSingleKeys_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("transparency=300 keeps the low byte")
            << QByteArray("transparency=300") << "transparency"
            << "44";
        QTest::newRow("transparency=-1") << QByteArray("transparency=-1") << "transparency"
                                         << "255";
        QTest::newRow("hex transparency") << QByteArray("transparency=$80") << "transparency"
                                          << "128";
        QTest::newRow("zoom=300") << QByteArray("zoom=300") << "zoom"
                                  << "44";
        QTest::newRow("locked= leaves false") << QByteArray("locked=") << "locked"
                                              << "false";
        QTest::newRow("locked=yes") << QByteArray("locked=yes") << "locked"
                                    << "true";
        QTest::newRow("clickthrough= leaves false") << QByteArray("clickthrough=") << "clickthrough"
                                                    << "false";
        QTest::newRow("clickthrough=1") << QByteArray("clickthrough=1") << "clickthrough"
                                        << "true";
        QTest::newRow("rotate=false") << QByteArray("rotate=false") << "rotate"
                                      << "false";
        QTest::newRow("rotate=0") << QByteArray("rotate=0") << "rotate"
                                  << "true";
        QTest::newRow("folder gets a separator") << QByteArray("folder=@/photos") << "folder"
                                                 << "@/photos" + QDir::toNativeSeparators("/");
        QTest::newRow("missing folder falls back") << QByteArray("folder=@/gone/") << "folder"
                                                   << "@/program/";
        QTest::newRow("a file is no folder") << QByteArray("folder=@/photo.jpg") << "folder"
                                             << "@/program/";
        QTest::newRow("empty folder falls back") << QByteArray("folder=") << "folder"
                                                 << "@/program/";
        QTest::newRow("existing file") << QByteArray("file=@/photo.jpg") << "file"
                                       << "@/photo.jpg";
        QTest::newRow("missing file falls back") << QByteArray("file=@/gone.jpg") << "file"
                                                 << "@/program/sample.jpg";
        QTest::newRow("a folder is no file") << QByteArray("file=@/photos") << "file"
                                             << "@/program/sample.jpg";
        QTest::newRow("optDX negative") << QByteArray("optDX=-100") << "optDX"
                                        << "-100";
        // Hand-edited values beyond the dialog's ranges are brought into them.
        QTest::newRow("transparency=5 rises to 15")
            << QByteArray("transparency=5") << "transparency"
            << "15";
        QTest::newRow("transparency=256 keeps the low byte 0, which rises to 15")
            << QByteArray("transparency=256") << "transparency"
            << "15";
        QTest::newRow("hovertransparency=0 rises to 15")
            << QByteArray("hovertransparency=0") << "hovertransparency"
            << "15";
        QTest::newRow("zoom=900 keeps the low byte 132, which falls to 60")
            << QByteArray("zoom=900") << "zoom"
            << "60";
        QTest::newRow("zoom=61") << QByteArray("zoom=61") << "zoom"
                                 << "60";
        QTest::newRow("optDX=101") << QByteArray("optDX=101") << "optDX"
                                   << "100";
        // Clamping gives -100 here, although negating -2147483648 does not fit in 32 bits.
        QTest::newRow("optDX=-2147483648, whose negation overflows")
            << QByteArray("optDX=-2147483648") << "optDX"
            << "-100";
        QTest::newRow("optDY=$7FFFFFFF") << QByteArray("optDY=$7FFFFFFF") << "optDY"
                                         << "100";
    }
    void valuesOfSingleKeys() {
        QFETCH(QByteArray, line);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Every number present, so the one line under test decides.
        QByteArray text = kFullFile;
        // The key including its `=`: for `zoom=300` it is `zoom=`.
        const QByteArray key = line.left(line.indexOf('=') + 1);
        // Inserts the test line directly before the file's own line for that key, so it comes
        // first and wins. For `zoom=`, the `+2` skips the CR LF and lands on the start of
        // `zoom=44`. The CR LF in the search keeps `transparency=` from matching inside
        // `hovertransparency=`.
        text.replace(text.indexOf("\r\n" + key) + 2, 0, line + "\r\n");
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        // Brings each checked field into text form, so that a single expected column serves
        // numbers, booleans and paths.
        const QMap<QString, QString> values{
            {"transparency", QString::number(Settings.transparency)},
            {"hovertransparency", QString::number(Settings.hovertransparency)},
            {"zoom", QString::number(Settings.zoom)},
            {"locked", Settings.locked ? "true" : "false"},
            {"clickthrough", Settings.clickthrough ? "true" : "false"},
            {"rotate", Settings.rotate ? "true" : "false"},
            {"folder", Settings.folder},
            {"file", Settings.file},
            {"optDX", QString::number(Settings.optDX)},
            {"optDY", QString::number(Settings.optDY)},
        };
        // The expected text is copied before `@` is replaced, since `QString::replace` works in
        // place.
        QCOMPARE(values.value(field), QString(expected).replace(u'@', dir->path()));
        // One position call shows that the load reached past `x` and `y`, so no later key was left
        // at its default by an early stop.
        QCOMPARE(frame.positionCalls, 1);  // the whole file was read
    }

    // Both keys come after `x` and `y`. When they are missing, the position is still applied and
    // the two flags stay false.
    void lockedStaysOffWhenMissing() {
        QByteArray text = kFullFile;
        text.replace("locked=TRUE\r\n", "").replace("clickthrough=TRUE\r\n", "");
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(Settings.locked, false);
        QCOMPARE(Settings.clickthrough, false);
        QCOMPARE(frame.position, QPoint(-40, 1050));
    }

    // `skin ` with a blank is not the key `skin`, so the load asks the frame for an empty skin
    // name, and `FakeFrame` answers with its first skin.
    void blanksAroundTheEqualsSign() {
        writeSettings("skin = Oak\r\n");
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skinRequests, QStringList{QString()});
        QCOMPARE(frame.skin, QStringLiteral("Blue"));  // the first skin
    }

    // The full file is written with an extra `skin=Silver` at the end, and then `skin=Blue` is put
    // in front. The first occurrence is used, and the save writes the key once.
    void firstOfTwoKeysCounts() {
        writeSettings(withDir(kFullFile) + "skin=Silver\r\n");
        QByteArray text = ReadFile(SettingsFile);
        text.prepend("skin=Blue\r\n");
        WriteFile(SettingsFile, text);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QStringLiteral("Blue"));
        SaveSettings(frame);
        QCOMPARE(ReadFile(SettingsFile).count("skin="), 1);
    }

    // A comment line, an unknown key and a line with an empty key are all ignored on load and are
    // not carried into the saved file.
    void unknownKeysAndOddLinesAreDropped() {
        writeSettings("# a comment\r\nskin=Oak\r\nfavourite=yes\r\n=value\r\n");
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QStringLiteral("Oak"));
        SaveSettings(frame);
        const QByteArray saved = ReadFile(SettingsFile);
        QVERIFY(!saved.contains("favourite"));
        QVERIFY(!saved.contains("comment"));
        QVERIFY(!saved.contains("\r\n=value"));
    }

    // Each row spoils `zoom`: not a number, empty, 4294967296 (2^32, beyond 32 bits), or the line
    // removed entirely.
    void badNumberEndsTheLoad_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("zoom not a number") << QByteArray("zoom=44") << QByteArray("zoom=big");
        QTest::newRow("zoom empty") << QByteArray("zoom=44") << QByteArray("zoom=");
        QTest::newRow("zoom out of range")
            << QByteArray("zoom=44") << QByteArray("zoom=4294967296");
        QTest::newRow("zoom missing") << QByteArray("zoom=44\r\n") << QByteArray();
    }
    // Values before `zoom` are kept and every later one keeps its default, which shows the load
    // stops at the first bad number rather than skipping it.
    void badNumberEndsTheLoad() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray text = kFullFile;
        text.replace(from, to);
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        // Read before zoom:
        QCOMPARE(frame.skin, QStringLiteral("Oak"));
        QCOMPARE(frame.angle, -17.5);
        QCOMPARE(Settings.hovertransparency, quint8(100));
        // From zoom on, the defaults stay.
        QCOMPARE(Settings.zoom, quint8(0));
        QCOMPARE(Settings.optDY, 0);
        QCOMPARE(Settings.modefile, true);
        QCOMPARE(Settings.locked, false);
        QCOMPARE(frame.positionCalls, 0);
        QCOMPARE(Settings.file, ShippedDataFolder + "sample.jpg");
        QCOMPARE(Settings.folder, ShippedDataFolder);
    }

    // `FakeFrame` fails to load this skin. The selector is never called and the file's locale is
    // not kept, so a skin failure ends the load before the locale is applied.
    void skinLoadErrorEndsTheLoad() {
        QByteArray text = kFullFile;
        text.replace("skin=Oak", "skin=Broken");
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.skin, QString());
        QVERIFY(selectedLocales.isEmpty());
        QCOMPARE(Settings.locale, DefaultLocaleName);
        QCOMPARE(Settings.transparency, quint8(255));
        QCOMPARE(Settings.file, ShippedDataFolder + "sample.jpg");
    }

    // Either there is no file at all, or a folder stands where the file should be, so it cannot be
    // read as a file.
    void missingOrUnreadableFile_data() {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("missing") << false;
        QTest::newRow("a folder in its place") << true;
    }
    // Both cases leave every default in place, including position (200, 200) and a change interval
    // of 1, and no skin is requested. Neither the load nor the save reports a message.
    void missingOrUnreadableFile() {
        QFETCH(bool, folderInTheWay);
        if (folderInTheWay) {
            QDir().mkpath(SettingsFile);
        }
        FakeFrame frame;
        MessageRecorder recorder;
        LoadSettings(frame);
        QVERIFY(frame.skinRequests.isEmpty());
        QCOMPARE(frame.stayOnTop, true);
        QCOMPARE(frame.position, QPoint(200, 200));
        QCOMPARE(Settings.locale, DefaultLocaleName);
        QCOMPARE(Settings.file, ShippedDataFolder + "sample.jpg");
        QCOMPARE(Settings.folder, ShippedDataFolder);
        QCOMPARE(Settings.changeinterval, quint8(1));
        QVERIFY(recorder.messages.isEmpty());
        // Nor does a failing save say anything.
        SaveSettings(frame);
        QVERIFY(recorder.messages.isEmpty());
    }

    // The save creates no folders and fails without a message.
    void saveIntoMissingFolderIsSilent() {
        SettingsFile = path("no/such/folder/Tallowquince.TQSettings");
        FakeFrame frame;
        MessageRecorder recorder;
        SaveSettings(frame);
        QVERIFY(!QFileInfo::exists(SettingsFile));
        QVERIFY(recorder.messages.isEmpty());
    }

    // The 5000-byte file is fully overwritten, not patched, so no run of leftover `x` bytes
    // remains. The folder then holds only the two settings files, with no temporary or backup file
    // left beside them; `entryList` sorts by name.
    void saveReplacesTheFileWhole() {
        WriteFile(SettingsFile, QByteArray(5000, 'x'));
        FakeFrame frame;
        SaveSettings(frame);
        const QByteArray text = ReadFile(SettingsFile);
        QVERIFY(text.startsWith("locale=English (American) DEFAULT\r\n"));
        QVERIFY(!text.contains('x' + QByteArray("xx")));
        QCOMPARE(QDir(path("user")).entryList(QDir::Files),
                 (QStringList{"Tallowquince.Extras.TQSettings", "Tallowquince.TQSettings"}));
    }

    // The extras file is read after the settings file, whatever state either is in; only an
    // exact TRUE or FALSE counts, and anything else in it leaves the defaults.
    void extrasFile_data() {
        // An empty optional means no extras file is written. An empty settings text means no
        // settings file is written.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<std::optional<QByteArray>>("extras");
        QTest::addColumn<bool>("fade");
        const std::optional<QByteArray> none;
        QTest::newRow("missing") << kFullFile << none << false;
        QTest::newRow("TRUE") << kFullFile << std::optional<QByteArray>("fade=TRUE\r\n") << true;
        QTest::newRow("FALSE") << kFullFile << std::optional<QByteArray>("fade=FALSE\r\n") << false;
        QTest::newRow("other letter case, LF")
            << kFullFile << std::optional<QByteArray>("FADE=true\n") << true;
        QTest::newRow("first of two counts")
            << kFullFile << std::optional<QByteArray>("fade=TRUE\r\nfade=FALSE\r\n") << true;
        QTest::newRow("yes is no boolean")
            << kFullFile << std::optional<QByteArray>("fade=yes\r\n") << false;
        QTest::newRow("empty value")
            << kFullFile << std::optional<QByteArray>("fade=\r\n") << false;
        QTest::newRow("blank after TRUE")
            << kFullFile << std::optional<QByteArray>("fade=TRUE \r\n") << false;
        QTest::newRow("unknown keys and odd lines around it")
            << kFullFile << std::optional<QByteArray>("later=1\r\n\r\nno equals\r\nfade=TRUE")
            << true;
        // The explicit length of 8 keeps the embedded NUL bytes, which a C string would cut off.
        QTest::newRow("binary") << kFullFile
                                << std::optional<QByteArray>(QByteArray("\0\xff\xfe=fade\0", 8))
                                << false;
        QTest::newRow("empty file") << kFullFile << std::optional<QByteArray>("") << false;
        QTest::newRow("no settings file")
            << QByteArray() << std::optional<QByteArray>("fade=TRUE\r\n") << true;
        // The settings load ends at the bad transparency, yet the extras file is still read.
        QTest::newRow("settings load ended by a bad number")
            << QByteArray("skin=Oak\r\ntransparency=x\r\n")
            << std::optional<QByteArray>("fade=TRUE\r\n") << true;
    }
    void extrasFile() {
        QFETCH(QByteArray, settings);
        QFETCH(std::optional<QByteArray>, extras);
        QFETCH(bool, fade);
        // An empty settings text leaves the file absent instead of writing an empty one.
        if (!settings.isEmpty()) {
            writeSettings(settings);
        }
        if (extras) {
            WriteFile(ExtrasFile(), *extras);
        }
        Extras.fade = !fade;  // a load that reads nothing must still set the default
        FakeFrame frame;
        MessageRecorder recorder;
        LoadSettings(frame);
        QCOMPARE(Extras.fade, fade);
        QVERIFY(recorder.messages.isEmpty());
        // Only rows with the full settings file can check its values.
        if (settings == kFullFile) {
            // Whatever the extras file holds, the settings file's values are all there.
            QCOMPARE(frame.skin, QStringLiteral("Oak"));
            QCOMPARE(Settings.clickthrough, true);
            QCOMPARE(frame.position, QPoint(-40, 1050));
        }
    }

    // A folder where the extras file should be resets `fade` to false without affecting the
    // settings just loaded.
    void extrasFolderInTheWayGivesDefaults() {
        writeSettings(kFullFile);
        QDir().mkpath(ExtrasFile());
        Extras.fade = true;
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(Extras.fade, false);
        QCOMPARE(Settings.locked, true);
        // The save writes the settings file all the same.
        SaveSettings(frame);
        QCOMPARE(ReadFile(SettingsFile), withDir(kFullFile));
    }

    void extrasRoundTrip_data() {
        QTest::addColumn<bool>("fade");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // After the save, the settings file must contain nothing of the extras. `fade` is then flipped
    // before a second load, so that only reading the extras file can restore it.
    void extrasRoundTrip() {
        QFETCH(bool, fade);
        writeSettings(kFullFile);
        FakeFrame frame;
        LoadSettings(frame);
        Extras.fade = fade;
        SaveSettings(frame);
        // The settings file keeps exactly its keys; the extras file is beside it.
        QCOMPARE(ReadFile(SettingsFile), withDir(kFullFile));
        QCOMPARE(ExtrasFile(), path("user/Tallowquince.Extras.TQSettings"));
        QCOMPARE(ReadFile(ExtrasFile()),
                 fade ? QByteArray("fade=TRUE\r\n") : QByteArray("fade=FALSE\r\n"));
        Extras.fade = !fade;
        LoadSettings(frame);
        QCOMPARE(Extras.fade, fade);
    }

    // Both values are multiplied by ten million and rounded. `0.1 + 0.2` is 0.30000000000000004,
    // which becomes 3000000. 0.2539999932050705 gives 2539999.93, which rounds to 2540000 where
    // truncation would give 2539999. 364.5 gives 3645000000, which is more than 2147483647 and so
    // needs 64 bits.
    void scaleAndAngleRoundTrip_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QByteArray>("scaleText");
        QTest::addColumn<QByteArray>("angleText");
        QTest::newRow("creation values") << 0.5 << 0.0 << QByteArray("5000000") << QByteArray("0");
        QTest::newRow("largest angle")
            << 1.25 << 364.5 << QByteArray("12500000") << QByteArray("3645000000");
        QTest::newRow("smallest angle")
            << 1.0 << -364.5 << QByteArray("10000000") << QByteArray("-3645000000");
        QTest::newRow("rounded, not truncated")
            << 0.3 << 0.1 + 0.2 << QByteArray("3000000") << QByteArray("3000000");
        QTest::newRow("zoom step value")
            << 0.2539999932050705 << 17.0 << QByteArray("2540000") << QByteArray("170000000");
    }
    void scaleAndAngleRoundTrip() {
        QFETCH(double, scale);
        QFETCH(double, angle);
        QFETCH(QByteArray, scaleText);
        QFETCH(QByteArray, angleText);
        FakeFrame frame;
        frame.skin = QStringLiteral("Oak");
        frame.scale = scale;
        frame.angle = angle;
        // Setting the skin and the file means the first save writes the same lines that a reload
        // will produce. The second save can then be compared byte for byte.
        Settings.file = ShippedDataFolder + "sample.jpg";
        SaveSettings(frame);
        const QByteArray first = ReadFile(SettingsFile);
        QVERIFY2(first.contains("\r\nscale=" + scaleText + "\r\n"), first.constData());
        QVERIFY2(first.contains("\r\nangle=" + angleText + "\r\n"), first.constData());

        // Read and written again, nothing changes.
        FakeFrame again;
        LoadSettings(again);
        SaveSettings(again);
        QCOMPARE(ReadFile(SettingsFile), first);
    }

    // Both coordinates are applied together in a single position call.
    void positionReadYThenX() {
        writeSettings(withDir(kFullFile).replace("x=-40", "x=12").replace("y=1050", "y=34"));
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.position, QPoint(12, 34));
        QCOMPARE(frame.positionCalls, 1);
    }

    void lineEnds_data() {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    // Every line end is replaced. Values from the last lines (position, `clickthrough`) only come
    // out right if every separator split the lines.
    void lineEnds() {
        QFETCH(QByteArray, separator);
        QByteArray text = kFullFile;
        text.replace("\r\n", separator);
        writeSettings(text);
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(frame.position, QPoint(-40, 1050));
        QCOMPARE(Settings.clickthrough, true);
    }

    // Texts are in the system's 8-bit encoding (an ANSI code page on Windows): the folder's
    // name takes the letters it has.
    void nonAsciiTexts() {
        // The Cyrillic name is used only if it survives a round trip through the local 8-bit
        // encoding. Otherwise the Latin name with umlauts is used, so the test can run under
        // either code page.
        QString name = QStringLiteral("Фото öäü");
        if (QString::fromLocal8Bit(name.toLocal8Bit()) != name) {
            name = QStringLiteral("Foto öäü");
        }
        const QString folder = path(name);
        QDir().mkpath(folder);
        // Swaps the `photos` path in the file for the new folder's bytes in the local encoding.
        writeSettings(withDir(kFullFile).replace(withDir("@/photos/"), folder.toLocal8Bit() + "/"));
        FakeFrame frame;
        LoadSettings(frame);
        QCOMPARE(Settings.folder, folder + "/");
        SaveSettings(frame);
        QVERIFY(ReadFile(SettingsFile).contains("folder=" + folder.toLocal8Bit() + "/\r\n"));
    }

    // `XDG_CONFIG_HOME` points at a temporary folder, so on non-Windows systems the desktop entry
    // is written there. Turning autostart on, then off, then off again must report nothing.
    void autostartSeam() {
        QTemporaryDir config;
        ScopedEnvironment env;
        env.set("XDG_CONFIG_HOME", config.path());
        MessageRecorder recorder;
        QVERIFY(!GetAutostart());
        SetAutostart(true);
        QVERIFY(GetAutostart());
#ifdef Q_OS_WIN
        const QSettings run(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            QSettings::NativeFormat);
        QCOMPARE(run.value(QStringLiteral("Tallowquince")).toString(),
                 '"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + '"');
#else
        // The entry's `Exec` line holds the quoted path of the running test executable.
        const QByteArray entry = ReadFile(config.path() + "/autostart/Tallowquince.desktop");
        QVERIFY2(entry.contains("Exec=\"" + QCoreApplication::applicationFilePath().toLocal8Bit() +
                                "\"\n"),
                 entry.constData());
#endif
        SetAutostart(false);
        QVERIFY(!GetAutostart());
        SetAutostart(false);
        QVERIFY(recorder.messages.isEmpty());
    }

    // A folder placed where the desktop entry goes makes both reading and writing fail. Each
    // failure gives one error message with its prefix, then CR LF, then the system's error text.
    void autostartErrors() {
#ifndef Q_OS_UNIX
        QSKIP("The registry's errors are the platform test's");
#else
        QTemporaryDir config;
        ScopedEnvironment env;
        env.set("XDG_CONFIG_HOME", config.path());
        QDir().mkpath(config.path() + "/autostart/Tallowquince.desktop");
        MessageRecorder recorder;
        QVERIFY(!GetAutostart());
        SetAutostart(false);
        QCOMPARE(recorder.messages.size(), 2);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("Error getting autostart value: \r\nIs a directory"));
        QCOMPARE(recorder.messages[1].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[1].text,
                 QStringLiteral("Error setting autostart value: \r\nIs a directory"));
#endif
    }
};

// Returns a new test object without a parent, so the caller owns it.
QObject* NewTestSettings() {
    return new TestSettings;
}
#include "tst_settings.moc"
