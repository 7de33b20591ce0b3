/*
 * Runs the game's start-up work as a list of steps while a progress bar is shown, then opens the
 * main menu. enter() fills mLoadSteps, and update() invokes the current step once per call,
 * handing it a LoadStepRecord in which the step counts up progress and sets finished when it is
 * done. A step can thus spread its work over many frames, keeping its place in members such as
 * mCurrentAtlas or mNumUpdateSteps. The order matters: the database step comes first because later
 * steps read from it, and the fade-out comes last.
 */
#include "Screens/Menus/Screen_Loading.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Animation/CurveManager.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "Screens/Packs/DownloadBanners.h"
#include "Screens/Menus/FontRefresh.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_ProgressBar.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "KQJ";
constexpr int kDatabaseKey = DadezConstants::PLAYER_DATABASE_KEY;
constexpr const char* kCollectiblesAtlas = "/Dadez/Textures/collectibles.imagelist";
constexpr float kSky[3] = {91.0f / 255.0f, 192.0f / 255.0f, 235.0f / 255.0f};
constexpr const char* kCollectiblesPromoAtlas = "/Dadez/Textures/collectibles_promo.imagelist";

Screen_Loading::LoadStepRecord& recordOf(void* record)
{
    return *static_cast<Screen_Loading::LoadStepRecord*>(record);
}

// The stored suffix of a promotion or theme: the PlayerData row's text, else the Settings row's.
std::string storedSuffix(const std::string& name)
{
    // A missing row and an empty text are treated alike: both fall through to the Settings row,
    // and an empty result means that nothing is stored.
    std::string value = PlayerDatabase::playerDataString(name).value_or(std::string());
    if (value.empty())
        value = PlayerDatabase::settingText(name).value_or(std::string());
    return value;
}

// One notice of the notification service, built from its layout, with the shared show behaviour.
void addNotice(const char* name, const char* layout, const Notification::NotificationTransitionBehavior* behaviour)
{
    auto* notice = new Notification();
    notice->buildUI(layout);
    if (behaviour != nullptr)
    {
        notice->mInTransition = *behaviour;
        notice->mOutTransition = *behaviour;
        notice->mSpeed = 2.0f;
    }
    // The service keeps a notice that it accepts; a refused one still belongs to this function and
    // is deleted here.
    if (!NotificationSingleton::getInstancePtr()->addNotification(name, notice))
        delete notice;
}
} // namespace

// The atlases are requested one per frame in this order. The flag marks those whose texture
// _atlasLoaded() requests as well, once the atlas has arrived.
const std::array<Screen_Loading::AtlasEntry, Screen_Loading::kAtlasCount> Screen_Loading::mAtlasesToLoad = {{
    {"/Dadez/Textures/ui_atlas.imagelist", false},
    {"/Dadez/Textures/credits.imagelist", false},
    {"/Dadez/Textures/stars.imagelist", false},
    {"/Dadez/Textures/objects.imagelist", false},
    {"/Dadez/Textures/particles.imagelist", true},
    {"/Dadez/Textures/Languages.imagelist", false},
    {"/Dadez/Textures/MainMenu_Hub_atlas.imagelist", false},
    {kCollectiblesAtlas, false},
    {"/Dadez/Textures/world_select_atlas.imagelist", false},
    {"/Dadez/Textures/achievements.imagelist", false},
    {"/Dadez/Textures/bonus_tutorial.imagelist", false},
}};

Screen_Loading::Screen_Loading()
    : QelmScreen(SCREEN_LOADING)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_Loading::loadPropertyList(const Orvel::PropertyList&)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "[Screen_Loading] loadPropertyList.\n");
}

void Screen_Loading::_addStep(void (Screen_Loading::*step)(void*))
{
    mLoadSteps.push_back(Orvel::CreateMemberCallbackPtr(*this, step));
}

void Screen_Loading::enter()
{
    Frontend::sendAnalytics("page_view", {{"player_id", "NULL"}, {"location", "screen_loading"}});
    Orvel::CurveManager::getManager()->loadCurveCollection("/Dadez/Curves/GameCurves.bin",
                                                           Orvel::SharedPtr<Orvel::Callback>());
    mCurrentStep = 0;
    mLoadingAlpha = 255;
    // Cleared first, so that entering again does not queue the steps twice. They run in the order
    // added: the notices are built before the language and font steps so that they can receive
    // fonts, and the language comes before the fonts because it may already reload them.
    mLoadSteps.clear();
    _addStep(&Screen_Loading::_updateDatabase);
    _addStep(&Screen_Loading::_loadAtlases);
    _addStep(&Screen_Loading::_loadAchievementsFromDB);
    _addStep(&Screen_Loading::_loadAchievements);
    _addStep(&Screen_Loading::_updateLanguage);
    _addStep(&Screen_Loading::_loadFonts);
    _addStep(&Screen_Loading::_loadFluidTextures);
    _addStep(&Screen_Loading::_loadSounds);
    _addStep(&Screen_Loading::_loadOutro);
    // The promotion and theme check reads the player database, so it runs when the database step has
    // opened it (and before the atlas step asks for the collectibles variant).
    GameSettings::systemLanguage = Orvel::TextManager::mCurrentLanguage;
    // Taken once the list is full: 11 atlases and the 9 steps above make 20. It is an estimate, as
    // the number of database updates is not known yet.
    mProgressTotal = kAtlasCount + static_cast<int>(mLoadSteps.size());
    _buildUI();
}

