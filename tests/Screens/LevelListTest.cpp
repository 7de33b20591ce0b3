// The level list as a player meets it, both the sandbox's list (524) and the older level select
// (523), which share their behaviour: button textures from stars and best scores, locked levels,
// gift levels that open on their date by a settable clock (and the database row that records it),
// expired gifts, the tooltip's hold blocking a start, a tap that starts the level, a tap on a
// waiting gift that shows its date, and layout names from the database kept inside the content tree.
#include "Screens/PackScreensTestSupport.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Flow/FlowTestSupport.h"

#include "Screens/Menus/Screen_FullScreenAlert.h"
#include "Screens/FirstGeneration/Screen_LevelSelect.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Data/DadezConstants.h"
#include "Flow/MessageID.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprites/Sprite.h"
#include "Animation/CurveManager.h"
#include "Text/StringHelper.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"
#include "support/GameStartLoads.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ToolTip.h"

using namespace PackTest;
using Dadez::Screen_LevelSelect_Sandbox;

namespace
{

// 2026-12-20 12:00:00 UTC, the clock of these tests.
constexpr int64_t kNow = 1797768000;

// Every test below runs once for each of two screen ids, and GetParam() is that id. Both screens
// are reached through a Screen_LevelSelect_Sandbox pointer, so a test asks the same questions of
// each and branches on the id only where the two lists differ.
class LevelList : public PackScreensFixture, public ::testing::WithParamInterface<unsigned int>
{
protected:
    // Puts in place what a list needs before open(): the pack's row, the current pack name that
    // matches it, and a fixed clock. The base fixture goes first because the insert needs its
    // database.
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, SubtitleText, MainTexture) VALUES "
             "(10, 1000, 'LP_BEACH', 'LP_LEMONS_SUBTITLE', 'titlecard_tutorial.png')");
        Dadez::GameSettings::currentLevelPackName = "LP_BEACH";
        // The clock returns the same moment on every call, however many frames a test runs, so
        // gift dates can be set exactly on, before or after kNow.
        Dadez::PackScreens::setClock([] { return kNow; });
    }

    // Adds one row to the pack. Tests add their rows before open(), in rising id order, and the
    // list's buttons and buttonInfo() indexes follow that order from 0. Type 2 is a gift in these
    // tests; an empty start or end means no such date. The name goes into the SQL unescaped, so it
    // must hold no single quote.
    void level(int id, const std::string& name, int unlocked, int stars, int best, int type = 0,
               const std::string& start = "", const std::string& end = "")
    {
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, BestScore, Type, StartDate, "
             "EndDate) VALUES ("
             + std::to_string(id) + ", '" + name + "', '/Dadez/Levels/" + name + "', 'LP_BEACH', "
             + std::to_string(unlocked) + ", " + std::to_string(stars) + ", " + std::to_string(best) + ", "
             + std::to_string(type) + ", '" + start + "', '" + end + "')");
    }

    // Pushes the screen for the current parameter and finds it again by the same id. The result
    // can be null, so callers assert on it first. A test that opens the list more than once pops
    // the earlier one before calling this again.
    Screen_LevelSelect_Sandbox* open()
    {
        push(GetParam());
        return screen<Screen_LevelSelect_Sandbox>(GetParam());
    }

    // A finger on the middle of the widget, through the screen manager's touch entry points.
    static Orvel::Vector2 fingerOn(const Orvel::Widget& widget)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        // The widget's box is in screen units while the touch entry points take fractions of the
        // screen, hence the division: on a 320 x 480 screen a centre at (80, 120) becomes (0.25,
        // 0.25).
        const Orvel::Vector2 at = (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
        return Orvel::Vector2(at.x / size.x, at.y / size.y);
    }
    // Down, held for `heldFrames` frames, up, and one more frame.
    static void touch(Screen_LevelSelect_Sandbox* list, int id, int heldFrames = 2)
    {
        const Orvel::Widget* widget = list->mWidgetMgr->getWidget(id);
        // A failed ASSERT returns from this helper only. The calling test goes on, and its own
        // checks then see a list that was never touched.
        ASSERT_NE(widget, nullptr) << id;
        const Orvel::Vector2 at = fingerOn(*widget);
        Orvel::ScreenManager::touchDown(0, at);
        // The default of two frames keeps the press a tap. A hold long enough for the tooltip
        // takes about 40 frames, and its release would start nothing.
        frames(heldFrames);
        Orvel::ScreenManager::touchUp(0, at);
        frames(1);
    }

    // A missing widget, or one that is not a push button, gives "(none)", so a comparison fails
    // with a readable value instead of following a null pointer.
    static std::string textureOf(Screen_LevelSelect_Sandbox* list, int id)
    {
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(id));
        return button != nullptr ? Dadez::PackScreens::textureFileName(button->mTexture) : "(none)";
    }
};

