// The screen that plays one level. It owns the level world while a level is loaded, loads it (behind
// the loading overlay for the story variant), advances it in fixed steps of 1/60 s of simulation time
// (1.5 x the frame's dt), moves the camera, draws the world and the in-level widgets, hands the
// finger catcher's touches to the world, ends the level as won or lost and writes the play into the
// player database. The factory builds its two variants (Screen_Game_DadezStory for 518,
// Screen_Game_Sandbox for 519); both report the id 518.
//
// The parts live in: Screen_Game.cpp (loading, frame, camera, drawing, pausing, leaving),
// Screen_GameWidgets.cpp (touches and widgets), Screen_GameLevelEnd.cpp (win, loss, retry, next
// level, database), Screen_GameAchievements.cpp (achievements).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Camera.h"
#include "Math/Vector2.h"
#include "Screens/Results/ResultsPlayHost.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"
#include "World/GameState.h"

namespace Orvel
{
class Curve;
class Texture;
class Widget_Slider;
} // namespace Orvel

namespace Dadez
{

class FluidSimulation;
class ResultsPortalLink;
class Screen_VisualHints;
class VisualHint;
class Widget_ToolTip;
class World;

class Screen_Game : public QelmScreen, public Orvel::MessageReceiver, public ResultsPlayHost
{
public:
    // Widget ids of the play screen's layout.
    enum WidgetIds
    {
        W_SandboxHidden = 10,
        W_StarSlot0 = 100,
        W_StarSlot1 = 101,
        W_StarSlot2 = 102,
        W_CollectibleSlot = 105,
        W_CollectibleIcon = 106,
        W_Title = 110,
        W_LevelNumber = 120,
        W_SecondCharacterHint = 125,
        W_TitleCompanion = 130,
        W_TitleCompanion2 = 131,
        W_BonusTime = 133,
        W_Pause = 200,
        W_Retry = 210,
        W_Retry2 = 211,
        W_Challenge = 212,
        W_FingerCatcher = 220,
        W_Slider = 230,
        W_BonusHidden = 240,
        W_PortalButton = 241,
        W_TutorialHand0 = 281,
        W_TutorialTarget0 = 282,
        W_TutorialHand1 = 283,
        W_TutorialTarget1 = 284,
        W_TutorialSecond = 285,
        W_BonusIntro = 290,
        W_BonusTap0 = 291,
        W_BonusTap1 = 292,
        W_BonusTap2 = 293,
        W_BonusIntroText = 294,
        W_BonusCountdown = 295,
        W_BonusCountdownPlace = 296,
        W_CollectiblePictures = 300,
        W_Hint = 500,
        W_RecordHint = 501,
        W_HintTooltip = 502,
        W_HintTooltipCompanion = 503,
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Game.xml";
    static constexpr const char* kDefaultLevel = "/Dadez/Levels/test.png";
    static constexpr int kMessageLevelLoaded = 1036;
    static constexpr float kTitleTime = 3.0f;
    static constexpr float kTitleTimeAfterNextLevel = 6.0f;
    static constexpr float kBonusResultsDelay = 3.0f;
    static constexpr float kSliderMinHeightGap = 5.0f;

    // Set by the world when a star seed fails; cleared by the screen every frame before the step.
    static bool mStarseedDead;

    explicit Screen_Game(unsigned int screenId);
    ~Screen_Game() override;

