// The world's loop sounds through the stand-in audio system: the sounds a level asks for arrive
// by group, a requested loop plays while requests keep coming and pauses half a second after the
// last, a vacuum drinking water or swallowing cloud raises its loop, the fan loop's pitch follows
// the wind, and stopping the level stops them all.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Audio/StandInAudioSystem.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "IO/FileManager.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ToneWav.h"
#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

namespace
{

namespace fs = std::filesystem;
using Orvel::SoundEffectInstance;
using TestSupport::WorldHarness;

// The generated WAV files and the SoundManager both use this rate, so the tones are written at the
// rate the manager is started with.
constexpr int kRate = 16000;

// SetUp only prepares files and audio. Each test then builds its own world, through load(),
// loadVacuumRoom() or a harness of its own, and TearDown takes both down in the opposite order.
class WorldSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart and the counter keeps fixtures within
        // one process apart: the third fixture of process 4711 works in dadez_world_sounds_4711_2.
        static std::atomic<int> counter{0};
        mRoot = fs::temp_directory_path()
            / ("dadez_world_sounds_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(mRoot / "Dadez/Audio/SFX");
        std::ofstream list(mRoot / "Dadez/Audio/sounds.xml");
        list << "<SoundList>";
        for (int group : {1, 52, 71, 113, 250, 260, 262, 263, 605})
        {
            const std::string file = "/Dadez/Audio/SFX/loop_" + std::to_string(group) + ".wav";
            // The list needs the leading slash, but joining an fs::path with an absolute path
            // would discard mRoot. substr(1) drops the slash so that the file lands inside the
            // temporary folder.
            ToneWav::writeFile((mRoot / file.substr(1)).string(),
                               ToneWav::wav(ToneWav::square(300, 0.5, kRate, 0.3f), 1, kRate));
            list << "<Group id=\"" << group << "\" loop=\"true\"><Sound filename=\"" << file << "\"/></Group>";
        }
        // The star's sound of a change that is neither hatching nor failing (group 12 on the first
        // storyline), a one-shot of its own pitch.
        ToneWav::writeFile((mRoot / "Dadez/Audio/SFX/star_change.wav").string(),
                           ToneWav::wav(ToneWav::square(500, 0.3, kRate, 0.3f), 1, kRate));
        list << "<Group id=\"12\"><Sound filename=\"/Dadez/Audio/SFX/star_change.wav\"/></Group>";
        list << "</SoundList>";
        // Closing flushes the stream, so the list is complete on disk before init reads it below.
        list.close();
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        // init opens the list by its path below the root, so the filled folder has to be a known
        // base path and be mapped before that call.
        files->mDefaultHandler->addBasePath(mRoot.string(), 0);
        files->updateFileMapper();
        // With the manual output, sound is mixed when a test asks for it through advanceSeconds,
        // which ties the audio to the test's own steps instead of to real time. Both calls come
        // before init, which starts the audio.
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        ASSERT_TRUE(Orvel::SoundManager::getInstancePtr()->init("/Dadez/Audio/sounds.xml", kRate));
    }

    void TearDown() override
    {
        // The world holds sound instances such as mFanSound, so it is released while the
        // SoundManager still exists.
        mHarness.reset();
        Orvel::SoundManager::teardown();
        // The factory, the default output and the base path outlive a fixture. They are put back
        // here so that later tests in the same process do not inherit them.
        Orvel::AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mRoot.string());
        // The overload taking an error code reports a failed deletion there instead of throwing
        // out of TearDown.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // The reference belongs to mHarness, so it ends with TearDown or with the next load. The load
    // is checked with EXPECT because ASSERT needs a function returning void.
    Dadez::World& load()
    {
        mHarness = std::make_unique<WorldHarness>();
        mHarness->map({"..........", "..........", "dddddddddd", "rrrrrrrrrr"});
        EXPECT_TRUE(mHarness->load());
        return mHarness->world();
    }