TEST_P(LevelList, ButtonTexturesFollowStarsAndBestScores)
{
    // The sandbox list shows a perfect look for a best score of 5000; the older list looks by
    // stars only.
    struct Row
    {
        int unlocked, stars, best;
        const char* texture;
        const char* olderTexture;
        const char* text;
    };
    // Even and odd looks alternate by row index, starting with even at 0, and the number shown is
    // the index plus one. Row 1 stops one point short of 5000 and keeps its two-star look; row 3
    // has a single star but reaches 5000, so the sandbox list shows it as perfect while the older
    // list still shows one star. A locked row has no number.
    const std::vector<Row> table = {
        {1, 0, 100, "levelTile_even_0.png", "levelTile_even_0.png", "1"},
        {1, 2, 4999, "levelTile_odd_2.png", "levelTile_odd_2.png", "2"},
        {1, 3, 4000, "levelTile_even_3.png", "levelTile_even_3.png", "3"},
        {1, 1, 5000, "levelTile_odd_perfect.png", "levelTile_odd_1.png", "4"},
        {1, 3, 5000, "levelTile_even_perfect.png", "levelTile_even_3.png", "5"},
        {0, 0, 0, "levelTile_locked.png", "levelTile_locked.png", ""},
    };
    const bool older = GetParam() == Dadez::SCREEN_LEVEL_SELECT;
    for (size_t i = 0; i < table.size(); ++i)
        level(static_cast<int>(200 + i), "lvl" + std::to_string(i), table[i].unlocked, table[i].stars, table[i].best);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Button ids count up from W_FirstLevel by position. The level ids in the database start
        // at 200 here, which shows that a button is not found by its level's id.
        const int id = Screen_LevelSelect_Sandbox::W_FirstLevel + static_cast<int>(i);
        EXPECT_EQ(textureOf(list, id), older ? table[i].olderTexture : table[i].texture);
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(id));
        EXPECT_EQ(button->mText, table[i].text);
        EXPECT_EQ(list->buttonInfo().at(static_cast<int>(i)).unlocked, table[i].unlocked == 1);
    }
    EXPECT_EQ(list->buttonInfo().count(static_cast<int>(table.size())), 0u) << "no row, no button info";
}

