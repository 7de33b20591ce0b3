// This machine's answers to the game's platform messages (category 16), as a table of handlers by
// message id: each handler acts, broadcasts its replies at once (so they reach the screens before the
// request's own broadcast returns) and answers whether the request is consumed. Ids outside
// kFirstMessageId..kLastMessageId, and ids without a handler, are never consumed and have no effect.
// What a desktop has no service for (social network, tweet sheet, ads) answers the way a phone does
// when that service is not there: a reply saying unavailable, signed out or failed, never silence
// where the game waits for an answer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CloudSync.h"
#include "ContentDownloads.h"
#include "DesktopSettings.h"
#include "LikedLevelsStore.h"
#include "LinkHandler.h"
#include "Movie/MoviePlayer.h"
#include "OutsidePages.h"
#include "ScreenShare.h"
#include "PushNotifications.h"
#include "Reachability.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class DadezGame;

class PlatformResponder
{
public:
    using Handler = std::function<bool(const Orvel::Message&)>;

    static constexpr int kFirstMessageId = 1003;
    static constexpr int kLastMessageId = 1157;
    // The developer overlay below the user's data folder: the editor's copies go there, and it is
    // mounted above the content tree while the responder lives.
    static constexpr const char* kEditorFolderName = "editor";

    PlatformResponder(DadezGame& root, DesktopSettings settings, std::string userDataFolder);
    ~PlatformResponder();
    PlatformResponder(const PlatformResponder&) = delete;
    PlatformResponder& operator=(const PlatformResponder&) = delete;

    // True when the message is consumed (it then reaches no later receiver).
    bool messageRx(const Orvel::Message& message);

    // Installs (or replaces) the handler of one message id; an empty handler removes it.
    void setHandler(int id, Handler handler);
    bool hasHandler(int id) const { return mHandlers.count(id) != 0; }

    const DesktopSettings& settings() const { return mSettings; }
    void setSettings(const DesktopSettings& settings);
    std::string editorFolder() const;

    // The clock the date conversion counts from (tests fix it).
    std::function<std::chrono::system_clock::time_point()> mNow = [] { return std::chrono::system_clock::now(); };
    // The locale the country code comes from (tests fix it); by default the environment's.
    std::function<std::string()> mLocaleName;

    // The two letters of a locale name's country ("en_US.UTF-8" gives "US"); empty when it names none.
    static std::string countryCodeOfLocale(const std::string& localeName);
    std::string currentCountryCode() const;

    MoviePlayer& movie() { return mMovie; }
    // Content downloads: answers the download messages when a content server is set.
    ContentDownloads& contentDownloads() { return mContentDownloads; }
    CloudSync& cloud() { return mCloud; }
    LinkHandler& links() { return mLinks; }
    // The alert shown when a picture from a link has been saved.
    static void showPictureSavedAlert();
    // The cache of liked levels, opened on first use.
    LikedLevelsStore& likedLevels();
    OutsidePages& outsidePages() { return mPages; }
    ScreenShare& screenShare() { return mShare; }
    PushNotifications& push() { return mPush; }
    Reachability& reachability() { return *mReachability; }
    // Main thread, once a frame: reports a reachability change.
    void pollReachability();

private:
    // The table, by family.
    void _addAppHandlers();
    void _addInfoHandlers();
    void _addEditorHandlers();
    void _addSocialHandlers();
    void _addCloudHandlers();
    void _addMovieHandlers();
    // Content downloads (the main content, voice-over, content packs, level of the week, water demo):
    // stand-ins that report nothing to download until the download clients install their own.
    void _addContentDownloadHandlers();

    // Handlers that need more than a line.
    bool _answerVersion(const Orvel::Message& message);
    bool _answerBuildInfo(const Orvel::Message& message);
    bool _answerConnectionStatus();
    bool _answerTimeUntilDate(const Orvel::Message& message);
    bool _answerCountryCode();
    bool _listEditorDirectory(const Orvel::Message& message);
    bool _copyEditorFile(const Orvel::Message& message);
    // The file a copy request's "src" names, or nothing when it is outside the user's store and the
    // content.
    std::optional<std::filesystem::path> _copySource(const std::string& source) const;
    void _mountEditorOverlay();
    void _unmountEditorOverlay();
    bool _answerCloudSyncPrompt(const Orvel::Message& message, bool accepted);
    bool _openOutsidePage(const Orvel::Message& message);
    bool _openLocalizedPage(const Orvel::Message& message);
    bool _logSocialPost(const Orvel::Message& message);
    bool _answerLikesFromTheCache(const Orvel::Message& message);
    // Logs that the message was accepted with nothing behind it on this machine; returns `consumed`.
    static bool _notHere(const Orvel::Message& message, const char* what, bool consumed);
    void _makeReachability();

    DadezGame& mRoot;
    DesktopSettings mSettings;
    std::string mUserDataFolder;
    std::map<int, Handler> mHandlers;
    MoviePlayer mMovie;
    OutsidePages mPages;
    ScreenShare mShare;
    PushNotifications mPush;
    std::unique_ptr<Reachability> mReachability;
    bool mReachabilityReported = false;
    CloudSync mCloud;
    std::unique_ptr<LikedLevelsStore> mLikedLevels;
    LinkHandler mLinks;
    ContentDownloads mContentDownloads;
};

} // namespace Dadez
