// The main menu (526): the game's home screen. A row of pages swiped sideways (one story page per
// storyline, a shorts page and a cross-promotion page, in the order of the HubInfo table), the logo
// area to the left of the first page with props that reward finished packs, drifting clouds, a
// fixed HUD (settings, social, other apps, page arrows), the settings page below the pages with its
// seaweed and fish, and a first-load slide from the logo to the start page. It counts the player's
// daily visits, answers the platform messages that concern it and asks for a rating when due.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Camera;
class Curve;
class Widget_Group;
class Widget_ScrollableCamera;
} // namespace Orvel

namespace Dadez
{

class SeaweedStrand;

class Screen_MainMenu_v2 : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum SubscreenIdentifier
    {
        SUBSCREEN_DADEZ = 1000,
        SUBSCREEN_WOMPEL = 1001,
        SUBSCREEN_SHORTS = 1002,
        SUBSCREEN_CROSS_PROMOTION = 1003,
        SUBSCREEN_EXTRA_STORY = 1199,
    };
    enum ButtonTypes
    {
        BUTTONS_STORY = 1,
        BUTTONS_SHORTS = 2,
        BUTTONS_CROSS_PROMOTION = 3,
    };
    enum MenuState
    {
        MENU_STATE_PAGES = 0,
        MENU_STATE_SETTINGS_PAGE = 3,
        MENU_STATE_SETTINGS_OPENING = 5,
        MENU_STATE_FIRST_LOAD_HOLD = 6,
        MENU_STATE_FIRST_LOAD_SLIDE = 7,
    };
    enum WidgetIds
    {
        W_Back = 1,
        W_Settings = 2,
        W_OtherApps = 3,
        W_Social = 4,
        W_Tweet = 5,
        W_Developer = 7,
        W_Scroller = 16,
        W_PreviousPage = 30,
        W_NextPage = 31,
        W_Logo = 101,
        W_CharacterTapTemplate = 151,
        W_AnimationTemplate = 701,
        W_BackgroundTemplate = 751,
        W_PlayTemplate = 1016,
        W_MainCharacter = 1101,
        W_SecondCharacter = 1102,
        W_HudGroup = 1901,
        W_LogoGroup = 2001,
        W_WaterTiles = 2004,
        W_WaterTilesFar = 2005,
        W_Fish = 2022,
        W_LevelOfTheWeekText = 3401,
        W_LevelOfTheWeekButton = 3501,
        W_LevelOfTheWeekDecoration = 3502,
        W_LayerCover = 3999,
        W_FirstLoadCover = 4000,
        W_FirstProp = 4400,
        W_LastProp = 4450,
        W_FirstCloud = 4451,
        W_CrossPromotion = 4356,
        W_FirstBurstStar = 4500,
        W_HiddenLevel = 9999,
        W_DeveloperScript = 99998,
        W_DeveloperAnimationTest = 99999,
    };
    static constexpr int kCloudCount = 15;
    static constexpr int kTrackCount = 8;
    static constexpr int kHintTrack = 1;
    static constexpr int kSlideTrack = 3;
    static constexpr int kPropTrack = 5;
    static constexpr int kStarTrack = 6;
    static constexpr float kTapCooldown = 2.5f;
    static constexpr float kStrandStep = 0.03f;

    static const Orvel::Vector2 DADEZ_OFFSET;
    static const Orvel::Vector2 WOMPEL_OFFSET;
    static const Orvel::Vector2 SCREEN_CAMERA_RIGHT_EDGE_OFFSET;
    static const Orvel::Vector2 SCREEN_CAMERA_LEFT_EDGE;

    Screen_MainMenu_v2();
    ~Screen_MainMenu_v2() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override { }
    void beingStacked() override;
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    // The store of other apps was opened since the last update: the sound stays paused on return.
    bool storeOpened() const { return mStoreOpened; }
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& parameters) override;
    void touchDown(int fingerId, Orvel::Vector2 position) override;
    void touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous) override;
    void touchUp(int fingerId, Orvel::Vector2 position) override;
    // Asks whether to leave the game (Screen_MainMenu_v2Quit.cpp).
    void backKeyPressed() override;
    static constexpr int kQuitPromptDialogue = 526001;
    void notifyTransitionPhaseChange(unsigned phase) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // Also called by the shell for a level-of-the-week link.
    void onLOTWButtonHit();

    // ---- Read by the tests and the shell ----
    int state() const { return mState; }
    int currentPage() const { return mCurrentPage; }
    int snappedPage() const { return mSnappedPage; }
    int pageCount() const { return mPageCount; }
    bool widgetsLoaded() const { return mWidgetsLoaded; }
    Orvel::Camera* camera() const { return mCamera; }
    Orvel::Widget_ScrollableCamera* scroller() const { return mScroller; }
    Orvel::WidgetManager* widgets() const { return mWidgetMgr; }
    int pendingButton() const { return mPendingButton; }
    int timeUntilLevelChange() const { return mTimeUntilLevelChange; }
    std::vector<std::unique_ptr<SeaweedStrand>>& strands(int list)
    {
        return list == 1 ? mSeaweedStrands1 : mSeaweedStrands2;
    }

