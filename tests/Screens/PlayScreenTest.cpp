// The play screen as a player meets it, on the first dig level of the built content tree: digging
// with the finger lets the water reach the portal and the level ends with the results screen and
// the play in the database; losses end the level; the play time of a won level is counted once;
// the pause menu resumes, restarts and leaves and shows the sound and music toggles; the hint
// tooltip's offer.
#include "Screens/PlayScreenSupport.h"

#include "Fluids/FluidSimulation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Flow/NotificationSingleton.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Screens/Play/Screen_VisualHints.h"
#include "Utilities/SoundManager.h"
#include "Screens/Results/WorldLoadWait.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"
#include "Widgets/Widget_ToolTip.h"
#include "Text/TextManager.h"

using namespace PlayTest;
using Dadez::GridCell;

namespace
{

const std::string kFirstDigRow = "FROM LevelInfo WHERE Filename = '/Dadez/Levels/first_dig'";

Dadez::Screen_MenuOverlay* pauseMenu()
{
    return dynamic_cast<Dadez::Screen_MenuOverlay*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY));
}

} // namespace

class PlayScreen : public PlayScreenFixture
{
};

TEST_F(PlayScreen, DiggingLetsTheWaterReachThePortalAndTheWinIsWrittenWithTheResults)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    ASSERT_NE(results(), nullptr) << "the results screen waits above the level";
    EXPECT_EQ(results()->mPlacements, 1) << "the floating portal was placed over the level's portal";

    // Touches reach the world one second after the level is ready; nothing moves without them.
    frames(70);
    EXPECT_FALSE(game->isGameOver());
    EXPECT_GT(game->idleTime(), 0.5f);
    for (int row = 10; row <= 13; ++row)
        stroke(GridCell(2, row), GridCell(12, row), 1);
    EXPECT_LT(game->idleTime(), 0.1f) << "the world reports the touches it handled to the play screen";
    int frame = 0;
    for (; frame < 3000 && results()->mResultUpdates == 0; ++frame)
        frames(1);
    ASSERT_EQ(results()->mResultUpdates, 1) << "after " << frame << " frames";
    EXPECT_TRUE(game->isGameOver());
    EXPECT_EQ(results()->mEndStates, std::vector<int>{0}) << "the goal door reports the win once, as a win";
    EXPECT_GT(results()->mGoodDrops, 0) << "the goal door's drops reach the portal's meter";

    const Orvel::PropertyList& shown = results()->mResults;
    ASSERT_NE(shown.getValueForKey("ScoreTotal"), nullptr);
    EXPECT_EQ(shown["Stars"].asInt(), 0);
    EXPECT_EQ(intValue("SELECT TimesFinished " + kFirstDigRow), 1);
    EXPECT_EQ(intValue("SELECT Stars " + kFirstDigRow), 0);
    EXPECT_EQ(intValue("SELECT BestScore " + kFirstDigRow), shown["ScoreTotal"].asInt());
    const float playTime = std::stof(value("SELECT PlayTime " + kFirstDigRow).value_or("0"));
    EXPECT_GT(playTime, 0.5f);
    EXPECT_NEAR(playTime, game->getPlayTime(), 0.01f);
}

TEST_F(PlayScreen, EveryLossReasonEndsTheLevelAsLost)
{
    // Reasons 3 and 4 (a converter broken by hot or cold fluid) and 7 (failed requirements) used to
    // leave a level that is not a bonus level hanging; every reason now ends it at the portal.
    const std::vector<std::pair<int, int>> table = {{1, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 1}};
    for (const auto& [reason, portalState] : table)
    {
        SCOPED_TRACE(reason);
        Dadez::Screen_Game* game = play(kFirstDig);
        ASSERT_NE(game, nullptr);
        Dadez::GameState& state = *game->getWorld()->mGameState;
        state.mLost = true;
        state.mLossReason = reason;
        frames(2);
        EXPECT_TRUE(game->isGameOver());
        ASSERT_NE(results(), nullptr);
        EXPECT_EQ(results()->mEndStates, std::vector<int>{portalState});
        EXPECT_FALSE(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause)->isEnabled());
        EXPECT_EQ(results()->mResultUpdates, 0);
        leave();
    }
    EXPECT_EQ(intValue("SELECT TimesFinished " + kFirstDigRow), 0);
    EXPECT_EQ(intValue("SELECT TimesPlayed " + kFirstDigRow), 6);
}

