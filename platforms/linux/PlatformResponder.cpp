/*
 * Answers the game's platform messages on a desktop machine through a table of handlers keyed by
 * message id. The constructor fills the table group by group, and messageRx() offers a message to
 * the download client first and then to its handler. A handler's result says whether the message
 * is consumed: true ends it here, false lets it travel on, even when a reply has been sent.
 * Replies are broadcast at once, so listeners get them before the handler returns. Network state
 * comes from mReachability, which pollReachability() passes on to the download client and
 * setSettings() replaces.
 */
#include "PlatformResponder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "BuildInfo.h"
#include "Data/GameSettings.h"
#include "App/DadezGame.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "PlatformReplies.h"
#include "Text/TextManager.h"
#include "TimeUntilDate.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::PropertyList;
using namespace PlatformReplies;

namespace
{
constexpr const char* kTag = "Orvel";
}

// The parameters are moved from first, so the later members read mSettings and mUserDataFolder
// instead. Members are initialised in the order the class declares them, so these two must stay
// declared ahead of mCloud and mContentDownloads.
PlatformResponder::PlatformResponder(DadezGame& root, DesktopSettings settings, std::string userDataFolder)
    : mRoot(root)
    , mSettings(std::move(settings))
    , mUserDataFolder(std::move(userDataFolder))
    , mCloud(mSettings.cloudFolder)
    , mContentDownloads(mUserDataFolder, ContentDownloadSettings::load(mUserDataFolder))
{
    mPages.setAddresses(mSettings.pages);
    mLinks.mOnPictureSaved = [] { showPictureSavedAlert(); };
    // Has to run before the first poll or connection request, as both use mReachability without a
    // null check.
    _makeReachability();
    _addAppHandlers();
    _addInfoHandlers();
    _addEditorHandlers();
    _addSocialHandlers();
    _addCloudHandlers();
    _addMovieHandlers();
    _addContentDownloadHandlers();
    _mountEditorOverlay();
}

// The overlay mounted at the end of the constructor is taken down here, while all members are
// still alive.
PlatformResponder::~PlatformResponder()
{
    _unmountEditorOverlay();
}

// Needs no object, so the picture-saved callback can call it without capturing one. The texts are
// looked up at each call and so follow the language loaded at that moment.
void PlatformResponder::showPictureSavedAlert()
{
    // The album's alert: a title, a message and one "OK" button.
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", 1);
    properties.setValueForKey("Header", Orvel::TextManager::getString("DOWNLOAD_SUCCESS"));
    properties.setValueForKey("Layout", "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    properties.setValueForKey("Body", Orvel::TextManager::getString("IMAGE_SAVED"));
    ScreenSettings::goDialogue(properties);
}

// Carries new settings to the parts built from the old ones. mSettings is assigned first because
// the steps after it read from it. The download client is not touched: its settings were loaded
// separately in the constructor.
void PlatformResponder::setSettings(const DesktopSettings& settings)
{
    mSettings = settings;
    mPages.setAddresses(mSettings.pages);
    mCloud.setCloudFolder(mSettings.cloudFolder);
    _makeReachability();
}

// Builds the source of the network status from the settings. The first three choices give a fixed
// status, and the last one measures the machine. Assigning the new object destroys the previous
// one, so no pointer to it may be kept across setSettings().
void PlatformResponder::_makeReachability()
{
    switch (mSettings.connectivity)
    {
    case DesktopSettings::Connectivity::Offline:
        mReachability = std::make_unique<Reachability>(kReachabilityNone);
        break;
    case DesktopSettings::Connectivity::Cellular:
        mReachability = std::make_unique<Reachability>(kReachabilityCarrier);
        break;
    case DesktopSettings::Connectivity::Wifi:
        mReachability = std::make_unique<Reachability>(kReachabilityWifi);
        break;
    case DesktopSettings::Connectivity::Measured:
        // The host is copied into the probe, so replacing mSettings later does not change a string
        // the probe is using.
        mReachability = std::make_unique<Reachability>(
            [host = mSettings.reachabilityHost] { return Reachability::measureMachine(host); },
            std::chrono::duration_cast<std::chrono::milliseconds>(Reachability::kMeasureInterval));
        mReachability->start();
        break;
    }
}

void PlatformResponder::pollReachability()
{
    // Holds a value only when there is a change to report; an empty result means the status is as
    // it was.
    const std::optional<int> status = mReachability->takeChange();
    if (status)
        Logger::printf(kTag, Logger::LS_INFO, "reachabilityStatusChanged: %d\n", *status);
    // The content clients hear the first status and every change.
    if (status || !mReachabilityReported)
        mContentDownloads.reachabilityChanged(status ? *status : mReachability->status());
    // On the first poll without a change the current status is sent anyway; from then on this flag
    // leaves only changes to be sent. For example, three polls with no change tell the download
    // client once.
    mReachabilityReported = true;
}

// A second call for the same id replaces the earlier handler, and an empty handler removes the
// entry, after which messageRx() returns false for that id. An id outside kFirstMessageId to
// kLastMessageId can be stored, but messageRx() does not look it up.
void PlatformResponder::setHandler(int id, Handler handler)
{
    if (handler)
        mHandlers[id] = std::move(handler);
    else
        mHandlers.erase(id);
}

// Returns true when the message was consumed. The category is tested as a bit, so a message that
// carries other category bits as well still gets in. The download client comes before the range
// check and the table, so a handler for a download message runs only when the client has returned
// false.
bool PlatformResponder::messageRx(const Orvel::Message& message)
{
    if ((message.getCategory() & kPlatformMessageCategory) == 0)
        return false;
    // The content-download client answers the download messages first when a server is set.
    if (mContentDownloads.messageRx(message))
        return true;
    const int id = static_cast<int>(message.getID());
    if (id < kFirstMessageId || id > kLastMessageId)
        return false;
    const auto found = mHandlers.find(id);
    if (found == mHandlers.end())
        return false;
    // A copy: a handler may replace its own entry while it runs.
    const Handler handler = found->second;
    return handler(message);
}

// Logs a request that has nothing behind it here and returns the given result, so a handler can
// end with this one call.
bool PlatformResponder::_notHere(const Orvel::Message& message, const char* what, bool consumed)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "platform message %d accepted: %s\n", static_cast<int>(message.getID()),
                   what);
    return consumed;
}