private:
    // Construction and pages.
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _buildLogoGroup();
    void _buildPages();
    void _buildHud();
    void _startPage();
    void _readSoundSettings();
    Orvel::Widget_Group* _makePageGroup(int identifier, int index, const std::string& title, const std::string& frame,
                                        const std::string& link);
    void _createUIStorySubscreen(Orvel::Widget_Group* group, int page, const std::string& title,
                                 const std::string& frame);
    void _createCharacter(Orvel::Widget_Group* group, int page, int index);
    void _createShortsSubscreen(Orvel::Widget_Group* group);
    void _createCrossPromotionSubscreen(Orvel::Widget_Group* group);
    void _createButtons(int type, int index, Orvel::Widget_Group* group);
    // Story pages in short (landscape) views: keeps the title clear of the character.
    void _fitStoryPageToView(int page);
    void _logoTextureExistsCallback(void* result);
    void _setGameLogoForLanguage();
    void _adjustTextureSize(Orvel::Widget* label);
    void _initializeCloudSpeeds();
    void _playMusicForCurrentScreen();
    int _getSubscreenIDForCurrentIndex() const;
    void _buildLOWScreen();
    Orvel::Widget* _addClone(Orvel::Widget* clone, Orvel::Widget_Group* group, int priority);
    void _hide(int id);
    std::string _location() const;
    void _navigationEvent(const std::string& button, const std::string& from, const std::string& to);

    // Per frame.
    void _updatePages(float dt);
    void _updateClouds(float dt);
    void _updateLogoScroll();
    void _updateSettingScreenAnimation(float dt);
    void _updateFirstLoadSlide();
    void _queueSwipeHint();
    void _loadSlideFinished(void*);

    // Touches and buttons.
    bool _touchesAccepted() const;
    Orvel::Vector2 _toWorld(Orvel::Vector2 position) const;
    void _playStory(int storyline);
    void _characterTapped(int widgetId);
    void _handlePropTapped(int propId);
    void _starBurst();
    void _goLOTW(const std::string& location);
    void _lotwButtonTouch(Orvel::FocusEvent event);

    // Daily visits and pack props.
    void _checkLevelPackProps();
    void _checkDailyDose();
    void _updateDailyDose(const std::string& date, const std::string& day);
    void _setupDailyDose(const std::string& date, const std::string& day);
    void _reportDailyDose();

    // Platform messages and prompts.
    void _onConnectionStatus(bool connected, bool& consumed);
    void _notifyNetworkConnectionTest(bool connected);
    void _checkRatePrompt();
    void _handleButtonAfterConnectionTestSuccess();
    void _rebuildTextLabelForStoryLine(int storyline);
    void _onDialogueAnswer(int id, bool accepted, bool& consumed);
    // The quit prompt's answer; false for another dialogue's.
    bool _onQuitAnswer(int id, bool accepted);
    bool mQuitPromptOpen = false;

    Orvel::Widget_ScrollableCamera* mScroller = nullptr;
    Orvel::ActionTimeline mTimeline;
    bool mShowLevelOfTheWeekFirst = false;
    bool mLevelOfTheWeekCatalogRequested = false;
    int mTimeUntilLevelChange = 0;
    bool mFirstPlay = false;
    int mPageCount = 0;
    Orvel::Camera* mCamera = nullptr;
    Orvel::Vector2 mCameraHome;
    Orvel::Vector2 mCameraSize;
    int mCurrentPage = 0;
    int mSnappedPage = 0;
    int mReportedPage = -1;
    int mCurrentSubscreen = SUBSCREEN_DADEZ;
    float mElapsed = 0.0f;
    bool mUncovered = true;
    bool mStartupRequestsSent = false;
    int mState = MENU_STATE_PAGES;
    Orvel::SharedPtr<Orvel::Curve> mBounceCurve;
    std::vector<std::unique_ptr<SeaweedStrand>> mSeaweedStrands1;
    std::vector<std::unique_ptr<SeaweedStrand>> mSeaweedStrands2;
    Orvel::Vector2 mFishBase;
    float mFishLastSway = 1.0f;
    float mTapCooldown = 0.0f;
    bool mFirstLoad = false;
    bool mFirstLoadReady = true;
    bool mLoadedFromSettings = false;
    std::vector<int> mPageSubscreens;
    bool mWidgetsLoaded = false;
    std::string mShortsLink;
    std::string mCrossPromotionLink;
    float mIdleTimer = 0.0f;
    bool mSeenWompelPage = false;
    float mSlideCameraX = 0.0f;
    std::vector<float> mCloudSpeeds;
    Orvel::Vector2 mLogoScale;
    bool mLevelOfTheWeekPending = false;
    bool mReferralStorePending = false;
    // Raised when the store of other apps was just opened; lowered by the next update.
    bool mStoreOpened = false;
    int mPendingButton = -1;
};

} // namespace Dadez
