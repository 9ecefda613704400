/*
 * Checks that SettingsAutosave waits for changes to settle before writing. init points
 * SettingsFile into a fresh folder and resets Settings, Extras and a FakeFrame whose skin is Oak.
 * Each test alters the frame or the globals, calls Changed, then watches the saved signal and the
 * written files. The constructor's two numbers set the quiet delay and the longest delay, in ms.
 * Writes that would not change a file do not happen, and the settings and extras files are written
 * separately.
 */
#include "FakeFrame.h"
#include "core/GlobalsUnit.h"
#include "core/SettingsAutosave.h"
#include "core/SettingsUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestSettingsAutosave : public QObject {
    Q_OBJECT

private:
    // Built again for each test, so every test writes into an empty folder.
    std::optional<QTemporaryDir> dir;
    // Holds the real SettingsFile path so cleanup can put it back.
    QString savedSettingsFile;
    // Shared by all tests, reset in init, and passed to each autosave object being tested.
    FakeFrame frame;

    // Returns the text after key= on the first line that starts with it. Lines are split at \n and
    // trimmed, which drops the \r. The result is empty when no line matches.
    QString savedLine(const char* key) const {
        for (const QByteArray& line : ReadFile(SettingsFile).split('\n')) {
            if (line.startsWith(QByteArray(key) + '=')) {
                return QString::fromLocal8Bit(line.trimmed().mid(qstrlen(key) + 1));
            }
        }
        return {};
    }

    // Moves the frame one pixel at a time, as a drag does, every `gap` ms.
    void drag(int steps, int gap, SettingsAutosave& autosave) {
        for (int i = 0; i < steps; ++i) {
            frame.position += QPoint(1, 1);
            // Changed is called after each step, as a frame reports each move.
            autosave.Changed();
            QTest::qWait(gap);
        }
    }

