#include "Screens/Play/Screen_Game.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Animation/CurveManager.h"
#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/EnvironmentArt.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "OrvelGame.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/PlayClock.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Hints/VisualHint.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Slider.h"
#include "Widgets/Widget_ToolTip.h"
#include "World/World.h"

namespace Dadez
{

bool Screen_Game::mStarseedDead = false;

namespace
{
constexpr const char* kTag = "KQV";
constexpr int kTimelineTracks = 4;
constexpr int kMusicTrack = 1;
constexpr int kPortalPlacementTrack = 2;
constexpr float kCameraScrollExtraBuffer = 0.0f;
constexpr int kWorldDrawAll = 7;
constexpr int kWidgetLayersBelowPortal = 49;
constexpr int kWidgetLayersTop = 100;
constexpr int kPlaysBeforeRotation = 3;
constexpr int kDadezLevelPackTracks = 3;
constexpr int kWompelLevelPackTracks = 2;
constexpr int kBonusMusicGroup = 6;
constexpr float kMusicFadeIn = 1.5f; // seconds
constexpr int kWompelMusicGroup = 5;
constexpr int kDadezMusicGroup = 4;
constexpr int kStorylineWompel = 1001;
constexpr int kHintTooltipLayer = 55;
constexpr int kHintTooltipTouchPriority = 4;

Orvel::SoundManager* sound()
{
    return Orvel::SoundManager::getInstancePtr();
}
} // namespace

Screen_Game::Screen_Game(unsigned int screenId)
    : QelmScreen(screenId)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    // Both variants answer to the story id so that the results screen and the pause menu find them.
    mScreenName = SCREEN_GAME_STORY;
    mCamera = std::make_unique<Orvel::Camera>(mHomeCameraPos, mHomeCameraSize);
    mCameraController = std::make_unique<Orvel::CameraController>();
    mWidgetMgr->mMultiTouch = true;
    for (int track = 0; track < kTimelineTracks; ++track)
        mActionTimeline.addTrack();
    mBonusTimeline.addTrack();
    if (GameSettings::currentLevelIsBonus)
        mUseResultsPortal = false;
    _createHintTooltip();
}

void Screen_Game::_createHintTooltip()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    mHintTooltip = new Widget_ToolTip(W_HintTooltip, Orvel::TextManager::getString("HINT_TOOLTIP"),
                                      Orvel::Color(0, 0, 0, 191));
    mHintTooltip->setPointUp(true);
    mHintTooltip->setLayer(kHintTooltipLayer);
    mHintTooltip->setVisible(false);
    mHintTooltip->setToolTipOffset(Orvel::Vector2(0.0f, 18.0f));
    mHintTooltip->setArrowPadding(5.0f);
    // Wide enough for the outlined font's text to stay readable (at 0.3 of the width the text was
    // drawn a few pixels high).
    mHintTooltip->setBaseSize(Orvel::Vector2(0.6f * screen.x, 0.08f * screen.y));
    mWidgetMgr->addWidget(mHintTooltip, kHintTooltipTouchPriority);
}

Screen_Game::~Screen_Game()
{
    mWorld.reset();
    mVisualHint.reset();
}

// ---- Loading ----------------------------------------------------------------------------------

void Screen_Game::loadPropertyList(const Orvel::PropertyList& parameters)
{
    if (parameters.keyExists("CameraPos"))
    {
        mHomeCameraPos = parameters["CameraPos"].asVector2();
        mCamera->setPosition(mHomeCameraPos);
    }
    if (parameters.keyExists("CameraSize"))
    {
        const float height = parameters["CameraSize"].asVector2().y;
        const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
        mHomeCameraSize = Orvel::Vector2(height * screen.x / screen.y, height);
        mCamera->setSize(mHomeCameraSize);
    }
    mLevelPath = kDefaultLevel;
    if (parameters.keyExists("Level"))
        mLevelPath = parameters["Level"].asString();
    mCameFromEditor = parameters.keyExists("CameFromEditor");
    // The editor's test play ends at the editor's own won title: no results screen goes over it.
    if (mCameFromEditor)
        mUseResultsPortal = false;
    if (parameters.keyExists("PerformanceTest"))
        mPerformanceTest = parameters["PerformanceTest"].asInt() == 1;
    if (parameters.keyExists("LevelRequirements"))
        mLevelRequirements = parameters["LevelRequirements"].asString();
    if (parameters.keyExists("MetaFile"))
        mMetaFile = parameters["MetaFile"].asString();
    mCameraController->initCamera(mCamera.get());
    const std::string level = mLevelPath;
    // The level path is set by loadLevel; the first flush then finds nothing to write.
    mLevelPath.clear();
    loadLevel(level, mMetaFile);
}

