/*
 * Checks the Linux platform layer against the real environment, real files, the process's own
 * memory and a real signal. Each slot of TestPlatform sets up what it needs, using environment
 * variables set through ScopedEnvironment and folders inside a QTemporaryDir, then compares what
 * the platform calls return or leave on disk. The slots ending in _data build a table, and QTest
 * runs the slot of the same name once per row, fetching each column by name. No call here releases
 * an instance lock, so a name that must be acquired is not reused within one folder.
 */
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Paths reach the platform layer as std::string; toStdString gives the QString's text as UTF-8.
std::string Native(const QString& s) {
    return s.toStdString();
}

}  // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // Both sides are made canonical, so links or relative parts in either path cannot cause a
    // mismatch.
    void programFilePathIsThisExecutable() {
        QCOMPARE(QFileInfo(QString::fromStdString(platform::ProgramFilePath())).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    // The primary roots are the XDG variables exactly as set. The fallbacks stay unexpanded %HOME%
    // templates, so their expansion is left to the caller.
    void dataRootsFollowXdg() {
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", QStringLiteral("/data/home"));
        env.set("XDG_CONFIG_HOME", QStringLiteral("/config/home"));
        QCOMPARE(platform::CommonDataRootSource().primary, std::string("/data/home"));
        QCOMPARE(platform::CommonDataRootSource().fallback, std::string("%HOME%/.local/share"));
        QCOMPARE(platform::UserDataRootSource().primary, std::string("/config/home"));
        QCOMPARE(platform::UserDataRootSource().fallback, std::string("%HOME%/.config"));
    }

    // IdentifyFolder's result tests as false when the folder cannot be identified, and compares
    // equal for the same folder however it is reached.
    void folderIdentityFollowsLinks() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/real/sub"));
        QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/alias"));
        const auto real = platform::IdentifyFolder(Native(dir.path() + "/real/"));
        QVERIFY(real);
        // The link and the real path name one folder, so their identities are equal.
        QCOMPARE(platform::IdentifyFolder(Native(dir.path() + "/alias/")), real);
        // Going down to sub and back up with .. lands on real again.
        QCOMPARE(platform::IdentifyFolder(Native(dir.path() + "/real/sub/..")), real);
        QVERIFY(platform::IdentifyFolder(Native(dir.path() + "/real/sub/")) != real);
        // Both a missing folder and an empty path give an empty result.
        QVERIFY(!platform::IdentifyFolder(Native(dir.path() + "/missing/")));
        QVERIFY(!platform::IdentifyFolder(""));
    }

    void autostart() {
        QTemporaryDir dir;
        ScopedEnvironment env;
        // Missing folders on the way are made.
        const QString config = dir.path() + "/config/home";
        env.set("XDG_CONFIG_HOME", config);
        const QString file = config + "/autostart/Tallowquince.desktop";

        // Before anything is written there is no entry file, and that reads as off without an
        // error.
        platform::AutostartState state = platform::ReadAutostart();
        QVERIFY(!state.enabled);
        QVERIFY(state.error.empty());

        // In the file, each quote inside the path appears as two backslashes and a quote, and the
        // whole path is wrapped in quotes. QVERIFY2 prints the entry if this fails.
        QCOMPARE(platform::WriteAutostart(true, "/opt/my \"frame\"/tallowquince"), std::string());
        const QByteArray entry = ReadFile(file);
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY2(entry.contains("Exec=\"/opt/my \\\\\"frame\\\\\"/tallowquince\"\n"),
                 entry.constData());
        state = platform::ReadAutostart();
        QVERIFY(state.enabled);
        // Written again over the entry, in the folder that now exists.
        QCOMPARE(platform::WriteAutostart(true, "/opt/other/tallowquince"), std::string());
        QVERIFY(ReadFile(file).contains("Exec=\"/opt/other/tallowquince\"\n"));

        // Switching off removes the file, and the program path argument plays no part.
        QCOMPARE(platform::WriteAutostart(false, "ignored"), std::string());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!platform::ReadAutostart().enabled);
        // Switching off what is already off is no error.
        QCOMPARE(platform::WriteAutostart(false, "ignored"), std::string());

        // An entry without an Exec line is off.
        WriteFile(file, "[Desktop Entry]\nName=Tallowquince\n");
        QVERIFY(!platform::ReadAutostart().enabled);
        // An Exec line with nothing after the equals sign also reads as off.
        WriteFile(file, "[Desktop Entry]\nExec=\n");
        QVERIFY(!platform::ReadAutostart().enabled);
    }

    // The error texts compared here are the system's messages for the failing call.
    void autostartErrors() {
        QTemporaryDir dir;
        ScopedEnvironment env;
        env.set("XDG_CONFIG_HOME", dir.path());
        // A folder where the entry should be cannot be read nor replaced.
        QVERIFY(QDir().mkpath(dir.path() + "/autostart/Tallowquince.desktop"));
        platform::AutostartState state = platform::ReadAutostart();
        QVERIFY(!state.enabled);
        QCOMPARE(state.error, std::string("Is a directory"));
        // Switching off must remove the entry, and that fails on a folder with the same message.
        QCOMPARE(platform::WriteAutostart(false, "x"), std::string("Is a directory"));
        // Switching on is checked only for some error, not for its text.
        QVERIFY(!platform::WriteAutostart(true, "/x").empty());

        // A file where the autostart folder should be.
        QTemporaryDir other;
        env.set("XDG_CONFIG_HOME", other.path());
        // The file named autostart stops the folder from being made, which gives "File exists".
        WriteFile(other.path() + "/autostart", "not a folder");
        QCOMPARE(platform::WriteAutostart(true, "/x"), std::string("File exists"));
        // A file where a folder above the autostart folder should be.
        env.set("XDG_CONFIG_HOME", other.path() + "/autostart");
        QCOMPARE(platform::WriteAutostart(true, "/x"), std::string("Not a directory"));
    }

    void instanceLock() {
        QTemporaryDir dir;
        ScopedEnvironment env;
        env.set("XDG_RUNTIME_DIR", dir.path());
        // With XDG_RUNTIME_DIR set, the lock is a file named exactly as given, directly in that
        // folder.
        QVERIFY(platform::AcquireInstanceLock("tq-test-lock"));
        QVERIFY(QFileInfo::exists(dir.path() + "/tq-test-lock"));
        // A second holder (a new open file description) is refused while the first lives.
        QVERIFY(!platform::AcquireInstanceLock("tq-test-lock"));
        // Locks with different names do not block each other.
        QVERIFY(platform::AcquireInstanceLock("tq-other-lock"));
    }

    // Never in the shared temporary folder, where another user could create the lock first
    // and so stop every start.
    void instanceLockLocation_data() {
        // The runtime column takes one of four values: private, unset, missing or shared.
        QTest::addColumn<QString>("runtime");  // the state of XDG_RUNTIME_DIR
        QTest::addColumn<bool>("cacheSet");    // XDG_CACHE_HOME set, else HOME
        QTest::addColumn<QString>("folder");   // where the lock lies, below the scratch folder
        // Only a usable runtime folder holds the lock directly, with no host name suffix.
        QTest::newRow("the session's runtime folder") << "private" << true << "runtime/";
        QTest::newRow("no runtime folder: the cache folder")
            << "unset" << true << "cache/Tallowquince/";
        QTest::newRow("no runtime folder, no cache folder set: ~/.cache")
            << "unset" << false << "home/.cache/Tallowquince/";
        QTest::newRow("a runtime folder that does not exist")
            << "missing" << true << "cache/Tallowquince/";
        QTest::newRow("a runtime folder that others may write to")
            << "shared" << true << "cache/Tallowquince/";
    }
    // tmp is given as TMPDIR so that the check at the end can show the lock was never placed
    // there.
    void instanceLockLocation() {
        QFETCH(QString, runtime);
        QFETCH(bool, cacheSet);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QVERIFY(QDir().mkpath(root + "runtime") && QDir().mkpath(root + "tmp"));
        if (runtime == u"shared") {
            // Mode 01777 makes the runtime folder writable by everyone, with the sticky bit set,
            // and such a folder must be passed over.
            QCOMPARE(::chmod(QFile::encodeName(root + "runtime").constData(), 01777), 0);
        }
        ScopedEnvironment env;
        env.set("TMPDIR", root + "tmp");
        env.set("HOME", root + "home");
        if (runtime == u"unset") {
            env.unset("XDG_RUNTIME_DIR");
        } else {
            // The missing case points at root/gone, which is never created.
            env.set("XDG_RUNTIME_DIR", root + (runtime == u"missing" ? "gone" : "runtime"));
        }
        if (cacheSet) {
            env.set("XDG_CACHE_HOME", root + "cache");
        } else {
            env.unset("XDG_CACHE_HOME");
        }
        // Each lock name comes from the row's tag, cut to its first 20 characters. For the first
        // row that gives "tq-lock-the session's runtim".
        const std::string name = "tq-lock-" + std::string(QTest::currentDataTag()).substr(0, 20);
        QVERIFY(platform::AcquireInstanceLock(name));
        // Outside the runtime folder, "-" and the host name are appended. For the second row the
        // lock is cache/Tallowquince/tq-lock-no runtime folder: t-<host>.
        const QString suffix =
            folder.startsWith(u"runtime") ? "" : "-" + QSysInfo::machineHostName();
        const QString lock = root + folder + QString::fromStdString(name) + suffix;
        QVERIFY2(QFileInfo(lock).isFile(), qPrintable(lock));
        // The lock file must grant other users neither read nor write.
        QCOMPARE(QFileInfo(lock).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(QDir(root + "tmp").isEmpty());
        // A second acquisition of the same name in this process is refused.
        QVERIFY(!platform::AcquireInstanceLock(name));
    }

    // Only a regular file of this user's, and no link, serves as the lock.
    void instanceLockRefusesWhatItFinds_data() {
        QTest::addColumn<QString>("found");
        QTest::newRow("a link to a file elsewhere") << "link";
        QTest::newRow("a link to nowhere") << "dangling";
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file of another user") << "foreign";
    }
    // Each row places something other than a plain file of this user's at the lock's path, then
    // expects refusal without side effects.
    void instanceLockRefusesWhatItFinds() {
        QFETCH(QString, found);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QVERIFY(QDir().mkpath(root + "runtime"));
        ScopedEnvironment env;
        env.set("XDG_RUNTIME_DIR", root + "runtime");
        const QString lock = root + "runtime/tq-found";
        const QByteArray native = QFile::encodeName(lock);
        if (found == u"link") {
            WriteFile(root + "target", "kept");
            QVERIFY(QFile::link(root + "target", lock));
        } else if (found == u"dangling") {
            QVERIFY(QFile::link(root + "created", lock));
        } else if (found == u"pipe") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (found == u"folder") {
            QVERIFY(QDir().mkpath(lock));
        } else {
            // chown to another owner needs root, so the foreign row is skipped for other users.
            if (::geteuid() != 0) {
                QSKIP("Only root can give a file to another user");
            }
            WriteFile(lock, "");
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        }
        QVERIFY(!platform::AcquireInstanceLock("tq-found"));
        // For the link row the target must still hold "kept", so the lock did not write through
        // the link. Every other row expects an empty result.
        QCOMPARE(ReadFile(root + "target"), found == u"link" ? QByteArray("kept") : QByteArray());
        // The dangling link's target must not have been created through the link.
        QVERIFY(!QFileInfo::exists(root + "created"));
    }

    void trimmingHandsBackWhatTheProcessGrew() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The sanitizer's allocator keeps its own free memory");
#endif
        // The second field of /proc/self/statm is the resident size in pages. For example, 5000
        // pages of 4096 bytes give 20000 KiB.
        const auto resident = [] {
            QFile statm(QStringLiteral("/proc/self/statm"));
            const QList<QByteArray> fields =
                statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ') : QList<QByteArray>();
            return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE) / 1024;  // KiB
        };
        // Blocks below the allocator's mapping threshold come from its heap, which keeps them
        // when they are freed below a block still in use (the one returned).
        const auto churn = [](int kib) {
            std::vector<std::unique_ptr<char[]>> blocks;
            // The loop makes kib / 64 blocks of 64 KiB, so churn(64 * 1024) makes 1024 blocks,
            // which is 64 MiB.
            for (int i = 0; i < kib / 64; ++i) {
                blocks.emplace_back(new char[64 * 1024]);
                // memset writes every page, so each block really becomes resident.
                std::memset(blocks.back().get(), i, 64 * 1024);
            }
            // Only the last block survives. The rest are freed when the vector is destroyed, below
            // this block, which is still in use.
            return std::move(blocks.back());
        };
        // Trimming first keeps free memory left by earlier slots out of the baseline.
        platform::TrimWorkingSet();
        const qint64 start = resident();
        const auto kept = churn(64 * 1024);
        const qint64 grown = resident();
        // Of the 64 MiB churned, more than 48 MiB must show up as resident growth.
        QVERIFY2(grown - start > 48 * 1024, qPrintable(QString::number(grown - start)));
        platform::TrimWorkingSet();
        const qint64 trimmed = resident();
        // The trim must give more than 48 MiB of that back, although a block above it is still
        // held.
        QVERIFY2(grown - trimmed > 48 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(grown).arg(trimmed)));

        // What a refresh frees and the next one takes again stays.
        const auto keptToo = churn(2 * 1024);
        const qint64 refreshed = resident();
        platform::TrimWorkingSet();
        // The 2 MiB churn is already freed when the trim runs. Resident size may still drop by at
        // most 512 KiB.
        QVERIFY2(resident() > refreshed - 512,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(refreshed).arg(resident())));
    }

    void terminationRequests() {
        const int fd = platform::TerminationRequestDescriptor();
        QVERIFY(fd >= 0);
        // Repeated calls return the same descriptor.
        QCOMPARE(platform::TerminationRequestDescriptor(), fd);
        pollfd p{fd, POLLIN, 0};
        // A timeout of 0 polls without waiting: nothing is readable before a request.
        QCOMPARE(::poll(&p, 1, 0), 0);
        // SIGTERM must mark the descriptor readable within 1000 ms rather than end the test
        // process.
        std::raise(SIGTERM);
        QCOMPARE(::poll(&p, 1, 1000), 1);
        // Acknowledging must make the descriptor unreadable again.
        platform::AcknowledgeTerminationRequest();
        QCOMPARE(::poll(&p, 1, 0), 0);
    }
};

// The generated main runs the slots under a QCoreApplication without a GUI. applicationFilePath at
// the top relies on that application object.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
