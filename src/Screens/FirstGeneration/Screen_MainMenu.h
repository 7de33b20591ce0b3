// The first-generation main menu (525). Pushed with "FirstLoad" it is also the start-up loader: it
// shows its layout with a progress bar and runs eight load steps, one call per frame (database update,
// texture atlases, achievements from the database, the notices, fonts, fluid textures, sounds, outro),
// and becomes the menu when the last step ends: the menu slides in from the side, then the settings
// row rises. Pushed without it, it is the menu at once. Play leads on to the hub (to the pack chooser
// while the factory builds no hub), settings to the settings page; developer buttons are hidden.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class SoundEffectInstance;
}

namespace Dadez
{

class Screen_MainMenu : public QelmScreen, public Orvel::MessageReceiver
{
public:
    // What each load step is handed: the progress so far (the step adds to it) and whether the step
    // has done its last piece of work.
    struct LoadStepRecord
    {
        int progress = 0;
        bool done = false;
    };
    struct AtlasEntry
    {
        const char* path;
        bool reacquire;
    };

    static constexpr const char* kLayout = "/Dadez/Data/SN_MainMenu.xml";
    static constexpr const char* kUIAtlas = "/Dadez/Textures/ui_atlas.imagelist";
    static constexpr const char* kHolidayTexture = "KQV_LoadingMain4.webp";
    static constexpr int kAtlasCount = 9;
    static const std::array<AtlasEntry, kAtlasCount> mAtlasesToLoad;
    static constexpr int mAtlasesToLoadCount = kAtlasCount;
    static constexpr int kOutroAlphaStep = 32;
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kSettingsRowLowering = 1.15f;
    static constexpr float kIntroStartShare = -0.2355f;
    static constexpr int kLastBaseWidget = 401;

    enum WidgetIds
    {
        W_LoadingArt = 10,
        W_LoadingExtra = 11,
        W_IntroReference = 20,
        W_ProgressBar = 60,
        W_Logo = 100,
        W_Play = 200,
        W_MoreGames = 201,
        W_Settings = 202,
        W_Social = 210,
        W_ShortMessages = 211,
        W_DeveloperAnimationTest = 220,
        W_DeveloperAchievementsTest = 221,
        W_HolidayButton = 310,
        W_HolidayTextureSource = 500,
        W_HolidayArt = 1000,
    };

    // Process-wide state of the load, shared by every instance.
    static int mCurrentAtlas;
    static int mLoadingAlpha;
    static int mNumUpdateSteps;
    static bool mGotNumUpdateSteps;
    static bool mFirstLoadWidgets;
    // Puts the process-wide load state back as it is at start (tests).
    static void resetLoadState();

    Screen_MainMenu();
    ~Screen_MainMenu() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // True while the named event of table TimebasedEventInfo runs (both ends inclusive).
    static bool isTimebasedEvent(const std::string& eventName);

    // Read back by tests.
    bool isFirstLoad() const { return mFirstLoad; }
    bool isLoaded() const { return mLoaded; }
    size_t currentStep() const { return mCurrentStep; }
    size_t stepCount() const { return mLoadSteps.size(); }
    int progressCount() const { return mProgressCount; }
    int progressTotal() const { return mProgressTotal; }
    bool introRunning() const { return mIntroDuration > 0.0f; }
    bool introFinished() const { return mIntroFinished; }
    bool settingsRowStarted() const { return mSettingsRowStarted; }
    float introStartOffset() const { return mIntroStartOffset; }
    float introEndOffset() const { return mIntroEndOffset; }
    Orvel::Vector2 basePosition(int widgetId) const;

private:
    void _addStep(void (Screen_MainMenu::*step)(void*));
    void _updateDatabase(void* record);
    void _loadAtlases(void* record);
    void _atlasLoaded(void* result);
    void _loadAchievementsFromDB(void* record);
    void _loadAchievements(void* record);
    void _loadFonts(void* record);
    void _loadFluidTextures(void* record);
    void _loadSounds(void* record);
    void _loadOutro(void* record);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _offsetWidgets(const Orvel::Vector2& offset);
    void _offsetFBSettingsWidgets();
    void _goEnter();
    void _startIntro();
    void _prepareTransitionToNextScreen();
    void _fileExistsCallback(void* result);
    void _gotSE(void* result);
    void _loadPreferredLanguage();
    void _holidayLoadingArt();
    void _holidayLook();
    void _makeHolidayArt();
    void _animationTail(float dt);
    void _sendNavigation(const char* button);
    void _stopTitleSound();
    float _measureIntroEndOffset() const;

    // Loading.
    bool mFirstLoad = false;
    bool mLoaded = false;
    std::vector<Orvel::SharedPtr<Orvel::Callback>> mLoadSteps;
    size_t mCurrentStep = 0;
    int mProgressCount = 0;
    int mProgressTotal = 0;
    int mFadeTotal = 0;

    // The running menu.
    std::map<Orvel::Widget*, Orvel::Vector2> mBasePositions;
    float mIntroStartOffset = 0.0f;
    float mIntroEndOffset = 0.0f;
    bool mIntroEndOffsetMeasured = false;
    Orvel::Vector2 mIntroFrom;
    Orvel::Vector2 mIntroTo;
    float mIntroElapsed = 0.0f;
    float mIntroDuration = 0.0f;
    bool mIntroFinished = false;
    float mSettingsRowStartY = 0.0f;
    float mSettingsRowEndY = 0.0f;
    float mSettingsRowElapsed = 0.0f;
    float mSettingsRowDuration = 0.0f;
    bool mSettingsRowStarted = false;
    bool mContentAsked = false;
    bool mStoreRequested = false;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mTitleSound;
    bool mResumeTitleSound = false;
};

} // namespace Dadez