void Screen_Game::loadLevel(const std::string& level, const std::string& metaFile)
{
    if (GameSettings::currentLevelIsChallenge)
        _updateDatabaseChallengeInfo();
    else
        updateDatabase(false);
    // This play is counted once the level has loaded: flushed with the level's next counters.
    mPendingTimesPlayed += 1;
    mLevelLoadFailed = false;
    mLeftFailedLevel = false;
    if (!mIsReplay)
        GameSettings::levelStarted();

    mLevelPath = level;
    mGoalReachedUnderPortal = false;
    mStarsEarned = 0;
    mStarsFailed = 0;
    mFocusQueued = false;
    mTitleTimer = 0.0f;

    // The new world's fixed steps fall in the same frames as in any other load of the level: the
    // part step the world before left over goes with it.
    mPhysicsAccumulator = 0.0f;
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    mWorld = std::make_unique<World>(0.8f, World::maxGridWidthForScreen(screen.x, screen.y));
    mWorld->mTouchesAllowed = mInputWasEnabled;
    mWorld->mTouchListener = Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_worldTouched);
    mWorld->mCollectibleCallback = Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_collectibleCallback);
    // A star startled to death in this frame's steps raises the frame flag (cleared before the next
    // frame's steps).
    mWorld->mStarDeathListener = [] { mStarseedDead = true; };
    _listenToTheGoal();
    _giveWorldItsTextures();
    if (!mLevelRequirements.empty())
        mWorld->setLevelRequirements(mLevelRequirements);

    if (!mIsReplay)
        _startHintCheck();
    auto loaded = Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_loadLevelPart2);
    // A level file saved by the editor's test play is loaded in place of the level's own.
    if (metaFile.size() > 1)
        mWorld->loadLevel(mLevelPath, metaFile, loaded);
    else
        mWorld->loadLevel(mLevelPath, loaded);
    mIdleTime = 0.0f;
    mTopBarHidden = false;
}

void Screen_Game::_onHintsLoaded()
{
    mHasHintFile = mVisualHint && mVisualHint->hintFileExists();
    mHintsLoaded = true;
    _readinessCheck();
}

void Screen_Game::_readinessCheck()
{
    if (mLevelLoaded && mHintsLoaded && mWidgetsLoaded && !mLoadComplete)
        _finalLoadStep();
}

namespace
{
Orvel::SharedPtr<Orvel::Texture> worldTexture(const std::string& name)
{
    return Orvel::TextureManager::getManager()->getTexture(
        "/Dadez/Textures/" + name, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}
} // namespace

void Screen_Game::_giveWorldItsTextures()
{
    // Dirt, rock and ice in that order, then the backgrounds and the outlines: the beach's art,
    // which the level file's environment replaces as it loads. Ice comes as WebP here: this
    // machine has no PVRTC.
    const EnvironmentArt& beach = environmentArtFor("beach");
    mWorld->mFillTextures
        = {worldTexture("materials_dirt.webp"), worldTexture(beach.stone), worldTexture("materials_ice.webp")};
    mWorld->mBackgroundTexture = worldTexture(beach.background);
    mWorld->mBrightTexture = worldTexture(kBrightBackground);
    mWorld->mDirtOutlineTexture = worldTexture("material_outline_dirt.webp");
    mWorld->mRockOutlineTexture = worldTexture(beach.rockOutline);
    mWorld->mIceOutlineTexture = worldTexture("material_outline_ice.webp");
    GameSettings::currentLevelBackgroundTexture = mWorld->mBackgroundTexture;
}

void Screen_Game::_loadLevelPart2(void* failure)
{
    // The world has logged why; the screen leaves at its next frame (this may be the loading thread).
    if (failure != nullptr)
    {
        _levelFailedToLoad();
        return;
    }
    if (_levelCannotBeWon())
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "level %s has no portal and is not a bonus level\n",
                              mLevelPath.c_str());
        _levelFailedToLoad();
        return;
    }
    mPlayTime = 0.0f;
    mPlayTimeWritten = false;
    _loadCharacter();
    mShowTopEdge = true;
    mShowBottomEdge = true;
    const Orvel::PropertyList& properties = mWorld->mLevelProperties;
    if (properties.keyExists("ShowTopEdge"))
        mShowTopEdge = properties["ShowTopEdge"].asInt() == 1;
    if (properties.keyExists("ShowBottomEdge"))
        mShowBottomEdge = properties["ShowBottomEdge"].asInt() == 1;
    mLevelLoaded = true;
    _readinessCheck();
    if (mUseResultsPortal)
    {
        if (Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL) != nullptr)
            _onSetPortalPositions(nullptr);
        else
            mActionTimeline.addActionToTrack(
                kPortalPlacementTrack,
                new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_onSetPortalPositions),
                                           nullptr));
    }
}

