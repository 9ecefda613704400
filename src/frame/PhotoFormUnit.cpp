#include "PhotoFormUnit.h"

#include "core/Clock.h"
#include "core/GlobalsUnit.h"
#include "core/Messages.h"
#include "core/Shell.h"
#include "frame/FrameComposition.h"
#include "frame/FrameGeometry.h"
#include "frame/TranslateWidgets.h"
#include "frame/WindowSystem.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "skins/SkinPackage.h"
#include "skins/SkinsUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr Qt::WindowFlags kBaseFlags = Qt::FramelessWindowHint | Qt::Tool;

int LargerSide(const TSkin* skin) {
    return skin ? std::max(skin->Width, skin->Height) : 0;
}

}  // namespace

TPhotoForm::TPhotoForm(TSkins& skins, TFiles& files, FrameCommands& commands,
                       const MenuImages& images)
    : QWidget(nullptr, kBaseFlags | Qt::WindowStaysOnTopHint),
      skins(skins),
      files(files),
      commands(commands) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_AlwaysShowToolTips);  // the frame is seldom the active window
    setWindowTitle(ApplicationTitle);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    move(200, 200);

    positionCheck = new QTimer(this);
    positionCheck->setSingleShot(true);
    positionCheck->setInterval(250);
    connect(positionCheck, &QTimer::timeout, this, [this] {
        const std::optional<QPoint> actual = PositionOnScreen(this);
        if (isVisible() && actual && *actual != pos()) {
            move(*actual);
        }
    });

    // Screens come and go (a laptop undocked) and change size: a frame left mostly off them
    // comes back, once the window manager has settled the new screens.
    screensCheck = new QTimer(this);
    screensCheck->setSingleShot(true);
    screensCheck->setInterval(500);
    connect(screensCheck, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            KeepOnScreen();
        }
    });
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, screensCheck, qOverload<>(&QTimer::start));
        connect(screen, &QScreen::availableGeometryChanged, screensCheck,
                qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        screensCheck->start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, screensCheck, qOverload<>(&QTimer::start));

    fadeTimer = new QTimer(this);
    fadeTimer->setTimerType(Qt::PreciseTimer);
    connect(fadeTimer, &QTimer::timeout, this, [this] {
        if (fade.Progress(NowMs()) >= 1) {
            fade.Stop();
            fadeTimer->stop();
        }
        update();
    });

    RenderTimer = new QTimer(this);
    connect(RenderTimer, &QTimer::timeout, this, [this] { RefreshFrame(+1); });
    connect(&photos, &FramePhotos::arrived, this, [this] {
        Render(0);
        TrimWorkingSet();
    });
    connect(&files, &TFiles::listReady, this, &TPhotoForm::ListReady);
    connect(&files, &TFiles::listChanged, this, &TPhotoForm::DecodeAhead);
    BuildContextMenu(images);

    // The task bar learns to skip the window from the state it has when it is first mapped.
    winId();
    KeepOffTaskbar(this);
}

TPhotoForm::~TPhotoForm() {
    if (SettingsLoaded) {
        SaveSettings(*this);
    }
}

