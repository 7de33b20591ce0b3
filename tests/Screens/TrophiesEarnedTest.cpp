// Trophies as a player earns them: the first pack done but for one level, its last level won by its
// recorded solution with all three stars under the game's own results screen, and the pack's two
// trophies (every level finished, every level with three stars) are granted, with the first ones;
// the trophy shelf then shows them lit, and a trophy's card keeps its picture clear of its text.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <functional>
#include <map>
#include <string>

#include "Screens/Packs/Screen_Achievements.h"
#include "Screens/Play/LevelSolution.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "World/GameState.h"

using namespace PlayTest;

namespace
{

// Left out of the update that finishes the pack, and used to find both the level and its solution,
// so the three always agree.
constexpr const char* kLastLevel = "hidden_pool";

// Runs the play screens with the game's own results, trophies and English script, and reads what
// was granted straight from the Achievements table.
class TrophiesEarned : public PlayScreenFixture
{
protected:
    // Set in the constructor, which runs before SetUp, so the choice is already made when the base
    // fixture prepares its screens.
    TrophiesEarned() { mStandInResults = false; }

    void SetUp() override
    {
        PlayScreenFixture::SetUp();
        Orvel::AchievementManager* trophies = Orvel::AchievementManager::getInstancePtr();
        trophies->mImageFolder = "/Dadez/Textures/Achievements/";
        trophies->loadAchievements(kKey, "Achievements");
        // The dictionary is static and outlives the test, so it is copied before the script is
        // loaded and put back in TearDown.
        mDictionary = Orvel::TextManager::mDictionary;
        Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    }
    void TearDown() override
    {
        PlayScreenFixture::TearDown();
        Orvel::TextManager::mDictionary = mDictionary;
    }
    std::map<Orvel::Language, std::map<std::string, std::string>> mDictionary;

    // Tests the condition before each frame, so nothing runs if it already holds, and once more
    // after the last frame. The condition may therefore be called again after it has come true and
    // must bear repeating.
    static bool framesUntil(const std::function<bool()>& done, int most, float dt = 1.0f / 60.0f)
    {
        for (int frame = 0; frame < most && !done(); ++frame)
            frames(1, dt);
        return done();
    }
    // A missing row gives -1, so a trophy that is absent from the table cannot pass for one at 0
    // percent.
    static double percent(const std::string& id)
    {
        return std::stod(value("SELECT PercentComplete FROM Achievements WHERE ID = '" + id + "'").value_or("-1"));
    }
    // Badge ids on the shelf follow the table's rows: row 1 has widget 400, row 2 has 401.
    static int badgeOf(const std::string& id)
    {
        return intValue("SELECT RowID FROM Achievements WHERE ID = '" + id + "'") + 399;
    }
};

TEST_F(TrophiesEarned, APackFinishedGrantsItsTrophiesAndTheShelfShowsThem)
{
    const std::vector<std::string> packTrophies = {"ACH_LP_LEMONS", "ACH_DERIZAD_LP_LEMONS"};
    const std::vector<std::string> firstTrophies = {"ACH_FIRST_DIG", "ACH_THREE_STARS"};
    for (const std::string& id : packTrophies)
        EXPECT_EQ(percent(id), 0.0) << id << " stands on the shelf, not yet earned";
    // Every other level of the pack gets its finish and three stars here, so the one win played
    // below is all that both pack trophies still wait for.
    exec(std::string("UPDATE LevelInfo SET TimesFinished = 1, Stars = 3, Unlocked = 1 WHERE PackName = 'LP_LEMONS' "
                     "AND Name <> '")
         + kLastLevel + "'");

    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(TestSupport::readText(kContent + "/Dadez/Levels/" + kLastLevel + ".solution"), error))
        << error;
    chooseFirstPackLevel(kLastLevel);
    ASSERT_NE(play(std::string("/Dadez/Levels/") + kLastLevel), nullptr);
    Dadez::LevelSolutionPlayer player(solution);
    // The player is asked before each frame so that its input is in place when the frame runs. The
    // loop ends when the solution has no more to do or the game is over, whichever comes first.
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    // Up to 2400 frames, 40 s of play, for the level to end after the last input.
    ASSERT_TRUE(framesUntil([] { return screen()->isGameOver(); }, 40 * 60));
    // A lost game is over too, so the win is checked separately.
    ASSERT_TRUE(screen()->getWorld()->mGameState->isGameWon());
    // Longer frames of 0.1 s carry the results through as much as 30 s in 300 updates.
    ASSERT_TRUE(framesUntil([] { return realResults()->isScoreShown(); }, 30 * 10, 0.1f));
    EXPECT_EQ(realResults()->getStars(), 3.0f) << "the solution wakes every star seed";

    for (const std::vector<std::string>* list : {&packTrophies, &firstTrophies})
        for (const std::string& id : *list)
            EXPECT_EQ(percent(id), 100.0) << id << " granted by the win";
    EXPECT_EQ(percent("ACH_LP_WORLD"), 0.0) << "another pack's trophy waits";

    // The shelf, opened as the pack chooser opens it, shows them lit.
    leave();
    // The shelf is opened only after the win, so that it is built from the granted trophies.
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_ACHIEVEMENTS);
    Orvel::ScreenManager::commitScreenChanges();
    frames(2);
    auto* shelf = dynamic_cast<Dadez::Screen_Achievements*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_ACHIEVEMENTS));
    ASSERT_NE(shelf, nullptr);
    for (const std::vector<std::string>* list : {&packTrophies, &firstTrophies})
        for (const std::string& id : *list)
        {
            const int badge = badgeOf(id);
            // Asserted first because at() throws on a missing key, which would hide which trophy
            // is absent.
            ASSERT_EQ(shelf->buttonTable().count(badge), 1u) << id;
            EXPECT_TRUE(shelf->buttonTable().at(badge).unlocked) << id;
            const auto* button = dynamic_cast<const Orvel::Widget_PushButton*>(shelf->mWidgetMgr->getWidget(badge));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->mColor, Orvel::Color::White) << id << " is lit";
            EXPECT_EQ(shelf->buttonTable().at(badge).texture, id + ".png");
        }
    // The counterpart to the lit badges: a shelf that lights everything would fail here.
    EXPECT_FALSE(shelf->buttonTable().at(badgeOf("ACH_LP_WORLD")).unlocked);

    // A trophy's card: its picture stands clear of its name and its text.
    Orvel::Widget::WidgetActionRet pressed;
    // Sends the shelf the badge's id, as a tap would, and the frames after it let the card come
    // up.
    shelf->handleEvent(badgeOf(packTrophies[0]), pressed, nullptr);
    frames(30);
    Orvel::GameScreen* card = Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE);
    ASSERT_NE(card, nullptr);
    Orvel::GameScreen* screenWithWidgets = card;
    const Orvel::Widget* picture = screenWithWidgets->mWidgetMgr->getWidget(120);
    const auto* body = dynamic_cast<const Orvel::Widget_Label*>(screenWithWidgets->mWidgetMgr->getWidget(110));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(picture->isVisible());
    // The raw marker must not reach the player; the finished text names First Steps instead.
    EXPECT_EQ(body->getText().find("*L*"), std::string::npos) << body->getText();
    EXPECT_NE(body->getText().find("First Steps"), std::string::npos) << body->getText();
    // The picture's right edge may touch the text's left edge but not pass it.
    EXPECT_LE(picture->getAABB().mMax.x, body->getAABB().mMin.x) << "the picture covers the start of the text";
}

} // namespace
