/*
 * Builds analytics requests through the backend connection and holds each one in mOutboundQueue
 * until a good answer removes it. Every change to that list is mirrored to the file writer under
 * the entry's id, while mQueuedIdentities holds the keys that keep equal events from being queued
 * twice. At construction restoreQueue either schedules a flush of what is in memory or reads the
 * stored file back and sends it again. Answers come back through the callback set in _send to
 * _handleReturnResponse, which takes the entry out of list, key set and file together.
 */
#include "analytics/QLAPersistentAnalyticsConnection.h"

#include "Utilities/Logger.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/utility/DeviceIdentity.h"
#include "analytics/network/utility/QLAClientInfo.h"
#include "analytics/network/utility/QLAJSON.h"

namespace Services
{
namespace fs = std::filesystem;
namespace
{
constexpr const char* kTag = "[libDRAV]";
// Not owning: the constructor points it at the newest queue, and the destructor clears it only if
// it still points at the one going away.
QLAPersistentAnalyticsConnection* gSharedQueue = nullptr;
// Shared by all queues of the process, so a second queue does not send the end event again.
bool gEndSent = false;
} // namespace

// The order matters: restoreQueue compares mSessionID with the saved one and hands restored
// entries to mWriter, so both must be set before it runs. With no caches folder there is no writer
// and the queue lives in memory only.
QLAPersistentAnalyticsConnection::QLAPersistentAnalyticsConnection(std::shared_ptr<QLABackendConnection> connection)
    : mBackendConnection(std::move(connection))
{
    if (!mBackendConnection)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "FAIL: initWithBackendConnection: called with a nil parameter!\n");
        // A queue without a connection stays inert: it does not become the shared one, and the
        // start, event and end calls return null.
        return;
    }
    mSessionID = mBackendConnection->sessionID();
    const fs::path file = persistentAnalyticsFilePath();
    if (!file.empty())
        mWriter = std::make_unique<QueueFileWriter>(file);
    restoreQueue();
    gSharedQueue = this;
}

QLAPersistentAnalyticsConnection::~QLAPersistentAnalyticsConnection()
{
    *mAlive = false;
    // A queue constructed later may have taken the pointer over already; it must then stay as it
    // is.
    if (gSharedQueue == this)
        gSharedQueue = nullptr;
    // The writer finishes what it was handed before it stops.
    mWriter.reset();
}

QLAPersistentAnalyticsConnection* QLAPersistentAnalyticsConnection::sharedAnalyticsConnection()
{
    return gSharedQueue;
}

void QLAPersistentAnalyticsConnection::resetEndFlag()
{
    gEndSent = false;
}

fs::path QLAPersistentAnalyticsConnection::cacheDirectory()
{
    return ServiceStorage::cachesDirectory();
}

// An empty path means there is no caches folder. It must not be joined with the file name, which
// would give a path relative to the working directory.
fs::path QLAPersistentAnalyticsConnection::persistentAnalyticsFilePath()
{
    const fs::path caches = cacheDirectory();
    if (caches.empty())
        return {};
    return caches / kQueueFileName;
}

// The key for spotting duplicates is the method and the timestamp on two lines; a missing
// parameter counts as empty text. A map with method "app_start" and no timestamp gives "app_start"
// followed by a bare line break.
std::string QLAPersistentAnalyticsConnection::_identity(const ParamMap& parameters)
{
    auto text = [&parameters](const char* key) {
        const auto found = parameters.find(key);
        return found != parameters.end() ? parameterText(found->second) : std::string();
    };
    return text("method") + '\n' + text("timestamp");
}

void QLAPersistentAnalyticsConnection::_send(const std::shared_ptr<QLABackendResponse>& response)
{
    // A response can outlive this queue, so the callback holds only a weak reference to mAlive and
    // checks it before it touches this.
    std::weak_ptr<bool> alive = mAlive;
    response->returnTarget([this, alive](QLABackendResponse& answered) {
        if (!alive.expired())
            _handleReturnResponse(answered);
    });
}

