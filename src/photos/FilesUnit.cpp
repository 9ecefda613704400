/*
 * Keeps the photo list and chooses the photo to show. A rebuild fills OrderedList from a scan,
 * made either at once (Rebuild) or on FolderWorker's thread (StartRebuild), copies it into
 * ShuffledList and shuffles it. Follow then hands the scanned folders to FolderWatch and to the
 * worker's polling. A change either of them sees ends in StartRescan, and Merge folds that scan
 * into both lists, keeping the shuffled order, the cached orientations and the current photo. The
 * `generation` counter tags every worker request, and CollectScan and CollectChange drop answers
 * carrying an older one.
 */
#include "FilesUnit.h"

#include "FolderWatch.h"
#include "FolderWorker.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include "core/GlobalsUnit.h"
#include "core/Messages.h"
#include "core/SettingsUnit.h"
#include "i18n/TranslationsUnit.h"
#include "imaging/Imaging.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

// The generator is a function-local static, so it is seeded at the first call only, and every
// source this returns draws from the same sequence; a k of 0 or less gives 0 without drawing.
RandomSource ClockSeededRandom() {
    static std::mt19937 generator(
        unsigned(std::chrono::system_clock::now().time_since_epoch().count()));
    return
        [](int k) { return k <= 0 ? 0 : std::uniform_int_distribution<int>(0, k - 1)(generator); };
}

TFiles::TFiles(RandomSource random, QObject* parent)
    : QObject(parent), random(std::move(random)), watchLimit(FolderWatch::DefaultLimit()) {}

// The worker goes first: resetting it joins its thread, so no scan or poll is still running when
// the watch is destroyed.
TFiles::~TFiles() {
    worker.reset();
    watch.reset();
}

// Created on first use. Its signals are emitted on the worker's thread, and the queued connections
// make CollectScan and CollectChange run on this object's thread.
FolderWorker& TFiles::Worker() {
    if (!worker) {
        worker = std::make_unique<FolderWorker>();
        connect(worker.get(), &FolderWorker::scanFinished, this, &TFiles::CollectScan,
                Qt::QueuedConnection);
        connect(worker.get(), &FolderWorker::changeSeen, this, &TFiles::CollectChange,
                Qt::QueuedConnection);
    }
    return *worker;
}

void TFiles::Rebuild() {
    // Bumping the generation makes any scan or change still on its way stale, and job None makes
    // CollectScan ignore whatever arrives.
    ++generation;
    job = Job::None;
    rescanAgain = false;
    if (worker) {
        worker->CancelScan();
    }
    StopFollowing();
    folder = WithTrailingBackslash(Settings.folder);
    subfolders = Settings.subfolders;
    Install(ScanPhotoTree(folder, subfolders));
}

void TFiles::StartRebuild() {
    ++generation;
    job = Job::Rebuild;
    rescanAgain = false;
    StopFollowing();
    folder = WithTrailingBackslash(Settings.folder);
    subfolders = Settings.subfolders;
    // Scan replaces any pending request and stops a running one, so only this request's result can
    // carry the new generation.
    Worker().Scan({generation, folder, subfolders});
}

bool TFiles::ListPending() const {
    return job == Job::Rebuild;
}

void TFiles::StartRescan() {
    // Nothing is rescanned before the first install, since folder and subfolders are not set yet.
    // Nothing is rescanned while a rebuild is pending either, since its result will replace the
    // lists anyway.
    if (!scanned || job == Job::Rebuild) {
        return;
    }
    // A running rescan is let finish, so that a folder that keeps changing still gets merged.
    if (job == Job::Rescan) {
        rescanAgain = true;
        return;
    }
    ++generation;
    job = Job::Rescan;
    Worker().Scan({generation, folder, subfolders});
}

