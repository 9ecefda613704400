/*
 * Tests the start-up globals and helpers. It covers switch parsing, path helpers, and the data
 * folders derived for portable, XDG and installed layouts. It covers SetUpGlobals with its private
 * temporary folder, and folder-tree deletion, which removes links without following them. It also
 * covers the portable-folder check, and installing skin and locale packages from the command line
 * or from the shipped folder. A test that changes the global folders or Settings holds a
 * SavedGlobals, whose destructor puts them back. Variables are changed through ScopedEnvironment.
 * Files are made under QTemporaryDir folders, and MessageRecorder catches the boxes the code would
 * show, so each test compares their exact text.
 */
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "core/WebSites.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The file's identity: the same file, not only the same bytes.
std::optional<platform::FolderIdentity> Node(const QString& path) {
    // Compared before and after an install, to show that the very same file is kept, not only its
    // bytes.
    return platform::IdentifyFolder(path.toUtf8().toStdString());
}

#ifdef Q_OS_WIN
// The variable each system takes its temporary folder from.
constexpr char kTempVariable[] = "TMP";
#else
constexpr char kTempVariable[] = "TMPDIR";
#endif

// The program's folder texts use the system's separator.
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Entries of a folder, hidden ones too, sorted; links are listed, not followed.
QStringList Entries(const QString& folder) {
    // System lets named pipes and dangling links into the list, which the other filters leave out.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

#ifdef Q_OS_UNIX
// Makes every write past `bytes` into one file fail, as a full disk would, for the life of
// the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // A write past the limit raises SIGXFSZ, which would end the process by default.
        previous = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of killing us
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays as saved, so the destructor can
        // raise the soft limit back.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // Not copyable, because each copy would restore the limit and the signal handler again in its
    // destructor.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};
#endif

}  // namespace

class TestGlobals : public QObject {
    Q_OBJECT

private:
    // Saves and restores the start-up globals around each test that changes them.
    struct SavedGlobals {
        // Each member is copied from its global when the struct is built, so the copy holds the
        // values from the start of the test.
        QString program = ProgramFolder, shipped = ShippedDataFolder, common = CommonDataFolder,
                user = UserDataFolder, locales = LocalesFolder, skins = SkinsFolder,
                temp = TempFolder, settings = SettingsFile;
        bool portable = PortableMode, debug = TranslatorDebug;
        TSettings values = Settings;
        // The destructor runs on every exit from the test, including the early return of a failed
        // check.
        ~SavedGlobals() {
            ProgramFolder = program;
            ShippedDataFolder = shipped;
            CommonDataFolder = common;
            UserDataFolder = user;
            LocalesFolder = locales;
            SkinsFolder = skins;
            TempFolder = temp;
            SettingsFile = settings;
            PortableMode = portable;
            TranslatorDebug = debug;
            Settings = values;
        }
    };

private slots:
    void switches_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("debug");
        QTest::newRow("none") << QStringList{"prog"} << false << false;
        QTest::newRow("upper case") << QStringList{"prog", "/PORTABLE"} << true << false;
        QTest::newRow("lower case") << QStringList{"prog", "/portable"} << true << false;
        // Switches are found in any position and any letter case, among other arguments.
        QTest::newRow("mixed case, any position")
            << QStringList{"prog", "photo.jpg", "/TrDebug", "x", "/Portable"} << true << true;
        // The double-dash forms count as well.
        QTest::newRow("long forms")
            << QStringList{"prog", "--portable", "--TRDEBUG"} << true << true;
        // Switches must match in full: a suffix, a missing slash or a trailing space makes no
        // switch.
        QTest::newRow("compared whole")
            << QStringList{"prog", "/PORTABLE2", "TRDEBUG", "/TRDEBUG "} << false << false;
        // The first argument is the program's own path and is never read as a switch.
        QTest::newRow("argument 0 is not a switch") << QStringList{"/PORTABLE"} << false << false;
    }
    void switches() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, portable);
        QFETCH(bool, debug);
        const Switches s = ReadSwitches(arguments);
        QCOMPARE(s.portable, portable);
        QCOMPARE(s.translatorDebug, debug);
    }

    void withTrailingBackslash_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // An empty path gives just the separator.
        QTest::newRow("empty") << "" << Native("/");
        QTest::newRow("without") << "/a/b"
                                 << "/a/b" + Native("/");
        // A path that already ends in a separator is returned unchanged.
        QTest::newRow("with") << "/a/b/"
                              << "/a/b/";
#ifdef Q_OS_WIN
        QTest::newRow("with a backslash") << "C:\\a\\"
                                          << "C:\\a\\";
