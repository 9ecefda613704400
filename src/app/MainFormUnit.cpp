/*
 * Runs the program's hidden controller. The constructor builds three timers, the tray menu and the
 * tray icon. The single-shot start timer then creates the file list and the photo frame, loads the
 * settings, and starts the tray and update timers. Menu commands and tray activations go on to the
 * frame, and each one first checks that the frame exists, because it only appears after that
 * deferred start. Closing marks the frame as ending and emits closed; the destructor then drops
 * the frame, the tray icon and the temporary folder, in that order.
 */
#include "MainFormUnit.h"

#include "ProgramIcon.h"
#include "core/GlobalsUnit.h"
#include "core/Messages.h"
#include "core/SettingsUnit.h"
#include "frame/TranslateWidgets.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "platform/Platform.h"
#include "skins/SkinsUnit.h"
#include "ui/About.h"
#include "ui/OptionsFormUnit.h"
#include "update/UpdaterThreadUnit.h"

#include <QApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Parented to owner, so Qt deletes it with the owner; the interval is in milliseconds, and the
// caller starts it.
QTimer* NewTimer(QObject* owner, int interval) {
    auto* timer = new QTimer(owner);
    timer->setInterval(interval);
    return timer;
}

}  // namespace

bool TrayActivationOpensOptions(QSystemTrayIcon::ActivationReason reason, bool iconPlaceKnown) {
    return reason == QSystemTrayIcon::DoubleClick ||
           (reason == QSystemTrayIcon::Trigger && !iconPlaceKnown);
}

// The start timer fires once, 100 ms after main starts it, so the frame is built inside the
// running event loop. The tray check repeats every 333 ms, and the update check waits 2000 ms
// after start-up.
TMainForm::TMainForm() {
    CreateTimer = NewTimer(this, 100);
    CreateTimer->setSingleShot(true);
    TrayTimer = NewTimer(this, 333);
    UpdateTimer = NewTimer(this, 2000);
    connect(CreateTimer, &QTimer::timeout, this, &TMainForm::CreateTimerTimer);
    connect(TrayTimer, &QTimer::timeout, this, &TMainForm::TrayTimerTimer);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(true); });
    // Filled before BuildMenu, which takes the options, previous, next and close icons from it.
    ImageList1 = {MenuIcon(MenuImage::Options), MenuIcon(MenuImage::Close),
                  MenuIcon(MenuImage::Previous), MenuIcon(MenuImage::Next)};
    BuildMenu();
    FormCreate();
}

TMainForm::~TMainForm() {
    // The frame goes first and saves the settings; then what the skins left behind goes.
    photoForm.reset();
    delete TrayIcon;
    // After SessionEnding the folder may already be gone; DeleteFolderTree does nothing for an
    // empty or missing folder.
    DeleteFolderTree(TempFolder);
}