std::string PlatformResponder::editorFolder() const
{
    return mUserDataFolder + "/" + kEditorFolderName;
}

// ---- the application ----

void PlatformResponder::_addAppHandlers()
{
    // Sent by the settings screens and the first-generation profile button: nothing behind them.
    setHandler(MID_RequestAccountLoggedIn, [](const Orvel::Message&) { return true; });
    setHandler(MID_RequestAccountLogout, [](const Orvel::Message&) { return true; });
    setHandler(MID_RequestOpenReferralStore, [this](const Orvel::Message&) {
        mRoot.launchReferralStore();
        return true;
    });
    setHandler(MID_RequestRegisterForPush, [this](const Orvel::Message&) {
        // The reply follows at once and does not depend on any result of the registration.
        mPush.requestRegistration();
        reply(MID_NotifyRegisteredForPush);
        return true;
    });
    setHandler(MID_RequestLaunchedFromNotification, [this](const Orvel::Message&) {
        // No reply goes out when the game was started in another way, yet the request is still
        // consumed.
        if (mPush.launchedFromNotification())
            reply(MID_NotifyLaunchedFromNotification);
        return true;
    });
    setHandler(MID_RequestOpenURL, [this](const Orvel::Message& message) { return _openOutsidePage(message); });
    setHandler(MID_RequestOpenLocalizedURL, [this](const Orvel::Message& message) { return _openLocalizedPage(message); });
    setHandler(MID_RequestOpenSiblingStorePage, [this](const Orvel::Message&) {
        // shippedPageFor() has no file for this name, so the address can come only from the
        // settings. Without one openPage() logs it and opens nothing, and the request is consumed
        // all the same.
        mPages.openPage("siblingStore");
        return true;
    });
    setHandler(MID_RequestConnectionStatus, [this](const Orvel::Message&) { return _answerConnectionStatus(); });
    setHandler(MID_NotifyLevelLoaded, [](const Orvel::Message&) { return true; });
    // The root reloads the text tables before the message reaches this table.
    setHandler(MID_NotifyLanguageChanged, [](const Orvel::Message&) { return true; });
    // No sender in this program.
    setHandler(1115, [](const Orvel::Message&) { return true; });
    setHandler(1116, [](const Orvel::Message&) { return true; });
}

bool PlatformResponder::_openOutsidePage(const Orvel::Message& message)
{
    // The player is about to leave the game for the page: unheld cached textures and sounds go.
    Orvel::TextureManager::getManager()->memoryWarning(false);
    Orvel::SoundManager::getInstancePtr()->optimize(false);
    const bool russian = Orvel::TextManager::mCurrentLanguage == Orvel::RUSSIAN;
    // A missing URLName reads as -1, which has no page. As an example, 7 for a Russian player
    // gives "homeRussian", and if the settings lack it, the address of the shipped credits.html.
    const std::string page = OutsidePages::pageForOpenURL(intOf(message, "URLName", -1), russian);
    if (!page.empty())
        mPages.openPage(page);
    return true;
}