TEST_P(LevelList, EachListDressesItsButtonsFromItsOwnLookTemplates)
{
    // Each layout's template ids: the older list's even rows 600-603 and odd rows 604-607 by stars
    // and 608 locked, the tooltip 2003; the sandbox list's 600-604, 605-609 (with the perfect look),
    // 610 and 611. A template's texture changed in the layout shows on the button that copies it.
    const bool older = GetParam() == Dadez::SCREEN_LEVEL_SELECT;
    // Three rows pick three different templates: index 0 is even with two stars, index 1 is odd
    // with three, index 2 is locked.
    level(200, "a", 1, 2, 0);
    level(201, "b", 1, 3, 0);
    level(202, "c", 0, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    const int even = 600;
    // The odd block starts after the even one. The older list has four even looks (0 to 3 stars),
    // so odd begins at 604; the perfect look adds a fifth in the sandbox list and moves it to 605.
    // The locked template shifts by two for the same reason, from 608 to 610.
    const int odd = older ? 604 : 605;
    const int locked = older ? 608 : 610;
    EXPECT_EQ(list->toolTip()->getWidgetNameAsInt(), older ? 2003 : 611);
    EXPECT_EQ(list->mWidgetMgr->getWidget(older ? 2003 : 611), list->toolTip());
    // The star count is the offset into a block: two stars on an even row is 602 in both lists,
    // three stars on an odd row is 607 in the older list and 608 in the sandbox list.
    EXPECT_EQ(textureOf(list, even + 2), textureOf(list, 300));
    EXPECT_EQ(textureOf(list, odd + 3), textureOf(list, 301));
    EXPECT_EQ(textureOf(list, locked), textureOf(list, 302));
    // Fixed names back up the comparisons above, which would also hold if template and button both
    // came back as "(none)".
    EXPECT_EQ(textureOf(list, 301), "levelTile_odd_3.png");
    EXPECT_EQ(textureOf(list, 302), "levelTile_locked.png");
}

TEST_P(LevelList, OnlyTheOlderListFitsChineseNumbersIntoATallerMargin)
{
    level(200, "a", 1, 0, 0);
    // The language is static state shared with other tests, so it is kept here and put back at the
    // end.
    const Orvel::Language before = Orvel::TextManager::mCurrentLanguage;
    for (const Orvel::Language language : {Orvel::CHINESE_SIMPLIFIED, Orvel::CHINESE_TRADITIONAL, Orvel::ENGLISH_NTSC})
    {
        SCOPED_TRACE(static_cast<int>(language));
        Orvel::TextManager::mCurrentLanguage = language;
        Screen_LevelSelect_Sandbox* list = open();
        ASSERT_NE(list, nullptr);
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(300));
        ASSERT_NE(button, nullptr);
        // The expected margin is 65% of the button's height on screen, base height times world
        // scale: a base of 100 at scale 0.5 gives 32.5. The older list must hit this value for
        // both Chinese languages; the other combinations must stay below it.
        const float margin = 0.65f * button->getBaseSize().y * button->getWorldScale2D().y;
        const bool taller = GetParam() == Dadez::SCREEN_LEVEL_SELECT && language != Orvel::ENGLISH_NTSC;
        if (taller)
            EXPECT_NEAR(button->mEdgePadding.y, margin, 1e-3f);
        else
            EXPECT_LT(button->mEdgePadding.y, margin);
        // The pop takes effect only when the changes are committed, and the update with no elapsed
        // time lets the manager settle. The next turn then opens a new list, which reads the
        // language afresh.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
    Orvel::TextManager::mCurrentLanguage = before;
}

TEST_P(LevelList, ThePacksFirstLevelIsAlwaysPlayable)
{
    level(300, "first", 0, 0, 0);
    level(301, "second", 0, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // Opening the list writes the unlock to the database, not just to the button. Only the first
    // row gets this; the second, equally locked, keeps its 0.
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 300"), 1);
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 301"), 0);
    EXPECT_TRUE(list->buttonInfo().at(0).unlocked);
}

// A gift is open from its start date, that moment included, up to its end date, that moment
// excluded. Two rows sit exactly on the clock to pin both edges: 302 starts at kNow and opens, 303
// ends at kNow and has expired.
TEST_P(LevelList, GiftsOpenOnTheirDateByTheClock)
{
    level(300, "first", 1, 3, 100);
    level(301, "waiting", 0, 0, 0, 2, "2026-12-24 00:00:00", "");
    level(302, "today", 0, 0, 0, 2, "2026-12-20 12:00:00", "");
    level(303, "expired", 1, 0, 0, 2, "2026-12-01 00:00:00", "2026-12-20 12:00:00");
    level(304, "open", 1, 1, 0, 2, "2026-12-01 00:00:00", "2026-12-31 00:00:00");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // Indexes here are row positions, so at(1) is level 301 and at(4) is level 304.
    const auto& info = list->buttonInfo();
    EXPECT_FALSE(info.at(1).unlocked) << "a gift before its start date waits";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 301"), 0);
    EXPECT_TRUE(info.at(2).unlocked) << "a gift whose start date is now opens during this visit";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 302"), 1);
    EXPECT_FALSE(info.at(3).unlocked) << "a gift whose end date is now has expired";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 303"), 1) << "an expired gift keeps its row";
    EXPECT_TRUE(info.at(4).unlocked);
    // Waiting and expired gifts both carry clear.webp in place of a tile. The open gift looks like
    // an ordinary level: index 4 is even and has one star.
    EXPECT_EQ(textureOf(list, 301), "clear.webp");
    EXPECT_EQ(textureOf(list, 303), "clear.webp");
    EXPECT_EQ(textureOf(list, 304), "levelTile_even_1.png");
    EXPECT_EQ(list->waitingGiftCount(), 1u);
    ASSERT_EQ(list->openingGiftCount(), 1u);
    auto* opening = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(302));
    EXPECT_EQ(opening->getBaseSize().x, 0.0f) << "the opening gift's button starts at size zero";

    // The opening plays out: the calendar's animation stops, the button bounces to full size.
    frames(150);
    // The 150 frames make 2.5 seconds at 60 frames a second, enough for the short wait, the
    // calendar's animation and the bounce.
    EXPECT_EQ(list->openingGiftCount(), 0u) << "the opening sequence ended";
    const auto* first = list->mWidgetMgr->getWidget(300);
    // The two sizes are held differently: the bounce ends with the full on-screen size in the
    // opened button's base size, while the first button's on-screen size is its base size times
    // its world scale.
    EXPECT_NEAR(opening->getBaseSize().x, first->getBaseSize().x * first->getWorldScale2D().x, 2.0f);

    // A second visit a day later sees an open gift.
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::commitScreenChanges();
    Orvel::ScreenManager::update(0.0f);
    list = open();
    ASSERT_NE(list, nullptr);
    // The first visit stored Unlocked = 1 for this gift, so it now counts as open already and no
    // opening is queued for it.
    EXPECT_EQ(list->openingGiftCount(), 0u);
    EXPECT_TRUE(list->buttonInfo().at(2).unlocked);
}

TEST_P(LevelList, ATapOnAWaitingGiftShowsItsDateAndATapOnALockedLevelDoesNothing)
{
    level(300, "first", 1, 0, 0);
    level(301, "locked", 0, 0, 0);
    level(302, "waiting", 0, 0, 0, 2, "2026-12-24 00:00:00", "");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // The locked level is tapped first, while no alert exists, so the null check below cannot be
    // confused by the alert that the gift raises later.
    touch(list, 301);
    frames(1);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_FULL_SCREEN_ALERT), nullptr);
    EXPECT_TRUE(list->chosenLevel().empty());
    touch(list, 302);
    frames(1);
    auto* alert = screen<Dadez::Screen_FullScreenAlert>(Dadez::SCREEN_FULL_SCREEN_ALERT);
    ASSERT_NE(alert, nullptr);
    // The day and month come from the gift's StartDate in the row above.
    EXPECT_EQ(alert->text(), "Do not open until 24 December!");
}