void TFiles::CollectScan() {
    std::optional<FolderWorker::Finished> finished = worker->TakeScan();
    // A result is dropped when a newer request has started since it was made, or when no scan is
    // awaited (job None, as after Rebuild).
    if (!finished || finished->generation != generation || job == Job::None) {
        return;
    }
    // The job is cleared before Install, so that a StartRebuild made inside Install's message box
    // shows afterwards as job Rebuild.
    if (std::exchange(job, Job::None) == Job::Rebuild) {
        Install(std::move(finished->result));
        // Unless the message box's event loop saw a newer start, which will report itself.
        if (job != Job::Rebuild) {
            emit listReady();
        }
        return;
    }
    // A rescan merges instead of reinstalling, so the shuffle order and the position survive;
    // Follow then re-arms watching and polling with the fresh folder stamps.
    const bool changed = Merge(std::move(finished->result.photos));
    Follow(finished->result);
    if (changed) {
        emit listChanged();
    }
    // A change noted while this rescan ran starts one more.
    if (std::exchange(rescanAgain, false)) {
        StartRescan();
    }
}

void TFiles::CollectChange() {
    const std::optional<quint64> seen = worker->TakeChange();
    // A change counts only for the current generation and only while a watch exists; Notice lets
    // FolderWatch settle it into a StartRescan.
    if (seen && *seen == generation && watch) {
        watch->Notice();
    }
}

void TFiles::Install(ScanResult result) {
    OrderedList = std::move(result.photos);
    CurrentIndex = 0;
    // Both lists start in scan order; only ShuffledList is reordered, and an empty list is not
    // shuffled.
    ShuffledList = OrderedList;
    scanned = true;
    // Followed before the message box, whose event loop may run for long.
    Follow(result);
    if (ShuffledList.empty()) {
        ShowMessage(MessageKind::Error, GetText(200));
        return;
    }
    Shuffle();
}

bool TFiles::Merge(std::vector<PhotoEntry> found) {
    const auto samePath = [](const PhotoEntry& a, const PhotoEntry& b) { return a.path == b.path; };
    // The same paths in the same order mean nothing changed, and the lists keep their entries as
    // they are.
    if (std::equal(found.begin(), found.end(), OrderedList.begin(), OrderedList.end(), samePath)) {
        return false;
    }
    const std::vector<PhotoEntry>& active = Settings.random ? ShuffledList : OrderedList;
    // The current photo is remembered by its path, since its index moves as entries join or leave;
    // an index out of range gives an empty path.
    const QString current = CurrentIndex >= 0 && size_t(CurrentIndex) < active.size()
                                ? active[CurrentIndex].path
                                : QString();
    // Orientations already read carry over to the new scan's entries; a photo new to the list gets
    // 0, meaning not read yet.
    QHash<QString, char> known;
    for (const PhotoEntry& entry : OrderedList) {
        known.insert(entry.path, entry.orientation);
    }
    QSet<QString> present;
    std::vector<PhotoEntry> added;
    for (PhotoEntry& entry : found) {
        present.insert(entry.path);
        if (const auto it = known.constFind(entry.path); it != known.cend()) {
            entry.orientation = *it;
        } else {
            added.push_back({entry.path, 0});
        }
    }
    std::vector<PhotoEntry> shuffled;
    // The surviving photos keep their shuffled order.
    for (const PhotoEntry& entry : ShuffledList) {
        if (present.contains(entry.path)) {
            shuffled.push_back(entry);
        }
    }
    for (PhotoEntry& entry : added) {
        const int n = int(shuffled.size());
        // random(n + 1) picks one of the n + 1 gaps: with 3 entries, 0 inserts before the first
        // and 3 appends at the end.
        shuffled.insert(shuffled.begin() + std::clamp(random(n + 1), 0, n), std::move(entry));
    }
    OrderedList = std::move(found);
    ShuffledList = std::move(shuffled);

    const std::vector<PhotoEntry>& list = Settings.random ? ShuffledList : OrderedList;
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&](const PhotoEntry& entry) { return entry.path == current; });
    // For example, with 5 photos left and CurrentIndex 7, the clamp gives 4; an empty list gives
    // 0.
    if (same != list.end()) {
        CurrentIndex = qint32(same - list.begin());
    } else {
        // The current photo left: the next step goes on from its place.
        CurrentIndex = std::clamp(CurrentIndex, 0, std::max(int(list.size()) - 1, 0));
    }
    return true;
}

void TFiles::Follow(const ScanResult& result) {
    // A scan that found no folder stops both watching and polling.
    if (!result.found) {
        StopFollowing();
        return;
    }
    if (!watch) {
        watch = std::make_unique<FolderWatch>();
        connect(watch.get(), &FolderWatch::changed, this, &TFiles::StartRescan);
    }
    // Folders beyond watchLimit, or refused by the system, come back unwatched, and the worker
    // compares those at every round; a limit of 0 leaves all of them to polling.
    const FolderWatch::Split split = watch->Watch(result.folders, watchLimit);
    // The watched folders are compared once too: a change between their scan and the start
    // of their watch gives no notification.
    Worker().Poll(generation, split.watched, split.unwatched);
}

