/*
 * Tests the application object with a real TApplication running its event loop. One test posts two
 * events to a handler that throws, then checks that both were delivered and checks the
 * application's name and quit setting. On Unix, the other test starts the built program as a child
 * process with its own temporary, data and config folders. It waits until the child has made its
 * folders, then sends it a termination signal. It checks that the child exits normally with code 0
 * and has removed its private temporary folder.
 */
#include "app/TApplication.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#endif
#include <stdexcept>

namespace {

// Throws from its event handler, as a faulty handler of the program might.
class Thrower : public QObject {
public:
    // Incremented before the throw, so each delivered event is counted even though its handler
    // fails.
    int events = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++events;
            throw std::runtime_error("handler failed");
        }
        // Events other than User go to the base handler, so the object's ordinary events still
        // work.
        return QObject::event(e);
    }
};

#ifdef Q_OS_UNIX
// Only folders whose names start with TQTemp- count, hidden ones included. The count shows whether
// the child's private temporary folder exists.
QStringList TempFolders(const QString& tmp) {
    return QDir(tmp).entryList({"TQTemp-*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}
#endif

}  // namespace

class TestApp : public QObject {
    Q_OBJECT

private slots:
    void exceptionsInHandlersAreDropped() {
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // Both posted events are handled in this one call. A count of 2 shows that the first
        // exception did not stop the delivery of the second.
        QCoreApplication::processEvents();
        QCOMPARE(thrower.events, 2);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tallowquince"));
        QVERIFY(!qApp->quitOnLastWindowClosed());
    }

    // Windows asks a program to end through its session messages, which tst_mainform covers.
    void signalsEndTheRunInOrder_data() {
        QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
    }
    void signalsEndTheRunInOrder() {
#ifndef Q_OS_UNIX
        QSKIP("Unix signals");
#else
        QFETCH(int, signal);
        QTemporaryDir tmp, data, config;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child program run with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Pointing TMPDIR and the XDG folders at fresh folders means the checks below see only
        // what this child made.
        env.insert("TMPDIR", tmp.path());
        env.insert("XDG_DATA_HOME", data.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TQ_PROGRAM), {});
        QVERIFY(program.waitForStarted());

        // The run is up once its data folders and private temporary folder exist.
        QTRY_COMPARE_WITH_TIMEOUT(TempFolders(tmp.path()).size(), 1, 20000);
        QVERIFY(QFileInfo(data.path() + "/Tallowquince/Skins").isDir());
        QVERIFY(QFileInfo(data.path() + "/Tallowquince/Locales").isDir());
        QVERIFY(QFileInfo(config.path() + "/Tallowquince").isDir());
        // The short wait, followed by the running check, shows that the child stayed up after
        // start-up rather than ending on its own.
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), signal);
        // Each signal must lead to a normal exit with code 0 within 20 s, not a crash or a kill.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // An empty list shows that the child removed its private temporary folder before it
        // exited.
        QCOMPARE(TempFolders(tmp.path()), QStringList());
#endif
    }
};

int main(int argc, char** argv) {
    // The application object must exist before the tests run, because they post events to its loop
    // and read its name.
    TApplication app(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app.moc"
