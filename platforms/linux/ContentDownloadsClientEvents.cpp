// The shell's side of the level-of-the-week, voice-over and water-demo clients: the game's requests
// to them, and their downloads' notifications turned into the game's messages.
#include "ContentDownloads.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{
namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
// Turns game requests into calls on three download clients, and the download notifications of
// those clients into game messages and on-screen notices. A client is created by the first request
// that needs it and then kept, so a stop, suspend or resume has to allow for one that doesn't
// exist yet. The connection status is handed to the level-of-the-week and water-demo clients just
// before they are asked to fetch something. The event handlers take the opposite view: they
// dereference their client and the notification's asset unchecked, so they may run only for a
// download that client started. Byte counters in the object carry progress from one notification
// to the next.
constexpr const char* kTag = "Downloads";

// "_3" for a file named "lotw_3.zip"; empty for no "_" or more than one.
std::string levelOfTheWeekSuffix(const std::string& fileName)
{
    // Only the last extension is dropped, then exactly one underscore is required: "lotw_3.zip"
    // gives "lotw_3" and so "_3", while "lotw.zip" and "lotw_3_b.zip" both give an empty suffix.
    const std::string stem = fs::path(fileName).stem().string();
    const size_t first = stem.find('_');
    if (first == std::string::npos || stem.find('_', first + 1) != std::string::npos)
        return {};
    return "_" + stem.substr(first + 1);
}

// Built afresh on each call, so it follows the language set at that moment.
std::string voiceOverAssetName()
{
    return "LocalizedVO-" + Orvel::TextManager::getISOCodeForCurrentLanguage();
}

// The text is used as a share from 0 to 1 and multiplied by a file size: "0.25" of 4,000,000 bytes
// is 1,000,000. Text that is not a number counts as 0.
float fractionOf(const Services::DownloadNotification& notification)
{
    return static_cast<float>(std::strtod(notification.percent.c_str(), nullptr));
}
} // namespace

// The return value says whether the message ends here: true consumes it, false lets it travel on.
// Stop requests are consumed even when there is no client to stop, and don't create one.
bool ContentDownloads::clientMessage(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_RequestLevelOfTheWeekCatalog:
        requestLOTWDRAVDownload();
        return true;
    case MID_RequestDownloadLevelOfTheWeek:
        if (!mLevelOfTheWeekClient)
            mLevelOfTheWeekClient = std::make_unique<LevelOfWeekAssetManager>(mDravFolder);
        mLevelOfTheWeekClient->setReachabilityStatus(reachabilityStatus());
        // Status 0 means no connection. The game gets an answer either way: started after the
        // client was told to download, or failed together with the alert.
        if (reachabilityStatus() != 0)
        {
            Logger::printf(kTag, Logger::LS_INFO, "DOWNLOADING LOTW ASSETS!\n");
            mLevelOfTheWeekClient->downloadAssets();
            sendPlatformMessage(MID_NotifyLevelOfTheWeekDownloadStarted);
        }
        else
        {
            presentConnectionProblemAlert();
            sendPlatformMessage(MID_NotifyLevelOfTheWeekDownloadFailed);
        }
        return true;
    case MID_RequestStopLevelOfTheWeekDownloads:
        if (mLevelOfTheWeekClient)
            mLevelOfTheWeekClient->stopAllDownloads();
        return true;
    case MID_RequestVoiceOverCheck:
        // The check does no work of its own; it is passed on as a catalogue request, which the
        // next case handles.
        sendPlatformMessage(MID_RequestVoiceOverCatalog);
        return true;
    case MID_RequestVoiceOverCatalog:
        if (!mVoiceOverClient)
            mVoiceOverClient = std::make_unique<VoiceAssetManager>(mDravFolder);
        // Set on every request, not only when the client is made, so that a language changed since
        // the last request is picked up before the catalogue is fetched.
        mVoiceOverClient->setCurrentAssetName(voiceOverAssetName());
        mVoiceOverClient->requestDRAVAssetCatalog();
        return true;
    case MID_RequestStopVoiceOverDownloads:
        if (mVoiceOverClient)
            mVoiceOverClient->stopAllDownloads();
        return true;
    case MID_RequestZuzozEverInstalled:
    {
        if (!mWaterDemoClient)
            mWaterDemoClient = std::make_unique<ZuzozEverAssetManager>(mDravFolder);
        Orvel::PropertyList installed;
        // The answer travels as the integer 1 or 0, not as a boolean.
        installed.setValueForKey("exists", mWaterDemoClient->checkIfDownloadedFileIsComplete() ? 1 : 0);
        sendPlatformMessage(MID_NotifyZuzozEverInstalled, installed);
        return true;
    }
    case MID_RequestDownloadZuzozEver:
    {
        if (!mWaterDemoClient)
            mWaterDemoClient = std::make_unique<ZuzozEverAssetManager>(mDravFolder);
        mWaterDemoClient->setReachabilityStatus(reachabilityStatus());
        const Orvel::Property* name = message.getValueForKey("AssetName");
        // A message without "AssetName" still reaches the client, with an empty name.
        mWaterDemoClient->downloadAsset(name != nullptr ? name->asString() : std::string());
        // Acted on, and still travels on to the later receivers.
        return false;
    }
    case MID_RequestStopZuzozEverDownload:
        if (mWaterDemoClient)
            mWaterDemoClient->stopAllDownloads();
        return true;
    default:
        return false;
    }
}