    // A room with a vacuum facing left at (40, 12) and the fan that blows out its catch at (8, 5).
    Dadez::World& loadVacuumRoom()
    {
        mHarness = std::make_unique<WorldHarness>();
        mHarness->mFiles.addFile("/Dadez/Objects/test_fan.hs", TestSupport::kFanDefinition);
        mHarness->mFiles.addFile("/Dadez/Objects/cloud_attraction_field.hs", TestSupport::kFieldDefinition);
        const Dadez::LevelWriter::Properties fan
            = {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/test_fan.hs"}};
        // Both machines share type and definition, and the added properties tell them apart. The
        // definition faces local +x, so angle 0 blows right and 180 faces left. ConnectedFan has
        // to match the object name "out" given to the map below.
        Dadez::LevelWriter::Properties out = fan;
        out.push_back({"Angle", "0"});
        Dadez::LevelWriter::Properties vacuum = fan;
        vacuum.insert(vacuum.end(), {{"Angle", "180"}, {"WindGeneratorType", "vacuum"}, {"ConnectedFan", "out"}});
        mHarness->map(TestSupport::room(50, 24))
            .object("out", {8, 5}, out, false)
            .object("vacuum", {40, 12}, vacuum, false);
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
    // The map has no spout, yet one loop and one timer are expected. The two vectors run in
    // parallel: index 0 is the same spout loop in both.
    ASSERT_EQ(world.mSpoutSounds.size(), 1u);
    ASSERT_EQ(world.mSpoutLoopTimers.size(), 1u);
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_STOPPED);
    for (int frame = 0; frame < 10; ++frame)
    {
        // The request is renewed before each step, and the loop has to be playing after the very
        // first one.
        world.mAcidBurnRequest = true;
        mHarness->step(1);
        EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING);
    }
    mHarness->step(25); // 0.42 s after the last request
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING);
    // 25 + 6 = 31 steps of a sixtieth make 0.517 s. Thirty steps would land right on the limit,
    // where rounding could decide the result.
    mHarness->step(6); // past 0.5 s
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PAUSED);
    world.mAcidBurnRequest = true;
    mHarness->step(1);
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_PLAYING) << "resumed";

    // A spout's loop runs on its keep-alive time.
    world.mSpoutLoopTimers[0] = 0.1f;
    // The 0.1 s given above is worth six steps. After one step about 0.083 s is left and the loop
    // plays; after seven, 0.117 s has passed and it is paused.
    mHarness->step(1);
    EXPECT_EQ(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PLAYING);
    mHarness->step(6);
    EXPECT_EQ(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PAUSED);

    // The acid loop is still playing here, only seven steps after the step that took its last
    // request, so this shows a running loop being stopped. The spout loop has already paused, so
    // it is only required not to play, and its timer must be exactly zero.
    world.stopSounds();
    EXPECT_EQ(world.mAcidBurnSound->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_NE(world.mSpoutSounds[0]->getState(), SoundEffectInstance::STATE_PLAYING);
    EXPECT_EQ(world.mSpoutLoopTimers[0], 0.0f);
}

TEST_F(WorldSoundsTest, AVacuumDrinkingWaterOrSwallowingCloudKeepsItsLoopAlive)
{
    // A fixed seed makes whatever is drawn from std::rand repeat from run to run.
    std::srand(5);
    Dadez::World& world = loadVacuumRoom();
    ASSERT_TRUE(world.mVacuumDrinkSound);
    ASSERT_TRUE(world.mVacuumCloudSound);
    const Orvel::Vector2 mouth = mHarness->centreOf({40, 12});
    Dadez::FluidSimulation& fluids = *world.mFluidSimulation;
    EXPECT_EQ(world.mVacuumDrinkSound->getState(), SoundEffectInstance::STATE_STOPPED);

    // Water poured into the vacuum for a third of a second: drunk, sprayed back out of its mouth.
    for (int frame = 0; frame < 20; ++frame)
    {
        // The particle is placed on the vacuum before the step, and that same step has to drink it
        // and raise the loop.
        Dadez::FluidParticle* water = fluids.addParticle(Dadez::WorldDefs::FT_Water, 1.0f, mouth, 0.0f);
        ASSERT_NE(water, nullptr);
        mHarness->step(1);
        ASSERT_FALSE(water->mAlive) << "drunk";
        EXPECT_EQ(world.mVacuumDrinkSound->getState(), SoundEffectInstance::STATE_PLAYING);
        int sprays = 0;
        for (const Orvel::Particle& p : world.mCrackleParticles->mParticles)
        {
            // Age is the part of the life already used. The limit of one and a half steps keeps
            // this step's sprays apart from those of the frame before, with half a step of room
            // for rounding. The texture range leaves out other crackle particles.
            const float age = p.lifeTime - p.lifeLeft;
            if (!p.alive || age >= 1.5f * WorldHarness::STEP || p.textureIndex < 48 || p.textureIndex > 50)
                continue;
            ++sprays;
            // 0.2 a step within 35 degrees of the vacuum's facing (left).
            const Orvel::Vector2 motion = p.position - p.oldPosition;
            EXPECT_NEAR(motion.length(), 0.2f, 0.01f);
            // A spray at the edge of the cone has x = -0.2 * cos(35°) = -0.164, and the tolerance
            // moves the bound to -0.159. A wider angle gives a larger x and fails.
            EXPECT_LT(motion.x, -0.2f * std::cos(35.0f * 3.14159265f / 180.0f) + 0.005f);
        }
        EXPECT_EQ(sprays, 3);
    }
    EXPECT_EQ(world.mVacuumCloudSound->getState(), SoundEffectInstance::STATE_STOPPED) << "water is no cloud";
    mHarness->step(25);
    EXPECT_EQ(world.mVacuumDrinkSound->getState(), SoundEffectInstance::STATE_PLAYING);
    mHarness->step(6);
    EXPECT_EQ(world.mVacuumDrinkSound->getState(), SoundEffectInstance::STATE_PAUSED) << "half a second after";

    // A cloud the fan lets through raises nothing; the vacuum swallowing cloud plays its own loop.
    ASSERT_NE(fluids.addParticle(Dadez::WorldDefs::FT_Cloud, 1.0f, mHarness->centreOf({8, 5}), 0.0f), nullptr);
    mHarness->step(1);
    EXPECT_EQ(world.mVacuumCloudSound->getState(), SoundEffectInstance::STATE_STOPPED);
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_NE(fluids.addParticle(Dadez::WorldDefs::FT_Cloud, 1.0f, mouth, 0.0f), nullptr);
        mHarness->step(1);
        EXPECT_EQ(world.mVacuumCloudSound->getState(), SoundEffectInstance::STATE_PLAYING);
    }
    // Ten frames of cloud have not woken the drink loop: the two loops are requested separately.
    EXPECT_EQ(world.mVacuumDrinkSound->getState(), SoundEffectInstance::STATE_PAUSED);
    mHarness->step(31);
    EXPECT_EQ(world.mVacuumCloudSound->getState(), SoundEffectInstance::STATE_PAUSED);
}

