#pragma once

#include "photos/PhotoScan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QFileSystemWatcher;

// Follows folders through the system's change notifications, up to a number of folders,
// and reports changes, its own and those seen otherwise, once they have settled.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    struct Split {
        std::vector<FolderStamp> watched;
        std::vector<FolderStamp> unwatched;
    };

    FolderWatch();
    ~FolderWatch() override;

    // Watches the first `limit` folders, as far as the system accepts them, and stops
    // watching any others; answers which are watched and which are left to the caller.
    Split Watch(const std::vector<FolderStamp>& folders, int limit);
    void Clear();
    // A change seen by other means.
    void Notice();

    // On Linux inotify's watches are counted per user and shared with every other program.
    // On Windows the folders' times are polled instead: Qt's watcher spends a thread per 63
    // folders there, and under Wine it reported no change at all.
    static int DefaultLimit();

signals:
    void changed();

private:
    std::unique_ptr<QFileSystemWatcher> watcher;
    QTimer settle;
    QElapsedTimer unreported;
};