void TPhotoForm::BuildContextMenu(const MenuImages& images) {
    contextMenu = new QMenu(this);
    Noptions = AddTranslatedItem(contextMenu, 1, images.options);
    contextMenu->setDefaultAction(Noptions);
    contextMenu->addSeparator();
    nPrev = AddTranslatedItem(contextMenu, 302, images.previous);
    nNext = AddTranslatedItem(contextMenu, 301, images.next);
    nOpenPhoto = AddTranslatedItem(contextMenu, 306);
    contextMenu->addSeparator();
    nStayOnTop = AddTranslatedItem(contextMenu, 305);
    nLocked = AddTranslatedItem(contextMenu, 303);
    nClickThrough = AddTranslatedItem(contextMenu, 304);
    contextMenu->addSeparator();
    nAbout = AddTranslatedItem(contextMenu, 2);
    nClose = AddTranslatedItem(contextMenu, 4, images.close);
    for (QAction* item : {nStayOnTop, nLocked, nClickThrough}) {
        item->setCheckable(true);
    }
    connect(contextMenu, &QMenu::aboutToShow, this, &TPhotoForm::PrepareContextMenu);
    connect(Noptions, &QAction::triggered, this, [this] { commands.NoptionsClick(); });
    connect(nPrev, &QAction::triggered, this, [this] { commands.nPrevClick(); });
    connect(nNext, &QAction::triggered, this, [this] { commands.nNextClick(); });
    connect(nOpenPhoto, &QAction::triggered, this, &TPhotoForm::OpenPhoto);
    connect(nStayOnTop, &QAction::triggered, this, &TPhotoForm::ToggleStayOnTop);
    connect(nLocked, &QAction::triggered, this, &TPhotoForm::ToggleLocked);
    connect(nClickThrough, &QAction::triggered, this, &TPhotoForm::ClickThroughCommand);
    connect(nAbout, &QAction::triggered, this, [this] { commands.nAboutClick(); });
    connect(nClose, &QAction::triggered, this, [this] { commands.nCloseClick(); });
}

void TPhotoForm::PrepareContextMenu() {
    TranslateMenu(contextMenu);
    nPrev->setEnabled(!Settings.modefile);
    nNext->setEnabled(!Settings.modefile);
    nStayOnTop->setChecked(GetStayOnTop());
    nLocked->setChecked(Settings.locked);
    nClickThrough->setChecked(Settings.clickthrough);
}

void TPhotoForm::RefreshFrame(int step) {
    Render(step);
    // Whoever changes a setting that shows refreshes the frame.
    SettingsChanged();
    TrimWorkingSet();
}

void TPhotoForm::Render(int step) {
    QMutexLocker lock(&RenderLock);
    if (!Skin) {
        return;  // the start-up ensures a skin before the window shows
    }
    if (step != 0) {
        fadeArmed = true;
    }
    QString path;
    if (files.ListPending()) {
        if (step != 0) {
            deferredSteps.push_back(step);
        }
    } else {
        path = files.NextPhoto(step, AreaLetter());
        const PhotoRequest request = RequestFor(path);
        const bool viaSource = adjusting && Settings.modefile;
        const bool ready = photos.Supply(*Skin, request, step != 0, viaSource);
        if (viaSource) {
            photos.Ahead({request.sourceRequest()});
        } else {
            DecodeAhead();
        }
        if (!ready && photos.Waiting() && Skin->PhotoCache.isNull() && !canvas.isNull() &&
            skinChangesPresented != skinChanges) {
            return;  // a new skin waits for its photo behind the frame as it was
        }
    }
    drawnForRatio = devicePixelRatioF();
    QImage frameCanvas = DrawFrameCanvas(*Skin, path, Settings, scale, angle, drawnForRatio,
                                         PhotoDecoding::Elsewhere);
    recordedSize = RecordedWindowSize(LogicalSize(frameCanvas));
    skinChangesPresented = skinChanges;
    // A change of photo fades once its photo is there: at once when it was decoded ahead.
    const bool changeShown = fadeArmed && !files.ListPending() && !photos.Waiting();
    if (changeShown) {
        fadeArmed = false;
    }
    PresentFrame(std::move(frameCanvas),
                 MouseInside ? Settings.hovertransparency : Settings.transparency, changeShown);
    ApplyClickThrough(Settings.clickthrough);
    UpdateToolTip();
}

void TPhotoForm::DecodeAhead() {
    QMutexLocker lock(&RenderLock);
    if (!Skin || files.ListPending() || Settings.modefile) {
        photos.Ahead({});
        return;
    }
    photos.Ahead({RequestFor(files.PeekPhoto(+1, AreaLetter()))});
}

char TPhotoForm::AreaLetter() const {
    return AreaOrientation(Skin->AreaWidth, Skin->AreaHeight, Settings.rotate);
}