#endif
    }
    void withTrailingBackslash() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(WithTrailingBackslash(path), expected);
    }

    void expandLeadingVariable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A variable that starts at the first character and is closed by a second % is replaced.
        // An undefined variable gives empty text, leaving /data.
        QTest::newRow("defined variable") << "%TQ_TEST_ROOT%/data"
                                          << "/root/dir/data";
        QTest::newRow("undefined variable") << "%TQ_TEST_UNDEFINED%/data"
                                            << "/data";
        QTest::newRow("no percent after the first character") << "%plain"
                                                              << "%plain";
        QTest::newRow("no percent at all") << "/usr/share"
                                           << "/usr/share";
        // Only the first reference is expanded: the closing % at index 13 ends the name, and the
        // rest stays as it was.
        QTest::newRow("only the first reference") << "%TQ_TEST_ROOT%%TQ_TEST_ROOT%"
                                                  << "/root/dir%TQ_TEST_ROOT%";
        // The closing % is sought from index 1, and the first character is not checked. For
        // x%TQ%rest, the % at index 1 closes an empty name, which leaves TQ%rest.
        QTest::newRow("first character not examined") << "x%TQ%rest"
                                                      << "TQ%rest";
        QTest::newRow("empty") << ""
                               << "";
    }
    void expandLeadingVariable() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ScopedEnvironment env;
        env.set("TQ_TEST_ROOT", QStringLiteral("/root/dir"));
        env.unset("TQ_TEST_UNDEFINED");
        env.unset("TQ");
        QCOMPARE(ExpandLeadingVariable(text), expected);
    }

    void photoOrientation_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<char>("expected");
        // A ratio of 1 or more gives H and anything less gives V. NaN fails the comparison and so
        // gives V, while infinity passes and gives H.
        QTest::newRow("square") << 1.0 << 'H';
        QTest::newRow("landscape") << 4.0 / 3.0 << 'H';
        QTest::newRow("just below 1") << 0.9999 << 'V';
        QTest::newRow("portrait") << 0.5 << 'V';
        QTest::newRow("0 / 0") << std::nan("") << 'V';
        QTest::newRow("x / 0") << std::numeric_limits<double>::infinity() << 'H';
    }
    void photoOrientation() {
        QFETCH(double, ratio);
        QFETCH(char, expected);
        QCOMPARE(PhotoOrientation(ratio), expected);
    }

    void portableFolders() {
        const QString folder = QDir::rootPath() + "opt/tq/";
        // Portable mode puts every data folder in the program's own folder, with Locales and Skins
        // below it.
        const DataFolders f = DeriveDataFolders(folder + "tallowquince", true);
        QCOMPARE(f.program, Native(folder));
        QCOMPARE(f.shipped, f.program);
        QCOMPARE(f.common, f.program);
        QCOMPARE(f.user, f.program);
        QCOMPARE(f.locales, Native(folder + "Locales/"));
        QCOMPARE(f.skins, Native(folder + "Skins/"));
        QCOMPARE(f.settingsFile, Native(folder + "Tallowquince.TQSettings"));
    }

    void xdgFolders() {
#ifndef Q_OS_UNIX
        QSKIP("The registry names the data folders on Windows");
#else
        QTemporaryDir data, config;
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", data.path());
        // A trailing slash on XDG_CONFIG_HOME does not double the separator in the folders derived
        // from it.
        env.set("XDG_CONFIG_HOME", config.path() + "/");
        env.set("HOME", QStringLiteral("/home/someone"));
        const DataFolders f = DeriveDataFolders(QStringLiteral("/opt/tq/tallowquince"), false);
        QCOMPARE(f.program, QStringLiteral("/opt/tq/"));
        QCOMPARE(f.common, data.path() + "/Tallowquince/");
        QCOMPARE(f.user, config.path() + "/Tallowquince/");
        QCOMPARE(f.locales, data.path() + "/Tallowquince/Locales/");
        QCOMPARE(f.skins, data.path() + "/Tallowquince/Skins/");
        QCOMPARE(f.settingsFile, config.path() + "/Tallowquince/Tallowquince.TQSettings");
#endif
    }

    // An installed program finds what ships with it in ../share/tallowquince/, from any
    // prefix; without that folder, beside itself.
    void installedLayout_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<QString>("skins");
        QTest::newRow("installed") << QStringList{"usr/bin", "usr/share/tallowquince"}
                                   << "usr/bin/tallowquince" << false << "usr/share/tallowquince/"
                                   << "data/Tallowquince/Skins/";
        // Even when the shipped files come from share, portable mode keeps the skins beside the
        // program.
        QTest::newRow("installed, portable")
            << QStringList{"opt/bin", "opt/share/tallowquince"} << "opt/bin/tallowquince" << true
            << "opt/share/tallowquince/"
            << "opt/bin/Skins/";
        QTest::newRow("build tree") << QStringList{"build/dist/Skins"} << "build/dist/tallowquince"
                                    << false << "build/dist/"
                                    << "data/Tallowquince/Skins/";
        // A share folder that holds another program's files does not count.
        QTest::newRow("bin without share") << QStringList{"usr/bin", "usr/share/other"}
                                           << "usr/bin/tallowquince" << false << "usr/bin/"
                                           << "data/Tallowquince/Skins/";
    }
    void installedLayout() {
        QFETCH(QStringList, folders);
        QFETCH(QString, program);
        QFETCH(bool, portable);
        QFETCH(QString, shipped);
        QFETCH(QString, skins);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(root + folder));
        }
        QVERIFY(QDir().mkpath(root + "data"));
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", root + "data");
        // XDG_DATA_HOME points into the scratch folder, so the non-portable skins folder lies
        // below data.
        const DataFolders f = DeriveDataFolders(root + program, portable);
        QCOMPARE(f.program, Native(root + QFileInfo(program).path() + "/"));
        QCOMPARE(f.shipped, Native(root + shipped));
