#include "DadezGame_Linux.h"

#include <GLES/gl.h>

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
#include "Screens/Common/LayoutFailureGuard.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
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
{
    GameSettings::UserStoreBasePath = mUserDataFolder;
    GameSettings::frameTime = mFrameTime;
    GameSettings::weightRatio = kFrameTimeWeight;
    _readAchievements();
    mWebPanels = std::make_unique<WebPanels>(_webPanelsConfig());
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
    config.analytics = [this](const std::string& name, const Services::QLNReferralStoreViewController::Context& context) {
        Orvel::PropertyList parameters;
        for (const auto& [key, value] : context)
            parameters.setValueForKey(key, Orvel::Property(value));
        sendAnalyticsEvent(name.c_str(), parameters);
    };
    return config;
}

void DadezGame_Linux::draw()
{
    DadezGame::draw();
    mWebPanels->draw();
}

DadezGame_Linux::~DadezGame_Linux()
{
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
    _initLocalization();
    mScreenLoader.registerWithScreenManager();
    // A screen whose layout cannot be read falls back (and names the file) instead of staying blank.
    LayoutFailureGuard::instance().install();
    // Gadget transition: the game's own transition id.
    CustomTransitionLoader::init();
    Orvel::ScreenManager::mLayerCount = kScreenLayerCount;
    _setUpPlayerDatabasePaths();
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
    nlohmann::ordered_json event;
    event["event"] = eventName != nullptr ? eventName : "";
    event["parameters"] = std::move(values);
    _appendLine(kAnalyticsFileName, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    mAnalyticsEvents.push_back(std::move(event));
}

void DadezGame_Linux::_appendLine(const char* fileName, const std::string& line) const
{
    if (mUserDataFolder.empty())
        return;
    std::ofstream file(mUserDataFolder + "/" + fileName, std::ios::app | std::ios::binary);
    file << line << '\n';
    if (!file)
        Logger::printf(kTag, Logger::LS_ERROR, "cannot append to %s/%s\n", mUserDataFolder.c_str(), fileName);
}

void DadezGame_Linux::launchReferralStore()
{
    mReferralStoreShown = true;
    mWebPanels->openReferralStore();
}

void DadezGame_Linux::authenticatePlayerWithPlatform()
{
    // The player of this machine is always the local, signed-in player.
    mPlayerAuthenticated = true;
    sendPlatformMessage(MID_NotifyPlayerAuthenticated);
}

void DadezGame_Linux::showPlatformAchievementsView()
{
    if (!mPlayerAuthenticated)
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
    float& kept = mAchievements[identifier->asString()];
    kept = std::max(kept, percent != nullptr ? percent->asFloat() : 0.0f);
    _writeAchievements();

    Orvel::PropertyList event;
    event.setValueForKey("context", "achievement");
    event.setValueForKey("action", "unlocked");
    event.setValueForKey("type", identifier->asString());
    sendAnalyticsEvent("game_action", event);
}

void DadezGame_Linux::_readAchievements()
{
    if (mUserDataFolder.empty())
        return;
    const std::string path = mUserDataFolder + "/" + kAchievementsFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        const std::string aside = path + ".damaged";
        Logger::printf(kTag, Logger::LS_ERROR, "%s cannot be read (%s); it is kept as %s\n", path.c_str(),
                       document.is_discarded() ? "not valid JSON" : "not a JSON object", aside.c_str());
        std::rename(path.c_str(), aside.c_str());
        return;
    }
    for (const auto& [identifier, percent] : document.items())
    {
        if (!percent.is_number() || identifier.empty())
        {
            Logger::printf(kTag, Logger::LS_ERROR, "%s: an entry that is not a percentage is ignored\n", path.c_str());
            continue;
        }
        // Merged upward: a percentage already reported in this run is never lowered.
        float& kept = mAchievements[identifier];
        kept = std::max(kept, std::clamp(percent.get<float>(), 0.0f, 100.0f));
    }
}

void DadezGame_Linux::_writeAchievements() const
{
    if (mUserDataFolder.empty())
        return;
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [identifier, percent] : mAchievements)
        document[identifier] = percent;
    const std::string path = mUserDataFolder + "/" + kAchievementsFileName;
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(
            path, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &why))
        Logger::printf(kTag, Logger::LS_ERROR, "cannot write %s: %s\n", path.c_str(), why.c_str());
}

void DadezGame_Linux::showAds(int screenId)
{
    mScreensShowingAds.insert(screenId);
}

void DadezGame_Linux::hideAds(int screenId)
{
    mScreensShowingAds.erase(screenId);
}

void DadezGame_Linux::hideAds()
{
    mScreensShowingAds.clear();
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
    mResponder.contentDownloads().update();
    mWebPanels->update(dt);
    // The store of other apps stops the game's frame loop while it is shown.
    if (mWebPanels->referralStore() == nullptr)
        DadezGame::update(dt);
    _tellWhenSilent();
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
    NotificationSingleton::getInstancePtr()->notify(Orvel::TextManager::getString("NO_SOUND_DEVICE"), "standard", 4.0f,
                                                    0, Orvel::Vector2(0.0f, 0.0f));
}

std::uint32_t DadezGame_Linux::getFPS()
{
    return mFrameTime > 0.0f ? static_cast<std::uint32_t>(1.0f / mFrameTime + 0.5f) : 0;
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
    // https addresses only.
    mLastOpenedURL = url;
    mResponder.outsidePages().openAddress(url);
}

} // namespace Dadez
