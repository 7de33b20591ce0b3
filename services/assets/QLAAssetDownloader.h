#pragma once
// One download of one asset file: the job on a manager's queue (QLAAssetDownloadOperation) tests the
// network, starts a QLAAssetDownloader and waits for it on its worker thread. The downloader prepares
// the destination, hands the transfer to the shared to-file queue, follows it on the main thread, and
// posts the five notifications. Once the file is complete its size and SHA-256 are checked and an
// archive is unpacked, all on the job's worker thread, never on the main thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "assets/DownloadNotifications.h"
#include "assets/OperationQueue.h"
#include "http/HttpClient.h"

namespace Services
{
class QLAAssetDownloaderNotifyProtocol
{
public:
    virtual ~QLAAssetDownloaderNotifyProtocol() = default;
    virtual void downloadDidStart(const QLAAssetDownloadItem&) {}
    virtual void downloadDidReceiveResponse(const QLAAssetDownloadItem&, const HttpResponseHead&) {}
    virtual void downloadDidCompletePercentage(const QLAAssetDownloadItem&, float) {}
    virtual void downloadDidFinishLoading(const QLAAssetDownloadItem&) {}
    virtual void downloadDidFailWithError(const QLAAssetDownloadItem&, const DownloadError&) {}
    virtual void downloadDidCancel(const QLAAssetDownloadItem&) {}
};

class QLANetworkReachability
{
public:
    // Mode 1 needs a Wi-Fi class connection (status 2), any other mode any connection. The host probed
    // is the setting below, or the download's own host when it is empty.
    static bool isNetworkReachable(int32_t mode, const std::string& downloadUrl = {});
    static void setProbeHost(std::string host);
    static std::string probeHost();
};

class QLAAssetDownloader : public std::enable_shared_from_this<QLAAssetDownloader>
{
public:
    enum Status : int32_t
    {
        Created = 0,
        ResponseArrived = 1,
        TransferFinished = 2,
        Cancelled = 5,
        Failed = 6,
    };

    // The work the job runs on its thread once the file is complete (checks, unpacking).
    using FinishingWork = std::function<void()>;

    QLAAssetDownloader(std::shared_ptr<const QLAAssetDownloadItem> item,
                       std::weak_ptr<QLAAssetDownloaderNotifyProtocol> delegate,
                       std::function<void(FinishingWork)> runOffMainThread);

    bool startDownload(DownloadError& error);
    // From the job's worker thread.
    void cancelDownload();

    int32_t currentStatus() const { return mStatus; }
    float percentageDownloaded() const { return mPercentage; }
    const QLAAssetDownloadItem& item() const { return *mItem; }

private:
    void onResponse(const HttpResponseHead& head);
    void onProgress(float fraction);
    void onComplete(const HttpResponseHead& head);
    void onFailed(const std::string& error);
    // Runs on the job's worker thread: size, digest, unpacking; then the ending.
    void finishOffMainThread(long httpStatus);
    // Claims the one ending of this download; false when it has already ended another way.
    bool claimEnding(Status status);
    void fail(const DownloadError& error);
    void succeed();
    std::shared_ptr<QLAAssetDownloaderNotifyProtocol> delegate() const { return mDelegate.lock(); }

    std::shared_ptr<const QLAAssetDownloadItem> mItem;
    std::weak_ptr<QLAAssetDownloaderNotifyProtocol> mDelegate;
    std::function<void(FinishingWork)> mRunOffMainThread;
    std::atomic<int32_t> mStatus{Created};
    std::atomic<float> mPercentage{0.0f};
    std::mutex mEndingMutex;
    bool mEnded = false;
};

class QLAAssetDownloadOperation : public Operation,
                                  public QLAAssetDownloaderNotifyProtocol,
                                  public std::enable_shared_from_this<QLAAssetDownloadOperation>
{
public:
    QLAAssetDownloadOperation(std::shared_ptr<const QLAAssetDownloadItem> item, int32_t networkReachabilityMode);
    void run() override;

    const QLAAssetDownloadItem& downloadItem() const { return *mItem; }
    int32_t networkReachabilityMode() const { return mMode; }
    bool isDone() const { return mDone; }

    void downloadDidFinishLoading(const QLAAssetDownloadItem&) override;
    void downloadDidFailWithError(const QLAAssetDownloadItem&, const DownloadError&) override;
    void downloadDidCancel(const QLAAssetDownloadItem&) override;

private:
    void markDone();

    std::shared_ptr<const QLAAssetDownloadItem> mItem;
    int32_t mMode;
    std::atomic<bool> mDone{false};
    std::atomic<bool> mSendErrNotify{false};
    std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<QLAAssetDownloader::FinishingWork> mWork;
};

// Posts a notification on the main thread.
void postDownloadNotification(DownloadNotification notification);
} // namespace Services