TEST_P(LevelList, AHeldPressShowsTheTooltipAndDoesNotStartTheLevel)
{
    level(300, "first_dig", 1, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // A finger held on the button for two thirds of a second shows the level's name; lifting it
    // hides the name and starts nothing.
    const Orvel::Vector2 at = fingerOn(*list->mWidgetMgr->getWidget(300));
    // The touch is driven by hand rather than through touch(), because the tooltip must be checked
    // while the finger is still down.
    Orvel::ScreenManager::touchDown(0, at);
    frames(40);
    EXPECT_EQ(list->toolTipCount(), 1);
    EXPECT_TRUE(list->toolTip()->isVisible());
    Orvel::ScreenManager::touchUp(0, at);
    frames(2);
    EXPECT_TRUE(list->chosenLevel().empty()) << "a press that showed the tooltip starts nothing";
    // The count and the visibility are checked together, both during the hold and after it, so the
    // tooltip must be counted out as well as hidden.
    EXPECT_EQ(list->toolTipCount(), 0);
    EXPECT_FALSE(list->toolTip()->isVisible());
    // A quick tap starts the level and never shows the name.
    touch(list, 300);
    // The chosen level is the row's Filename, with its folder, not its Name.
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/first_dig");
}

TEST_P(LevelList, LayoutNamesFromTheDatabaseStayInsideTheContentTree)
{
    const bool older = GetParam() == Dadez::SCREEN_LEVEL_SELECT;
    // Each list has its own default layout and reads its own column of the pack's row, so the
    // value under test must go into the column that matches the screen.
    const std::string fallback
        = older ? Dadez::Screen_LevelSelect::kLayoutPath : Screen_LevelSelect_Sandbox::kDefaultLayout;
    const std::string column = older ? "LevelSelectXML" : "SandboxLevelSelectXML";
    // Only the plain file name is accepted, and it is placed under /Dadez/Data/. The others each
    // break one rule and give the default: empty, climbing out at the start, absolute, climbing
    // out after a folder, holding a colon, and not ending in .xml.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", fallback},
        {"SN_LevelSelect_Sandbox.xml", "/Dadez/Data/SN_LevelSelect_Sandbox.xml"},
        {"../../../etc/passwd.xml", fallback},
        {"/etc/x.xml", fallback},
        {"Notifications/../../x.xml", fallback},
        {"file:x.xml", fallback},
        {"SN_LevelSelect_Sandbox.txt", fallback},
    };
    level(300, "first", 1, 0, 0);
    for (const auto& [value, expected] : table)
    {
        SCOPED_TRACE(value);
        // The column is set before the list opens, since the layout is chosen at that point; the
        // pop at the end of each turn makes the next value count.
        exec("UPDATE LevelPackInfo SET " + column + " = '" + value + "' WHERE PackName = 'LP_BEACH'");
        Screen_LevelSelect_Sandbox* list = open();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->layoutPath(), expected);
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
}

TEST_P(LevelList, AnExpiredGiftStoredAsLockedNeverOpensAgain)
{
    level(300, "first", 1, 0, 0);
    // The start date has passed and the row is locked, which alone would open the gift. The end
    // date, ten days before the clock, has to win.
    level(301, "expired", 0, 0, 0, 2, "2026-12-01 00:00:00", "2026-12-10 00:00:00");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->buttonInfo().at(1).unlocked);
    EXPECT_EQ(list->openingGiftCount(), 0u) << "no opening animation for an expired gift";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 301"), 0) << "nothing stored";
    EXPECT_EQ(textureOf(list, 301), "clear.webp");
}

// An end date at or below zero (stored as '0', as the year 1970 or earlier, or empty) names no end:
// such an open gift stays open, and one that has not opened yet opens on its start date.
TEST_P(LevelList, AGiftEndAtOrBelowZeroMeansNone)
{
    struct Case
    {
        const char* end;
        int unlocked;
    };
    // The second number is the stored Unlocked value. It covers both paths: a gift already open
    // must not be treated as expired, and a locked one must be opened on this visit.
    const Case cases[] = {
        {"0", 1}, {"0", 0}, {"1970-01-01 00:00:00", 1}, {"1969-06-01 00:00:00", 0}, {"", 1},
    };
    level(300, "first", 1, 0, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        level(301 + static_cast<int>(i), "gift" + std::to_string(i), cases[i].unlocked, 0, 0, 2,
              "2026-12-01 00:00:00", cases[i].end);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string("end '") + cases[i].end + "', stored unlocked " + std::to_string(cases[i].unlocked));
        // Row 300 is the ordinary first level, so case i is at index i + 1 and has the level id
        // 301 + i.
        const int index = 1 + static_cast<int>(i);
        EXPECT_TRUE(list->buttonInfo().at(index).unlocked) << "the gift is open";
        // For the cases stored as 0 this shows that the list wrote the unlock; for those stored as
        // 1, that it left it alone.
        EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = " + std::to_string(300 + index)), 1);
        EXPECT_NE(textureOf(list, Screen_LevelSelect_Sandbox::W_FirstLevel + index), "clear.webp");
    }
}