void Screen_Game::_onSetPortalPositions(void*)
{
    ResultsPortalLink* results = _resultsLink();
    if (results == nullptr || !mWorld)
        return;
    const Orvel::Vector2 portal = mWorld->getPortalPosition();
    const Orvel::Vector2 camera = mCamera->getPosition();
    const Orvel::Vector2 view = mCamera->getSize();
    const Orvel::Vector2 onScreen((portal.x - (camera.x - view.x / 2.0f)) / view.x,
                                  ((camera.y + view.y / 2.0f) - portal.y) / view.y);
    float scale = 0.1f;
    if (!mWorld->mPortals.empty())
    {
        const float worldWidth = mWorld->mLevelBounds.mMax.x - mWorld->mLevelBounds.mMin.x;
        const Orvel::AABB& box = mWorld->mPortals.front()->mBoundingBox;
        const float portalWidth = box.mMax.x - box.mMin.x;
        if (worldWidth > 0.0f)
            scale = (portalWidth / 2.0f) / worldWidth * 1.2f;
    }
    const Orvel::Vector2 clamped = results->screenClampWorldPosition(onScreen, scale);
    results->setPortalScreenPositions(onScreen, scale, clamped);
    results->setPortalToWorld(false);
}

void Screen_Game::_finalLoadStep()
{
    mReady = true;
    mLoadComplete = true;
    _setupHintButtons();
    GameSettings::AllowDeviceRotation = 1;
    mTitleCompanionWidget = W_TitleCompanion;
    _prepareTitleCard();
    _prepareStarSlots();
    _fitCameraToWorld();
    _prepareTutorial();
    mActionTimeline.addActionToTrack(
        kMusicTrack,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_startMusic), nullptr));
    if (mWorld)
    {
        mWorld->mShowTopEdge = mShowTopEdge;
        mWorld->mVisibleTop
            = std::max(mCamera->getPosition().y + mCamera->getSize().y / 2.0f, mWorld->mLevelBounds.mMax.y);
    }
    if (mPerformanceTest)
    {
        ScreenSettings::goPerformanceTest();
        for (int id : {W_Title, W_Pause, W_Retry, W_StarSlot0, W_StarSlot1, W_StarSlot2})
            _show(id, false);
    }
    if (isBonusLevel())
        _startBonusIntro();
    Orvel::Message loaded(Orvel::kMessageCategoryGame, kMessageLevelLoaded);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(loaded);
}

void Screen_Game::_fitCameraToWorld()
{
    if (!mWorld)
        return;
    mCameraController->restoreOrig();
    const Orvel::AABB& bounds = mWorld->mLevelBounds;
    const float worldWidth = bounds.mMax.x - bounds.mMin.x;
    if (worldWidth > mHomeCameraSize.x)
    {
        mHomeCameraSize = mHomeCameraSize * (worldWidth / mHomeCameraSize.x);
        mCamera->setSize(mHomeCameraSize);
        mCameraController->initCamera(mCamera.get());
        const float cellHeight = mWorld->getGrid() ? mWorld->getGrid()->mAbsCellHeight : mWorld->mCellSize;
        mExtraTopRoom = mHomeCameraSize.y - 120.0f * cellHeight;
    }
    const float worldHeight = bounds.mMax.y - bounds.mMin.y;
    if (worldHeight - mHomeCameraSize.y >= kSliderMinHeightGap)
    {
        if (!isBonusLevel())
        {
            mSliderShown = true;
            _show(W_Slider, true);
        }
        _setSliderFromCamera();
    }
    else
    {
        _show(W_Slider, false);
        mHomeCameraPos = Orvel::Vector2(_cameraXWithinLevel(bounds.mMin.x, mHomeCameraSize.x),
                                        bounds.mMin.y + mHomeCameraSize.y / 2.0f);
        mCamera->setPosition(mHomeCameraPos);
        mCameraController->initCamera(mCamera.get());
    }
    // The level's backdrop reaches across the whole view, also beside a level narrower than it.
    mWorld->fitBackgroundAcrossView(mHomeCameraSize.x);
}