// Like _openOutsidePage(), but with the other index table and through the root's openURL() instead
// of mPages.openPage(). That is why the address is fetched and a missing one logged here. All
// paths consume the message.
bool PlatformResponder::_openLocalizedPage(const Orvel::Message& message)
{
    const bool russian = Orvel::TextManager::mCurrentLanguage == Orvel::RUSSIAN;
    const std::string page = OutsidePages::pageForLocalizedURL(intOf(message, "URLName", -1), russian);
    if (page.empty())
        return true;
    const std::string address = mPages.address(page);
    if (address.empty())
        Logger::printf(kTag, Logger::LS_INFO, "outside page \"%s\" has no address in the settings\n", page.c_str());
    else
        mRoot.openURL(address, false);
    return true;
}

// Sends two flags made from one status, read once so that they cannot disagree. On a cellular
// connection IsConnected is 1 and IsConnectedToWifi is 0; offline both are 0.
bool PlatformResponder::_answerConnectionStatus()
{
    const int status = mReachability->status();
    PropertyList properties;
    properties.setValueForKey("IsConnected", status != kReachabilityNone ? 1 : 0);
    properties.setValueForKey("IsConnectedToWifi", status == kReachabilityWifi ? 1 : 0);
    reply(MID_NotifyConnectionStatus, properties);
    return true;
}

// ---- the social network and the tweet sheet: nobody is signed in on this machine ----

void PlatformResponder::_addSocialHandlers()
{
    // The desktop's share keeps the screenshot in the pictures folder: it is always there.
    setHandler(MID_RequestTwitterAvailable, [](const Orvel::Message&) {
        replyFlag(MID_NotifyTwitterAvailable, "isAvailable", true);
        return false;
    });
    // The share saves the screen as last drawn and tells the player where; the request travels on.
    setHandler(MID_RequestTweet, [this](const Orvel::Message& message) {
        // A missing capture_screen counts as off, and any value other than 0 as on.
        mShare.share(intOf(message, "capture_screen", 0) != 0);
        return false;
    });
    setHandler(MID_RequestFacebookAvailable, [](const Orvel::Message&) {
        // The reply says no, and the request is still passed on, unlike the signed-in question
        // below, which ends here.
        replyFlag(MID_NotifyFacebookAvailable, "isAvailable", false);
        return false;
    });
    setHandler(MID_RequestFacebookLoggedIn, [](const Orvel::Message&) {
        replyFlag(MID_NotifyFacebookLoggedIn, "isLoggedIn", false);
        return true;
    });
    // A login attempt fails at once: the failure reports the signed-out state.
    setHandler(MID_RequestFacebookLogin, [](const Orvel::Message&) {
        replyFlag(MID_NotifyFacebookLoggedIn, "isLoggedIn", false);
        return true;
    });
    // Signed out already: nothing to do.
    setHandler(MID_RequestFacebookLogout, [](const Orvel::Message&) { return true; });
    setHandler(MID_RequestFacebookPublishPermissions, [](const Orvel::Message&) {
        replyFlag(MID_NotifyFacebookPublishPermissions, "hasPublishPermissions", false);
        return true;
    });
    setHandler(MID_RequestHasFacebookPublishPermissions, [](const Orvel::Message&) {
        Logger::printf(kTag, Logger::LS_DEBUG, "MID_RequestHasFacebookPublishPermissions=%d\n", 0);
        replyFlag(MID_NotifyHasFacebookPublishPermissions, "hasPublishPermissions", false);
        return true;
    });
    setHandler(MID_RequestFacebookFeedPost, [](const Orvel::Message&) {
        Logger::printf(kTag, Logger::LS_DEBUG, "NOT LOGGED IN\n");
        // No reply is sent for a feed post; the request is left to other receivers.
        return false;
    });
    // Album and like-count lookups need the network's answers: nothing comes back signed out.
    setHandler(MID_RequestFacebookPackPhotos, [](const Orvel::Message& message) {
        return _notHere(message, "no social network", true);
    });
    setHandler(MID_NotifyLevelStarted, [](const Orvel::Message& message) {
        return _notHere(message, "no social network", true);
    });
    // A level cached with its like figures is answered from the cache; signed out nothing refreshes it.
    setHandler(MID_RequestFacebookLikes,
               [this](const Orvel::Message& message) { return _answerLikesFromTheCache(message); });
    // A like fails at once, so the button that sent it is released.
    setHandler(MID_RequestFacebookLike, [](const Orvel::Message& message) {
        // Without both keys the request is consumed with no reply.
        if (hasKeys(message, {"LevelPackID", "LevelID"}))
            replyFlag(MID_NotifyFacebookLikeResult, "LikeSuccessful", false);
        return true;
    });
    setHandler(MID_RequestFacebookPublishAction, [this](const Orvel::Message& message) { return _logSocialPost(message); });
}

