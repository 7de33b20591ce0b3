// The intro movie through the running game on real frames: the video screen asks for it, the shell
// decodes it on its worker, uploads its pictures and draws them over the game, and its sound plays
// in the game's mixer; the end message moves the screen on. Skipping by the back key, a suspension
// that resumes a second earlier, and a movie muted by the sound setting.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "Audio/StandInAudioSystem.h"
#include "Flow/LinuxRootSession.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "HostLifecycle.h"
#include "Screens/Story/Screen_Video.h"

namespace
{

constexpr const char* kIntro = "/Dadez/Movies/intro.mp4";

class MoviePlaybackTest : public FlowTest::LinuxRootSession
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

    // Starts the game to its main menu, silences its music and voices, and opens the video screen on the intro
    // the way the pack flow does.
    Dadez::MoviePlayer& openIntro()
    {
        start();
        auto menuShown = [] {
            return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        };
        EXPECT_TRUE(runUntil(menuShown));
        if (!Orvel::SoundManager::getInstancePtr()->isInitialized())
            Dadez::GameSettings::reinitializeSoundManager();
        // Only the movie is to be heard: the menu's music and voices are silenced.
        Orvel::SoundManager::getInstancePtr()->stopMusic();
        Orvel::SoundManager::getInstancePtr()->setMusicVolume(0.0f);
        Orvel::SoundManager::getInstancePtr()->setVoiceVolume(0.0f);
        Orvel::PropertyList properties;
        properties.setValueForKey("MovieURL", kIntro);
        properties.setValueForKey("PackIndex", 0);
        properties.setValueForKey("Intro", 0);
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_VIDEO, properties);
        Orvel::ScreenManager::commitScreenChanges();
        Dadez::MoviePlayer& movie = game().responder().movie();
        // The screen asks for the movie on its first frame; the worker then opens it in its own time.
        frame();
        EXPECT_TRUE(movie.hasMovie()) << "the video screen asks for the movie";
        movie.waitForDecoder();
        return movie;
    }

    static Dadez::Screen_Video* videoScreen()
    {
        return dynamic_cast<Dadez::Screen_Video*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_VIDEO));
    }

    static std::array<int, 3> pixelAt(int x, int yFromTop)
    {
        std::uint8_t rgba[4] = {};
        glReadPixels(x, kHeight - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static Dadez::StandInAudioSystem& kit()
    {
        return *static_cast<Dadez::StandInAudioSystem*>(Orvel::SoundManager::getInstancePtr()->getAudioSystem());
    }

    static float loudest(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
};

} // namespace

TEST_F(MoviePlaybackTest, TheIntroPlaysOverTheGameWithItsSoundAndMovesTheScreenOnAtItsEnd)
{
    FlowTest::MessageRecorder recorder;
    Dadez::MoviePlayer& movie = openIntro();
    ASSERT_TRUE(runUntil([&movie] { return movie.shownFrameTime() >= 1.5; }, 400)) << "pictures arrive";
    EXPECT_TRUE(movie.isShown());
    EXPECT_TRUE(Dadez::GameRoot::getInstance()->isVideoPlaying());
    EXPECT_TRUE(movie.texture().hasPicture());

    redraw();
    // The top of the view is the intro's pale sky, drawn over the screen's black backdrop.
    const std::array<int, 3> sky = pixelAt(kWidth / 2, 4);
    EXPECT_GT(sky[2], 200) << sky[0] << " " << sky[1] << " " << sky[2];
    EXPECT_GT(sky[1], 170);
    // Lower down, the dirt: brown, red above blue.
    const std::array<int, 3> dirt = pixelAt(4, kHeight - 60);
    EXPECT_GT(dirt[0], dirt[2] + 30) << dirt[0] << " " << dirt[1] << " " << dirt[2];

    // Its sound is mixed by the game's audio kit.
    ASSERT_TRUE(movie.hasSoundChannel());
    EXPECT_GT(loudest(kit().advanceSeconds(0.5)), 0.02f) << "the digging is heard";

    ASSERT_TRUE(runUntil([&movie] { return !movie.hasMovie(); }, 600)) << "the movie ends";
    EXPECT_NE(recorder.find(Dadez::MID_NotifyMovieFinished), nullptr);
    EXPECT_FALSE(Dadez::GameRoot::getInstance()->isVideoPlaying());
    EXPECT_TRUE(runUntil([] { return videoScreen() == nullptr || videoScreen()->hasMovedOn(); }, 60))
        << "the end moves the screen on";
}

TEST_F(MoviePlaybackTest, TheBackKeySkipsTheMovieAndStopsIt)
{
    FlowTest::MessageRecorder recorder;
    Dadez::MoviePlayer& movie = openIntro();
    ASSERT_TRUE(runUntil([&movie] { return movie.shownFrameTime() >= 0.5; }, 300));
    backKey();
    frame();
    ASSERT_NE(videoScreen(), nullptr);
    EXPECT_TRUE(videoScreen()->hasMovedOn());
    EXPECT_TRUE(runUntil([&movie] { return !movie.hasMovie(); }, 120)) << "leaving the screen stops the movie (1109)";
    EXPECT_EQ(recorder.find(Dadez::MID_NotifyMovieFinished), nullptr) << "a stopped movie sends no end";
}

TEST_F(MoviePlaybackTest, ASuspendedMovieResumesOneSecondEarlier)
{
    Dadez::MoviePlayer& movie = openIntro();
    ASSERT_TRUE(runUntil([&movie] { return movie.getTime() >= 2.0; }, 400));
    const double suspendedAt = movie.getTime();
    lifecycle(Dadez::LifecycleEvent::WillResignActive);
    lifecycle(Dadez::LifecycleEvent::DidEnterBackground);
    EXPECT_FALSE(movie.isShown()) << "hidden while suspended";
    EXPECT_FALSE(Dadez::GameRoot::getInstance()->isVideoPlaying());
    lifecycle(Dadez::LifecycleEvent::WillEnterForeground);
    lifecycle(Dadez::LifecycleEvent::DidBecomeActive);
    EXPECT_TRUE(movie.isShown());
    EXPECT_NEAR(movie.getTime(), suspendedAt - 1.0, 1e-6);
    const double resumedAt = movie.getTime();
    ASSERT_TRUE(runUntil([&] { return movie.shownFrameTime() >= resumedAt; }, 200));
    EXPECT_LT(movie.shownFrameTime(), suspendedAt) << "the pictures start again from the earlier time";
}

TEST_F(MoviePlaybackTest, SoundsSwitchedOffMuteTheMovie)
{
    Dadez::MoviePlayer& movie = openIntro();
    Orvel::SoundManager::getInstancePtr()->setSoundVolume(0.0f);
    ASSERT_TRUE(runUntil([&movie] { return movie.isShown(); }, 300));
    ASSERT_TRUE(movie.hasSoundChannel());
    EXPECT_EQ(movie.soundVolume(), 0.0f);
    EXPECT_LT(loudest(kit().advanceSeconds(0.5)), 1e-4f) << "nothing is heard";
}

TEST_F(MoviePlaybackTest, TheMovieIsDrawnAgainAfterTheGraphicsContextIsLost)
{
    Dadez::MoviePlayer& movie = openIntro();
    ASSERT_TRUE(runUntil([&movie] { return movie.shownFrameTime() >= 1.0; }, 300));
    loseGraphicsContext();
    EXPECT_FALSE(movie.texture().hasPicture()) << "the old context's texture is gone with it";
    frame();
    EXPECT_TRUE(movie.texture().hasPicture()) << "made again in the new context";
    redraw();
    const std::array<int, 3> sky = pixelAt(kWidth / 2, 4);
    EXPECT_GT(sky[2], 200) << sky[0] << " " << sky[1] << " " << sky[2];
}
