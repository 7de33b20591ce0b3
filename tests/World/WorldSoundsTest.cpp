// The world's loop sounds through the stand-in audio system: the sounds a level asks for arrive
// by group, a requested loop plays while requests keep coming and pauses half a second after the
// last, the fan loop's pitch follows the wind, and stopping the level stops them all.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Audio/StandInAudioSystem.h"
#include "IO/FileManager.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ToneWav.h"
#include "World/WorldHarness.h"

namespace
{

namespace fs = std::filesystem;
using Orvel::SoundEffectInstance;
using TestSupport::WorldHarness;

constexpr int kRate = 16000;

class WorldSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        mRoot = fs::temp_directory_path()
            / ("dadez_world_sounds_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(mRoot / "Dadez/Audio/SFX");
        std::ofstream list(mRoot / "Dadez/Audio/sounds.xml");
        list << "<SoundList>";
        for (int group : {1, 52, 71, 113, 250, 260, 262, 263, 605})
        {
            const std::string file = "/Dadez/Audio/SFX/loop_" + std::to_string(group) + ".wav";
            ToneWav::writeFile((mRoot / file.substr(1)).string(),
                               ToneWav::wav(ToneWav::square(300, 0.5, kRate, 0.3f), 1, kRate));
            list << "<Group id=\"" << group << "\" loop=\"true\"><Sound filename=\"" << file << "\"/></Group>";
        }
        list << "</SoundList>";
        list.close();
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mDefaultHandler->addBasePath(mRoot.string(), 0);
        files->updateFileMapper();
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        ASSERT_TRUE(Orvel::SoundManager::getInstancePtr()->init("/Dadez/Audio/sounds.xml", kRate));
    }

    void TearDown() override
    {
        mHarness.reset();
        Orvel::SoundManager::teardown();
        Orvel::AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mRoot.string());
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    Dadez::World& load()
    {
        mHarness = std::make_unique<WorldHarness>();
        mHarness->map({"..........", "..........", "dddddddddd", "rrrrrrrrrr"});
        EXPECT_TRUE(mHarness->load());
        return mHarness->world();
    }

    fs::path mRoot;
    std::unique_ptr<WorldHarness> mHarness;
};

TEST_F(WorldSoundsTest, RequestedLoopPlaysWhileAskedForAndPausesHalfASecondAfter)
{
    Dadez::World& world = load();
    ASSERT_TRUE(world.mAcidBurnSound);
    ASSERT_TRUE(world.mFanSound);
    ASSERT_TRUE(world.mRainSound);
    ASSERT_EQ(world.mSpoutSounds.size(), 1u);
    ASSERT_EQ(world.mSpoutLoopTimers.size(), 1u);
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_STOPPED);
    for (int frame = 0; frame < 10; ++frame)
    {
        world.mAcidBurnRequest = true;
        mHarness->step(1);
        EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING);
    }
    mHarness->step(25); // 0.42 s after the last request
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING);
    mHarness->step(6); // past 0.5 s
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PAUSED);
    world.mAcidBurnRequest = true;
    mHarness->step(1);
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING) << "resumed";

    // A spout's loop runs on its keep-alive time.
    world.mSpoutLoopTimers[0] = 0.1f;
    mHarness->step(1);
    EXPECT_EQ(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PLAYING);
    mHarness->step(6);
    EXPECT_EQ(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PAUSED);

    world.stopSounds();
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_NE(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PLAYING);
    EXPECT_EQ(world.mSpoutLoopTimers[0], 0.0f);
}

TEST_F(WorldSoundsTest, FanLoopFollowsTheLoudestWindAndItsPitch)
{
    Dadez::World& world = load();
    world._updateFanAndVacuumLoopSound(0.3f, -1.0f);
    EXPECT_EQ(world.mFanSound->getState(), SoundEffectInstance::STATE_PLAYING);
    EXPECT_EQ(world.mVacuumSound->getState(), SoundEffectInstance::STATE_STOPPED);
    world._updateFanAndVacuumLoopSound(-1.0f, 0.2f);
    EXPECT_EQ(world.mFanSound->getState(), SoundEffectInstance::STATE_PAUSED);
    EXPECT_EQ(world.mVacuumSound->getState(), SoundEffectInstance::STATE_PLAYING);
    struct Case
    {
        float speed;
        float pitch;
    };
    for (const Case& c :
         {Case{0.0f, 0.7f}, Case{0.05f, 0.7f}, Case{0.3f, 1.0076923f}, Case{0.7f, 1.5f}, Case{2.0f, 1.5f}})
        EXPECT_NEAR(Dadez::World::loopPitchForWindSpeed(c.speed), c.pitch, 1e-4f) << c.speed;
}

} // namespace
