/*
 * Runs the translation unit through Qt Test: the built-in English table, decoding of locale files
 * in several encodings, the rules for looking up a key, debug prefixes, selecting and listing
 * locales, the shipped translation files and locale selection from saved settings. Every test
 * shares global state: LocalesFolder, Settings, TranslatorDebug and the current translation. init
 * points LocalesFolder at a new temporary folder and clears the rest, and cleanup restores it, so
 * tests can run in any order. Each data-driven test takes its rows from the matching _data slot.
 */
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "i18n/TranslationsUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The same locale in the four encodings a locale file may have.
QByteArray Encode(const QString& text, const QString& encoding) {
    // A byte order mark goes before the encoded text. "UTF-8" and any other name give plain UTF-8
    // with no mark, and windows-1252 is never produced here, so that row uses the prebuilt byte
    // sample instead.
    if (encoding == u"UTF-16LE") {
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(text);
    }
    if (encoding == u"UTF-16BE") {
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE)(text);
    }
    if (encoding == u"UTF-8 with mark") {
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    return text.toUtf8();
}

// The sample as a Windows code page wrote it: ö and ß are single bytes, no UTF-8.
const QByteArray kSampleWindows1252 =
    "LOCALE_NAME=Test\r\n5=Gut\n8=Abbruch\r110= Foto \r\n"
    "399=Zeile eins\\nZeile zwei\r\n800=Gr\xF6\xDF"
    "e = Ma\xDF\r\n";

// Unmarked text is read in the system's 8-bit encoding: UTF-8 on Linux, the ANSI code page on
// Windows. Where it is UTF-8, bytes that are not UTF-8 are read as windows-1252.
bool SystemReadsUtf8() {
    // The three bytes are the UTF-8 form of the euro sign, so the system decoder returns U+20AC
    // only when the 8-bit encoding is UTF-8.
    return QString(QStringDecoder(QStringConverter::System)("\xE2\x82\xAC")) == u"\u20AC"_s;
}
bool SystemReadsWindows1252() {
    // Where the system is not UTF-8, it counts as windows-1252 only if byte 0x80 decodes to the
    // euro sign, as that code page maps it.
    return SystemReadsUtf8() ||
           QString(QStringDecoder(QStringConverter::System)("\x80")) == u"\u20AC"_s;
}
// Skips a row that needs one of those encodings where the system reads another.
#define SKIP_UNLESS_SYSTEM_READS_ROW()                                              \
    do {                                                                            \
        const QByteArray tag = QTest::currentDataTag();                             \
        if (tag.contains("UTF-8 without mark") && !SystemReadsUtf8()) {             \
            QSKIP("The system's 8-bit encoding is not UTF-8");                      \
        }                                                                           \
        if (tag.contains("windows-1252") && !SystemReadsWindows1252()) {            \
            QSKIP("The system's 8-bit encoding is neither UTF-8 nor windows-1252"); \
        }                                                                           \
    } while (false)

// Holds the same lines as kSampleWindows1252 with the same mix of line ends: CRLF, a lone LF and a
// lone CR. It has six lines, blanks around " Foto ", a literal backslash-n escape and a second =
// inside the text of 800.
const QString kSample =
    u"LOCALE_NAME=Test\r\n5=Gut\n8=Abbruch\r110= Foto \r\n"
    u"399=Zeile eins\\nZeile zwei\r\n800=Größe = Maß\r\n"_s;

// A frame that only records the skin it is given.
class NoFrame : public FrameSettings {
public:
    // Every setter discards its argument and every getter returns a fixed value, so LoadSettings
    // can be given a frame without any window.
    void SetSkinByName(const QString&) override {}
    QString GetSkinName() const override { return {}; }
    double GetScale() const override { return 0.5; }
    void SetScale(double) override {}
    double GetAngle() const override { return 0; }
    void SetAngle(double) override {}
    bool GetStayOnTop() const override { return true; }
    void SetStayOnTop(bool) override {}
    QPoint GetFramePosition() const override { return {}; }
    void SetFramePosition(int, int) override {}
};

}  // namespace