// Made on first use and kept for the life of the responder. With no user data folder the store
// gets an empty path, as joining would otherwise point to a file directly under "/".
LikedLevelsStore& PlatformResponder::likedLevels()
{
    if (!mLikedLevels)
        mLikedLevels = std::make_unique<LikedLevelsStore>(
            mUserDataFolder.empty() ? std::string() : mUserDataFolder + "/" + LikedLevelsStore::kFileName);
    return *mLikedLevels;
}

// Looks up the pack by id or name, then the level inside that pack, and replies with both stored
// figures. A missing key, an unknown pack or an uncached level ends the request with no reply, so
// the sender cannot count on an answer.
bool PlatformResponder::_answerLikesFromTheCache(const Orvel::Message& message)
{
    if (!hasKeys(message, {"LevelPackID", "LevelID"}))
        return true;
    const std::optional<std::string> pack = likedLevels().getLevelPackageIDWithIdOrName(textOf(message, "LevelPackID"));
    if (!pack)
        return true;
    const auto level
        = likedLevels().getLevelObjectWithLevelName(LikedLevelsStore::levelKey(intOf(message, "LevelID", 0)), *pack);
    if (!level)
        return true;
    // The store keeps the figures as text. Only a whole, non-negative number that fits an int is
    // taken, and the rest becomes 0: "12" gives 12, while "12a", "-3" and an empty text give 0.
    // Comparing end with the start catches text without digits.
    auto number = [](const std::string& text) {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        return end != text.c_str() && *end == '\0' && value >= 0 && value <= std::numeric_limits<int>::max()
            ? static_cast<int>(value)
            : 0;
    };
    PropertyList properties;
    properties.setValueForKey("NumberLikes", number(level->numberOfLikes));
    properties.setValueForKey("UserLikes", number(level->userLikes));
    reply(MID_NotifyFacebookLikes, properties);
    return true;
}

// Keys the message lacks are logged as empty text. The temporary strings behind c_str() live until
// the whole call has ended.
bool PlatformResponder::_logSocialPost(const Orvel::Message& message)
{
    // Nobody is logged in to a social network here: the post is only logged, never sent.
    Logger::printf(kTag, Logger::LS_INFO, "social post not sent (not logged in): %s %s %s (%s)\n",
                   textOf(message, "ActionType").c_str(), textOf(message, "ObjectType").c_str(),
                   textOf(message, "ObjectId").c_str(), textOf(message, "Locale").c_str());
    return true;
}

// ---- the cloud records ----

void PlatformResponder::_addCloudHandlers()
{
    // Both answers share one method, which tells the cloud prompt from other dialogues by its ID.
    setHandler(MID_NotifyDialogueAccepted,
               [this](const Orvel::Message& message) { return _answerCloudSyncPrompt(message, true); });
    setHandler(MID_NotifyDialogueDeclined,
               [this](const Orvel::Message& message) { return _answerCloudSyncPrompt(message, false); });
    // The loading screen's closing message: the game has loaded.
    setHandler(MID_RequestInitCloudSync, [this](const Orvel::Message&) {
        mCloud.initCloudSync();
        mLinks.gameLoaded();
        return true;
    });
    setHandler(MID_RequestCloudFetch, [this](const Orvel::Message&) {
        // With cloud sync switched off nothing is fetched, but the request travels on in both
        // cases.
        if (GameSettings::getCloudSyncSetting())
            mCloud.getRemotePlayerData();
        return false;
    });
    setHandler(MID_RequestCloudAvailable, [this](const Orvel::Message&) {
        replyFlag(MID_NotifyCloudAvailable, "iCloudAvailable", mCloud.isAvailable());
        return true;
    });
    // A level of the week that arrived may bring records the cloud copy then merges with.
    mContentDownloads.onLevelOfTheWeekInstalled = [this] { mCloud.getRemotePlayerData(); };
    setHandler(MID_RequestClearCloudData, [this](const Orvel::Message&) {
        // Returning false lets other receivers see the request to clear as well.
        mCloud.clearCloudData();
        return false;
    });
}

