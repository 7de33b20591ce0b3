#include "DadezGame_Linux.h"

#include <GLES/gl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Data/GameSettings.h"
#include "Audio/StandInAudioSystem.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "DeviceHelpers.h"
#include "GLContext.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/ProfileTimer.h"
#include "Utilities/ValueTweaker.h"
#include "Screens/Common/LayoutFailureGuard.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Transitions/Transition_Gadget.h"
#include "UserDataFolder.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";
constexpr unsigned int kScreenLayerCount = 2;
// Sent when the achievements view is asked for before the player is signed in.
constexpr int kAchievementsViewUnavailableMessageId = 2;

} // namespace

DadezGame_Linux::DadezGame_Linux()
    : mUserDataFolder(ensureUserDataFolder())
    , mResponder(*this, DesktopSettings::load(mUserDataFolder), mUserDataFolder)
    , mGameCenter(mUserDataFolder.empty() ? std::string() : mUserDataFolder + "/" + kAchievementsFileName)
{
    GameSettings::ContentBasePath = sContentFolder;
    GameSettings::UserStoreBasePath = mUserDataFolder;
    // A page the settings do not name opens the game's own page of its kind.
    mResponder.outsidePages().setShippedPagesFolder(sContentFolder + "/Dadez/Pages");
    GameSettings::frameTime = mFrameTime;
    GameSettings::weightRatio = kFrameTimeWeight;
    _chooseLanguage();
    mAnalyticsServices = std::make_unique<AnalyticsServices>(
        mUserDataFolder, [this] { return mResponder.reachability().status(); },
        Orvel::TextManager::getISOCodeForCurrentLanguage());
    mWebPanels = std::make_unique<WebPanels>(_webPanelsConfig());
    mPromoter.connect(mAnalyticsServices->libraryReady() ? mAnalyticsServices->settings() : Services::ServiceSettings{},
                      _promoterShell());
}

Promoter::Shell DadezGame_Linux::_promoterShell()
{
    Promoter::Shell shell;
    shell.showInterstitial = [this](const std::string& html) { mWebPanels->showInterstitial(html); };
    shell.viewWidth = [] { return Orvel::ScreenCoord::sScreenSize.x; };
    shell.viewHeight = [] { return Orvel::ScreenCoord::sScreenSize.y; };
    shell.booting = [] { return Orvel::OrvelGame::isLoadingThreadBusy(); };
    return shell;
}

