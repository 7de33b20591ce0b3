// The frame loop's rule for other audio on the desktop, through the running game: while another
// program plays, the main menu's hub music waits, and on the first frame after it stops the music
// comes back; other audio starting again pauses it again.
#include <gtest/gtest.h>

#include "Audio/StandInAudioSystem.h"
#include "Flow/LinuxRootSession.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"

namespace
{

class SystemMusicRuleTest : public FlowTest::LinuxRootSession
{
protected:
    void SetUp() override
    {
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        LinuxRootSession::SetUp();
    }
    void TearDown() override
    {
        LinuxRootSession::TearDown();
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    static Dadez::StandInAudioSystem& kit()
    {
        return *static_cast<Dadez::StandInAudioSystem*>(Orvel::SoundManager::getInstancePtr()->getAudioSystem());
    }

    // Whether every hub channel that holds music is paused; false when none holds any.
    static bool hubMusicPaused()
    {
        bool any = false;
        for (const Orvel::AudioChannel& channel : Orvel::SoundManager::getInstancePtr()->getHubChannels())
        {
            bool paused = false;
            if (!channel || channel.getPaused(&paused) != Orvel::AUDIO_OK)
                continue;
            if (!paused)
                return false;
            any = true;
        }
        return any;
    }

    static bool hubMusicRunning()
    {
        for (const Orvel::AudioChannel& channel : Orvel::SoundManager::getInstancePtr()->getHubChannels())
        {
            bool paused = true;
            if (channel && channel.getPaused(&paused) == Orvel::AUDIO_OK && !paused)
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(SystemMusicRuleTest, OtherAudioPausesTheMenuMusicAndItComesBackWhenThatStops)
{
    start();
    ASSERT_TRUE(runUntil([] {
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
        return menu != nullptr && menu->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning();
    }));
    ASSERT_TRUE(runUntil([] { return hubMusicRunning(); }, 120)) << "the menu plays its hub music";
    EXPECT_FALSE(app().systemMusic().pausedForSystem());

    for (int round = 0; round < 2; ++round)
    {
        kit().setOtherAudioPlaying(true);
        frame();
        EXPECT_TRUE(hubMusicPaused()) << "round " << round;
        EXPECT_TRUE(app().systemMusic().pausedForSystem());
        frame();
        EXPECT_TRUE(hubMusicPaused()) << "it stays paused every frame the other audio plays";

        kit().setOtherAudioPlaying(false);
        frame();
        EXPECT_TRUE(hubMusicRunning()) << "the first frame after the other audio stops resumes it";
        EXPECT_FALSE(app().systemMusic().pausedForSystem());
    }
}
