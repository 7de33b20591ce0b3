// Screen 531, the level results. Over a story level it stays stacked above the play screen, takes no
// touches during play and renders its portal scene (an animated skeleton scene and its lower widget
// layers) into an off-screen texture every frame, which the floating portal shows as a disc over the
// level. When the level is won the portal grows to full screen, the scene plays its gag, the score is
// revealed and the buttons become active. After bonus levels and levels of the week the screen is
// pushed on its own with the results properties and draws its full-screen layout directly.
//
// The screen reads the player database (the "MusicOn" setting, a level's best score, the short film
// of a level of the week) and writes nothing about the level: the play screen does that at the point
// the floating portal fixes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Screens/Results/FloatingPortal.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Results/ResultsSocialPosting.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Curve;
class SoundEffectInstance;
class Texture;
class Widget_Animation;
class Widget_Label;
} // namespace Orvel

namespace Dadez
{

class ResultsPlayHost;
class StarSeed;

class Screen_ResultsPortal : public QelmScreen, public Orvel::MessageReceiver, public ResultsPortalLink
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_ResultsPortal.xml";
    static constexpr const char* kBonusLayoutPath = "/Dadez/Data/SN_ResultsPortal_bonus.xml";
    static constexpr const char* kLOTWLayoutPath = "/Dadez/Data/SN_ResultsPortal_lotw.xml";
    static constexpr const char* kHiddenLevelLayoutPath = "/Dadez/Data/SN_ResultsPortal_HiddenLevel.xml";
    static constexpr const char* kBounceCurvePath = "/Dadez/Curves/zero_to_one_with_bounce.xml";
    static constexpr const char* kBobCurvePath = "/Dadez/Curves/test_curve_1.xml";
    static constexpr int kTimelineTracks = 7;
    static constexpr int kTrackPortalMoves = 1;
    static constexpr int kTrackPortalScene = 2;
    static constexpr int kTrackProgression = 3;
    static constexpr int kTrackDelayedScore = 4;
    static constexpr int kTrackScoreReveal = 5;
    static constexpr int kTrackSoundFades = 6;
    static constexpr int kSceneWidgetId = 1006;
    static constexpr int kRewindButton = 1500;
    static constexpr int kBobbingRowCount = 5;
    // Phase offset of each bobbing row against the shared bob phase; one entry per row.
    static const float ROW_PHASES[kBobbingRowCount];

    Screen_ResultsPortal();
    ~Screen_ResultsPortal() override;