void Screen_Loading::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Loading::_finishedLoadingWidgets));
}

void Screen_Loading::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    Logger::printf(kTag, Logger::LS_DEBUG, "[Screen_Loading] finishedLoadingWidgets\n");
    mProgressBar = Frontend::widgetAs<Orvel::Widget_ProgressBar>(mWidgetMgr, kProgressBarId);
}

void Screen_Loading::update(float dt, bool)
{
    if (mDoneLoading)
    {
        mWidgetMgr->update(dt);
        return;
    }
    if (mCurrentStep < mLoadSteps.size())
    {
        // The record starts from the progress so far and is read back after the call, so a step
        // just adds to it.
        LoadStepRecord record;
        record.progress = mProgress;
        mLoadSteps[mCurrentStep]->invoke(&record);
        mProgress = record.progress;
        // The index moves on when the step reports that it is finished; otherwise the same step is
        // invoked again on the next update. After the last one, mDoneLoading keeps the steps and
        // the screen change from running a second time.
        if (record.finished && ++mCurrentStep >= mLoadSteps.size())
        {
            mDoneLoading = true;
            goNextScreen();
            Frontend::broadcast(MID_RequestInitCloudSync);
        }
    }
    if (mProgressBar != nullptr)
    {
        mProgressBar->setVisible(true);
        const float fraction = mProgressTotal > 0 ? float(mProgress) / float(mProgressTotal) : 1.0f;
        // Database updates can push the count past the total, so 23 of 20 is shown as a full bar.
        mProgressBar->updateValue(std::min(1.0f, fraction));
        const auto alpha = static_cast<unsigned char>(std::clamp(mLoadingAlpha, 0, 255));
        mProgressBar->mBarColor = Orvel::Color(alpha, alpha, alpha, alpha);
    }
}

