#include "analytics/QueueFileWriter.h"

#include <algorithm>
#include <unordered_set>

#include "Utilities/Logger.h"
#include "analytics/ServiceStorage.h"

namespace Services
{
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
    mThread.join();
}

void QueueFileWriter::added(uint64_t id, std::shared_ptr<const ParamMap> parameters)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({id, true, std::move(parameters)});
        ++mHandedOver;
        wake = mWaiting;
    }
    // A writer at work takes the change when it looks again; only a waiting one is woken.
    if (wake)
        mWake.notify_one();
}

void QueueFileWriter::added(uint64_t id, const ParamMap& parameters)
{
    added(id, std::make_shared<const ParamMap>(parameters));
}

void QueueFileWriter::removed(uint64_t id)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({id, false, {}});
        ++mHandedOver;
        wake = mWaiting;
    }
    if (wake)
        mWake.notify_one();
}

void QueueFileWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> lock(mMutex);
    const uint64_t target = mHandedOver;
    mWritten.wait(lock, [this, target] { return mApplied >= target; });
}

int QueueFileWriter::writes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWrites;
}

namespace
{
PlistValue storedMap(const ParamMap& parameters)
{
    PlistValue map = PlistValue::dictionary();
    map.entries().reserve(parameters.size());
    for (const auto& [key, value] : parameters)
        map.entries().emplace_back(key, value);
    return map;
}

// About what an entry takes in the binary form: each key and value with its marker, its reference
// and its offset, and the map's own.
size_t estimatedSize(const ParamMap& parameters)
{
    size_t size = 8;
    for (const auto& [key, value] : parameters)
    {
        size += key.size() + 12;
        const bool text = value.is(PlistValue::Type::String) || value.is(PlistValue::Type::Data);
        size += text ? value.text().size() : 9;
    }
    return size;
}
} // namespace

std::string QueueFileWriter::serialise(const std::vector<const ParamMap*>& entries, size_t& dropped)
{
    // The newest are kept, in queue order. Only those that can fit by a close estimate of their size
    // are encoded; when the list still comes out too large, the oldest share of the excess (and one
    // more) is left out and the rest written again, a few rounds at most.
    size_t first = entries.size();
    size_t estimate = 48;
    while (first > 0)
    {
        const size_t entry = estimatedSize(*entries[first - 1]);
        if (estimate + entry > kMaxFileBytes)
            break;
        estimate += entry;
        --first;
    }
    while (true)
    {
        PlistValue root = PlistValue::array();
        root.items().reserve(entries.size() - first);
        for (size_t i = first; i < entries.size(); ++i)
            root.append(storedMap(*entries[i]));
        std::string bytes = writeBinaryPropertyList(root);
        if (bytes.size() <= kMaxFileBytes || first == entries.size())
        {
            dropped = first;
            return bytes;
        }
        const size_t count = entries.size() - first;
        const size_t excess = bytes.size() - kMaxFileBytes;
        first += std::min(count, count * excess / bytes.size() + 1);
    }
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
        const uint64_t target = mApplied + changes.size();
        lock.unlock();

        // An entry is always added before it is removed: adds go in as they come, removals in one pass.
        std::unordered_set<uint64_t> removed;
        for (Change& change : changes)
        {
            if (change.add)
                mMirror.push_back({change.id, std::move(change.parameters)});
            else
                removed.insert(change.id);
        }
        if (!removed.empty())
            std::erase_if(mMirror, [&removed](const MirrorEntry& entry) { return removed.count(entry.id) > 0; });
        changes.clear();
        if (mMirror.empty())
        {
            std::error_code error;
            std::filesystem::remove(mFile, error);
        }
        else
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
        ++mWrites;
        mWritten.notify_all();
    }
}
} // namespace Services
