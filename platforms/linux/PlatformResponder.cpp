#include "PlatformResponder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "BuildInfo.h"
#include "Data/GameSettings.h"
#include "App/DadezGame.h"
#include "Flow/MessageID.h"
#include "IO/FileHelper.h"
#include "TimeUntilDate.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace fs = std::filesystem;
using Orvel::Logger;
using Orvel::PropertyList;

namespace
{

constexpr const char* kTag = "Orvel";

// An optional int key counts as on only when present and 1.
bool flagIsOn(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}

std::string textOf(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr ? value->asString() : std::string();
}

void reply(int id, const PropertyList& properties = PropertyList())
{
    sendPlatformMessage(id, properties);
}

void replyFlag(int id, const char* key, bool flag)
{
    PropertyList properties;
    properties.setValueForKey(key, flag ? 1 : 0);
    reply(id, properties);
}

void replyAvailability(int id)
{
    PropertyList properties;
    properties.setValueForKey("isDownloadAvailable", 0);
    properties.setValueForKey("downloadSize", 0.0f);
    reply(id, properties);
}

// The path below `root` that a message names (a leading "/" is taken as the root itself); nothing for
// a ".." component, or for a path that a link leads out of the folder.
std::optional<fs::path> confinedPath(const fs::path& root, const std::string& messagePath)
{
    const fs::path relative = fs::path(messagePath).relative_path();
    for (const fs::path& part : relative)
        if (part == "..")
            return std::nullopt;
    std::error_code error;
    const fs::path canonicalRoot = fs::weakly_canonical(root, error);
    if (error)
        return std::nullopt;
    const fs::path full = fs::weakly_canonical(root / relative, error);
    if (error)
        return std::nullopt;
    auto rootPart = canonicalRoot.begin();
    auto fullPart = full.begin();
    for (; rootPart != canonicalRoot.end(); ++rootPart, ++fullPart)
        if (rootPart->empty())
            break;
        else if (fullPart == full.end() || *rootPart != *fullPart)
            return std::nullopt;
    return full;
}

} // namespace

PlatformResponder::PlatformResponder(DadezGame& root, DesktopSettings settings, std::string userDataFolder)
    : mRoot(root)
    , mSettings(std::move(settings))
    , mUserDataFolder(std::move(userDataFolder))
    , mContentDownloads(mUserDataFolder, ContentDownloadSettings::load(mUserDataFolder))
{
}

std::string PlatformResponder::editorFolder() const
{
    return mUserDataFolder + "/" + kEditorFolderName;
}

