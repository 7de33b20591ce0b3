// Group sounds played by the action library over the stand-in audio kit's manual-clock output.
#include <gtest/gtest.h>

#include "../Animation/MemoryFileHandler.h"
#include "../Utilities/ToneWav.h"
#include "Action_PlayGroupSound.h"
#include "Audio/StandInAudioSystem.h"
#include "Utilities/SoundManager.h"

using namespace Orvel;

namespace
{

constexpr int kRate = 16000;

class PlayGroupSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sound list and the beep must be in the memory files before init reads them. The beep
        // lasts 0.05 seconds with a peak of 0.3, and the tests pick their times and levels to
        // suit.
        files.addFile("/motion/sounds.xml",
                      R"(<SoundList><Group id="41"><Sound filename="/motion/beep.wav"/></Group></SoundList>)");
        files.addFile("/motion/beep.wav", ToneWav::wav(ToneWav::square(400, 0.05, kRate, 0.3f), 1, kRate));
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        sound = SoundManager::getInstancePtr();
        ASSERT_TRUE(sound->init("/motion/sounds.xml", kRate));
        kit = static_cast<Dadez::StandInAudioSystem*>(sound->getAudioSystem());
    }

    void TearDown() override
    {
        // The manager, the kit factory and the default output are static state that outlives a
        // test, so each is put back here for the next one.
        SoundManager::teardown();
        AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    TestSupport::MemoryFileHandler files;
    SoundManager* sound = nullptr;
    Dadez::StandInAudioSystem* kit = nullptr;
};

} // namespace

TEST_F(PlayGroupSoundTest, WaitingEndsWhenTheSoundHasStopped)
{
    Action_PlayGroupSound waiting(41, true);
    EXPECT_FALSE(waiting.execute(0.016f)); // started at construction, still playing
    // The kit's clock and the manager's update move separately, so both go on by 0.2 seconds, four
    // times the beep's length.
    kit->advanceSeconds(0.2);
    sound->update(0.2f);
    EXPECT_TRUE(waiting.execute(0.016f));
}

TEST_F(PlayGroupSoundTest, WithoutWaitingDoneAtOnce)
{
    Action_PlayGroupSound oneShot(41, false);
    EXPECT_TRUE(oneShot.execute(0.016f));
    // The action is already done, yet 0.02 seconds later the beep must still be audible.
    EXPECT_GT(ToneWav::peak(kit->advanceSeconds(0.02)), 0.1f);
}

TEST_F(PlayGroupSoundTest, UnknownGroupGivesUp)
{
    // Group 99 is not in the list, and a wait for it must not hang.
    Action_PlayGroupSound unknown(99, true);
    EXPECT_TRUE(unknown.execute(0.016f));
}