// ---- Entering ---------------------------------------------------------------------------------

void Screen_Game::beginAsyncEnter(Orvel::PropertyList& parameters)
{
    Orvel::ScreenManager::initLoadingOverlay(SCREEN_LOADING_OVERLAY);
    if (Orvel::OrvelGame* root = GameRoot::getInstance())
        root->launchLoadingThreadForGameScreen(this, parameters);
    else
    {
        // Without a game root there is no loading thread: load here.
        loadPropertyList(parameters);
        enter();
        Orvel::ScreenManager::requestDestroyLoadingOverlay();
    }
}

bool Screen_Game::shouldLoadAsync()
{
    return !mIsSandbox && !GameSettings::currentLevelIsBonus;
}

void Screen_Game::enter()
{
    GameSettings::currentLevelIsSandbox = mIsSandbox;
    if (mUseResultsPortal)
    {
        Orvel::ScreenManager::pushScreen(SCREEN_RESULTS_PORTAL, Orvel::PropertyList());
        Orvel::ScreenManager::commitScreenChanges();
    }
    if (!mIsSandbox)
    {
        if (!mCameFromEditor)
            PlayerDatabase::setPlayerDataValue("SpeedDemon_PreviousLevelPack", GameSettings::currentLevelPackIndex);
        _requestCurves();
    }

    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    const Orvel::SharedPtr<Orvel::Callback> none;
    const char* empty[4]
        = {"star_hud_head_empty", "star_hud_head_empty", "star_hud_head_empty", "wompel_star_hud_head_empty"};
    const char* hatched[4] = {"star_hud_head", "star_hud_head", "star_hud_head", "wompel_star_hud_head"};
    const char* failed[4] = {"star_hud_skull", "star_hud_skull", "star_hud_skull", "wompel_star_hud_skull"};
    auto picture = [&](const char* name)
    {
        return textures->getTexture(std::string("/Dadez/Textures/") + name + ".png", none,
                                    Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    };
    mStarEmptyTextures.clear();
    mStarHatchedTextures.clear();
    mStarFailedTextures.clear();
    for (int i = 0; i < 4; ++i)
    {
        mStarEmptyTextures.push_back(picture(empty[i]));
        mStarHatchedTextures.push_back(picture(hatched[i]));
        mStarFailedTextures.push_back(picture(failed[i]));
    }
    mSlider = nullptr;
    _buildUI();

    // Sound belongs to the main thread: the music is set up at the first frame.
    mActionTimeline.addActionToTrack(
        kMusicTrack,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_enterSound), nullptr));
    mHintTooltipShown = false;
    mReplayCount = 0;
}

void Screen_Game::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_finishedLoadingWidgets));
}

void Screen_Game::_finishedLoadingWidgets(void* result)
{
    const int status = result ? *static_cast<int*>(result) : 0;
    if (status == 1)
        _setupLayoutWidgets();
    else
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "play screen layout %s not loaded (%d)\n", kLayoutPath,
                              status);
    mWidgetsLoaded = true;
    _readinessCheck();
}

// ---- Music ------------------------------------------------------------------------------------

void Screen_Game::_enterSound(void*)
{
    if (Orvel::SoundManager* sounds = sound())
    {
        sounds->clearHubMusicChannels();
        sounds->setMusicVolume(0.0f);
        // The level's music comes in over a second and a half (after the music starts below).
        if (GameSettings::musicOn)
        {
            mMusicFadingIn = true;
            mActionTimeline.addActionToTrack(kMusicTrack,
                                             new Action_FadeMusic(DadezConstants::MUSIC_VOL, kMusicFadeIn, false));
            mActionTimeline.addActionToTrack(
                kMusicTrack, new Orvel::Action_Callback(
                                 Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_musicFadedIn), nullptr));
        }
    }
}

void Screen_Game::_musicFadedIn(void*)
{
    mMusicFadingIn = false;
}

