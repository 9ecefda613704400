#include "PhotoScan.h"

#include "FilesUnit.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <set>

namespace {

class TreeScan {
public:
    TreeScan(bool subfolders, std::stop_token stop) : subfolders(subfolders), stop(stop) {}

    void Folder(const QString& dir) {
        if (const auto identity = platform::IdentifyFolder(dir.toStdString())) {
            if (!visited.insert(*identity).second) {
                return;
            }
        }
        // Taken before reading, so that a change while the folder is read shows later.
        result.folders.push_back({dir, FolderTime(dir)});
        QDirIterator entries(dir,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            // Checked per entry: a huge tree or a slow share must not hold up the program's end.
            if (stop.stop_requested()) {
                result.stopped = true;
                return;
            }
            entries.next();
            const QString name = entries.fileName();
            // Links are followed. Only regular files are photos: a named pipe, a socket or a
            // device would block or never end when read.
            const QFileInfo info = entries.fileInfo();
            if (info.isDir()) {
                if (subfolders) {
                    Folder(dir + name + QDir::separator());
                    if (result.stopped) {
                        return;
                    }
                }
            } else if (info.isFile() && TFiles::IsPhotoFile(name)) {
                result.photos.push_back({dir + name, 0});
                if (result.photos.size() > size_t(TFiles::SoftLimit)) {
                    return;
                }
            }
        }
    }

    ScanResult result;

private:
    const bool subfolders;
    const std::stop_token stop;
    std::set<platform::FolderIdentity> visited;
};

}  // namespace

ScanResult ScanPhotoTree(const QString& dir, bool subfolders, std::stop_token stop) {
    TreeScan scan(subfolders, std::move(stop));
    scan.result.found = QFileInfo(dir).isDir();
    scan.Folder(dir);
    return std::move(scan.result);
}

qint64 FolderTime(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}
