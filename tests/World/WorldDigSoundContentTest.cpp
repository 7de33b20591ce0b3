// Digging and rain are heard with the game's own sounds: over the built content tree's sound list,
// a tap on dirt mixes the tap sound, a drag through dirt mixes the dig loop until the finger stops
// cutting, and the rain loop sounds when played, through the stand-in audio system's manual mixer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Audio/StandInAudioSystem.h"
#include "Graphics/GraphicsTestSupport.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ToneWav.h"
#include "World/WorldHarness.h"
#include "World/WorldSoundLog.h"

namespace
{

using Dadez::WorldSoundRequest;
using TestSupport::WorldHarness;
using TestSupport::WorldSoundLog;

constexpr int kRate = 16000;
constexpr float kHeard = 0.01f;

class WorldDigSoundContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The built content is mounted once for the whole program (other tests read it too).
        if (!GraphicsTest::mountBuiltContent())
            GTEST_SKIP() << "build the dadez_content target first";
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        mSound = Orvel::SoundManager::getInstancePtr();
        ASSERT_TRUE(mSound->init("/Dadez/Audio/sounds.xml", kRate));
        mKit = static_cast<Dadez::StandInAudioSystem*>(mSound->getAudioSystem());
        std::vector<std::string> rows(20, std::string(30, 'd'));
        for (size_t r = 14; r < rows.size(); ++r)
            rows[r] = std::string(30, 'r');
        mHarness = std::make_unique<WorldHarness>();
        mHarness->map(rows);
        ASSERT_TRUE(mHarness->load());
    }

    void TearDown() override
    {
        mHarness.reset();
        Orvel::SoundManager::teardown();
        Orvel::AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    // The loudest sample mixed over the next stretch of time.
    float heard(double seconds)
    {
        mSound->update(0.016f);
        return ToneWav::peak(mKit->advanceSeconds(seconds));
    }

    Orvel::SoundManager* mSound = nullptr;
    Dadez::StandInAudioSystem* mKit = nullptr;
    std::unique_ptr<WorldHarness> mHarness;
};

TEST_F(WorldDigSoundContentTest, ATapOnDirtIsHeardOnceAndTheDigLoopStaysSilent)
{
    WorldSoundLog log(mHarness->world());
    EXPECT_LT(heard(0.1), kHeard) << "silence before the tap";
    mHarness->tap({10, 5});
    mHarness->step(3);
    ASSERT_EQ(log.count(0, WorldSoundRequest::SR_OneShot), 1);
    EXPECT_GT(heard(0.1), kHeard) << "the tap sound of group 0";
    EXPECT_LT(heard(1.0), kHeard) << "the tap is over and no loop started";
    EXPECT_TRUE(mHarness->world().mDigLoop.isStopped());
}

TEST_F(WorldDigSoundContentTest, ADragThroughDirtIsHeardWhileItCutsAndFallsSilentWhenItStops)
{
    Dadez::World& w = mHarness->world();
    WorldSoundLog log(w);
    w.handleTouchDown(1, mHarness->centreOf({3, 5}));
    mHarness->step(1);
    heard(0.3); // the down's own tap sound rings out
    for (int c = 6; c <= 18; c += 4)
    {
        w.handleTouchMoved(1, mHarness->centreOf({c, 5}), mHarness->centreOf({c - 4, 5}));
        mHarness->step(1);
    }
    ASSERT_EQ(log.count(1, WorldSoundRequest::SR_Play), 1);
    ASSERT_TRUE(w.mDigLoop.isPlaying());
    // The loop of group 1 keeps sounding for longer than its one-second file.
    EXPECT_GT(heard(0.5), kHeard);
    EXPECT_GT(heard(1.0), kHeard) << "still heard past the loop's end";
    // Back over the cut path: nothing to cut, the loop pauses and nothing more is heard.
    w.handleTouchMoved(1, mHarness->centreOf({10, 5}), mHarness->centreOf({18, 5}));
    mHarness->step(1);
    ASSERT_TRUE(w.mDigLoop.isPaused());
    EXPECT_LT(heard(0.3), kHeard);
    w.handleTouchUp(1, mHarness->centreOf({10, 5}));
    mHarness->step(1);
}

// The rain loop (group 605) is wired the same way: when the world plays it, it is heard.
TEST_F(WorldDigSoundContentTest, TheRainLoopIsHeardWhenTheWorldPlaysIt)
{
    Dadez::World& w = mHarness->world();
    EXPECT_LT(heard(0.1), kHeard);
    w.mRainLoop.play(1.0f);
    EXPECT_GT(heard(0.5), kHeard);
    w.mRainLoop.pause();
    EXPECT_LT(heard(0.2), kHeard);
}

} // namespace
