// The game root on this machine: the platform operations of Dadez::DadezGame answered as a desktop
// would, the platform messages answered by PlatformResponder, and the loading thread run on the
// host's second context. Analytics events are appended as JSON lines to "analytics.jsonl" in the
// user's data folder (each line in one write, so a line is whole or absent), kept in memory, and handed
// to the service library's analytics client when an endpoint is configured (AnalyticsServices); achievements are kept locally ("achievements.json", read at
// start and only ever raised, written through a temporary file); ads,
// the store of other apps and the achievements view only keep their shown or hidden state.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ads/OfferWall.h"
#include "Ads/Promoter.h"
#include "AnalyticsServices.h"
#include "AppLifecycle.h"
#include "DesktopSettings.h"
#include "FrameInterval.h"
#include "GameCenterManager.h"
#include "App/DadezGame.h"
#include "App/ScreenLoader.h"
#include "PlatformResponder.h"
#include "WebPanels.h"

namespace Dadez
{

class GLContext;

class DadezGame_Linux : public DadezGame
{
public:
    static constexpr const char* kAnalyticsFileName = "analytics.jsonl";
    static constexpr const char* kAchievementsFileName = "achievements.json";
    // The service's full identifier of an achievement is this prefix and the game's short one.
    static constexpr const char* kAchievementIdentifierPrefix = "grp.quillan.seektolvo.";
    // The weight of the previous smoothed frame time in each new one.
    static constexpr float kFrameTimeWeight = 0.4f;

    // Reads the desktop settings and the achievements of the user's data folder (made when missing).
    DadezGame_Linux();
    ~DadezGame_Linux() override;

    // The context the loading thread makes current: a second context of the main context's share
    // group, not current anywhere else. Without one, screens load with no context current.
    void setLoadingContext(GLContext* context) { mLoadingContext = context; }
    GLContext* loadingContext() const { return mLoadingContext; }

    // The content tree's folder, where the seed player database is read (beside the executable
    // unless set).
    static void setContentFolder(const std::string& folder) { sContentFolder = folder; }
    // Empty, or why the player database in the data folder cannot be used: a newer version of the
    // game wrote it (it is then left untouched and the game does not start).
    static std::string newerDatabaseProblem(const std::string& dataFolder);

    // 1020 is answered here (authentication, then 1021); every other message goes to the responder
    // and, when it does not consume it, to the engine's handler, whose answer is not passed on.
    bool messageRx(const Orvel::Message& message) override;

    // Applies the device profile and the language override, sets the player database's paths,
    // registers the screen factory, sets two screen layers and starts on the start-up loading screen.
    void initialize() override;
    void onRelaunch() override;
    void onActivated() override { }

    void loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties) override;
    void _applyThreadGLContext() override;

    void sendAnalyticsEvent(const char* eventName, Orvel::PropertyList parameters) override;
    // Shows the store of other apps in a web panel over the game (services.json names its pages).
    void launchReferralStore() override;
    void authenticatePlayerWithPlatform() override;
    void showPlatformAchievementsView() override;
    void sendAchievementToServer(const Orvel::PropertyList& properties) override;
    void showAds(int screenId) override;
    void hideAds(int screenId) override;
    void hideAds() override;
    std::uint32_t getFreeMemory() override;
    std::uint32_t getMemoryUsedByGame() override;
    std::uint32_t getFPS() override;
    void cloudSync() override;
    void openURL(const std::string& url, bool forceExternal) override;
    bool isVideoPlaying() override { return mResponder.movie().isPlaying(); }
    void resumeMovieImmediate() override { mResponder.movie().resumeImmediate(); }
    // The frame, with the movie advanced first.
    void update(float dt) override;
    // The game's frame, with the movie view drawn over it while a movie shows and the web panels
    // (promotion view, store of other apps, sponsor image) over everything.
    void draw() override;

    // Folds one frame's dt into the smoothed frame time (the host calls it every frame).
    void noteFrameTime(float dt);
    float smoothedFrameTime() const { return mFrameTime; }

    // Suspension and resumption (the host's window events).
    AppLifecycle& lifecycle() { return mLifecycle; }
    // Writes the player's progress to the cloud records, when a cloud folder is set.
    void sendProgressToCloud();