void Screen_Loading::draw(int layer)
{
    if (layer == 0)
        return;
    // The sky behind the name and the bar.
    glClearColor(kSky[0], kSky[1], kSky[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // These factors expect colours already multiplied by their alpha, which fits the way update()
    // fades the bar by lowering all four channels together.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawWidgetsStandard(layer);
}

bool Screen_Loading::goNextScreen()
{
    ScreenSettings::goMainMenu(true);
    return true;
}

// ---- The steps ----------------------------------------------------------------------------------

void Screen_Loading::_updateDatabase(void* data)
{
    // The work is spread over several calls: the first counts the updates, the next ones run one
    // each, and the last opens the database. With 2 updates that makes 4 calls. A null root gives
    // a count of 0, so the update branch is not entered without one.
    LoadStepRecord& record = recordOf(data);
    GameRoot* root = GameRoot::getInstance();
    if (!mGotNumUpdateSteps)
    {
        mNumUpdateSteps = root != nullptr ? std::max(0, root->getNumberOfDatabaseUpdateSteps(kDatabaseKey)) : 0;
        mGotNumUpdateSteps = true;
        return;
    }
    if (mNumUpdateSteps > 0)
    {
        root->updateDatabase(kDatabaseKey);
        --mNumUpdateSteps;
        ++record.progress;
        return;
    }
    // A failed open is logged and loading still goes on to the next step.
    if (root == nullptr || root->openUserDatabase(kDatabaseKey) != 1)
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_Loading] the player database could not be opened\n");
    Frontend::broadcast(MID_RequestPrepareContentDownloads);
    Frontend::broadcast(MID_NotifyDatabaseReady);
    _doPromoAndThemeCheck();
    record.finished = true;
}

void Screen_Loading::_doPromoAndThemeCheck()
{
    const std::string promotion = storedSuffix("PromotionSuffix");
    // An empty result leaves the suffix as it was, so a value set earlier is not wiped.
    if (!promotion.empty())
        GameSettings::promotionSuffix = promotion;
    const std::string theme = storedSuffix("ThemeSuffix");
    if (!theme.empty())
        GameSettings::themeSuffix = theme;
}

void Screen_Loading::_loadAtlases(void* data)
{
    LoadStepRecord& record = recordOf(data);
    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    // With 11 atlases, calls 1 to 10 request one atlas each, call 11 requests the last and goes on
    // to the collectibles atlas below, leaving mCurrentAtlas at 12, and call 12 ends the step
    // here.
    if (mCurrentAtlas > kAtlasCount)
    {
        ++record.progress;
        record.finished = true;
        return;
    }
    if (mCurrentAtlas < kAtlasCount)
    {
        textures->loadTextureAtlas(mAtlasesToLoad[size_t(mCurrentAtlas)].path,
                                   Orvel::CreateMemberCallbackPtr(*this, &Screen_Loading::_atlasLoaded));
        ++mCurrentAtlas;
        ++record.progress;
        if (mCurrentAtlas < kAtlasCount)
            return;
    }
    // What counts here is whether a promotion suffix is stored, not its text; the database step
    // has read it by now.
    textures->loadTextureAtlas(GameSettings::promotionSuffix.empty() ? kCollectiblesAtlas : kCollectiblesPromoAtlas,
                               Orvel::SharedPtr<Orvel::Callback>());
    ++mCurrentAtlas;
}

void Screen_Loading::_atlasLoaded(void* data)
{
    const auto* result = static_cast<const Orvel::TextureAtlasCallbackParameters*>(data);
    if (result == nullptr || !result->texture)
        return;
    for (const AtlasEntry& entry : mAtlasesToLoad)
    {
        // Asks for the image behind a flagged atlas too, so that it is requested during loading
        // and not when it is first needed.
        if (entry.preloadTexture && result->atlasName == entry.path)
            Orvel::TextureManager::getManager()->getTexture(result->texture->getFileName(),
                                                            Orvel::SharedPtr<Orvel::Callback>(),
                                                            Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    }
}

void Screen_Loading::_loadAchievementsFromDB(void* data)
{
    Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr();
    achievements->mImageFolder = "/Dadez/Textures/Achievements/";
    achievements->loadAchievements(kDatabaseKey, "Achievements");
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

// Sets up the on-screen notices; the achievement data was read in the step before. Notices left
// from an earlier run are cleared before the new ones are added.
void Screen_Loading::_loadAchievements(void* data)
{
    NotificationSingleton* notices = NotificationSingleton::getInstancePtr();
    notices->installCallbacks();
    notices->clearNotifications();
    Notification::NotificationTransitionBehavior behaviour;
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    curves->getCurve(behaviour.scaleX, "/Dadez/Curves/zero_to_one_with_bounce.xml",
                     Orvel::SharedPtr<Orvel::Callback>());
    curves->getCurve(behaviour.scaleY, "/Dadez/Curves/zero_to_one_with_bounce.xml",
                     Orvel::SharedPtr<Orvel::Callback>());
    curves->getCurve(behaviour.colour, "/Dadez/Curves/ease_in_out.xml", Orvel::SharedPtr<Orvel::Callback>());
    behaviour.startPosition = Orvel::Vector2(0.0f, 0.0f);
    behaviour.baseScale = Orvel::Vector2(1.0f, 1.0f);
    behaviour.backgroundColour = Orvel::Color::White;
    behaviour.textColour = Orvel::Color::White;
    // Called last, after the curves are filled in. addNotice() then copies the finished behaviour
    // into both transitions of a notice, so the local variable may end with this method.
    behaviour.calcTransitionLength();
    addNotice("standard", "/Dadez/Data/Notifications/Standard_Notification.xml", &behaviour);
    // The level-of-the-week and content-pack download banners, then the results notice.
    registerDownloadBanners(*notices);
    addNotice("results", "/Dadez/Data/Notifications/Results_Notification.xml", &behaviour);
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

void Screen_Loading::_updateLanguage(void* data)
{
    if (FrontendSettings::applyStoredLanguage())
    {
        FontRefresh::reloadGameFontsEverywhere();
        // Tells _loadFonts() that the full reload is done, so that it is not repeated there.
        mFontsReloaded = true;
    }
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

void Screen_Loading::_loadFonts(void* data)
{
    // The notices (the download banners among them) were built in an earlier step, before any font
    // was there: a full reload gives them their fonts, else they take the fonts loaded already.
    if (!mFontsReloaded)
        FontRefresh::reloadGameFontsEverywhere();
    else
        NotificationSingleton::getInstancePtr()->reloadFont();
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

void Screen_Loading::_loadFluidTextures(void* data)
{
    GameSettings::loadFluidTextures();
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

void Screen_Loading::_loadSounds(void* data)
{
    FrontendSettings::startSounds();
    ++recordOf(data).progress;
    recordOf(data).finished = true;
}

void Screen_Loading::_loadOutro(void* data)
{
    // This step is invoked on many frames, so the voices are set up on the first one alone.
    if (!mVoicesSetUp)
        _setUpVoiceController();
    if (mLoadingAlpha <= 0)
    {
        recordOf(data).finished = true;
        return;
    }
    // Lowers the alpha that update() puts on the bar, without adding progress. With a step of 50,
    // 255 goes to 205, 155, 105, 55, 5 and then 0, held there by the max, and the seventh call
    // finishes.
    mLoadingAlpha = std::max(0, mLoadingAlpha - kOutroAlphaStep);
}

void Screen_Loading::_setUpVoiceController()
{
    using namespace DadezConstants;
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->init("VoiceInfo");
    voices->setEventThresholdRange(LevelIntro, 3, 6);
    voices->setEventThresholdRange(LevelWin, 2, 4);
    voices->setEventThresholdRange(LevelFail, 4, 8);
    // Equal bounds leave no spread for these kinds, unlike the three ranges set above.
    for (VoiceInfo_LocationTypes kind : {IdleBark, LevelIntro_Bonus, LevelWin_Bonus, LevelFail_Bonus})
        voices->setEventThresholdRange(kind, 1, 1);
    mVoicesSetUp = true;
}

} // namespace Dadez
