/*
 * Starts the program. It sets up the application, its message boxes and its locale, and derives
 * the data folders from the command line. Then it either installs a package named as the first
 * argument and exits, or builds the controller and runs the event loop until the controller emits
 * closed.
 */
#include "MainFormUnit.h"
#include "ProgramIcon.h"
#include "TApplication.h"
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "frame/WindowSystem.h"
#include "i18n/TranslationsUnit.h"
#include "ui/MessageBoxes.h"
#include "version/VersionInfoUnit.h"

#include <QStringList>

int main(int argc, char* argv[]) {
    ChooseToolkitPlatform();

    TApplication app(argc, argv);
    app.setWindowIcon(ProgramIcon());
    InstallMessageBoxes();
    InstallUrlOpener();
    SetLocaleSelector(SelectLocale);
    VersionInfo();
    // The application's own decoding of the command line is the right one on every platform.
    const QStringList arguments = QCoreApplication::arguments();
    SetUpGlobals(arguments);
    if (!PortableFolderUsable()) {
        DeleteFolderTree(TempFolder);
        return 1;
    }

    // A package argument is installed without any tray or frame, and the run returns 0.
    if (InstallPackage(arguments)) {
        DeleteFolderTree(TempFolder);
        return 0;
    }
    InstallShippedPackages();

    TMainForm mainForm;
    QObject::connect(&mainForm, &TMainForm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainForm.CreateTimer->start();
    return app.exec();
}