std::shared_ptr<QLABackendResponse> QLAPersistentAnalyticsConnection::analyticsEvent(const std::string& name)
{
    if (!mBackendConnection)
        return nullptr;
    std::shared_ptr<QLABackendResponse> response = mBackendConnection->callAnalyticsRemoteMethod(name, std::nullopt);
    // Without permission to post, the request is only queued and waits for a flushQueue. Sending
    // before queueing works because the answer is handled later on this same thread, when the
    // entry is already in the list.
    if (mCanPost)
        _send(response);
    _addResponseToOutboundQueue(response);
    return response;
}

std::shared_ptr<QLABackendResponse> QLAPersistentAnalyticsConnection::analyticsEvent(
    const std::string& name, const std::optional<PlistValue>& context)
{
    return analyticsEvent(name, context, std::nullopt);
}

std::shared_ptr<QLABackendResponse> QLAPersistentAnalyticsConnection::analyticsEvent(
    const std::string& name, const std::optional<PlistValue>& context, const std::optional<ParamMap>& fields)
{
    if (!mBackendConnection)
        return nullptr;
    std::shared_ptr<QLABackendResponse> response
        = mBackendConnection->callAnalyticsRemoteMethod(name, QLAJSON::JSONStringFromDictionary(context), fields);
    if (mCanPost)
        _send(response);
    _addResponseToOutboundQueue(response);
    return response;
}

std::shared_ptr<QLABackendResponse> QLAPersistentAnalyticsConnection::analyticsStart(const std::string& name)
{
    if (!mBackendConnection)
        return nullptr;
    UserDefaults& defaults = UserDefaults::standard();
    // Only the presence of the key counts, not its value. It has to be read before the set further
    // down, or is_new_user would be 0 on the very first start too.
    const bool newUser = !defaults.value(kFirstTimeUserKey).has_value();
    const AppDescription description = QLAClientInfo::appDescription();
    ParamMap parameters{
        {"app_version", PlistValue::string(description.appVersion)},
        {"QLALibVersion", PlistValue::string(kLibraryVersion)},
        {"bundle_id", PlistValue::string(description.bundleIdentifier)},
        {"model", PlistValue::string(description.deviceModel)},
        {"os_version", PlistValue::string(description.osVersion)},
        {"machine", PlistValue::string(DeviceIdentity::machineIdentifier())},
        {"tag", PlistValue::string("clicked_link")},
        {"is_new_user", PlistValue::integer(newUser ? 1 : 0)},
        {"session_hash", PlistValue::string(mSessionID)},
    };
    std::shared_ptr<QLABackendResponse> response
        = mBackendConnection->callInitialAnalyticsRemoteMethod(name, parameters);
    if (mCanPost)
        _send(response);
    _addResponseToOutboundQueue(response);
    // From here on analyticsStart reports is_new_user as 0, in later runs as well once the
    // defaults are stored.
    defaults.set(kFirstTimeUserKey, PlistValue::integer(1));
    return response;
}

std::shared_ptr<QLABackendResponse> QLAPersistentAnalyticsConnection::analyticsEnd(const std::string& name)
{
    // The flag is set only when there is a connection, so a call on a queue without one does not
    // use up the single end event.
    if (gEndSent || !mBackendConnection)
        return nullptr;
    gEndSent = true;
    std::shared_ptr<QLABackendResponse> response = mBackendConnection->callAnalyticsRemoteMethod(name, std::nullopt);
    _send(response);
    _addResponseToOutboundQueue(response);
    return response;
}

