// Shared pieces of the pack, level-list and download screen tests: the built content tree and a
// copy of the seed database, the game's screen factory, a play flow that records analytics, a
// message recorder, stand-in screens for ids whose screens are built elsewhere, and frame helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ContentMount.h"
#include "Data/GameSettings.h"
#include "Data/PlayFlow.h"
#include "Data/PlayerDatabaseFixture.h"
#include "Flow/FlowTestSupport.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"
#include "support/GLTestContext.h"

namespace PackTest
{

inline const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

// Records analytics; hands play-screen starts to the navigation the game uses.
class RecordingFlow : public Dadez::PlayFlow
{
public:
    void goGame(const Orvel::PropertyList& properties) override { Dadez::ScreenSettings::goGame(properties); }
    void goChapterSelect() override { Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList()); }
    void goLevelSelect() override { Dadez::ScreenSettings::goLevelSelect(Orvel::PropertyList()); }
    // Keeps only the level file, noted before the navigation runs; the pack index is passed on but
    // not recorded.
    void goPreoff(int packIndex, const std::string& levelFile) override
    {
        preoffs.push_back(levelFile);
        Dadez::ScreenSettings::goPreoff(packIndex, levelFile);
    }
    void sendAnalyticsEvent(const std::string& name, const Orvel::PropertyList& parameters) override
    {
        events.emplace_back(name, parameters);
    }
    // Counts exact name matches over everything recorded so far, so a test can tell a single event
    // from a repeated one.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& event : events)
            n += event.first == name ? 1 : 0;
        return n;
    }
    std::vector<std::pair<std::string, Orvel::PropertyList>> events;
    std::vector<std::string> preoffs;
};

// A screen that only stands on the stack: for ids whose screens are not part of this test.
class StandInScreen : public Orvel::GameScreen
{
public:
    explicit StandInScreen(unsigned int id)
        : Orvel::GameScreen(id)
    {
    }
    void enter() override { }
    void exit() override { }
    void update(float, bool) override { }
    void draw(int) override { }
    bool consumesInput() override { return false; }
};

// Builds stand-ins for the listed ids before the game's factory is asked.
class StandInLoader
{
public:
    explicit StandInLoader(std::vector<unsigned int> ids)
        : mIds(std::move(ids))
    {
    }
    void build(void* parameters)
    {
        auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
        for (const unsigned int id : mIds)
            if (record->screenId == id)
                record->screen = new StandInScreen(id);
    }
    void registerWithScreenManager()
    {
        Orvel::ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &StandInLoader::build), 40);
    }
    // Lets the game's factory build this id again.
    void remove(unsigned int id) { mIds.erase(std::remove(mIds.begin(), mIds.end(), id), mIds.end()); }

private:
    std::vector<unsigned int> mIds;
};

class PackScreensFixture : public PlayerDatabaseFixture
{
protected:
    void SetUp() override
    {
        PlayerDatabaseFixture::SetUp();
        // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        ASSERT_TRUE(std::filesystem::exists(kContent + "/Dadez/Data/SN_WorldSelect_v2.xml")) << "build dadez_content";
        // The function-local static mounts the tree once per process; later tests reuse the stored
        // result.
        static const bool mounted = Dadez::mountContentTree(kContent);
        ASSERT_TRUE(mounted);
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
        mFactory.registerWithScreenManager();
        mStandIns.registerWithScreenManager();
        Dadez::GameSettings::playFlow = &mFlow;
        Dadez::GameSettings::musicOn = false;
        Dadez::GameSettings::currentLevelPackViewIndex = 0;
        // The device type and the dictionary are saved before they are overwritten, because
        // TearDown writes these copies back.
        mDeviceType = Orvel::PlatformManager::getInstancePtr()->mDeviceType;
        Orvel::PlatformManager::getInstancePtr()->mDeviceType = Orvel::PlatformManager::DT_PHONE;
        mDictionary = Orvel::TextManager::mDictionary;
        Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    }

    void TearDown() override
    {
        // The pops are committed and given an update of zero seconds before the reset, while mGL
        // and mFlow are still alive as members of the fixture.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
        Orvel::ScreenManager::reset();
        Dadez::PackScreens::resetClock();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
        Orvel::TextManager::mDictionary = mDictionary;
        Orvel::PlatformManager::getInstancePtr()->mDeviceType = mDeviceType;
        PlayerDatabaseFixture::TearDown();
    }

    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Orvel::ScreenManager::update(dt);
    }
    // Frames until no transition runs and no change waits.
    static void settle()
    {
        // Both conditions matter, since a change can wait while no transition runs. The cap of 400
        // steps of 0.05 s, 20 simulated seconds, ends the wait without failing the test, so
        // callers check the resulting screen themselves.
        for (int frame = 0;
             frame < 400 && (Orvel::ScreenManager::isTransitioning() || !Orvel::ScreenManager::mPrepList.empty());
             ++frame)
            Orvel::ScreenManager::update(0.05f);
        // Runs even when nothing was pending, so each settle advances time by at least 0.05 s.
        Orvel::ScreenManager::update(0.05f);
    }
    // Commits the push and updates with zero time, so no transition time passes; call settle
    // afterwards to let one finish.
    static void push(unsigned int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        Orvel::ScreenManager::pushScreen(id, properties);
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
    template <class Screen>
    static Screen* screen(unsigned int id)
    {
        // Null also means that the id is held by another class: SCREEN_GAME_STORY can be a
        // Screen_Game_Sandbox or a Screen_Game.
        return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
    }
    static std::vector<unsigned int> stackIds()
    {
        std::vector<unsigned int> list;
        for (const Orvel::GameScreen* s : Orvel::ScreenManager::mScreenStack)
            list.push_back(s->mScreenName);
        return list;
    }

    // Matches the 320 by 480 screen size set in SetUp. Declared first, it is destroyed after the
    // members below it.
    TestSupport::GLTestContext mGL{320, 480};
    Dadez::ScreenLoader mFactory;
    StandInLoader mStandIns{{Dadez::SCREEN_MAIN_MENU_V2, Dadez::SCREEN_COLLECTION, Dadez::SCREEN_ACHIEVEMENTS,
                             Dadez::SCREEN_DIALOGUE, Dadez::SCREEN_IAP_PROCESSING, Dadez::SCREEN_CHALLENGES,
                             Dadez::SCREEN_RESULTS_PORTAL, Dadez::SCREEN_VIDEO}};
    RecordingFlow mFlow;
    std::map<Orvel::Language, std::map<std::string, std::string>> mDictionary;
    // Starts as a phone so that TearDown has a defined value to restore if SetUp stops before
    // saving the real one.
    int32_t mDeviceType = Orvel::PlatformManager::DT_PHONE;
};

} // namespace PackTest