// Returns false for the answer to another dialogue, so that its own receiver still gets it. For
// the cloud prompt the choice is stored before the fetch, and later MID_RequestCloudFetch messages
// follow it. Declining stores the choice and fetches nothing.
bool PlatformResponder::_answerCloudSyncPrompt(const Orvel::Message& message, bool accepted)
{
    if (intOf(message, "ID", -1) != kCloudSyncPromptDialogueId)
        return false;
    GameSettings::setCloudSyncSetting(accepted);
    if (accepted)
        mCloud.getRemotePlayerData();
    return true;
}

// ---- movies ----

void PlatformResponder::_addMovieHandlers()
{
    setHandler(MID_RequestPlayMovie, [this](const Orvel::Message& message) {
        // A movie that cannot play is over at once, so the movie screen moves on.
        if (!mMovie.play(textOf(message, "MovieURL")))
            reply(MID_NotifyMovieFinished);
        return false;
    });
    setHandler(MID_RequestStopMovie, [this](const Orvel::Message&) {
        mMovie.stop();
        return false;
    });
    setHandler(MID_RequestShrinkView, [this](const Orvel::Message& message) {
        // Without ShrinkHeight the height set earlier stays in force.
        if (const Orvel::Property* height = message.getValueForKey("ShrinkHeight"))
            mMovie.setShrinkHeight(height->asFloat());
        return false;
    });
}

// ---- content downloads ----

void PlatformResponder::_addContentDownloadHandlers()
{
    // The handlers below are the answers for when the download client has not consumed a message.
    // Requests to stop, prepare or list are just logged, while those whose sender waits for a
    // result get a failure or an empty offer.
    auto nothing = [](const Orvel::Message& message) { return _notHere(message, "no download client", true); };
    // The voice-over pack downloaded in an earlier run is used again, with or without a server.
    setHandler(MID_NotifySoundManagerReinitialized, [this](const Orvel::Message&) {
        mContentDownloads.mapDownloadedVoiceOver();
        return true;
    });
    // Each id gets its own copy of the same handler, so replacing one later leaves the others as
    // they are.
    for (int id : {MID_RequestPrepareContentDownloads, MID_RequestVoiceOverCatalog,
                   MID_RequestStopVoiceOverDownloads, MID_RequestStopPackContentDownloads,
                   MID_RequestStopLevelOfTheWeekDownloads, MID_RequestLevelOfTheWeekCatalog,
                   MID_RequestStopZuzozEverDownload})
        setHandler(id, nothing);
    auto noContent = [](const Orvel::Message&) {
        reply(MID_NotifyNoContentDownload);
        return true;
    };
    setHandler(MID_RequestCheckForContent, noContent);
    // Nothing waits to be downloaded without a server: the request is consumed without a reply.
    setHandler(MID_RequestDownloadContent, [](const Orvel::Message&) { return true; });
    setHandler(MID_RequestContentAvailability, [](const Orvel::Message&) {
        // The offer reads isDownloadAvailable 0 and downloadSize 0.
        replyUnavailable(MID_NotifyContentAvailability);
        return true;
    });
    setHandler(MID_RequestDownloadPackContent, [](const Orvel::Message&) {
        // Reported as failed at once, so the sender is not left waiting for a download that will
        // not start.
        reply(MID_NotifyPackContentDownloadFailed);
        return true;
    });
    setHandler(MID_RequestPackContentCatalog, [](const Orvel::Message&) {
        replyUnavailable(MID_NotifyPackContentAvailability);
        return true;
    });
    setHandler(MID_RequestPackContentCheck, [](const Orvel::Message&) {
        // The check is answered by broadcasting a catalogue request. If that request reaches this
        // table, the handler above replies that nothing is available.
        reply(MID_RequestPackContentCatalog);
        return true;
    });
    setHandler(MID_RequestVoiceOverCheck, [](const Orvel::Message&) {
        // Passed on as a catalogue request in the same way, but this table's handler for that one
        // only logs it and sends no offer.
        reply(MID_RequestVoiceOverCatalog);
        return true;
    });
    setHandler(MID_RequestDownloadLevelOfTheWeek, [](const Orvel::Message&) {
        // As with the packs, failure is the immediate answer.
        reply(MID_NotifyLevelOfTheWeekDownloadFailed);
        return true;
    });
    setHandler(MID_RequestZuzozEverInstalled, [](const Orvel::Message&) {
        replyFlag(MID_NotifyZuzozEverInstalled, "exists", false);
        return true;
    });
    setHandler(MID_RequestDownloadZuzozEver, [this](const Orvel::Message&) {
        // With a server the download client has started the download; the request travels on.
        if (!mContentDownloads.online())
            reply(MID_NotifyZuzozEverDownloadFailed);
        return false;
    });
}

} // namespace Dadez
