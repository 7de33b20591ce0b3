// The older hub as a player meets it: one entry per HubInfo row of the seed, entries of other
// storylines locked before the first star, the list scrolling only from three entries on, the
// rating prompt's counters across connection answers and a decline, and star and item queries
// from data that would write or do more than read refused with the database left as it was.
#include "Screens/PackScreensTestSupport.h"

#include "Flow/MessageID.h"
#include "Screens/FirstGeneration/Screen_Hub.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

using namespace PackTest;
using Dadez::Screen_Hub;

namespace
{

// Puts the hub screen through its paces against a seeded database. A test shapes rows with SQL,
// opens the hub through the screen manager, then reads widgets or sends touches, messages and
// events to it. Widget ids are a family base plus the HubInfo row id, so entry 10 has its picture
// at 1010, its text button at 2010 and its lock mark at 2410. Entries are built when the hub
// opens, so a change to them shows only after reopen() followed by open(), and the hub pointer
// must be fetched anew each time.
class FirstGenHub : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        // The setting is static, so each test starts from the same value. The tests read 1000 as
        // the main storyline and check against it that no other one was started.
        Dadez::GameSettings::currentStoryline = 1000;
    }

    // The two frames let the pushed screen come up before layer 1 is drawn. Callers check the
    // result for null before using it.
    Screen_Hub* open()
    {
        push(Dadez::SCREEN_HUB);
        frames(2);
        Orvel::ScreenManager::draw(1);
        return screen<Screen_Hub>(Dadez::SCREEN_HUB);
    }

    // Only closes what is on the stack; the caller opens the hub again itself. The commit carries
    // out the pop at once, so the next push starts from an empty stack.
    void reopen()
    {
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
    }

    static Orvel::Widget* widget(Screen_Hub* hub, int id) { return hub->mWidgetMgr->getWidget(id); }
    static std::string text(Screen_Hub* hub, int id)
    {
        const auto* label = dynamic_cast<Orvel::Widget_Label*>(widget(hub, id));
        return label != nullptr ? label->getText() : std::string("<none>");
    }
    // Plays the part of the platform reporting its connection, 1 for connected and 0 for not. The
    // frame afterwards lets a dialogue pushed in reply reach the stack before dialogueShown()
    // looks for it.
    static void connection(int connected)
    {
        Orvel::Message message(Orvel::kMessageCategoryGame, Dadez::MID_NotifyConnectionStatus);
        message.setValueForKey("IsConnected", connected);
        Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
        frames(1);
    }
    static bool dialogueShown() { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE) != nullptr; }

    // Widget boxes are in screen units while the touch entry points take fractions of the screen,
    // so each touch point passes through here.
    static Orvel::Vector2 fractionOf(const Orvel::Vector2& at)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        return Orvel::Vector2(at.x / size.x, at.y / size.y);
    }
    static Orvel::Vector2 middleOf(const Orvel::Widget& widget)
    {
        return (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
    }
    // A finger down on the middle of the widget and up there a few frames later.
    static void tap(const Orvel::Widget& widget)
    {
        // Worked out once before the press, so the finger lifts where it went down even if the
        // widget moves meanwhile.
        const Orvel::Vector2 at = fractionOf(middleOf(widget));
        Orvel::ScreenManager::touchDown(0, at);
        frames(2);
        Orvel::ScreenManager::touchUp(0, at);
        frames(1);
    }
    // Drags the list up along the screen's right edge (where no entry has a button) until the
    // widget stands inside the screen; false when it never does.
    static bool scrollIntoView(const Orvel::Widget& widget)
    {
        const float height = Orvel::ScreenCoord::sScreenSize.y;
        // Measured afresh on each call, since the box moves with the list. The outer tenth at the
        // top and bottom does not count as in view.
        auto inView = [&] { return middleOf(widget).y > 0.1f * height && middleOf(widget).y < 0.9f * height; };
        // Eight drags at most, so a list that does not scroll ends in a failed check and not in an
        // endless loop.
        for (int drag = 0; drag < 8 && !inView(); ++drag)
        {
            const Orvel::Vector2 from(0.97f, 0.7f);
            const Orvel::Vector2 to(0.97f, 0.4f);
            Orvel::ScreenManager::touchDown(0, from);
            frames(1);
            Orvel::Vector2 previous = from;
            for (int step = 1; step <= 6; ++step)
            {
                // Moves in even steps of a twentieth of the height: 0.65 after the first, 0.55
                // after the third, 0.4 after the sixth.
                const Orvel::Vector2 next = from + (to - from) * (static_cast<float>(step) / 6.0f);
                Orvel::ScreenManager::touchMoved(0, next, previous);
                frames(1);
                previous = next;
            }
            Orvel::ScreenManager::touchUp(0, to);
            // Gives the list time to come to rest, so that the next look at the widget's position
            // is not taken in mid-scroll.
            frames(90);
        }
        return inView();
    }
};

