// Shared set-up of the results-side tests: a headless GL context the size of the design screen, the
// built content tree mounted, a copy of the seed player database, a stand-in play screen that records
// what the results side asks of it, and the hooks of the results code put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Data/GameSettings.h"
#include "Flow/PortalSettings.h"
#include "Graphics/GraphicsTestSupport.h"
#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"
#include "Screens/Results/ResultsLinks.h"
#include "Screens/Results/ResultsPlayHost.h"
#include "Screens/Results/WaterMeter.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/SoundManager.h"

namespace ResultsTest
{

// The GL context, the viewport, ScreenCoord::sScreenSize and the test projection all take this
// pair, so one design unit covers one pixel and a test can read the picture back at layout
// coordinates.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 480;

// The story play screen as the results side sees it.
class RecordingPlayHost : public Dadez::ResultsPlayHost
{
public:
    // The arguments are dropped: a test can check that the results side called, and in what order,
    // but not with which flags.
    void nextLevel(bool, bool) override { calls.push_back("nextLevel"); }
    void replayLevel(bool) override { calls.push_back("replayLevel"); }
    void setEnabledPauseAndReset(bool enabled) override { pauseAndResetEnabled = enabled; }
    void setIsDrawPause(bool paused) override { drawPaused = paused; }
    void unloadLevel() override { calls.push_back("unloadLevel"); }
    bool isBonusLevel() const override { return false; }
    bool isGamePreset(int preset) const override { return preset == 0; }
    bool isWorldLoaded() const override { return worldLoaded; }
    void clearGameOver() override { calls.push_back("clearGameOver"); }
    void updateLevelResultsScreen() override { calls.push_back("updateLevelResultsScreen"); }
    void updateDatabase(bool) override { calls.push_back("updateDatabase"); }
    void checkAchievements() override { calls.push_back("checkAchievements"); }
    Orvel::PropertyList getLevelResultsProperties() override { return Orvel::PropertyList(); }
    void setPortalButtonPosition(const Orvel::Vector2& point) override { portalButton = point; }
    bool isSpaceEnvironment() const override { return space; }

    std::vector<std::string> calls;
    // This flag and drawPaused start true, so a call passing false shows as a change while a call
    // passing true leaves no trace.
    bool pauseAndResetEnabled = true;
    bool drawPaused = true;
    bool worldLoaded = true;
    bool space = false;
    Orvel::Vector2 portalButton{-1.0f, -1.0f};
};

// The game screens' projection over the whole design screen (y down) with their blending.
inline void loadScreenProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, float(kScreenWidth), float(kScreenHeight), 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The projection keeps depths 0.1 to 1.0. Flat geometry drawn at z = 0 would sit at depth 0
    // and be clipped; the shift puts it at 0.11, just behind the near plane.
    glTranslatef(0.0f, 0.0f, -0.11f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

class ResultsFixture : public ::testing::Test
{
protected:
    static constexpr int kDatabaseKey = 1000;

    // An ASSERT that fails here skips the test body, but GoogleTest still runs TearDown. The
    // context comes first because the graphics calls below need one.
    void SetUp() override
    {
        mContext = std::make_unique<TestSupport::GLTestContext>(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        ASSERT_TRUE(GraphicsTest::mountBuiltContent());
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        GraphicsTest::useTablet();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kScreenWidth), float(kScreenHeight));
        Orvel::GraphicsGL::setViewport(0, 0, kScreenWidth, kScreenHeight);
        Orvel::ScreenManager::reset();
        Dadez::PortalSettings::replaceInstance(
            std::make_unique<Dadez::PortalSettings>(Orvel::FileManager::getInstancePtr()));
        const std::string seed = std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Data/danto.db";
        ASSERT_TRUE(std::filesystem::exists(seed));
        // Each test writes to its own copy, so the built seed stays as it was and no test sees
        // another's rows. copy_file throws if the target exists, so mDir must not already hold a
        // danto.db.
        std::filesystem::copy_file(seed, mDir / "danto.db");
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mDir / "danto.db", kDatabaseKey));
        Dadez::GameSettings::currentLevelPackName = "LP_LEMONS";
        Dadez::GameSettings::currentLevelIndex = 0;
        Dadez::GameSettings::currentLevelName = "dig_down";
        Dadez::GameSettings::currentStoryline = 1000;
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::currentLevelIsSecret = false;
        // The hook gets the address of a fixture member, which dies with the fixture, so TearDown
        // has to take it out again.
        Dadez::ResultsPlayHost::installForTests(&host);
    }

    void TearDown() override
    {
        Orvel::ScreenManager::reset();
        Dadez::ResultsPlayHost::installForTests(nullptr);
        // A test may have installed an effects object that was local to its body and is already
        // destroyed by now; clearing the hook keeps later code from reaching it.
        Dadez::MeterLevelEffects::install(nullptr);
        Dadez::ResultsLinks::setOpener({});
        Orvel::DatabaseManager::closeDatabase(kDatabaseKey);
        Dadez::GameSettings::resetPlayState();
        Orvel::SoundManager::teardown();
        TestSupport::restoreDefaultDevice();
        Orvel::TextureManager::getManager()->resetForNewContext();
        // Released last, so the texture manager's reset above still runs while the context exists.
        mContext.reset();
    }

    // ASSERT_TRUE returns from this helper, not from the calling test: a failed statement is
    // reported with its SQL, and the test body goes on.
    static void exec(const std::string& sql)
    {
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kDatabaseKey, sql)) << sql;
    }

    FilesTest::TempDir mDir;
    std::unique_ptr<TestSupport::GLTestContext> mContext;
    RecordingPlayHost host;
};

} // namespace ResultsTest
