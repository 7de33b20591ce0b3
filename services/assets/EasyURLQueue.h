#pragma once
// What the two transfer queues of the asset client share: the HTTP client that runs their jobs with
// at most `maxConnections` at once, the identifying headers they send, the jobs of each receiver (so
// that one receiver's jobs can be cancelled and the others' left running), and the two observable
// counts "currentlyDownloading" (jobs queued and running) and "isOperating" (that count is not 0).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "http/HttpClient.h"

namespace Services
{
class EasyURLQueue
{
public:
    // Called with the name of the property ("currentlyDownloading", then "isOperating") and the count
    // of jobs each time the queue's list of jobs changes, on the thread that changed it (a caller's or
    // a transfer worker's), one call at a time. An observer takes the count it is given and does not
    // call back into the queue.
    using PropertyObserver = std::function<void(const std::string& property, uint32_t currentlyDownloading)>;

    EasyURLQueue();
    virtual ~EasyURLQueue();
    EasyURLQueue(const EasyURLQueue&) = delete;
    EasyURLQueue& operator=(const EasyURLQueue&) = delete;

    // Replaces the transfer settings (cancels what runs, keeps the width); tests allow loopback http.
    void setHttpSettings(const HttpSettings& settings);
    const HttpSettings& httpSettings() const;

    void cancelAllPendingDownloads();
    // Cancels the jobs started for that receiver only; a cancelled job tells its receiver nothing.
    void cancelAllPendingDownloadsForDelegate(const void* owner);

    // Setting it also sets how many transfers may run at once (at least one).
    void setMaxConnections(unsigned count);
    unsigned maxConnections() const;
    uint32_t currentlyDownloading() const;
    bool isOperating() const { return currentlyDownloading() != 0; }
    std::string userAgent() const;
    void setUserAgent(std::string agent);
    std::string applicationName() const;
    void setApplicationName(std::string name);

    int addObserver(PropertyObserver observer);
    // Once it returns, the observer is not running and is not called again.
    void removeObserver(int id);

protected:
    // Queues the request for the receiver `owner`; 0 when the address is not allowed. The job is
    // forgotten (for cancelling) when `finished` runs.
    uint64_t startTransfer(HttpRequest request, HttpCallbacks callbacks, const void* owner);

private:
    // The id is read under the lock it was written under.
    void forget(const std::shared_ptr<uint64_t>& transfer);
    void announce(size_t count);

    mutable std::mutex mMutex;
    std::unique_ptr<HttpClient> mClient;
    std::multimap<const void*, uint64_t> mTransfersByOwner;
    std::string mUserAgent = "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)";
    std::string mApplicationName = "iPhone App";

    std::mutex mObserversMutex;
    std::map<int, PropertyObserver> mObservers;
    int mNextObserver = 1;
};
} // namespace Services