TEST_P(LevelList, AnOpeningThatLoopsDoesNotHoldBackTheNextGift)
{
    level(300, "first", 1, 0, 0);
    // Both gifts started the day before, so both are queued on the same visit and the second waits
    // for the first.
    level(301, "one", 0, 0, 0, 2, "2026-12-19 00:00:00", "");
    level(302, "two", 0, 0, 0, 2, "2026-12-19 00:00:00", "");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->openingGiftCount(), 2u);
    frames(20); // past the quarter-second wait: the first "open" plays
    Orvel::Sprite* first = list->openingSprite(0);
    ASSERT_NE(first, nullptr);
    // With a loop count of -1 the animation never reports an end. The queue must therefore move on
    // by some other means than the animation stopping, or the second gift would wait for ever.
    first->playAnimation("open", 0.0f, Orvel::APM_LOOP, -1); // content whose "open" never stops
    // Ten seconds at 60 frames a second, ample for two openings one after the other.
    frames(600);
    EXPECT_EQ(list->openingGiftCount(), 0u) << "both gifts opened and their sprites went";
    EXPECT_TRUE(list->buttonInfo().at(1).unlocked);
    EXPECT_TRUE(list->buttonInfo().at(2).unlocked);
}

TEST_P(LevelList, TheOlderListCountsThePacksStarsAndTakesEveryTouch)
{
    level(300, "first", 1, 2, 0);
    level(301, "second", 1, 3, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    Orvel::ScreenManager::draw(1);
    // The cast gives null when the widget is absent or is not a label, and null is what the
    // sandbox list is expected to give.
    const auto* counter = dynamic_cast<Orvel::Widget_Label*>(list->mWidgetMgr->getWidget(100));
    if (GetParam() == Dadez::SCREEN_LEVEL_SELECT)
    {
        ASSERT_NE(counter, nullptr);
        // Two and three stars make 5, out of three for each of the two levels, 6.
        EXPECT_EQ(counter->getText(), "5/6");
        EXPECT_TRUE(list->consumesInput()) << "nothing plays behind the older list";
    }
    else
    {
        EXPECT_EQ(counter, nullptr);
        EXPECT_FALSE(list->consumesInput()) << "touches reach the playable background";
    }
}

TEST_P(LevelList, TheOlderListJigglesALockedLevelOrAWaitingGiftsCalendarWhenTapped)
{
    level(300, "first", 1, 0, 0);
    level(301, "locked", 0, 0, 0);
    level(302, "waiting", 0, 0, 0, 2, "2026-12-24 00:00:00", "");
    level(303, "expired", 1, 0, 0, 2, "2026-12-01 00:00:00", "2026-12-10 00:00:00");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    const bool older = GetParam() == Dadez::SCREEN_LEVEL_SELECT;
    // The presses go straight to handleEvent with a default action, so neither touch timing nor
    // the tooltip plays a part here.
    Orvel::Widget::WidgetActionRet pressed;
    Orvel::Widget* locked = list->mWidgetMgr->getWidget(301);
    list->handleEvent(301, pressed, locked);
    // Comparing with `older` checks both lists in one line: time left on the jiggle in the older
    // list, none in the sandbox list.
    EXPECT_EQ(list->buttonJiggleLeft(301) > 0.0f, older);
    // Six frames are a tenth of a second, which falls inside the jiggle. With the 20 that follow,
    // about 0.43 seconds have passed and it must be over.
    frames(6);
    if (older)
    {
        EXPECT_NE(locked->getLocalScale2D().x, 1.0f) << "squashed while it jiggles";
    }
    frames(20);
    EXPECT_EQ(list->buttonJiggleLeft(301), 0.0f);
    EXPECT_NEAR(locked->getLocalScale2D().x, 1.0f, 1e-3f) << "and back at rest";
    EXPECT_NEAR(locked->getLocalScale2D().y, 1.0f, 1e-3f);

    Orvel::Sprite* calendar = list->giftSprite(302);
    ASSERT_NE(calendar, nullptr);
    // The calendar was scaled to fit its button, so its rest scale need not be 1 and is read
    // before the press.
    const Orvel::Vector2 rest = calendar->getLocalScale2D();
    list->handleEvent(302, pressed, list->mWidgetMgr->getWidget(302));
    EXPECT_EQ(list->giftJiggleLeft(302) > 0.0f, older) << "the waiting gift's calendar";
    // For a gift the calendar jiggles in the button's stead.
    EXPECT_EQ(list->buttonJiggleLeft(302), 0.0f);
    frames(1);
    if (older)
    {
        // The calendar squashes by one amount added to its fitted scale: rest + (s, -s).
        frames(5);
        Orvel::SharedPtr<Orvel::Curve> curve;
        Orvel::CurveManager::getManager()->getCurve(curve, "/Dadez/Curves/one_to_one_bounce_fade.xml",
                                                    Orvel::SharedPtr<Orvel::Callback>());
        ASSERT_NE(curve, nullptr);
        // The curve is read at the share of the jiggle already played: with a quarter of the time
        // left, at 0.75.
        const float v = curve->evaluate(1.0f - list->giftJiggleLeft(302) / DadezConstants::JIGGLE_DURATION);
        // A curve value of 1 means no squash. A value of 1.2 gives 0.2 times the factor, added to
        // the width and taken from the height.
        const float squash = (v - 1.0f) * DadezConstants::JIGGLE_CURVE_FACTOR;
        EXPECT_NEAR(calendar->getLocalScale2D().x, rest.x + squash, 1e-4f);
        EXPECT_NEAR(calendar->getLocalScale2D().y, rest.y - squash, 1e-4f);
    }
    // Unlike the jiggle, the alert with the date comes up in both lists.
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_FULL_SCREEN_ALERT), nullptr);
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    // The alert is gone and half a second passes before the last press, so that any jiggle seen
    // afterwards could only come from the expired gift.
    frames(30);

    list->handleEvent(303, pressed, list->mWidgetMgr->getWidget(303));
    EXPECT_EQ(list->buttonJiggleLeft(303), 0.0f) << "an expired gift shows its date and jiggles nothing";
    EXPECT_EQ(list->giftJiggleLeft(303), 0.0f);
}