TEST_F(PlayScreen, APlayTimeIsAddedOnceAfterAWin)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    frames(120);
    game->getWorld()->mGameState->mWon = true;
    frames(3);
    ASSERT_EQ(results()->mResultUpdates, 1);
    const float afterWin = std::stof(value("SELECT PlayTime " + kFirstDigRow).value_or("0"));
    EXPECT_NEAR(afterWin, 2.0f, 0.1f);
    // Leaving flushes the counters; the won play's time is already in.
    leave();
    EXPECT_NEAR(std::stof(value("SELECT PlayTime " + kFirstDigRow).value_or("0")), afterWin, 1e-3f);
    EXPECT_EQ(intValue("SELECT TimesPlayed " + kFirstDigRow), 1);
    EXPECT_EQ(intValue("SELECT TimesFinished " + kFirstDigRow), 1);
}

TEST_F(PlayScreen, ThePauseMenuFreezesThePlayAndResumesOnce)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    const size_t depth = Orvel::ScreenManager::mScreenStack.size();
    game->backKeyPressed();
    frames(1);
    ASSERT_NE(pauseMenu(), nullptr);
    EXPECT_TRUE(game->mPaused);
    EXPECT_TRUE(game->getFluidSimulation()->mPaused);
    EXPECT_TRUE(results()->mPaused);
    const float playTime = game->getPlayTime();
    frames(30);
    EXPECT_EQ(game->getPlayTime(), playTime) << "a paused level does not run";

    Orvel::Widget::WidgetActionRet pressed;
    pauseMenu()->handleEvent(Dadez::Screen_MenuOverlay::W_Resume, pressed, nullptr);
    pauseMenu()->handleEvent(Dadez::Screen_MenuOverlay::W_Resume, pressed, nullptr);
    frames(1);
    EXPECT_EQ(pauseMenu(), nullptr);
    EXPECT_EQ(Orvel::ScreenManager::mScreenStack.size(), depth) << "resume leaves the menu once";
    EXPECT_FALSE(game->mPaused);
    EXPECT_FALSE(game->getFluidSimulation()->mPaused);
    frames(1);
    EXPECT_GT(game->getPlayTime(), playTime);
}

// The pause menu's sound and music toggles: "ON" stands against the toggle's right end, "OFF"
// against its left, and a tap on the toggle turns it and moves its word across.
TEST_F(PlayScreen, ThePauseMenusToggleWordsSitOnTheirSideAndFollowATap)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    game->backKeyPressed();
    frames(30);
    ASSERT_NE(pauseMenu(), nullptr);
    Orvel::WidgetManager* widgets = pauseMenu()->mWidgetMgr;
    auto* music = dynamic_cast<Orvel::Widget_Toggle*>(widgets->getWidget(Dadez::Screen_MenuOverlay::W_Music));
    auto* word = dynamic_cast<Orvel::Widget_Label*>(widgets->getWidget(Dadez::Screen_MenuOverlay::W_MusicLabel));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(word, nullptr);
    ASSERT_FALSE(Dadez::GameSettings::musicOn);
    EXPECT_FALSE(music->mOn);
    EXPECT_EQ(word->mHAlign, Orvel::Widget_Label::HA_LEFT);
    const std::string offText = word->getText();
    const float offLeft = word->mTextOffset.x;

    // A finger on the toggle.
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 at = (music->getAABB().mMin + music->getAABB().mMax) * 0.5f;
    const Orvel::Vector2 fraction(at.x / size.x, at.y / size.y);
    Orvel::ScreenManager::touchDown(0, fraction);
    frames(2);
    Orvel::ScreenManager::touchUp(0, fraction);
    frames(2);
    EXPECT_TRUE(Dadez::GameSettings::musicOn) << "the tap turned the music on";
    EXPECT_TRUE(music->mOn);
    EXPECT_EQ(word->mHAlign, Orvel::Widget_Label::HA_RIGHT);
    EXPECT_NE(word->getText(), offText);
    // The label's text offset counts leftward from its centre: a smaller one is further right.
    EXPECT_LT(word->mTextOffset.x, offLeft) << "the word moved to the toggle's right end";
    Dadez::GameSettings::musicOn = false;
}