    // ---- Screen operations -----------------------------------------------------------------
    void beginAsyncEnter(Orvel::PropertyList& parameters) override;
    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& parameters) override;
    void backKeyPressed() override;
    void accelerometerChanged(float, float, float) override { }
    void pause(bool paused) override;
    bool shouldLoadAsync() override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // ---- Level ------------------------------------------------------------------------------
    void loadLevel(const std::string& level, const std::string& metaFile);
    void unloadLevel() override;
    void reloadLevel();
    bool finishedLoading() const { return mLevelLoaded && mLoadComplete && mReady; }
    // Seconds since the world last reported a touch it handled (the hint tooltip waits on it).
    float idleTime() const { return mIdleTime; }
    FluidSimulation* getFluidSimulation() const;
    bool isBonusLevel() const override;
    bool isGamePreset(GameState::StatePreset preset) const;
    bool isGamePreset(int preset) const override { return isGamePreset(static_cast<GameState::StatePreset>(preset)); }
    void ensureMusicIsPlaying(bool force);
    void setIsDrawPause(bool drawPause) override { mDrawWhilePaused = drawPause; }
    void setPortalButtonPosition(const Orvel::Vector2& position) override;
    void setEnabledPauseAndReset(bool enabled) override;
    World* getWorld() const { return mWorld.get(); }
    Orvel::Camera* getCamera() const { return mCamera.get(); }
    float getPlayTime() const { return mPlayTime; }
    bool isGameOver() const { return mGameOver; }
    int getRetryCount() const { return mRetryCount; }
    // Presses one of the level's buttons (pause, restart) as a tap would, while the level plays and
    // the button is shown and enabled; false when it is not (Screen_GameKeys.cpp).
    bool pressButtonIfPlaying(int id);
    // True while the level is a replay the player only watches.
    bool isReplay() const { return mIsReplay; }
    void setGameOver(bool over) { mGameOver = over; }
    void clearGameOver() override
    {
        mGameOver = false;
        mGoalReachedUnderPortal = false;
    }
    // True once the level being loaded (after nextLevel or replayLevel) has been built.
    bool isWorldLoaded() const override { return finishedLoading(); }
    bool isSpaceEnvironment() const override;
    const std::string& getLevelPath() const { return mLevelPath; }
    // Forgets the collectible found in this play (a skipped level keeps nothing).
    void forgetCollectible() { mCollectibleName.clear(); }

    // ---- Level end (Screen_GameLevelEnd.cpp) ------------------------------------------------
    void updateDatabase(bool won) override;
    Orvel::PropertyList getLevelResultsProperties() override;
    void updateLevelResultsScreen() override;
    void replayLevel(bool unused) override;
    void nextLevel(bool unused, bool unused2) override;
    void checkAchievements() override;

    // The terrain's fill, background and outline textures, given when a level starts loading (the
    // beach's; the world takes its environment's art from the level file).
    void _giveWorldItsTextures();

    // The screen position (pixels, y down) of a world position, and back.
    Orvel::Vector2 worldToScreen(const Orvel::Vector2& world) const;
    Orvel::Vector2 screenToWorld(const Orvel::Vector2& screen) const;

protected:
    // ---- Hooks of the variants --------------------------------------------------------------
    virtual void _loadCharacter() { }
    virtual void _loadLevelPart2(void* failure);
    virtual void _finalLoadStep();
    virtual void _updateCharacterButtonPlacement() { }
    virtual void _updateTransition(float dt);
    virtual void _updateCameras(float dt);
    virtual void _updateTitleWidgets(float dt);
    virtual void _updateSpecialAnimations(float dt);
    virtual void _gameWon();
    virtual void _gameLost();
    virtual void _updateCharacter(float) { }

    // ---- Loading and frame ------------------------------------------------------------------
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _onHintsLoaded();
    void _readinessCheck();
    void _onSetPortalPositions(void* unused);
    void _musicFadedIn(void* unused);
    void _enterSound(void* unused);
    void _startMusic(void* unused);
    void _pauseSounds();
    void _resumeSounds();
    void updateWorld(float dt);
    void _fitCameraToWorld();
    void _clipCameraToWorld();
    // Where a view this wide may stand across the level: within its sides, or at its middle when
    // the view is wider than the level (a landscape screen), so the level lies across the window.
    float _cameraXWithinLevel(float x, float viewWidth) const;
    void _setSliderFromCamera();
    void _setCameraFromSlider();
    void _focusOnPosition(Orvel::Vector2 position, float zoom, float duration, float hold, bool queueOnly);
    ResultsPortalLink* _resultsLink() const;