#ifndef Q_OS_UNIX
        if (!portable) {
            return;  // the registry names the skins folder
        }
#endif
        QCOMPARE(f.skins, Native(root + skins));
    }

    void xdgFallbacks() {
#ifndef Q_OS_UNIX
        QSKIP("The registry names the data folders on Windows");
#else
        ScopedEnvironment env;
        env.set("HOME", QStringLiteral("/home/someone"));
        // A named folder that does not exist falls back, as does an unset variable.
        env.set("XDG_DATA_HOME", QStringLiteral("/no/such/folder"));
        env.unset("XDG_CONFIG_HOME");
        const DataFolders f = DeriveDataFolders(QStringLiteral("/opt/tq/tallowquince"), false);
        // The missing XDG_DATA_HOME falls back to .local/share below HOME, and the unset config
        // variable falls back to .config.
        QCOMPARE(f.common, QStringLiteral("/home/someone/.local/share/Tallowquince/"));
        QCOMPARE(f.user, QStringLiteral("/home/someone/.config/Tallowquince/"));
        QCOMPARE(f.settingsFile,
                 QStringLiteral("/home/someone/.config/Tallowquince/Tallowquince.TQSettings"));
#endif
    }

    void createDataFoldersReportsEmptyPath() {
        QTemporaryDir dir;
        MessageRecorder recorder;
        // The empty entry stops the list with one error, so the folder after it is never made.
        CreateDataFolders({dir.path() + "/a/b/", QString(), dir.path() + "/c/"});
        QVERIFY(QFileInfo(dir.path() + "/a/b").isDir());
        QVERIFY(!QFileInfo::exists(dir.path() + "/c"));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("Error creating folder: Unable to create directory"));
    }

    void createDataFoldersIsSilentOnFailure() {
        QTemporaryDir dir;
        WriteFile(dir.path() + "/file", "x");
        MessageRecorder recorder;
        // A folder that cannot be made below a file is skipped without a message, and the next
        // folder is still made.
        CreateDataFolders({dir.path() + "/file/sub/", dir.path() + "/ok/"});
        QVERIFY(QFileInfo(dir.path() + "/ok").isDir());
        QVERIFY(recorder.messages.isEmpty());
    }

    void setUpGlobals() {
        SavedGlobals saved;
        QTemporaryDir data, config, tmp;
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", data.path());
        env.set("XDG_CONFIG_HOME", config.path());
        env.set(kTempVariable, tmp.path());
        // A locale set beforehand comes back as the default locale name after set-up.
        Settings.locale = QStringLiteral("Deutsch.TQLocale");
        MessageRecorder recorder;

        // /trdebug in lower case still turns on translator debugging.
        SetUpGlobals({QCoreApplication::applicationFilePath(), QStringLiteral("/trdebug")});
        QVERIFY(TranslatorDebug);
        QVERIFY(!PortableMode);
        QCOMPARE(ProgramFolder, Native(QCoreApplication::applicationDirPath() + "/"));
#ifdef Q_OS_UNIX
        QCOMPARE(CommonDataFolder, data.path() + "/Tallowquince/");
        QCOMPARE(UserDataFolder, config.path() + "/Tallowquince/");
#else
        const DataFolders registry =
            DeriveDataFolders(QCoreApplication::applicationFilePath(), false);
        QCOMPARE(CommonDataFolder, registry.common);
        QCOMPARE(UserDataFolder, registry.user);
        QVERIFY(CommonDataFolder.endsWith(QStringLiteral("\\Tallowquince\\")));
#endif
        // Every one of these folders must exist after set-up.
        for (const QString& folder :
             {CommonDataFolder, UserDataFolder, LocalesFolder, SkinsFolder}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        }
        QCOMPARE(SettingsFile, UserDataFolder + "Tallowquince.TQSettings");
        QCOMPARE(Settings.locale, QStringLiteral("English (American) DEFAULT"));
        // The test's own folder is laid out like the build tree, not like an installation.
        QCOMPARE(ShippedDataFolder, ProgramFolder);
        QCOMPARE(SamplePhotoFile(), ProgramFolder + "sample.jpg");
        QCOMPARE(Settings.folder, ShippedDataFolder);

        // The temporary folder is made below the folder named by the variable, with a TQTemp-
        // prefix and a trailing separator.
        QVERIFY(TempFolder.startsWith(Native(tmp.path() + "/TQTemp-")));
        QVERIFY(TempFolder.endsWith(Native("/")));
        QVERIFY(QFileInfo(TempFolder).isDir());
        QVERIFY(recorder.messages.isEmpty());

        // A second set-up must make a fresh folder. Both folders are deleted at the end, since the
        // test owns them.
        const QString first = TempFolder;
        SetUpGlobals({QCoreApplication::applicationFilePath()});
        QVERIFY(TempFolder != first);  // never reused
        QVERIFY(!TranslatorDebug);
        DeleteFolderTree(first);
        DeleteFolderTree(TempFolder);
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(TempFolder));
    }

    void setUpGlobalsPortable() {
        SavedGlobals saved;
        QTemporaryDir tmp;
        ScopedEnvironment env;
        env.set(kTempVariable, tmp.path());
        // The /Portable switch, in mixed case, turns on portable mode.
        SetUpGlobals({QCoreApplication::applicationFilePath(), QStringLiteral("/Portable")});
        QVERIFY(PortableMode);
        QCOMPARE(CommonDataFolder, ProgramFolder);
        QCOMPARE(UserDataFolder, ProgramFolder);
        // In portable mode, skins, locales and the settings file lie in the program's folder.
        QCOMPARE(SkinsFolder, ProgramFolder + Native("Skins/"));
        QCOMPARE(SettingsFile, ProgramFolder + "Tallowquince.TQSettings");
        QVERIFY(QFileInfo(SkinsFolder).isDir());
        QVERIFY(QFileInfo(LocalesFolder).isDir());
        DeleteFolderTree(TempFolder);
    }

    // Always a new private folder; a TMPDIR that names no folder falls back to the system's.
    void temporaryFolder_data() {
        QTest::addColumn<QString>("tmpdir");  // "scratch" for a folder of the test's own
        QTest::addColumn<QString>("parent");  // where the folder is made; "scratch" as above
        QTest::newRow("names a folder") << "scratch"
                                        << "scratch";
#ifdef Q_OS_UNIX
        QTest::newRow("names no folder") << "scratch/missing"
                                         << "/tmp";
        QTest::newRow("unset") << QString() << "/tmp";
#endif
    }
    void temporaryFolder() {
        QFETCH(QString, tmpdir);
        QFETCH(QString, parent);
        SavedGlobals saved;
        QTemporaryDir scratch, data, config;
        // "scratch" in a data row stands for this test's own scratch folder.
        tmpdir.replace(QStringLiteral("scratch"), scratch.path());
        parent.replace(QStringLiteral("scratch"), scratch.path());
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", data.path());
        env.set("XDG_CONFIG_HOME", config.path());
        if (tmpdir.isNull()) {
            env.unset(kTempVariable);
        } else {
            env.set(kTempVariable, tmpdir);
        }
        QStringList made;
        // Set-up runs twice in a row, and each run must make a different folder.
        for (int run = 0; run < 2; ++run) {
            SetUpGlobals({QCoreApplication::applicationFilePath()});
            made << TempFolder;
        }
        // The folders are deleted before the checks, so a failed check leaves nothing behind.
        for (const QString& folder : made) {
            DeleteFolderTree(folder);
        }
        QCOMPARE(made.size(), 2);
        QVERIFY2(made[0] != made[1], qPrintable(made.join(u' ')));
        for (const QString& folder : made) {
            QVERIFY2(folder.startsWith(Native(parent + "/TQTemp-")), qPrintable(folder));
            QVERIFY(folder.endsWith(Native("/")));
            // After deletion, none of the folders is left.
            QVERIFY(!QFileInfo::exists(folder));
        }
    }

    void temporaryFolderIsPrivate() {
#ifndef Q_OS_UNIX
        QSKIP("Modes and masks are Unix's");
#else
        SavedGlobals saved;
        QTemporaryDir tmp, data, config;
        ScopedEnvironment env;
        env.set("TMPDIR", tmp.path());
        env.set("XDG_DATA_HOME", data.path());
        env.set("XDG_CONFIG_HOME", config.path());
        // A permissive mask must not widen it.
        const mode_t mask = ::umask(0);
        SetUpGlobals({QCoreApplication::applicationFilePath()});
        ::umask(mask);
        struct stat st {};
        // lstat is used so that a link in the folder's place would fail the directory check below.
        QCOMPARE(::lstat(QFile::encodeName(TempFolder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 07777, 0700u);
        // The folder belongs to the process's effective user.
        QCOMPARE(st.st_uid, ::geteuid());
        QVERIFY(QDir(TempFolder).isEmpty());
        DeleteFolderTree(TempFolder);
#endif
    }

    // Everything below the folder goes; a link is removed, never followed, so what it points
    // to stays. Entries: "name" a file, "name/" a folder, "name>target" a link, "name|" a
    // named pipe, below a scratch folder that also holds outside/keep.txt and outside/sub/.
    void deleteFolderTree_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("folder");       // the text handed over; "<cwd>": empty
        QTest::addColumn<QStringList>("remains");  // the scratch folder's entries after it
        QTest::newRow("files, hidden files, nested and empty folders")
            << QStringList{"tree/a.txt", "tree/.hidden", "tree/sub/b.txt", "tree/sub/deeper/c.txt",
                           "tree/empty/"}
            << "tree/" << QStringList{};
        QTest::newRow("without the trailing separator")
            << QStringList{"tree/sub/b.txt"} << "tree" << QStringList{};
#ifdef Q_OS_UNIX  // QFile::link makes shortcut files on Windows; it has no named pipes
        QTest::newRow("links inside to a folder, a file, nowhere")
            << QStringList{"tree/sub/link>outside", "tree/filelink>outside/keep.txt",
                           "tree/dangling>missing"}
            << "tree/" << QStringList{};
        // A named pipe is removed without being opened, so the deletion cannot block on it.
        QTest::newRow("a named pipe inside")
            << QStringList{"tree/pipe|"} << "tree/" << QStringList{};
        // When the folder itself is a link, only the link is removed, and outside keeps its
        // contents.
        QTest::newRow("the folder itself a link: only the link goes")
            << QStringList{"link>outside"} << "link/" << QStringList{};
#endif
        // A missing folder, or a file named as if it were a folder, leaves everything in place.
        QTest::newRow("a missing folder")
            << QStringList{"other.txt"} << "missing/" << QStringList{"other.txt"};
        QTest::newRow("a file, not a folder")
            << QStringList{"file"} << "file/" << QStringList{"file"};
        // The current folder is set to the scratch root below, so treating the empty text as the
        // current folder would empty it.
        QTest::newRow("an empty text is not the current folder")
            << QStringList{"other.txt", "sub/"} << "<cwd>" << QStringList{"other.txt", "sub"};
    }
    void deleteFolderTree() {
        QFETCH(QStringList, entries);
        QFETCH(QString, folder);
        QFETCH(QStringList, remains);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        WriteFile(root + "outside/keep.txt", "keep");
        QVERIFY(QDir().mkpath(root + "outside/sub"));
        for (const QString& entry : entries) {
            // The link target is the text after the first >, or empty when there is no >.
            const QString target = entry.section(u'>', 1);
            const QString name = entry.section(u'>', 0, 0);
            if (!target.isEmpty()) {
                QVERIFY(QDir().mkpath(QFileInfo(root + name).path()));
                QVERIFY(QFile::link(root + target, root + name));
#ifdef Q_OS_UNIX
            } else if (name.endsWith(u'|')) {
                QVERIFY(QDir().mkpath(QFileInfo(root + name).path()));
                // chopped drops the | marker from the pipe's name.
                QCOMPARE(::mkfifo(QFile::encodeName(root + name.chopped(1)).constData(), 0600), 0);
#endif
            } else if (name.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(root + name));
            } else {
                WriteFile(root + name, "x");
            }
        }
        const QString previous = QDir::currentPath();
        // The current folder is set before the call and restored right after it, before any check
        // can return early.
        QVERIFY(QDir::setCurrent(root));
        DeleteFolderTree(folder == u"<cwd>" ? QString() : root + folder);
        QDir::setCurrent(previous);
        // outside is always made and must survive every row.
        remains << "outside";
        remains.sort();
        QCOMPARE(Entries(root), remains);
        // Neither the file nor the folder a link pointed to may be removed.
        QCOMPARE(ReadFile(root + "outside/keep.txt"), QByteArray("keep"));
        QVERIFY(QFileInfo(root + "outside/sub").isDir());
    }

    void portableFolderUsable() {
        SavedGlobals saved;
        QTemporaryDir dir;
        MessageRecorder recorder;
        // Outside portable mode the folder is not checked, so even a missing one passes.
        PortableMode = false;
        ProgramFolder = dir.path() + "/missing/";
        QVERIFY(PortableFolderUsable());
        PortableMode = true;
        ProgramFolder = dir.path() + "/";
        QVERIFY(PortableFolderUsable());
        // The check leaves no probe file behind in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(recorder.messages.isEmpty());

        // A folder the user cannot write (a missing one here: root may write anywhere else).
        ProgramFolder = dir.path() + "/missing/";
        // A portable folder that cannot be written fails the check and shows exactly one error,
        // naming the folder.
        QVERIFY(!PortableFolderUsable());
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[0].text,
                 "Tallowquince\r\nPortable mode keeps the settings, skins and locales in the "
                 "program's folder, and this folder cannot be written:\r\n" +
                     ProgramFolder +
                     "\r\n\r\nCopy the program to a folder you can write, or start it "
                     "without /PORTABLE.");
    }

    void installPackage_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("kind");
        QTest::newRow("skin") << "Wood.TQSkin"
                              << "skins"
                              << "Skin";
        QTest::newRow("skin, lower-case extension") << "wood.tqskin"
                                                    << "skins"
                                                    << "Skin";
        QTest::newRow("locale") << "Deutsch.TQLocale"
                                << "locales"
                                << "Locale";
        QTest::newRow("locale, mixed case") << "Deutsch.tqLOCALE"
                                            << "locales"
                                            << "Locale";
        // Copied in chunks: every byte of several arrives, in order.
        QTest::newRow("skin larger than a copy chunk") << "Large.TQSkin"
                                                       << "skins"
                                                       << "Skin";
    }
    void installPackage() {
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        SavedGlobals saved;
        QTemporaryDir dir;
        SkinsFolder = dir.path() + "/skins/";
        LocalesFolder = dir.path() + "/locales/";
        QDir().mkpath(SkinsFolder);
        QDir().mkpath(LocalesFolder);
        const QString package = dir.path() + "/downloads/" + fileName;
        QByteArray bytes("package bytes");
        if (fileName.startsWith(u"Large")) {
            bytes.clear();
            // 300001 bytes of a pattern that repeats every 251 bytes. Bytes lost or copied out of
            // order would show in the comparison below.
            for (int i = 0; i < 300001; ++i) {
                bytes.append(char(i * 7 % 251));
            }
        }
        WriteFile(package, bytes);
        const QString destination = dir.path() + "/" + folder + "/";
        // An older file of the same name already in place must be replaced.
        WriteFile(destination + fileName, "an older package of the same name");
        MessageRecorder recorder;

        // The package must be the first argument after the program. A switch after it does not
        // stop the install.
        QVERIFY(InstallPackage({"prog", package, "/PORTABLE"}));
        QCOMPARE(ReadFile(destination + fileName), bytes);
        // The package itself stays where it was: it is copied, not moved.
        QCOMPARE(ReadFile(package), bytes);
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Information);
        QCOMPARE(recorder.messages[0].text, "Tallowquince\r\n" + kind +
                                                " Installed OK!\r\n\r\nFile: " + fileName +
                                                "\r\nTo folder: " + destination);
        // Only the installed file remains, with no temporary file beside it.
        QCOMPARE(QDir(destination).entryList(QDir::Files), QStringList{fileName});
    }

    // A failed copy leaves the destination as it was, with no temporary file beside it, and
    // says why in the error box.
    void installPackageFailure_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("the skins folder is missing") << "no folder"
                                                     << "No such file or directory";
        QTest::newRow("the package is gone") << "no package"
                                             << "No such file or directory";
        QTest::newRow("a folder has the package's name") << "folder"
                                                         << "Filename refers to a directory";
