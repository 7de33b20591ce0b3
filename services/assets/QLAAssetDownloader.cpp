/*
 * Carries one asset download from the reachability test to the finished file.
 * QLAAssetDownloadOperation::run starts a QLAAssetDownloader and then waits, while the copier's
 * callbacks report the response, the progress and the end of the transfer. The checks and the
 * unpacking are queued back to run, so they happen on the job's thread. Once the transfer is
 * started, success, failure and cancellation go through claimEnding, which lets a single one win;
 * the winner reaches the job as a delegate call that sets mDone and lets run return.
 */
#include "assets/QLAAssetDownloader.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "IO/AtomicFileWriter.h"
#include "Utilities/Logger.h"
#include "assets/ArchiveUnpacker.h"
#include "assets/Digests.h"
#include "assets/DownloadFolder.h"
#include "assets/EasyReachability.h"
#include "assets/EasyURLCopy.h"
#include "http/MainThreadQueue.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
const char* kTag = "libDRAV";

std::mutex gProbeHostMutex;
std::string gProbeHost;

DownloadError makeError(const char* domain, int code, std::string description)
{
    DownloadError error;
    error.domain = domain;
    error.code = code;
    error.description = std::move(description);
    return error;
}

// Delivers on the calling thread before it returns, unlike postDownloadNotification, which queues
// for the main thread.
void postNow(const std::string& name, const std::shared_ptr<const QLAAssetDownloadItem>& item)
{
    DownloadNotification notification;
    notification.name = name;
    notification.item = item;
    DownloadNotificationCenter::defaultCenter().post(notification);
}

void postFailureLater(const std::shared_ptr<const QLAAssetDownloadItem>& item, const DownloadError& error)
{
    DownloadNotification notification;
    notification.name = DownloadFailedNotification;
    notification.item = item;
    notification.error = error;
    postDownloadNotification(std::move(notification));
}
} // namespace

void postDownloadNotification(DownloadNotification notification)
{
    MainThreadQueue::shared().post(
        [notification = std::move(notification)] { DownloadNotificationCenter::defaultCenter().post(notification); });
}

// --- reachability -----------------------------------------------------------------------------

bool QLANetworkReachability::isNetworkReachable(int32_t mode, const std::string& downloadUrl)
{
    // A probe host, when set, replaces the host of the download address, which then isn't looked
    // at.
    std::string host = probeHost();
    if (host.empty())
    {
        UrlParts parts;
        if (!splitUrl(downloadUrl, parts))
            return false;
        host = parts.host;
    }
    EasyReachability& reachability = EasyReachability::sharedReachability();
    const int32_t status = reachability.remoteHostStatusFor(host);
    // Mode 1 demands Wi-Fi; with any other mode it is enough that the host is not unreachable.
    return mode == 1 ? status == ReachableViaWiFiNetwork : status != NotReachable;
}

void QLANetworkReachability::setProbeHost(std::string host)
{
    std::lock_guard lock(gProbeHostMutex);
    gProbeHost = std::move(host);
}

std::string QLANetworkReachability::probeHost()
{
    std::lock_guard lock(gProbeHostMutex);
    return gProbeHost;
}

// --- downloader -------------------------------------------------------------------------------

QLAAssetDownloader::QLAAssetDownloader(std::shared_ptr<const QLAAssetDownloadItem> item,
                                       std::weak_ptr<QLAAssetDownloaderNotifyProtocol> delegate,
                                       std::function<void(FinishingWork)> runOffMainThread)
    : mItem(std::move(item)), mDelegate(std::move(delegate)), mRunOffMainThread(std::move(runOffMainThread))
{
}

