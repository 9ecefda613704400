#include "GlobalsUnit.h"

#include "Messages.h"
#include "SettingsUnit.h"
#include "platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

QString ProgramFolder;
QString ShippedDataFolder;
QString CommonDataFolder;
QString UserDataFolder;
QString LocalesFolder;
QString SkinsFolder;
QString TempFolder;
QString SettingsFile;
bool PortableMode = false;
bool TranslatorDebug = false;

namespace {

const QString kSeparator = QString(QLatin1Char(platform::kSeparator));

QString FromNative(const std::string& text) {
    return QString::fromStdString(text);
}

QString DataRoot(const platform::DataRootSource& source) {
    const QString primary = FromNative(source.primary);
    if (QFileInfo(primary).isDir()) {
        return primary;
    }
    return ExpandLeadingVariable(FromNative(source.fallback));
}

void CreateFolder(const QString& folder) {
    if (folder.isEmpty()) {
        throw std::runtime_error("Unable to create directory");
    }
    QDir().mkpath(folder);
}

// The system's text without the period Windows ends it with: callers add their own "!".
QString SystemErrorText(QString text) {
    while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) {
        text.chop(1);
    }
    return text;
}

// Copies `source` over `destination` atomically: QSaveFile writes a temporary file beside
// the destination and renames it at the end, so a failed copy leaves the old file as it was.
// A source that already is the destination (by another path or through a link) is left
// alone, since replacing it would delete it. On failure gives false and the system's text.
bool ReplaceWithCopy(const QString& source, const QString& destination, QString* error) {
    const QString from = QFileInfo(source).canonicalFilePath();
    if (!from.isEmpty() && from == QFileInfo(destination).canonicalFilePath()) {
        return true;
    }
    const auto fail = [error](const QString& text) {
        if (error) {
            *error = SystemErrorText(text);
        }
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(in.errorString());
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        return fail(out.errorString());
    }
    // In chunks: a package may be large, and nothing needs it whole in memory.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0) {
            return fail(in.errorString());  // `out` drops its temporary file
        }
        if (got == 0) {
            break;
        }
        if (out.write(chunk.constData(), got) != got) {
            return fail(out.errorString());
        }
    }
    if (!out.commit()) {
        return fail(out.errorString());
    }
    return true;
}

// Unique and private: the system's temporary folder is shared between users. QTemporaryDir
// creates it for the owner alone (mode 0700 on Unix) and never reuses a name.
QString CreateTempFolder() {
    QString parent = QDir::tempPath();
    // Qt gives an empty text when TMPDIR names no folder; the system's own one serves then.
    if (!QFileInfo(parent).isDir()) {
        parent = QDir::rootPath() + QStringLiteral("tmp");
    }
    QTemporaryDir folder(parent + QStringLiteral("/TQTemp-XXXXXX"));
    folder.setAutoRemove(false);  // the shutdown removes it
    if (!folder.isValid()) {
        return {};
    }
    return WithTrailingBackslash(QDir::toNativeSeparators(folder.path()));
}

// Removes a file, or a real folder with everything in it. A link or junction is removed,
// never followed. Not QDir::removeRecursively: in Qt 6.4 on Windows it enters junctions
// (emptying their targets) and cannot remove a link to a folder. Errors are passed over.
void RemoveEntry(const QFileInfo& entry) {
    const QString path = entry.filePath();
    if (entry.isSymLink() || entry.isJunction()) {
        // A link to a folder is itself a folder on Windows.
        if (!QFile::remove(path)) {
            QDir().rmdir(path);
        }
    } else if (entry.isDir()) {
        QDirIterator entries(path,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            RemoveEntry(entries.nextFileInfo());
        }
        QDir().rmdir(path);
    } else {
        QFile::remove(path);
    }
}