TEST_F(FirstGenHub, EverySeedRowIsAnEntryAndOtherStorylinesWaitForTheFirstStar)
{
    // Rows with a positive DisplayOrder belong to the main menu's pages and must not become hub
    // entries.
    const int rows = intValue("SELECT COUNT(*) FROM HubInfo WHERE DisplayOrder <= 0");
    // Three is also the count from which the list scrolls, which the check on scrollingEnabled()
    // below relies on.
    ASSERT_GE(rows, 3) << "the seed holds the hub's rows";
    Screen_Hub* hub = open();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(static_cast<int>(hub->buttonInfo().size()), rows) << "the hub's rows only, not the main menu's pages";
    for (const int page : {1, 2, 3, 4})
        EXPECT_EQ(hub->buttonInfo().count(page), 0U) << "main-menu page " << page;
    EXPECT_FALSE(widget(hub, 70)->isVisible()) << "the debug button";
    for (const auto& [id, info] : hub->buttonInfo())
    {
        SCOPED_TRACE(id);
        ASSERT_NE(widget(hub, 1000 + id), nullptr);
        ASSERT_NE(widget(hub, 2000 + id), nullptr);
        // A negative storyline marks an entry that starts none, such as the demo and the gift with
        // -1, and is not locked. So 1000 and -1 are open, while 1001 is locked until the first
        // star.
        const bool locked = info.storyline != 1000 && info.storyline >= 0;
        // The lock mark is created only for a locked entry, so the test asks whether it exists,
        // not whether it is visible.
        EXPECT_EQ(widget(hub, 2400 + id) != nullptr, locked) << "the lock mark";
        EXPECT_EQ(widget(hub, 2000 + id)->isEnabled(), !locked);
    }
    EXPECT_FALSE(widget(hub, 1000)->isVisible()) << "prototype";
    EXPECT_TRUE(hub->scrollingEnabled());

    // One entry of each kind the hub draws: the main story with its star and collectible counters
    // and its what's-new note, a story locked until the first star, the demo level and the gift.
    ASSERT_EQ(hub->buttonInfo().count(10), 1U);
    EXPECT_EQ(hub->buttonInfo().at(10).storyline, 1000);
    EXPECT_EQ(text(hub, 1200 + 10), Orvel::TextManager::getString("LP_LEMONS_TITLE"));
    EXPECT_EQ(text(hub, 1300 + 10).find('%'), std::string::npos) << "the level count is filled in";
    // The total comes from the game's own count, so the check holds when the seed gains levels.
    EXPECT_EQ(text(hub, 1400 + 10), "0/" + std::to_string(Dadez::GameSettings::getTotalStarCount(1000)));
    EXPECT_NE(widget(hub, 2300 + 10), nullptr) << "the what's-new button";
    EXPECT_EQ(widget(hub, 1600 + 10), nullptr) << "no collectible found yet: no item counter";
    ASSERT_EQ(hub->buttonInfo().count(11), 1U);
    EXPECT_NE(widget(hub, 2400 + 11), nullptr) << "the second story is locked";
    ASSERT_EQ(hub->buttonInfo().count(80), 1U) << "the demo level";
    EXPECT_EQ(hub->buttonInfo().at(80).storyline, -1);
    EXPECT_NE(hub->giftItemId(), -1) << "the gift entry";
    EXPECT_EQ(hub->buttonInfo().at(hub->giftItemId()).storyline, -1);

    // A found collectible shows the item counter.
    exec("UPDATE CollectibleInfo SET Unlocked = 1 WHERE ID = (SELECT MIN(ID) FROM CollectibleInfo)");
    // The counter is made when the hub is built, so the open hub would not show the new
    // collectible.
    reopen();
    hub = open();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(text(hub, 1600 + 10), "1/" + std::to_string(intValue("SELECT COUNT(*) FROM CollectibleInfo")));

    // One star of the main storyline unlocks them all.
    exec("UPDATE LevelInfo SET Stars = 1 WHERE ID = (SELECT MIN(ID) FROM LevelInfo WHERE PackName = 'LP_LEMONS')");
    reopen();
    hub = open();
    ASSERT_NE(hub, nullptr);
    for (const auto& [id, info] : hub->buttonInfo())
        EXPECT_EQ(widget(hub, 2400 + id), nullptr) << id;
}

