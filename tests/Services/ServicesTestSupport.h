// Shared by the download tests: pumping the main-thread queue as the frame loop would, and the
// loopback settings the test servers need (put back when the test ends).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "assets/DownloadNotifications.h"
#include "assets/EasyReachability.h"
#include "assets/EasyURLCopy.h"
#include "assets/QLAAssetManager.h"
#include "http/MainThreadQueue.h"

namespace TestServers
{
// Drains the main-thread queue until done() holds; false when it still does not after the bound.
inline bool pumpUntil(const std::function<bool()>& done, int rounds = 3000)
{
    Services::MainThreadQueue& queue = Services::MainThreadQueue::shared();
    for (int round = 0; round < rounds; ++round)
    {
        queue.drain();
        if (done())
            return true;
        queue.waitForWork(std::chrono::milliseconds(10));
    }
    return done();
}

// The lines of a captured log that contain every one of the pieces.
inline int logLinesWithAll(const std::string& log, std::initializer_list<std::string> pieces)
{
    int count = 0;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        bool all = true;
        for (const std::string& piece : pieces)
            all = all && line.find(piece) != std::string::npos;
        count += all ? 1 : 0;
        start = end + 1;
    }
    return count;
}

inline Services::HttpSettings loopbackSettings()
{
    Services::HttpSettings settings;
    settings.allowLoopbackHttp = true;
    // A trickle of fewer than 100 bytes a second for a second ends the transfer.
    settings.lowSpeedBytes = 100;
    settings.lowSpeedSeconds = 1;
    settings.timeoutSeconds = 20;
    settings.maxRedirects = 5;
    return settings;
}

// Loopback http on for the shared queues; everything shared put back afterwards.
class LoopbackServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Services::EasyURLCopy::sharedCopier().setHttpSettings(loopbackSettings());
        Services::EasyURLDownloader::sharedDownloader().setHttpSettings(loopbackSettings());
    }

    void TearDown() override
    {
        for (int id : mObservers)
            Services::DownloadNotificationCenter::defaultCenter().removeObserver(id);
        Services::EasyURLCopy::sharedCopier().setHttpSettings({});
        Services::EasyURLDownloader::sharedDownloader().setHttpSettings({});
        Services::EasyURLDownloader::sharedDownloader().setCache(nullptr);
        for (Services::EasyURLQueue* queue : {static_cast<Services::EasyURLQueue*>(&Services::EasyURLCopy::sharedCopier()),
                                              static_cast<Services::EasyURLQueue*>(&Services::EasyURLDownloader::sharedDownloader())})
        {
            queue->setMaxConnections(3);
            queue->setUserAgent("Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)");
            queue->setApplicationName("iPhone App");
        }
        Services::EasyReachability::sharedReachability().setFlagsSource(
            std::make_shared<Services::SystemReachabilityFlags>());
        Services::QLAAssetManager::setServiceSettings({});
        Services::MainThreadQueue::shared().drain();
    }

    void observeDownloads(std::function<void(const Services::DownloadNotification&)> observer)
    {
        mObservers.push_back(Services::DownloadNotificationCenter::defaultCenter().addObserver("", std::move(observer)));
    }

private:
    std::vector<int> mObservers;
};
} // namespace TestServers