// Packages shipped beside the program go into an empty data folder, as an installer would
// have put them there. Silent: without them the program still starts.
void CopyShippedPackages(const QString& from, const QString& to, const QString& extension) {
    if (to.isEmpty() || !ListPackageFiles(to, extension).isEmpty()) {
        return;
    }
    for (const QString& file : ListPackageFiles(from, extension)) {
        ReplaceWithCopy(from + file, to + file, nullptr);
    }
}

}  // namespace

Switches ReadSwitches(const QStringList& arguments) {
    Switches switches;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString upper = AsciiUpper(arguments[i]);
        if (upper == u"/TRDEBUG" || upper == u"--TRDEBUG") {
            switches.translatorDebug = true;
        } else if (upper == u"/PORTABLE" || upper == u"--PORTABLE") {
            switches.portable = true;
        }
    }
    return switches;
}

DataFolders DeriveDataFolders(const QString& programFile, bool portable) {
    DataFolders folders;
    folders.program =
        WithTrailingBackslash(QDir::toNativeSeparators(QFileInfo(programFile).absolutePath()));
    // An installed program finds its files relative to itself, so any prefix works.
    const QString installed =
        QDir::cleanPath(folders.program + QStringLiteral(TQ_SHIPPED_DATA_FROM_PROGRAM));
    folders.shipped = QFileInfo(installed).isDir()
                          ? WithTrailingBackslash(QDir::toNativeSeparators(installed))
                          : folders.program;
    if (portable) {
        folders.common = folders.program;
        folders.user = folders.program;
    } else {
        const QString name = QStringLiteral("Tallowquince") + kSeparator;
        folders.common = WithTrailingBackslash(DataRoot(platform::CommonDataRootSource())) + name;
        folders.user = WithTrailingBackslash(DataRoot(platform::UserDataRootSource())) + name;
    }
    folders.locales = folders.common + QStringLiteral("Locales") + kSeparator;
    folders.skins = folders.common + QStringLiteral("Skins") + kSeparator;
    folders.settingsFile = folders.user + QStringLiteral("Tallowquince.TQSettings");
    return folders;
}

void CreateDataFolders(const QStringList& folders) {
    try {
        for (const QString& folder : folders) {
            CreateFolder(folder);
        }
    } catch (const std::exception& e) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Error creating folder: ") + QString::fromUtf8(e.what()));
    }
}

void SetUpGlobals(const QStringList& arguments) {
    const Switches switches = ReadSwitches(arguments);
    TranslatorDebug = switches.translatorDebug;
    PortableMode = switches.portable;

    const QString programFile = FromNative(platform::ProgramFilePath());
    const DataFolders folders = DeriveDataFolders(
        programFile.isEmpty() && !arguments.isEmpty() ? arguments[0] : programFile, PortableMode);
    ProgramFolder = folders.program;
    ShippedDataFolder = folders.shipped;
    CommonDataFolder = folders.common;
    UserDataFolder = folders.user;
    LocalesFolder = folders.locales;
    SkinsFolder = folders.skins;
    CreateDataFolders({CommonDataFolder, UserDataFolder, LocalesFolder, SkinsFolder});

    TempFolder = CreateTempFolder();

    SettingsFile = folders.settingsFile;
    Settings.locale = DefaultLocaleName;
    Settings.folder = ShippedDataFolder;
}

QString SamplePhotoFile() {
    return ShippedDataFolder + QStringLiteral("sample.jpg");
}

bool PortableFolderUsable() {
    if (!PortableMode) {
        return true;
    }
    // A real write, since permissions alone do not tell about read-only media.
    QTemporaryFile probe(ProgramFolder + QStringLiteral("TQWriteTest-XXXXXX"));
    if (probe.open()) {
        return true;
    }
    ShowMessage(MessageKind::Error,
                QStringLiteral("Tallowquince\r\nPortable mode keeps the settings, skins and "
                               "locales in the program's folder, and this folder cannot be "
                               "written:\r\n") +
                    ProgramFolder +
                    QStringLiteral("\r\n\r\nCopy the program to a folder you can write, or "
                                   "start it without /PORTABLE."));
    return false;
}

