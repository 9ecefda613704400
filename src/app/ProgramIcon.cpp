#include "ProgramIcon.h"

#include <QFile>
#include <QSize>

namespace {

// An SVG image where the build has the toolkit's SVG support; else the same image rendered at
// the sizes that menus, the tray and the title bars ask for.
QIcon IconNamed(const char* name) {
    const QString svg = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
    if (QFile::exists(svg)) {
        return QIcon(svg);
    }
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        const QString png = QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size);
        if (QFile::exists(png)) {
            icon.addFile(png, QSize(size, size));
        }
    }
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return IconNamed("tallowquince");
}

QIcon MenuIcon(MenuImage image) {
    switch (image) {
        case MenuImage::Options:
            return IconNamed("options");
        case MenuImage::Close:
            return IconNamed("close");
        case MenuImage::Previous:
            return IconNamed("previous");
        case MenuImage::Next:
            return IconNamed("next");
    }
    return {};
}