namespace
{
// The track of this group is the one the music channel holds (playing or paused).
bool musicHolds(const Orvel::SoundManager& sounds, int group, int track)
{
    if (sounds.getCurrentMusicGroup() != group || !(sounds.isMusicPlaying() || sounds.isMusicPaused()))
        return false;
    const auto found = sounds.getMusicGroups().find(static_cast<unsigned>(group));
    return found != sounds.getMusicGroups().end() && found->second.mCurrentTrack == track;
}
} // namespace

void Screen_Game::_startMusic(void*)
{
    Orvel::SoundManager* sounds = sound();
    if (isBonusLevel())
    {
        mMusicGroup = kBonusMusicGroup;
        mMusicTrack = 0;
        mMusicChosen = true;
        if (sounds)
        {
            if (!mMusicFadingIn)
                sounds->setMusicVolume(DadezConstants::MUSIC_VOL);
            if (musicHolds(*sounds, kBonusMusicGroup, 0))
                sounds->resumeMusic();
            else
                sounds->playSpecificMusicFromGroup(kBonusMusicGroup, 0);
        }
    }
    else
    {
        const bool wompel = GameSettings::currentStoryline == kStorylineWompel;
        const auto group = static_cast<DadezConstants::MusicGroups>(wompel ? kWompelMusicGroup : kDadezMusicGroup);
        const int tracks = wompel ? kWompelLevelPackTracks : kDadezLevelPackTracks;
        int track = GameSettings::currentLevelMusic[group];
        if (GameSettings::currentTrackPlayCount >= kPlaysBeforeRotation)
        {
            GameSettings::currentTrackPlayCount = 0;
            track = track + 1 >= tracks ? 0 : track + 1;
            GameSettings::currentLevelMusic[group] = track;
        }
        mMusicGroup = static_cast<int>(group);
        mMusicTrack = track;
        mMusicChosen = true;
        ensureMusicIsPlaying(true);
    }
    if (sounds && !GameSettings::musicOn)
        sounds->pauseMusic();
}

void Screen_Game::ensureMusicIsPlaying(bool force)
{
    if ((!GameSettings::musicOn && !force) || GameSettings::currentLevelIsSandbox)
        return;
    // Before the level has chosen its track (the loading overlay goes before the first frame)
    // there is nothing to restart: the level's music starts at its first frame.
    if (!mMusicChosen)
        return;
    if (Orvel::SoundManager* sounds = sound())
    {
        // While the level's music comes in, the fade sets its volume.
        if (!mMusicFadingIn)
            sounds->setMusicVolume(DadezConstants::MUSIC_VOL);
        if (musicHolds(*sounds, mMusicGroup, mMusicTrack))
            sounds->resumeMusic();
        else
            sounds->playSpecificMusicFromGroup(static_cast<unsigned>(mMusicGroup), static_cast<unsigned>(mMusicTrack));
    }
    GameSettings::currentTrackPlayCount += 1;
}

// ---- The frame --------------------------------------------------------------------------------

void Screen_Game::update(float dt, bool)
{
    mActionTimeline.execute(dt);
    mBonusTimeline.execute(dt);
    if (mLevelLoadFailed)
    {
        _leaveFailedLevel();
        return;
    }
    if (!mLoadComplete)
        return;

    if (mLevelLoaded && mReady && !mInputWasEnabled)
    {
        mWidgetMgr->mActive = true;
        mWidgetMgr->_clearFingers();
        if (mWorld)
            mWorld->allowTouches();
    }
    Orvel::Widget* pauseButton = _widget(W_Pause);
    mInputWasEnabled = mGameOver || (pauseButton != nullptr && pauseButton->isEnabled());
    if (mWorld)
        mWorld->_updateTouchGate(dt);

    _updateWidgetFades();
    _updateTransition(dt);
    _updateCameras(dt);
    _updateTitleWidgets(dt);
    if (isBonusLevel())
        _updateStarCounterBonus();
    else
        _updateStarCounter();
    _updateCollectibleAnimation(dt);
    _updateCharacterButtonPlacement();
    _updateSpecialAnimations(dt);
    _updateCharacter(dt);
    mStarseedDead = false;
    _updateChallengeButton(dt);
    if (mCheckWinLose)
        _checkWinLoseCondition();

    const bool won = mWorld && mWorld->mGameState && mWorld->mGameState->isGameWon();
    if (!won)
    {
        if (isBonusLevel())
            _advanceBonusClock(dt);
        else
            mPlayTime += dt;
    }
    updateWorld(dt);
    _checkSandboxAchievement();
    _updateIdlePrompt(dt);
    mWidgetMgr->update(dt);
}