PhotoRequest TPhotoForm::RequestFor(const QString& path) const {
    PhotoParameters photo = PhotoParametersFrom(Settings);
    if (Settings.rotate) {
        std::swap(photo.hoff, photo.voff);
    }
    return {.path = path,
            .rotate = Settings.rotate,
            .zoom = photo.zoom,
            .hoff = photo.hoff,
            .voff = photo.voff,
            .target = QSize(Skin->AreaWidth + 2, Skin->AreaHeight + 2)};
}

void TPhotoForm::ListReady() {
    std::vector<int> steps = std::exchange(deferredSteps, {});
    if (!shownBefore) {
        return;  // showing the frame takes the first step
    }
    const int last = steps.empty() ? 0 : steps.back();
    if (!steps.empty()) {
        steps.pop_back();
    }
    {
        QMutexLocker lock(&RenderLock);
        if (Skin) {
            for (const int step : steps) {
                files.NextPhoto(step, AreaLetter());
            }
        }
    }
    Render(last);
    TrimWorkingSet();
}

void TPhotoForm::SetAdjusting(bool on) {
    adjusting = on;
    if (on) {
        Render(0);  // starts decoding the crop source
    } else {
        photos.DropCropSource();
    }
}

QString TPhotoForm::ShownPhoto() const {
    return photos.Shown() ? photos.Shown()->path : QString();
}

void TPhotoForm::OpenPhoto() {
    const QString shown = ShownPhoto();
    const QString path = shown.isEmpty() ? SamplePhotoFile() : shown;
    // Checked here: a viewer told of a missing file may report nothing.
    if (!QFileInfo(path).isFile() || !OpenFile(path)) {
        ShowMessage(MessageKind::Error, GetText(307) + QDir::toNativeSeparators(path));
    }
}

void TPhotoForm::UpdateToolTip() {
    const QString shown = ShownPhoto();
    if (shown == toolTipPhoto) {
        return;
    }
    toolTipPhoto = shown;
    setToolTip(shown.isEmpty()
                   ? QString()
                   : PhotoToolTip(shown, Skin->PhotoCache,
                                  QFileInfo(shown) == QFileInfo(SamplePhotoFile()), QLocale()));
}

bool TPhotoForm::PhotoPending() const {
    return photos.Waiting() || files.ListPending();
}

void TPhotoForm::SettingsChanged() {
    if (SettingsLoaded) {
        autosave.Changed();
    }
}

void TPhotoForm::SetSkin(std::unique_ptr<TSkin> skin) {
    QMutexLocker lock(&RenderLock);
    Skin = std::move(skin);
    ++skinChanges;
}

void TPhotoForm::EnsureSkin() {
    if (!Skin && !skins.SkinList().empty()) {
        SetSkin(skins.SkinByName(skins.SkinList().front().name));
    }
}

void TPhotoForm::PresentFrame(QImage frameCanvas, int constantAlpha, bool fadeIn) {
    if (!Extras.fade) {
        fade.Stop();
    } else if (fadeIn && isVisible() && !canvas.isNull()) {
        // A change during a fade starts from the blend on screen.
        fade.Start(OnScreen(), NowMs());
        const qreal rate = screen() ? screen()->refreshRate() : 0;
        fadeTimer->start(rate >= 10 && rate <= 1000 ? qRound(1000 / rate) : 16);
    }
    canvas = std::move(frameCanvas);
    alpha = constantAlpha;
    const QSize logical = LogicalSize(canvas);
    if (size() != logical) {
        resize(logical);  // the top-left corner stays where it is
    }
    ApplyInputRegion(false);
    update();
}

QImage TPhotoForm::OnScreen() const {
    return fade.Running() ? BlendFrames(fade.From(), canvas, fade.Progress(NowMs())) : canvas;
}

void TPhotoForm::ApplyInputRegion(bool force) {
    std::vector<QRect> runs = InputRuns(canvas);
    if (!force && isVisible() && inputRuns == runs) {
        return;
    }
    inputRuns = std::move(runs);
    if (!isVisible()) {
        return;  // set once the window is shown: a window manager may miss an earlier one
    }
    QRegion region;
    region.setRects(inputRuns.data(), int(inputRuns.size()));
    if (region.isEmpty()) {
        // An empty mask is no mask, and the invisible window would take every click: a
        // region beside the window takes none.
        region = QRegion(-1, -1, 1, 1);
    }
    setMask(region);
}