// The menu belongs to popupMenu, not to this QObject; MainPopupMenu is the plain pointer that the
// tray and the handlers use. The numbers are text ids, which MainPopupMenuPopup translates again
// each time the menu opens.
void TMainForm::BuildMenu() {
    popupMenu = std::make_unique<QMenu>();
    MainPopupMenu = popupMenu.get();
    Noptions = AddTranslatedItem(MainPopupMenu, 1, ImageList1.options);
    MainPopupMenu->setDefaultAction(Noptions);
    nFixPos = AddTranslatedItem(MainPopupMenu, 15);
    MainPopupMenu->addSeparator();
    nPrev = AddTranslatedItem(MainPopupMenu, 302, ImageList1.previous);
    nNext = AddTranslatedItem(MainPopupMenu, 301, ImageList1.next);
    nOpenPhoto = AddTranslatedItem(MainPopupMenu, 306);
    MainPopupMenu->addSeparator();
    nSOT = AddTranslatedItem(MainPopupMenu, 305);
    nLocked = AddTranslatedItem(MainPopupMenu, 303);
    nClickThrough = AddTranslatedItem(MainPopupMenu, 304);
    MainPopupMenu->addSeparator();
    nAbout = AddTranslatedItem(MainPopupMenu, 2);
    nClose = AddTranslatedItem(MainPopupMenu, 4, ImageList1.close);
    // Only these three items show check marks; MainPopupMenuPopup sets their state from Settings
    // and the frame on each opening.
    for (QAction* item : {nSOT, nLocked, nClickThrough}) {
        item->setCheckable(true);
    }
    connect(MainPopupMenu, &QMenu::aboutToShow, this, &TMainForm::MainPopupMenuPopup);
    connect(Noptions, &QAction::triggered, this, &TMainForm::NoptionsClick);
    connect(nFixPos, &QAction::triggered, this, &TMainForm::nFixPosClick);
    connect(nPrev, &QAction::triggered, this, &TMainForm::nPrevClick);
    connect(nNext, &QAction::triggered, this, &TMainForm::nNextClick);
    // Before the start timer has fired there is no frame, so the command does nothing.
    connect(nOpenPhoto, &QAction::triggered, this, [this] {
        if (photoForm) {
            photoForm->OpenPhoto();
        }
    });
    connect(nSOT, &QAction::triggered, this, &TMainForm::nSOTClick);
    connect(nLocked, &QAction::triggered, this, &TMainForm::nLockedClick);
    connect(nClickThrough, &QAction::triggered, this, &TMainForm::nClickThroughClick);
    connect(nAbout, &QAction::triggered, this, &TMainForm::nAboutClick);
    connect(nClose, &QAction::triggered, this, &TMainForm::nCloseClick);
}

void TMainForm::FormCreate() {
    TrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    TrayIcon->setToolTip(ApplicationTitle);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // An empty geometry means the tray gave no place for the icon.
                if (TrayActivationOpensOptions(reason, !TrayIcon->geometry().isEmpty())) {
                    // After the tray's call returns: a panel waits for its answer.
                    QTimer::singleShot(0, this, &TMainForm::TrayIconDblClick);
                }
            });
    TrayIcon->show();
    skins = std::make_unique<TSkins>();

    // A log-out or a kill request ends the run like the Close command.
    const int fd = platform::TerminationRequestDescriptor();
    // A negative descriptor means the platform offers no such request, and no notifier is made.
    if (fd >= 0) {
        terminationNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(terminationNotifier, &QSocketNotifier::activated, this, [this] {
            platform::AcknowledgeTerminationRequest();
            nCloseClick();
        });
    }
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::SessionEnding);
}

// Settings are loaded only after the frame exists, and a failing load is passed over, so the
// defaults stay. The instance lock and the skin list are checked after that, so an early exit
// still goes through nCloseClick while a frame exists.
void TMainForm::CreateTimerTimer() {
    CreateTimer->stop();
    files = std::make_unique<TFiles>();
    photoForm = std::make_unique<TPhotoForm>(*skins, *files, *this, ImageList1);
    photoForm->SetStayOnTop(false);
    photoForm->SetStayOnTop(true);
    try {
        LoadSettings(*photoForm);
    } catch (const std::exception&) {
    }
    // Without a tray a click-through frame could not be reached at all: not applied.
    if (Settings.clickthrough && !TrayAvailable()) {
        Settings.clickthrough = false;
    }
    // changeinterval is in minutes: 5 gives 300000 ms. In file mode the render timer is never
    // started, and the menu disables Previous and Next.
    photoForm->RenderTimer->setInterval(Settings.changeinterval * 60000);
    if (!Settings.modefile) {
        photoForm->RenderTimer->start();
    }
    // When another running copy already holds the lock, the run reports the error and ends.
    if (!platform::AcquireInstanceLock(InstanceMutexName.toStdString())) {
        ShowMessage(MessageKind::Error, GetText(2000));
        nCloseClick();
        return;
    }
    if (skins->SkinList().empty()) {
        ShowMessage(MessageKind::Error, GetText(940));
        nCloseClick();
        return;
    }
    TrayTimer->start();
    if (!Settings.modefile) {
        files->StartRebuild();
    }
    // SessionEnding saves the settings only when this is set, so a start that failed above leaves
    // the settings file untouched.
    photoForm->SettingsLoaded = true;
    UpdateTimer->start();
    photoForm->EnsureSkin();
    photoForm->show();
}