    // ---- Screen ----------------------------------------------------------------------------
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    bool shouldLoadAsync() override;
    void beginAsyncEnter(Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    bool messageRx(const Orvel::Message& message) override;
    void accelerometerChanged(float, float, float) override { }
    bool consumesInput() override;
    // While the level plays the results wait unseen above it: the back key goes to the play screen.
    void backKeyPressed() override;
    void recreateGraphicsContext() override;

    // ---- For the play screen, the goal door and the pause menu --------------------------
    Orvel::SharedPtr<FloatingPortal> getPortal() const { return mPortal; }
    void updateUI(const Orvel::PropertyList& properties) override;
    void setPortalPositionForGame(const Orvel::Vector2& screenFraction);
    void gotCollectibleAfterLevelComplete(const std::string& id) override;
    void resetAfterLevelSkip() override;
    void startSkeletonTapAnimation() override;
    void clearFlowTrack() override;
    // The floating portal as the play screen drives it.
    void gameEnded(int state) override;
    void lostByChallengeRule() override;
    void addFluidToMeter(bool success) override;
    void setPortalToWorld(bool toWorld) override;
    void setPortalScreenPositions(const Orvel::Vector2& position, float scale, const Orvel::Vector2& clamped) override;
    // Clamped by the portal's payoff scale, whatever scale the level gives the portal.
    Orvel::Vector2 screenClampWorldPosition(const Orvel::Vector2& position, float scale) override;
    void drawFloatingPortal() override;
    void showPortal(void* unused);
    // The collection screen opened over story results closes: updating and the scene's sounds resume.
    void resumeAfterCollection();

    // ---- Steps run from the floating portal's timeline ----------------------------------
    void setAnimationsForPortal();
    void setAnimationsForResults();
    void disableRewindButton(void* unused);
    void enableRewindButton(void* unused);
    void _onEnableWidgetMgr(void* unused);
    void _onDisableWidgetMgr(void* unused);
    void _onPlayable(void* unused);
    void _onProgressToFailedReplayLevel(void* unused);
    // Holds the progression track until the play screen below has its level loaded and ready.
    void _waitForLevelOf(const ResultsPlayHost& host);
    // A lost level: the dialogue that says why, its answer, and the replay it leads to.
    static constexpr int kLossDialogueId = 531001;
    void _explainLoss();
    bool _lossAnswered(const Orvel::Message& message);
    void _replayAfterLoss();
    bool isExplainingLoss() const { return mExplainingLoss; }
    void unloadLevel(void* unused);
    void _onSendGagStartAnalytics(void* unused);
    void _onSendGagEndAnalytics(void* unused);
    void _showScoreUI(void* unused);
    void _doPostGagSoundTasks(void* unused);

    // ---- Progression steps (track 3) ----------------------------------------------------
    void _onProgressToNextLevel(void* unused);
    void _onProgressToReplayLevel(void* unused);
    void _onProgressToGame(void* unused);

    // ---- Score display --------------------------------------------------------------------
    void _resetUI();
    void _setupScoreUI();
    void _startScoreBonus();
    void _onShowNextStar(void* unused);
    void _setStarColor(void* properties);
    void _onShowFinalScore(void* unused);
    void _onShowScoreMessage(void* unused);
    void _onShowTimeRequirementLabel(void* unused);
    std::string _getTime(int seconds) const;
    void _updateNotifications(float dt);
    void _drawClock();

    // ---- Read by the portal and by tests ------------------------------------------------
    Orvel::Widget_Animation* getSceneWidget() const { return mSceneWidget.get(); }
    const Orvel::SharedPtr<Orvel::Widget_Animation>& getSceneWidgetPtr() const { return mSceneWidget; }
    const Orvel::SharedPtr<Orvel::Texture>& getSceneTexture() const { return mSceneTexture; }
    const Orvel::SharedPtr<Orvel::SoundEffectInstance>& getAmbientLoop() const { return mAmbientLoop; }
    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    bool isBonusResults() const { return mIsBonusResults; }
    bool isLOTWResults() const { return mIsLOTWResults; }
    int getStarsShown() const { return mStarsShown; }
    float getStars() const { return mStars; }
    bool isScoreShown() const { return mScoreShown; }
    bool isGagFinished() const { return mGagFinished; }
    bool isAllMaxed() const { return mAllMaxed; }
    int getTimeBonusOnClock() const { return mTimeBonusOnClock; }
    const std::vector<std::string>& getNotifications() const { return mNotifications; }
    const std::string& getInspiredByLink() const { return mInspiredByLink; }
    const std::string& getCollectibleId() const { return mCollectibleId; }
    const StarSeed* getStar(int index) const;
    int getBobbingRowCount() const { return static_cast<int>(mBobbingRows.size()); }
    // The texture path the last layout load used (empty before enter).
    const std::string& getLayoutPath() const { return mLayoutPath; }

private:
    struct BobbingWidget
    {
        Orvel::Widget* widget = nullptr;
        Orvel::Vector2 base;
    };
    using BobbingRow = std::vector<BobbingWidget>;

    // Entering and the layout.
    std::string _chooseLayoutPath() const;
    void _onFinishedLoadingWidgets(void* result);
    void _buildSceneWidget();
    void _loadInspiredByShortFilm();
    void _playMusic();
    void _ensureSceneTexture();
    // The portal scene into the scene texture; with `withTexts`, the stars, the texts and buttons
    // above it and the clock too, so they show only inside the disc while it grows.
    void _renderPortalScene(bool withTexts);
    void _drawTextsAndStars();
    void _curveLoaded(void* parameters);
    void _ambientLoopLoaded(void* parameters);

    // Buttons.
    void _replayPressed();
    void _nextPressed();
    void _levelsPressed();
    void _goLevelList(const char* button);
    void _homePressed();
    void _rewindPressed();
    void _animationPressed();
    void _collectiblesPressed();
    void _inspiredByPressed();
    void _openInspiredByLink(bool connected);

    // Score display.
    void _updateWidgetsWithLoadedProperties(const Orvel::PropertyList& properties);
    void _readResultsProperties(const Orvel::PropertyList& properties);
    void _rateBonusStars();
    void _buildStars();
    void _arrangeLongTextLabels();
    void _showCollectiblePicture();
    void _buildNotifications();
    void _buildBobbingRows();
    void _updateStarsAndRows(float dt);
    void _addBounce(Orvel::ActionConcurrent& group, Orvel::Widget* widget, float amplitude, float duration);
    void _addSound(Orvel::ActionConcurrent& group, int soundGroup);
    void _fadeAmbientLoopOut();
    void _startMusicGroup(int group, bool force);

    // Helpers.
    Orvel::Widget* _widget(int id) const;
    Orvel::Widget_Label* _label(int id) const;
    void _setVisible(int id, bool visible);
    void _setWidgetManagerEnabled(bool enabled);
    void _sendAnalytics(const char* name, const Orvel::PropertyList& properties) const;
    Orvel::PropertyList _gameActionProperties(const char* action) const;
    Orvel::PropertyList _navigationProperties(const char* button, const char* toLocation) const;
    void _queueOnTrack(int track, void (Screen_ResultsPortal::*step)(void*));

    bool mUpdateEnabled = true;

    // Score fields.
    int mBonusTime = -1;
    int mStarsShown = 0;
    int mScoreForStars = 0;
    int mScoreForTime = 0;
    int mScoreForOverflow = 0;
    int mTotalScore = 0;
    int mTimeBonusOnClock = 0;
    int mOverflowDropCount = 0;
    bool mIsHighScore = false;
    bool mAllMaxed = false;
    Orvel::Widget* mNextStarIcon = nullptr;
    Orvel::Widget* mNextStarLabel = nullptr;
    int mNotificationIndex = 0;
    float mNotificationTimer = 0.0f;
    Orvel::Color mNotificationBaseColor = Orvel::Color::White;
    bool mKeepLastNotification = false;
    std::vector<std::string> mNotifications;
    bool mIsFirstCollectible = false;
    bool mIsFirstThreeStar = false;
    float mStars = 0.0f;
    std::vector<std::unique_ptr<StarSeed>> mStarObjects;
    // Each star's sprite 0 size at build time (what the per-frame scale is measured against).
    std::vector<Orvel::Vector2> mStarSizes;
    bool mGagFinished = false;
    bool mScoreShown = false;
    Orvel::SharedPtr<Orvel::Curve> mBounceCurve;
    Orvel::SharedPtr<Orvel::Curve> mBobCurve;
    float mBobPhase = 0.0f;
    std::vector<BobbingRow> mBobbingRows;
    float mSpinTime = 0.0f;

    std::string mCollectibleId;
    int mTimeUsed = -1;
    int mTimeRequired = -1;
    bool mIsLOTWResults = false;
    bool mIsBonusResults = false;
    Orvel::PropertyList mResultsProperties;
    bool mVisible = true;
    std::string mLayoutPath;
    bool mLayoutLoaded = false;
    bool mWantsSceneTexture = false;
    Orvel::SharedPtr<Orvel::Texture> mSceneTexture;
    Orvel::SharedPtr<FloatingPortal> mPortal;
    Orvel::SharedPtr<Orvel::Widget_Animation> mSceneWidget;
    bool mGagRunning = false;
    float mGagTime = 0.0f;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mAmbientLoop;
    bool mInspiredByLinkPending = false;
    // Frames since the portal scene was last drawn, while the disc is small over the level.
    static constexpr int kSceneRefreshOverWorld = 4;
    int mSceneFramesSkipped = 0;
    int mLastEndState = 0;
    bool mLostByChallengeRule = false;
    bool mExplainingLoss = false;
    std::string mInspiredByLink;

    // Social posting (ResultsSocialPosting): posts after a level and the share button's login.
    ResultsSocialPosting mSocial;
    void _postResultsToSocialNetwork();

    // Score reveal order (Screen_ResultsPortalScoreOrder.cpp): a gag shorter than the portal's
    // growth asks for the score before the play screen has handed it over; the reveal then waits
    // for the results instead of showing zeros that the arriving results wipe.
    bool _scoreRevealWaitsForResults();
    void _resultsArrived(bool revealWaiting, bool gagFinished);
    void _forgetResults();
    bool mResultsArrived = false;
    bool mScoreRevealPending = false;
};

} // namespace Dadez