    // What the desktop stand-ins keep, for screens that ask and for tests.
    const std::vector<nlohmann::ordered_json>& analyticsEvents() const { return mAnalyticsEvents; }
    // The achievements service: the store of percentages the achievements screen reads.
    const std::map<std::string, float>& achievements() const { return mGameCenter.storedPercentages(); }
    GameCenterManager& gameCenter() { return mGameCenter; }
    // Display ticks a frame lasts, by the device's memory class and loading phases.
    FrameInterval& frameInterval() { return mFrameInterval; }
    const std::set<int>& screensShowingAds() const { return mScreensShowingAds; }
    // The pause menu's offer wall and the main menu's promotion banner (made by initialize()).
    const OfferWallComponent* offerWall() const { return mOfferWall.get(); }
    const OfferWallAd* menuBanner() const { return mMenuBanner.get(); }
    Promoter& promoter() { return mPromoter; }
    bool isReferralStoreShown() const { return mReferralStoreShown; }
    bool isAchievementsViewShown() const { return mAchievementsViewShown; }
    bool isPlayerAuthenticated() const { return mGameCenter.IsPlayerAuthenticated(); }
    const std::string& lastOpenedURL() const { return mLastOpenedURL; }
    const std::string& userDataFolder() const { return mUserDataFolder; }
    PlatformResponder& responder() { return mResponder; }
    // The service library's analytics (inactive without a configured endpoint).
    AnalyticsServices& analyticsServices() { return *mAnalyticsServices; }
    // The promotion view and the store of other apps, shown over the game.
    WebPanels& webPanels() { return *mWebPanels; }
    // The desktop's language as a device language code ("fr", "es-sp"), from LANGUAGE, LC_ALL,
    // LC_MESSAGES or LANG; empty when none names a language.
    static std::string desktopLanguageCode();

private:
    // Tells the player once that the game is silent when no sound device opened.
    void _tellWhenSilent();
    bool mToldSilent = false;

    void _applyDeviceProfile();
    void _buildAdViews();
    void _applyLanguageOverride();
    std::string mToldUnknownLanguage;
    // Localisation: the language comes from the settings file's override, else the desktop's
    // language; the text and subtitle tables hold only that language's column and are reloaded
    // whenever the language changes. The language is chosen once more at construction, so that the
    // service library's first events already carry it.
    void _chooseLanguage();
    void _initLocalization();
    void _loadLocalizationScript();
    // Points the player database at the user's data folder and the seed at the content tree.
    void _setUpPlayerDatabasePaths();
    void _appendLine(const char* fileName, const std::string& line) const;
    // An event whose context is complete as given (the store's "ad_action"): no identity keys added.
    void sendCompleteAnalyticsEvent(const std::string& eventName,
                                    const std::vector<std::pair<std::string, std::string>>& context);
    // Appends the event to the analytics file and keeps it for the tests that read it.
    void _recordAnalyticsEvent(const std::string& eventName, nlohmann::ordered_json values);
    // The web panels' settings, browser, connectivity, offline page and analytics path.
    WebPanels::Config _webPanelsConfig();
    // Where the promoter shows its interstitial, the view's size and whether the game is booting.
    Promoter::Shell _promoterShell();

    static std::string sContentFolder;
    std::string mUserDataFolder;
    PlatformResponder mResponder;
    GameCenterManager mGameCenter;
    FrameInterval mFrameInterval;
    ScreenLoader mScreenLoader;
    GLContext* mLoadingContext = nullptr;
    float mFrameTime = 0.016f;
    std::vector<nlohmann::ordered_json> mAnalyticsEvents;
    std::unique_ptr<AnalyticsServices> mAnalyticsServices;
    std::set<int> mScreensShowingAds;
    std::unique_ptr<OfferWallComponent> mOfferWall;
    std::unique_ptr<OfferWallAd> mMenuBanner;
    Promoter mPromoter;
    bool mReferralStoreShown = false;
    bool mAchievementsViewShown = false;
    std::string mLastOpenedURL;
    AppLifecycle mLifecycle{*this};
    std::unique_ptr<WebPanels> mWebPanels;
};

} // namespace Dadez
