/*
 * Drives the main form against a scratch folder. Before each test, init points the skins, locales,
 * temporary and settings globals below a fresh temporary folder and resets Settings. A test copies
 * in the bundled skins when it needs them, builds a TMainForm and calls CreateTimerTimer to run
 * start-up at once. The tests check the tray icon, the menu items, the timers, the photo frame and
 * the settings file. They cover single-file and folder modes, refusals without skins or as a
 * second copy, shutdown and session end, menu commands, modal options dialogs and update checks.
 * MessageRecorder catches message boxes, and a QSignalSpy on closed counts how often the run
 * ended.
 */
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "platform/Platform.h"
#include "skins/SkinsUnit.h"
#include "support/TestSupport.h"
#include "ui/OptionsFormUnit.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class TestMainForm : public QObject {
    Q_OBJECT

private:
    // Built again for each test by init and dropped by cleanup, so every test starts with an empty
    // scratch folder.
    std::optional<QTemporaryDir> temp;
    // Emplaced in init before any variable is set, and reset in cleanup, so its changes last for
    // one test.
    std::optional<ScopedEnvironment> env;

    // Copies each file of the shipped Skins folder into this test's SkinsFolder. A test that skips
    // this call starts with no skins at all.
    void useBundledSkins() {
        for (const QString& name : QDir(TQ_DIST_DIR "/Skins").entryList(QDir::Files)) {
            QFile::copy(TQ_DIST_DIR "/Skins/" + name, SkinsFolder + name);
        }
    }
    void writeSettings(const QByteArray& text) { WriteFile(SettingsFile, text); }

