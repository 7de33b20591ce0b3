// Screens and a game root for the screen-management tests: every call a screen receives is written to
// one shared journal, so a test can check the order of events across screens and updates.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OrvelGame.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

namespace ScreenTests
{

using Journal = std::vector<std::string>;

// A screen that journals every call as "<id>:<call>" and can be told to consume input or not.
class JournalScreen : public Orvel::GameScreen
{
public:
    JournalScreen(unsigned int id, Journal& journal)
        : GameScreen(id)
        , mJournal(journal)
    {
    }
    ~JournalScreen() override { note("deleted"); }

    void enter() override { note("enter"); }
    void exit() override { note("exit"); }
    void update(float, bool isTop) override { note(isTop ? "update(top)" : "update"); }
    void draw(int layer) override { note("draw" + std::to_string(layer)); }
    void loading(float dt) override
    {
        note("loading");
        GameScreen::loading(dt);
    }
    void beingStacked() override { note("beingStacked"); }
    void regainedTop() override { note("regainedTop"); }
    void recreateGraphicsContext() override { note("recreateGraphicsContext"); }
    void loadPropertyList(const Orvel::PropertyList& parameters) override
    {
        note("loadPropertyList");
        mParameters = parameters;
    }
    void touchDown(int, Orvel::Vector2 position) override
    {
        note("touchDown");
        mLastTouch = position;
    }
    void touchMoved(int, Orvel::Vector2, Orvel::Vector2) override { note("touchMoved"); }
    void touchUp(int, Orvel::Vector2) override { note("touchUp"); }
    void backKeyPressed() override { note("backKeyPressed"); }
    void accelerometerChanged(float, float, float) override { note("accelerometer"); }
    bool consumesInput() override { return mConsumesInput; }
    void notifyTransitionPhaseChange(unsigned int phase) override { note("phase" + std::to_string(phase)); }

    void note(const std::string& what) { mJournal.push_back(std::to_string(mScreenName) + ":" + what); }

    Journal& mJournal;
    bool mConsumesInput = true;
    Orvel::PropertyList mParameters;
    Orvel::Vector2 mLastTouch;
};

// Registers a factory that builds JournalScreens for the given ids (every id when the list is empty),
// and resets the screen manager before and after each test.
class ScreenManagerFixture
{
public:
    ScreenManagerFixture() { Orvel::ScreenManager::reset(); }
    ~ScreenManagerFixture() { Orvel::ScreenManager::reset(); }

    void registerFactory(std::vector<unsigned int> ids = {});

    // The calls journalled since the last take, then forgets them.
    Journal take()
    {
        Journal taken;
        taken.swap(mJournal);
        return taken;
    }

    // Screens made by the factory get their flags from this hook before they are returned.
    std::function<void(JournalScreen&)> mConfigure;
    Journal mJournal;
};

// A game root whose platform operations do nothing; the loading thread makes the given context
// current, loads the screen and releases the context.
class TestGame : public Orvel::OrvelGame
{
public:
    void initialize() override { }
    void update(float dt) override { Orvel::ScreenManager::update(dt); }
    void draw() override { Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL); }
    void onRelaunch() override { }
    void onActivated() override { }
    void loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties) override;
    void sendAnalyticsEvent(const char*, Orvel::PropertyList) override { }
    void launchReferralStore() override { }
    void authenticatePlayerWithPlatform() override { }
    void showPlatformAchievementsView() override { }
    void sendAchievementToServer(const Orvel::PropertyList& properties) override
    {
        mAchievements.push_back(properties);
    }
    int getDatabaseVersion(int, const std::string&) const override { return -1; }
    void onDatabaseUpdatingComplete() override { }
    void revertDatabaseVersion(int, int) override { }
    void showAds(int) override { }
    void hideAds(int) override { }
    void hideAds() override { }
    std::uint32_t getFreeMemory() override { return 0; }
    std::uint32_t getMemoryUsedByGame() override { return 0; }
    std::uint32_t getFPS() override { return 60; }
    void cloudSync() override { }
    void openURL(const std::string&, bool) override { }

    // Run on the loading thread around the screen's load: make the loading context current and release it.
    std::function<void()> mBeforeLoad;
    std::function<void()> mAfterLoad;
    std::vector<Orvel::PropertyList> mAchievements;
};

} // namespace ScreenTests