TEST_F(FirstGenHub, TheGiftAndDemoEntriesStartNoStoryline)
{
    // The seed's gift entry, reached by dragging the list, offers the gift; the demo entry asks
    // whether the demo is installed and, told it is not, opens the demo-level screen alone.
    Screen_Hub* hub = open();
    ASSERT_NE(hub, nullptr);
    const int gift = hub->giftItemId();
    ASSERT_NE(gift, -1);
    // The button has to be scrolled into view first, because the tap is a real touch at its place
    // on the screen.
    Orvel::Widget* giftButton = widget(hub, Screen_Hub::WNH_TEXT_BUTTON + gift);
    ASSERT_NE(giftButton, nullptr);
    ASSERT_TRUE(scrollIntoView(*giftButton)) << "the list scrolls to its last entry";
    tap(*giftButton);
    frames(1);
    EXPECT_TRUE(dialogueShown()) << "the gift offer";
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000) << "no storyline starts";

    // A fresh hub removes the gift dialogue and starts the search for the demo entry from a new
    // list.
    reopen();
    hub = open();
    ASSERT_NE(hub, nullptr);
    Orvel::Widget* demoButton = widget(hub, Screen_Hub::WNH_TEXT_BUTTON + 80);
    ASSERT_NE(demoButton, nullptr);
    ASSERT_TRUE(scrollIntoView(*demoButton));
    tap(*demoButton);
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000);
    // The test answers the installed question in place of the platform; 0 means the demo is not
    // there.
    Orvel::Message answer(Orvel::kMessageCategoryGame, Dadez::MID_NotifyZuzozEverInstalled);
    answer.setValueForKey("exists", 0);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(answer);
    settle();
    // The whole stack is compared, so a hub or dialogue left underneath would fail the test as
    // well.
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Dadez::SCREEN_ZUZOZ_EVER})) << "the demo-level screen";
}

TEST_F(FirstGenHub, TheListScrollsFromThreeEntriesOn)
{
    // The table starts empty and gains one row per pass, so pass 3 opens a hub with rows 1, 2 and
    // 3.
    exec("DELETE FROM HubInfo");
    for (const int count : {1, 2, 3, 4})
    {
        SCOPED_TRACE(count);
        exec("INSERT INTO HubInfo (ID, Storyline, MainTexture, TextLine1) VALUES (" + std::to_string(count)
             + ", 1000, 'titlecard_tutorial.png', 'LP_LEMONS_TITLE')");
        Screen_Hub* hub = open();
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->scrollingEnabled(), count >= 3);
        reopen();
    }
}

