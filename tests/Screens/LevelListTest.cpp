// The level list as a player meets it: button textures from stars and best scores, locked levels,
// gift levels that open on their date by a settable clock (and the database row that records it),
// expired gifts, the tooltip's hold blocking a start, a tap that starts the level, a tap on a
// waiting gift that shows its date, and layout names from the database kept inside the content tree.
#include "Screens/PackScreensTestSupport.h"

#include "Screens/Menus/Screen_FullScreenAlert.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ToolTip.h"

using namespace PackTest;
using Dadez::Screen_LevelSelect_Sandbox;

namespace
{

// 2026-12-20 12:00:00 UTC, the clock of these tests.
constexpr int64_t kNow = 1797768000;

class LevelList : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, SubtitleText, MainTexture) VALUES "
             "(10, 1000, 'LP_BEACH', 'LP_TUTORIAL_SUBTITLE', 'titlecard_tutorial.png')");
        Dadez::GameSettings::currentLevelPackName = "LP_BEACH";
        Dadez::PackScreens::setClock([] { return kNow; });
    }

    void level(int id, const std::string& name, int unlocked, int stars, int best, int type = 0,
               const std::string& start = "", const std::string& end = "")
    {
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, BestScore, Type, StartDate, "
             "EndDate) VALUES ("
             + std::to_string(id) + ", '" + name + "', '/Dadez/Levels/" + name + "', 'LP_BEACH', "
             + std::to_string(unlocked) + ", " + std::to_string(stars) + ", " + std::to_string(best) + ", "
             + std::to_string(type) + ", '" + start + "', '" + end + "')");
    }

    Screen_LevelSelect_Sandbox* open()
    {
        push(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
        return screen<Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    }

    static std::string textureOf(Screen_LevelSelect_Sandbox* list, int id)
    {
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(id));
        return button != nullptr ? Dadez::PackScreens::textureFileName(button->mTexture) : "(none)";
    }
};

TEST_F(LevelList, ButtonTexturesFollowStarsAndBestScores)
{
    struct Row
    {
        int unlocked, stars, best;
        const char* texture;
        const char* text;
    };
    const std::vector<Row> table = {
        {1, 0, 100, "levelTile_even_0.png", "1"},        {1, 2, 4999, "levelTile_odd_2.png", "2"},
        {1, 3, 4000, "levelTile_even_3.png", "3"},       {1, 1, 5000, "levelTile_odd_perfect.png", "4"},
        {1, 3, 5000, "levelTile_even_perfect.png", "5"}, {0, 0, 0, "levelTile_locked.png", ""},
    };
    for (size_t i = 0; i < table.size(); ++i)
        level(static_cast<int>(200 + i), "lvl" + std::to_string(i), table[i].unlocked, table[i].stars, table[i].best);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE(i);
        const int id = Screen_LevelSelect_Sandbox::W_FirstLevel + static_cast<int>(i);
        EXPECT_EQ(textureOf(list, id), table[i].texture);
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(id));
        EXPECT_EQ(button->mText, table[i].text);
        EXPECT_EQ(list->buttonInfo().at(static_cast<int>(i)).unlocked, table[i].unlocked == 1);
    }
    EXPECT_EQ(list->buttonInfo().count(static_cast<int>(table.size())), 0u) << "no row, no button info";
}

