// Shared pieces of the play-screen tests: a results screen stand-in (531) that records what the
// play screen tells it and, like the floating portal, writes a won level's results once the play
// screen reports the win; and a fixture that plays a level of the built content tree through the
// screen manager (no loading thread: without a game root the play screen loads in place), with the
// stand-in or, when `mStandInResults` is cleared, the game's own results screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentMount.h"
#include "Graphics/Textures/Texture.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabaseFixture.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Widgets/Widget.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "World/World.h"
#include "support/GLTestContext.h"

namespace PlayTest
{

class StandInResults : public Orvel::GameScreen, public Dadez::ResultsPortalLink
{
public:
    StandInResults()
        : Orvel::GameScreen(Dadez::SCREEN_RESULTS_PORTAL)
    {
    }
    void enter() override { }
    void exit() override { }
    void draw(int) override { }
    bool consumesInput() override { return false; }
    void update(float, bool) override
    {
        auto* play
            = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
        if (play == nullptr || mWrote || !play->isGameOver() || play->getWorld() == nullptr)
            return;
        if (play->getWorld()->mGameState && play->getWorld()->mGameState->isGameWon())
        {
            mWrote = true;
            play->updateLevelResultsScreen();
        }
    }

    void gameEnded(int state) override { mEndStates.push_back(state); }
    void lostByChallengeRule() override { ++mChallengeRuleLosses; }
    void addFluidToMeter(bool success) override
    {
        mMeterDrops += success ? 0 : 1;
        mGoodDrops += success ? 1 : 0;
    }
    void resetAfterLevelSkip() override { ++mResets; }
    void setPortalToWorld(bool) override { }
    void setPortalScreenPositions(const Orvel::Vector2&, float, const Orvel::Vector2&) override { ++mPlacements; }
    Orvel::Vector2 screenClampWorldPosition(const Orvel::Vector2& position, float) override { return position; }
    void drawFloatingPortal() override { }
    void updateUI(const Orvel::PropertyList& results) override
    {
        mResults = results;
        ++mResultUpdates;
    }
    void gotCollectibleAfterLevelComplete(const std::string&) override { }
    void startSkeletonTapAnimation() override { }
    void clearFlowTrack() override { }

    std::vector<int> mEndStates;
    int mChallengeRuleLosses = 0; // losses explained as a broken challenge rule
    int mMeterDrops = 0;
    int mGoodDrops = 0; // drops the goal door accepted
    int mResets = 0;
    int mPlacements = 0;
    int mResultUpdates = 0;
    bool mWrote = false;
    Orvel::PropertyList mResults;
};

// Builds the stand-in for 531; asked before the game's factory (key 50), which builds the real one.
class StandInResultsLoader
{
public:
    void build(void* parameters)
    {
        auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
        if (record->screenId == Dadez::SCREEN_RESULTS_PORTAL)
            record->screen = new StandInResults();
    }
    void registerWithScreenManager()
    {
        Orvel::ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &StandInResultsLoader::build), 40);
    }
};

inline const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";
// The first pack in its order (the seed database must list the same: FirstPackPlayThroughTest).
inline const std::vector<std::string> kFirstPack
    = {"first_steps", "deep_dig",  "side_tunnel", "hidden_pool", "acid_neighbour", "acid_around", "cloud_burst",
       "cloud_bowl",  "two_bowls", "acid_pocket", "steam_rise",  "switch_spout",   "door_gate"};
inline const char* const kFirstDig = "/Dadez/Levels/first_dig";

// The canyon pack's built tree (ContentPacks/canyon/Content) mounted below the shipped content, as
// the shell mounts a downloaded pack: once a process, whichever test asks first.
inline bool mountCanyonPack(const std::string& packContent)
{
    if (!std::filesystem::exists(packContent + "/Dadez/Levels/canyon_drop.png"))
        return false;
    static const bool mounted = [&packContent]
    {
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mFileMapper.discoverFilesOnDisk(packContent);
        files->mDefaultHandler->addBasePath(packContent, 49);
        files->updateFileMapper();
        return true;
    }();
    return mounted;
}

// The file a texture was loaded from, for messages.
inline std::string fileOf(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return texture ? texture->getFileName() : std::string("<none>");
}