TEST_P(LevelList, TheOlderListBurstsGiftParticlesAsEachGiftOpens)
{
    level(300, "first", 1, 0, 0);
    level(301, "one", 0, 0, 0, 2, "2026-12-19 00:00:00", "");
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->liveParticles(), 0) << "nothing before the opening";
    frames(20); // past the quarter-second wait
    if (GetParam() == Dadez::SCREEN_LEVEL_SELECT)
    {
        // The size of the burst may vary, so the test accepts a range from 6 to 8.
        EXPECT_GE(list->liveParticles(), 6);
        EXPECT_LE(list->liveParticles(), 8);
        // The burst falls: each particle's downward step grows from frame to frame.
        const Orvel::ParticleSet* set = list->particles();
        // The last step a particle took is its position minus its previous one. Y grows downward,
        // so a larger value means a faster fall.
        auto downStep = [set](size_t i) { return set->mParticles[i].position.y - set->mParticles[i].oldPosition.y; };
        std::vector<float> before;
        // mHighestIndex is itself a valid slot, hence the <=. Every slot is recorded, dead or
        // alive, so that before[i] and particle i stay the same slot.
        for (size_t i = 0; i <= static_cast<size_t>(set->mHighestIndex); ++i)
            before.push_back(downStep(i));
        frames(10);
        for (size_t i = 0; i < before.size(); ++i)
        {
            // A particle that died during the ten frames no longer moves and would fail the
            // comparison for no reason.
            if (set->mParticles[i].alive)
            {
                EXPECT_GT(downStep(i), before[i] + 0.05f) << "particle " << i;
            }
        }
        Orvel::ScreenManager::draw(1);
        // With the ten frames above this is 130, about 2.2 seconds, past the particles' whole
        // life.
        frames(120); // the particles live 1.5 s
        EXPECT_EQ(list->liveParticles(), 0);
    }
    else
    {
        EXPECT_EQ(list->liveParticles(), 0);
    }
}