TEST_F(LevelList, ThePacksFirstLevelIsAlwaysPlayable)
{
    level(300, "first", 0, 0, 0);
    level(301, "second", 0, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 300"), 1);
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 301"), 0);
    EXPECT_TRUE(list->buttonInfo().at(0).unlocked);
}

TEST_F(LevelList, GiftsOpenOnTheirDateByTheClock)
{
    level(300, "first", 1, 3, 100);
    level(301, "waiting", 0, 0, 0, 2, "2026-12-24 00:00:00", "");
    level(302, "today", 0, 0, 0, 2, "2026-12-20 12:00:00", "");
    level(303, "expired", 1, 0, 0, 2, "2026-12-01 00:00:00", "2026-12-20 12:00:00");
    level(304, "open", 1, 1, 0, 2, "2026-12-01 00:00:00", "2026-12-31 00:00:00");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    const auto& info = list->buttonInfo();
    EXPECT_FALSE(info.at(1).unlocked) << "a gift before its start date waits";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 301"), 0);
    EXPECT_TRUE(info.at(2).unlocked) << "a gift whose start date is now opens during this visit";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 302"), 1);
    EXPECT_FALSE(info.at(3).unlocked) << "a gift whose end date is now has expired";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 303"), 1) << "an expired gift keeps its row";
    EXPECT_TRUE(info.at(4).unlocked);
    EXPECT_EQ(textureOf(list, 301), "clear.webp");
    EXPECT_EQ(textureOf(list, 303), "clear.webp");
    EXPECT_EQ(textureOf(list, 304), "levelTile_even_1.png");
    EXPECT_EQ(list->waitingGiftCount(), 1u);
    ASSERT_EQ(list->openingGiftCount(), 1u);
    auto* opening = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(302));
    EXPECT_EQ(opening->getBaseSize().x, 0.0f) << "the opening gift's button starts at size zero";

    // The opening plays out: the calendar's animation stops, the button bounces to full size.
    frames(150);
    EXPECT_EQ(list->openingGiftCount(), 0u) << "the opening sequence ended";
    const auto* first = list->mWidgetMgr->getWidget(300);
    EXPECT_NEAR(opening->getBaseSize().x, first->getBaseSize().x * first->getWorldScale2D().x, 2.0f);

    // A second visit a day later sees an open gift.
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::commitScreenChanges();
    Orvel::ScreenManager::update(0.0f);
    list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->openingGiftCount(), 0u);
    EXPECT_TRUE(list->buttonInfo().at(2).unlocked);
}

TEST_F(LevelList, ATapOnAWaitingGiftShowsItsDateAndATapOnALockedLevelDoesNothing)
{
    level(300, "first", 1, 0, 0);
    level(301, "locked", 0, 0, 0);
    level(302, "waiting", 0, 0, 0, 2, "2026-12-24 00:00:00", "");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    Orvel::Widget::WidgetActionRet pressed;
    list->handleEvent(301, pressed, nullptr);
    frames(1);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_FULL_SCREEN_ALERT), nullptr);
    list->handleEvent(302, pressed, nullptr);
    frames(1);
    auto* alert = screen<Dadez::Screen_FullScreenAlert>(Dadez::SCREEN_FULL_SCREEN_ALERT);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Do not open until 24 December!");
}

TEST_F(LevelList, AHeldPressShowsTheTooltipAndDoesNotStartTheLevel)
{
    level(300, "first_dig", 1, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    Orvel::Widget* button = list->mWidgetMgr->getWidget(300);
    list->handleFocus(button, Orvel::FE_ACCEPT_DOWN);
    frames(40);
    EXPECT_EQ(list->toolTipCount(), 1);
    EXPECT_TRUE(list->toolTip()->isVisible());
    Orvel::Widget::WidgetActionRet pressed;
    list->handleEvent(300, pressed, nullptr);
    EXPECT_TRUE(list->chosenLevel().empty()) << "a press that showed the tooltip starts nothing";
    list->handleFocus(button, Orvel::FE_RELEASE_UP);
    frames(2);
    EXPECT_EQ(list->toolTipCount(), 0);
    list->handleEvent(300, pressed, nullptr);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/first_dig");
}

TEST_F(LevelList, LayoutNamesFromTheDatabaseStayInsideTheContentTree)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", Screen_LevelSelect_Sandbox::kDefaultLayout},
        {"SN_LevelSelect_Sandbox.xml", "/Dadez/Data/SN_LevelSelect_Sandbox.xml"},
        {"../../../etc/passwd.xml", Screen_LevelSelect_Sandbox::kDefaultLayout},
        {"/etc/x.xml", Screen_LevelSelect_Sandbox::kDefaultLayout},
        {"Notifications/../../x.xml", Screen_LevelSelect_Sandbox::kDefaultLayout},
        {"file:x.xml", Screen_LevelSelect_Sandbox::kDefaultLayout},
        {"SN_LevelSelect_Sandbox.txt", Screen_LevelSelect_Sandbox::kDefaultLayout},
    };
    level(300, "first", 1, 0, 0);
    for (const auto& [value, expected] : table)
    {
        SCOPED_TRACE(value);
        exec("UPDATE LevelPackInfo SET SandboxLevelSelectXML = '" + value + "' WHERE PackName = 'LP_BEACH'");
        Screen_LevelSelect_Sandbox* list = open();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->layoutPath(), expected);
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
}

} // namespace
