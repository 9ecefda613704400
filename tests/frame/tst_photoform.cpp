/*
 * Drives a photo frame window through its whole test suite, feeding it synthetic keys, wheel
 * notches, mouse presses, close requests and dropped files, and checking what it shows, where it
 * sits, which commands it asks for and what it writes to the settings file. Every test starts from
 * init, which resets the global settings, points the shared folders at a fresh temporary directory
 * and shows a frame over the sample photo; cleanup destroys that frame before it restores the
 * clock, the file opener, the locale and the settings. Tests about fades and decoding first settle
 * the frame on five one-colour photos and hold the clock, so each fade moves only when a test
 * advances the stored time.
 */
#include "core/Clock.h"
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "frame/FrameComposition.h"
#include "frame/FrameFade.h"
#include "frame/FrameGeometry.h"
#include "frame/FrameInput.h"
#include "frame/PhotoFormUnit.h"
#include "photos/FilesUnit.h"
#include "skins/SkinsUnit.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

// Lets FrameAction be a column type of the data-driven key tests and pass through QFETCH.
Q_DECLARE_METATYPE(FrameAction)

namespace {

// Records which of the controller's commands the frame invoked.
class RecordedCommands : public FrameCommands {
public:
    // Starts empty for every test, because init creates a new recorder; tests that expect no
    // command compare it with an empty string or list.
    QStringList calls;
    void NoptionsClick() override { calls << u"options"_s; }
    void nPrevClick() override { calls << u"previous"_s; }
    void nNextClick() override { calls << u"next"_s; }
    void nAboutClick() override { calls << u"about"_s; }
    void nCloseClick() override { calls << u"close"_s; }
    // Answers the frame's question about a notification area from the tray field, so a test can
    // make click-through unavailable without touching the desktop.
    bool TrayAvailable() const override { return tray; }
    bool tray = true;
};

// The same draws for every list made from the same seed.
RandomSource Seeded(unsigned seed) {
    auto generator = std::make_shared<std::mt19937>(seed);
    return [generator](int k) {
        // A k of zero or less yields 0 rather than building uniform_int_distribution(0, k - 1),
        // whose upper bound would then be below its lower bound.
        return k <= 0 ? 0 : std::uniform_int_distribution<int>(0, k - 1)(*generator);
    };
}

// Delivers a mouse event straight to the widget, with the global position derived from the local
// one through mapToGlobal, so the two agree wherever the window has been moved.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends one wheel event of the given delta at local point (10, 10). With Alt held the delta goes
// on the horizontal axis and otherwise on the vertical one, so the frame has to recognise an Alt
// turn of the wheel from either axis.
void SendWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers) {
    const QPoint angle = modifiers.testFlag(Qt::AltModifier) ? QPoint(delta, 0) : QPoint(0, delta);
    QWheelEvent event(QPointF(10, 10), QPointF(widget->mapToGlobal(QPoint(10, 10))), QPoint(),
                      angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Each private slot is one Qt Test case; the optional and unique_ptr members are rebuilt by init
// and released by cleanup, so no test sees another test's frame, files or temporary directory.
class TestPhotoForm : public QObject {
    Q_OBJECT

private:
    // Optional so that init can emplace a new directory for each test and the old one is removed
    // when it is replaced.
    std::optional<QTemporaryDir> temp;
    std::unique_ptr<TSkins> skins;
    std::unique_ptr<TFiles> files;
    std::unique_ptr<RecordedCommands> commands;
    // Declared after skins, files and commands so it is destroyed before them, because the frame
    // holds references to all three.
    std::unique_ptr<TPhotoForm> form;
    // SetClock hands the frame a lambda that reads this field, so adding to it is the only way
    // time passes in the fade tests.
    qint64 now = 1'000'000;  // the clock, while a test holds it

    // A frame over the coloured photos in scan order, settled (the first one shown and the
    // next one decoded ahead), with the fade on or off and the clock held.
    void SettleOnColouredPhotos(QStringList& paths, bool fade = true) {
        paths = ColouredPhotos(temp->path() + u"/photos/"_s);
        Settings.modefile = false;
        Settings.random = false;
        Settings.skip = false;
        Settings.folder = temp->path() + u"/photos/"_s;
        files->Rebuild();
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!form->PhotoPending());
        QTRY_COMPARE(form->Photos().Kept().size(), size_t(1));
        Extras.fade = fade;
        SetClock([this] { return now; });  // time stands still until the test moves it
    }
    // Reads the pixel at the integer middle of the image; for a 308 x 308 canvas that is (154,
    // 154).
    static QColor Centre(const QImage& image) {
        return QColor::fromRgba(image.pixel(image.width() / 2, image.height() / 2));
    }
    // Samples the shown photo's file at (10, 10); the test photos are solid, so any pixel gives
    // the photo's colour.
    QColor ShownColour() const { return QImage(form->ShownPhoto()).pixel(10, 10); }
    // Near enough for a photo seen through the skin's glass, or for a mix of two.
    static bool Near(const QColor& seen, const QColor& expected) {
        // Allows a difference of under 40 on each of red, green and blue, which covers the skin's
        // glass over a solid photo and the colour error of JPEG.
        return std::abs(seen.red() - expected.red()) < 40 &&
               std::abs(seen.green() - expected.green()) < 40 &&
               std::abs(seen.blue() - expected.blue()) < 40;
    }

private slots:
    // Points the skin and shipped-data folders at the build's distribution directory and the
    // temporary and settings paths at the new directory, so nothing a test saves lands outside it.
    // The settings are reset before Settings.file and Settings.folder are set, and the frame is
    // shown only once the sample is chosen, so its first photo is the sample.
    void init() {
        temp.emplace();
        SkinsFolder = QStringLiteral(TQ_DIST_DIR "/Skins/");
        ShippedDataFolder = QStringLiteral(TQ_DIST_DIR "/");
        TempFolder = temp->path() + "/";
        SettingsFile = temp->path() + "/Tallowquince.TQSettings";
        Settings = TSettings{};
        Settings.file = TFiles::SampleFile();
        Settings.folder = ShippedDataFolder;
        skins = std::make_unique<TSkins>();
        files = std::make_unique<TFiles>();
        commands = std::make_unique<RecordedCommands>();
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Waits for the first photo's decode so that no test starts with a pending photo.
        QTRY_VERIFY(!form->PhotoPending());
    }
    // The frame goes first, while the clock, the file opener and the settings are still the ones
    // the test set, because its destructor can save settings.
    void cleanup() {
        form.reset();
        SetClock({});
        SetFileOpener({});
        // Undoes the locale set by the tool tip test, which would otherwise change the dates other
        // tests read.
        QLocale::setDefault(QLocale::system());
        Settings = TSettings{};
        Extras = TExtras{};
    }

    // Replaces init's frame with one that is never shown, so its position, scale, window flags and
    // title are the constructor's own and its render timer has not started.
    void createdAsSpecified() {
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        QCOMPARE(form->pos(), QPoint(200, 200));
        QCOMPARE(form->scale, 0.5);
        QCOMPARE(form->angle, 0.0);
        QVERIFY(form->GetStayOnTop());
        QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(form->windowFlags().testFlag(Qt::Tool));
        QVERIFY(form->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(form->windowTitle(), u"Tallowquince"_s);
        QVERIFY(!form->RenderTimer->isActive());
        QVERIFY(!form->isVisible());
    }

    // RecordedSize is checked as 462 x 462 while the canvas is 308 x 308; zooming in grows the
    // window but keeps pos(), so the frame grows towards the right and downwards from its top-left
    // corner.
    void presentsTheCanvasKeepingTheTopLeftCorner() {
        // Walnut is 434 x 344: at 0.5 the canvas side is round(434 * 0.5 * 1.42) = 308.
        QCOMPARE(form->size(), QSize(308, 308));
        QCOMPARE(form->PresentedCanvas().size(), QSize(308, 308));
        QCOMPARE(form->RecordedSize(), QSize(462, 462));
        const QPoint corner = form->pos();
        form->ZoomStep(true, false);
        QVERIFY(form->size().width() > 308);
        QCOMPARE(form->pos(), corner);
        // The frame's middle is opaque photo, the canvas corner transparent.
        const QImage& canvas = form->PresentedCanvas();
        // Alpha 255 in the middle and 0 at (0, 0) shows that the canvas is larger than the skin
        // and that its corners stay transparent around the turned frame.
        QCOMPARE(qAlpha(canvas.pixel(canvas.width() / 2, canvas.height() / 2)), 255);
        QCOMPARE(qAlpha(canvas.pixel(0, 0)), 0);
    }

    // The input region is the canvas's visible pixels. An empty mask would be no mask, so
    // a frame without a visible pixel would take every click.
    void invisibleFrameTakesNoClicks() {
        // A bare skin whose photo area is 160 x 120 at (20, 15) inside 200 x 150.
        auto skin = std::make_unique<TSkin>();
        skin->Name = u"Bare"_s;
        skin->Width = 200;
        skin->Height = 150;
        skin->AreaX = 20;
        skin->AreaY = 15;
        skin->AreaWidth = 160;
        skin->AreaHeight = 120;
        form->SetSkin(std::move(skin));
        // File mode with a file that holds text instead of an image, so the decode fails and
        // nothing of the frame is drawn.
        Settings.modefile = true;
        Settings.file = temp->path() + u"/broken.jpg"_s;
        WriteFile(Settings.file, "no photo: the area stays transparent");
        form->RefreshFrame(0);
        QTRY_VERIFY(!form->PhotoPending());
        // The mask is checked to be non-empty and yet to miss the window's rectangle entirely, so
        // no point of the window accepts a click.
        QVERIFY(!form->mask().isEmpty());
        QVERIFY(!form->mask().intersects(form->rect()));

        // Going back to the sample photo shows that the mask then covers the middle but not the
        // transparent corner.
        Settings.file = TFiles::SampleFile();
        form->RefreshFrame(0);
        QTRY_VERIFY(!form->PhotoPending());
        QVERIFY(form->mask().contains(form->rect().center()));
        QVERIFY(!form->mask().contains(QPoint(0, 0)));
    }

    // Each row gives a key, its modifiers, the move in pixels expected, the angle expected from a
    // starting angle of 10 degrees, the sign of the scale change and whether the skin turn setting
    // ends up on. Shift adds 3.5 degrees and Ctrl+Shift 0.5, so Shift+Right gives 13.5,
    // Ctrl+Shift+Right 10.5 and Shift+Left 6.5; an arrow without Shift moves 5 pixels and with
    // Ctrl 1 pixel.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<double>("angle");  // from 10 degrees
        QTest::addColumn<int>("zoom");      // -1 smaller, 0 same, 1 larger
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<QString>("command");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QTest::newRow("Right moves 5 pixels")
            << int(Qt::Key_Right) << none << QPoint(5, 0) << 10.0 << 0 << false << "";
        QTest::newRow("Ctrl+Right moves 1 pixel")
            << int(Qt::Key_Right) << ctrl << QPoint(1, 0) << 10.0 << 0 << false << "";
        QTest::newRow("Left") << int(Qt::Key_Left) << none << QPoint(-5, 0) << 10.0 << 0 << false
                              << "";
        QTest::newRow("Up") << int(Qt::Key_Up) << none << QPoint(0, -5) << 10.0 << 0 << false << "";
        QTest::newRow("Ctrl+Down")
            << int(Qt::Key_Down) << ctrl << QPoint(0, 1) << 10.0 << 0 << false << "";
        QTest::newRow("Shift+Right rotates 3.5")
            << int(Qt::Key_Right) << shift << QPoint() << 13.5 << 0 << false << "";
        QTest::newRow("Ctrl+Shift+Right rotates 0.5")
            << int(Qt::Key_Right) << (shift | ctrl) << QPoint() << 10.5 << 0 << false << "";
        QTest::newRow("Shift+Left rotates back")
            << int(Qt::Key_Left) << shift << QPoint() << 6.5 << 0 << false << "";
        QTest::newRow("Shift+Up does nothing")
            << int(Qt::Key_Up) << shift << QPoint() << 10.0 << 0 << false << "";
        QTest::newRow("= zooms in")
            << int(Qt::Key_Equal) << none << QPoint() << 10.0 << 1 << false << "";
        // The keypad plus needs KeypadModifier to stand for the keypad key; with Shift, the same
        // Qt key rotates instead of zooming.
        QTest::newRow("keypad + zooms in")
            << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::KeypadModifier) << QPoint() << 10.0
            << 1 << false << "";
        QTest::newRow("Shift with + rotates")
            << int(Qt::Key_Plus) << shift << QPoint() << 13.5 << 0 << false << "";
        QTest::newRow("Ctrl+Shift with + rotates finely")
            << int(Qt::Key_Plus) << (shift | ctrl) << QPoint() << 10.5 << 0 << false << "";
        QTest::newRow("- zooms out")
            << int(Qt::Key_Minus) << none << QPoint() << 10.0 << -1 << false << "";
        // Shift with minus arrives as Key_Underscore, the character Shift gives on that key, and
        // still rotates back.
        QTest::newRow("Shift with - rotates back")
            << int(Qt::Key_Underscore) << shift << QPoint() << 6.5 << 0 << false << "";
        // Ctrl+Alt+0 still resets the angle to 0, so extra modifiers do not block the reset, while
        // the keypad 0 leaves it at 10.
        QTest::newRow("0 resets the angle")
            << int(Qt::Key_0) << (ctrl | Qt::AltModifier) << QPoint() << 0.0 << 0 << false << "";
        QTest::newRow("keypad 0 does not")
            << int(Qt::Key_0) << Qt::KeyboardModifiers(Qt::KeypadModifier) << QPoint() << 10.0 << 0
            << false << "";
        QTest::newRow("the key left of 1 turns the skin")
            << int(Qt::Key_QuoteLeft) << none << QPoint() << 10.0 << 0 << true << "";
        QTest::newRow("Page Down is Next")
            << int(Qt::Key_PageDown) << none << QPoint() << 10.0 << 0 << false << "next";
        // Ctrl does not stop Page Up from asking for the previous photo, but Shift stops Page Down
        // from asking for the next one.
        QTest::newRow("Page Up is Previous")
            << int(Qt::Key_PageUp) << ctrl << QPoint() << 10.0 << 0 << false << "previous";
        QTest::newRow("Shift+Page Down does nothing")
            << int(Qt::Key_PageDown) << shift << QPoint() << 10.0 << 0 << false << "";
        QTest::newRow("other keys do nothing")
            << int(Qt::Key_F5) << none << QPoint() << 10.0 << 0 << false << "";
    }
    // Forces the angle to 10 so that every row's expected angle is measured from one known start;
    // the zoom column is compared as the sign of the scale change, +1, -1 or 0.
    void keys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPoint, moved);
        QFETCH(double, angle);
        QFETCH(int, zoom);
        QFETCH(bool, rotated);
        QFETCH(QString, command);
        form->angle = 10;
        const QPoint start = form->pos();
        const double scale = form->scale;
        QTest::keyClick(form.get(), Qt::Key(key), modifiers);
        QCOMPARE(form->pos() - start, moved);
        QCOMPARE(form->angle, angle);
        QCOMPARE(form->scale > scale ? 1 : form->scale < scale ? -1 : 0, zoom);
        QCOMPARE(Settings.rotate, rotated);
        // Joins the recorded commands with commas, so a key that triggered two commands would not
        // match a single expected name.
        QCOMPARE(commands->calls.join(u','), command);
    }

    // Native key events as X11 and Windows report them: the key's place (X key code or
    // scan code) and its symbol without modifiers (X11) or its virtual-key code (Windows).
    void keysFollowTheKeyNotTheCharacter_data() {
        // The windows column chooses which translation is used: for X11 rows code is the key's
        // place and symbol its unshifted symbol, for Windows rows code is the scan code and symbol
        // the virtual-key code.
        QTest::addColumn<bool>("windows");
        QTest::addColumn<quint32>("code");    // X key code, or Windows scan code
        QTest::addColumn<quint32>("symbol");  // level-0 keysym, or virtual-key code
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<FrameAction>("action");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        // Adds one X11 row; the layout and key named in each row's title are what the expected
        // action is checked against.
        const auto x11 = [&](const char* name, quint32 keycode, quint32 keysym,
                             Qt::KeyboardModifiers modifiers, FrameAction action) {
            QTest::newRow(name) << false << keycode << keysym << modifiers << action;
        };
        x11("US: 0", 19, 0x30, none, FrameAction::ResetAngle);
        x11("US: Shift+9 is no command", 18, 0x39, shift, FrameAction::None);
        x11("US: the key left of 1", 49, 0x60, none, FrameAction::ToggleRotate);
        x11("German: Shift+0 types = and still resets", 19, 0x30, shift, FrameAction::ResetAngle);
        x11("German: the + key zooms", 35, 0x2b, none, FrameAction::ZoomIn);
        x11("German: Shift with + types * and rotates", 35, 0x2b, shift,
            FrameAction::RotateClockwise);
        x11("German: Shift with - rotates back", 61, 0x2d, shift, FrameAction::RotateAnticlockwise);
        x11("German: the sharp s in the place of -", 20, 0xdf, none, FrameAction::ZoomOut);
        x11("German: the dead ^ left of 1", 49, 0xfe52, none, FrameAction::ToggleRotate);
        x11("AZERTY: the 0 key types a grave a", 19, 0xe0, none, FrameAction::ResetAngle);
        x11("AZERTY: - on the 6 key", 15, 0x2d, none, FrameAction::ZoomOut);
        x11("AZERTY: ) in the place of -", 20, 0x29, none, FrameAction::ZoomOut);
        x11("AZERTY: Shift with =", 21, 0x3d, shift, FrameAction::RotateClockwise);
        x11("AZERTY: the 1 key types & and does nothing", 10, 0x26, none, FrameAction::None);
        x11("keypad +", 86, 0xffab, none, FrameAction::ZoomIn);
        x11("keypad 4 without Num Lock moves", 83, 0xff96, none, FrameAction::MoveLeft);
        x11("keypad 0 with Num Lock does nothing", 90, 0xffb0, none, FrameAction::None);
        x11("Shift+Page Down does nothing", 117, 0xff56, shift, FrameAction::None);
        x11("a letter", 38, 0x61, none, FrameAction::None);
        // Adds one Windows row; both lambdas write the same five columns, so
        // keysFollowTheKeyNotTheCharacter reads every row alike.
        const auto windows = [&](const char* name, quint32 scanCode, quint32 virtualKey,
                                 Qt::KeyboardModifiers modifiers, FrameAction action) {
            QTest::newRow(name) << true << scanCode << virtualKey << modifiers << action;
        };
        windows("Windows AZERTY: the 0 key", 0x0B, 0x30, none, FrameAction::ResetAngle);
        windows("Windows German: Shift with +", 0x1B, 0xBB, shift, FrameAction::RotateClockwise);
        windows("Windows German: the key left of 1", 0x29, 0xDC, none, FrameAction::ToggleRotate);
        windows("Windows German: O umlaut is VK_OEM_3", 0x27, 0xC0, none, FrameAction::None);
        windows("Windows: keypad -", 0x4A, 0x6D, none, FrameAction::ZoomOut);
        windows("Windows: Ctrl+Left", 0x14B, 0x25, Qt::ControlModifier, FrameAction::MoveLeft);
    }
    void keysFollowTheKeyNotTheCharacter() {
        QFETCH(bool, windows);
        QFETCH(quint32, code);
        QFETCH(quint32, symbol);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(FrameAction, action);
        // Note the argument order: the Windows conversion takes the virtual-key code first and the
        // scan code second, and the X11 one takes the key code first and the symbol second.
        const FrameKey key =
            windows ? FrameKeyOfWindowsKey(symbol, code) : FrameKeyOfX11Key(code, symbol);
        // ActionForKey is given only the converted key and the modifiers, so each row tests the
        // mapping alone, without a window.
        QCOMPARE(ActionForKey(key, modifiers), action);
    }

    // Alt+F4 reaches the program as a close request from the window manager, stamped with
    // the key's time (0 from tools that give none) and often handled after Alt is up.
    void altTimeline_data() {
        // Even entries are Alt going down and odd entries Alt going up, in server milliseconds;
        // only the last change also has a local time, lastChangeAgoMs before now. A request time
        // of 0 stands for a close request with no stamp.
        QTest::addColumn<QList<quint32>>("changes");  // server times of Alt down, up, down...
        QTest::addColumn<qint64>("lastChangeAgoMs");
        QTest::addColumn<quint32>("requestTime");
        QTest::addColumn<bool>("held");
        QTest::newRow("stamped while Alt was held")
            << QList<quint32>{1000, 1200} << 5000ll << quint32(1100) << true;
        QTest::newRow("stamped after Alt was let go")
            << QList<quint32>{1000, 1200} << 5000ll << quint32(1300) << false;
        // A request in the very millisecond Alt went up counts as Alt held, while a release one
        // millisecond earlier (1099 against 1100) does not.
        QTest::newRow("Alt let go in the request's own millisecond")
            << QList<quint32>{1000, 1100} << 5000ll << quint32(1100) << true;
        QTest::newRow("Alt down and up in the request's own millisecond")
            << QList<quint32>{1100, 1100} << 5000ll << quint32(1100) << true;
        QTest::newRow("Alt let go the millisecond before the request")
            << QList<quint32>{1000, 1099} << 5000ll << quint32(1100) << false;
        QTest::newRow("Alt down again after a request in the millisecond it was let go")
            << QList<quint32>{1000, 1100, 1300} << 5000ll << quint32(1100) << true;
        // Server times are 32-bit and wrap: Alt went down at 0xFFFFFFF0 and up at 0x5, and a
        // request at 0x5 falls inside that span once the wrap is taken into account.
        QTest::newRow("Alt let go in the request's millisecond across the clock's wrap")
            << QList<quint32>{0xFFFFFFF0u, 0x5} << 5000ll << quint32(0x5) << true;
        QTest::newRow("stamped before Alt went down")
            << QList<quint32>{1000, 1200} << 5000ll << quint32(900) << false;
        QTest::newRow("stamped while Alt is still held")
            << QList<quint32>{1000} << 5000ll << quint32(1100) << true;
        QTest::newRow("Alt held across the server clock's wrap")
            << QList<quint32>{0xFFFFFF00u, 0x50} << 5000ll << quint32(0x10) << true;
        // With no stamp the local time decides: Alt let go 100 ms before now counts as held and
        // 5000 ms before does not.
        QTest::newRow("unstamped, Alt let go a moment ago")
            << QList<quint32>{1000, 1200} << 100ll << quint32(0) << true;
        QTest::newRow("unstamped, Alt let go long ago")
            << QList<quint32>{1000, 1200} << 5000ll << quint32(0) << false;
        QTest::newRow("unstamped, Alt held now")
            << QList<quint32>{1000} << 5000ll << quint32(0) << true;
        QTest::newRow("Alt never seen") << QList<quint32>{} << 0ll << quint32(1100) << false;
    }
    // Replays the changes in order; every change but the last gets a local time of 0, so for
    // unstamped requests only the final change's local time is there to judge by.
    void altTimeline() {
        QFETCH(QList<quint32>, changes);
        QFETCH(qint64, lastChangeAgoMs);
        QFETCH(quint32, requestTime);
        QFETCH(bool, held);
        const qint64 now = 100000;
        AltTimeline timeline;
        for (int i = 0; i < changes.size(); ++i) {
            const bool last = i + 1 == changes.size();
            timeline.Record(changes[i], i % 2 == 0, last ? now - lastChangeAgoMs : 0);
        }
        QCOMPARE(timeline.AltHeldAt(requestTime, now), held);
    }

    // A close event sent without an Alt+F4 behind it is ignored by the frame and turned into
    // exactly one close command for the controller.
    void aCloseRequestEndsTheProgramInOrder() {
        // The window manager's request (a pager, a tool): the frame stays until the
        // controller's orderly shutdown destroys it.
        QCloseEvent close;
        QApplication::sendEvent(form.get(), &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(form->isVisible());
        QCOMPARE(commands->calls, QStringList{u"close"_s});
    }

    // Three copies of the sample photo give a folder in which a step is visible; the first show
    // advances CurrentIndex by one and a minimise and restore leaves it there.
    void onlyTheFirstShowingStepsToTheNextPhoto() {
        QTemporaryDir photos;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QVERIFY(QFile::copy(TFiles::SampleFile(), photos.filePath(name)));
        }
        Settings.modefile = false;
        Settings.random = false;
        Settings.skip = false;
        Settings.folder = photos.path() + "/";
        files->Rebuild();
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        const qint32 before = files->CurrentIndex;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(files->CurrentIndex, before + 1);
        form->showMinimized();
        form->showNormal();  // restored: the same photo
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(files->CurrentIndex, before + 1);
    }

    // The frame's pixels with any alpha, on the desktop.
    static QRect FrameOnDesktop(const TPhotoForm& frame) {
        QRegion pixels;
        for (int y = 0; y < frame.PresentedCanvas().height(); ++y) {
            for (int x = 0; x < frame.PresentedCanvas().width(); ++x) {
                if (qAlpha(frame.PresentedCanvas().pixel(x, y)) != 0) {
                    pixels += QRect(x, y, 1, 1);
                }
            }
        }
        return pixels.boundingRect().translated(frame.pos());
    }

    // Photos of one colour each, landscape and portrait, in a folder of the test's own.
    QStringList ColouredPhotos(const QString& folder) {
        const QList<std::pair<QSize, QColor>> photos{
            {{400, 300}, Qt::red},  {{300, 400}, Qt::green},   {{400, 300}, Qt::blue},
            {{500, 300}, Qt::cyan}, {{300, 500}, Qt::magenta},
        };
        QDir().mkpath(folder);
        QStringList paths;
        for (qsizetype i = 0; i < photos.size(); ++i) {
            paths << folder + u"photo%1.jpg"_s.arg(i);
            WriteImage(paths.last(), SolidImage(photos[i].first, photos[i].second));
        }
        return paths;
    }

    // The list chooses the photos as it always did; only the decoding moved off the user's way.
    void stepsShowTheListsPhotosInItsOrder_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("skip");
        QTest::newRow("scan order") << false << false;
        QTest::newRow("shuffled") << true << false;
        QTest::newRow("scan order, skipping portraits") << false << true;
        QTest::newRow("shuffled, skipping portraits") << true << true;
    }
    // Two lists built from seed 7 over the same folder and settings draw the same sequence, so the
    // twin, stepped the same way and asked for the same area orientation, predicts every photo the
    // frame shows.
    void stepsShowTheListsPhotosInItsOrder() {
        QFETCH(bool, random);
        QFETCH(bool, skip);
        ColouredPhotos(temp->path() + u"/photos/"_s);
        Settings.modefile = false;
        Settings.random = random;
        Settings.skip = skip;
        Settings.folder = temp->path() + u"/photos/"_s;
        TFiles shown(Seeded(7));
        TFiles twin(Seeded(7));
        shown.Rebuild();
        twin.Rebuild();
        form = std::make_unique<TPhotoForm>(*skins, shown, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        const TSkin& skin = *form->CurrentSkin();
        // The orientation letter is taken from the current skin's area and is what NextPhoto uses
        // to skip photos of the other shape when skipping is on.
        const char letter = AreaOrientation(skin.AreaWidth, skin.AreaHeight, false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!form->PhotoPending());
        // Showing the frame steps forward once, so the first photo shown is the twin's first +1
        // step.
        QCOMPARE(form->ShownPhoto(), twin.NextPhoto(+1, letter));
        // Round the list and past its ends both ways.
        for (const int step : {+1, +1, +1, +1, +1, +1, -1, -1, -1, -1, -1, -1, -1, +1}) {
            form->RefreshFrame(step);
            QTRY_VERIFY(!form->PhotoPending());
            QCOMPARE(form->ShownPhoto(), twin.NextPhoto(step, letter));
        }
    }

    // After the frame settled, Next and Previous present without waiting for a decode.
    void theNextAndThePreviousPhotoArePresentedAtOnce() {
        const QStringList paths = ColouredPhotos(temp->path() + u"/photos/"_s);
        Settings.modefile = false;
        Settings.random = false;
        Settings.skip = false;
        Settings.folder = temp->path() + u"/photos/"_s;
        files->Rebuild();
        // Reads a path from the file list's ordered list; index 1 is the photo the first show
        // moves to.
        const auto listed = [this](int i) { return files->OrderedList[size_t(i)].path; };
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Each photo's colour, at the frame's centre.
        const auto showing = [this, &paths](const QString& path) {
            const QImage& canvas = form->PresentedCanvas();
            const QColor centre = canvas.pixel(canvas.width() / 2, canvas.height() / 2);
            const QColor photo = QImage(path).pixel(10, 10);
            return std::abs(centre.red() - photo.red()) < 30 &&
                   std::abs(centre.green() - photo.green()) < 30 &&
                   std::abs(centre.blue() - photo.blue()) < 30;
        };
        QTRY_VERIFY(!form->PhotoPending());
        QCOMPARE(form->ShownPhoto(), listed(1));
        QVERIFY(showing(listed(1)));
        QTRY_COMPARE(form->Photos().Kept().size(), size_t(1));  // the next one, decoded ahead
        form->RefreshFrame(+1);
        // No QTRY here: the next photo was already decoded, so PhotoPending has to be false right
        // after the step, and likewise after stepping back.
        QVERIFY(!form->PhotoPending());
        QCOMPARE(form->ShownPhoto(), listed(2));
        QVERIFY(showing(listed(2)));
        form->RefreshFrame(-1);
        QVERIFY(!form->PhotoPending());
        QCOMPARE(form->ShownPhoto(), listed(1));
        QVERIFY(showing(listed(1)));
    }

    // The photo of a folder that was left is never shown, however late its decode ends.
    void aDecodeForAFolderLeftIsNotShown() {
        // Two 3000 x 2000 grey photos, large enough that their decode is still pending when the
        // folder is replaced.
        const QString old = temp->path() + u"/old/"_s;
        QDir().mkpath(old);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            WriteImage(old + QLatin1String(name), SolidImage({3000, 2000}, Qt::gray));
        }
        ColouredPhotos(temp->path() + u"/new/"_s);
        Settings.modefile = false;
        Settings.random = false;
        Settings.folder = old;
        files->Rebuild();
        form->RefreshFrame(+1);
        QVERIFY(form->PhotoPending());
        // Dropping the new folder while the old decode runs must leave the frame showing the new
        // list's first photo.
        form->OpenDropped({DropKind::Folder, temp->path() + u"/new"_s});
        QTRY_VERIFY(!form->PhotoPending());
        const QString fresh = files->OrderedList.front().path;
        QCOMPARE(form->ShownPhoto(), fresh);
        // Waits 300 ms and checks again, so a decode of the old folder that ended late has had
        // time to be shown if it were going to be.
        QTest::qWait(300);  // the old folder's decode has ended by now
        QCOMPARE(form->ShownPhoto(), fresh);
        const QImage& canvas = form->PresentedCanvas();
        const QColor centre = canvas.pixel(canvas.width() / 2, canvas.height() / 2);
        // Grey has no saturation while the coloured photos are fully saturated, so a saturation
        // over 200 rules out the old folder's photo.
        QVERIFY(centre != QColor(Qt::gray) && centre.saturation() > 200);
    }

    // A saved position of 4200, 3100 is used as one off the test screen; showing the frame must
    // bring all of its visible pixels inside the primary screen's available area.
    void aFrameSavedOffTheScreensIsShownOnOne() {
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        form->SetFramePosition(4200, 3100);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(FrameOnDesktop(*form)),
                 qPrintable(u"frame at %1,%2"_s.arg(form->x()).arg(form->y())));
    }

    // Emits the screen's availableGeometryChanged with an unchanged area, which is enough to make
    // the frame check its place.
    void aFrameLeftOffTheScreensComesBackWhenTheyChange() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // Mostly on the screen: it stays when the screens change.
        const QPoint mostlyOn(area.right() - form->width() / 2, 100);
        form->move(mostlyOn);
        emit screen->availableGeometryChanged(area);
        QTest::qWait(1000);
        QCOMPARE(form->pos(), mostlyOn);
        // Where a screen was that is now gone: it comes back, fully.
        form->move(area.right() + 600, 100);
        emit screen->availableGeometryChanged(area);
        QTRY_VERIFY2(area.contains(FrameOnDesktop(*form)),
                     qPrintable(u"frame at %1,%2"_s.arg(form->x()).arg(form->y())));
    }

    // Ctrl+= grows the recorded width of 462 by one pixel, so the scale becomes scale * 463 / 462;
    // from 0.5 that is about 0.50108. The values are compared as floats to absorb rounding.
    void fineZoomStepIsOnePixelOfTheRecordedWidth() {
        const double before = form->scale;
        QTest::keyClick(form.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(float(form->scale), float(before * 463 / 462));
    }

    // A delta of 120 is one notch: up zooms in and down zooms out, Shift rotates 3.5 degrees and
    // Ctrl+Shift 0.5 degrees from the starting 10, Alt turns the skin, and half a notch, 60, does
    // nothing.
    void wheel_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("up zooms in") << 120 << Qt::KeyboardModifiers() << 10.0 << 1 << false;
        QTest::newRow("down zooms out") << -120 << Qt::KeyboardModifiers() << 10.0 << -1 << false;
        QTest::newRow("Shift+up rotates clockwise")
            << 120 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 13.5 << 0 << false;
        QTest::newRow("Ctrl+Shift+down rotates finely back")
            << -120 << (Qt::ShiftModifier | Qt::ControlModifier) << 9.5 << 0 << false;
        QTest::newRow("Alt turns the skin")
            << -120 << Qt::KeyboardModifiers(Qt::AltModifier) << 10.0 << 0 << true;
        QTest::newRow("Shift+Alt does nothing")
            << 120 << (Qt::ShiftModifier | Qt::AltModifier) << 10.0 << 0 << false;
        QTest::newRow("half a notch does nothing yet")
            << 60 << Qt::KeyboardModifiers() << 10.0 << 0 << false;
    }
    // Starts from an angle of 10 degrees, like keys, and sends one wheel event through SendWheel,
    // so Alt rows arrive on the horizontal axis.
    void wheel() {
        QFETCH(int, delta);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(double, angle);
        QFETCH(int, zoom);
        QFETCH(bool, rotated);
        form->angle = 10;
        const double scale = form->scale;
        SendWheel(form.get(), delta, modifiers);
        QCOMPARE(form->angle, angle);
        QCOMPARE(form->scale > scale ? 1 : form->scale < scale ? -1 : 0, zoom);
        QCOMPARE(Settings.rotate, rotated);
    }

    // The press at (50, 60) with the left button starts a drag and records the grab point.
    void dragMovesByWholePixels() {
        const QPoint start = form->pos();
        SendMouse(form.get(), QEvent::MouseButtonPress, QPoint(50, 60), Qt::LeftButton,
                  Qt::LeftButton);
        QVERIFY(form->Dragging);
        QCOMPARE(form->DragStartX, 50);
        // The frame follows the pointer as the system has it, not the event's screen position.
        QCursor::setPos(form->mapToGlobal(QPoint(80, 80)));
        SendMouse(form.get(), QEvent::MouseMove, QPoint(0, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(form->pos(), start + QPoint(30, 20));
        // Off the frame again, so that the pointer leaves no hover behind for the next test.
        QCursor::setPos(QPoint(-5000, -5000));
        QCoreApplication::processEvents();
        // The release is sent at the grab point in the moved window's coordinates, (80, 80) less
        // (30, 20), and ends the drag.
        SendMouse(form.get(), QEvent::MouseButtonRelease, QPoint(80, 80) - QPoint(30, 20),
                  Qt::LeftButton, Qt::NoButton);
        QVERIFY(!form->Dragging);
        // Without the left button held the window stays.
        SendMouse(form.get(), QEvent::MouseButtonPress, QPoint(50, 60), Qt::RightButton,
                  Qt::RightButton);
        SendMouse(form.get(), QEvent::MouseMove, QPoint(90, 90), Qt::NoButton, Qt::RightButton);
        QCOMPARE(form->pos(), start + QPoint(30, 20));
    }

    // With the lock on, an arrow key, the 0 key, a wheel notch and a left-button drag change
    // neither position, angle nor scale, and no drag starts.
    void lockedIgnoresKeysWheelAndDrags() {
        Settings.locked = true;
        form->angle = 10;
        const QPoint start = form->pos();
        const double scale = form->scale;
        QTest::keyClick(form.get(), Qt::Key_Right);
        QTest::keyClick(form.get(), Qt::Key_0);
        SendWheel(form.get(), 120, Qt::NoModifier);
        SendMouse(form.get(), QEvent::MouseButtonPress, QPoint(50, 60), Qt::LeftButton,
                  Qt::LeftButton);
        SendMouse(form.get(), QEvent::MouseMove, QPoint(80, 80), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(form->pos(), start);
        QCOMPARE(form->angle, 10.0);
        QCOMPARE(form->scale, scale);
        QVERIFY(!form->Dragging);
        // The double-click and the context menu still work.
        SendMouse(form.get(), QEvent::MouseButtonDblClick, QPoint(50, 60), Qt::LeftButton,
                  Qt::LeftButton);
        QCOMPARE(commands->calls, QStringList{u"options"_s});
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20),
                                    form->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(form.get(), &menuEvent);
        QTRY_VERIFY(form->ContextMenu()->isVisible());
        QVERIFY(form->nLocked->isChecked());
        form->ContextMenu()->close();
    }

    // Transparency applies while the pointer is outside and hover transparency while it is inside;
    // a leave event also ends a drag that was in progress.
    void hoverChoosesTheConstantAlpha() {
        Settings.transparency = 100;
        Settings.hovertransparency = 200;
        form->RefreshFrame(0);
        QCOMPARE(form->PresentedAlpha(), 100);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(form->MouseInside);
        QCOMPARE(form->PresentedAlpha(), 200);
        form->Dragging = true;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form.get(), &leave);
        QVERIFY(!form->MouseInside);
        QVERIFY(!form->Dragging);
        QCOMPARE(form->PresentedAlpha(), 100);
    }

    // Switching click-through on asks for confirmation first; No leaves it off, Yes turns it on
    // and makes the window transparent for input.
    void clickThroughAsksFirst_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("on");
        QTest::newRow("answered No") << MessageAnswer::No << false;
        QTest::newRow("answered Yes") << MessageAnswer::Yes << true;
    }
    void clickThroughAsksFirst() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, on);
        // The recorder collects each message box and answers the first question with the queued
        // answer.
        MessageRecorder recorder;
        recorder.answer({answer});
        form->nClickThrough->trigger();
        QCOMPARE(Settings.clickthrough, on);
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Confirmation);
        QVERIFY(recorder.messages[0].text.startsWith(
            u"Enabling Click Through option completely removes possibility"_s));
        QVERIFY(recorder.messages[0].text.endsWith(
            u"\r\n\r\nAre you sure you want to activate Click Through option?"_s));
        QCOMPARE(form->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput), on);
        if (on) {
            // Switching it off again asks nothing, so the message count stays at one.
            form->nClickThrough->trigger();  // switching off asks nothing
            QCOMPARE(recorder.messages.size(), 1);
            QVERIFY(!Settings.clickthrough);
            QVERIFY(!form->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        }
    }

    // Without a notification area the item shows one information message and click-through stays
    // off, both in the settings and on the window.
    void clickThroughWithoutATraySaysWhy() {
        commands->tray = false;
        MessageRecorder recorder;
        form->nClickThrough->trigger();
        QVERIFY(!Settings.clickthrough);
        QVERIFY(!form->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Information);
        QCOMPARE(recorder.messages[0].text,
                 u"Click Through is not available on this desktop: it has no notification area "
                 "(system tray).\r\nWhile clicks pass through the photo frame, its tray icon is "
                 "the only way to reach it."_s);
    }

    // In file mode the previous and next items are disabled; with a folder they are enabled.
    // Triggering Stay On Top and Locked flips both the checks and the settings behind them.
    void contextMenuState() {
        Settings.modefile = true;
        Settings.locked = false;
        Settings.clickthrough = true;
        form->PrepareContextMenu();
        QCOMPARE(form->Noptions->text(), u"Tallowquince Options..."_s);
        QCOMPARE(form->ContextMenu()->defaultAction(), form->Noptions);
        QCOMPARE(form->nClose->text(), u"Close Tallowquince"_s);
        QVERIFY(!form->nPrev->isEnabled());
        QVERIFY(!form->nNext->isEnabled());
        QVERIFY(form->nStayOnTop->isChecked());
        QVERIFY(!form->nLocked->isChecked());
        QVERIFY(form->nClickThrough->isChecked());
        Settings.modefile = false;
        form->nStayOnTop->trigger();
        form->nLocked->trigger();
        form->PrepareContextMenu();
        QVERIFY(form->nPrev->isEnabled() && form->nNext->isEnabled());
        QVERIFY(!form->nStayOnTop->isChecked());
        QVERIFY(!form->GetStayOnTop());
        QVERIFY(form->nLocked->isChecked());
        QVERIFY(Settings.locked);
        // Triggers each command item once in a set order; the recorder must list exactly those
        // commands, in that same order.
        for (QAction* item :
             {form->nPrev, form->nNext, form->nAbout, form->nClose, form->Noptions}) {
            item->trigger();
        }
        QCOMPARE(commands->calls, (QStringList{"previous", "next", "about", "close", "options"}));
    }

    // From 364 degrees, a 3.5-degree step to 367.5 is refused and the angle stays, while a
    // 0.5-degree step to 364.5 is accepted, so the limit lies between 364.5 and 367.5.
    void rotationLimit() {
        form->angle = 364.0;
        QTest::keyClick(form.get(), Qt::Key_Right, Qt::ShiftModifier);  // 367.5: refused
        QCOMPARE(form->angle, 364.0);
        QTest::keyClick(form.get(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(form->angle, 364.5);
    }

    // A frame destroyed before its settings were marked loaded writes no file; one marked loaded
    // writes skin, scale and position on destruction.
    void savesTheSettingsOnDestructionOnlyWhenLoaded() {
        form->move(321, 123);
        form.reset();
        QVERIFY(!QFileInfo::exists(SettingsFile));
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        form->SetSkinByName(u"Silver Portrait"_s);
        form->SetFramePosition(321, 123);
        form->SettingsLoaded = true;
        form->scale = 0.75;
        form.reset();
        const QByteArray text = ReadFile(SettingsFile);
        // The scale of 0.75 is stored as the integer 7500000, that is 0.75 times 10,000,000, and
        // the lines end in CRLF.
        QVERIFY2(text.contains("\r\nskin=Silver Portrait\r\nscale=7500000\r\n"), text.constData());
        QVERIFY(text.contains("\r\nx=321\r\ny=123\r\n"));
    }

    // Once the settings are loaded, what the user changes reaches the file within about two
    // seconds, written once the change has settled.
    void aStoredChangeIsSavedSoon_data() {
        // Each row names a change a user can make and the settings key that change must alter; the
        // change number chooses the branch of the switch below.
        QTest::addColumn<int>("change");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("a drag") << 0 << QByteArray("x");
        QTest::newRow("an arrow key") << 1 << QByteArray("y");
        QTest::newRow("a wheel zoom") << 2 << QByteArray("scale");
        QTest::newRow("a rotation key") << 3 << QByteArray("angle");
        QTest::newRow("the turn key") << 4 << QByteArray("rotate");
        QTest::newRow("the Locked item") << 5 << QByteArray("locked");
        QTest::newRow("the Stay On Top item") << 6 << QByteArray("stayontop");
        QTest::newRow("click-through") << 7 << QByteArray("clickthrough");
        QTest::newRow("a transparency shown") << 8 << QByteArray("transparency");
    }
    void aStoredChangeIsSavedSoon() {
        QFETCH(int, change);
        QFETCH(QByteArray, key);
        // Returns the first line that begins with key and '=' with its CR trimmed off, or an empty
        // array when the key is missing.
        const auto value = [&key](const QByteArray& text) {
            for (const QByteArray& line : text.split('\n')) {
                if (line.startsWith(key + '=')) {
                    return line.trimmed();
                }
            }
            return QByteArray();
        };
        // Destroying a loaded frame writes a complete settings file, which becomes the before
        // text; a new frame then loads it and is marked loaded, so later changes are saved.
        form->SettingsLoaded = true;
        form.reset();
        const QByteArray before = ReadFile(SettingsFile);
        form = std::make_unique<TPhotoForm>(*skins, *files, *commands, MenuImages{});
        LoadSettings(*form);
        form->SettingsLoaded = true;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        // The queued Yes answers the click-through confirmation; no other branch asks a question.
        MessageRecorder recorder;
        recorder.answer({MessageAnswer::Yes});
        switch (change) {
            case 0:
                // Twenty one-pixel moves with the button held, so the change is a series of small
                // steps and the file has to be written after the drag has settled.
                SendMouse(form.get(), QEvent::MouseButtonPress, QPoint(150, 150), Qt::LeftButton,
                          Qt::LeftButton);
                for (int step = 1; step <= 20; ++step) {
                    SendMouse(form.get(), QEvent::MouseMove, QPoint(150 + step, 150), Qt::NoButton,
                              Qt::LeftButton);
                }
                break;
            case 1:
                QTest::keyClick(form.get(), Qt::Key_Down);
                break;
            case 2:
                SendWheel(form.get(), 120, Qt::NoModifier);
                break;
            case 3:
                QTest::keyClick(form.get(), Qt::Key_Right, Qt::ShiftModifier);
                break;
            case 4:
                QTest::keyClick(form.get(), Qt::Key_QuoteLeft);
                break;
            case 5:
                form->nLocked->trigger();
                break;
            case 6:
                form->nStayOnTop->trigger();
                break;
            case 7:
                form->nClickThrough->trigger();
                break;
            case 8:
                // The options slider changes the setting and then refreshes; the refresh is how
                // the frame notices it.
                Settings.transparency = 100;  // as the options dialog's slider does
                form->RefreshFrame(0);
                break;
        }
        // Waits up to the autosave's maximum delay plus 500 ms for the file to equal the text the
        // frame would write now.
        QTRY_COMPARE_WITH_TIMEOUT(ReadFile(SettingsFile), SettingsFileText(*form),
                                  SettingsAutosave::MaxDelay + 500);
        // Also requires the chosen key's line to differ from the before text, so an unchanged file
        // cannot pass the wait.
        QVERIFY2(value(ReadFile(SettingsFile)) != value(before), value(before).constData());
    }

    // With the fade on, a change of photo blends in; nothing else does, and with it off
    // nothing fades.
    void whatFades_data() {
        // The first loop adds two rows for each photo change, fading only with the fade on; the
        // second adds rows for changes that never fade, all with the fade on.
        QTest::addColumn<bool>("fade");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fades");
        for (const char* action :
             {"Next", "Previous", "rotate", "dropped photo", "dropped folder"}) {
            QTest::addRow("on: %s", action) << true << QString::fromLatin1(action) << true;
            QTest::addRow("off: %s", action) << false << QString::fromLatin1(action) << false;
        }
        for (const char* action : {"zoom", "rotation", "hover", "transparency", "same photo"}) {
            QTest::addRow("on: %s", action) << true << QString::fromLatin1(action) << false;
        }
    }
    void whatFades() {
        QFETCH(bool, fade);
        QFETCH(QString, action);
        QFETCH(bool, fades);
        QStringList paths;
        // Settles on the coloured photos with the row's fade setting; if that failed, the test
        // returns at once rather than run against an unsettled frame.
        SettleOnColouredPhotos(paths, fade);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QColor before = Centre(form->PresentedCanvas());
        QVERIFY(Near(before, ShownColour()));
        if (action == u"Next") {
            form->RefreshFrame(+1);
            // Only the Next row checks Fading right after the call, because the next photo was
            // decoded ahead and its fade starts at once.
            QVERIFY(form->Fading() == fades);  // decoded ahead: at once
        } else if (action == u"Previous") {
            form->RefreshFrame(-1);
        } else if (action == u"rotate") {
            form->ToggleRotate();
        } else if (action == u"dropped photo") {
            // The dropped photo is yellow, a colour none of the five photos has, so its fade has
            // to end visibly away from the colour before.
            WriteImage(temp->path() + u"/dropped.jpg"_s, SolidImage(QSize(400, 300), Qt::yellow));
            form->OpenDropped({DropKind::Photo, temp->path() + u"/dropped.jpg"_s});
        } else if (action == u"dropped folder") {
            WriteImage(temp->path() + u"/other/a.jpg"_s, SolidImage(QSize(400, 300), Qt::yellow));
            form->OpenDropped({DropKind::Folder, temp->path() + u"/other"_s});
        } else if (action == u"zoom") {
            form->ZoomStep(true, false);
        } else if (action == u"rotation") {
            form->RotateStep(true, false);
        } else if (action == u"hover") {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(form.get(), &enter);
        } else if (action == u"transparency") {
            Settings.transparency = 100;
            form->RefreshFrame(0);
        } else if (action == u"same photo") {
            form->RefreshFrame(0);
        }
        // Waits for any decode the action started before judging the fade.
        QTRY_VERIFY(!form->PhotoPending());
        QCOMPARE(form->Fading(), fades);
        if (fades) {
            // From what was on screen, to the new photo.
            QVERIFY(Near(Centre(form->OnScreen()), before));
            QVERIFY(!Near(Centre(form->PresentedCanvas()), before));
        } else {
            // Without a fade, what is on screen is exactly the presented canvas.
            QVERIFY(form->OnScreen() == form->PresentedCanvas());
        }
    }

    // Half a second from the one photo to the next, at the constant alpha, and then the
    // fade is over.
    void aFadeRunsItsCourse() {
        QStringList paths;
        SettleOnColouredPhotos(paths);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Sets transparency to 128 before the step, so the painted alpha checked below is the
        // constant alpha set here.
        Settings.transparency = 128;
        const QImage before = form->PresentedCanvas();
        const QColor first = ShownColour();
        form->RefreshFrame(+1);
        QVERIFY(form->Fading());
        const QImage after = form->PresentedCanvas();
        const QColor second = ShownColour();
        QVERIFY(Near(Centre(after), second) && !Near(first, second));
        // At the fade's start the screen is the previous canvas, to within one level per channel.
        QVERIFY(CompareImages(form->OnScreen(), before).max <= 1);
        // Half the fade's length later the screen is the half-and-half blend of the old and new
        // canvas.
        now += FrameFade::DurationMs / 2;
        QVERIFY(CompareImages(form->OnScreen(), BlendFrames(before, after, 0.5)).max <= 1);
        // What the window paints has the frame's constant alpha, and the hover alpha while
        // the mouse is over it.
        const auto paintedAlpha = [this] { return Centre(form->grab().toImage()).alpha(); };
        QVERIFY2(std::abs(paintedAlpha() - 128) <= 2, qPrintable(QString::number(paintedAlpha())));
        Settings.hovertransparency = 200;
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)));
        // Entering the window during the fade changes the painted alpha to 200 but neither ends
        // the fade nor moves its blend.
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(form->Fading());
        QVERIFY2(std::abs(paintedAlpha() - 200) <= 2, qPrintable(QString::number(paintedAlpha())));
        QVERIFY(CompareImages(form->OnScreen(), BlendFrames(before, after, 0.5)).max <= 1);
        // The second half of the duration ends the fade; the screen is then the presented canvas
        // with the second photo's colour.
        now += FrameFade::DurationMs / 2;
        QTRY_VERIFY(!form->Fading());
        QVERIFY(form->OnScreen() == form->PresentedCanvas());
        QVERIFY(Near(Centre(form->OnScreen()), second));
    }

    // A change during a fade starts from what is on screen; a step-0 refresh does not
    // start another one.
    void changesDuringAFade() {
        QStringList paths;
        SettleOnColouredPhotos(paths);
        if (QTest::currentTestFailed()) {
            return;
        }
        // After one step the list keeps two decoded photos; the comment's third photo is the one
        // decoded ahead for the next step.
        form->RefreshFrame(+1);
        QTRY_COMPARE(form->Photos().Kept().size(), size_t(2));  // the third, decoded ahead
        // 200 ms into the fade, the screen image is saved to compare with later.
        now += 200;
        const QImage screen = form->OnScreen();
        const QSize size = form->PresentedCanvas().size();
        // Zooming in during the fade grows the canvas and resizes the screen image with it, and
        // the fade goes on.
        form->ZoomStep(true, false);
        QVERIFY(form->Fading());
        QVERIFY(form->PresentedCanvas().width() > size.width());
        QCOMPARE(form->OnScreen().size(), form->PresentedCanvas().size());
        form->ZoomStep(false, false);
        QCOMPARE(form->PresentedCanvas().size(), size);
        // Zooming back out restores the size, and the screen is again the saved image: the zoom
        // neither restarted nor moved the fade.
        QVERIFY(CompareImages(form->OnScreen(), screen).max <= 1);  // the same fade, unmoved

        // A second Next during the fade shows the next photo and starts from the screen as it
        // stood.
        form->RefreshFrame(+1);
        QVERIFY(form->Fading());
        QVERIFY(Near(Centre(form->PresentedCanvas()), ShownColour()));
        QVERIFY(CompareImages(form->OnScreen(), screen).max <= 1);
        // The new fade lasts a whole duration from the second step, not from the first: one
        // millisecond short it is still on, and at the full duration it ends.
        now += FrameFade::DurationMs - 1;
        QVERIFY(form->Fading());  // a whole fade from the change on
        now += 1;
        QTRY_VERIFY(!form->Fading());
    }

    // The frame takes clicks where the new frame is from the moment its fade starts.
    void theInputRegionIsTheNewFramesFromTheStart() {
        QStringList paths;
        SettleOnColouredPhotos(paths);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QRegion before = form->mask();
        // Turning the skin changes the visible shape, and the mask already equals the runs of the
        // new canvas while the fade is still on.
        form->ToggleRotate();
        QTRY_VERIFY(form->Fading());
        const std::vector<QRect> runs = InputRuns(form->PresentedCanvas());
        QRegion after;
        // Builds the expected region from the same row runs the frame derives from the canvas, so
        // the two regions can be compared exactly.
        after.setRects(runs.data(), int(runs.size()));
        QCOMPARE(form->mask(), after);
        QVERIFY(form->mask() != before);
    }

    // "Open Photo", below "Next Photo", opens the photo shown, or the sample, in the
    // desktop's viewer; a photo that cannot be opened is named in an error box.
    void openPhoto_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a photo of the folder") << "folder" << true << true;
        QTest::newRow("the sample") << "sample" << true << true;
        QTest::newRow("a photo deleted meanwhile") << "deleted" << true << false;
        QTest::newRow("no viewer starts") << "folder" << false << false;
    }
    // Folder rows settle on the coloured photos; the sample row keeps init's frame, which shows
    // the sample.
    void openPhoto() {
        QFETCH(QString, source);
        QFETCH(bool, viewer);
        QFETCH(bool, opened);
        QStringList paths;
        if (source != u"sample") {
            SettleOnColouredPhotos(paths);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        const QString shown = form->ShownPhoto();
        QVERIFY(source == u"sample" ? shown == TFiles::SampleFile() : paths.contains(shown));
        // The deleted row removes the shown file before the menu item is used.
        if (source == u"deleted") {
            QVERIFY(QFile::remove(shown));
        }
        QStringList asked;
        // Replaces the desktop viewer with a lambda that records each path it is asked to open and
        // reports success as the row says.
        SetFileOpener([&](const QString& path) {
            asked << path;
            return viewer;
        });
        const QList<QAction*> items = form->ContextMenu()->actions();
        // The Open Photo item sits right after Next in the menu's action list.
        QCOMPARE(items.indexOf(form->nOpenPhoto), items.indexOf(form->nNext) + 1);
        form->PrepareContextMenu();
        QCOMPARE(form->nOpenPhoto->text(), u"Open Photo"_s);
        QVERIFY(form->nOpenPhoto->isEnabled());
        MessageRecorder recorder;
        form->nOpenPhoto->trigger();
        // A deleted photo is never passed to the opener; each other row passes the shown path
        // once, and a failure from either cause gives one error box naming the path with native
        // separators.
        QCOMPARE(asked, source == u"deleted" ? QStringList() : QStringList{shown});
        if (opened) {
            QVERIFY(recorder.messages.isEmpty());
        } else {
            QCOMPARE(recorder.messages.size(), 1);
            QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
            QCOMPARE(recorder.messages[0].text,
                     u"The photo could not be opened:\r\n"_s + QDir::toNativeSeparators(shown));
        }
    }

    // The tool tip names the photo shown and the day it was taken (EXIF's, else the file's),
    // in the locale's format.
    void toolTipNamesThePhotoAndItsDay_data() {
        // Each row names a photo to write in the temporary folder, or none for the sample, the
        // EXIF date text to embed, or none, the locale to format with and the tool tip expected.
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QByteArray>("taken");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("JPEG with EXIF") << "taken.jpg" << QByteArray("2019:07:14 18:05:00") << us
                                        << u"taken.jpg\nSunday, July 14, 2019"_s;
        QTest::newRow("WebP with EXIF") << "taken.webp" << QByteArray("2019:07:14 18:05:00") << us
                                        << u"taken.webp\nSunday, July 14, 2019"_s;
        QTest::newRow("HEIC with EXIF") << "taken.heic" << QByteArray("2019:07:14 18:05:00") << us
                                        << u"taken.heic\nSunday, July 14, 2019"_s;
        QTest::newRow("AVIF with EXIF") << "taken.avif" << QByteArray("2019:07:14 18:05:00") << us
                                        << u"taken.avif\nSunday, July 14, 2019"_s;
        QTest::newRow("without EXIF: the file's time")
            << "plain.jpg" << QByteArray() << us << u"plain.jpg\nThursday, March 4, 2021"_s;
        // A date with month 13 is not a valid date, so the tool tip falls back to the file's
        // modification time, as it does without EXIF.
        QTest::newRow("a damaged EXIF date: the file's time")
            << "damaged.jpg" << QByteArray("2019:13:45 18:05:00") << us
            << u"damaged.jpg\nThursday, March 4, 2021"_s;
        QTest::newRow("German") << "taken.jpg" << QByteArray("2019:07:14 18:05:00")
                                << QLocale(QLocale::German, QLocale::Germany)
                                << u"taken.jpg\nSonntag, 14. Juli 2019"_s;
        QTest::newRow("the sample: its name only") << "" << QByteArray() << us << u"sample.jpg"_s;
    }
    void toolTipNamesThePhotoAndItsDay() {
        QFETCH(QString, photo);
        QFETCH(QByteArray, taken);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        // An empty photo name leaves init's sample in place, so the tool tip gives only its name.
        if (!photo.isEmpty()) {
            const QString path = temp->path() + u"/"_s + photo;
            // Skips the row when that kind of file cannot be written here.
            SKIP_UNLESS_WRITABLE(path);
            const QImage image = SolidImage(QSize(400, 300), Qt::red);
            if (taken.isEmpty()) {
                WriteImage(path, image);
            } else {
                // Embeds the row's date text as an EXIF entry of the photo.
                WriteImageWithExif(path, image, ExifTiff({}, {ExifText(0x9003, taken)}));
            }
            // Sets the modification time that rows without a usable EXIF date expect in their tool
            // tip.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(22, 30)),
                                     QFileDevice::FileModificationTime));
            file.close();
            // Switches the shown file and refreshes without a step, then waits for that file to be
            // the one shown.
            Settings.file = path;
            form->RefreshFrame(0);
            QTRY_VERIFY(!form->PhotoPending());
            QCOMPARE(form->ShownPhoto(), path);
        }
        QCOMPARE(form->toolTip(), expected);
    }

    // An unknown name selects the first skin of the list rather than keeping the current one.
    void unknownSkinNameGivesTheFirstSkin() {
        form->SetSkinByName(u"no such skin"_s);
        QCOMPARE(form->GetSkinName(), skins->SkinList().front().name);
    }
};

// Creates the application and runs every private slot as a test, each between init and cleanup.
QTEST_MAIN(TestPhotoForm)
#include "tst_photoform.moc"
