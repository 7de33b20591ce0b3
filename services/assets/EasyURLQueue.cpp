/*
 * Keeps one HTTP client and a table of its transfers by receiver, so that jobs can be cancelled
 * per receiver while the client does the network work. startTransfer enters a job in the table,
 * and the job's own finish takes it out through forget. One mutex guards the client, the table and
 * the header texts; a second guards the observers, so announce can run while the first is held.
 */
#include "assets/EasyURLQueue.h"

namespace Services
{
EasyURLQueue::EasyURLQueue() : mClient(std::make_unique<HttpClient>())
{
    mClient->setQueueChangedHandler([this](size_t count) { announce(count); });
}

EasyURLQueue::~EasyURLQueue()
{
    // Every job is cancelled and the workers end before the observers and bookkeeping they reach;
    // the lock is not held while they finish, so a worker's last call never waits on it.
    mClient->setQueueChangedHandler({});
    mClient.reset();
}

void EasyURLQueue::setHttpSettings(const HttpSettings& settings)
{
    std::unique_ptr<HttpClient> old;
    {
        std::lock_guard lock(mMutex);
        const unsigned width = mClient->maxConnections();
        old = std::move(mClient);
        mClient = std::make_unique<HttpClient>(settings, MainThreadQueue::shared(), width);
        mClient->setQueueChangedHandler([this](size_t count) { announce(count); });
        mTransfersByOwner.clear();
    }
    // The old client cancels what it ran and waits for its workers, outside the lock they may need.
    old->setQueueChangedHandler({});
    old.reset();
    // currentlyDownloading takes mMutex itself, so this call has to stay outside the locked block.
    // Observers then learn the new client's count.
    announce(currentlyDownloading());
}

const HttpSettings& EasyURLQueue::httpSettings() const
{
    std::lock_guard lock(mMutex);
    return mClient->settings();
}

uint64_t EasyURLQueue::startTransfer(HttpRequest request, HttpCallbacks callbacks, const void* owner)
{
    // The finish callback has to exist before the client hands out the id, so both share a cell
    // that is filled in afterwards.
    auto id = std::make_shared<uint64_t>(0);
    auto finished = std::move(callbacks.onFinished);
    callbacks.onFinished = [this, id, finished](const HttpResult& result) {
        // The lock is released again when forget returns, so the receiver may start another
        // transfer from its finish callback.
        forget(id);
        if (finished)
            finished(result);
    };
    std::lock_guard lock(mMutex);
    // The id is written under the lock the finishing side takes before reading it.
    *id = mClient->start(std::move(request), std::move(callbacks));
    // A refused request gives 0 and is not entered, so no table entry has that id.
    if (*id != 0)
        mTransfersByOwner.emplace(owner, *id);
    return *id;
}

void EasyURLQueue::forget(const std::shared_ptr<uint64_t>& transfer)
{
    std::lock_guard lock(mMutex);
    const uint64_t id = *transfer;
    // The table is keyed by owner, so the id is looked for entry by entry. A job already taken out
    // by a cancel is not found and nothing changes.
    for (auto it = mTransfersByOwner.begin(); it != mTransfersByOwner.end(); ++it)
        if (it->second == id)
        {
            mTransfersByOwner.erase(it);
            return;
        }
}

void EasyURLQueue::cancelAllPendingDownloads()
{
    std::lock_guard lock(mMutex);
    mClient->cancelAll();
    mTransfersByOwner.clear();
}

void EasyURLQueue::cancelAllPendingDownloadsForDelegate(const void* owner)
{
    std::lock_guard lock(mMutex);
    auto [first, last] = mTransfersByOwner.equal_range(owner);
    for (auto it = first; it != last; ++it)
        mClient->cancel(it->second);
    mTransfersByOwner.erase(first, last);
}

void EasyURLQueue::setMaxConnections(unsigned count)
{
    std::lock_guard lock(mMutex);
    mClient->setMaxConnections(count);
}

unsigned EasyURLQueue::maxConnections() const
{
    std::lock_guard lock(mMutex);
    return mClient->maxConnections();
}

uint32_t EasyURLQueue::currentlyDownloading() const
{
    std::lock_guard lock(mMutex);
    return static_cast<uint32_t>(mClient->pending());
}

std::string EasyURLQueue::userAgent() const
{
    std::lock_guard lock(mMutex);
    return mUserAgent;
}

void EasyURLQueue::setUserAgent(std::string agent)
{
    std::lock_guard lock(mMutex);
    mUserAgent = std::move(agent);
}

std::string EasyURLQueue::applicationName() const
{
    std::lock_guard lock(mMutex);
    return mApplicationName;
}

void EasyURLQueue::setApplicationName(std::string name)
{
    std::lock_guard lock(mMutex);
    mApplicationName = std::move(name);
}

int EasyURLQueue::addObserver(PropertyObserver observer)
{
    std::lock_guard lock(mObserversMutex);
    const int id = mNextObserver++;
    mObservers.emplace(id, std::move(observer));
    return id;
}

void EasyURLQueue::removeObserver(int id)
{
    std::lock_guard lock(mObserversMutex);
    mObservers.erase(id);
}

void EasyURLQueue::announce(size_t count)
{
    // The lock stays held during the calls, which lets removeObserver promise that an observer has
    // ended. An observer that added or removed one from here would block on itself.
    std::lock_guard lock(mObserversMutex);
    for (const char* property : {"currentlyDownloading", "isOperating"})
        for (const auto& [id, observer] : mObservers)
            observer(property, static_cast<uint32_t>(count));
}
} // namespace Services
