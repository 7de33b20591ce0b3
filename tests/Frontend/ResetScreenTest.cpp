// The reset page: the tap codes (the erase prompt, and the debug menu in debug builds only), wrong
// taps, and what a confirmed reset erases and keeps; a tap or the back key during the burst cannot
// stop a confirmed reset.
#include "FrontendTestSupport.h"

#include <algorithm>

#include <GLES/gl.h>

#include "Flow/CreatureShape.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Sprites/Sprite.h"
#include "Objects/Star.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "support/FrameCapture.h"

namespace
{

using Dadez::Screen_SettingsReset;
using FrontendTest::FrontendFixture;

// The star seed's creature among its foreground sprites.
constexpr int kCreatureSprite = 2;

class ResetScreenTest : public FrontendFixture
{
protected:
    Screen_SettingsReset* openReset()
    {
        open<Orvel::GameScreen>(Dadez::SCREEN_SETTINGS_BACKGROUND);
        return open<Screen_SettingsReset>(Dadez::SCREEN_SETTINGS_RESET);
    }
    static void tap(Screen_SettingsReset& screen, const std::vector<int>& indices)
    {
        for (int index : indices)
            press(screen, Screen_SettingsReset::W_FirstSpot + index);
    }
    static void answer(int messageId, int dialogueId)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("ID", dialogueId);
        send(messageId, properties);
    }
    void runSeconds(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            frame();
    }
};

TEST_F(ResetScreenTest, TapCodesOpenThePromptOrTheDebugMenu)
{
    struct Case
    {
        const char* name;
        std::vector<int> taps;
        int prompts;
        int debugMenus;
        int pathAfter;
        int tapsAfter;
    };
    const bool debug = Screen_SettingsReset::debugMenuAvailable();
    const std::vector<Case> cases = {
        {"the reset order", {3, 2, 3, 1}, 1, 0, Screen_SettingsReset::TP_None, 0},
        {"the version order", {1, 2, 2}, 0, debug ? 1 : 0, Screen_SettingsReset::TP_None, 0},
        {"three right then a wrong tap that starts the reset order",
         {3, 2, 3, 3},
         0,
         0,
         Screen_SettingsReset::TP_Reset,
         1},
        {"three right then a wrong tap that starts the version order",
         {3, 2, 3, 2},
         0,
         0,
         Screen_SettingsReset::TP_None,
         0},
        {"a wrong first tap", {0}, 0, 0, Screen_SettingsReset::TP_None, 0},
        {"a wrong tap, then the reset order", {0, 3, 2, 3, 1}, 1, 0, Screen_SettingsReset::TP_None, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::ScreenManager::reset();
        mLoader.registerWithScreenManager();
        Screen_SettingsReset* reset = openReset();
        ASSERT_NE(reset, nullptr);
        Orvel::ScreenManager::mPrepList.clear();
        tap(*reset, c.taps);
        EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), c.prompts);
        EXPECT_EQ(queuedPushes(Dadez::SCREEN_DEBUG_MENU), c.debugMenus);
        EXPECT_EQ(reset->tapPath(), c.pathAfter);
        EXPECT_EQ(reset->tapCount(), c.tapsAfter);
    }
}

TEST_F(ResetScreenTest, ADeclinedPromptChangesNothing)
{
    Screen_SettingsReset* reset = openReset();
    ASSERT_NE(reset, nullptr);
    exec("UPDATE LevelInfo SET Unlocked = 1");
    tap(*reset, {3, 2, 3, 1});
    answer(Dadez::MID_NotifyDialogueDeclined, Screen_SettingsReset::kPromptId);
    runSeconds(1.0f);
    EXPECT_FALSE(reset->isResetting());
    EXPECT_EQ(text("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 0"), "0");
}