TEST_F(PlayScreen, RestartFromThePauseMenuReplaysTheLevel)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    frames(60);
    game->backKeyPressed();
    frames(1);
    ASSERT_NE(pauseMenu(), nullptr);
    Orvel::Widget::WidgetActionRet pressed;
    pauseMenu()->handleEvent(Dadez::Screen_MenuOverlay::W_Restart, pressed, nullptr);
    frames(1);
    EXPECT_EQ(pauseMenu(), nullptr);
    EXPECT_TRUE(game->finishedLoading()) << "the level was loaded again";
    EXPECT_EQ(game->mReplayCount, 1);
    EXPECT_EQ(results()->mResets, 1);
    EXPECT_LT(game->getPlayTime(), 0.5f);
    EXPECT_FALSE(game->mPaused);
    leave();
    EXPECT_EQ(intValue("SELECT TimesPlayed " + kFirstDigRow), 2);
    EXPECT_EQ(intValue("SELECT TimesRetried " + kFirstDigRow), 1);
}

TEST_F(PlayScreen, QuitFromThePauseMenuLeavesTheLevelAndKeepsThePlay)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    game->backKeyPressed();
    frames(1);
    ASSERT_NE(pauseMenu(), nullptr);
    Orvel::Widget::WidgetActionRet pressed;
    pauseMenu()->handleEvent(Dadez::Screen_MenuOverlay::W_MainMenu, pressed, nullptr);
    for (int frame = 0; frame < 300 && screen() != nullptr; ++frame)
        frames(1);
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(pauseMenu(), nullptr);
    EXPECT_EQ(intValue("SELECT TimesPlayed " + kFirstDigRow), 1);
    EXPECT_EQ(intValue("SELECT TimesFinished " + kFirstDigRow), 0);
}

TEST_F(PlayScreen, HatchedStarsFillTheCounterFromTheLeftAndFailedOnesFromTheRight)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    Dadez::GameState& state = *game->getWorld()->mGameState;
    Dadez::GameState::SecondaryGoal hatched;
    hatched.hatched = true;
    Dadez::GameState::SecondaryGoal failed;
    failed.failed = true;
    state.mSecondaryGoals = {hatched, hatched, failed};
    // Two pictures that are surely apart (the counter's own come from the interface atlas).
    auto* textures = Orvel::TextureManager::getManager();
    game->mStarHatchedTextures[2]
        = textures->getTexture("/Dadez/Textures/materials_bg_BRIGHT.webp", {}, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    game->mStarFailedTextures[2] = textures->getTexture("/Dadez/Textures/materials_stone_beach.webp", {},
                                                        Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    ASSERT_NE(game->mStarHatchedTextures[2].get(), game->mStarFailedTextures[2].get());
    frames(1);
    auto picture = [&](int id) { return game->mWidgetMgr->getWidget(id)->getTexture(0).get(); };
    EXPECT_EQ(picture(Dadez::Screen_Game::W_StarSlot0), game->mStarHatchedTextures[2].get());
    EXPECT_EQ(picture(Dadez::Screen_Game::W_StarSlot1), game->mStarHatchedTextures[2].get());
    EXPECT_EQ(picture(Dadez::Screen_Game::W_StarSlot2), game->mStarFailedTextures[2].get());
    EXPECT_EQ(game->mStarsEarned, 2);
    EXPECT_EQ(game->mStarsFailed, 1);
}

TEST_F(PlayScreen, NextLevelUnlocksAndLoadsTheFollowingLevelOfThePack)
{
    Dadez::GameSettings::currentLevelIndex = 0;
    Dadez::GameSettings::currentLevelName = "test";
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    game->nextLevel(true, true);
    frames(2);
    EXPECT_EQ(game->getLevelPath(), "/Dadez/Levels/dig_down.png");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "dig_down");
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE Name = 'dig_down'"), 1);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_FALSE(game->isGameOver());
}

