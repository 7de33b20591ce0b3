/*
 * Carries queue changes from the calling thread to a writer thread that keeps its own ordered copy
 * of the queue and stores it as one file. Callers append to mChanges under mMutex; _run takes the
 * whole batch, applies it to mMirror and writes with the lock released. The counters mHandedOver
 * and mApplied let waitUntilWritten know when its changes have been dealt with.
 */
#include "analytics/QueueFileWriter.h"

#include <algorithm>
#include <unordered_set>

#include "Utilities/Logger.h"
#include "analytics/ServiceStorage.h"
#include "plist/BinaryArrayOfMaps.h"

namespace Services
{
// The thread starts using the other members at once. This works because mThread is declared last
// and so is constructed after them.
QueueFileWriter::QueueFileWriter(std::filesystem::path file) : mFile(std::move(file)), mThread([this] { _run(); })
{
}

QueueFileWriter::~QueueFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    // _run leaves only when no change is waiting, so the join also covers changes handed over just
    // before the stop.
    mThread.join();
}

void QueueFileWriter::_handOver(Change change)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back(std::move(change));
        ++mHandedOver;
        // Read under the lock: the writer sets mWaiting and checks mChanges under the same lock,
        // so a wake-up cannot be missed.
        wake = mWaiting;
    }
    // A writer at work takes the change when it looks again; only a waiting one is woken.
    if (wake)
        mWake.notify_one();
}

void QueueFileWriter::added(uint64_t id, std::shared_ptr<const ParamMap> parameters)
{
    _handOver({id, true, true, std::move(parameters)});
}

void QueueFileWriter::added(uint64_t id, const ParamMap& parameters)
{
    added(id, std::make_shared<const ParamMap>(parameters));
}

void QueueFileWriter::restored(uint64_t id, std::shared_ptr<const ParamMap> parameters)
{
    // The false flag means this change alone does not cause a write.
    _handOver({id, true, false, std::move(parameters)});
}

void QueueFileWriter::removed(uint64_t id)
{
    _handOver({id, false, true, {}});
}

void QueueFileWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Fixed at entry, so changes handed over later do not prolong the wait.
    const uint64_t target = mHandedOver;
    mWritten.wait(lock, [this, target] { return mApplied >= target; });
}

int QueueFileWriter::writes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWrites;
}

std::string QueueFileWriter::serialise(const std::vector<const ParamMap*>& entries, size_t& dropped)
{
    // The newest are kept, in queue order: as many as the document's exact size lets fit, encoded
    // once, straight from the requests' maps.
    dropped = firstMapsThatFit(entries, kMaxFileBytes);
    if (dropped == 0)
        return writeBinaryArrayOfMaps(entries);
    // With 10 entries and 3 dropped, the entries at index 3 to 9 are written.
    return writeBinaryArrayOfMaps(std::vector<const ParamMap*>(entries.begin() + std::ptrdiff_t(dropped), entries.end()));
}

std::string QueueFileWriter::_fileBytes(size_t& dropped)
{
    std::vector<const ParamMap*> entries;
    entries.reserve(mMirror.size());
    for (const MirrorEntry& entry : mMirror)
        entries.push_back(entry.parameters.get());
    return serialise(entries, dropped);
}

void QueueFileWriter::_run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (true)
    {
        mWaiting = true;
        mWake.wait(lock, [this] { return mStopping || !mChanges.empty(); });
        mWaiting = false;
        if (mChanges.empty() && mStopping)
            return;
        std::deque<Change> changes = std::move(mChanges);
        mChanges.clear();
        // With mApplied at 5 and 3 changes taken, the target is 8. A ninth change arriving during
        // the write stays in mChanges for the next round, and whoever waits for it keeps waiting.
        const uint64_t target = mApplied + changes.size();
        // From here to the next lock callers can hand over changes without waiting for the disk.
        // mMirror needs no lock, as only this thread uses it.
        lock.unlock();

        // An entry is always added before it is removed: adds go in as they come, removals in one pass.
        std::unordered_set<uint64_t> removed;
        bool write = false;
        for (Change& change : changes)
        {
            write = write || change.write;
            if (change.add)
                mMirror.push_back({change.id, std::move(change.parameters)});
            else
                removed.insert(change.id);
        }
        if (!removed.empty())
            std::erase_if(mMirror, [&removed](const MirrorEntry& entry) { return removed.count(entry.id) > 0; });
        changes.clear();
        // Entries read back from the file alone leave it as it is: it holds them already.
        if (write && mMirror.empty())
        {
            // An empty queue is stored as no file at all, which the next start reads as nothing to
            // restore.
            std::error_code error;
            std::filesystem::remove(mFile, error);
        }
        else if (write)
        {
            size_t dropped = 0;
            const std::string bytes = _fileBytes(dropped);
            if (dropped > 0)
                Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_WARN,
                                      "analytics queue file full: the %zu oldest requests are kept in memory only\n",
                                      dropped);
            writeFileAtomically(mFile, bytes);
        }

        lock.lock();
        mApplied = target;
        mWrites += write ? 1 : 0;
        mWritten.notify_all();
    }
}
} // namespace Services