WebPanels::Config DadezGame_Linux::_webPanelsConfig()
{
    WebPanels::Config config;
    config.openOutside = [this](const std::string& address) { return mResponder.outsidePages().openAddress(address); };
    config.settings = Services::ServicesSettings::load(mUserDataFolder);
    config.hasConnectivity = [this] { return mResponder.reachability().status() != kReachabilityNone; };
    config.offlinePageHtml = [] {
        std::ifstream file(sContentFolder + "/Dadez/Data/offline.html", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // The store's "ad_action" events go where the game's own analytics events go.
    // A promotion closed by the player lets the frame loop run again.
    config.closed = [this] {
        if (mPromoter.hasInterstitial() && mWebPanels->promotion() == nullptr)
            mPromoter.didDismissInterstitial();
    };
    config.analytics = [this](const std::string& name, const Services::QLNReferralStoreViewController::Context& context) {
        sendCompleteAnalyticsEvent(name, context);
    };
    return config;
}

DadezGame_Linux::~DadezGame_Linux()
{
    mPromoter.disconnect();
    mAnalyticsServices.reset();
    LayoutFailureGuard::instance().uninstall();
}

bool DadezGame_Linux::messageRx(const Orvel::Message& message)
{
    if (message.getID() == MID_RequestAuthenticatePlayer)
    {
        authenticatePlayerWithPlatform();
        return true;
    }
    if (message.getID() == MID_NotifyLanguageChanged)
        _loadLocalizationScript();
    if (mResponder.messageRx(message))
        return true;
    DadezGame::messageRx(message);
    return false;
}

void DadezGame_Linux::initialize()
{
    // The state cache starts from the main context's real state.
    Orvel::GraphicsGL::resetState();
    _applyDeviceProfile();
    Orvel::ProfileTimer::reserve(25);
    // The desktop window stands upright: the portrait orientation.
    GameSettings::CurrentDeviceOrientation = 0;
    _initLocalization();
    // Filters, wrapping and colour formats of particular textures, before any screen loads one.
    Orvel::TextureManager::getManager()->loadTextureSettings("/Dadez/Data/textureSettings.xml");
    mScreenLoader.registerWithScreenManager();
    // A screen whose layout cannot be read falls back (and names the file) instead of staying blank.
    LayoutFailureGuard::instance().install();
    // Gadget transition: the game's own transition id.
    CustomTransitionLoader::init();
    // The shipped tweakable values, which name the game's own built-in values; a developer edits
    // the file to try others without a rebuild.
    Orvel::ValueTweaker::loadFromFile(sContentFolder + "/Dadez/Data/tweakables.csv");
    Orvel::ScreenManager::mLayerCount = kScreenLayerCount;
    createUserFolders(mUserDataFolder);
    _setUpPlayerDatabasePaths();
    _buildAdViews();
    mResponder.cloud().registerNotifications();
    ScreenSettings::goLoadingScreen();
    update(0.0f);
}

void DadezGame_Linux::onRelaunch()
{
    authenticatePlayerWithPlatform();
}

void DadezGame_Linux::_applyDeviceProfile()
{
    // A desktop is a device of the highest class: the most memory (fluids drawn through their
    // offscreen targets, every wind particle shown), the fastest performance level, and the larger
    // texture limit on a screen of more than one pixel per point.
    Orvel::PlatformManager* device = Orvel::PlatformManager::getInstancePtr();
    device->mDeviceType = mResponder.settings().deviceProfile == DesktopSettings::DeviceProfile::Tablet
        ? Orvel::PlatformManager::DT_TABLET
        : Orvel::PlatformManager::DT_PHONE;
    device->mMemoryClass = Orvel::PlatformManager::MC_1024;
    device->mPerformanceLevel = Orvel::PlatformManager::PL_32;
    device->mMaxTextureSize
        = device->mContentScale > 1.0f ? Orvel::PlatformManager::TS_4096 : Orvel::PlatformManager::TS_2048;
    device->mIsSimulator = 0;
    device->mIsIPod = false;
    device->mPlatformFlags
        = device->mMaxTextureSize | device->mDeviceType | device->mPerformanceLevel | device->mMemoryClass;
    mFrameInterval.applyDeviceProfile(device->mMemoryClass, GameSettings::TargetFramerate);
    Orvel::FileManager::getInstancePtr()->updatePlatformTags();
}

void DadezGame_Linux::_applyLanguageOverride()
{
    const std::string& code = mResponder.settings().languageOverride;
    if (code.empty())
        return;
    for (int number = Orvel::ENGLISH_NTSC; number < Orvel::LANGUAGE_NONE; ++number)
    {
        const auto language = static_cast<Orvel::Language>(number);
        if (Orvel::TextManager::getISOCodeForLanguage(language) == code)
        {
            Orvel::TextManager::mCurrentLanguage = language;
            return;
        }
    }
    // The language is chosen at construction and again at start: the player is told once.
    if (mToldUnknownLanguage == code)
        return;
    mToldUnknownLanguage = code;
    Logger::printf(kTag, Logger::LS_ERROR, "language override \"%s\" is no language of the game; ignored\n",
                   code.c_str());
}

void DadezGame_Linux::loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties)
{
    _applyThreadGLContext();
    loadScreenOnThisThread(screen, properties);
    if (mLoadingContext != nullptr)
    {
        // Everything the load made must be complete before the main context uses it.
        glFinish();
        mLoadingContext->releaseCurrent();
    }
}

void DadezGame_Linux::_applyThreadGLContext()
{
    if (mLoadingContext == nullptr || !mLoadingContext->makeCurrent())
        Logger::printf(kTag, Logger::LS_WARN, "loading thread runs without a graphics context\n");
}

void DadezGame_Linux::sendAnalyticsEvent(const char* eventName, Orvel::PropertyList parameters)
{
    nlohmann::ordered_json values;
    values["device_id"] = "";
    values["player_id"] = "";
    for (const auto& [key, value] : parameters)
        values[key] = value.asString();
    _recordAnalyticsEvent(eventName != nullptr ? eventName : "", std::move(values));
    if (mAnalyticsServices)
        mAnalyticsServices->send(eventName != nullptr ? eventName : "", parameters);
}

void DadezGame_Linux::sendCompleteAnalyticsEvent(const std::string& eventName,
                                                 const std::vector<std::pair<std::string, std::string>>& context)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [key, value] : context)
        values[key] = value;
    _recordAnalyticsEvent(eventName, std::move(values));
    if (mAnalyticsServices)
        mAnalyticsServices->sendContext(eventName, context);
}