// The play screen on a level of the built content tree, over a copy of the seed database that
// holds a row for the first dig level in the hidden workshop pack (beside the test-sized levels).
class PlayScreenFixture : public PlayerDatabaseFixture
{
protected:
    void SetUp() override
    {
        PlayerDatabaseFixture::SetUp();
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        ASSERT_TRUE(std::filesystem::exists(kContent + "/Dadez/Levels/first_dig.png")) << "build dadez_content";
        static const bool mounted = Dadez::mountContentTree(kContent);
        ASSERT_TRUE(mounted);
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES "
             "(50, 'first_dig', '/Dadez/Levels/first_dig', 'LP_WORKSHOP', 1, 30, 0, 1)");
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
        mFactory.registerWithScreenManager();
        if (mStandInResults)
            mResultsLoader.registerWithScreenManager();
        Dadez::GameSettings::currentLevelPackName = "LP_WORKSHOP";
        Dadez::GameSettings::currentLevelPackIndex = 0;
        Dadez::GameSettings::currentLevelIndex = 1;
        Dadez::GameSettings::currentLevelName = "first_dig";
        Dadez::GameSettings::musicOn = false;
    }

    // The game's own results screen, when it stands (mStandInResults cleared).
    static Dadez::Screen_ResultsPortal* realResults()
    {
        return dynamic_cast<Dadez::Screen_ResultsPortal*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }

    // The level played next is the story level `name` of `pack`, whatever kind of level the process
    // played before; `index` is its place in the pack, when the test needs one.
    static void chooseStoryLevel(const std::string& pack, const std::string& name,
                                 std::optional<int> index = std::nullopt)
    {
        Dadez::GameSettings::currentLevelPackName = pack;
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsSecret = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::currentLevelIsSandbox = false;
        Dadez::GameSettings::currentLevelName = name;
        if (index)
            Dadez::GameSettings::currentLevelIndex = *index;
    }

    // The first pack's level `name` as its story level.
    static void chooseFirstPackLevel(const std::string& name)
    {
        const auto at = std::find(kFirstPack.begin(), kFirstPack.end(), name);
        chooseStoryLevel("LP_LEMONS", name, static_cast<int>(at - kFirstPack.begin()));
    }

    // Pops every screen (the play screen flushes its counters as it goes).
    static void leave()
    {
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }

    void TearDown() override
    {
        leave();
        Orvel::ScreenManager::reset();
        PlayerDatabaseFixture::TearDown();
    }

    // Pushes the story play screen on a level and runs frames until it is ready.
    Dadez::Screen_Game* play(const std::string& levelFile)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("Level", Orvel::Property(levelFile + ".png"));
        properties.setValueForKey("CameraSize", Orvel::Property(Orvel::Vector2(64.0f, 96.0f)));
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_GAME_STORY, properties);
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
        for (int frame = 0; frame < 10 && !ready(); ++frame)
            frames(1);
        return screen();
    }

    static Dadez::Screen_Game* screen()
    {
        return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    }
    static StandInResults* results()
    {
        return dynamic_cast<StandInResults*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }
    static bool ready() { return screen() != nullptr && screen()->finishedLoading(); }
    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Orvel::ScreenManager::update(dt);
    }

    // A finger down on the middle of a widget that sits in view units, and up there a few frames later.
    static void tapWidget(const Orvel::Widget& widget)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        const Orvel::Vector2 at = (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
        const Orvel::Vector2 fraction(at.x / size.x, at.y / size.y);
        Orvel::ScreenManager::touchDown(0, fraction);
        frames(2);
        Orvel::ScreenManager::touchUp(0, fraction);
        frames(1);
    }

    // A finger stroke over map cells of the level, through the screen manager's touch entry points.
    static void stroke(Dadez::GridCell from, Dadez::GridCell to, int finger)
    {
        Dadez::Screen_Game* game = screen();
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        auto fraction = [&](Dadez::GridCell cell)
        {
            const Orvel::Vector2 world = game->getWorld()->getGrid()->getCellPos(cell);
            const Orvel::Vector2 point = game->worldToScreen(world);
            return Orvel::Vector2(point.x / size.x, point.y / size.y);
        };
        Orvel::Vector2 at = fraction(from);
        Orvel::ScreenManager::touchDown(finger, at);
        frames(1);
        const int steps = std::max(std::abs(to.column - from.column), std::abs(to.row - from.row));
        for (int i = 1; i <= steps; ++i)
        {
            const Dadez::GridCell cell(from.column + (to.column - from.column) * i / steps,
                                       from.row + (to.row - from.row) * i / steps);
            const Orvel::Vector2 next = fraction(cell);
            Orvel::ScreenManager::touchMoved(finger, next, at);
            at = next;
            frames(1);
        }
        Orvel::ScreenManager::touchUp(finger, at);
        frames(1);
    }

    TestSupport::GLTestContext mGL{320, 480};
    Dadez::ScreenLoader mFactory;
    StandInResultsLoader mResultsLoader;
    // Real results: a fixture that clears this before SetUp gets the game's results screen (531).
    bool mStandInResults = true;
};

} // namespace PlayTest