    // ---- Widgets (Screen_GameWidgets.cpp) ---------------------------------------------------
    void _setupLayoutWidgets();
    void _handleFingerCatcher(Orvel::Widget* widget);
    void _touchCallback(void* params);
    // The world's report of a touch it handled, passed on as the hint recorder's touch report.
    void _worldTouched(void* record);
    void _collectibleCallback(void* params);
    void _setupHintButtons();
    void _showTopMenuBar(bool show);
    void _hideHints(bool hide, bool unused, bool hideTooltip);
    void _prepareTitleCard();
    void _prepareStarSlots();
    void _updateStarCounter();
    void _updateStarCounterBonus();
    void _advanceBonusClock(float dt);
    void _updateCollectibleAnimation(float dt);
    void _requestCurves();
    void _createHintTooltip();
    void _placeHintTooltip();
    void _curveLoadCallback(void* params);
    void _updateChallengeButton(float dt);
    void _setupChallengeButton();
    void _prepareTutorial();
    void _startBonusIntro();
    void _endBonusIntro();
    void _runBonusTutorialStage2();
    void _bonusStage2Callback(void* unused);
    void _updateWidgetFades();
    void _updateIdlePrompt(float dt);
    Orvel::Widget* _widget(int id) const;
    void _show(int id, bool visible) const;

    // ---- Level end (Screen_GameLevelEnd.cpp) ------------------------------------------------
    void _checkWinLoseCondition();
    void _onRetryEvent();
    void _checkCollectibleReceived();
    void _updateDatabaseChallengeInfo();
    void _showChallengeDialog();
    void _sendGameAction(const std::string& action, const std::string& type, bool withType);
    std::string _levelFile() const;

    // ---- Achievements (Screen_GameAchievements.cpp) -----------------------------------------
    void _checkProgressAchievements();
    void _checkOneTimeAchievements(float playTime);
    void _checkSpecialAchievements();
    void _recordSpeedDemonLevel();
    void _checkSandboxAchievement();
    void _report(const std::string& achievement, int screenId);

