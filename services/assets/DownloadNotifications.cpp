/*
 * Keeps the observers in a map by rising id, which makes the map's order the order of adding, and
 * calls the matching ones on the thread that posts.
 */
#include "assets/DownloadNotifications.h"

#include <vector>

namespace Services
{
DownloadNotificationCenter& DownloadNotificationCenter::defaultCenter()
{
    static DownloadNotificationCenter center;
    return center;
}

int DownloadNotificationCenter::addObserver(const std::string& name, Observer observer)
{
    std::lock_guard lock(mMutex);
    const int id = mNextId++;
    mObservers[id] = {name, std::move(observer)};
    return id;
}

void DownloadNotificationCenter::removeObserver(int id)
{
    std::lock_guard lock(mMutex);
    mObservers.erase(id);
}

void DownloadNotificationCenter::post(const DownloadNotification& notification)
{
    // The receivers are copied so that they run without the lock and may add or remove observers
    // themselves.
    std::vector<Observer> receivers;
    {
        std::lock_guard lock(mMutex);
        for (const auto& [id, entry] : mObservers)
            if (entry.first.empty() || entry.first == notification.name)
                receivers.push_back(entry.second);
    }
    for (const Observer& observer : receivers)
        observer(notification);
}
} // namespace Services