#ifdef Q_OS_UNIX
        QTest::newRow("the copy fails half-way") << "disk full"
                                                 << "File too large";
#endif
    }
    void installPackageFailure() {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        SavedGlobals saved;
        QTemporaryDir dir;
        // The no-folder row names a skins folder below a missing parent, so the copy has nowhere
        // to go.
        SkinsFolder = dir.path() + (failure == u"no folder" ? "/missing/Skins/" : "/Skins/");
        const QString package = dir.path() + "/downloads/Wood.TQSkin";
        const QString destination = SkinsFolder + "Wood.TQSkin";
        if (failure != u"no package") {
            // A 1 MiB package, so the 64 KiB limit of the disk-full row stops the copy partway
            // through.
            WriteFile(package, QByteArray(1024 * 1024, 'p'));
        }
        if (failure == u"folder") {
            QVERIFY(QDir().mkpath(destination + "/inside"));
        } else if (failure != u"no folder") {
            WriteFile(destination, "the installed package");
        }
        const QStringList before = Entries(SkinsFolder);
        MessageRecorder recorder;
        {
#ifdef Q_OS_UNIX
            std::optional<FileSizeLimit> limit;
            if (failure == u"disk full") {
                // The limit lasts only until the end of this block, so the checks below can read
                // files again.
                limit.emplace(64 * 1024);
            }
#endif
            if (failure == u"no package") {  // dropped, then gone before the copy
                // Called directly, because InstallPackage would see no package and pass over it. A
                // failure gives an empty text here.
                QCOMPARE(InstallPackageFile(package, PackageKind::Skin, true), QString());
            } else {
                QVERIFY(InstallPackage({"prog", package}));
            }
        }
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        const QString text = recorder.messages[0].text;
        const QString head = "Tallowquince\r\nError Installing File: \r\n" + package +
                             "\r\n\r\nDestination folder: " + SkinsFolder + "\r\n\r\nError: \r\n";
        QVERIFY2(text.startsWith(head) && text.endsWith(u'!'), qPrintable(text));
        // The text between the fixed head and the final ! is the system's reason for the error.
        const QString said = text.sliced(head.size()).chopped(1);
#ifdef Q_OS_WIN
        // The system's own words, which differ between Windows versions and Wine.
        QVERIFY2(!said.isEmpty() && !said.endsWith(u'.'), qPrintable(said));
#else
        QCOMPARE(said, error);
#endif
        // The skins folder holds exactly the entries it had before: no partial file and no
        // temporary file.
        QCOMPARE(Entries(SkinsFolder), before);
        if (failure == u"folder") {
            QVERIFY(QFileInfo(destination + "/inside").isDir());
        } else if (failure != u"no folder") {
            QCOMPARE(ReadFile(destination), QByteArray("the installed package"));
        }
    }

    // A package that already lies at its destination, by whatever path, is the very file
    // kept (replacing it would delete it) and is reported as installed.
    void installPackageAlreadyInPlace_data() {
        QTest::addColumn<QString>("skins");     // SkinsFolder, below the scratch folder
        QTest::addColumn<QString>("argument");  // the package as named on the command line
        QTest::addColumn<QString>("link");      // a link made first, as "name>target"
        QTest::newRow("the same path") << "skins/"
                                       << "skins/Wood.TQSkin" << QString();
        QTest::newRow("another path to the same file") << "skins/"
                                                       << "skins/sub/../Wood.TQSkin" << QString();
#ifdef Q_OS_UNIX
        QTest::newRow("the skins folder through a link") << "linked/"
                                                         << "skins/Wood.TQSkin"
                                                         << "linked>skins";
        QTest::newRow("the package through a link") << "skins/"
                                                    << "downloads/Wood.TQSkin"
                                                    << "downloads/Wood.TQSkin>skins/Wood.TQSkin";
        QTest::newRow("the installed file a link to the package")
            << "other/"
            << "skins/Wood.TQSkin"
            << "other/Wood.TQSkin>skins/Wood.TQSkin";
#endif
    }
    void installPackageAlreadyInPlace() {
        QFETCH(QString, skins);
        QFETCH(QString, argument);
        QFETCH(QString, link);
        SavedGlobals saved;
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        const QString package = root + "skins/Wood.TQSkin";
        WriteFile(package, "package bytes");
        QVERIFY(QDir().mkpath(root + "skins/sub"));
        QVERIFY(QDir().mkpath(root + "other"));
        if (!link.isEmpty()) {
            const QString name = root + link.section(u'>', 0, 0);
            QVERIFY(QDir().mkpath(QFileInfo(name).path()));
            // The link is made before SkinsFolder is set, so set-up sees it as it would on a real
            // system.
            QVERIFY(QFile::link(root + link.section(u'>', 1), name));
        }
        SkinsFolder = root + skins;
        // The package's identity is taken before the install, to be compared after it.
        const auto node = Node(package);
        QVERIFY(node);
        const QStringList before = Entries(SkinsFolder);
        MessageRecorder recorder;

        QVERIFY(InstallPackage({"prog", root + argument}));
        // The package is the same file afterwards, not a copy made over it.
        QCOMPARE(Node(package), node);
        QCOMPARE(ReadFile(package), QByteArray("package bytes"));
        QCOMPARE(Entries(SkinsFolder), before);
        if (!link.isEmpty()) {
            QVERIFY(QFileInfo(root + link.section(u'>', 0, 0)).isSymLink());
        }
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Information);
        // The reported file name comes from the argument as given, which may be a link's name.
        QCOMPARE(recorder.messages[0].text, "Tallowquince\r\nSkin Installed OK!\r\n\r\nFile: " +
                                                QFileInfo(root + argument).fileName() +
                                                "\r\nTo folder: " + SkinsFolder);
    }

    void productSite() {
        ScopedEnvironment env;
        env.unset("TALLOWQUINCE_SITE");
        const QString configured = ProductSite();
        QVERIFY(configured.startsWith(QStringLiteral("http://")));
        // The built-in site carries no trailing slash.
        QVERIFY(!configured.endsWith(u'/'));
        env.set("TALLOWQUINCE_SITE", QStringLiteral("http://127.0.0.1:8080/"));
        // A trailing slash on the variable's value is dropped.
        QCOMPARE(ProductSite(), QStringLiteral("http://127.0.0.1:8080"));
        QVERIFY(MakerSite().startsWith(QStringLiteral("http")));
    }

    void urlOpenerSeam() {
        QStringList opened;
        // The opener is swapped for one that records the URL, and the previous opener is put back
        // before the check.
        UrlOpener previous = SetUrlOpener([&](const QString& url) { opened << url; });
        OpenUrl(QStringLiteral("http://example.invalid/a"));
        SetUrlOpener(std::move(previous));
        QCOMPARE(opened, QStringList{QStringLiteral("http://example.invalid/a")});
    }

    void installPackageGoesOnToNormalStart_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList{"prog"};
        QTest::newRow("a photo") << QStringList{"prog", "@/photo.jpg"};
        // A file named only TQSkin has no extension and is not taken for a package.
        QTest::newRow("no extension") << QStringList{"prog", "@/TQSkin"};
        QTest::newRow("missing package") << QStringList{"prog", "@/missing.TQSkin"};
        QTest::newRow("a folder named like a package") << QStringList{"prog", "@/folder.TQSkin"};
        // A package that is not the first argument after the program is passed over.
        QTest::newRow("switch first, package second")
            << QStringList{"prog", "/PORTABLE", "@/Wood.TQSkin"};
    }
    void installPackageGoesOnToNormalStart() {
        QFETCH(QStringList, arguments);
        SavedGlobals saved;
        QTemporaryDir dir;
        SkinsFolder = dir.path() + "/skins/";
        LocalesFolder = dir.path() + "/locales/";
        QDir().mkpath(SkinsFolder);
        QDir().mkpath(dir.path() + "/folder.TQSkin");
        WriteFile(dir.path() + "/photo.jpg", "jpeg");
        WriteFile(dir.path() + "/TQSkin", "x");
        WriteFile(dir.path() + "/Wood.TQSkin", "zip");
        arguments.replaceInStrings(QStringLiteral("@"), dir.path());
        MessageRecorder recorder;
        // A false result means the program goes on to a normal start, with no message and nothing
        // installed.
        QVERIFY(!InstallPackage(arguments));
        QVERIFY(recorder.messages.isEmpty());
        QVERIFY(QDir(SkinsFolder).entryList(QDir::Files).isEmpty());
    }

    void installShippedPackages_data() {
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QStringList>("ownSkins");
        QTest::addColumn<QStringList>("ownLocales");
        QTest::addColumn<QStringList>("skins");
        QTest::addColumn<QStringList>("locales");
        const QStringList shippedSkins{"Oak.TQSkin", "pine.tqskin"};
        const QStringList shippedLocales{"Deutsch.TQLocale"};
        QTest::newRow("empty folders get the shipped packages")
            << true << QStringList() << QStringList() << shippedSkins << shippedLocales;
        QTest::newRow("a folder with a package of its own is left alone")
            << true << QStringList{"Mine.TQSkin"} << QStringList() << QStringList{"Mine.TQSkin"}
            << shippedLocales;
        QTest::newRow("a package in any letter case counts")
            << true << QStringList() << QStringList{"mine.tqlocale"} << shippedSkins
            << QStringList{"mine.tqlocale"};
        // Only package files count as a folder's own: a folder holding just other files still gets
        // the shipped packages.
        QTest::newRow("other files do not count as packages")
            << true << QStringList{"notes.txt"} << QStringList()
            << QStringList{"Oak.TQSkin", "notes.txt", "pine.tqskin"} << shippedLocales;
        QTest::newRow("nothing shipped")
            << false << QStringList() << QStringList() << QStringList() << QStringList();
    }
    void installShippedPackages() {
        QFETCH(bool, shipped);
        QFETCH(QStringList, ownSkins);
        QFETCH(QStringList, ownLocales);
        QFETCH(QStringList, skins);
        QFETCH(QStringList, locales);
        SavedGlobals saved;
        QTemporaryDir dir;
        ShippedDataFolder = dir.path() + "/share/";
        SkinsFolder = dir.path() + "/data/Skins/";
        LocalesFolder = dir.path() + "/data/Locales/";
        QDir().mkpath(SkinsFolder);
        QDir().mkpath(LocalesFolder);
        if (shipped) {
            for (const char* file : {"Skins/Oak.TQSkin", "Skins/pine.tqskin", "Skins/readme.txt",
                                     "Locales/Deutsch.TQLocale", "Locales/notes.txt"}) {
                WriteFile(ShippedDataFolder + file, QByteArray("shipped ") + file);
            }
            QDir().mkpath(ShippedDataFolder + "Skins/Folder.TQSkin");
        }
        for (const QString& file : ownSkins) {
            WriteFile(SkinsFolder + file, "own");
        }
        for (const QString& file : ownLocales) {
            WriteFile(LocalesFolder + file, "own");
        }
        MessageRecorder recorder;

        InstallShippedPackages();
        auto files = [](const QString& folder) {
            QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            names.sort();
            return names;
        };
        QCOMPARE(files(SkinsFolder), skins);
        QCOMPARE(files(LocalesFolder), locales);
        for (const QString& file : skins) {
            // A package the user already had keeps its own contents; the others hold the shipped
            // bytes.
            QCOMPARE(ReadFile(SkinsFolder + file), ownSkins.contains(file)
                                                       ? QByteArray("own")
                                                       : "shipped Skins/" + file.toUtf8());
        }
        for (const QString& file : locales) {
            QCOMPARE(ReadFile(LocalesFolder + file), ownLocales.contains(file)
                                                         ? QByteArray("own")
                                                         : "shipped Locales/" + file.toUtf8());
        }
        QVERIFY(recorder.messages.isEmpty());
    }

    void listPackageFiles() {
        QTemporaryDir dir;
        // A name that is only the extension counts as a package, while a .bak suffix or another
        // extension does not.
        for (const char* file : {"b.TQSkin", "A.tqskin", ".TQSkin", "c.TQSkin.bak", "d.zip"}) {
            WriteFile(dir.path() + "/" + QString::fromUtf8(file), "x");
        }
        QDir().mkpath(dir.path() + "/folder.TQSkin");
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(dir.path() + "/missing", dir.path() + "/dangling.TQSkin"));
        // A FIFO would block whoever opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.path() + "/fifo.TQSkin").constData(), 0600), 0);
#endif
        // Only the three regular package files are listed, in this order.
        QCOMPARE(ListPackageFiles(dir.path() + "/", ".TQSkin"),
                 QStringList({".TQSkin", "A.tqskin", "b.TQSkin"}));
        QCOMPARE(ListPackageFiles(dir.path() + "/missing/", ".TQSkin"), QStringList());
        // An empty path lists nothing, rather than listing the current folder.
        QCOMPARE(ListPackageFiles(QString(), ".TQSkin"), QStringList());
    }
};

QObject* NewTestGlobals() {
    // Returns a new instance to the caller.
    return new TestGlobals;
}
#include "tst_globals.moc"