TEST_P(LevelList, LiftingTheFingerOffALevelWithoutARowHidesTheTooltipAtOnce)
{
    level(300, "first_dig", 1, 0, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // A layout button with no level row behind it, shown (the list hides the ones past its levels).
    Orvel::Widget* empty = list->mWidgetMgr->getWidget(305);
    ASSERT_NE(empty, nullptr);
    // Widget 305 is the sixth button and the pack has one level, so the list has hidden it. It
    // must be visible for the finger to land on it.
    empty->setVisible(true);
    const Orvel::Vector2 at = fingerOn(*list->mWidgetMgr->getWidget(300));
    Orvel::ScreenManager::touchDown(0, at);
    frames(40);
    ASSERT_TRUE(list->toolTip()->isVisible());
    // The new position comes first, the previous one second. The finger slides from a level with a
    // row to a button without one and never leaves the screen in between.
    Orvel::ScreenManager::touchMoved(0, fingerOn(*empty), at);
    frames(1);
    Orvel::ScreenManager::touchUp(0, fingerOn(*empty));
    frames(2); // well under the 0.75 s a finger sliding off waits
    // Two frames are about 0.03 seconds, so a tooltip hidden by now was hidden by the lift and not
    // by the delay for sliding off.
    EXPECT_FALSE(list->toolTip()->isVisible());
    EXPECT_EQ(list->toolTipCount(), 0);
}

TEST_P(LevelList, ACompletedPackIsSharedAsAPostOrATweetAfterTheConnectionAnswer)
{
    // One level with three stars is the whole pack, which makes it complete and ready to share.
    level(300, "first_dig", 1, 3, 0);
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    // The recorder has to exist before the first press, as the test looks up in it the requests
    // that the list sends.
    FlowTest::MessageRecorder recorder;
    auto text_ = [](const Orvel::Message* m) { return m->mProperties.getValueForKey("message")->asString(); };
    // The default of 0 stands for a message without the property, so a 1 below shows that the list
    // asked for the screenshot itself.
    auto capture = [](const Orvel::Message* m) { return Dadez::PackScreens::intOf(*m, "capture_screen", 0); };
    // Builds the platform's answers by hand. They are passed straight to messageRx, whose result
    // tells whether the list took the message as its own.
    auto message = [](int id, const char* key, int value)
    {
        Orvel::Message m(Orvel::kMessageCategoryGame, id);
        m.mProperties.setValueForKey(key, value);
        return m;
    };
    Orvel::Widget::WidgetActionRet pressed;
    Orvel::Widget* back = list->mWidgetMgr->getWidget(200);
    auto* tweet = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(211));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(tweet, nullptr);

    // A connection answer is taken only after a share button was pressed. The same message returns
    // true further down, once 210 or 211 has asked for it.
    EXPECT_FALSE(list->messageRx(message(Dadez::MID_NotifyConnectionStatus, "IsConnected", 1))) << "nobody asked";
    EXPECT_FALSE(list->messageRx(message(Dadez::MID_NotifyTwitterAvailable, "isAvailable", 0)));
    EXPECT_FALSE(tweet->isVisible());
    EXPECT_TRUE(list->messageRx(message(Dadez::MID_NotifyFacebookAvailable, "isAvailable", 1)));
    EXPECT_TRUE(list->mWidgetMgr->getWidget(210)->isVisible());

    // The post: the connection answer asks for the login, whose answer posts the pack's title.
    list->handleEvent(210, pressed, nullptr);
    EXPECT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    EXPECT_TRUE(list->messageRx(message(Dadez::MID_NotifyConnectionStatus, "IsConnected", 1)));
    EXPECT_NE(recorder.find(Dadez::MID_RequestFacebookLogin), nullptr);
    // The refusal is still taken as an answer, yet it posts nothing. The list goes on waiting: the
    // next login answer, with the value 2, is accepted and sends the post.
    EXPECT_TRUE(list->messageRx(message(Dadez::MID_NotifyFacebookLoggedIn, "isLoggedIn", 0)));
    EXPECT_EQ(recorder.find(Dadez::MID_RequestFacebookFeedPost), nullptr) << "not logged in: nothing";
    EXPECT_TRUE(list->messageRx(message(Dadez::MID_NotifyFacebookLoggedIn, "isLoggedIn", 2)));
    const Orvel::Message* post = recorder.find(Dadez::MID_RequestFacebookFeedPost);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(capture(post), 1);
    Orvel::PropertyList title;
    // The lists name the pack differently: the older one uses the pack's title string, the sandbox
    // one the short chapter title. Either replaces the key "s" in the shared sentence.
    title.setValueForKey("s", GetParam() == Dadez::SCREEN_LEVEL_SELECT
                                  ? Orvel::TextManager::getString("LP_BEACH_TITLE")
                                  : Dadez::GameSettings::getChapterTitleShort("LP_BEACH"));
    const std::string text
        = Orvel::StringHelper::formatString(Orvel::TextManager::getString("RED_ERAZ_PACK_SHARE"), title);
    EXPECT_EQ(text_(post), text);

    // The tweet: buttons fade out (phase 1), the tweet goes with the screenshot (3), they fade
    // back in (2); meanwhile the back button is off and taps are ignored.
    list->handleEvent(211, pressed, nullptr);
    EXPECT_TRUE(list->messageRx(message(Dadez::MID_NotifyConnectionStatus, "IsConnected", 1)));
    // Sharing takes hold with the connection answer itself, before any frame has run.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(Dadez::GameSettings::isTakingScreenShot);
    // Half a second in, the fade is under way: the alpha is strictly between 0 and 255, and
    // nothing has been sent.
    frames(30);
    EXPECT_GT(tweet->mColor.a, 0);
    EXPECT_LT(tweet->mColor.a, 255) << "fading out";
    list->handleEvent(200, pressed, back);
    EXPECT_FALSE(list->mIsLeaving) << "ignored while sharing";
    EXPECT_EQ(recorder.find(Dadez::MID_RequestTweet), nullptr);
    frames(40);
    // After 70 frames in all the fade is complete and the tweet has gone out. The order matters:
    // sent any earlier, the screenshot would still show the buttons.
    const Orvel::Message* sent = recorder.find(Dadez::MID_RequestTweet);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(text_(sent), "@seektolvo " + text + " #seektolvo");
    EXPECT_EQ(capture(sent), 1);
    EXPECT_EQ(tweet->mColor.a, 0) << "invisible for the screenshot";
    frames(70);
    EXPECT_EQ(tweet->mColor.a, 255) << "back in";
    EXPECT_TRUE(back->isEnabled());
    // The same press that was ignored during sharing now leaves the list, so the block was lifted
    // and not just the button's look restored.
    list->handleEvent(200, pressed, back);
    EXPECT_TRUE(list->mIsLeaving);
    // The flag is static and outlives this list, so it is cleared for the tests that follow.
    Dadez::GameSettings::isTakingScreenShot = false;
}

