/*
 * Turns folder changes into one settled `changed` signal. Watch keeps a QFileSystemWatcher's
 * directories equal to the first folders the limit allows, and sorts every folder into watched or
 * unwatched. Notice receives every change, from the watcher or from the owner, and restarts the
 * single-shot settle timer that emits `changed`.
 */
#include "FolderWatch.h"

#include <QFileSystemWatcher>
#include <QSet>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A copy of many photos notifies for each file: the rescan waits until they have been quiet
// for a moment, but not longer than a few seconds after the first.
constexpr auto QuietTime = 1s;
constexpr qint64 LongestWaitMs = 4000;

}  // namespace

FolderWatch::FolderWatch() {
    settle.setSingleShot(true);
    settle.setInterval(QuietTime);
    connect(&settle, &QTimer::timeout, this, &FolderWatch::changed);
}

FolderWatch::~FolderWatch() = default;

int FolderWatch::DefaultLimit() {
#ifdef Q_OS_WIN
    // A limit of 0 leaves every folder to polling.
    return 0;
#else
    return 4096;
#endif
}

FolderWatch::Split FolderWatch::Watch(const std::vector<FolderStamp>& folders, int limit) {
    Split split;
    const size_t count = std::min(folders.size(), size_t(std::max(limit, 0)));
    QStringList wanted;
    for (size_t i = 0; i < count; ++i) {
        wanted << folders[i].path;
    }
    if (wanted.isEmpty()) {
        // With nothing to watch, the watcher itself is destroyed and every folder comes back
        // unwatched.
        watcher.reset();
        split.unwatched = folders;
        return split;
    }
    if (!watcher) {
        watcher = std::make_unique<QFileSystemWatcher>();
        connect(watcher.get(), &QFileSystemWatcher::directoryChanged, this, &FolderWatch::Notice);
    }
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    const QStringList current = watcher->directories();
    const QSet<QString> currentSet(current.begin(), current.end());
    QStringList gone, added;
    for (const QString& path : current) {
        if (!wantedSet.contains(path)) {
            gone << path;
        }
    }
    for (const QString& path : wanted) {
        if (!currentSet.contains(path)) {
            added << path;
        }
    }
    if (!gone.isEmpty()) {
        watcher->removePaths(gone);
    }
    // addPaths answers the paths the system refused; those go unwatched, like the folders beyond
    // the limit, and both lists keep the order of `folders`.
    const QStringList refusedList = added.isEmpty() ? QStringList() : watcher->addPaths(added);
    const QSet<QString> refused(refusedList.begin(), refusedList.end());
    for (size_t i = 0; i < folders.size(); ++i) {
        const bool watched = i < count && !refused.contains(folders[i].path);
        (watched ? split.watched : split.unwatched).push_back(folders[i]);
    }
    return split;
}

void FolderWatch::Clear() {
    watcher.reset();
    settle.stop();
}

void FolderWatch::Notice() {
    // The `unreported` timer measures from the first notice of a burst. After 4000 ms the settle
    // timer is no longer restarted, so notices every half second are reported within about 5 s.
    if (!settle.isActive()) {
        unreported.start();
    }
    if (unreported.elapsed() < LongestWaitMs) {
        settle.start();
    }
}