TEST_F(ResetScreenTest, AConfirmedResetErasesProgressAndKeepsTheSwitchesAndLanguage)
{
    Screen_SettingsReset* reset = openReset();
    ASSERT_NE(reset, nullptr);
    exec("UPDATE LevelInfo SET Unlocked = 1");
    Dadez::GameSettings::setCloudSyncSetting(true);
    Dadez::FrontendSettings::setSwitch(Dadez::FrontendSettings::Switch::Music, false);
    Dadez::FrontendSettings::setSwitch(Dadez::FrontendSettings::Switch::Subtitles, false);
    Orvel::TextManager::mCurrentLanguage = Orvel::GERMAN;
    Dadez::GameSettings::setLanguageInDB();

    tap(*reset, {3, 2, 3, 1});
    answer(Dadez::MID_NotifyDialogueAccepted, Screen_SettingsReset::kPromptId);
    EXPECT_TRUE(reset->isResetting());
    // A second confirmation, taps on the stars and the back key while the stars burst change nothing.
    answer(Dadez::MID_NotifyDialogueAccepted, Screen_SettingsReset::kPromptId);
    frames(5);
    tap(*reset, {0, 1, 2});
    reset->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 0);
    runSeconds(1.0f);
    ASSERT_TRUE(reset->resetDone());

    EXPECT_NE(text("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 0"), "0") << "progress is erased";
    EXPECT_FALSE(Dadez::GameSettings::getCloudSyncSetting());
    EXPECT_EQ(text("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");
    EXPECT_EQ(text("SELECT Value FROM Settings WHERE Name = 'SubtitlesOn'"), "0");
    EXPECT_EQ(text("SELECT Value FROM Settings WHERE Name = 'AudioOn'"), "1");
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestFacebookLogout), nullptr);
    const auto dialogues
        = std::count_if(Orvel::ScreenManager::mScreenStack.begin(), Orvel::ScreenManager::mScreenStack.end(),
                        [](const Orvel::GameScreen* screen) { return screen->mScreenName == Dadez::SCREEN_DIALOGUE; });
    EXPECT_EQ(dialogues + queuedPushes(Dadez::SCREEN_DIALOGUE), 2) << "the prompt and the final dialogue";

    // Its button stores the language again and the page leaves three frames later.
    answer(Dadez::MID_NotifyDialogueAlternative, Screen_SettingsReset::kFinalDialogueId);
    EXPECT_EQ(text("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"), "GERMAN");
    Orvel::ScreenManager::mPrepList.clear();
    reset->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 0) << "the back key waits for the countdown";
    frame();
    frame();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 0);
    frame();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
}

} // namespace

TEST_F(ResetScreenTest, TheStarsKeepTheMoodsTheyAreShownWith)
{
    Screen_SettingsReset* screen = openReset();
    ASSERT_NE(screen, nullptr);
    runSeconds(0.5f);
    ASSERT_EQ(screen->stars().size(), 3u);
    ASSERT_EQ(screen->stars()[0]->getMood(), Dadez::StarSeed::MOOD_Afraid);
    runSeconds(2.0f);
    // No fluid is near a star on this page: the afraid star must not calm down by itself.
    EXPECT_EQ(screen->stars()[0]->getMood(), Dadez::StarSeed::MOOD_Afraid);
    EXPECT_TRUE(screen->stars()[0]->isDisplayOnly());
}

namespace
{

// The page drawn as the game draws its screens: the world layer, then the screens' own (the
// fixture's reset puts the layer count back).
TestSupport::FrameCapture drawnPage()
{
    Orvel::ScreenManager::mLayerCount = 2;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
    return TestSupport::FrameCapture::read();
}

// The star's creature as drawn on the page: the pixels that change when its creature sprite is
// hidden; its belly is the beige part, darker than its head's cream and far lighter than its outline.
FlowTest::CreatureShape creatureOf(Dadez::StarSeed& star, const TestSupport::FrameCapture& page)
{
    Orvel::Sprite* creature = star.getForegroundSprite(kCreatureSprite);
    if (creature == nullptr)
        return {};
    creature->setVisible(false);
    const TestSupport::FrameCapture without = drawnPage();
    creature->setVisible(true);
    return FlowTest::CreatureShape::between(page, without, 0, 0, page.width(), page.height(),
                                            [](Dadez::Rgba8 seen) { return seen.r > 180 && seen.r < 248; });
}

} // namespace

// The page's stars are level objects, drawn for a world whose y runs up, on a page whose y runs down:
// they must still stand the right way up, as in a level: each creature's beige belly below its
// middle. Each creature is read from the frame alone (its pixels are those that change when its
// sprite is hidden); the same star turned over reads the other way, so the measure tells the two
// apart.
TEST_F(ResetScreenTest, TheStarsFacesStandTheRightWayUp)
{
    Screen_SettingsReset* screen = openReset();
    ASSERT_NE(screen, nullptr);
    runSeconds(1.0f);
    ASSERT_EQ(screen->stars().size(), 3u);
    const TestSupport::FrameCapture page = drawnPage();
    page.saveForInspection("reset_page_stars");
    for (size_t i = 0; i < screen->stars().size(); ++i)
    {
        SCOPED_TRACE("star " + std::to_string(i));
        Dadez::StarSeed& star = *screen->stars()[i];
        const FlowTest::CreatureShape upright = creatureOf(star, page);

        const Orvel::Vector2 scale = star.getLocalScale2D();
        star.setLocalScale2D(Orvel::Vector2(scale.x, -scale.y));
        star.updateShapes();
        const FlowTest::CreatureShape turned = creatureOf(star, drawnPage());
        star.setLocalScale2D(scale);
        star.updateShapes();

        ASSERT_GT(upright.height(), 20) << "the creature is drawn";
        ASSERT_GT(upright.bellyPixels, 50) << "its belly shows";
        ASSERT_GT(turned.bellyPixels, 50);
        EXPECT_GT(upright.bellyY - upright.middleY(), 0.5f) << "the creature stands the right way up";
        EXPECT_LT(turned.bellyY - turned.middleY(), -0.5f) << "turned over, it reads upside down";
    }
}