// Only these two queues pause; the level-of-the-week and water-demo clients are left alone. Keep
// the set equal to the one in resumeDownloadQueues, or a queue would stay suspended.
void ContentDownloads::suspendDownloadQueues()
{
    if (mVoiceOverClient)
        mVoiceOverClient->suspendDownloadQueue();
    if (mPackClient)
        mPackClient->suspendDownloadQueue();
}

void ContentDownloads::resumeDownloadQueues()
{
    if (mVoiceOverClient)
        mVoiceOverClient->resumeDownloadQueue();
    if (mPackClient)
        mPackClient->resumeDownloadQueue();
}

void ContentDownloads::stopDownloadsOnExit()
{
    if (mWaterDemoClient)
        mWaterDemoClient->stopAllDownloads();
    if (mVoiceOverClient)
        mVoiceOverClient->stopAllDownloads();
    if (mPackClient)
        mPackClient->stopAllDownloads();
}

// Fetches the catalogue only; the archives wait for their own download request.
void ContentDownloads::requestLOTWDRAVDownload()
{
    if (!mLevelOfTheWeekClient)
        mLevelOfTheWeekClient = std::make_unique<LevelOfWeekAssetManager>(mDravFolder);
    mLevelOfTheWeekClient->setReachabilityStatus(reachabilityStatus());
    mLevelOfTheWeekClient->requestDRAVCatalog();
}