bool InstallPackage(const QStringList& arguments) {
    if (arguments.size() < 2) {
        return false;
    }
    const QString& package = arguments[1];
    const QFileInfo info(package);
    if (!info.isFile()) {
        return false;
    }
    const PackageKind kind = PackageKindOf(info.fileName());
    if (kind == PackageKind::None) {
        return false;
    }
    InstallPackageFile(package, kind, true);
    return true;
}

PackageKind PackageKindOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? AsciiUpper(fileName.mid(dot)) : QString();
    if (extension == u".TQLOCALE") {
        return PackageKind::Locale;
    }
    if (extension == u".TQSKIN") {
        return PackageKind::Skin;
    }
    return PackageKind::None;
}

QString InstallPackageFile(const QString& package, PackageKind kind, bool reportSuccess) {
    const bool skin = kind == PackageKind::Skin;
    const QString destination = skin ? SkinsFolder : LocalesFolder;
    const QString name = QFileInfo(package).fileName();
    QString error;
    if (!ReplaceWithCopy(package, destination + name, &error)) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Tallowquince\r\nError Installing File: \r\n") + package +
                        QStringLiteral("\r\n\r\n") + QStringLiteral("Destination folder: ") +
                        destination + QStringLiteral("\r\n\r\n") + QStringLiteral("Error: ") +
                        QStringLiteral("\r\n") + error + QStringLiteral("!"));
        return {};
    }
    if (reportSuccess) {
        ShowMessage(
            MessageKind::Information,
            QStringLiteral("Tallowquince\r\n%1 Installed OK!\r\n\r\nFile: %2\r\nTo folder: %3")
                .arg(skin ? QStringLiteral("Skin") : QStringLiteral("Locale"), name, destination));
    }
    return destination + name;
}

void InstallShippedPackages() {
    CopyShippedPackages(ShippedDataFolder + QStringLiteral("Skins") + kSeparator, SkinsFolder,
                        QStringLiteral(".TQSkin"));
    CopyShippedPackages(ShippedDataFolder + QStringLiteral("Locales") + kSeparator, LocalesFolder,
                        QStringLiteral(".TQLocale"));
}

QString AsciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - 32);
        }
    }
    return upper;
}

QStringList ListPackageFiles(const QString& folder, const QString& extension) {
    if (folder.isEmpty()) {
        return {};
    }
    const QString wanted = AsciiUpper(extension);
    QStringList files;
    // System entries too (Windows attributes); isFile() then drops what is not a regular
    // file, such as a FIFO that would block the reader.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && AsciiUpper(entry.fileName()).endsWith(wanted)) {
            files << entry.fileName();
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

QString WithTrailingBackslash(const QString& path) {
    // A "/" ends a folder text on Windows too: a second separator would grow it at each load.
    if (path.endsWith(kSeparator) || path.endsWith(u'/')) {
        return path;
    }
    return path + kSeparator;
}

QString ExpandLeadingVariable(const QString& text) {
    const qsizetype p = text.indexOf(u'%', 1);
    if (p < 0) {
        return text;
    }
    const QString name = text.mid(1, p - 1);
    return qEnvironmentVariable(name.toLocal8Bit().constData()) + text.mid(p + 1);
}

void DeleteFolderTree(const QString& folder) {
    // Without the trailing separator, so that a link to a folder is seen as a link.
    const QFileInfo info(QDir::cleanPath(folder));
    if (!folder.isEmpty() && info.isDir()) {
        RemoveEntry(info);
    }
}

void TrimWorkingSet() {
    platform::TrimWorkingSet();
}

int ShiftStateNow() {
    const platform::ShiftState state = platform::ShiftStateNow();
    return (state.shift ? ssShift : 0) | (state.alt ? ssAlt : 0) | (state.ctrl ? ssCtrl : 0);
}

char PhotoOrientation(double ratio) {
    return ratio >= 1.0 ? 'H' : 'V';
}

void IgnoreException(QObject*, const std::exception*) {}
