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

void UseDesignedClientSize(QWidget* dialog, bool designedFont, const QSize& clientSize) {
    if (designedFont) {
        dialog->setFixedSize(clientSize.expandedTo(dialog->minimumSizeHint()));
    }
}