TEST_F(FirstGenHub, TheRatingPromptFollowsItsCountersAndNeverReturnsAfterADecline)
{
    exec("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'RateMePromptEligible'");
    exec("UPDATE PlayerData SET EventValue = 5 WHERE EventName = 'RateMePromptNumToPrompt'");
    // Six wins against a threshold of 5: the prompt needs more wins than the threshold, not just
    // as many.
    exec("UPDATE LevelInfo SET TimesFinished = 6 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    Screen_Hub* hub = open();
    ASSERT_NE(hub, nullptr);
    connection(0);
    EXPECT_FALSE(dialogueShown()) << "no prompt without a connection";
    connection(1);
    EXPECT_TRUE(dialogueShown());
    // Showing the prompt moves the threshold to the present wins plus ten, here 6 + 10 = 16.
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptNumToPrompt'"), 16);

    // Ten more wins are not enough; eleven are.
    reopen();
    exec("UPDATE LevelInfo SET TimesFinished = 16 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    hub = open();
    connection(1);
    EXPECT_FALSE(dialogueShown());
    exec("UPDATE LevelInfo SET TimesFinished = 17 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    // The hub stays open across the update, so the wins have to be read when the message arrives,
    // not when the screen opens. 17 is above 16, and the next threshold becomes 17 + 10 = 27.
    connection(1);
    EXPECT_TRUE(dialogueShown());
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptNumToPrompt'"), 27);

    Orvel::Message declined(Orvel::kMessageCategoryGame, Dadez::MID_NotifyDialogueDeclined);
    // The decline carries the id of the dialogue it answers; the hub takes 4 as the rating prompt.
    declined.setValueForKey("ID", 4);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(declined);
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptEligible'"), 0);
    EXPECT_EQ(mFlow.count("navigation_action"), 1);
    reopen();
    // 100 wins are far above the threshold of 27, so only the cleared eligibility can hold the
    // prompt back. Reopening shows that it is read from the database and not remembered by the old
    // screen.
    exec("UPDATE LevelInfo SET TimesFinished = 100 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    hub = open();
    connection(1);
    EXPECT_FALSE(dialogueShown()) << "a declined prompt never shows again";
}

TEST_F(FirstGenHub, StarAndItemQueriesFromDataOnlyRead)
{
    // Row count and sums together give away a deleted row, a changed star or a dropped table.
    const std::string levels = "SELECT COUNT(*), SUM(Stars), SUM(Unlocked) FROM LevelInfo";
    const auto before = value(levels);
    // Each statement is paired with the star text it should give; the 7 comes from the fixed
    // second query. A refused statement leaves the left half empty, which differs from the 0 of a
    // query that really counted nothing.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"SELECT 5", "5/7"},
        {"SELECT COUNT(*) FROM LevelPackInfo WHERE ID < 0", "0/7"},
        {"UPDATE LevelInfo SET Stars = 3 RETURNING Stars", "/7"},
        {"DELETE FROM LevelInfo RETURNING ID", "/7"},
        {"SELECT 1; DELETE FROM LevelInfo", "/7"},
        {"DROP TABLE LevelInfo", "/7"},
        {"ATTACH DATABASE ':memory:' AS other", "/7"},
        {"PRAGMA user_version = 9", "/7"},
        {"WITH x AS (SELECT 1) INSERT INTO Settings (Name, Value) SELECT 'Hacked', 1 FROM x", "/7"},
        {"BEGIN", "/7"},
        {"not sql at all", "/7"},
    };
    for (const auto& [sql, expected] : table)
    {
        SCOPED_TRACE(sql);
        exec("DELETE FROM HubInfo");
        Orvel::DatabaseManager::queryDatabase(
            1000, "INSERT INTO HubInfo (ID, Storyline, MainTexture, StarCharacter, StarSQL1, StarSQL2, ItemCharacter, "
                  "ItemSQL1, ItemSQL2) VALUES (5, 1000, 'titlecard_tutorial.png', '*', ?, 'SELECT 7', '+', ?, "
                  "'SELECT 9')",
            Orvel::SQLValues{Orvel::SQLValue(sql), Orvel::SQLValue(sql)});
        Screen_Hub* hub = open();
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(text(hub, 1400 + 5), expected);
        // The same statement feeds the item counter, which appears only for a count above zero.
        // Both "0/7" and the refused "/7" therefore go without one.
        if (expected == "5/7")
            EXPECT_EQ(text(hub, 1600 + 5), "5/9");
        else
            EXPECT_EQ(widget(hub, 1600 + 5), nullptr) << "no item count: no item counter";
        EXPECT_EQ(value(levels), before) << "the database is unchanged";
        // The insert through WITH goes into Settings, where the LevelInfo sums would not notice
        // it.
        EXPECT_EQ(intValue("SELECT COUNT(*) FROM Settings WHERE Name = 'Hacked'"), 0);
        reopen();
    }
}

TEST_F(FirstGenHub, StartingAnEntryClearsItsNoteAndTheLowerActionFamilyWins)
{
    exec("DELETE FROM HubInfo");
    exec("INSERT INTO HubInfo (ID, Storyline, MainTexture, TextButton, AlertText) VALUES "
         "(5, 1000, 'titlecard_tutorial.png', 'PLAY', 'LOCKED'), (1005, 1001, 'titlecard_tutorial.png', 'PLAY', '')");
    // Without a star entry 1005, of storyline 1001, would be locked.
    exec("UPDATE LevelInfo SET Stars = 1 WHERE ID = (SELECT MIN(ID) FROM LevelInfo WHERE PackName = 'LP_LEMONS')");
    Screen_Hub* hub = open();
    ASSERT_NE(hub, nullptr);
    Orvel::Widget::WidgetActionRet pressed;

    // The what's-new button shows the note and reports the press.
    ASSERT_NE(widget(hub, 2300 + 5), nullptr);
    EXPECT_EQ(widget(hub, 2300 + 1005), nullptr) << "no note, no button";
    // The event goes straight to the hub, so the entry needs no scrolling or touch.
    hub->handleEvent(2300 + 5, pressed, nullptr);
    frames(1);
    EXPECT_TRUE(dialogueShown());
    EXPECT_EQ(mFlow.count("navigation_action"), 1);

    // Entry 5's picture starts it and clears its note for good.
    hub->handleEvent(1005, pressed, nullptr);
    EXPECT_EQ(value("SELECT AlertText FROM HubInfo WHERE ID = 5"), "");
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000);
    // Storyline 1000 was already the current one, so starting entry 5 asks for no change.
    EXPECT_FALSE(Dadez::GameSettings::changeStoryline);

    // 2005 is entry 1005's picture (family 1000) before it is entry 5's text button (family 2000).
    hub->handleEvent(2005, pressed, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1001);
    EXPECT_TRUE(Dadez::GameSettings::changeStoryline);
    // The flag is static and would outlast this test if it were left set.
    Dadez::GameSettings::changeStoryline = false;
    settle();
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_WORLD_SELECT_V2), nullptr) << "the pack chooser";
}

TEST_F(FirstGenHub, TheHubOpensAloneOrOverTheMenuBackdrop)
{
    // As the demo-level screen leaves it: the menu backdrop, then the hub. Without the backdrop the
    // hub still opens and draws on its own.
    for (const bool backdrop : {false, true})
    {
        SCOPED_TRACE(backdrop);
        if (backdrop)
            Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MENU_BACKGROUND);
        // Pushed after the backdrop and committed together with it, so the hub stands on top.
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_HUB);
        Orvel::ScreenManager::commitScreenChanges();
        frames(3);
        Orvel::ScreenManager::draw(0);
        Orvel::ScreenManager::draw(1);
        auto* hub = screen<Screen_Hub>(Dadez::SCREEN_HUB);
        ASSERT_NE(hub, nullptr);
        EXPECT_FALSE(hub->buttonInfo().empty());
        EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_BACKGROUND) != nullptr, backdrop);
        reopen();
        Orvel::ScreenManager::reset();
        // The next pass pushes screens by id again, so after the reset the layer count and both
        // factories have to be put back first.
        Orvel::ScreenManager::mLayerCount = 2;
        mFactory.registerWithScreenManager();
        mStandIns.registerWithScreenManager();
    }
}

} // namespace