// The results screen's wait for the level reads the play screen: after the pack's last level the
// next level is never started (the payoff comes instead), and although the old level's world is
// still loaded the wait holds.
TEST_F(PlayScreen, TheWaitForTheLevelHoldsUntilThePlayScreenIsReady)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    Dadez::Action_WaitForWorldLoad wait(*game);
    EXPECT_TRUE(wait.execute(0.0f)) << "the level in play is ready";

    Dadez::GameSettings::currentLevelIndex
        = intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_WORKSHOP'") - 1;
    ASSERT_TRUE(Dadez::GameSettings::onLastLevelInPack());
    game->nextLevel(false, false);
    ASSERT_NE(Dadez::World::mInstance, nullptr);
    EXPECT_EQ(Dadez::World::mInstance->getLoadState(), Dadez::World::LS_Loaded) << "the old level stays loaded";
    EXPECT_FALSE(wait.execute(0.0f)) << "no next level was started";
}

// A subtitle on show stays put while the pause menu is open (its time does not run out behind the
// menu), and goes when the play resumes with no voice line playing.
TEST_F(PlayScreen, TheSubtitleIsHeldWhileThePauseMenuIsOpen)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    const bool subtitles = Dadez::GameSettings::subtitlesOn;
    Dadez::GameSettings::subtitlesOn = true;
    notices->showSubtitle("Hold on", 2.0f, Orvel::Color::White);
    ASSERT_FALSE(notices->subtitleHidden());
    auto noticeFrames = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            float dt = 1.0f / 60.0f;
            frames(1);
            notices->update(&dt);
        }
    };

    game->backKeyPressed();
    noticeFrames(1);
    ASSERT_NE(pauseMenu(), nullptr);
    EXPECT_TRUE(notices->subtitleHold());
    const float left = notices->subtitleTimeLeft();
    noticeFrames(5 * 60);
    EXPECT_FALSE(notices->subtitleHidden()) << "held behind the pause menu";
    EXPECT_FLOAT_EQ(notices->subtitleTimeLeft(), left);

    Orvel::Widget::WidgetActionRet pressed;
    pauseMenu()->handleEvent(Dadez::Screen_MenuOverlay::W_Resume, pressed, nullptr);
    noticeFrames(1);
    EXPECT_FALSE(notices->subtitleHold());
    noticeFrames(10);
    EXPECT_TRUE(notices->subtitleHidden()) << "no voice line plays on: the subtitle goes";
    Dadez::GameSettings::subtitlesOn = subtitles;
    notices->setSubtitleHold(false);
}

// Fifteen seconds without a finger on the level, the hint tooltip comes up under the hint button,
// pointing at it with its text; a finger on the level hides it for the rest of the level.
TEST_F(PlayScreen, TheHintTooltipOffersTheHintAfterAnIdleSpellAndGoesAtATouch)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    auto* tooltip = dynamic_cast<Dadez::Widget_ToolTip*>(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_HintTooltip));
    ASSERT_NE(tooltip, nullptr) << "the screen builds the tooltip";
    const Orvel::Widget* hint = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Hint);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible()) << "the level has a hint file";
    EXPECT_FALSE(tooltip->isVisible());
    EXPECT_EQ(tooltip->getText(), Orvel::TextManager::getString("HINT_TOOLTIP"));
    EXPECT_TRUE(tooltip->pointUp);

    frames(14 * 60);
    EXPECT_FALSE(tooltip->isVisible()) << "not yet";
    frames(2 * 60);
    ASSERT_TRUE(tooltip->isVisible()) << "offered after 15 s without a touch";
    EXPECT_NEAR(tooltip->arrowPosition.x, hint->getWorldPosition2D().x, 0.5f) << "pointing at the button";
    EXPECT_GT(tooltip->getWorldPosition2D().y, hint->getWorldPosition2D().y) << "the box lies under the button";

    stroke(Dadez::GridCell(10, 10), Dadez::GridCell(12, 10), 1);
    frames(2);
    EXPECT_FALSE(tooltip->isVisible()) << "a finger on the level hides it";
    frames(20 * 60);
    EXPECT_FALSE(tooltip->isVisible()) << "offered once a level";
}