void Screen_Game::updateWorld(float dt)
{
    if (!mWorld || mWorld->getLoadState() != World::LS_Loaded)
        return;
    mWorld->preUpdate(dt);
    const int steps = PlayClock::takeFixedSteps(mPhysicsAccumulator, dt);
    for (int step = 0; step < steps; ++step)
        mWorld->update(DadezConstants::PhysicsUpdateRate);
    mWorld->postUpdate(dt);
}

// ---- Camera -----------------------------------------------------------------------------------

void Screen_Game::_updateCameras(float dt)
{
    mCamera->update(dt);
    mCameraController->update(dt);
    if (mCameraController->isAnimating())
        _setSliderFromCamera();
    const Orvel::Vector2 position = mCamera->getPosition();
    const Orvel::Vector2 size = mCamera->getSize();
    mCameraLeft = position.x - size.x / 2.0f;
    mCameraBottom = position.y - size.y / 2.0f;
    mCameraRight = position.x + size.x / 2.0f;
    mCameraTop = position.y + size.y / 2.0f;
    if (mSlider == nullptr)
        return;
    _clipCameraToWorld();
    const float screenWidth = Orvel::ScreenCoord::sScreenSize.x;
    const float target = mSliderShown ? mSliderHome.x : mSliderHome.x - 0.3f * screenWidth;
    Orvel::Vector2 at = mSlider->getLocalPosition2D();
    const float step = screenWidth * dt;
    at.x = at.x < target ? std::min(target, at.x + step) : std::max(target, at.x - step);
    mSlider->setLocalPosition2D(at);
}

void Screen_Game::_clipCameraToWorld()
{
    if (mCameraController->isAnimating() || !mWorld)
        return;
    const Orvel::AABB& bounds = mWorld->mLevelBounds;
    const Orvel::Vector2 position = mCamera->getPosition();
    const Orvel::Vector2 size = mCamera->getSize();
    const float gapX = _cameraXWithinLevel(position.x, size.x) - position.x;
    if (std::fabs(gapX) >= 0.05f)
        mCamera->changePosition(Orvel::Vector2(gapX / 2.0f, 0.0f));
    else if (gapX != 0.0f)
        mCamera->changePosition(Orvel::Vector2(gapX, 0.0f));
    auto moveVertically = [&](float gap)
    {
        const bool sliderVisible = mSlider != nullptr && mSlider->isVisible();
        if (std::fabs(gap / 2.0f) >= 0.25f)
        {
            if (sliderVisible)
                mCamera->clearAnimations();
            mCamera->changePosition(Orvel::Vector2(0.0f, gap / 2.0f));
        }
        else
        {
            mCamera->changePosition(Orvel::Vector2(0.0f, gap));
        }
        _setSliderFromCamera();
    };
    const float bottom = mCamera->getPosition().y - size.y / 2.0f;
    const float top = mCamera->getPosition().y + size.y / 2.0f;
    if (bottom < bounds.mMin.y)
        moveVertically(bounds.mMin.y - bottom);
    else if (top > bounds.mMax.y + mExtraTopRoom)
        moveVertically(bounds.mMax.y + mExtraTopRoom - top);
}

float Screen_Game::_cameraXWithinLevel(float x, float viewWidth) const
{
    const Orvel::AABB& bounds = mWorld->mLevelBounds;
    if (viewWidth >= bounds.mMax.x - bounds.mMin.x)
        return (bounds.mMin.x + bounds.mMax.x) / 2.0f;
    return std::clamp(x, bounds.mMin.x + viewWidth / 2.0f, bounds.mMax.x - viewWidth / 2.0f);
}

void Screen_Game::_setSliderFromCamera()
{
    if (!mWorld)
        return;
    const float buffer = kCameraScrollExtraBuffer * mCamera->getSize().y;
    const float low = mWorld->mLevelBounds.mMin.y + buffer;
    const float high = mWorld->mLevelBounds.mMax.y - buffer;
    if (mSlider != nullptr && mSlider->mFinger == nullptr && high > low)
        mSlider->setValue((mCamera->getPosition().y - low) / (high - low));
    if (!mShowTopEdge)
    {
        mWorld->mShowTopEdge = false;
        mWorld->mVisibleTop
            = std::max(mCamera->getPosition().y + mCamera->getSize().y / 2.0f, mWorld->mLevelBounds.mMax.y);
    }
}