private slots:
    void init() {
        dir.emplace();
        savedSettingsFile = SettingsFile;
        SettingsFile = dir->path() + "/user/Tallowquince.TQSettings";
        QDir().mkpath(dir->path() + "/user");
        Settings = TSettings{};
        Extras = TExtras{};
        frame = FakeFrame{};
        frame.skin = "Oak";
    }
    void cleanup() {
        SettingsFile = savedSettingsFile;
        Settings = TSettings{};
        Extras = TExtras{};
        dir.reset();
    }

    void aChangeIsSavedWithinTwoSeconds() {
        SettingsAutosave autosave(frame);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        QElapsedTimer clock;
        clock.start();
        frame.position = {321, 654};
        Settings.transparency = 99;
        autosave.Changed();
        // Nothing is written at the moment of the change.
        QVERIFY(!QFileInfo::exists(SettingsFile));
        // The 2.5 s allowed covers the default quiet delay plus some slack.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 2500);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= SettingsAutosave::QuietDelay * 95 / 100,
                 "written before it settled");
        // The whole file matches what SettingsFileText makes for the frame as it is now.
        QCOMPARE(ReadFile(SettingsFile), SettingsFileText(frame));
        QCOMPARE(savedLine("x"), QStringLiteral("321"));
        QCOMPARE(savedLine("transparency"), QStringLiteral("99"));
    }

    void aDragIsOneWriteOnceItSettles() {
        SettingsAutosave autosave(frame, 400, 10000);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        // Moves 20 ms apart never leave the 400 ms quiet delay free to pass.
        drag(30, 20, autosave);
        QCOMPARE(saved.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 3000);
        // Thirty one-pixel steps end at 230, and only that final position is written.
        QCOMPARE(savedLine("x"), QStringLiteral("230"));
        QCOMPARE(savedLine("y"), QStringLiteral("230"));
        // No second write follows once nothing changes.
        QTest::qWait(800);
        QCOMPARE(saved.count(), 1);
    }

    void changesThatGoOnAreSavedAtTheLatestAfterTheLongestDelay() {
        SettingsAutosave autosave(frame, 400, 800);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        drag(100, 25, autosave);  // at least 2.5 s without a quiet moment
        // With an 800 ms longest delay, about 2.5 s of constant change must give at least two
        // writes and at most five.
        QVERIFY2(saved.count() >= 2, qPrintable(QString::number(saved.count())));
        QVERIFY2(saved.count() <= 5, qPrintable(QString::number(saved.count())));
        // After the drag stops, the last position, x = 300, is written.
        QTRY_COMPARE_WITH_TIMEOUT(savedLine("x"), QStringLiteral("300"), 3000);
    }

    void nothingStoredChangedWritesNothing() {
        // The file already holds exactly what a save would write.
        WriteFile(SettingsFile, SettingsFileText(frame));
        const QDateTime before = QFileInfo(SettingsFile).lastModified();
        SettingsAutosave autosave(frame, 100, 200);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        autosave.Changed();
        QTest::qWait(500);
        QCOMPARE(saved.count(), 0);
        // The time stamp shows that the file was not written again.
        QCOMPARE(QFileInfo(SettingsFile).lastModified(), before);

        // A move there and back before the write is no change either.
        frame.position += QPoint(10, 0);
        autosave.Changed();
        frame.position -= QPoint(10, 0);
        autosave.Changed();
        QTest::qWait(500);
        QCOMPARE(saved.count(), 0);

        // Nor is a hover after a change was written: each file is written once for it.
        frame.position += QPoint(10, 0);
        Extras.fade = true;
        autosave.Changed();
        QTRY_COMPARE(saved.count(), 1);
        const QDateTime written = QFileInfo(SettingsFile).lastModified();
        const QDateTime extrasWritten = QFileInfo(ExtrasFile()).lastModified();
        // The 20 ms wait lets any later write show as a new time stamp.
        QTest::qWait(20);
        autosave.Changed();
        QTest::qWait(500);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(QFileInfo(SettingsFile).lastModified(), written);
        QCOMPARE(QFileInfo(ExtrasFile()).lastModified(), extrasWritten);
    }

    // Other programs read the settings file: a change of an extra leaves it untouched.
    void anExtraChangesOnlyTheExtrasFile() {
        const QByteArray settings = SettingsFileText(frame);
        WriteFile(SettingsFile, settings);
        WriteFile(ExtrasFile(), ExtrasFileText());
        const QDateTime before = QFileInfo(SettingsFile).lastModified();
        SettingsAutosave autosave(frame, 50, 100);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        QTest::qWait(20);  // a new write would show in the time stamp
        Extras.fade = true;
        autosave.Changed();
        QTRY_COMPARE(saved.count(), 1);
        // The extras file holds only the changed extra, in the same CRLF form as the settings
        // file.
        QCOMPARE(ReadFile(ExtrasFile()), QByteArray("fade=TRUE\r\n"));
        QCOMPARE(ReadFile(SettingsFile), settings);
        // The settings file keeps both its bytes and its time stamp.
        QCOMPARE(QFileInfo(SettingsFile).lastModified(), before);

        // And a change of a setting leaves the extras file.
        const QDateTime extrasBefore = QFileInfo(ExtrasFile()).lastModified();
        QTest::qWait(20);
        Settings.transparency = 99;
        autosave.Changed();
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(savedLine("transparency"), QStringLiteral("99"));
        // The extras file keeps its time stamp when only a setting changed.
        QCOMPARE(QFileInfo(ExtrasFile()).lastModified(), extrasBefore);
    }

    void aFailedWriteIsTriedAgainWithTheNextChange() {
        // The settings folder is a file: nothing can be written below it.
        QDir(dir->path()).rmdir("user");
        WriteFile(dir->path() + "/user", "not a folder");
        SettingsAutosave autosave(frame, 50, 100);
        QSignalSpy saved(&autosave, &SettingsAutosave::saved);
        frame.angle = 12.5;
        autosave.Changed();
        QTest::qWait(300);
        // A failed write sends no saved signal.
        QCOMPARE(saved.count(), 0);

        QFile::remove(dir->path() + "/user");
        QDir().mkpath(dir->path() + "/user");
        // Changed with nothing new retries the write that failed.
        autosave.Changed();
        QTRY_COMPARE(saved.count(), 1);
        // An angle of 12.5 is stored multiplied by 10,000,000, giving 125000000.
        QCOMPARE(savedLine("angle"), QStringLiteral("125000000"));
    }
};

QObject* NewTestSettingsAutosave() {
    // Returns a new instance to the caller.
    return new TestSettingsAutosave;
}
#include "tst_autosave.moc"
