/*
 * Hands the program's message and opener hooks their desktop versions: ShowMessageBox turns each
 * message into a modal message box and returns the answer, and two lambdas open web pages and
 * local files with the desktop's default programs. Until the install functions run, messages and
 * links do not reach these boxes and programs.
 */
#include "MessageBoxes.h"

#include "core/GlobalsUnit.h"
#include "core/Messages.h"
#include "core/Shell.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

MessageAnswer ShowMessageBox(MessageKind kind, const QString& text) {
    QMessageBox box;
    box.setWindowTitle(ApplicationTitle);
    // The program's texts use CR LF; a label wants plain line feeds.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setTextFormat(Qt::PlainText);
    // The box has no parent, so application modality blocks input to every window of the program
    // while it is open.
    box.setWindowModality(Qt::ApplicationModal);
    switch (kind) {
        case MessageKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    const int result = box.exec();
    // Information and error boxes carry a single button, so their answer is Ok however they were
    // closed.
    if (kind != MessageKind::Confirmation) {
        return MessageAnswer::Ok;
    }
    // Any result other than Yes, including closing the box without choosing, counts as No.
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

void InstallMessageBoxes() {
    SetMessageHandler(ShowMessageBox);
}

void InstallUrlOpener() {
    SetUrlOpener([](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    SetFileOpener(
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}