std::string PlatformResponder::countryCodeOfLocale(const std::string& localeName)
{
    const size_t underscore = localeName.find('_');
    if (underscore == std::string::npos)
        return std::string();
    const std::string country = localeName.substr(underscore + 1, 2);
    const bool twoLetters = country.size() == 2
        && std::all_of(country.begin(), country.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return twoLetters ? country : std::string();
}

bool PlatformResponder::messageRx(const Orvel::Message& message)
{
    if ((message.getCategory() & kPlatformMessageCategory) == 0)
        return false;
    if (mContentDownloads.messageRx(message))
        return true;
    switch (message.getID())
    {
    case MID_RequestListDirectory:
        return _listEditorDirectory(message);
    case MID_RequestCopyFile:
        return _copyEditorFile(message);
    case MID_RequestAccountLoggedIn:
    case MID_RequestAccountLogout:
        return _notHere(message, "no platform account", true);
    case MID_RequestOpenReferralStore:
        mRoot.launchReferralStore();
        return true;
    case MID_NotifyDialogueAccepted:
        return _answerCloudSyncPrompt(message, true);
    case MID_NotifyDialogueDeclined:
        return _answerCloudSyncPrompt(message, false);
    case MID_RequestVersion:
        return _answerVersion(message);
    case MID_RequestBuildInfo:
        return _answerBuildInfo(message);
    case MID_RequestRegisterForPush:
        Logger::printf(kTag, Logger::LS_DEBUG, "no remote notifications on this machine\n");
        reply(MID_NotifyRegisteredForPush);
        return true;
    case MID_RequestOpenURL:
        return _notHere(message, "outside pages are not opened", true);
    case MID_RequestOpenLocalizedURL:
        mRoot.openURL("page "
                          + std::to_string(message.getValueForKey("URLName") != nullptr
                                               ? message.getValueForKey("URLName")->asInt()
                                               : -1),
                      false);
        return true;
    case MID_RequestConnectionStatus:
        return _answerConnectionStatus();
    case MID_RequestLaunchedFromNotification:
        // Never launched from a remote notification: no reply at all.
        return true;
    case MID_RequestInitCloudSync:
    case MID_RequestOpenSiblingStorePage:
    case MID_RequestPrepareContentDownloads:
    case MID_NotifyLanguageChanged:
    case MID_NotifySoundManagerReinitialized:
    case MID_RequestVoiceOverCatalog:
    case MID_RequestStopVoiceOverDownloads:
    case MID_RequestStopPackContentDownloads:
    case MID_RequestStopLevelOfTheWeekDownloads:
    case MID_RequestLevelOfTheWeekCatalog:
    case MID_RequestStopZuzozEverDownload:
    case MID_RequestFacebookPackPhotos:
    case MID_NotifyLevelStarted:
    case MID_RequestFacebookLikes:
    case 1115:
    case 1116:
        return _notHere(message, "nothing to do on this machine", true);
    case MID_NotifyLevelLoaded:
        return true;
    case MID_RequestCheckForContent:
    case MID_RequestDownloadContent:
        reply(MID_NotifyNoContentDownload);
        return true;
    case MID_RequestContentAvailability:
        replyAvailability(MID_NotifyContentAvailability);
        return true;
    case MID_RequestDownloadPackContent:
        reply(MID_NotifyPackContentDownloadFailed);
        return true;
    case MID_RequestPackContentCatalog:
        replyAvailability(MID_NotifyPackContentAvailability);
        return true;
    case MID_RequestPackContentCheck:
        sendPlatformMessage(MID_RequestPackContentCatalog);
        return true;
    case MID_RequestVoiceOverCheck:
        sendPlatformMessage(MID_RequestVoiceOverCatalog);
        return true;
    case MID_RequestDownloadLevelOfTheWeek:
        reply(MID_NotifyLevelOfTheWeekDownloadFailed);
        return true;
    case MID_RequestZuzozEverInstalled:
        replyFlag(MID_NotifyZuzozEverInstalled, "exists", false);
        return true;
    case MID_RequestDownloadZuzozEver:
        reply(MID_NotifyZuzozEverDownloadFailed);
        return false;
    case MID_RequestTwitterAvailable:
        replyFlag(MID_NotifyTwitterAvailable, "isAvailable", false);
        return false;
    case MID_RequestTweet:
        return _notHere(message, "no tweet sheet", false);
    case MID_RequestFacebookAvailable:
        replyFlag(MID_NotifyFacebookAvailable, "isAvailable", false);
        return false;
    case MID_RequestFacebookLoggedIn:
    case MID_RequestFacebookLogin:
    case MID_RequestFacebookLogout:
        replyFlag(MID_NotifyFacebookLoggedIn, "isLoggedIn", false);
        return true;
    case MID_RequestFacebookPublishPermissions:
        replyFlag(MID_NotifyFacebookPublishPermissions, "hasPublishPermissions", false);
        return true;
    case MID_RequestHasFacebookPublishPermissions:
        replyFlag(MID_NotifyHasFacebookPublishPermissions, "hasPublishPermissions", false);
        return true;
    case MID_RequestFacebookLike:
        replyFlag(MID_NotifyFacebookLikeResult, "LikeSuccessful", false);
        return true;
    case MID_RequestFacebookFeedPost:
        return _notHere(message, "no social network", false);
    case MID_RequestFacebookPublishAction:
        return _logSocialPost(message);
    case MID_RequestCloudFetch:
    case MID_RequestClearCloudData:
        return _notHere(message, "no cloud store", false);
    case MID_RequestCloudAvailable:
        replyFlag(MID_NotifyCloudAvailable, "iCloudAvailable", false);
        return true;
    case MID_RequestPlayMovie:
        // The stand-in player reports the end after the movie's length; one that cannot play is
        // over at once, so the movie screen moves on.
        if (!mMovie.play(textOf(message, "MovieURL")))
            reply(MID_NotifyMovieFinished);
        return false;
    case MID_RequestStopMovie:
        mMovie.stop();
        return false;
    case MID_RequestShrinkView:
        return false;
    case MID_RequestCountryCode:
        return _answerCountryCode();
    case MID_RequestTimeUntilDate:
        return _answerTimeUntilDate(message);
    default:
        return false;
    }
}

bool PlatformResponder::_logSocialPost(const Orvel::Message& message)
{
    // Nobody is logged in to a social network here: the post is only logged, never sent.
    Logger::printf(kTag, Logger::LS_INFO, "social post not sent (not logged in): %s %s %s (%s)\n",
                   textOf(message, "ActionType").c_str(), textOf(message, "ObjectType").c_str(),
                   textOf(message, "ObjectId").c_str(), textOf(message, "Locale").c_str());
    return true;
}

bool PlatformResponder::_notHere(const Orvel::Message& message, const char* what, bool consumed)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "platform message %d accepted: %s\n", static_cast<int>(message.getID()),
                   what);
    return consumed;
}