// Qt Test calls init before and cleanup after each private slot, and runs every other slot as a
// test.
class TestTranslations : public QObject {
    Q_OBJECT

private:
    // Kept in an optional so each test gets a new temporary folder from emplace and has it deleted
    // by reset.
    std::optional<QTemporaryDir> dir;
    // The LocalesFolder that was in place before init, put back by cleanup.
    QString savedLocales;

    // Writes under whatever LocalesFolder is at the time of the call, which is the temporary
    // folder after init.
    void writeLocale(const QString& name, const QByteArray& bytes) {
        WriteFile(LocalesFolder + name, bytes);
    }

private slots:
    void init() {
        dir.emplace();
        savedLocales = LocalesFolder;
        // Redirected before mkpath and before any locale file is written, so no test can touch a
        // real Locales folder.
        LocalesFolder = dir->path() + "/Locales/";
        QDir().mkpath(LocalesFolder);
        Settings = TSettings{};
        TranslatorDebug = false;
    }
    void cleanup() {
        // Runs while LocalesFolder still points at the temporary folder, so the next test starts
        // with the built-in table as the current translation.
        SelectLocale(DefaultLocaleName);
        TranslatorDebug = false;
        LocalesFolder = savedLocales;
        Settings = TSettings{};
        dir.reset();
    }