// Prepares the destination and hands the transfer to the copier. On false it has told neither the
// delegate nor the observers, so the caller must report the error; on true the outcome arrives
// later through the delegate.
bool QLAAssetDownloader::startDownload(DownloadError& error)
{
    const fs::path& destination = mItem->destinationURL;
    std::error_code fileError;
    std::string refusal;
    if (!liesStrictlyInside(mItem->homeFolder, destination, &refusal))
    {
        mStatus = Failed;
        error = makeError(kCocoaErrorDomain, ErrorCannotCreateDestination, "Unable to create destination file: " + refusal);
        return false;
    }
    // symlink_status looks at the link itself, so a link whose target is gone is still found and
    // removed; following the link would report nothing there.
    if (fs::exists(fs::symlink_status(destination, fileError)) && !removeInsideFolder(mItem->homeFolder, destination, kTag))
    {
        mStatus = Failed;
        error = makeError(kCocoaErrorDomain, ErrorCannotRemoveOldFile, "Unable to remove old file " + destination.string());
        return false;
    }
    // The error is not examined here: if the folder could not be made, opening the working file
    // below fails and reports it.
    fs::create_directories(destination.parent_path(), fileError);
    {
        // The body streams into "<destination>.part" and takes the destination's name only when
        // whole; here only whether that file can be made is checked.
        const fs::path working = destination.string() + Orvel::AtomicFileWriter::kWorkingSuffix;
        std::ofstream created(working, std::ios::binary | std::ios::trunc);
        const bool creatable = static_cast<bool>(created);
        created.close();
        removeInsideFolder(mItem->homeFolder, working, kTag);
        if (!creatable)
        {
            mStatus = Failed;
            error = makeError(kCocoaErrorDomain, ErrorCannotCreateDestination,
                              "Unable to create destination file for writing");
            return false;
        }
    }
    // The four callbacks each hold a copy of self, so the downloader lives as long as the copier
    // keeps the receiver, even after run has returned.
    auto self = shared_from_this();
    EasyURLCopyReceiver receiver;
    receiver.owner = this;
    receiver.started = [self](const std::string&, const std::string&, const HttpResponseHead& head, int) {
        self->onResponse(head);
    };
    receiver.progress = [self](const std::string&, const std::string&, float fraction, int) { self->onProgress(fraction); };
    receiver.complete = [self](const std::string&, const std::string&, const HttpResponseHead& head, const std::string&,
                               int) {
        self->onComplete(head);
    };
    receiver.failed = [self](const std::string&, const std::string&, const std::string& text, int) { self->onFailed(text); };
    // Set before the transfer begins, so it can't overwrite a status that an early callback has
    // set.
    mStatus = Created;
    EasyURLStartOptions options;
    options.noCache = true;
    options.tag = -1;
    // The body may not grow past the size the catalogue lists: a server that sends more is cut off
    // at once, and what it wrote is removed.
    if (mItem->checkFileSize && mItem->expectedFileSize != 0)
        options.maxBodyBytes = static_cast<int64_t>(mItem->expectedFileSize);
    EasyURLCopy::sharedCopier().startDownloading(mItem->sourceURL, destination.string(), std::move(receiver), options);
    return true;
}

void QLAAssetDownloader::onResponse(const HttpResponseHead& head)
{
    // A response that comes after a cancel or failure is dropped, so that observers aren't told of
    // a start after the ending.
    if (mStatus == Cancelled || mStatus == Failed)
        return;
    mStatus = ResponseArrived;
    if (auto receiver = delegate())
        receiver->downloadDidReceiveResponse(*mItem, head);
    postNow(DownloadStartedNotification, mItem);
    if (auto receiver = delegate())
        receiver->downloadDidStart(*mItem);
}

void QLAAssetDownloader::onProgress(float fraction)
{
    if (mStatus == Cancelled || mStatus == Failed)
        return;
    mPercentage = fraction;
    if (auto receiver = delegate())
        receiver->downloadDidCompletePercentage(*mItem, fraction);
    char text[32];
    // A fraction of 0.5 is sent as the text "0.500000".
    std::snprintf(text, sizeof text, "%f", static_cast<double>(fraction));
    DownloadNotification notification;
    notification.name = DownloadProgressUpdateNotification;
    notification.item = mItem;
    notification.percent = text;
    DownloadNotificationCenter::defaultCenter().post(notification);
}

// Reports a transfer that broke off, whereas fail reports a finished one that was refused.
// Observers hear at once and before the delegate, whose job then stops waiting.
void QLAAssetDownloader::onFailed(const std::string& text)
{
    if (!claimEnding(Failed))
        return;
    const DownloadError error = makeError(kDravErrorDomain, ErrorTransferFailed, text);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "download of %s failed: %s\n", mItem->sourceURL.c_str(),
                          text.c_str());
    DownloadNotification notification;
    notification.name = DownloadFailedNotification;
    notification.item = mItem;
    notification.error = error;
    DownloadNotificationCenter::defaultCenter().post(notification);
    if (auto receiver = delegate())
        receiver->downloadDidFailWithError(*mItem, error);
}

void QLAAssetDownloader::onComplete(const HttpResponseHead& head)
{
    if (mStatus == Cancelled || mStatus == Failed)
        return;
    // The ending is not claimed yet: the file must still pass its checks, and a cancel or failure
    // can win until then.
    mStatus = TransferFinished;
    auto self = shared_from_this();
    const long status = head.status;
    mRunOffMainThread([self, status] { self->finishOffMainThread(status); });
}

