#pragma once
// Keeps the analytics queue file in step with the queue in memory, on a thread of its own: the game
// thread only hands over what changed (an entry added, an entry acknowledged), never touches the disk.
// The writer applies every change waiting, then writes the whole queue atomically as a binary property
// list (an array of the requests' parameter maps); changes that arrive while it writes are folded into
// the next write. The game thread shares the request's parameters with the writer (they never change
// once made) instead of copying them. The file never grows past its
// bound: when the queue would, the oldest entries are left out of the file (logged) and still go out
// from memory.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "analytics/network/QLABackendConnection.h"

namespace Services
{
class QueueFileWriter
{
public:
    // The largest queue file read back (512 KiB).
    static constexpr uintmax_t kMaxFileBytes = 524288;

    explicit QueueFileWriter(std::filesystem::path file);
    ~QueueFileWriter();
    QueueFileWriter(const QueueFileWriter&) = delete;
    QueueFileWriter& operator=(const QueueFileWriter&) = delete;

    void added(uint64_t id, std::shared_ptr<const ParamMap> parameters);
    void added(uint64_t id, const ParamMap& parameters);
    // An entry read back from the file as it stands: it joins the queue the writer keeps, and the
    // file is written again only for a change the file does not already hold.
    void restored(uint64_t id, std::shared_ptr<const ParamMap> parameters);
    void removed(uint64_t id);
    // Blocks until every change handed over so far is on disk.
    void waitUntilWritten();
    int writes() const;
    const std::filesystem::path& file() const { return mFile; }

    // The file's bytes for the entries, newest kept when they would pass the bound; dropped says how
    // many of the oldest were left out.
    static std::string serialise(const std::vector<const ParamMap*>& entries, size_t& dropped);

private:
    struct Change
    {
        uint64_t id = 0;
        bool add = false;
        // False for an entry the file already holds.
        bool write = true;
        std::shared_ptr<const ParamMap> parameters;
    };
    void _handOver(Change change);
    struct MirrorEntry
    {
        uint64_t id = 0;
        std::shared_ptr<const ParamMap> parameters;
    };
    void _run();
    std::string _fileBytes(size_t& dropped);

    std::filesystem::path mFile;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mWritten;
    std::deque<Change> mChanges;
    uint64_t mHandedOver = 0;
    uint64_t mApplied = 0;
    int mWrites = 0;
    bool mStopping = false;
    bool mWaiting = false;
    // The queue in order.
    std::vector<MirrorEntry> mMirror;
    std::thread mThread;
};
} // namespace Services
