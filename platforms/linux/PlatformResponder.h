// This machine's answers to the game's platform messages (category 16): what a desktop can answer it
// answers at once, on the sending thread, with the reply messages the game expects; what it cannot act
// on (social network, tweet sheet, downloads, cloud store, movies) is accepted and logged, or answered
// with the report a phone gives when the service is not there. The one place that answers.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ContentDownloads.h"
#include "DesktopSettings.h"
#include "MovieStandIn.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class DadezGame;

class PlatformResponder
{
public:
    // Where the editor's files live below the user's data folder; the listing and copying messages
    // reach nothing outside it.
    static constexpr const char* kEditorFolderName = "Editor";

    PlatformResponder(DadezGame& root, DesktopSettings settings, std::string userDataFolder);

    // True when the message is consumed (it then reaches no later receiver).
    bool messageRx(const Orvel::Message& message);

    const DesktopSettings& settings() const { return mSettings; }
    void setSettings(const DesktopSettings& settings) { mSettings = settings; }
    std::string editorFolder() const;

    // The clock the date conversion counts from (tests fix it).
    std::function<std::chrono::system_clock::time_point()> mNow = [] { return std::chrono::system_clock::now(); };
    // The locale the country code comes from (tests fix it); by default the environment's.
    std::function<std::string()> mLocaleName;

    // The two letters of a locale name's country ("en_US.UTF-8" gives "US"); empty when it names none.
    static std::string countryCodeOfLocale(const std::string& localeName);

    // Movie stand-in: the player that answers 1108 and 1109; the root advances it every frame.
    MovieStandIn& movie() { return mMovie; }
    // Content downloads: answers the download messages when a content server is set.
    ContentDownloads& contentDownloads() { return mContentDownloads; }

private:
    bool _answerVersion(const Orvel::Message& message);
    bool _answerBuildInfo(const Orvel::Message& message);
    bool _answerConnectionStatus();
    bool _answerTimeUntilDate(const Orvel::Message& message);
    bool _answerCountryCode();
    bool _listEditorDirectory(const Orvel::Message& message);
    bool _copyEditorFile(const Orvel::Message& message);
    bool _answerCloudSyncPrompt(const Orvel::Message& message, bool accepted);
    // Social posting: logs what would be posted (nobody is logged in here).
    bool _logSocialPost(const Orvel::Message& message);
    // Logs that the message was accepted without effect on this machine; returns `consumed`.
    bool _notHere(const Orvel::Message& message, const char* what, bool consumed);

    DadezGame& mRoot;
    DesktopSettings mSettings;
    std::string mUserDataFolder;
    // Movie stand-in.
    MovieStandIn mMovie;
    ContentDownloads mContentDownloads;
};

} // namespace Dadez