// Checks the HTTP status, the size and the digest, then unpacks. Each failure returns at once, so
// an archive with a listed digest is unpacked after that digest has matched, and no content of a
// mismatched one reaches the folder.
void QLAAssetDownloader::finishOffMainThread(long httpStatus)
{
    const fs::path& file = mItem->destinationURL;
    // With a status such as 404 the body is not the asset, so the file is removed. 100 to 399 go
    // on to the checks below.
    if (httpStatus >= 400 || httpStatus < 100)
    {
        removeInsideFolder(mItem->homeFolder, file, kTag);
        fail(makeError(kDravErrorDomain, ErrorHttpStatus, "the server answered with status " + std::to_string(httpStatus)));
        return;
    }
    std::error_code sizeError;
    const uint64_t actual = fs::file_size(file, sizeError);
    // A file whose size can't be read counts as 0 bytes, so with 1000 expected it fails as a
    // mismatch of 1000 against 0. An expected size of 0 turns the check off.
    const uint64_t actualOrZero = sizeError ? 0 : actual;
    if (mItem->checkFileSize && mItem->expectedFileSize != 0 && actualOrZero != mItem->expectedFileSize)
    {
        DownloadError error = makeError(kDravErrorDomain, ErrorWrongFileSize, "file size mismatch");
        error.info["ExpectedFileSize"] = mItem->expectedFileSize;
        error.info["ActualFileSize"] = actualOrZero;
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN,
                              "downloadForURL:%s toURL:%s failedWithError:%s (expected %llu bytes, got %llu) tag:%d\n",
                              mItem->sourceURL.c_str(), file.c_str(), "file size mismatch",
                              static_cast<unsigned long long>(mItem->expectedFileSize),
                              static_cast<unsigned long long>(actualOrZero), -1);
        fail(error);
        return;
    }
    if (!mItem->expectedSha256.empty())
    {
        const std::string digest = sha256OfFile(file);
        // Compared as text, so the listed digest must be in the form that sha256OfFile writes,
        // letter case included.
        if (digest != mItem->expectedSha256)
        {
            // A file that is known to be wrong is not kept.
            removeInsideFolder(mItem->homeFolder, file, kTag);
            fail(makeError(kDravErrorDomain, ErrorDigestMismatch,
                           "SHA-256 of " + file.filename().string() + " does not match the catalogue"));
            return;
        }
    }
    if (mItem->isArchive)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "Unzipping archive: downloadForURL:%s toURL:%s\n",
                              mItem->sourceURL.c_str(), file.c_str());
        const UnpackResult unpacked =
            unpackArchive(file, mItem->isDirectory, mItem->doExtractToSubdirectory, mItem->homeFolder);
        if (!unpacked.succeeded)
        {
            fail(makeError(kDravErrorDomain, ErrorArchiveRefused, unpacked.error));
            return;
        }
    }
    succeed();
}

// Decides which ending counts. The first caller sets mEnded and gets true; later ones get false
// and must report nothing. If a transfer failure claims first and a cancel follows, mStatus stays
// Failed and no cancel notification goes out.
bool QLAAssetDownloader::claimEnding(Status status)
{
    std::lock_guard lock(mEndingMutex);
    if (mEnded)
        return false;
    mEnded = true;
    mStatus = status;
    return true;
}

void QLAAssetDownloader::fail(const DownloadError& error)
{
    if (!claimEnding(Failed))
        return;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "download of %s failed: %s\n", mItem->sourceURL.c_str(),
                          error.description.c_str());
    postFailureLater(mItem, error);
    if (auto receiver = delegate())
        receiver->downloadDidFailWithError(*mItem, error);
}

void QLAAssetDownloader::succeed()
{
    if (!claimEnding(TransferFinished))
        return;
    if (auto receiver = delegate())
        receiver->downloadDidFinishLoading(*mItem);
    DownloadNotification notification;
    notification.name = DownloadSucceededNotification;
    notification.item = mItem;
    postDownloadNotification(std::move(notification));
}

void QLAAssetDownloader::cancelDownload()
{
    // The transfer is stopped first, because the job's downloadDidCancel deletes the destination,
    // and a transfer still running could create it again.
    EasyURLCopy::cancelDownloadsFor(this);
    if (!claimEnding(Cancelled))
        return;
    if (auto receiver = delegate())
        receiver->downloadDidCancel(*mItem);
    DownloadNotification notification;
    notification.name = DownloadCancelledNotification;
    notification.item = mItem;
    postDownloadNotification(std::move(notification));
}