    // ---- Goal chain (Screen_GameGoalChain.cpp) ----------------------------------------------
    // The level's goal doors reach the results screen: each accepted drop shows on its meter and
    // the success starts its success ending, which writes the win.
    void _listenToTheGoal();
    void _goalDrop();
    void _goalReached();

public:
    // ---- State -------------------------------------------------------------------------------
    std::unique_ptr<World> mWorld;
    float mPhysicsAccumulator = 0.0f;
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mStarEmptyTextures, mStarHatchedTextures, mStarFailedTextures;
    int mStarsEarned = 0;
    int mStarsFailed = 0;
    bool mShowTopEdge = true;
    bool mShowBottomEdge = true;
    bool mIsReplay = false;
    std::string mLevelPath;
    float mTitleTimer = 0.0f;
    float mPlayTime = 0.0f;
    // The play time of a won level already went into the database (it stays for the display).
    bool mPlayTimeWritten = false;
    bool mCameFromEditor = false;
    bool mLevelLoaded = false;
    bool mHintsLoaded = false;
    bool mWidgetsLoaded = false;
    bool mLoadComplete = false;
    int mPendingTimesPlayed = 0;
    int mPendingTimesFinished = 0;
    int mPendingTimesRetried = 0;
    int mRetryCount = 0;
    int mParTime = 0;
    bool mNewBestScore = false;
    bool mViaNextLevel = false;
    std::string mCollectibleName;
    std::string mCollectibleID;
    // Collectible pick-up.
    Orvel::Vector2 mCollectibleHudPos, mCollectibleStartPos, mCollectibleStartSize, mCollectibleHudSize;
    Orvel::SharedPtr<Orvel::Curve> mCollectibleCurve, mChallengeButtonCurve;
    // The collectible's jiggle waits for its curve.
    bool mCollectibleCurveLoaded = false;
    float mCollectibleTimer = 0.0f;
    // Tutorial hand.
    float mTutorialTimer = 0.0f;
    float mTutorialFadeIn = 0.0f;
    Orvel::Vector2 mTutorialStart, mTutorialTarget, mTutorialSecondHome, mTutorialHome;
    Orvel::Widget* mTutorialHand = nullptr;
    Orvel::Widget* mTutorialSecond = nullptr;
    // Challenge button.
    Orvel::Vector2 mChallengeButtonStart, mChallengeButtonEnd;
    float mChallengeButtonProgress = -1.0f;
    // Top bar.
    float mHudHomeX[5] = {};
    int mHudHomeCount = 0;
    bool mHudHomesRecorded = false;
    bool mHintTooltipShown = false;
    // The hint tooltip (widget 502), built with the screen; the widget manager owns it.
    Widget_ToolTip* mHintTooltip = nullptr;
    int mTooltipReplays = 3;
    float mIdleTime = 0.0f;
    int mReplayCount = 0;
    bool mTopBarHidden = false;
    bool mSavedSlotVisible = false;
    bool mSavedIconVisible = false;
    bool mHasHintFile = false;
    float mBonusHudFade = 1.0f;
    float mTitleFade = 1.0f;
    bool mBonusStarted = false;
    bool mBonusTimerRunning = false;
    // The bonus intro and countdown run on their own timeline so that a touch can empty it.
    Orvel::ActionTimeline mBonusTimeline;
    std::string mCountdownScratch;
    bool mGameOver = false;
    // The goal took the level's last drop and the results portal began its payoff over the level:
    // from that frame the level's own buttons and tutorial hand stay under the portal.
    bool mGoalReachedUnderPortal = false;
    bool mFocusQueued = false;
    std::unique_ptr<Orvel::Camera> mCamera;
    std::unique_ptr<Orvel::CameraController> mCameraController;
    Orvel::Vector2 mHomeCameraPos{0.0f, 0.0f};
    Orvel::Vector2 mHomeCameraSize{64.0f, 96.0f};
    float mExtraTopRoom = 0.0f;
    float mCameraLeft = 0.0f, mCameraBottom = 0.0f, mCameraRight = 0.0f, mCameraTop = 0.0f;
    Orvel::Widget_Slider* mSlider = nullptr;
    bool mSliderShown = false;
    Orvel::Vector2 mSliderHome;
    float mBonusResultsDelay = 0.0f;
    int mTitleCompanionWidget = W_TitleCompanion;
    bool mReady = true;
    bool mDrawWhilePaused = false;
    bool mPerformanceTest = false;
    bool mIsSandbox = false;
    bool mInputWasEnabled = false;
    std::string mLevelRequirements;
    std::string mMetaFile;
    bool mCheckWinLose = true;
    bool mUseResultsPortal = true;
    bool mMusicFadingIn = false; // the level's music is coming in: the fade sets its volume
    bool mMusicChosen = false;   // the level's music group and track are chosen (at its first frame)
    int mMusicGroup = 0;
    int mMusicTrack = 0;

    // Visual hints (Screen_GameHints.cpp): the level's finger-stroke hint and the hint screens.
    std::unique_ptr<VisualHint> mVisualHint;
    VisualHint* getVisualHint() const { return mVisualHint.get(); }
    void _startHintCheck();
    void _onHintFileChecked(void* unused);
    void _activateVisualHints(bool on);
    void _unlockLevelHints();
    void _drawVisualHints(int layer);
    Screen_VisualHints* _visualHintsScreen() const;
    // The visual-hints screen is stacked and shows a step of the hint.
    bool _visualHintsShowing() const;

    // A level that cannot be loaded (Screen_GameLoadFailure.cpp): nothing of it is counted in the
    // player database, and the first frame after the load leaves for where the level was chosen,
    // with a notice to the player (the pack's background level only logs: its level list stays).
    bool mLevelLoadFailed = false;
    bool mLeftFailedLevel = false;
    bool levelLoadFailed() const { return mLevelLoadFailed; }
    void _levelFailedToLoad();
    // A loaded level without a portal that is not a bonus level: it cannot be won.
    bool _levelCannotBeWon() const;
    void _leaveFailedLevel();
    // Pops the screens down to the one below this one (the level editor of a test play).
    void _leaveToEditor();
};

} // namespace Dadez