// On success the order matters: the catalogue is saved, the update script and text table are
// applied, and only then is the game told, so it finds the new data in place. A cancelled download
// sends no message here and merely resets the byte counter.
void ContentDownloads::levelOfTheWeekEvent(const Services::DownloadNotification& notification)
{
    LevelOfWeekAssetManager& client = *mLevelOfTheWeekClient;
    const Services::QLAAsset& asset = *notification.item->userInfo.asset;
    if (notification.name == Services::DownloadSucceededNotification)
    {
        Logger::printf(kTag, Logger::LS_INFO, "Download Succeeded for: %s\n", asset.assetName.c_str());
        // Taken before the announcement, which reports this count as "NumAssetsDownloading".
        const int32_t stillDownloading = client.dequeueNumAssetsDownloading();
        client.downloadSucceededForAsset(asset.assetName);
        client.saveDRAVAssetCatalogToDisk();
        const std::string suffix = levelOfTheWeekSuffix(asset.assetFileName);
        // The same folders a later start reads: scripts in Data, text tables in Script.
        const fs::path scripts = GameSettings::LOTWDRAVUpdateScriptPath.empty()
                                     ? client.home() / "Content/Dadez/Data"
                                     : fs::path(GameSettings::LOTWDRAVUpdateScriptPath);
        const fs::path texts = GameSettings::LOTWDRAVLanguageTextPath.empty()
                                   ? client.home() / "Content/Dadez/Script"
                                   : fs::path(GameSettings::LOTWDRAVLanguageTextPath);
        std::error_code error;
        // For "lotw_3.zip" this is "updateScript_3.sql", and the table below is "LOTW_Qelm_3.txt".
        // Either may be missing, which is no failure. The error code keeps a file system error
        // from throwing; such a file is treated as absent.
        const fs::path script = scripts / ("updateScript" + suffix + ".sql");
        if (fs::exists(script, error))
        {
            Logger::printf(kTag, Logger::LS_INFO, "[DadezViewController] Attempting to run lotw update script: %s\n",
                           script.c_str());
            // The result is not looked at: a refused script does not hold back the text table or
            // the installed message.
            runVerifiedScript(notification, script);
        }
        const fs::path table = texts / ("LOTW_Qelm" + suffix + ".txt");
        if (fs::exists(table, error))
        {
            Logger::printf(kTag, Logger::LS_INFO, "[ViewController] Script File Path:(%s)\n", table.c_str());
            loadDownloadedTextTable(table);
        }
        Orvel::PropertyList installed;
        installed.setValueForKey("AssetStoryLine", 0);
        installed.setValueForKey("NumAssetsDownloading", stillDownloading);
        sendPlatformMessage(MID_NotifyLevelOfTheWeekInstalled, installed);
        if (onLevelOfTheWeekInstalled)
            onLevelOfTheWeekInstalled();
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        const fs::path content = client.home() / "Content";
        if (files != nullptr && fs::is_directory(content, error))
        {
            files->mFileMapper.discoverFilesOnDisk(content.string());
            // Only the archive "lotw_0" adds the folder, and the flag keeps a repeated download
            // from adding the same base path twice. The file mapper is refreshed for every
            // archive.
            if (!mLevelOfTheWeekContentMounted && fs::path(asset.assetFileName).stem() == "lotw_0")
            {
                // Below every registered handler: shipped files keep their place.
                files->mDefaultHandler->addBasePath(content.string(), 49);
                mLevelOfTheWeekContentMounted = true;
            }
            files->updateFileMapper();
        }
    }
    else if (notification.name == Services::DownloadFailedNotification)
    {
        Orvel::PropertyList failed;
        failed.setValueForKey("assetName", asset.assetName);
        sendPlatformMessage(MID_NotifyLevelOfTheWeekDownloadFailed, failed);
    }
    else if (notification.name == Services::DownloadProgressUpdateNotification)
    {
        // The message carries the bytes gained since the last notification, not the total. For a
        // file of 1,000,000 bytes, "0.25" and then "0.40" send 250,000 and then 150,000.
        const int64_t received = static_cast<int64_t>(fractionOf(notification) * double(asset.fileSizeCompressed));
        const int64_t earlier = mBytesDownloaded;
        mBytesDownloaded = received;
        Orvel::PropertyList progress;
        progress.setValueForKey("downloadProgress", static_cast<int>(received - earlier));
        sendPlatformMessage(MID_NotifyLevelOfTheWeekDownloadProgress, progress);
    }
    // Any ending, cancellation included, clears the counter; otherwise the next download's first
    // step would be measured from this one's last position and could come out negative.
    if (notification.name != Services::DownloadProgressUpdateNotification &&
        notification.name != Services::DownloadStartedNotification)
        mBytesDownloaded = 0;
}