void TPhotoForm::KeepOnScreen() {
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->availableGeometry());
    }
    QRegion frame;
    frame.setRects(inputRuns.data(), int(inputRuns.size()));
    const QPoint offset = OffsetOntoScreens(frame.translated(pos()), screens);
    if (!offset.isNull()) {
        move(pos() + offset);
    }
}

void TPhotoForm::ApplyClickThrough(bool on) {
    if (!isVisible() || on == clickThroughApplied) {
        return;
    }
    clickThroughApplied = on;
    ApplyWindowFlags();
    if (!on) {
        ApplyInputRegion(true);  // switching it off gives the whole window input again
    }
}

void TPhotoForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = kBaseFlags;
    flags.setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    flags.setFlag(Qt::WindowTransparentForInput, clickThroughApplied);
    if (!isVisible()) {
        setWindowFlags(flags);  // the window is shown with them; showing keeps it off the task bar
        return;
    }
    // A shown window keeps its native window: flags changed there take effect at once.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
    KeepOffTaskbar(this);
}

bool TPhotoForm::GetStayOnTop() const {
    return stayOnTop;
}

void TPhotoForm::SetStayOnTop(bool on) {
    if (on != stayOnTop) {
        stayOnTop = on;
        ApplyWindowFlags();
        SettingsChanged();
    }
}

void TPhotoForm::ToggleStayOnTop() {
    SetStayOnTop(!stayOnTop);
}

void TPhotoForm::ToggleLocked() {
    Settings.locked = !Settings.locked;
    SettingsChanged();
}

void TPhotoForm::SetSkinByName(const QString& name) {
    SetSkin(skins.SkinByName(name));
}

QString TPhotoForm::GetSkinName() const {
    return Skin ? Skin->Name : QString();
}

QPoint TPhotoForm::GetFramePosition() const {
    return pos();
}

void TPhotoForm::SetFramePosition(int x, int y) {
    move(x, y);
}

void TPhotoForm::ZoomStep(bool larger, bool fine) {
    Dragging = false;
    if (!Skin) {
        return;
    }
    scale = ::ZoomStep(scale, larger, fine, recordedSize.width(), Skin->Width, Skin->Height);
    RefreshFrame(0);
}

void TPhotoForm::RotateStep(bool clockwise, bool fine) {
    if (const std::optional<double> next = ::RotateStep(angle, clockwise, fine)) {
        angle = *next;
        RefreshFrame(0);
    }
}

void TPhotoForm::ToggleRotate() {
    Settings.rotate = !Settings.rotate;
    RefreshFrame(Settings.rotate ? +1 : -1);
}

void TPhotoForm::ClickThroughCommand() {
    if (!Settings.clickthrough) {
        if (!ClickThroughAvailable()) {
            ShowMessage(MessageKind::Information, GetText(398));
            return;
        }
        if (ShowMessage(MessageKind::Confirmation, GetText(399)) != MessageAnswer::Yes) {
            return;
        }
    }
    Settings.clickthrough = !Settings.clickthrough;
    RefreshFrame(0);
}

void TPhotoForm::RunAction(FrameAction action, Qt::KeyboardModifiers modifiers) {
    const bool fine = modifiers.testFlag(Qt::ControlModifier);
    const int step = MoveStep(modifiers);
    switch (action) {
        case FrameAction::None:
            break;
        case FrameAction::ResetAngle:
            angle = 0;
            RefreshFrame(0);
            break;
        case FrameAction::ToggleRotate:
            ToggleRotate();
            break;
        case FrameAction::Previous:
            commands.nPrevClick();
            break;
        case FrameAction::Next:
            commands.nNextClick();
            break;
        case FrameAction::MoveLeft:
            move(x() - step, y());
            break;
        case FrameAction::MoveUp:
            move(x(), y() - step);
            break;
        case FrameAction::MoveRight:
            move(x() + step, y());
            break;
        case FrameAction::MoveDown:
            move(x(), y() + step);
            break;
        case FrameAction::ZoomIn:
        case FrameAction::ZoomOut:
            ZoomStep(action == FrameAction::ZoomIn, fine);
            break;
        case FrameAction::RotateClockwise:
        case FrameAction::RotateAnticlockwise:
            RotateStep(action == FrameAction::RotateClockwise, fine);
            break;
    }
}

void TPhotoForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In the screen's own pixels: the canvas was drawn for them, so it is copied one to one.
    const qreal ratio = devicePixelRatioF();
    const QRectF target(QPointF(0, 0), canvas.deviceIndependentSize() * ratio);
    // A fade's blend replaces every pixel it covers: a pass fewer for every frame of it.
    if (!fade.Running() || target.size() != QSizeF(size()) * ratio) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
    }
    painter.scale(1 / ratio, 1 / ratio);
    if (fade.Running()) {
        PaintBlend(painter, target, fade.From(), canvas, fade.Progress(NowMs()), alpha / 255.0);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(target, canvas, QRectF(canvas.rect()));
    }
    if (!canvas.isNull() && ratio != drawnForRatio && !redrawForRatioPending) {
        // The window went to a screen of another pixel ratio: draw for that one.
        redrawForRatioPending = true;
        QTimer::singleShot(0, this, [this] {
            redrawForRatioPending = false;
            RefreshFrame(0);
        });
    }
}

void TPhotoForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KeepOffTaskbar(this);
    // Only the first showing steps to the next photo; restoring a minimised frame does not.
    RefreshFrame(shownBefore ? 0 : +1);
    if (!shownBefore) {
        KeepOnScreen();  // a place saved on a screen that is gone; before the window is mapped
    }
    shownBefore = true;
    // The window is mapped only after this returns; shape and click-through follow then.
    QTimer::singleShot(0, this, [this] {
        KeepOffTaskbar(this);
        ApplyInputRegion(true);
        ApplyClickThrough(Settings.clickthrough);
    });
}

void TPhotoForm::moveEvent(QMoveEvent* event) {
    if (event->spontaneous()) {
        positionCheck->start();  // see that the toolkit's record matches the window's place
    }
    SettingsChanged();  // a drag, the keys, Fix Position or the window manager
}

void TPhotoForm::closeEvent(QCloseEvent* event) {
    if (ProgramEnding) {
        return;  // the run ends: the toolkit closes every window on its way out
    }
    // The program never runs on without its frame: Alt+F4 does nothing, and any other close
    // request (a pager, a tool) ends the program in order, like the Close command.
    event->ignore();
    if (!closeRequests.RequestWithAlt()) {
        commands.nCloseClick();
    }
}

void TPhotoForm::mousePressEvent(QMouseEvent* event) {
    activateWindow();  // a tool window is not focused on its own, and keys should reach it
    if (Settings.locked) {
        return;
    }
    Dragging = true;
    DragStartX = qRound(event->position().x());
    DragStartY = qRound(event->position().y());
}

void TPhotoForm::mouseMoveEvent(QMouseEvent* event) {
    if (Settings.locked || !event->buttons().testFlag(Qt::LeftButton) || !Dragging) {
        return;
    }
    // left + x - DragStartX, from the pointer's screen position so that a move the window
    // system has not carried out yet does not count twice. The system's own pointer position:
    // under Wine the screen position of the layered frame's mouse events misses the window's
    // place (the frame jumped to the pointer's offset inside it).
    const QPoint global = QCursor::pos();
    move(global.x() - DragStartX, global.y() - DragStartY);
}

void TPhotoForm::mouseReleaseEvent(QMouseEvent*) {
    if (!Settings.locked) {
        Dragging = false;
    }
}

void TPhotoForm::mouseDoubleClickEvent(QMouseEvent*) {
    commands.NoptionsClick();
}

void TPhotoForm::enterEvent(QEnterEvent*) {
    MouseInside = true;
    RefreshFrame(0);
}

void TPhotoForm::leaveEvent(QEvent*) {
    Dragging = false;
    MouseInside = false;
    RefreshFrame(0);
}