    // Each row pairs an ID with its exact English text, including leading and trailing blanks,
    // CRLF breaks and spelling. IDs that are absent, such as 7 and -1, give an empty string.
    void builtInTable_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("options item") << 1 << "Tallowquince Options...";
        QTest::newRow("group box with blanks") << 101 << " Interface Language ";
        QTest::newRow("photo group with blanks") << 110 << " Photo ";
        QTest::newRow("quotes kept") << 112 << "Force 'Stay On Top' of other Windows";
        QTest::newRow("ends in a line break")
            << 200 << "There are not images in Selected Folder:\r\n";
        QTest::newRow("misspellings kept")
            << 399
            << "Enabling Click Through option completely removes possibility to control photo "
               "frame "
               "using Mouse and Keyboard.\r\nThe only possibly way access the photo frame to "
               "switch "
               "off Click Through is to use Tray Icon.\r\nClick Through also switches off Hover "
               "Transparency.\r\n\r\nAre you sure you want to activate Click Through option?";
        QTest::newRow("ends in a blank")
            << 800
            << "A newer version of Tallowquince is available to download.\r\nWould you like to "
               "download it now? New Version: ";
        QTest::newRow("Whats new") << 802 << "Whats new:";
        QTest::newRow("no skins") << 940
                                  << "No Skins available.\r\nPlease download and install Skins in "
                                     "order to use Tallowquince.";
        QTest::newRow("click-through without a tray")
            << 398
            << "Click Through is not available on this desktop: it has no notification area "
               "(system tray).\r\nWhile clicks pass through the photo frame, its tray icon is the "
               "only way to reach it.";
        QTest::newRow("largest ID") << 2000 << "Tallowquince is already running!";
        QTest::newRow("no ID 7") << 7 << "";
        QTest::newRow("negative ID") << -1 << "";
    }
    // No locale has been selected, so GetText must answer from the built-in table, and the current
    // translation must be that same object.
    void builtInTable() {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(GetText(id), text);
        QCOMPARE(DefaultTranslation().GetText(id), text);
        QVERIFY(&CurrentTranslation() == &DefaultTranslation());
    }

    // The built-in table has 50 lines. Each is a positive decimal key with no leading zero, an =,
    // and non-empty text. It has no LOCALE_NAME line, so that lookup is empty.
    void builtInTableShape() {
        const QStringList& lines = DefaultTranslation().Lines;
        QCOMPARE(lines.size(), 50);
        QCOMPARE(DefaultTranslation().Lookup(u"LOCALE_NAME"_s), QString());
        for (const QString& line : lines) {
            // DotMatchesEverythingOption lets . match line breaks as well.
            QVERIFY2(QRegularExpression(u"^[1-9][0-9]*=.+$"_s,
                                        QRegularExpression::DotMatchesEverythingOption)
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
        }
    }

    // SKIP_UNLESS_SYSTEM_READS_ROW checks these tags for the substrings "UTF-8 without mark" and
    // "windows-1252", so renaming a row changes whether it can be skipped.
    void encodingsGiveTheSameTexts_data() {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-16 LE with mark") << "UTF-16LE";
        QTest::newRow("UTF-16 BE with mark") << "UTF-16BE";
        QTest::newRow("UTF-8 with mark") << "UTF-8 with mark";
        QTest::newRow("UTF-8 without mark") << "UTF-8";
        QTest::newRow("8-bit without mark in windows-1252") << "windows-1252";
    }
    // Every encoding must decode to the same six lines. This shows that CRLF, a lone LF and a lone
    // CR each end a line. The blanks in 110 are kept, the backslash-n escape in 399 becomes CRLF,
    // and only the first = in 800 splits the key from its text.
    void encodingsGiveTheSameTexts() {
        QFETCH(QString, encoding);
        SKIP_UNLESS_SYSTEM_READS_ROW();
        writeLocale(u"x.TQLocale"_s,
                    encoding == u"windows-1252" ? kSampleWindows1252 : Encode(kSample, encoding));
        const TTranslation t(u"x.TQLocale"_s);
        QCOMPARE(t.Lines.size(), 6);
        QCOMPARE(t.Lookup(u"LOCALE_NAME"_s), u"Test"_s);
        QCOMPARE(t.GetText(5), u"Gut"_s);
        QCOMPARE(t.GetText(8), u"Abbruch"_s);
        QCOMPARE(t.GetText(110), u" Foto "_s);
        QCOMPARE(t.GetText(399), u"Zeile eins\r\nZeile zwei"_s);
        QCOMPARE(t.GetText(800), u"Größe = Maß"_s);
        QCOMPARE(t.GetText(4), u"Close Tallowquince"_s);  // English fall-back
        // Settings.locale stays at DefaultLocaleName because constructing a TTranslation for a
        // readable file leaves it alone.
        QCOMPARE(Settings.locale, DefaultLocaleName);     // untouched: the file was read
    }

    // Each row gives the raw bytes and the text DecodeLocaleText must return.
    void decodingEdges_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The explicit length of 11 keeps the bytes after the NUL in the array, and decoding stops
        // at the first NUL.
        QTest::newRow("NUL ends the text") << QByteArray(
                                                  "5=a\r\n6=b\0"
                                                  "7=c",
                                                  11)
                                           << "5=a\r\n6=b";
        // Nine bytes are the mark, three little-endian pairs for "5", "=" and "a", and one spare
        // byte. The spare byte does not complete a pair and is dropped.
        QTest::newRow("odd byte after UTF-16 pairs") << QByteArray(
                                                            "\xFF\xFE"
                                                            "5\0=\0a\0!",
                                                            9)
                                                     << "5=a";
        // Ten bytes in big-endian order are the mark, then the pairs for "5" and "=", then a NUL
        // pair that ends the text before the "a".
        QTest::newRow("UTF-16 NUL") << QByteArray(
                                           "\xFE\xFF\0"
                                           "5\0=\0\0\0a",
                                           10)
                                    << "5=";
        QTest::newRow("one byte") << QByteArray("x") << "x";
        // Two bytes are not a complete UTF-8 mark and are not valid UTF-8, so they are read as
        // single-byte characters.
        QTest::newRow("two bytes of the UTF-8 mark, not UTF-8")
            << QByteArray("\xEF\xBB") << u"\u00EF\u00BB"_s;
        QTest::newRow("UTF-8 without mark")
            << QByteArray("5=Gr\xC3\xB6\xC3\x9F\xE2\x82\xAC") << u"5=Gr\u00F6\u00DF\u20AC"_s;
        QTest::newRow("windows-1252: the letters and signs beyond Latin-1")
            << QByteArray("5=\x80 \x84\x93\x94 \x8A\x9A\x9F \x96\x97 \x85")
            << u"5=\u20AC \u201E\u201C\u201D \u0160\u0161\u0178 \u2013\u2014 \u2026"_s;
        // These five bytes come back as the code points of the same value.
        QTest::newRow("windows-1252: its five unassigned bytes stay as they are")
            << QByteArray("5=\x81\x8D\x8F\x90\x9D") << u"5=\u0081\u008D\u008F\u0090\u009D"_s;
        QTest::newRow("empty") << QByteArray() << "";
    }
    void decodingEdges() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        SKIP_UNLESS_SYSTEM_READS_ROW();
        QCOMPARE(DecodeLocaleText(bytes), text);
    }

    // Each row is file text, a key and the expected Lookup result. Only the first = splits a line.
    // An empty text falls back to English, where 5 is "OK". The first line with the key wins even
    // when its text is empty. Matching LOCALE_NAME ignores letter case. A key must match exactly,
    // so a blank or leading zero stops a match. A line without = is skipped. Each backslash-n
    // becomes CRLF even after another backslash.
    void lookupRules_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("further = kept") << "5=a=b"
                                        << "5"
                                        << "a=b";
        QTest::newRow("empty text falls back") << "5="
                                               << "5"
                                               << "OK";
        QTest::newRow("first of two lines") << "5=first\r\n5=second"
                                            << "5"
                                            << "first";
        QTest::newRow("empty first line still wins, then falls back") << "5=\r\n5=second"
                                                                      << "5"
                                                                      << "OK";
        QTest::newRow("lower-case LOCALE_NAME") << "locale_name=Klein"
                                                << "LOCALE_NAME"
                                                << "Klein";
        QTest::newRow("blank before = never answers") << "5 =x"
                                                      << "5"
                                                      << "OK";
        QTest::newRow("leading zeros never answer") << "05=x"
                                                    << "5"
                                                    << "OK";
        QTest::newRow("line without = is a comment") << "just words\r\n5=x"
                                                     << "5"
                                                     << "x";
        QTest::newRow("\\n between words") << "5=a\\nb"
                                           << "5"
                                           << "a\r\nb";
        QTest::newRow("doubled backslash before n") << "5=a\\\\nb"
                                                    << "5"
                                                    << "a\\\r\nb";
        QTest::newRow("unknown key, both tables") << "5=x"
                                                  << "12345"
                                                  << "";
    }
    // The row text is written as UTF-8 without a mark.
    void lookupRules() {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeLocale(u"x.TQLocale"_s, file.toUtf8());
        QCOMPARE(TTranslation(u"x.TQLocale"_s).Lookup(key), expected);
    }

    // In debug mode, a translated line is prefixed with its key and a colon. An English fall-back
    // is prefixed with "ENU:" and the key, and a key found in neither table gives just "ENU:". The
    // built-in table itself prefixes only the key, and gives an empty string for an unknown key.
    void translatorDebugPrefixes() {
        writeLocale(u"x.TQLocale"_s, "5=Gut\r\nLOCALE_NAME=Test");
        TranslatorDebug = true;
        const TTranslation t(u"x.TQLocale"_s);
        QCOMPARE(t.GetText(5), u"5:Gut"_s);
        QCOMPARE(
            t.GetText(940),
            u"ENU:940:No Skins available.\r\nPlease download and install Skins in order to use Tallowquince."_s);
        QCOMPARE(t.GetText(12345), u"ENU:"_s);
        QCOMPARE(DefaultTranslation().GetText(5), u"5:OK"_s);
        QCOMPARE(DefaultTranslation().GetText(12345), QString());
    }

    // After a successful selection, GetText answers from a table other than the built-in one.
    // Selecting DefaultLocaleName brings back the built-in object. Neither call changes
    // Settings.locale.
    void selectLocale() {
        writeLocale(u"x.TQLocale"_s, "8=Abbruch");
        Settings.locale = u"x.TQLocale"_s;
        SelectLocale(u"x.TQLocale"_s);
        QCOMPARE(GetText(8), u"Abbruch"_s);
        QVERIFY(&CurrentTranslation() != &DefaultTranslation());
        SelectLocale(DefaultLocaleName);
        QVERIFY(&CurrentTranslation() == &DefaultTranslation());
        QCOMPARE(GetText(8), u"Cancel"_s);
        QCOMPARE(Settings.locale, u"x.TQLocale"_s);
    }

    // None of these names can be loaded. The empty name resolves to the Locales folder itself. The
    // default name is not recognised in a different letter case, so it is looked up as a missing
    // file.
    void selectLocaleFallsBack_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("deleted file") << "gone.TQLocale";
        QTest::newRow("empty name: the folder itself") << "";
        QTest::newRow("default name in other letter case") << "english (american) default";
        QTest::newRow("a folder") << "folder.TQLocale";
    }
    // Each failed selection resets Settings.locale to DefaultLocaleName and leaves GetText
    // answering in English.
    void selectLocaleFallsBack() {
        QFETCH(QString, name);
        // Created for every row, but only the "a folder" row names it.
        QDir().mkpath(LocalesFolder + "folder.TQLocale");
        Settings.locale = name;
        SelectLocale(name);
        QCOMPARE(GetText(8), u"Cancel"_s);
        QCOMPARE(Settings.locale, DefaultLocaleName);
        // A table of English lines, not the default itself: the debug prefix shows the key.
        QVERIFY(&CurrentTranslation() != &DefaultTranslation());
        TranslatorDebug = true;
        QCOMPARE(GetText(8), u"8:Cancel"_s);
    }

    // Only files ending in .TQLocale, in any letter case, are listed, so notes.txt is left out.
    // Each entry reads "file=display". The display is the file's LOCALE_NAME, or its base name
    // when it has none ("Plain"). The default locale is added as one more entry, and the list is
    // sorted by display name with duplicates kept.
    void listLocalesOrder() {
        writeLocale(u"b.TQLocale"_s, Encode(u"LOCALE_NAME=Русский"_s, u"UTF-8 with mark"_s));
        writeLocale(u"a.TQLocale"_s, Encode(u"LOCALE_NAME=Deutsch"_s, u"UTF-16LE"_s));
        writeLocale(u"c.tqlocale"_s, "LOCALE_NAME=Zulu");
        writeLocale(u"Plain.TQLocale"_s, "5=no name here");
        writeLocale(u"d.TQLocale"_s, "LOCALE_NAME=Deutsch");
        writeLocale(u"notes.txt"_s, "LOCALE_NAME=Ignored");
        ListLocales();
        const QStringList& list = LocaleList();
        QCOMPARE(list.size(), 6);
        QStringList displays;
        for (const QString& line : list) {
            // The display is the text after the first =, as in "a.TQLocale=Deutsch" giving
            // "Deutsch".
            displays << line.mid(line.indexOf(u'=') + 1);
        }
        QCOMPARE(displays, (QStringList{"Deutsch", "Deutsch", DefaultLocaleName, "Plain", "Zulu",
                                        "Русский"}));
        QVERIFY(list.contains(u"c.tqlocale=Zulu"_s));
        QVERIFY(list.contains(u"Plain.TQLocale=Plain"_s));
        QVERIFY(list.contains(DefaultLocaleName + u'=' + DefaultLocaleName));
        // The two Deutsch entries tie in sort order, so only their presence is checked, not their
        // order.
        QVERIFY(list.contains(u"a.TQLocale=Deutsch"_s) && list.contains(u"d.TQLocale=Deutsch"_s));
    }

    // A folder named like a locale is still listed under its base name. Because Settings.locale
    // named that unreadable entry, ListLocales resets it to the default.
    void listLocalesUnreadableEntry() {
        QDir().mkpath(LocalesFolder + "Broken.TQLocale");
        Settings.locale = u"Broken.TQLocale"_s;
        ListLocales();
        QCOMPARE(LocaleList(), (QStringList{"Broken.TQLocale=Broken",
                                            DefaultLocaleName + u'=' + DefaultLocaleName}));
        QCOMPARE(Settings.locale, DefaultLocaleName);
    }

    // In debug mode the display is the debug form of the LOCALE_NAME lookup. A file without that
    // key shows "ENU:" rather than its base name.
    void listLocalesInDebugMode() {
        writeLocale(u"a.TQLocale"_s, "LOCALE_NAME=Deutsch");
        writeLocale(u"b.TQLocale"_s, "5=x");
        TranslatorDebug = true;
        ListLocales();
        QVERIFY(LocaleList().contains(u"a.TQLocale=LOCALE_NAME:Deutsch"_s));
        QVERIFY(LocaleList().contains(u"b.TQLocale=ENU:"_s));
    }

    void missingLocalesFolder() {
        // A folder that does not exist leaves only the default entry in the list.
        LocalesFolder = dir->path() + "/nowhere/";
        ListLocales();
        QCOMPARE(LocaleList(), QStringList{DefaultLocaleName + u'=' + DefaultLocaleName});
    }

    // Each row gives a shipped locale file, its expected LOCALE_NAME and the bytes the file must
    // start with.
    void bundledTranslations_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("German, UTF-16 LE") << "German.TQLocale"
                                           << "Deutsch" << QByteArray("\xFF\xFE");
        QTest::newRow("Russian, UTF-8") << "Russian.TQLocale"
                                        << "Русский" << QByteArray("\xEF\xBB\xBF");
    }
    void bundledTranslations() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QByteArray, mark);
        // TQ_DIST_DIR comes from the build, so this test reads the real shipped files rather than
        // the temporary folder.
        LocalesFolder = QStringLiteral(TQ_DIST_DIR "/Locales/");
        QVERIFY(ReadFile(LocalesFolder + file).startsWith(mark));
        const TTranslation t(file);
        QCOMPARE(t.Lookup(u"LOCALE_NAME"_s), name);
        // Every English key must have non-empty text in the shipped file. That text must also
        // match the English line in its number of backslash-n escapes, a trailing blank and a
        // leading blank.
        for (const QString& line : DefaultTranslation().Lines) {
            const QString key = line.left(line.indexOf(u'='));
            const QString translated =
                t.Lines.filter(QRegularExpression(u"^"_s + key + u"="_s)).value(0);
            QVERIFY2(!translated.isEmpty() && translated.size() > key.size() + 1,
                     qPrintable(file + u": "_s + key));
            // Line breaks and trailing blanks where the English text has them.
            QCOMPARE(translated.count(u"\\n"_s), line.count(u"\\n"_s));
            QCOMPARE(translated.endsWith(u' '), line.endsWith(u' '));
            QCOMPARE(translated.mid(key.size() + 1).startsWith(u' '),
                     line.mid(key.size() + 1).startsWith(u' '));
        }
    }

    void loadSettingsSelectsTheLocale() {
        writeLocale(u"x.TQLocale"_s, "8=Abbruch");
        QDir().mkpath(dir->path() + "/user");
        const QString savedFile = SettingsFile;
        SettingsFile = dir->path() + "/user/Tallowquince.TQSettings";
        WriteFile(SettingsFile, "skin=A\r\nlocale=x.TQLocale\r\n");
        // LoadSettings hands the locale line to the selector set here. The selector is cleared and
        // SettingsFile restored before the checks, because a failing QCOMPARE returns at once and
        // would otherwise leave them changed for later tests.
        SetLocaleSelector(SelectLocale);
        NoFrame frame;
        LoadSettings(frame);
        SetLocaleSelector(nullptr);
        SettingsFile = savedFile;
        QCOMPARE(Settings.locale, u"x.TQLocale"_s);
        QCOMPARE(GetText(8), u"Abbruch"_s);
    }
};

// Builds main around a QCoreApplication, with no GUI, and runs every test slot. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_i18n.moc"