// A teleport star in a level jumps after four seconds; the jump and the growing cut before it are
// changes that are neither hatching nor failing, and each is heard in the mixed output.
TEST_F(WorldSoundsTest, AJumpingStarIsHeard)
{
    // The sound list offers group 12 for the star's change, which is the first storyline's group,
    // so the storyline is chosen before the level loads.
    Dadez::GameSettings::currentStoryline = DadezConstants::ST_Dadez;
    mHarness = std::make_unique<WorldHarness>();
    ASSERT_TRUE(mHarness->serveContentDefinition("/Dadez/Objects/star.hs")) << "build the dadez_content target first";
    mHarness->map(TestSupport::room(20, 14))
        .object("star", {10, 11}, {{"Type", "star"}, {"Filename", "/Dadez/Objects/star.hs"}, {"StarType", "teleport"}});
    ASSERT_TRUE(mHarness->load());
    // The cast holds because SetUp registered this audio system with the engine before init
    // created one.
    auto* kit = static_cast<Dadez::StandInAudioSystem*>(Orvel::SoundManager::getInstancePtr()->getAudioSystem());
    mHarness->step(200); // 3.3 s: no change yet
    // Stepping the world does not advance the audio, so a short stretch is mixed here to look for
    // sound. This silent reading shows that what is heard later comes from the star.
    EXPECT_LT(ToneWav::peak(kit->advanceSeconds(0.05)), 0.01f) << "silent before the star moves";
    bool heard = false;
    // Sixty more steps reach 260 / 60 = 4.33 s, beyond the jump at four seconds. Each step mixes a
    // sixtieth of a second to stay level with the world, and the search ends at the first peak
    // over 0.1.
    for (int frame = 0; frame < 60 && !heard; ++frame)
    {
        mHarness->step(1);
        heard = ToneWav::peak(kit->advanceSeconds(1.0 / 60.0)) > 0.1f;
    }
    EXPECT_TRUE(heard) << "the star's jump plays its sound";
}

TEST_F(WorldSoundsTest, FanLoopFollowsTheLoudestWindAndItsPitch)
{
    Dadez::World& world = load();
    // The first argument is the fan's wind speed and the second the vacuum's; -1 means that no
    // such machine is blowing. A loop that has not played yet stays stopped, while one that has
    // played is paused.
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
    // The pitch runs in a straight line from 0.7 at speed 0.05 to 1.5 at speed 0.7 and is held at
    // those ends outside the range. Speed 0.3 gives 0.7 + 0.8 * 0.25 / 0.65 = 1.0077.
    for (const Case& c :
         {Case{0.0f, 0.7f}, Case{0.05f, 0.7f}, Case{0.3f, 1.0076923f}, Case{0.7f, 1.5f}, Case{2.0f, 1.5f}})
        EXPECT_NEAR(Dadez::World::loopPitchForWindSpeed(c.speed), c.pitch, 1e-4f) << c.speed;
}

} // namespace

TEST_F(WorldSoundsTest, TheFanAndVacuumLoopsPlayWhileTheirMachinesRunInALevel)
{
    std::srand(5);
    Dadez::World& world = loadVacuumRoom();
    ASSERT_TRUE(world.mFanSound);
    ASSERT_TRUE(world.mVacuumSound);
    EXPECT_EQ(world.mFanSound->getState(), SoundEffectInstance::STATE_STOPPED);
    // Half a second of ordinary steps, with no fluid in the room: the machines' own running has to
    // start both loops, without the direct call the previous test makes.
    mHarness->step(30);
    EXPECT_EQ(world.mFanSound->getState(), SoundEffectInstance::STATE_PLAYING) << "the running fan is heard";
    EXPECT_EQ(world.mVacuumSound->getState(), SoundEffectInstance::STATE_PLAYING) << "the running vacuum is heard";
}
