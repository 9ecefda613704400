#pragma once

#include <QString>

#include <stop_token>
#include <vector>

// One photo of the list: its full path and its orientation, 'H' or 'V' once read, else 0.
struct PhotoEntry {
    QString path;
    char orientation = 0;
};

// A folder a scan entered, with its modification time (FolderTime) just before it was read,
// or UnsureTime when it had changed too shortly before for the time to tell a later change.
struct FolderStamp {
    QString path;
    qint64 modified = -1;
};

// What one scan of a folder tree found.
struct ScanResult {
    std::vector<PhotoEntry> photos;    // in scan order
    std::vector<FolderStamp> folders;  // in the order they were entered
    bool found = false;                // the top folder exists
    bool stopped = false;              // ended by a stop request: the rest is partial
};

// Lists the photo files in `dir`, which ends in a separator, and with `subfolders` in the
// folders below it, depth-first in the file system's order, up to a little more than
// TFiles::SoftLimit photos. Each real folder is entered once. Touches no global state, so it
// may run on any thread; ends soon after `stop` is requested.
ScanResult ScanPhotoTree(const QString& dir, bool subfolders, std::stop_token stop = {});

// A folder's modification time in the file system's finest unit; -1 when it cannot be read.
qint64 FolderTime(const QString& path);
// Differs from every time FolderTime answers.
constexpr qint64 UnsureTime = -2;
