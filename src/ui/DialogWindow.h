#pragma once

#include <Qt>

// The window flags of the program's dialogs: a normal top-level window with a title bar and
// a close button only, so that each dialog has a task-bar button of its own while it is
// open. A plain parentless dialog is transient on X11, and panels may leave it out.
inline constexpr Qt::WindowFlags OwnWindowDialogFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The same window with a title bar and no buttons in it.
inline constexpr Qt::WindowFlags OwnWindowDialogFlagsWithoutButtons =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

class QSize;
class QWidget;

// The dialogs' designed font, Tahoma at 8 points, where that font is installed (always on
// Windows): true when the dialog now uses it. Elsewhere the system's dialog font stays.
bool UseDesignedDialogFont(QWidget* dialog);

// Fixes a dialog in the designed font at its designed client size, or at what its controls
// need where that is more. With another font a dialog keeps its layout's own size.
void UseDesignedClientSize(QWidget* dialog, const QSize& clientSize);
