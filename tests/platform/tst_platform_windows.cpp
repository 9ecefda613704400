// The Windows platform layer against a real registry, real files and a second process (run
// under Wine on Linux machines).
#include "core/GlobalsUnit.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>

#include <optional>
#include <string>

namespace {

// Both key paths are opened under whichever hive the caller passes, HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE.
const wchar_t kShellFolders[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kUserShellFolders[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A registry text value as it is now, or none.
std::optional<std::wstring> ReadValue(HKEY root, const wchar_t* key, const wchar_t* name,
                                      DWORD* typeOut = nullptr) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the value's size in bytes. RRF_NOEXPAND
    // keeps REG_EXPAND_SZ text unexpanded, and RRF_RT_ANY accepts any type, so a number is read as
    // raw bytes too.
    if (::RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One wide character is added beyond the stored size, so the buffer ends in a null even if the
    // value was stored without one.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, text.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (typeOut) {
        *typeOut = type;
    }
    // This cuts the text at the first null, dropping the stored terminator. For example, "abc"
    // stored in 8 bytes gets a buffer of 5 characters, and the text ends up with 3.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

bool WriteText(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text,
               DWORD type = REG_SZ) {
    // The size is counted in bytes and includes the terminating null.
    return ::RegSetKeyValueW(root, key, name, type, text.c_str(),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

// A failure, such as a value that does not exist, is ignored.
void DeleteValue(HKEY root, const wchar_t* key, const wchar_t* name) {
    ::RegDeleteKeyValueW(root, key, name);
}

// Puts a registry value back as it was when the guard was made.
class RestoredValue {
public:
    // The value and its type are captured on construction. If the value is absent, type stays
    // REG_SZ, because ReadValue sets typeOut only on success.
    RestoredValue(HKEY root, const wchar_t* key, const wchar_t* name)
        : root(root), key(key), name(name), before(ReadValue(root, key, name, &type)) {}
    // On destruction the text is written back with its original type, or the value is deleted if
    // it did not exist before.
    ~RestoredValue() {
        if (before) {
            WriteText(root, key, name, *before, type);
        } else {
            DeleteValue(root, key, name);
        }
    }
    // Copying is disabled, so only one guard ever restores a given value.
    RestoredValue(const RestoredValue&) = delete;
    RestoredValue& operator=(const RestoredValue&) = delete;

private:
    HKEY root;
    // key and name are stored as pointers, so the strings must outlive the guard. The slots pass
    // literals or the constants above.
    const wchar_t* key;
    const wchar_t* name;
    DWORD type = REG_SZ;
    std::optional<std::wstring> before;
};

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The helper program that holds the instance lock, beside this test.
QString LockHolder() {
    // tq_instance_lock.exe is expected in the same folder as this test executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tq_instance_lock.exe");
}

}  // namespace

class TestPlatformWindows : public QObject {
    Q_OBJECT

private slots:
    void programFilePathIsThisExecutable() {
        const QString path = FromUtf8(platform::ProgramFilePath());
        // The name is compared case-insensitively, since Windows file names ignore case.
        QVERIFY(path.endsWith(QStringLiteral("\\tst_platform.exe"), Qt::CaseInsensitive));
        QCOMPARE(QFileInfo(path).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    // The registry's Shell Folders value wins where its folder exists; otherwise the User
    // Shell Folders value is used with its leading %NAME% expanded.
    void dataFoldersFromTheRegistry_data() {
        QTest::addColumn<bool>("shellFolderExists");
        QTest::addColumn<QString>("userShellFolder");
        QTest::addColumn<QString>("expected");  // {root}: the test's folder; {var}: TQ_TEST_ROOT
        QTest::newRow("Shell Folders names an existing folder")
            << true << QStringLiteral("%TQ_TEST_ROOT%\\elsewhere")
            << QStringLiteral("{root}\\shell");
        QTest::newRow("missing folder: User Shell Folders, expanded")
            << false << QStringLiteral("%TQ_TEST_ROOT%\\Roaming")
            << QStringLiteral("{var}\\Roaming");
        QTest::newRow("missing folder: a value without a reference as it is")
            << false << QStringLiteral("{root}\\plain") << QStringLiteral("{root}\\plain");
    }

    void dataFoldersFromTheRegistry() {
        QFETCH(bool, shellFolderExists);
        QFETCH(QString, userShellFolder);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Native separators make the paths backslash-separated, the form the platform layer
        // returns.
        const QString root = QDir::toNativeSeparators(dir.path());
        const QString variable = root + QStringLiteral("\\from-variable");
        const QString shell = root + QStringLiteral("\\shell");
        if (shellFolderExists) {
            QVERIFY(QDir().mkpath(shell));
        }
        // fill replaces {root} with the temporary folder and {var} with the value of TQ_TEST_ROOT.
        auto fill = [&](QString text) {
            return text.replace(QStringLiteral("{root}"), root)
                .replace(QStringLiteral("{var}"), variable);
        };
        ScopedEnvironment env;
        env.set("TQ_TEST_ROOT", variable);

        // HKEY_CURRENT_USER's AppData feeds the user root, and HKEY_LOCAL_MACHINE's Common AppData
        // feeds the common root.
        for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            const wchar_t* name = hive == HKEY_CURRENT_USER ? L"AppData" : L"Common AppData";
            // The guards live inside the loop body, so each hive's values are restored at the end
            // of their own iteration.
            RestoredValue shellValue(hive, kShellFolders, name);
            RestoredValue userShellValue(hive, kUserShellFolders, name);
            // Shell Folders always names shell, but that folder exists only in the first row.
            QVERIFY(WriteText(hive, kShellFolders, name, shell.toStdWString()));
            QVERIFY(WriteText(hive, kUserShellFolders, name, fill(userShellFolder).toStdWString(),
                              REG_EXPAND_SZ));

            const platform::DataRootSource source = hive == HKEY_CURRENT_USER
                                                        ? platform::UserDataRootSource()
                                                        : platform::CommonDataRootSource();
            QCOMPARE(FromUtf8(source.primary), shell);
            // Read as stored: the expansion of its first reference is the caller's.
            QCOMPARE(FromUtf8(source.fallback), fill(userShellFolder));

            const DataFolders folders =
                DeriveDataFolders(QCoreApplication::applicationFilePath(), false);
            const QString folder = hive == HKEY_CURRENT_USER ? folders.user : folders.common;
            QCOMPARE(folder, fill(expected) + QStringLiteral("\\Tallowquince\\"));
        }
    }

    void missingRegistryValuesGiveEmptyTexts() {
        RestoredValue shellValue(HKEY_CURRENT_USER, kShellFolders, L"AppData");
        RestoredValue userShellValue(HKEY_CURRENT_USER, kUserShellFolders, L"AppData");
        // With the primary value gone, only the numeric fallback below remains.
        DeleteValue(HKEY_CURRENT_USER, kShellFolders, L"AppData");
        // Not text: unreadable for this purpose.
        const DWORD number = 7;
        QCOMPARE(::RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, L"AppData", REG_DWORD,
                                   &number, sizeof number),
                 ERROR_SUCCESS);
        // Both a missing value and a value that is not text give an empty string.
        const platform::DataRootSource source = platform::UserDataRootSource();
        QCOMPARE(source.primary, std::string());
        QCOMPARE(source.fallback, std::string());
    }

    // Autostart is the per-user Run value "Tallowquince" holding the quoted program path.
    void autostartIsTheRunValue() {
        RestoredValue run(HKEY_CURRENT_USER, kRunKey, L"Tallowquince");
        // Deleting the value first makes the slot start from "off" whatever the machine had.
        DeleteValue(HKEY_CURRENT_USER, kRunKey, L"Tallowquince");
        QCOMPARE(platform::ReadAutostart().enabled, false);
        QCOMPARE(platform::ReadAutostart().error, std::string());

        // The path includes spaces and bytes beyond ASCII, given as UTF-8.
        const std::string program = "C:\\Program Files\\Tallowquince \xC3\xA4\\tallowquince.exe";
        QCOMPARE(platform::WriteAutostart(true, program), std::string());
        DWORD type = 0;
        // The value holds the UTF-8 path converted to wide text and wrapped in double quotes.
        QCOMPARE(ReadValue(HKEY_CURRENT_USER, kRunKey, L"Tallowquince", &type),
                 std::optional<std::wstring>(
                     L"\"" + QString::fromStdString(program).toStdWString() + L"\""));
        // It is stored as plain REG_SZ, not as expandable text.
        QCOMPARE(type, DWORD(REG_SZ));
        QCOMPARE(platform::ReadAutostart().enabled, true);

        QCOMPARE(platform::WriteAutostart(false, program), std::string());
        QCOMPARE(ReadValue(HKEY_CURRENT_USER, kRunKey, L"Tallowquince"), std::nullopt);
        QCOMPARE(platform::ReadAutostart().enabled, false);
        // Switching off what is off is no error.
        QCOMPARE(platform::WriteAutostart(false, program), std::string());
    }

    void autostartValueOfAnotherTypeIsAnError() {
        RestoredValue run(HKEY_CURRENT_USER, kRunKey, L"Tallowquince");
        const DWORD number = 1;
        // A numeric value under the same name must read as off, together with an error text.
        QCOMPARE(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tallowquince", REG_DWORD, &number,
                                   sizeof number),
                 ERROR_SUCCESS);
        const platform::AutostartState state = platform::ReadAutostart();
        QCOMPARE(state.enabled, false);
        QVERIFY(!state.error.empty());
    }

    // The named mutex keeps a second process out while the first one lives, and is free again
    // when it has ended, however it ended.
    void instanceLockHeldByAnotherProcess() {
        // A fresh UUID in the name keeps this run clear of any other holder of a similarly named
        // lock.
        const QString name =
            QStringLiteral("Tallowquince_TEST_") + QUuid::createUuid().toString(QUuid::Id128);
        QProcess holder;
        holder.start(LockHolder(), {name});
        QVERIFY2(holder.waitForStarted(20000), qPrintable(holder.errorString()));
        // The helper prints "held" only after taking the lock, so waiting for that line orders the
        // calls that follow.
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        // This process is refused, and so is a second helper, which prints "refused" and exits
        // with 3.
        QCOMPARE(platform::AcquireInstanceLock(name.toStdString()), false);
        QProcess second;
        second.start(LockHolder(), {name});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("refused"));
        QCOMPARE(second.exitCode(), 3);

        holder.kill();  // the system releases the mutex of a process that did not
        QVERIFY(holder.waitForFinished(20000));
        // Once the holder has ended, the lock is free for this process.
        QCOMPARE(platform::AcquireInstanceLock(name.toStdString()), true);
        // This process holds it now: another is refused.
        QProcess third;
        third.start(LockHolder(), {name});
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 3);
    }

    void regularFilesOnly_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a file") << QStringLiteral("file") << true;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
        QTest::newRow("the NUL device") << QStringLiteral("NUL") << false;
        QTest::newRow("a missing file") << QStringLiteral("missing") << false;
    }