// Gives at most 1: it tells only whether any modal widget is active, not how many.
int TMainForm::ModalCount() const {
    return QApplication::activeModalWidget() ? 1 : 0;
}

// Stops and restarts itself every 333 ms. While a modal dialog is open the tray has no context
// menu, so no command can run beside the dialog.
void TMainForm::TrayTimerTimer() {
    TrayTimer->stop();
    TrayIcon->setContextMenu(ModalCount() == 0 ? MainPopupMenu : nullptr);
    if (Settings.clickthrough && photoForm && !TrayAvailable()) {
        // The tray went away (its panel ended): the frame must take clicks again.
        Settings.clickthrough = false;
        photoForm->RefreshFrame(0);
    }
    TrayTimer->start();
}

bool TMainForm::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Stopped first, so each start gives at most one check. From the timer it runs only when
// autoupdate is on; from the options form (fromTimer false) it runs whatever that setting is.
void TMainForm::UpdateTimerTimer(bool fromTimer) {
    UpdateTimer->stop();
    if (Settings.autoupdate || !fromTimer) {
        TUpdaterThread::Start(fromTimer);
    }
}

// Reached through a zero-delay timer from the tray handler. Nothing happens while a modal dialog
// is open, so a second options form is never stacked on the first.
void TMainForm::TrayIconDblClick() {
    if (ModalCount() == 0) {
        NoptionsClick();
    }
}

void TMainForm::MainPopupMenuPopup() {
    TranslateMenu(MainPopupMenu);
    nPrev->setEnabled(!Settings.modefile);
    nNext->setEnabled(!Settings.modefile);
    nLocked->setChecked(Settings.locked);
    nClickThrough->setChecked(Settings.clickthrough);
    nSOT->setChecked(photoForm && photoForm->GetStayOnTop());
}

void TMainForm::NoptionsClick() {
    if (!photoForm) {
        return;
    }
    {
        // The callback lets the options form ask for an update check at once, one that is not
        // silent. The inner scope destroys the form before TrimWorkingSet runs.
        TOptionsForm form(*photoForm, *skins, *files, [this] { UpdateTimerTimer(false); });
        form.exec();
    }
    TrimWorkingSet();
}

void TMainForm::nAboutClick() {
    {
        TAboutBox box;
        box.exec();
    }
    TrimWorkingSet();
}

void TMainForm::nFixPosClick() {
    if (photoForm) {
        photoForm->move(100, 100);
    }
}

void TMainForm::nPrevClick() {
    if (photoForm) {
        photoForm->RefreshFrame(-1);
        RestartPhotoTimer();
    }
}

void TMainForm::nNextClick() {
    if (photoForm) {
        photoForm->RefreshFrame(+1);
        RestartPhotoTimer();
    }
}

// isActive is false in file mode, so Previous and Next do not start automatic changes there.
// Example: with a 10-minute interval and Next at minute 7, the next change comes at minute 17
// instead of 10.
void TMainForm::RestartPhotoTimer() {
    // The next automatic change comes one full period after the command.
    if (photoForm->RenderTimer->isActive()) {
        photoForm->RenderTimer->start();
    }
}

void TMainForm::nSOTClick() {
    if (photoForm) {
        photoForm->ToggleStayOnTop();
    }
}

void TMainForm::nLockedClick() {
    if (photoForm) {
        photoForm->ToggleLocked();
    }
}

void TMainForm::nClickThroughClick() {
    if (photoForm) {
        photoForm->ClickThroughCommand();
    }
}

void TMainForm::SessionEnding() {
    // Once the session's end is answered the system may end the process at any moment (Windows
    // does, after WM_ENDSESSION): what the shutdown saves and removes is done now, then the run
    // ends as after Close.
    if (photoForm && photoForm->SettingsLoaded) {
        SaveSettings(*photoForm);
    }
    DeleteFolderTree(TempFolder);
    nCloseClick();
}

// main connects closed to quit through a queued connection, so the event loop ends only after this
// handler returns.
void TMainForm::nCloseClick() {
    if (photoForm) {
        photoForm->ProgramEnding = true;
    }
    emit closed();
}
