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
    // Each entry is written once, as the element it is inside the array; the newest that fit the
    // bound are kept, in queue order.
    static const std::string kSuffix = "</array>\n</plist>\n";
    std::vector<std::string> texts(entries.size());
    std::string prefix;
    size_t total = 0;
    size_t first = entries.size();
    while (first > 0)
    {
        PlistValue map = PlistValue::dictionary();
        for (const auto& [key, value] : *entries[first - 1])
            map.entries().emplace_back(key, value);
        PlistValue one = PlistValue::array();
        one.append(std::move(map));
        const std::string document = writePropertyList(one);
        const size_t open = document.find("<array>\n") + 8;
        if (prefix.empty())
        {
            prefix = document.substr(0, open);
            total = prefix.size() + kSuffix.size();
        }
        std::string text = document.substr(open, document.size() - open - kSuffix.size());
        if (total + text.size() > kMaxFileBytes)
            break;
        total += text.size();
        texts[first - 1] = std::move(text);
        --first;
    }
    dropped = first;
    if (first == entries.size())
        return writePropertyList(PlistValue::array());
    std::string bytes;
    bytes.reserve(total);
    bytes += prefix;
    for (size_t i = first; i < entries.size(); ++i)
        bytes += texts[i];
    bytes += kSuffix;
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