    void regularFilesOnly() {
        QFETCH(QString, which);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        // The file holds exactly four bytes, which is the count the read below must return.
        QFile file(dir.filePath(QStringLiteral("photo.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        const QString path = which == u"file"     ? file.fileName()
                             : which == u"folder" ? dir.path()
                             : which == u"NUL"    ? QStringLiteral("NUL")
                                                  : dir.filePath(QStringLiteral("none.jpg"));
        // OpenRegularFile returns a C runtime descriptor, closed with _close below, or a negative
        // value when the path is refused.
        const int fd = platform::OpenRegularFile(QDir::toNativeSeparators(path).toStdString());
        QCOMPARE(fd >= 0, opens);
        if (fd >= 0) {
            char buffer[8] = {};
            // The read asks for 8 bytes but must get 4, the whole file.
            QCOMPARE(::_read(fd, buffer, sizeof buffer), 4);
            ::_close(fd);
        }
    }

    void folderIdentity() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
        // The folder identity is an optional: a and b/.. must compare equal, while b differs.
        const auto a = platform::IdentifyFolder(
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("a"))).toStdString());
        const auto again = platform::IdentifyFolder(
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("a/b/.."))).toStdString());
        const auto b = platform::IdentifyFolder(
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("a/b"))).toStdString());
        QVERIFY(a && again && b);
        QCOMPARE(*a, *again);
        QVERIFY(!(*a == *b));
        // A path that does not exist gives no identity.
        QCOMPARE(platform::IdentifyFolder(
                     QDir::toNativeSeparators(dir.filePath(QStringLiteral("none"))).toStdString()),
                 std::nullopt);
    }

    // The code pages that skin descriptions written on Windows declare; the text as UTF-8.
    void codePages_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        // A null text means decoding must fail. The empty but non-null text in the "no bytes" row
        // means empty input decodes to an empty result.
        QTest::addColumn<QString>("text");  // null: not decoded
        QTest::newRow("windows-1252")
            << QByteArray("windows-1252") << QByteArray("\x80 Gr\xF6\xDF\x85")
            << QStringLiteral("€ Größ…");
        QTest::newRow("name in capitals, Cyrillic")
            << QByteArray("WINDOWS-1251") << QByteArray("\xC4\xF3\xE1") << QStringLiteral("Дуб");
        QTest::newRow("cp number") << QByteArray("cp1250")
                                   << QByteArray(
                                          "\xB3\xF3"
                                          "d\x9F")
                                   << QStringLiteral("łódź");
        QTest::newRow("ISO 8859-2") << QByteArray("iso-8859-2")
                                    << QByteArray(
                                           "\xB3\xF3"
                                           "d\xBC")
                                    << QStringLiteral("łódź");
        QTest::newRow("Shift JIS")
            << QByteArray("Shift_JIS") << QByteArray("\x93\xFA\x96\x7B") << QStringLiteral("日本");
        QTest::newRow("no bytes") << QByteArray("windows-1252") << QByteArray()
                                  << QStringLiteral("");
        // A lone byte that starts a double-byte sequence cannot be decoded.
        QTest::newRow("invalid double-byte sequence")
            << QByteArray("shift_jis") << QByteArray("\x93") << QString();
        // Unknown names, and numbers or ISO parts outside the known range, all give no result.
        QTest::newRow("unknown name")
            << QByteArray("x-no-such-page") << QByteArray("a") << QString();
        QTest::newRow("number beyond the code pages")
            << QByteArray("windows-99999") << QByteArray("a") << QString();
        QTest::newRow("ISO 8859 part beyond 16")
            << QByteArray("iso-8859-17") << QByteArray("a") << QString();
    }
    void codePages() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const auto decoded = platform::DecodeCodePage(encoding.toStdString(), bytes.toStdString());
        // The result is present exactly when the row expects non-null text, and it is compared
        // after conversion from UTF-8.
        QCOMPARE(decoded.has_value(), !text.isNull());
        if (decoded) {
            QCOMPARE(QString::fromStdString(*decoded), text);
        }
    }
};

// The test runs under a QCoreApplication, which the application path and QProcess calls above rely
// on.
QTEST_GUILESS_MAIN(TestPlatformWindows)
#include "tst_platform_windows.moc"
