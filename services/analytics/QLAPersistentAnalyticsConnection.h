#pragma once
// The analytics queue: every analytics request stays queued until the service acknowledges it; new
// requests go out at once when posting is allowed. The queue is kept in "analyticsQueue.plist" of the
// caches folder by a writer thread after every change (not only when the game leaves the foreground),
// so a killed game loses nothing: the next start reads the file back and sends what it holds again.
// The same event stamped in the same second is queued once.
//
// All operations run on the main thread; answers arrive there through the main-thread queue.

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <unordered_set>

#include "analytics/QueueFileWriter.h"
#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLABackendResponse.h"

namespace Services
{
class QLAPersistentAnalyticsConnection
{
public:
    static constexpr const char* kQueueFileName = "analyticsQueue.plist";
    static constexpr const char* kSessionKey = "SessionIdentifer";
    static constexpr const char* kFirstTimeUserKey = "QLAFirstTimeUser";
    static constexpr const char* kLibraryVersion = "3.0.1";

    explicit QLAPersistentAnalyticsConnection(std::shared_ptr<QLABackendConnection> connection);
    ~QLAPersistentAnalyticsConnection();
    QLAPersistentAnalyticsConnection(const QLAPersistentAnalyticsConnection&) = delete;
    QLAPersistentAnalyticsConnection& operator=(const QLAPersistentAnalyticsConnection&) = delete;

    // The queue constructed last, or nothing.
    static QLAPersistentAnalyticsConnection* sharedAnalyticsConnection();
    // Lets the next analyticsEnd act again (a new process, in tests).
    static void resetEndFlag();

    std::shared_ptr<QLABackendResponse> analyticsStart(const std::string& name);
    std::shared_ptr<QLABackendResponse> analyticsEvent(const std::string& name);
    std::shared_ptr<QLABackendResponse> analyticsEvent(const std::string& name, const std::optional<PlistValue>& context);
    std::shared_ptr<QLABackendResponse> analyticsEvent(const std::string& name, const std::optional<PlistValue>& context,
                                                       const std::optional<ParamMap>& fields);
    std::shared_ptr<QLABackendResponse> analyticsEnd(const std::string& name);

    // Sends every queued request that is not already on its way, when posting is allowed.
    void flushQueue();
    void saveQueue();
    void restoreQueue();
    void removePersistentAnalyticsFile();
    static std::filesystem::path persistentAnalyticsFilePath();
    static std::filesystem::path cacheDirectory();

    bool canPost() const { return mCanPost; }
    void setCanPost(bool canPost) { mCanPost = canPost; }
    // Main thread, each frame: runs the flush that restoreQueue scheduled when it is due.
    void update();
    bool flushScheduled() const { return mFlushDue.has_value(); }

    size_t queueLength() const { return mOutboundQueue.size(); }
    // Whether a queued request is still on its way (its answer not yet handled on the main thread).
    bool hasRequestsInFlight() const;
    std::vector<std::shared_ptr<QLABackendResponse>> queued() const;
    const std::string& sessionID() const { return mSessionID; }
    const std::shared_ptr<QLABackendConnection>& backendConnection() const { return mBackendConnection; }
    // Blocks until the queue file holds every change so far (tests, and before the process ends).
    void waitUntilPersisted();

    // The stored maps of a queue file's bytes; false, with the reason, for anything but an array of
    // maps. Entries that are not maps are skipped (counted in skipped when it is given).
    static bool parseStoredQueue(std::string_view bytes, std::vector<ParamMap>& maps, std::string& error,
                                 size_t* skipped = nullptr);

    void _addResponseToOutboundQueue(const std::shared_ptr<QLABackendResponse>& response);
    void _handleReturnResponse(QLABackendResponse& response);

private:
    struct Entry
    {
        uint64_t id = 0;
        std::shared_ptr<QLABackendResponse> response;
    };
    static std::string _identity(const ParamMap& parameters);
    void _send(const std::shared_ptr<QLABackendResponse>& response);
    // alreadyStored: the queue file holds the request as it stands (read back from it).
    void _append(const std::shared_ptr<QLABackendResponse>& response, std::string identity, bool alreadyStored = false);
    void _readStoredQueue();

    std::shared_ptr<QLABackendConnection> mBackendConnection;
    std::string mSessionID;
    std::list<Entry> mOutboundQueue;
    std::unordered_set<std::string> mQueuedIdentities;
    uint64_t mNextId = 1;
    bool mCanPost = false;
    std::optional<std::chrono::steady_clock::time_point> mFlushDue;
    std::unique_ptr<QueueFileWriter> mWriter;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace Services