void DadezGame_Linux::_recordAnalyticsEvent(const std::string& eventName, nlohmann::ordered_json values)
{
    nlohmann::ordered_json event;
    event["event"] = eventName;
    event["parameters"] = std::move(values);
    _appendLine(kAnalyticsFileName, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    mAnalyticsEvents.push_back(std::move(event));
}

void DadezGame_Linux::_appendLine(const char* fileName, const std::string& line) const
{
    if (mUserDataFolder.empty())
        return;
    // One write of the whole line to a file opened for appending: a kill leaves the line whole or
    // absent, never half a line for the next one to run into.
    const std::string path = mUserDataFolder + "/" + fileName;
    const std::string whole = line + '\n';
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && ::write(fd, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        Logger::printf(kTag, Logger::LS_ERROR, "cannot append to %s/%s\n", mUserDataFolder.c_str(), fileName);
}

void DadezGame_Linux::launchReferralStore()
{
    mReferralStoreShown = true;
    mWebPanels->openReferralStore();
}

void DadezGame_Linux::authenticatePlayerWithPlatform()
{
    // The achievements service signs the local player in; the game hears at once, as it does
    // without waiting for the sign-in on a phone.
    mGameCenter.authenticateLocalPlayer();
    sendPlatformMessage(MID_NotifyPlayerAuthenticated);
}

void DadezGame_Linux::showPlatformAchievementsView()
{
    if (!mGameCenter.IsPlayerAuthenticated())
    {
        sendPlatformMessage(kAchievementsViewUnavailableMessageId);
        return;
    }
    mAchievementsViewShown = true;
}

void DadezGame_Linux::sendAchievementToServer(const Orvel::PropertyList& properties)
{
    const Orvel::Property* identifier
        = properties.getValueForKey(Orvel::Message_AchievementUnlocked::kPropAchievementIdentifier);
    if (identifier == nullptr || identifier->asString().empty())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "achievement report without an identifier ignored\n");
        return;
    }
    const Orvel::Property* percent
        = properties.getValueForKey(Orvel::Message_AchievementUnlocked::kPropAchievementPercent);
    const std::string shortIdentifier = identifier->asString();
    Logger::printf(kTag, Logger::LS_DEBUG, "Report achievement: %s%s\n", kAchievementIdentifierPrefix,
                   shortIdentifier.c_str());
    // The local store keeps the short identifiers the game's achievements screen reads.
    mGameCenter.reportAchievement(mGameCenter.getAchievementForIdentifier(shortIdentifier),
                                  percent != nullptr ? percent->asFloat() : 0.0f);

    Orvel::PropertyList event;
    event.setValueForKey("context", "achievement");
    event.setValueForKey("action", "unlocked");
    event.setValueForKey("type", shortIdentifier);
    sendAnalyticsEvent("game_action", event);
}

void DadezGame_Linux::_buildAdViews()
{
    const Orvel::Vector2 view = Orvel::ScreenCoord::sScreenSize;
    const DesktopSettings& settings = mResponder.settings();
    const bool tablet = settings.deviceProfile == DesktopSettings::DeviceProfile::Tablet;
    mOfferWall = OfferWallComponent::buildPauseMenuWall(view.x, view.y, tablet, settings.adPublisherId,
                                                        settings.adWallZones);
    mMenuBanner = OfferWallComponent::buildMenuBanner(view.x, view.y, settings.adPublisherId, settings.adBannerZone);
    // Ads start hidden.
    hideAds();
    // The launch interstitial; the frame loop runs on while it is asked for.
    mPromoter.requestInterstitial(Promoter::kLaunchPlacement);
}

void DadezGame_Linux::showAds(int screenId)
{
    mScreensShowingAds.insert(screenId);
    if (screenId == SCREEN_MAIN_MENU_V2 && mMenuBanner)
    {
        mMenuBanner->showAd();
        mMenuBanner->setPaused(false);
    }
    else if (screenId == SCREEN_MENU_OVERLAY && mOfferWall)
        mOfferWall->showAds();
}

void DadezGame_Linux::hideAds(int screenId)
{
    mScreensShowingAds.erase(screenId);
    if (screenId == SCREEN_MENU_OVERLAY && mOfferWall)
        mOfferWall->hideAds();
    else if (screenId == SCREEN_MAIN_MENU_V2 && mMenuBanner)
    {
        mMenuBanner->hideAd();
        mMenuBanner->setPaused(true);
    }
}

