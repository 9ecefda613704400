#include "WindowSystem.h"

#include "core/GlobalsUnit.h"

#include <QKeyEvent>
#include <QLayout>
#include <QWidget>

// The toolkit's own choice, the windows plugin, is the right one.
void ChooseToolkitPlatform() {}

// The window flags give Windows its dialog borders; a fixed size leaves out the sizing frame.
void SetFixedDialogBorder(QWidget* dialog, DialogButtons) {
    if (dialog->layout()) {
        dialog->layout()->activate();
    }
    if (dialog->minimumSize() != dialog->maximumSize()) {
        dialog->setFixedSize(dialog->size());
    }
}

// A tool window has no task-bar button on Windows.
void KeepOffTaskbar(QWidget*) {}

std::optional<QPoint> PositionOnScreen(QWidget*) {
    return std::nullopt;
}

FrameKey FrameKeyOf(const QKeyEvent& event) {
    if (event.nativeVirtualKey() == 0) {
        return FrameKeyOfQtKey(event.key(), event.modifiers());
    }
    return FrameKeyOfWindowsKey(event.nativeVirtualKey(), event.nativeScanCode());
}

// Alt+F4 arrives as a close request while Alt is still held, so its state now tells.
struct CloseRequestWatch::Follower {};

CloseRequestWatch::CloseRequestWatch() = default;
CloseRequestWatch::~CloseRequestWatch() = default;

bool CloseRequestWatch::RequestWithAlt() const {
    return (ShiftStateNow() & ssAlt) != 0;
}