void TPhotoForm::keyPressEvent(QKeyEvent* event) {
    if (Settings.locked) {
        return;
    }
    const FrameAction action = ActionForKey(FrameKeyOf(*event), event->modifiers());
    if (action == FrameAction::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    RunAction(action, event->modifiers());
}

void TPhotoForm::wheelEvent(QWheelEvent* event) {
    if (Settings.locked) {
        return;
    }
    const int steps = wheelSteps.add(event->angleDelta());
    for (int i = 0; i < std::abs(steps); ++i) {
        RunAction(ActionForWheel(steps > 0, event->modifiers()), event->modifiers());
    }
}

void TPhotoForm::contextMenuEvent(QContextMenuEvent* event) {
    // At the pointer, for the reason the drag follows it (see mouseMoveEvent).
    contextMenu->popup(event->reason() == QContextMenuEvent::Mouse ? QCursor::pos()
                                                                   : event->globalPos());
}

bool TPhotoForm::ChangeSkin(const QString& name) {
    std::unique_ptr<TSkin> next;
    try {
        // Loaded before the current skin goes, so that a failure keeps the frame drawable.
        next = skins.SkinByName(name);
    } catch (const std::exception& e) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    const int m = LargerSide(Skin.get());
    const int n = LargerSide(next.get());
    SetSkin(std::move(next));
    if (m > 0 && n > 0 && m != n) {
        scale = m * scale / n;
    }
    return true;
}

bool TPhotoForm::AcceptsDrops() const {
    return !Settings.locked && !QApplication::activeModalWidget();
}

void TPhotoForm::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, the pointer shows that nothing can be dropped here.
    if (AcceptsDrops() && event->possibleActions().testFlag(Qt::CopyAction) &&
        ClassifyDrop(event->mimeData()->urls()).kind != DropKind::None) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TPhotoForm::dropEvent(QDropEvent* event) {
    const DroppedItem item = ClassifyDrop(event->mimeData()->urls());
    if (!AcceptsDrops() || !event->possibleActions().testFlag(Qt::CopyAction) ||
        item.kind == DropKind::None) {
        event->ignore();
        return;
    }
    // Copy, never move: the source keeps its file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drag source has its answer: the opening may show a message box.
    QTimer::singleShot(0, this, [this, item] { OpenDropped(item); });
}

void TPhotoForm::OpenDropped(const DroppedItem& item) {
    switch (item.kind) {
        case DropKind::None:
            return;
        case DropKind::Photo:
            if (!SavablePath(item.path)) {
                return;
            }
            Settings.file = item.path;
            Settings.modefile = true;
            RenderTimer->stop();
            ExpectNewPhoto();
            break;
        case DropKind::Folder:
            if (!SavablePath(item.path)) {
                return;
            }
            Settings.folder = WithTrailingBackslash(item.path);
            Settings.modefile = false;
            RenderTimer->setInterval(Settings.changeinterval * 60000);
            RenderTimer->start();
            files.StartRebuild();
            ExpectNewPhoto();
            break;
        case DropKind::Skin: {
            QString name;
            try {
                // A package the catalogue could not read is not installed at all.
                name = ReadSkinName(item.path);
            } catch (const std::exception& e) {
                ShowMessage(MessageKind::Error, QString::fromUtf8(e.what()));
                return;
            }
            if (InstallPackageFile(item.path, PackageKind::Skin, false).isEmpty()) {
                return;
            }
            skins.refreshSkinList();
            // Of two packages of one name the catalogue keeps one; that one is selected.
            const auto& list = skins.SkinList();
            const auto listed = std::find_if(list.begin(), list.end(), [&name](const auto& e) {
                return e.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (listed == list.end() || !ChangeSkin(listed->name)) {
                return;  // the catalogue or the load has said why
            }
            break;
        }
        case DropKind::Locale: {
            const QString installed = InstallPackageFile(item.path, PackageKind::Locale, false);
            if (installed.isEmpty()) {
                return;
            }
            Settings.locale = QFileInfo(installed).fileName();
            SelectLocale(Settings.locale);
            break;
        }
    }
    RefreshFrame(0);
}