void TFiles::StopFollowing() {
    if (watch) {
        watch->Clear();
    }
    if (worker) {
        worker->StopPolling();
    }
}

void TFiles::SetWatchLimit(int folders) {
    // Read by Follow, so the new limit applies the next time a scan result is followed.
    watchLimit = folders;
}

void TFiles::Shuffle() {
    // Two passes of swaps with fixed ends; the last position is never drawn as a partner.
    const int n = int(ShuffledList.size());
    // With 5 photos, random(4) gives 0 to 3. With no photos the loops do not run; with 1 photo,
    // draw gives 0 and each swap is with itself.
    const auto draw = [&] { return std::clamp(random(n - 1), 0, std::max(n - 2, 0)); };
    for (int i = 0; i < n; ++i) {
        std::swap(ShuffledList[0], ShuffledList[draw()]);
    }
    for (int i = 0; i < n; ++i) {
        std::swap(ShuffledList[n - 1], ShuffledList[draw()]);
    }
}

QString TFiles::PeekPhoto(int step, char wanted) {
    const qint32 index = CurrentIndex;
    const QString result = NextPhoto(step, wanted);
    CurrentIndex = index;
    return result;
}

QString TFiles::NextPhoto(int step, char wanted) {
    QString result;
    // In single-file mode the lists are not consulted.
    if (Settings.modefile) {
        result = Settings.file;
    } else if (!OrderedList.empty()) {
        std::vector<PhotoEntry>& list = Settings.random ? ShuffledList : OrderedList;
        const int count = int(list.size());
        const int start = CurrentIndex;
        // A full circle takes `count` steps; the bound also ends any other step size.
        for (int moves = 0; moves < count; ++moves) {
            // Wrapping jumps to the far end instead of taking a remainder: from 0, step -1 lands
            // on count - 1, and past the end it lands on 0.
            CurrentIndex += step;
            if (CurrentIndex < 0) {
                CurrentIndex = count - 1;
            }
            if (CurrentIndex > count - 1) {
                CurrentIndex = 0;
            }
            PhotoEntry& entry = list[size_t(CurrentIndex)];
            result = entry.path;
            // Without skip, or with step 0, the first index reached is the answer, whatever its
            // orientation.
            if (!Settings.skip || step == 0) {
                break;
            }
            // The value read is stored in the list entry, so each file's header is read once.
            if (entry.orientation == 0) {
                entry.orientation = FileOrientation(entry.path);
            }
            // For example, with 4 photos, start 1 and step +1, the moves visit 2, 3, 0 and 1, and
            // photo 1 is answered even when its orientation differs.
            if (CurrentIndex == start || entry.orientation == wanted) {
                break;
            }
        }
    }
    // A path that no longer names a file, such as a photo deleted since the last scan, falls back
    // to the sample photo.
    if (result.isEmpty() || !QFileInfo(result).isFile()) {
        result = SampleFile();
    }
    return result;
}

char TFiles::FileOrientation(const QString& path) {
    const QSize size = imaging::ImageSize(path);
    // An empty size has a zero width or height; answering 'H' here also keeps the division below
    // away from a zero height.
    if (size.isEmpty()) {
        return 'H';
    }
    return PhotoOrientation(double(size.width()) / size.height());
}

bool TFiles::IsPhotoFile(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    // Only ASCII letters are folded, so that no other script's case rules make a match.
    QString extension = name.mid(dot);
    // For example, "Beach.jpeg" gives ".JPEG" and ".Jpg" gives ".JPG"; any other character must
    // match exactly.
    for (QChar& c : extension) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return PhotoExtensions().contains(extension);
}

const QStringList& TFiles::PhotoExtensions() {
    // Built once, at the first call.
    static const QStringList extensions{".JPG",  ".JPEG", ".BMP", ".HEIC",
                                        ".HEIF", ".AVIF", ".WEBP"};
    return extensions;
}

QString TFiles::SampleFile() {
    return SamplePhotoFile();
}