// Puts the request in the list, its key in the set and its parameters with the writer, all in one
// place so the three stay in step. The id links the list entry to the writer's copy; ids count up
// from 1 and are not reused within a queue, so a removal cannot hit another entry.
void QLAPersistentAnalyticsConnection::_append(const std::shared_ptr<QLABackendResponse>& response,
                                               std::string identity, bool alreadyStored)
{
    const uint64_t id = mNextId++;
    mOutboundQueue.push_back({id, response});
    mQueuedIdentities.insert(std::move(identity));
    if (!mWriter)
        return;
    if (alreadyStored)
        mWriter->restored(id, response->sharedParams());
    else
        mWriter->added(id, response->sharedParams());
}

void QLAPersistentAnalyticsConnection::_addResponseToOutboundQueue(const std::shared_ptr<QLABackendResponse>& response)
{
    if (!response)
        return;
    std::string identity = _identity(response->params());
    // The key stays in the set only while its request is queued, so the same event can be queued
    // again after its acknowledgement.
    if (mQueuedIdentities.count(identity) > 0)
        return;
    _append(response, std::move(identity));
}

void QLAPersistentAnalyticsConnection::_handleReturnResponse(QLABackendResponse& response)
{
    // A failed request keeps its place in the list and in the file, and the next flushQueue can
    // send it again.
    if (!response.ok())
        return;
    for (auto entry = mOutboundQueue.begin(); entry != mOutboundQueue.end(); ++entry)
    {
        // Matched by object address, not by content: the answer belongs to exactly this response
        // object. A response that was never queued finds no entry and changes nothing.
        if (entry->response.get() != &response)
            continue;
        mQueuedIdentities.erase(_identity(response.params()));
        // The id must be read before the erase below destroys the entry; the loop then has to end,
        // as its iterator is no longer valid.
        if (mWriter)
            mWriter->removed(entry->id);
        mOutboundQueue.erase(entry);
        return;
    }
}

void QLAPersistentAnalyticsConnection::flushQueue()
{
    // Cleared first, so that update does not run the scheduled flush again on every frame.
    mFlushDue.reset();
    if (!mCanPost)
        return;
    for (const Entry& entry : mOutboundQueue)
        if (!entry.response->inFlight())
            _send(entry.response);
}

void QLAPersistentAnalyticsConnection::update()
{
    if (mFlushDue && std::chrono::steady_clock::now() >= *mFlushDue)
        flushQueue();
}

void QLAPersistentAnalyticsConnection::saveQueue()
{
    // Stored so that a later restoreQueue in the same session knows the file is its own and does
    // not load the entries a second time.
    UserDefaults::standard().set(kSessionKey, PlistValue::string(mSessionID));
    // The writer was given each change as it happened, so saving only means waiting for it to
    // catch up.
    if (mWriter)
        mWriter->waitUntilWritten();
    else if (!mOutboundQueue.empty())
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "ERROR getting persistent analytics file path. %s\n",
                              "no service folder");
}

void QLAPersistentAnalyticsConnection::waitUntilPersisted()
{
    if (mWriter)
        mWriter->waitUntilWritten();
}

void QLAPersistentAnalyticsConnection::restoreQueue()
{
    if (UserDefaults::standard().text(kSessionKey) == mSessionID)
    {
        // This process wrote the file itself (back from the background): it mirrors the queue in
        // memory, which is sent again a little later.
        mFlushDue = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        return;
    }
    _readStoredQueue();
}