void Screen_Game::_setCameraFromSlider()
{
    if (!mWorld || mSlider == nullptr)
        return;
    const float buffer = kCameraScrollExtraBuffer * mCamera->getSize().y;
    const float low = mWorld->mLevelBounds.mMin.y + buffer;
    const float high = mWorld->mLevelBounds.mMax.y - buffer;
    mCamera->clearAnimations();
    mCamera->setPosition(Orvel::Vector2(mHomeCameraPos.x, low + mSlider->getValue() * (high - low)));
    if (!mShowTopEdge)
    {
        mWorld->mShowTopEdge = false;
        mWorld->mVisibleTop
            = std::max(mCamera->getPosition().y + mCamera->getSize().y / 2.0f, mWorld->mLevelBounds.mMax.y);
    }
}

void Screen_Game::_focusOnPosition(Orvel::Vector2 position, float zoom, float duration, float hold, bool queueOnly)
{
    if (!mWorld)
        return;
    const Orvel::Vector2 view = mHomeCameraSize * zoom;
    const Orvel::AABB& bounds = mWorld->mLevelBounds;
    position.x = _cameraXWithinLevel(position.x, view.x);
    if (position.y - view.y / 2.0f < bounds.mMin.y)
        position.y = bounds.mMin.y + view.y / 2.0f;
    else if (position.y + view.y / 2.0f > bounds.mMax.y)
        position.y = bounds.mMax.y - view.y / 2.0f;
    mCameraController->clearQueue();
    if (queueOnly)
    {
        mCameraController->queueMovement(position, view, duration, 0.0f, 0.0f, false);
        mFocusQueued = true;
        return;
    }
    mCamera->setPosition(position);
    mCamera->setSize(view);
    if (hold > 0.0f)
        mCameraController->queueMovement(position, view, hold, 0.0f, 0.0f, false);
    mCameraController->queueMovement(mHomeCameraPos, mHomeCameraSize, duration, 0.0f, 0.0f, false);
}

Orvel::Vector2 Screen_Game::worldToScreen(const Orvel::Vector2& world) const
{
    const Orvel::Vector2 camera = mCamera->getPosition();
    const Orvel::Vector2 view = mCamera->getSize();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2((world.x - (camera.x - view.x / 2.0f)) / view.x * screen.x,
                          ((camera.y + view.y / 2.0f) - world.y) / view.y * screen.y);
}

Orvel::Vector2 Screen_Game::screenToWorld(const Orvel::Vector2& point) const
{
    const Orvel::Vector2 camera = mCamera->getPosition();
    const Orvel::Vector2 view = mCamera->getSize();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2(camera.x - view.x / 2.0f + view.x * point.x / screen.x,
                          camera.y + view.y / 2.0f - view.y * point.y / screen.y);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Screen_Game::draw(int layer)
{
    ResultsPortalLink* results = _resultsLink();
    if (!mLoadComplete || mDrawWhilePaused)
    {
        if (results != nullptr && layer != 0)
            results->drawFloatingPortal();
        return;
    }
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
    {
        if (mWorld && mWorld->getLoadState() == World::LS_Loaded)
        {
            mCamera->updateViewport();
            Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera->getPosition(), mCamera->getSize());
            mWorld->draw(&mSpriteBatch, mCamera->getPosition(), mHomeCameraPos, mCamera->getSize(), kWorldDrawAll);
            _drawVisualHints(0);
        }
    }
    else
    {
        applyScreenProjection();
        if (isBonusLevel())
        {
            mWidgetMgr->drawAll(mSpriteBatch);
        }
        else
        {
            mWidgetMgr->drawLayerRange(mSpriteBatch, 0, kWidgetLayersBelowPortal);
            mSpriteBatch.flush();
            _drawVisualHints(1);
            if (!mPerformanceTest && results != nullptr)
                results->drawFloatingPortal();
            mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
            // Once the level is won the portal grows over it into the results: the level's own
            // buttons (restart, pause, hint, the tutorial's hand) stay under it, not over the results.
            const bool wonUnderResults = results != nullptr
                && (mGoalReachedUnderPortal
                    || (mGameOver && mWorld && mWorld->mGameState && mWorld->mGameState->isGameWon()));
            if (!wonUnderResults)
                mWidgetMgr->drawLayerRange(mSpriteBatch, kWidgetLayersBelowPortal + 1, kWidgetLayersTop);
        }
    }
    mSpriteBatch.flush();
}