// The list drawn as the screen manager draws it (both layers) into a 320 x 480 frame.
TestSupport::FrameCapture drawList(Screen_LevelSelect_Sandbox* list)
{
    // The viewport matches the area read back, and the colour and depth are cleared first, so two
    // captures differ only in what the list drew.
    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Layer 0 goes first so that layer 1 lands on top of it.
    list->draw(0);
    list->draw(1);
    return TestSupport::FrameCapture::read(0, 0, 320, 480);
}

// A level's number is drawn with the game's outlined font over its tile. The font's page keeps
// straight alpha around white glyphs: blended as premultiplied, each number sat on a pale
// rectangle. Drawn as it is, what the number changes on its tile is the digit's own shape (with
// its outline), not a filled box.
TEST_P(LevelList, LevelNumbersSitOnTheirTilesWithoutABox)
{
    for (int i = 0; i < 4; ++i)
        level(200 + i, "lvl" + std::to_string(i), 1, i % 4, 100);
    Dadez::GameSettings::reloadGameFonts();
    Screen_LevelSelect_Sandbox* list = open();
    ASSERT_NE(list, nullptr);
    frames(30);
    // One capture holds all four numbers. Each turn below compares it with a second capture that
    // lacks just the number of that turn.
    const TestSupport::FrameCapture frame = drawList(list);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(
            list->mWidgetMgr->getWidget(Screen_LevelSelect_Sandbox::W_FirstLevel + i));
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->mText, std::to_string(i + 1));
        button->setText("");
        const TestSupport::FrameCapture bare = drawList(list);
        // The number is put back, so the next turn's capture again lacks one number only.
        button->setText(std::to_string(i + 1));
        const Orvel::AABB& box = button->getAABB();
        int changed = 0;
        // The bounds start inside out, beyond the frame's far edges and at -1, so the first
        // changed pixel sets all four.
        int left = 320, top = 480, right = -1, bottom = -1;
        for (int y = static_cast<int>(box.mMin.y); y < static_cast<int>(box.mMax.y); ++y)
            for (int x = static_cast<int>(box.mMin.x); x < static_cast<int>(box.mMax.x); ++x)
                if (!TestSupport::colourNear(frame.pixel(x, y), bare.pixel(x, y), 12))
                {
                    // A pixel counts only when its colour moved by more than the tolerance of 12,
                    // which keeps slight differences in blending out of the box.
                    ++changed;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Too few changed pixels would make the share below meaningless, so the test stops here if
        // the number was hardly drawn.
        ASSERT_GT(changed, 40) << "the number is drawn";
        const int area = (right - left + 1) * (bottom - top + 1);
        // An outlined digit fills most of its box, but not its rounded corners: a box fills all of it.
        EXPECT_LT(changed, area * 24 / 25) << "the number fills its box: " << changed << " of " << area;
    }
    TestSupport::forgetWhatTheGameStartLoaded();
}

INSTANTIATE_TEST_SUITE_P(BothLists, LevelList,
                         ::testing::Values(static_cast<unsigned int>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX),
                                           static_cast<unsigned int>(Dadez::SCREEN_LEVEL_SELECT)),
                         [](const ::testing::TestParamInfo<unsigned int>& info) {
                             // The name becomes the suffix of each test, as in
                             // BothLists/LevelList.GiftsOpenOnTheirDateByTheClock/Older.
                             // GoogleTest needs it to be unique within the suite and made of
                             // letters, digits or underscores.
                             return info.param == Dadez::SCREEN_LEVEL_SELECT ? std::string("Older")
                                                                             : std::string("Sandbox");
                         });

} // namespace
