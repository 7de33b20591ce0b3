#include "analytics/QueueFileWriter.h"

#include <algorithm>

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

void QueueFileWriter::added(uint64_t id, const ParamMap& parameters)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({id, true, parameters});
        ++mHandedOver;
    }
    mWake.notify_one();
}

void QueueFileWriter::removed(uint64_t id)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({id, false, {}});
        ++mHandedOver;
    }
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

std::string QueueFileWriter::serialise(const std::vector<const ParamMap*>& entries, size_t& dropped)
{
    dropped = 0;
    std::string bytes;
    size_t first = 0;
    while (true)
    {
        PlistValue root = PlistValue::array();
        for (size_t i = first; i < entries.size(); ++i)
        {
            PlistValue map = PlistValue::dictionary();
            for (const auto& [key, value] : *entries[i])
                map.entries().emplace_back(key, value);
            root.append(std::move(map));
        }
        bytes = writePropertyList(root);
        if (bytes.size() <= kMaxFileBytes || first >= entries.size())
            break;
        // Leave out about as many of the oldest as the excess needs, at least one.
        const size_t average = bytes.size() / std::max<size_t>(1, entries.size() - first);
        const size_t excess = bytes.size() - kMaxFileBytes;
        first += std::max<size_t>(1, excess / std::max<size_t>(1, average));
        first = std::min(first, entries.size());
    }
    dropped = first;
    return bytes;
}

void QueueFileWriter::_run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (true)
    {
        mWake.wait(lock, [this] { return mStopping || !mChanges.empty(); });
        if (mChanges.empty() && mStopping)
            return;
        std::deque<Change> changes = std::move(mChanges);
        mChanges.clear();
        const uint64_t target = mApplied + changes.size();
        lock.unlock();

        for (Change& change : changes)
        {
            if (change.add)
                mMirror.emplace_back(change.id, std::move(change.parameters));
            else
                std::erase_if(mMirror, [&change](const auto& entry) { return entry.first == change.id; });
        }
        if (mMirror.empty())
        {
            std::error_code error;
            std::filesystem::remove(mFile, error);
        }
        else
        {
            std::vector<const ParamMap*> entries;
            entries.reserve(mMirror.size());
            for (const auto& entry : mMirror)
                entries.push_back(&entry.second);
            size_t dropped = 0;
            const std::string bytes = serialise(entries, dropped);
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