bool PlatformResponder::_answerVersion(const Orvel::Message& message)
{
    const BuildInfo& build = buildInfo();
    Logger::printf(kTag, Logger::LS_INFO, "Application Version: %s Build No: %s Build Date: %s\n",
                   build.version.c_str(), build.buildNumber.c_str(), build.buildDate.c_str());
    PropertyList properties;
    properties.setValueForKey("version",
                              flagIsOn(message, "verbose")
                                  ? "v" + build.version + " BUILD " + build.buildNumber + " (" + build.buildDate + ")"
                                  : build.version);
    reply(MID_NotifyVersion, properties);
    return true;
}

bool PlatformResponder::_answerBuildInfo(const Orvel::Message& message)
{
    const BuildInfo& build = buildInfo();
    Logger::printf(kTag, Logger::LS_INFO, "Application Version: %s Build No: %s Build Date: %s Build Info: %s\n",
                   build.version.c_str(), build.buildNumber.c_str(), build.buildDate.c_str(), build.buildInfo.c_str());
    PropertyList properties;
    properties.setValueForKey("buildInfo", build.buildInfo);
    properties.setValueForKey("version",
                              flagIsOn(message, "verbose") ? "Version: " + build.version
                                      + " - PCL: " + build.buildNumber + "\n" + build.buildDate
                                                           : build.version);
    reply(MID_NotifyBuildInfo, properties);
    return true;
}

bool PlatformResponder::_answerConnectionStatus()
{
    PropertyList properties;
    properties.setValueForKey("IsConnected", mSettings.connectivity != DesktopSettings::Connectivity::Offline ? 1 : 0);
    properties.setValueForKey("IsConnectedToWifi",
                              mSettings.connectivity == DesktopSettings::Connectivity::Wifi ? 1 : 0);
    reply(MID_NotifyConnectionStatus, properties);
    return true;
}

bool PlatformResponder::_answerCountryCode()
{
    std::string localeName;
    if (mLocaleName)
        localeName = mLocaleName();
    else
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0')
            {
                localeName = value;
                break;
            }
    PropertyList properties;
    properties.setValueForKey("CountryCode", countryCodeOfLocale(localeName));
    reply(MID_NotifyCountryCode, properties);
    return true;
}

bool PlatformResponder::_answerTimeUntilDate(const Orvel::Message& message)
{
    // A date that cannot be read counts as now: whatever waits for it is due.
    const std::optional<std::int64_t> seconds = secondsUntilDate(textOf(message, "bogwickTime"), mNow());
    const std::int64_t clamped = std::clamp<std::int64_t>(seconds.value_or(0), std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max());
    PropertyList properties;
    properties.setValueForKey("timeInterval", static_cast<int>(clamped));
    reply(MID_NotifyTimeUntilDate, properties);
    return true;
}

bool PlatformResponder::_answerCloudSyncPrompt(const Orvel::Message& message, bool accepted)
{
    const Orvel::Property* id = message.getValueForKey("ID");
    if (id == nullptr || id->asInt() != kCloudSyncPromptDialogueId)
        return false;
    // No cloud store here: the player's answer is kept, nothing is fetched.
    GameSettings::setCloudSyncSetting(accepted);
    return true;
}

bool PlatformResponder::_listEditorDirectory(const Orvel::Message& message)
{
    const std::string dir = textOf(message, "dir");
    const std::optional<fs::path> folder = confinedPath(editorFolder(), dir);
    if (!folder)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "directory listing refused: \"%s\" is outside the editor's folder\n",
                       dir.c_str());
        return true;
    }
    const std::string extension = "." + textOf(message, "extension");
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error) && entry->path().extension() == extension)
            names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    PropertyList properties;
    properties.setValueForKey("count", static_cast<int>(names.size()));
    for (size_t index = 0; index < names.size(); ++index)
        properties.setValueForKey(std::to_string(index), names[index]);
    reply(MID_NotifyDirectoryListing, properties);
    return true;
}

bool PlatformResponder::_copyEditorFile(const Orvel::Message& message)
{
    const std::string source = textOf(message, "src");
    const std::string destination = textOf(message, "dest");
    const std::optional<fs::path> from = confinedPath(editorFolder(), source);
    const std::optional<fs::path> to = confinedPath(editorFolder(), destination);
    if (!from || !to || source.empty() || destination.empty())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "file copy refused: \"%s\" to \"%s\" leaves the editor's folder\n",
                       source.c_str(), destination.c_str());
        return true;
    }
    std::error_code error;
    fs::create_directories(to->parent_path(), error);
    std::string why = error ? error.message() : std::string();
    if (!error)
    {
        // Read whole, then written through a temporary file, so a crash never leaves half a copy.
        std::ifstream in(*from, std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open())
            why = "cannot be opened";
        else if (in.bad())
            why = "cannot be read";
        else
            Orvel::FileHelper::writeFileAtomically(to->string(), contents, &why);
    }
    if (!why.empty())
        Logger::printf(kTag, Logger::LS_ERROR, "file copy \"%s\" to \"%s\" failed: %s\n", source.c_str(),
                       destination.c_str(), why.c_str());
    return true;
}

} // namespace Dadez