void DadezGame_Linux::hideAds()
{
    mScreensShowingAds.clear();
    if (mMenuBanner)
    {
        mMenuBanner->hideAd();
        mMenuBanner->setPaused(true);
    }
    if (mOfferWall)
        mOfferWall->hideAds();
}

namespace
{
std::uint32_t clampedToUnsigned(std::uint64_t bytes)
{
    return bytes > 0xffffffffull ? 0xffffffffu : static_cast<std::uint32_t>(bytes);
}
} // namespace

std::uint32_t DadezGame_Linux::getFreeMemory()
{
    return clampedToUnsigned(DeviceHelpers::freeMemoryBytes());
}

std::uint32_t DadezGame_Linux::getMemoryUsedByGame()
{
    return clampedToUnsigned(DeviceHelpers::residentMemoryBytes());
}

void DadezGame_Linux::noteFrameTime(float dt)
{
    mFrameTime = kFrameTimeWeight * mFrameTime + (1.0f - kFrameTimeWeight) * dt;
    GameSettings::frameTime = mFrameTime;
}

void DadezGame_Linux::update(float dt)
{
    mResponder.pollReachability();
    mResponder.cloud().pollExternalChange();
    mResponder.movie().update(dt);
    mResponder.links().pollSavedPictures();
    mResponder.contentDownloads().update();
    mAnalyticsServices->update();
    mWebPanels->update(dt);
    // The store of other apps, and a promotion that arrived after booting, stop the game's frame loop
    // while they are shown.
    if (mWebPanels->referralStore() == nullptr && !mPromoter.pausesFrameLoop())
        DadezGame::update(dt);
    _tellWhenSilent();
}

void DadezGame_Linux::draw()
{
    // The viewport the host gave the frame: the game's render targets may move it while it draws.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    DadezGame::draw();
    const Orvel::Vector2 view = Orvel::ScreenCoord::sScreenSize;
    const int pixels[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    mResponder.movie().draw(pixels, view.x, view.y);
    mWebPanels->draw();
}

void DadezGame_Linux::_tellWhenSilent()
{
    // Once, when the main menu is first shown: without a sound device the game plays silently, and
    // the player is told so rather than left to wonder.
    if (mToldSilent || !StandInAudioSystem::fellBackToSilence())
        return;
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    if (top == nullptr || top->mScreenName != SCREEN_MAIN_MENU_V2 || Orvel::ScreenManager::isTransitioning())
        return;
    mToldSilent = true;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN, "no sound device: the game plays silently\n");
    // Queued behind a notice already up (the damaged-progress notice of the same start), not in its place.
    NotificationSingleton::getInstancePtr()->notify(Orvel::TextManager::getString("NO_SOUND_DEVICE"), "standard", 4.0f,
                                                    1, Orvel::Vector2(0.0f, 0.0f));
}

std::uint32_t DadezGame_Linux::getFPS()
{
    // One over the smoothed frame time, in double precision, cut to a whole number (0.016 s is 62).
    // No frame time yet (or a broken one) answers 0 rather than dividing by it.
    const double frameTime = GameSettings::frameTime;
    if (!(frameTime > 0.0))
        return 0;
    const double fps = 1.0 / frameTime;
    return fps >= 4294967295.0 ? 0xffffffffu : static_cast<std::uint32_t>(fps);
}

void DadezGame_Linux::cloudSync()
{
    mResponder.cloud().getRemotePlayerData();
}

void DadezGame_Linux::sendProgressToCloud()
{
    mResponder.cloud().updateLocalPlayerDataAndSendToCloud();
    mResponder.cloud().unregisterNotifications();
}

void DadezGame_Linux::openURL(const std::string& url, bool)
{
    // The player may leave the game for the page: unheld cached textures and sounds are let go (not
    // forced: the game keeps running beside the browser).
    Orvel::TextureManager::getManager()->memoryWarning(false);
    Orvel::SoundManager::getInstancePtr()->optimize(false);
    // A desktop has no web view inside the game: every page opens in the user's browser, http and
    // https addresses and the game's own shipped pages. A link that is no address (the main menu's signs hold "shorts" and
    // "sibling_game") names an outside page, whose address the settings give.
    mLastOpenedURL = url;
    if (OutsidePages::isWebAddress(url) || mResponder.outsidePages().isShippedPageAddress(url))
        mResponder.outsidePages().openAddress(url);
    else
        mResponder.outsidePages().openPage(url);
}

} // namespace Dadez