// ---- Pausing, back key, leaving ---------------------------------------------------------------

void Screen_Game::pause(bool paused)
{
    mPaused = paused;
    if (paused)
        _pauseSounds();
    else
        _resumeSounds();
}

void Screen_Game::_pauseSounds()
{
    if (mWorld)
        mWorld->stopSounds();
    // The subtitle of a voice line stays put while the game is paused.
    if (NotificationSingleton* notices = NotificationSingleton::getInstancePtr())
        notices->setSubtitleHold(true);
    if (Orvel::SoundManager* sounds = sound())
        sounds->pauseMusic();
}

void Screen_Game::_resumeSounds()
{
    if (Orvel::SoundManager* sounds = sound(); sounds && GameSettings::musicOn)
        sounds->resumeMusic();
    // A voice line playing on keeps its subtitle, which runs again; otherwise the subtitle goes. The
    // hold ends either way, or a hidden subtitle would never fade.
    VoiceController* voices = VoiceController::getInstancePtr();
    if (NotificationSingleton* notices = NotificationSingleton::getInstancePtr())
    {
        notices->setSubtitleHold(false);
        if (!(GameSettings::subtitlesOn && voices && voices->voiceIsPlaying()))
            notices->hideSubtitle();
    }
}

void Screen_Game::backKeyPressed()
{
    Orvel::PropertyList analytics;
    analytics.setValueForKey("button_pressed", Orvel::Property(std::string("pause")));
    analytics.setValueForKey("from_location", Orvel::Property(std::string("screen_game")));
    analytics.setValueForKey("to_location", Orvel::Property(std::string("screen_pause")));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("navigation_action", analytics);
    mWidgetMgr->_clearFingers();
    if (mCameFromEditor)
    {
        _leaveToEditor();
        return;
    }
    Orvel::PropertyList menu;
    menu.setValueForKey("IsBonus", Orvel::Property(isBonusLevel() ? 1 : 0));
    menu.setValueForKey("IsSecret", Orvel::Property(GameSettings::currentLevelIsSecret));
    ScreenSettings::goGameMenu(menu);
    _pauseSounds();
}

void Screen_Game::exit()
{
    Orvel::SoundManager* sounds = sound();
    if (sounds && sounds->isMusicPlaying() && !isBonusLevel() && !GameSettings::currentLevelIsSecret)
        sounds->stopMusic();
    // Left while paused: the subtitle held for the pause goes with the voice lines.
    if (NotificationSingleton* notices = NotificationSingleton::getInstancePtr())
        notices->setSubtitleHold(false);
    if (VoiceController* voices = VoiceController::getInstancePtr())
        voices->stopVoices();
    if (sounds && GameSettings::musicOn)
        sounds->setMusicVolume(DadezConstants::MUSIC_VOL);
    if (GameSettings::currentLevelIsChallenge)
        _updateDatabaseChallengeInfo();
    else
        updateDatabase(false);
}

void Screen_Game::beingStacked()
{
    mWidgetMgr->_clearFingers();
}

void Screen_Game::recreateGraphicsContext()
{
    if (mWorld)
        mWorld->recreateGraphicsContext();
}

void Screen_Game::unloadLevel()
{
    mWorld.reset();
    mLevelLoaded = false;
    mLoadComplete = false;
    _setupHintButtons();
}

void Screen_Game::reloadLevel()
{
    unloadLevel();
    loadLevel(mLevelPath, "");
}

// ---- Queries ----------------------------------------------------------------------------------

FluidSimulation* Screen_Game::getFluidSimulation() const
{
    return mWorld ? mWorld->mFluidSimulation.get() : nullptr;
}

bool Screen_Game::isBonusLevel() const
{
    return mWorld && mWorld->mIsBonusLevel;
}

bool Screen_Game::isGamePreset(GameState::StatePreset preset) const
{
    return mWorld && mWorld->mGameState && mWorld->mGameState->mPreset == preset;
}

ResultsPortalLink* Screen_Game::_resultsLink() const
{
    return dynamic_cast<ResultsPortalLink*>(Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL));
}

bool Screen_Game::isSpaceEnvironment() const
{
    return mWorld && mWorld->mSpaceEnvironment;
}

} // namespace Dadez
