/*
 * Sets the dialogs' designed font where its family is installed, and fixes a dialog at a designed
 * client size unless its controls need more room.
 */
#include "DialogWindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QSize>
#include <QWidget>

bool UseDesignedDialogFont(QWidget* dialog) {
    const QString family = QStringLiteral("Tahoma");
    if (!QFontDatabase::hasFamily(family)) {
        return false;
    }
    QFont font(family);
    font.setPointSize(8);
    dialog->setFont(font);
    return true;
}

void UseDesignedClientSize(QWidget* dialog, const QSize& clientSize) {
    dialog->setFixedSize(clientSize.expandedTo(dialog->minimumSizeHint()));
}
