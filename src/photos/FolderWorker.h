#pragma once

#include "photos/PhotoScan.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// The photo list's background thread: scans folder trees on request and, between scans,
// compares folders' modification times with those seen by the last scan. Results wait here
// under a lock; the signals only say that one is there, and reach the owner's thread queued.
class FolderWorker : public QObject {
    Q_OBJECT

public:
    struct Request {
        quint64 generation = 0;
        QString dir;
        bool subfolders = false;
    };
    struct Finished {
        quint64 generation = 0;
        ScanResult result;
    };

    explicit FolderWorker(std::chrono::milliseconds pollInterval = std::chrono::seconds(2));
    // Ends a running scan at once and waits for the thread.
    ~FolderWorker() override;
    FolderWorker(const FolderWorker&) = delete;
    FolderWorker& operator=(const FolderWorker&) = delete;

    // Scans in the background; a scan of an earlier request stops and is not reported.
    void Scan(const Request& request);
    void CancelScan();
    // Compares `once` at the next round only and `always` at every round, against their
    // stamps; the first difference is reported with `generation` and ends the polling until
    // the next call.
    void Poll(quint64 generation, const std::vector<FolderStamp>& once,
              const std::vector<FolderStamp>& always);
    void StopPolling();

    // The newest finished scan, once.
    std::optional<Finished> TakeScan();
    // The generation of the folders in which a change was seen, once.
    std::optional<quint64> TakeChange();

signals:
    // Emitted on the worker's thread.
    void scanFinished();
    void changeSeen();

private:
    struct PollSet {
        quint64 generation = 0;
        std::vector<FolderStamp> once;
        std::vector<FolderStamp> always;
    };
    using Clock = std::chrono::steady_clock;

    void Run();
    // True when a folder's time differs from its stamp; false too when interrupted.
    bool Changed(const PollSet& set, bool withOnce, unsigned interruptsBefore) const;

    const std::chrono::milliseconds interval;
    std::mutex mutex;
    // A plain condition variable and flag: MinGW's stop callbacks (a jthread's stop token
    // in a wait) hung now and then at the end of the thread under Wine.
    std::condition_variable wake;
    std::optional<Request> request;
    std::stop_source running;
    std::shared_ptr<const PollSet> polling;
    bool pollOnce = false;
    Clock::time_point pollDue;
    std::optional<Finished> finished;
    std::optional<quint64> change;
    // Raised by every new order, so that a polling round in progress gives way at once.
    std::atomic<unsigned> interrupts = 0;
    std::atomic<bool> quitting = false;
    std::thread thread;  // last: started when the rest is ready
};