void QLAPersistentAnalyticsConnection::_readStoredQueue()
{
    const fs::path path = persistentAnalyticsFilePath();
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return;
    const size_t startingLength = mOutboundQueue.size();
    const uintmax_t size = fs::file_size(path, error);
    // The bound itself is still accepted: 524288 bytes are read, 524289 are not.
    if (error || size > QueueFileWriter::kMaxFileBytes)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "analytics queue file %s holds more than %ju bytes: dropped\n", path.c_str(),
                              static_cast<uintmax_t>(QueueFileWriter::kMaxFileBytes));
        fs::remove(path, error);
        if (startingLength > 0)
        {
            for (const Entry& entry : mOutboundQueue)
                if (mWriter)
                    mWriter->removed(entry.id);
            mOutboundQueue.clear();
            mQueuedIdentities.clear();
        }
        return;
    }
    const std::optional<std::string> bytes = readWholeFile(path, QueueFileWriter::kMaxFileBytes);
    std::vector<ParamMap> maps;
    std::string reason;
    size_t skipped = 0;
    // The bytes are parsed only if the read succeeded; otherwise reason is empty and the fixed
    // text is used. Either way the queue in memory stays as it was.
    if (!bytes || !parseStoredQueue(*bytes, maps, reason, &skipped))
    {
        setDamagedFileAside(path, bytes ? reason : "cannot be read");
        return;
    }
    // What the file holds is handed to the writer again with the queue, so the file keeps it until
    // the service has acknowledged it. When the queue becomes exactly what a binary file holds, the
    // file is not written again for it (an older XML file is, in the binary form).
    const bool fileHoldsQueue = startingLength == 0 && skipped == 0 && isBinaryPropertyList(*bytes);
    // A snapshot from before the loop, because _append adds to mQueuedIdentities as it goes.
    // Stored requests are thus compared only with those queued earlier, and two stored requests
    // with the same key are both kept.
    const std::unordered_set<std::string> before = startingLength > 0 ? mQueuedIdentities
                                                                      : std::unordered_set<std::string>();
    size_t restored = 0;
    for (ParamMap& parameters : maps)
    {
        // Must be taken before the map is moved into the new response below.
        std::string identity = _identity(parameters);
        if (startingLength > 0 && before.count(identity) > 0)
            continue;
        std::shared_ptr<QLABackendResponse> response
            = mBackendConnection->_callAnalyticsRemoteMethodWithPOSTData(std::move(parameters));
        _send(response);
        _append(response, std::move(identity), fileHoldsQueue);
        ++restored;
    }
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "analytics queue: %zu stored requests sent again\n", restored);
}

// Appends to maps without clearing it, and adds to skipped without resetting it, so the caller
// starts both off. On false, error holds the reason.
bool QLAPersistentAnalyticsConnection::parseStoredQueue(std::string_view bytes, std::vector<ParamMap>& maps,
                                                        std::string& error, size_t* skipped)
{
    PlistValue root;
    if (!readPropertyList(bytes, root, error))
        return false;
    if (!root.is(PlistValue::Type::Array))
    {
        error = "not an array";
        return false;
    }
    maps.reserve(maps.size() + root.items().size());
    for (PlistValue& stored : root.items())
    {
        if (!stored.is(PlistValue::Type::Dictionary))
        {
            if (skipped != nullptr)
                ++*skipped;
            continue;
        }
        ParamMap parameters;
        for (auto& [key, value] : stored.entries())
            parameters.insert_or_assign(std::move(key), std::move(value));
        maps.push_back(std::move(parameters));
    }
    return true;
}

void QLAPersistentAnalyticsConnection::removePersistentAnalyticsFile()
{
    const fs::path path = persistentAnalyticsFilePath();
    std::error_code error;
    // The existence check keeps a file that was never there from being logged as an error. The
    // writer keeps its own entries, so its next write of a queue that is not empty creates the
    // file again.
    if (!path.empty() && fs::exists(path, error) && !fs::remove(path, error))
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "Error removing persistent analytics queue file at path %s\n", path.c_str());
}

bool QLAPersistentAnalyticsConnection::hasRequestsInFlight() const
{
    for (const Entry& entry : mOutboundQueue)
        if (entry.response->inFlight())
            return true;
    return false;
}

// The copies share ownership, so a response in the result stays valid after its entry has left the
// queue.
std::vector<std::shared_ptr<QLABackendResponse>> QLAPersistentAnalyticsConnection::queued() const
{
    std::vector<std::shared_ptr<QLABackendResponse>> responses;
    for (const Entry& entry : mOutboundQueue)
        responses.push_back(entry.response);
    return responses;
}
} // namespace Services