private slots:
    void init() {
        temp.emplace();
        env.emplace();
        // Each run holds its own instance lock.
        env->set("XDG_RUNTIME_DIR", temp->path());
        // Every data folder and the settings file lie below this root, so removing temp in cleanup
        // removes everything the test wrote.
        const QString root = temp->path() + "/";
        ShippedDataFolder = QStringLiteral(TQ_DIST_DIR "/");
        SkinsFolder = root + "Skins/";
        LocalesFolder = root + "Locales/";
        // The temporary folder is named here, not made by SetUpGlobals, so the tests can check
        // that shutdown removes it.
        TempFolder = root + "TQTemp-test/";
        SettingsFile = root + "Tallowquince.TQSettings";
        QDir().mkpath(SkinsFolder);
        QDir().mkpath(TempFolder);
        // Settings go back to their defaults before the photo folder is pointed at the shipped
        // data, so no value carries over from an earlier test.
        Settings = TSettings{};
        Settings.folder = ShippedDataFolder;
    }
    void cleanup() {
        // Settings are reset before the environment and the scratch folder are dropped, the
        // reverse of the order in init.
        Settings = TSettings{};
        env.reset();
        temp.reset();
    }

    void startsInSingleFileMode() {
        useBundledSkins();
        TMainForm main;
        QVERIFY(main.TrayIcon->isVisible());
        QCOMPARE(main.TrayIcon->toolTip(), u"Tallowquince"_s);
        QVERIFY(!main.TrayIcon->contextMenu());
        // Called directly, the start-up step runs at once, so the checks below see its results.
        main.CreateTimerTimer();
        TPhotoForm* frame = main.PhotoForm();
        QVERIFY(frame && frame->isVisible());
        QVERIFY(frame->SettingsLoaded);
        QVERIFY(main.TrayTimer->isActive());
        QVERIFY(main.UpdateTimer->isActive());
        QCOMPARE(main.UpdateTimer->interval(), 2000);
        // With a single file the photo timer stays stopped, although its interval is already set
        // to 60000 ms.
        QVERIFY(!frame->RenderTimer->isActive());
        QCOMPARE(frame->RenderTimer->interval(), 60000);
        QVERIFY(main.Files()->OrderedList.empty());
        QCOMPARE(frame->GetSkinName(), main.Skins().SkinList().front().name);
        // With no settings file, the file shown is the shipped sample photo.
        QCOMPARE(Settings.file, ShippedDataFolder + "sample.jpg");
        // The context menu is attached after start-up returns, so this check retries until it is
        // there.
        QTRY_VERIFY(main.TrayIcon->contextMenu() == main.MainPopupMenu);
        main.MainPopupMenuPopup();
        // A single file has no previous or next photo, so both items are disabled.
        QVERIFY(!main.nPrev->isEnabled());
        QVERIFY(!main.nNext->isEnabled());
        QVERIFY(main.nSOT->isChecked());
        QCOMPARE(main.Noptions->text(), u"Tallowquince Options..."_s);
        QCOMPARE(main.MainPopupMenu->defaultAction(), main.Noptions);
        QCOMPARE(main.nFixPos->text(), u"Fix Position"_s);
    }

    void startsInFolderMode() {
        useBundledSkins();
        QDir().mkpath(temp->path() + "/photos");
        // The two copies differ in the case of their extension. Both must be listed, which gives
        // the size of 2 checked below.
        QFile::copy(ShippedDataFolder + "sample.jpg", temp->path() + "/photos/a.jpg");
        QFile::copy(ShippedDataFolder + "sample.jpg", temp->path() + "/photos/b.JPG");
        // Every number present, so that the load reaches the photo source and the position.
        writeSettings(
            "skin=Walnut\r\nlocale=English (American) DEFAULT\r\ntransparency=255\r\n"
            "hovertransparency=255\r\nscale=5000000\r\nangle=0\r\nzoom=0\r\noptDX=0\r\n"
            "optDY=0\r\nmodefile=FALSE\r\nskip=FALSE\r\nx=10\r\ny=20\r\nfolder=" +
            temp->path().toUtf8() + "/photos\r\n");
        TMainForm main;
        main.CreateTimerTimer();
        QCOMPARE(main.PhotoForm()->GetSkinName(), u"Walnut"_s);
        QCOMPARE(main.PhotoForm()->pos(), QPoint(10, 20));
        QVERIFY(main.PhotoForm()->RenderTimer->isActive());
        // The frame shows before the folder is scanned; its first photo follows the list.
        QVERIFY(main.PhotoForm()->isVisible());
        // The folder scan is still running after start-up returns. The next check waits for the
        // first photo to follow it.
        QVERIFY(main.Files()->ListPending());
        QTRY_VERIFY(!main.PhotoForm()->PhotoPending());
        QCOMPARE(int(main.Files()->OrderedList.size()), 2);
        QCOMPARE(main.Files()->CurrentIndex, 1);  // the first showing's step, taken on the list
        // The index points into the shuffled list when random is set, and into the ordered list
        // otherwise, so the expected photo is taken from the list in use.
        const auto& active =
            Settings.random ? main.Files()->ShuffledList : main.Files()->OrderedList;
        QCOMPARE(main.PhotoForm()->ShownPhoto(), active[1].path);
        main.MainPopupMenuPopup();
        QVERIFY(main.nPrev->isEnabled() && main.nNext->isEnabled());
        // The tray's "Open Photo", right below "Next Photo", opens the photo shown.
        const QList<QAction*> items = main.MainPopupMenu->actions();
        QCOMPARE(items.indexOf(main.nOpenPhoto), items.indexOf(main.nNext) + 1);
        QCOMPARE(main.nOpenPhoto->text(), u"Open Photo"_s);
        QStringList opened;
        // The opener is swapped for one that records the path. The previous opener is put back
        // before the check, so a failing check leaves no stub behind.
        const FileOpener previous = SetFileOpener([&opened](const QString& path) {
            opened << path;
            return true;
        });
        main.nOpenPhoto->trigger();
        SetFileOpener(previous);
        QCOMPARE(opened, QStringList{main.PhotoForm()->ShownPhoto()});

        // Next restarts the photo timer: the following change comes a full period later.
        main.PhotoForm()->RenderTimer->setInterval(400);
        main.PhotoForm()->RenderTimer->start();
        // After 250 ms of a 400 ms period, about 150 ms would remain. More than 300 ms after Next
        // shows that Next restarted the timer.
        QTest::qWait(250);
        main.nNextClick();
        QVERIFY(main.PhotoForm()->RenderTimer->isActive());
        QVERIFY(main.PhotoForm()->RenderTimer->remainingTime() > 300);
    }

    void aSavedClickThroughIsNotAppliedWithoutATray() {
        useBundledSkins();
        // The file saves click-through as TRUE. The form must drop that setting without a tray and
        // still apply the other values.
        writeSettings(
            "skin=Walnut\r\nlocale=English (American) DEFAULT\r\ntransparency=255\r\n"
            "hovertransparency=255\r\nscale=5000000\r\nangle=0\r\nzoom=0\r\n"
            "optDX=0\r\noptDY=0\r\nclickthrough=TRUE\r\nx=10\r\ny=20\r\n");
        TMainForm main;
        main.CreateTimerTimer();
        QVERIFY(!main.TrayAvailable());
        QVERIFY(!Settings.clickthrough);
        // The frame's window does not ignore input, so clicks still reach the frame.
        QVERIFY(!main.PhotoForm()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        QCOMPARE(main.PhotoForm()->pos(), QPoint(10, 20));  // the rest of the file was read
    }

    void refusesWithoutSkins() {
        // No skins are copied, so start-up must refuse.
        MessageRecorder recorder;
        TMainForm main;
        QSignalSpy closed(&main, &TMainForm::closed);
        main.CreateTimerTimer();
        // Start-up ends the run once and shows exactly one error box.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(
            recorder.messages[0].text,
            u"No Skins available.\r\nPlease download and install Skins in order to use Tallowquince."_s);
        // The frame is never shown and settings are never loaded, since start-up stops before
        // either.
        QVERIFY(!main.PhotoForm()->isVisible());
        QVERIFY(!main.PhotoForm()->SettingsLoaded);
        QVERIFY(!main.TrayTimer->isActive());
    }

    void refusesASecondCopy() {
        useBundledSkins();
        writeSettings("skin=Walnut\r\n");
        const QByteArray before = ReadFile(SettingsFile);
        // Taking the lock under the form's own name first makes the form act as a second copy.
        QVERIFY(platform::AcquireInstanceLock(InstanceMutexName.toStdString()));
        MessageRecorder recorder;
        {
            TMainForm main;
            QSignalSpy closed(&main, &TMainForm::closed);
            main.CreateTimerTimer();
            QCOMPARE(closed.size(), 1);
            QCOMPARE(recorder.messages.size(), 1);
            QCOMPARE(recorder.messages[0].text, u"Tallowquince is already running!"_s);
            // It loaded its settings and its skin, but shows nothing and saves nothing.
            QCOMPARE(main.PhotoForm()->GetSkinName(), u"Walnut"_s);
            QVERIFY(!main.PhotoForm()->isVisible());
        }
        // The file's bytes match those read before start-up, so the refused copy saved nothing.
        QCOMPARE(ReadFile(SettingsFile), before);
        // The refused copy never made its temporary folder, or else removed it.
        QVERIFY(!QFileInfo::exists(TempFolder));
    }

    void shutdownSavesAndRemovesTheTemporaryFolder() {
        useBundledSkins();
        {
            TMainForm main;
            main.CreateTimerTimer();
            main.PhotoForm()->move(150, 160);
            QVERIFY(!QDir(TempFolder).isEmpty());  // the skin's files
        }
        // Leaving the block destroys the form. Its shutdown saves settings with the moved position
        // and removes the temporary folder.
        const QByteArray text = ReadFile(SettingsFile);
        // x and y are on adjacent CRLF-ended lines, in this order.
        QVERIFY2(text.contains("\r\nx=150\r\ny=160\r\n"), text.constData());
        QVERIFY(!QFileInfo::exists(TempFolder));
    }

    // The process may be ended as soon as the session's end is answered: the settings and the
    // temporary folder are dealt with before that, not when the run unwinds.
    void sessionEndSavesAtOnce() {
        useBundledSkins();
        TMainForm main;
        main.CreateTimerTimer();
        main.PhotoForm()->move(170, 180);
        QVERIFY(!QDir(TempFolder).isEmpty());
        // The settings file is removed first, so the text read below can only come from
        // SessionEnding itself.
        QFile::remove(SettingsFile);
        QSignalSpy closed(&main, &TMainForm::closed);
        main.SessionEnding();
        // SessionEnding ends the run once.
        QCOMPARE(closed.size(), 1);
        const QByteArray text = ReadFile(SettingsFile);
        QVERIFY2(text.contains("\r\nx=170\r\ny=180\r\n"), text.constData());
        QVERIFY(!QFileInfo::exists(TempFolder));
    }

    void commands() {
        useBundledSkins();
        TMainForm main;
        main.CreateTimerTimer();
        TPhotoForm* frame = main.PhotoForm();
        // Locked is set to true, so the nLockedClick below must turn it off.
        Settings.locked = true;
        main.nFixPosClick();
        // Fix Position moves the frame to 100, 100.
        QCOMPARE(frame->pos(), QPoint(100, 100));
        main.nSOTClick();
        QVERIFY(!frame->GetStayOnTop());
        main.MainPopupMenuPopup();
        // The menu's check mark follows the stay-on-top state each time the menu opens.
        QVERIFY(!main.nSOT->isChecked());
        main.nSOTClick();
        QVERIFY(frame->GetStayOnTop());
        main.nLockedClick();
        QVERIFY(!Settings.locked);
        // The headless platform has no tray: click-through says why it is not available.
        QVERIFY(!main.TrayAvailable());
        MessageRecorder recorder;
        main.nClickThroughClick();
        QVERIFY(!Settings.clickthrough);
        QCOMPARE(recorder.messages.size(), 1);
        // The expected text is fetched with GetText, not written out here.
        QCOMPARE(recorder.messages[0].text, GetText(398));
        QSignalSpy closed(&main, &TMainForm::closed);
        // Triggering the Close item ends the run once.
        main.nClose->trigger();
        QCOMPARE(closed.size(), 1);
    }

    void aCloseRequestToTheFrameEndsTheRun() {
        useBundledSkins();
        TMainForm main;
        main.CreateTimerTimer();
        QSignalSpy closed(&main, &TMainForm::closed);
        // A request the frame accepts (not Alt+F4) keeps the frame and ends the run...
        QVERIFY(!main.PhotoForm()->close());
        QVERIFY(main.PhotoForm()->isVisible());
        QCOMPARE(closed.size(), 1);
        // ...whose end closes every window, the frame included.
        QVERIFY(main.PhotoForm()->close());
        // The second close succeeds but starts no second end of the run, so closed stays at 1.
        QCOMPARE(closed.size(), 1);
    }

    void trayOffersNoMenuWhileAModalDialogIsOpen() {
        useBundledSkins();
        TMainForm main;
        main.CreateTimerTimer();
        QTRY_VERIFY(main.TrayIcon->contextMenu() == main.MainPopupMenu);
        {
            QDialog dialog;
            dialog.setModal(true);
            dialog.show();
            // Waits until the dialog is the active modal widget before the form's count is
            // checked.
            QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
            QCOMPARE(main.ModalCount(), 1);
            // While the dialog is open, the tray icon has no menu, so the menu cannot open behind
            // the dialog.
            QTRY_VERIFY(main.TrayIcon->contextMenu() == nullptr);
        }
        // Once the dialog is destroyed at the end of its block, the menu returns within a second.
        QTRY_VERIFY_WITH_TIMEOUT(main.TrayIcon->contextMenu() == main.MainPopupMenu, 1000);
    }

    void trayActivationsThatOpenTheOptions_data() {
        // iconPlaceKnown tells an icon with a known place on screen from one without. With a known
        // place only a double click opens the options; without one, the plain activation does.
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("iconPlaceKnown");
        QTest::addColumn<bool>("opens");
        QTest::newRow("embedded icon: double click")
            << QSystemTrayIcon::DoubleClick << true << true;
        QTest::newRow("embedded icon: single click") << QSystemTrayIcon::Trigger << true << false;
        QTest::newRow("embedded icon: right click") << QSystemTrayIcon::Context << true << false;
        QTest::newRow("status notifier: activation") << QSystemTrayIcon::Trigger << false << true;
        QTest::newRow("status notifier: middle click")
            << QSystemTrayIcon::MiddleClick << false << false;
        QTest::newRow("status notifier: menu") << QSystemTrayIcon::Context << false << false;
    }
    void trayActivationsThatOpenTheOptions() {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, iconPlaceKnown);
        QFETCH(bool, opens);
        // The decision is a plain function of the reason and the flag, so no tray or form is
        // needed here.
        QCOMPARE(TrayActivationOpensOptions(reason, iconPlaceKnown), opens);
    }

    void optionsOpenModally_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("options command") << u"command"_s;
        QTest::newRow("tray icon double-click") << u"tray"_s;
        QTest::newRow("frame double-click") << u"frame"_s;
    }
    void optionsOpenModally() {
        QFETCH(QString, how);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The update site points at a local server, so any update check shows up as a connection
        // to it.
        env->set("TALLOWQUINCE_SITE", u"http://127.0.0.1:%1"_s.arg(server.serverPort()));
        useBundledSkins();
        // Automatic updates are off at first, so only the confirmed dialog below can turn them on.
        Settings.autoupdate = false;
        TMainForm main;
        main.CreateTimerTimer();
        TPhotoForm* frame = main.PhotoForm();
        const double scale = frame->scale;
        int opened = 0;
        // Cancel a first time, then confirm with automatic update switched on.
        QString title;
        bool parentless = false;
        int modalCount = 0;
        // This runs from a zero-delay timer inside the modal loop of whatever dialog is open. It
        // notes what the options form looks like, changes transparency and auto-update, then
        // presses OK or Cancel.
        const auto answer = [&](bool ok) {
            QWidget* modal = QApplication::activeModalWidget();
            auto* form = qobject_cast<TOptionsForm*>(modal);
            if (!form) {
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();  // not ours: close it so the test fails instead of hanging
                }
                return;
            }
            ++opened;
            title = form->windowTitle();
            parentless = !form->parent();
            modalCount = main.ModalCount();
            form->tbTransp->setValue(99);
            form->cbAutoUpdate->setChecked(true);
            (ok ? form->bOk : form->bCancel)->click();
        };
        // Opens the options by the means the data row names. Each means must block until the
        // dialog is answered.
        const auto open = [&] {
            if (how == u"command") {
                main.Noptions->trigger();
            } else if (how == u"tray") {
                main.TrayIconDblClick();
            } else {
                QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
            }
        };
        // The single shot fires once the modal loop is running, so open() returns only after the
        // dialog has been answered.
        QTimer::singleShot(0, &main, [&] { answer(false); });
        open();
        QCOMPARE(opened, 1);
        QCOMPARE(title, u"Tallowquince - Options"_s);
        QVERIFY(parentless);
        QCOMPARE(modalCount, 1);
        QVERIFY(!QApplication::activeModalWidget());
        // Cancel keeps transparency at 255 and the frame's scale unchanged, and starts no update
        // check within 300 ms.
        QCOMPARE(int(Settings.transparency), 255);
        QCOMPARE(frame->scale, scale);
        QVERIFY(!server.waitForNewConnection(300));
        QTimer::singleShot(0, &main, [&] { answer(true); });
        open();
        QCOMPARE(opened, 2);
        // OK applies transparency 99 and turns automatic updates on, which starts an update check
        // against the local server.
        QCOMPARE(int(Settings.transparency), 99);
        QVERIFY(Settings.autoupdate);
        QVERIFY(server.waitForNewConnection(5000));  // the controller's update check
        // The accepted connection is deleted, so it does not outlive the server.
        delete server.nextPendingConnection();
    }

    void updateTimerStartsACheckAsConfigured() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The site is set before the form is built, so any check it starts goes to the local
        // server.
        env->set("TALLOWQUINCE_SITE", u"http://127.0.0.1:%1"_s.arg(server.serverPort()));
        TMainForm main;
        Settings.autoupdate = false;
        main.UpdateTimer->start();
        main.UpdateTimerTimer(true);  // from the timer, with automatic checks off: none
        // A call from the timer with automatic checks off also stops the timer.
        QVERIFY(!main.UpdateTimer->isActive());
        QVERIFY(!server.waitForNewConnection(500));
        main.UpdateTimerTimer(false);  // from the options dialog: always
        QVERIFY(server.waitForNewConnection(5000));
        delete server.nextPendingConnection();
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
