#include "PhotoScan.h"

#include "FilesUnit.h"
#include "platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace {

using namespace std::chrono_literals;

std::optional<std::filesystem::file_time_type> ModificationTime(QString path) {
    // Windows' C library cannot read a folder's status through a name ending in a separator.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')) &&
           !path.endsWith(u":/") && !path.endsWith(u":\\")) {
        path.chop(1);
    }
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path.toStdU16String(), error);
    return error ? std::nullopt : std::optional(time);
}

// A folder changed within this time of its reading may change again without getting a
// different time: FAT keeps 2 s steps, other file systems a clock tick.
constexpr auto UnsureAge = 2s;

FolderStamp StampOf(const QString& dir) {
    const auto time = ModificationTime(dir);
    if (!time) {
        return {dir, -1};
    }
    if (std::chrono::abs(std::filesystem::file_time_type::clock::now() - *time) < UnsureAge) {
        return {dir, UnsureTime};
    }
    return {dir, qint64(time->time_since_epoch().count())};
}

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
        result.folders.push_back(StampOf(dir));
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
    const auto time = ModificationTime(path);
    return time ? qint64(time->time_since_epoch().count()) : -1;
}
