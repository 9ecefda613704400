#pragma once

#include "photos/PhotoScan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FolderWatch;
class FolderWorker;

// Yields an integer from 0 to k - 1, and 0 for k = 0.
using RandomSource = std::function<int(int k)>;

// A uniform generator seeded from the clock once per run.
RandomSource ClockSeededRandom();

// The photo list: the photos of the chosen folder in scan order and shuffled, and the choice
// of the photo to show. Reads the settings `modefile`, `file`, `folder`, `subfolders`,
// `random` and `skip`. Lives on the user-interface thread; scans may run on a worker, and
// after a rebuild the folder tree is followed, so that photos added or removed later join or
// leave the lists.
class TFiles : public QObject {
    Q_OBJECT

public:
    explicit TFiles(RandomSource random = ClockSeededRandom(), QObject* parent = nullptr);
    // Ends a running scan and the following of the folder.
    ~TFiles() override;

    // Rescans the folder and reshuffles; reports a folder without photos. Cancels a rebuild
    // started before.
    void Rebuild();
    // The same rebuild with the scan on the worker; the result replaces the lists later, then
    // listReady follows. A newer start or rebuild cancels it.
    void StartRebuild();
    // True from StartRebuild until its result is installed.
    bool ListPending() const;
    // Scans the last rebuild's folder again in the background and merges what changed into
    // the lists, as a change seen in the folder does.
    void StartRescan();

    // Moves by `step` (+1, -1 or 0) and answers the path to show, which always names an
    // existing file or is the sample photo. With `skip`, passes over photos whose
    // orientation is not `wanted`.
    QString NextPhoto(int step, char wanted);
    // What NextPhoto(step, wanted) would answer now, without moving. Orientations it reads
    // stay cached.
    QString PeekPhoto(int step, char wanted);

    // How many folders are followed through the system's notifications; the others are
    // polled. Takes effect at the next rebuild.
    void SetWatchLimit(int folders);

    // 'H' for landscape or square, 'V' for portrait, read from the file's header; 'H' when
    // the file cannot be read.
    static char FileOrientation(const QString& path);
    static bool IsPhotoFile(const QString& name);
    // The extensions of photo files, in capitals with their dot.
    static const QStringList& PhotoExtensions();
    // The photo shown when there is nothing else: "sample.jpg" beside the program.
    static QString SampleFile();

    // The scan stops adding photos once the list holds more than this many.
    static constexpr int SoftLimit = 1000;

    std::vector<PhotoEntry> OrderedList;
    std::vector<PhotoEntry> ShuffledList;
    qint32 CurrentIndex = 0;

signals:
    // A StartRebuild's lists are in place (and a folder without photos reported).
    void listReady();
    // Photos joined or left the lists.
    void listChanged();

private:
    enum class Job { None, Rebuild, Rescan };

    void Install(ScanResult result);
    // Answers whether the lists changed.
    bool Merge(std::vector<PhotoEntry> scanned);
    void Shuffle();
    void Follow(const ScanResult& result);
    void StopFollowing();
    void CollectScan();
    void CollectChange();
    FolderWorker& Worker();

    RandomSource random;
    // The newest request to the worker; a result of any other is stale.
    quint64 generation = 0;
    Job job = Job::None;
    bool rescanAgain = false;
    // What the newest rebuild scans, and rescans later.
    QString folder;
    bool subfolders = false;
    bool scanned = false;
    int watchLimit;
    std::unique_ptr<FolderWatch> watch;
    std::unique_ptr<FolderWorker> worker;  // last: its thread ends before the rest goes
};
