// The reset page: the tap codes (the erase prompt, and the debug menu in debug builds only), wrong
// taps, and what a confirmed reset erases and keeps; a tap or the back key during the burst cannot
// stop a confirmed reset.
#include "FrontendTestSupport.h"

#include <algorithm>

#include <GLES/gl.h>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Objects/Star.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "support/FrameCapture.h"

namespace
{

using Dadez::Screen_SettingsReset;
using FrontendTest::FrontendFixture;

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

// Where one star's face looks: the rows of the star's light, cream pixels (the whites of its eyes,
// the glow of its body) against the rows of all its pixels, found as the pixels that change when
// the star alone is made transparent. Negative: the light part lies above the star's middle.
struct FaceRows
{
    int pixels = 0;
    double lightAboveMiddle = 0.0;
};

FaceRows faceRows(const TestSupport::FrameCapture& with, const TestSupport::FrameCapture& without)
{
    double sumY = 0.0;
    double sumLightY = 0.0;
    int light = 0;
    FaceRows rows;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
        {
            const Dadez::Rgba8 seen = with.pixel(x, y);
            if (seen == without.pixel(x, y))
                continue;
            ++rows.pixels;
            sumY += y;
            if (seen.r > 225 && seen.g > 215 && seen.b > 180)
            {
                ++light;
                sumLightY += y;
            }
        }
    if (rows.pixels > 0 && light > 0)
        rows.lightAboveMiddle = sumLightY / light - sumY / rows.pixels;
    return rows;
}

} // namespace

// The page's stars are level objects, drawn for a world whose y runs up, on a page whose y runs down:
// their faces must still stand the right way up, their eyes over their mouths as in a level. Each
// star is read from the frame alone (its pixels are those that change when it turns transparent); the
// same star turned over (as it stood before) reads the other way, so the measure tells the two apart.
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
        star.setColor(Orvel::Color(0, 0, 0, 0));
        const TestSupport::FrameCapture without = drawnPage();
        star.setColor(Orvel::Color::White);
        const FaceRows upright = faceRows(page, without);

        const Orvel::Vector2 scale = star.getLocalScale2D();
        star.setLocalScale2D(Orvel::Vector2(scale.x, -scale.y));
        star.updateShapes();
        const TestSupport::FrameCapture overturned = drawnPage();
        star.setLocalScale2D(scale);
        star.updateShapes();
        const FaceRows turned = faceRows(overturned, without);

        ASSERT_GT(upright.pixels, 200) << "the star is drawn";
        EXPECT_LT(upright.lightAboveMiddle, -0.5) << "the star's face stands the right way up";
        EXPECT_GT(turned.lightAboveMiddle, 0.5) << "turned over, its face reads upside down";
        EXPECT_LT(upright.lightAboveMiddle, turned.lightAboveMiddle - 1.5);
    }
}
