// The start-up loading screen (547): the first screen of every run. It brings the game from a bare
// engine to a playable state in nine load steps, one step call per frame, while a progress bar fills:
// the player database (one update script per frame, then it opens), the texture atlases (one per
// frame), the achievements, the notices, the stored language, the fonts, the fluid textures, the
// sounds and a fade of the bar. Then it replaces the stack with the main menu and asks the shell to
// start the cloud synchronisation.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class Widget_ProgressBar;
}

namespace Dadez
{

class Screen_Loading : public QelmScreen, public Orvel::MessageReceiver
{
public:
    // What each load step is handed: the progress so far (the step adds to it) and whether the step
    // has done its last piece of work.
    struct LoadStepRecord
    {
        int progress = 0;
        bool finished = false;
    };
    struct AtlasEntry
    {
        const char* path;
        bool preloadTexture;
    };
    static constexpr int kAtlasCount = 11;
    static const std::array<AtlasEntry, kAtlasCount> mAtlasesToLoad;
    static constexpr const char* kLayout = "/Dadez/Data/SN_Loading.xml";
    static constexpr int kProgressBarId = 1;
    static constexpr int kOutroAlphaStep = 32;

    Screen_Loading();

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void regainedTop() override { }
    void backKeyPressed() override { }

    // Read back by tests and the shell.
    int progress() const { return mProgress; }
    int progressTotal() const { return mProgressTotal; }
    bool doneLoading() const { return mDoneLoading; }
    size_t currentStep() const { return mCurrentStep; }
    size_t stepCount() const { return mLoadSteps.size(); }
    int loadingAlpha() const { return mLoadingAlpha; }
    Orvel::Widget_ProgressBar* progressBar() const { return mProgressBar; }

    // Goes on from the loading screen to the main menu on its first-load path. Always true.
    static bool goNextScreen();

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _addStep(void (Screen_Loading::*step)(void*));

    void _updateDatabase(void* record);
    void _loadAtlases(void* record);
    void _atlasLoaded(void* result);
    void _loadAchievementsFromDB(void* record);
    void _loadAchievements(void* record);
    void _updateLanguage(void* record);
    void _loadFonts(void* record);
    void _loadFluidTextures(void* record);
    void _loadSounds(void* record);
    void _loadOutro(void* record);
    // Reads the stored promotion and theme suffixes; runs once the player database is open.
    static void _doPromoAndThemeCheck();
    void _setUpVoiceController();

    std::vector<Orvel::SharedPtr<Orvel::Callback>> mLoadSteps;
    size_t mCurrentStep = 0;
    int mProgress = 0;
    int mProgressTotal = 0;
    Orvel::Widget_ProgressBar* mProgressBar = nullptr;
    bool mDoneLoading = false;
    int mCurrentAtlas = 0;
    int mLoadingAlpha = 255;
    int mNumUpdateSteps = 0;
    bool mGotNumUpdateSteps = false;
    bool mFontsReloaded = false;
    bool mVoicesSetUp = false;
};

} // namespace Dadez
