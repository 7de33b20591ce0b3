// The intro movie through the running game on real frames: the video screen asks for it, the shell
// decodes it on its worker, uploads its pictures and draws them over the game, and its sound plays
// in the game's mixer; the end message moves the screen on. Skipping by the back key, a suspension
// that resumes a second earlier, and a movie muted by the sound setting. A new player's play button
// opens the first pack with the pack's own intro movie, made by the content step, and then its first
// level.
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
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Play/Screen_Game.h"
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

    // A sum over a column of pixels down the middle of the view: it changes as the picture moves.
    static long middleColumn()
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kHeight) * 4);
        glReadPixels(kWidth / 2, 0, 1, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        long sum = 0;
        for (std::size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3)
                sum += static_cast<long>(rgba[i]) * static_cast<long>(i / 4 + 1);
        return sum;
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

TEST_F(MoviePlaybackTest, ANewPlayerOpensTheFirstPackWithItsIntroMovieAndThenItsFirstLevel)
{
    start();
    auto menu = [] {
        return dynamic_cast<Dadez::Screen_MainMenu_v2*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
    };
    ASSERT_TRUE(runUntil([&menu] {
        return menu() != nullptr && menu()->widgetsLoaded()
            && menu()->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES && !Orvel::ScreenManager::isTransitioning();
    }));
    if (!Orvel::SoundManager::getInstancePtr()->isInitialized())
        Dadez::GameSettings::reinitializeSoundManager();
    const Orvel::Widget* play = menu()->widgets()->getWidget(kMenuPlayButton);
    ASSERT_NE(play, nullptr);
    tap(*play, menu()->camera());

    // The pack's intro is asked for under the name the game gives it, and it is there.
    Dadez::MoviePlayer& movie = game().responder().movie();
    ASSERT_TRUE(runUntil([] { return videoScreen() != nullptr; }, 120)) << "the first pack opens with its movie";
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");
    ASSERT_TRUE(runUntil([&movie] { return movie.hasMovie(); }, 60)) << "the video screen asks for the pack's movie";
    movie.waitForDecoder();
    ASSERT_TRUE(runUntil([&movie] { return movie.shownFrameTime() >= 0.4; }, 200))
        << "its pictures arrive: " << movie.getTime() << " " << movie.shownFrameTime() << " " << movie.isShown();
    ASSERT_TRUE(movie.isShown());
    EXPECT_TRUE(movie.hasSoundChannel()) << "its sound plays in the game's mixer";
    redraw();
    const long early = middleColumn();
    // Behind the pack's picture stands the intro's pale sky at the top of the view.
    const std::array<int, 3> sky = pixelAt(4, 4);
    EXPECT_GT(sky[2], 150) << sky[0] << " " << sky[1] << " " << sky[2];
    ASSERT_TRUE(runUntil([&movie] { return movie.shownFrameTime() >= 1.2; }, 200));
    redraw();
    EXPECT_NE(middleColumn(), early) << "the movie's pictures move";

    // At its end the first level of the pack starts.
    auto firstLevel = [] {
        const auto* level
            = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
        return level != nullptr && level->finishedLoading() && level->getLevelPath() == "/Dadez/Levels/first_steps.png";
    };
    ASSERT_TRUE(runUntil(firstLevel, 600)) << "the first level follows the movie";
    EXPECT_FALSE(movie.hasMovie());
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
}