// The notices singleton may be absent, so each use is guarded; the download's own bookkeeping runs
// regardless.
void ContentDownloads::voiceOverEvent(const Services::DownloadNotification& notification)
{
    VoiceAssetManager& client = *mVoiceOverClient;
    NotificationSingleton* notices = NotificationSingleton::getInstancePtr();
    const std::string& name = notification.name;
    if (name == Services::DownloadStartedNotification)
    {
        Logger::printf(kTag, Logger::LS_INFO, "[DantoGameViewController] DownloadStarted for VoiceOver\n");
        if (notices != nullptr)
            notices->showVODownloadProgress();
    }
    else if (name == Services::DownloadSucceededNotification)
    {
        Logger::printf(kTag, Logger::LS_INFO, "[DantoGameViewController] Download Succeeded for Voice Over\n");
        client.finishDownload();
        client.saveDRAVAssetCatalogToDisk();
        mTotalBytesDownloaded = 0;
        if (notices != nullptr)
            notices->notifyVODownloadSucceeded();
        if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr(); files != nullptr)
        {
            files->mFileMapper.discoverFilesOnDisk((client.home() / "Content").string());
            files->updateFileMapper();
        }
        // The content is mounted before the sound manager is pointed at its "Localized" folder.
        mountVoiceOverContent();
        if (Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr(); sounds != nullptr)
            sounds->setLocalizedFolderMapping(Orvel::TextManager::mCurrentLanguage, "Localized");
    }
    else if (name == Services::DownloadFailedNotification || name == Services::DownloadCancelledNotification)
    {
        Logger::printf(kTag, Logger::LS_WARN, "Download Failed for Voice Over Asset\n");
        client.finishDownload();
        client.deleteZipFile();
        if (notices != nullptr)
            notices->notifyVODownloadFailed();
    }
    else if (name == Services::DownloadProgressUpdateNotification)
    {
        // With no total known, the asset name is set again and the client recounts. If the total
        // is still not positive, the notice is skipped, which also avoids a division by zero.
        if (client.numBytesForDownload() == 0)
        {
            client.setCurrentAssetName(voiceOverAssetName());
            client.reAssignNumOfBytes();
        }
        if (client.numBytesForDownload() <= 0)
            return;
        // With nothing counted earlier, "0.5" of a 6,000,000-byte file in a 10,000,000-byte total
        // shows as 0.3.
        const double received = fractionOf(notification) * double(notification.item->userInfo.asset->fileSizeCompressed);
        if (notices != nullptr)
            notices->notifyVODownloadProgress(
                static_cast<float>((received + double(mTotalBytesDownloaded)) / double(client.numBytesForDownload())));
    }
}

// Success sends no message from here; failure does, while a cancellation stays silent. Failed and
// cancelled downloads both have their file removed.
void ContentDownloads::waterDemoEvent(const Services::DownloadNotification& notification)
{
    ZuzozEverAssetManager& client = *mWaterDemoClient;
    const std::string& name = notification.name;
    const Services::QLAAsset& asset = *notification.item->userInfo.asset;
    if (name == Services::DownloadSucceededNotification)
    {
        client.finishDownload();
        client.renameDownloadedFile();
    }
    else if (name == Services::DownloadFailedNotification || name == Services::DownloadCancelledNotification)
    {
        client.finishDownload();
        if (name == Services::DownloadFailedNotification)
            sendPlatformMessage(MID_NotifyZuzozEverDownloadFailed);
        client.assetManager().removeDownloadedAssetFileNamed(asset.assetFileName);
    }
    else if (name == Services::DownloadProgressUpdateNotification && client.numBytesForDownload() > 0)
    {
        const double received = fractionOf(notification) * double(asset.fileSizeCompressed);
        Orvel::PropertyList progress;
        progress.setValueForKey("downloadProgress",
                                static_cast<float>(received / double(client.numBytesForDownload())));
        sendPlatformMessage(MID_NotifyZuzozEverDownloadProgress, progress);
    }
}

} // namespace Dadez