// The player who opened the level's unlocked hint and plays on with it drawn gets no prompt
// towards the hint button, however long no finger touches the level.
TEST_F(PlayScreen, TheHintTooltipIsNotOfferedWhileTheHintIsShown)
{
    exec("UPDATE LevelInfo SET HintsUnlocked = 1 WHERE Filename = '/Dadez/Levels/first_dig'");
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    auto* tooltip = dynamic_cast<Dadez::Widget_ToolTip*>(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_HintTooltip));
    ASSERT_NE(tooltip, nullptr);
    const Orvel::Widget* hint = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Hint);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());

    tapWidget(*hint);
    frames(2);
    auto* hints = dynamic_cast<Dadez::Screen_VisualHints*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_VISUAL_HINTS));
    ASSERT_NE(hints, nullptr) << "the unlocked hint opens at the button";
    ASSERT_TRUE(hints->showingHints());
    const Orvel::Widget* done = hints->mWidgetMgr->getWidget(Dadez::Screen_VisualHints::W_Done);
    ASSERT_NE(done, nullptr);
    tapWidget(*done);
    frames(2);
    ASSERT_FALSE(hints->isActive()) << "play goes on with the hint drawn";
    ASSERT_TRUE(hints->showingHints());
    ASSERT_FALSE(game->mPaused);

    const float playTime = game->getPlayTime();
    frames(20 * 60);
    EXPECT_GT(game->getPlayTime(), playTime + 19.0f) << "the level ran all that time";
    EXPECT_FALSE(tooltip->isVisible()) << "no prompt while the hint is shown";
}

// The pause menu's sound and music toggles as the loaded menu shows them: the sound toggle follows
// the effects volume and the music toggle the music switch, with their words on their sides.
TEST_F(PlayScreen, ThePauseMenusAudioTogglesShowTheSoundVolumeAndTheMusicSwitchWhenItOpens)
{
    struct Case
    {
        float soundVolume;
        float musicVolume;
        bool musicOn;
    };
    const Case cases[] = {
        {1.0f, 0.5f, true},
        {0.0f, 0.5f, false},
        {0.5f, 0.0f, true},
        {0.0f, 0.0f, false},
    };
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    const float soundBefore = sound->mSoundVolume;
    const float musicBefore = sound->mMusicVolume;
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
    ASSERT_NE(pause, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.soundVolume << " " << c.musicVolume << " " << c.musicOn);
        sound->setSoundVolume(c.soundVolume);
        sound->setMusicVolume(c.musicVolume);
        Dadez::GameSettings::musicOn = c.musicOn;
        tapWidget(*pause);
        frames(2);
        ASSERT_NE(pauseMenu(), nullptr) << "the pause button opens the menu";
        Orvel::WidgetManager* widgets = pauseMenu()->mWidgetMgr;
        const struct
        {
            int toggle;
            int label;
            bool on;
        } rows[] = {
            {Dadez::Screen_MenuOverlay::W_Sound, Dadez::Screen_MenuOverlay::W_SoundLabel, c.soundVolume > 0.0f},
            {Dadez::Screen_MenuOverlay::W_Music, Dadez::Screen_MenuOverlay::W_MusicLabel, c.musicOn},
        };
        for (const auto& row : rows)
        {
            auto* toggle = dynamic_cast<Orvel::Widget_Toggle*>(widgets->getWidget(row.toggle));
            auto* word = dynamic_cast<Orvel::Widget_Label*>(widgets->getWidget(row.label));
            ASSERT_NE(toggle, nullptr);
            ASSERT_NE(word, nullptr);
            EXPECT_EQ(toggle->mOn, row.on) << row.toggle;
            EXPECT_EQ(word->getText(), Orvel::TextManager::getString(row.on ? "ON" : "OFF")) << row.label;
            EXPECT_EQ(word->mHAlign, row.on ? Orvel::Widget_Label::HA_RIGHT : Orvel::Widget_Label::HA_LEFT);
        }
        pauseMenu()->backKeyPressed();
        frames(2);
        ASSERT_EQ(pauseMenu(), nullptr);
    }
    sound->setSoundVolume(soundBefore);
    sound->setMusicVolume(musicBefore);
    Dadez::GameSettings::musicOn = false;
}
