/*
 * Runs one thread that takes orders from the owner's thread under `mutex`. Scan and Poll store a
 * request or a poll set and wake the thread; Run serves a pending scan before any polling. Results
 * wait in `finished` and `change`, the signals only announce them, and TakeScan and TakeChange
 * hand each one out once. `running` and `interrupts` let a new order cut short a scan or a polling
 * round already in progress.
 */
#include "FolderWorker.h"

#include <algorithm>
#include <utility>

namespace {

// The worker gets strings of its own, so no text buffer is shared between the threads.
QString Detached(const QString& text) {
    return QString(text.constData(), text.size());
}

std::vector<FolderStamp> Detached(const std::vector<FolderStamp>& folders) {
    std::vector<FolderStamp> copy;
    copy.reserve(folders.size());
    for (const FolderStamp& folder : folders) {
        copy.push_back({Detached(folder.path), folder.modified});
    }
    return copy;
}

}  // namespace

FolderWorker::FolderWorker(std::chrono::milliseconds pollInterval)
    : interval(pollInterval), thread([this] { Run(); }) {}

FolderWorker::~FolderWorker() {
    {
        std::lock_guard lock(mutex);
        running.request_stop();
        quitting = true;
    }
    wake.notify_all();
    thread.join();
}

void FolderWorker::Scan(const Request& order) {
    // The copy is made before the lock is taken; a request not yet started is replaced, so only
    // the newest one runs.
    Request copy{order.generation, Detached(order.dir), order.subfolders};
    std::lock_guard lock(mutex);
    running.request_stop();
    request = std::move(copy);
    ++interrupts;
    wake.notify_all();
}

void FolderWorker::CancelScan() {
    std::lock_guard lock(mutex);
    running.request_stop();
    // This also discards a finished result that has not been taken yet.
    request.reset();
    finished.reset();
}

void FolderWorker::Poll(quint64 generation, const std::vector<FolderStamp>& once,
                        const std::vector<FolderStamp>& always) {
    auto set = std::make_shared<PollSet>(PollSet{generation, Detached(once), Detached(always)});
    std::lock_guard lock(mutex);
    polling = std::move(set);
    pollOnce = true;
    pollDue = Clock::now();
    change.reset();
    ++interrupts;
    wake.notify_all();
}

void FolderWorker::StopPolling() {
    std::lock_guard lock(mutex);
    polling.reset();
    change.reset();
    ++interrupts;
}

std::optional<FolderWorker::Finished> FolderWorker::TakeScan() {
    std::lock_guard lock(mutex);
    return std::exchange(finished, std::nullopt);
}

std::optional<quint64> FolderWorker::TakeChange() {
    std::lock_guard lock(mutex);
    return std::exchange(change, std::nullopt);
}

void FolderWorker::Run() {
    std::unique_lock lock(mutex);
    while (!quitting) {
        if (request) {
            const Request job = std::move(*request);
            request.reset();
            // A fresh stop source is set for each scan before the lock is released, so a later
            // Scan or CancelScan stops exactly this scan.
            running = std::stop_source();
            const std::stop_token token = running.get_token();
            lock.unlock();
            ScanResult result = ScanPhotoTree(job.dir, job.subfolders, token);
            lock.lock();
            // A stopped or superseded scan leaves no result; the signal is emitted with the lock
            // released.
            if (!result.stopped && !token.stop_requested()) {
                finished = Finished{job.generation, std::move(result)};
                lock.unlock();
                emit scanFinished();
                lock.lock();
            }
            continue;
        }
        if (polling && pollDue <= Clock::now()) {
            // The set is held through its own pointer, so a Poll that replaces it mid-round cannot
            // free it; a change is reported only while this set is still current.
            const std::shared_ptr<const PollSet> set = polling;
            const bool withOnce = std::exchange(pollOnce, false);
            const unsigned interruptsBefore = interrupts;
            lock.unlock();
            const Clock::time_point began = Clock::now();
            const bool changed = Changed(*set, withOnce, interruptsBefore);
            // A slow file system (a network share) is polled less often, so that the polling
            // takes a bounded share of the time.
            const Clock::duration took = Clock::now() - began;
            lock.lock();
            // For example, a round taking 1.5 s sets the next one 6 s later, while one taking 0.1
            // s keeps the interval, which is 2 s by default.
            pollDue = Clock::now() + std::max<Clock::duration>(interval, 4 * took);
            if (changed && polling == set) {
                polling.reset();
                change = set->generation;
                lock.unlock();
                emit changeSeen();
                lock.lock();
            }
            continue;
        }
        const auto ready = [this] {
            return quitting || request.has_value() || (polling && pollDue <= Clock::now());
        };
        if (polling) {
            // StopPolling does not notify, so a thread waiting here finds the cleared set at the
            // due time.
            wake.wait_until(lock, pollDue, ready);
        } else {
            wake.wait(lock, ready);
        }
    }
}

bool FolderWorker::Changed(const PollSet& set, bool withOnce, unsigned interruptsBefore) const {
    const auto differs = [&](const std::vector<FolderStamp>& folders) {
        for (const FolderStamp& folder : folders) {
            // The atomics are read without the lock, so a new order or the destructor ends a long
            // round between two folders.
            if (quitting || interrupts != interruptsBefore) {
                return false;
            }
            if (FolderTime(folder.path) != folder.modified) {
                return true;
            }
        }
        return false;
    };
    return (withOnce && differs(set.once)) || differs(set.always);
}
