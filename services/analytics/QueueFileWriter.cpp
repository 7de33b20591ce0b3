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
const std::string& documentPrefix()
{
    static const std::string prefix = [] {
        const std::string document = writePropertyList(PlistValue::array());
        // "<array/>\n</plist>\n" ends the empty document; the prefix is what stands before it.
        return document.substr(0, document.rfind("<array/>")) + "<array>\n";
    }();
    return prefix;
}
const std::string kSuffix = "</array>\n</plist>\n";
} // namespace

std::string QueueFileWriter::entryText(const ParamMap& parameters)
{
    PlistValue map = PlistValue::dictionary();
    map.entries().reserve(parameters.size());
    for (const auto& [key, value] : parameters)
        map.entries().emplace_back(key, value);
    PlistValue one = PlistValue::array();
    one.append(std::move(map));
    const std::string document = writePropertyList(one);
    const size_t open = documentPrefix().size();
    return document.substr(open, document.size() - open - kSuffix.size());
}

std::string QueueFileWriter::joinEntries(const std::vector<const std::string*>& texts, size_t& dropped)
{
    // The newest that fit the bound are kept, in queue order.
    size_t total = documentPrefix().size() + kSuffix.size();
    size_t first = texts.size();
    while (first > 0 && total + texts[first - 1]->size() <= kMaxFileBytes)
    {
        total += texts[first - 1]->size();
        --first;
    }
    dropped = first;
    if (first == texts.size())
        return writePropertyList(PlistValue::array());
    std::string bytes;
    bytes.reserve(total);
    bytes += documentPrefix();
    for (size_t i = first; i < texts.size(); ++i)
        bytes += *texts[i];
    bytes += kSuffix;
    return bytes;
}

std::string QueueFileWriter::serialise(const std::vector<const ParamMap*>& entries, size_t& dropped)
{
    // Only the newest that can fit are encoded: each takes at least the bytes of its element.
    std::vector<std::string> texts(entries.size());
    size_t total = documentPrefix().size() + kSuffix.size();
    size_t first = entries.size();
    while (first > 0 && total <= kMaxFileBytes)
    {
        texts[first - 1] = entryText(*entries[first - 1]);
        total += texts[first - 1].size();
        --first;
    }
    std::vector<const std::string*> pointers;
    pointers.reserve(entries.size() - first);
    for (size_t i = first; i < entries.size(); ++i)
        pointers.push_back(&texts[i]);
    size_t droppedOfEncoded = 0;
    std::string bytes = joinEntries(pointers, droppedOfEncoded);
    dropped = first + droppedOfEncoded;
    return bytes;
}

std::string QueueFileWriter::_fileBytes(size_t& dropped)
{
    // From the newest back, as many as fit; an entry is encoded the first time it is needed, once.
    size_t total = documentPrefix().size() + kSuffix.size();
    size_t first = mMirror.size();
    while (first > 0)
    {
        MirrorEntry& entry = mMirror[first - 1];
        if (entry.parameters)
        {
            entry.text = entryText(*entry.parameters);
            entry.parameters.reset();
        }
        if (total + entry.text.size() > kMaxFileBytes)
            break;
        total += entry.text.size();
        --first;
    }
    std::vector<const std::string*> texts;
    texts.reserve(mMirror.size() - first);
    for (size_t i = first; i < mMirror.size(); ++i)
        texts.push_back(&mMirror[i].text);
    size_t none = 0;
    std::string bytes = joinEntries(texts, none);
    dropped = first;
    return bytes;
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
                mMirror.push_back({change.id, std::move(change.parameters), {}});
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