// --- the job ----------------------------------------------------------------------------------

QLAAssetDownloadOperation::QLAAssetDownloadOperation(std::shared_ptr<const QLAAssetDownloadItem> item,
                                                     int32_t networkReachabilityMode)
    : mItem(std::move(item)), mMode(networkReachabilityMode)
{
}

// Blocks its worker thread until the download has ended, so in an OperationQueue the job counts as
// running through transfer, checks and unpacking.
void QLAAssetDownloadOperation::run()
{
    mDone = false;
    // The downloader gets weak references to the job, so a transfer the copier still holds doesn't
    // keep a finished job alive. Work arriving for a job that is gone is dropped.
    std::weak_ptr<QLAAssetDownloadOperation> weakSelf = shared_from_this();
    auto downloader = std::make_shared<QLAAssetDownloader>(
        mItem, std::weak_ptr<QLAAssetDownloaderNotifyProtocol>(shared_from_this()),
        [weakSelf](QLAAssetDownloader::FinishingWork work) {
            if (auto self = weakSelf.lock())
            {
                {
                    std::lock_guard lock(self->mMutex);
                    self->mWork.push_back(std::move(work));
                }
                self->mWake.notify_all();
            }
        });

    if (!QLANetworkReachability::isNetworkReachable(mMode, mItem->sourceURL))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "%s [Line %d] Network not reachable for mode %i\n", __func__,
                              __LINE__, mMode);
        // The downloader hasn't posted anything at this point, so the flag makes
        // downloadDidFailWithError send the failure notification. Failures after a successful
        // start are posted by the downloader itself, and the flag would add a second one.
        mSendErrNotify = true;
        downloadDidFailWithError(*mItem, makeError(kCocoaErrorDomain, ErrorNetworkNotReachable, "Network not reachable"));
        return;
    }
    DownloadError startError;
    if (!downloader->startDownload(startError))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "%s [Line %d] Error starting download\n", __func__, __LINE__);
        mSendErrNotify = true;
        downloadDidFailWithError(*mItem, startError);
        return;
    }

    bool cancelSent = false;
    for (;;)
    {
        std::vector<QLAAssetDownloader::FinishingWork> work;
        {
            std::unique_lock lock(mMutex);
            // Operation::cancel just sets a flag and wakes nobody, so the wait ends after 50 ms at
            // the latest to look at it again. Queued work and the ending do notify mWake.
            mWake.wait_for(lock, std::chrono::milliseconds(50), [&] {
                return mDone || !mWork.empty() || (isCancelled() && !cancelSent);
            });
            // The steps are taken out under the lock and run without it, because a step that ends
            // the download calls markDone, which takes the same lock.
            work.swap(mWork);
        }
        for (auto& step : work)
            step();
        // A step may have ended the download just now, which leaves nothing to cancel. cancelSent
        // keeps the request to one and stops the wait above from returning at once on the
        // following passes.
        if (isCancelled() && !cancelSent && !mDone)
        {
            cancelSent = true;
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "%s [Line %d] Cancellation received, notifying downloader\n",
                                  __func__, __LINE__);
            downloader->cancelDownload();
        }
        // If the cancel lost to another ending, mDone may not be set yet, and the loop goes on
        // until that ending reaches markDone.
        if (mDone)
            break;
    }
}

void QLAAssetDownloadOperation::markDone()
{
    {
        // Set under the lock, so the change can't fall between run's test of mDone and its going
        // to sleep, and be noticed late.
        std::lock_guard lock(mMutex);
        mDone = true;
    }
    mWake.notify_all();
}

void QLAAssetDownloadOperation::downloadDidFinishLoading(const QLAAssetDownloadItem&)
{
    markDone();
}

void QLAAssetDownloadOperation::downloadDidFailWithError(const QLAAssetDownloadItem&, const DownloadError& error)
{
    if (mSendErrNotify)
        postFailureLater(mItem, error);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "%s [Line %d] Download did fail with error: %s\n", __func__,
                          __LINE__, error.description.c_str());
    markDone();
}

void QLAAssetDownloadOperation::downloadDidCancel(const QLAAssetDownloadItem& item)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "%s [Line %d] Download cancelled, removing %s\n", __func__,
                          __LINE__, item.destinationURL.c_str());
    std::error_code error;
    // The removal comes before markDone, so it is over when run returns and the queue can start
    // another job. A link at this path is found even if its target is gone.
    if (fs::exists(fs::symlink_status(item.destinationURL, error)))
        removeInsideFolder(item.homeFolder, item.destinationURL, kTag);
    markDone();
}
} // namespace Services
