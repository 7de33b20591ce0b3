// The older pack select as a player meets it: tiles built from the pack rows, locked packs under a
// cover with their locked text and the stars still needed, packs whose star requirement is met
// unlocked in the database on opening and revealed after the scroll and the fade, presses ignored
// meanwhile, the locked-pack dialogue whose translated format takes only its one number, and the
// unlock-list properties read token by token; the current tile drawn inside the screen where its
// picture prototype stands, its picture showing through the frame over it.
#include "Screens/PackScreensTestSupport.h"

#include <GLES/gl.h>

#include "support/FrameCapture.h"

#include "Screens/FirstGeneration/Screen_WorldSelect.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ScrollableSet.h"

using namespace PackTest;
using Dadez::Screen_WorldSelect;

namespace
{

// Tiles are reached by a base number plus the pack's row ID, so the cases find pack 10's picture
// button at 1000 + 10 and pack 11's cover at 12000 + 11. The bare number 1000 is the prototype. A
// row ID is not a place in the row: the seed pack, 10 and 11 have IDs 1, 10 and 11 but positions
// 0, 1 and 2.
class FirstGenPackSelect : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        // These settings are static and outlive a case. The storyline must match the rows inserted
        // below, and the empty pack name lets a case tell that no pack was opened.
        Dadez::GameSettings::currentStoryline = 1000;
        Dadez::GameSettings::currentLevelPackIndex = 0;
        Dadez::GameSettings::currentLevelPackName.clear();
        // The rows are measured with the first pack and the rows below alone: the seed's other shown packs
        // (the world pack's own way in is PackToLevel's, the prop packs' PropPacks') are taken out.
        exec("DELETE FROM LevelPackInfo WHERE PackName != 'LP_LEMONS' AND Hidden = 0");
        exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, StarsRequired, TitleText, SubtitleText, "
             "LockedText, MainTexture, FrameTexture, LockedTexture) VALUES "
             "(10, 1000, 'LP_BEACH', 1, 0, 'LP_LEMONS_TITLE', 'LP_LEMONS_SUBTITLE', 'LOCKED', "
             "'titlecard_tutorial.png', 'pack_frame.png', 'icon_lock.png'), "
             "(11, 1000, 'LP_CANYON', 0, 50, 'LP_LEMONS_TITLE', 'LP_LEMONS_SUBTITLE', 'LOCKED', "
             "'titlecard_tutorial.png', 'pack_frame.png', 'icon_lock.png')");
    }

    Screen_WorldSelect* open(const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        push(Dadez::SCREEN_WORLD_SELECT, properties);
        frames(2);
        Orvel::ScreenManager::draw(1);
        return screen<Screen_WorldSelect>(Dadez::SCREEN_WORLD_SELECT);
    }

    static Orvel::Widget* widget(Screen_WorldSelect* select, int id) { return select->mWidgetMgr->getWidget(id); }
    static std::string text(Screen_WorldSelect* select, int id)
    {
        const auto* label = dynamic_cast<Orvel::Widget_Label*>(widget(select, id));
        return label != nullptr ? label->getText() : std::string("<none>");
    }
    // The event goes straight to the screen's handler with no touch position, so neither the
    // scroll place of a tile nor a dialogue on top decides whether it arrives.
    static void press(Screen_WorldSelect* select, int id)
    {
        Orvel::Widget::WidgetActionRet ret;
        select->handleEvent(id, ret, widget(select, id));
    }
};

TEST_F(FirstGenPackSelect, UnlockedPacksShowTheirPictureAndLockedPacksTheirCoverWithTheStarsNeeded)
{
    Screen_WorldSelect* select = open();
    ASSERT_NE(select, nullptr);
    // Pack 10 is already stored as unlocked and pack 11 still needs 50 stars, so opening the
    // screen has nothing to reveal and input stays free.
    EXPECT_TRUE(select->packsToUnlock().empty());
    EXPECT_FALSE(select->inputLocked());
    EXPECT_NE(widget(select, 1000 + 10), nullptr) << "the unlocked pack's picture button";
    EXPECT_EQ(widget(select, 12000 + 10), nullptr) << "no cover on an unlocked pack";
    EXPECT_NE(widget(select, 10000 + 11), nullptr) << "the locked picture";
    EXPECT_EQ(widget(select, 1000 + 11), nullptr);
    EXPECT_EQ(text(select, 4000 + 11), "Locked") << "the locked body text";
    // The label shows what is still missing, not the requirement itself; the two are equal here
    // because no stars have been earned.
    EXPECT_EQ(text(select, 5000 + 11), "50 more stars");
    EXPECT_EQ(text(select, 2000 + 10), Orvel::TextManager::getString("LP_LEMONS_TITLE"));
    EXPECT_FALSE(widget(select, 220)->isVisible()) << "the debug button";
    EXPECT_FALSE(widget(select, 1000)->isVisible()) << "prototype";
    EXPECT_FALSE(widget(select, 110)->isVisible()) << "fewer than seven tiles: no slider";
    EXPECT_EQ(select->buttonInfo().at(11).position, 2) << "after the seed pack and LP_BEACH";
}

TEST_F(FirstGenPackSelect, TheCurrentTileIsDrawnWhereItsPrototypeStandsWithItsPictureShowingThroughItsFrame)
{
    Screen_WorldSelect* select = open();
    ASSERT_NE(select, nullptr);
    frames(10);
    int pack = -1;
    // The pack is looked up by its position rather than by a fixed ID; -1 remains if no tile
    // stands at position 0.
    for (const auto& [id, info] : select->buttonInfo())
        if (info.position == 0)
            pack = id;
    ASSERT_NE(pack, -1);
    Orvel::Widget* picture = widget(select, 1000 + pack);
    Orvel::Widget* frame = widget(select, 9000 + pack);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(frame, nullptr);
    // In the screen, where the picture prototype of the layout stands (its centre at 0.5, 0.48).
    const Orvel::AABB box = picture->getAABB();
    EXPECT_GE(box.mMin.x, 0.0f);
    EXPECT_GE(box.mMin.y, 0.0f);
    EXPECT_LE(box.mMax.x, 320.0f);
    EXPECT_LE(box.mMax.y, 480.0f);
    EXPECT_NEAR(box.getCenter().x, 160.0f, 2.0f);
    EXPECT_NEAR(box.getCenter().y, 0.48f * 480.0f, 2.0f) << "the tile is placed once, not a second time lower";
    EXPECT_NEAR(frame->getAABB().getCenter().y, box.getCenter().y, 2.0f) << "the frame around the picture";

    // Real frames, with and without the picture: the middle of its box changes, so the frame over it
    // leaves it showing.
    auto draw = []
    {
        // Each capture starts from the same viewport and a cleared buffer, so nothing of the
        // earlier drawing can carry over into the comparison.
        glViewport(0, 0, 320, 480);
        glClearColor(0.18f, 0.49f, 0.65f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        return TestSupport::FrameCapture::read();
    };
    const TestSupport::FrameCapture with = draw();
    with.saveForInspection("first_gen_pack_select");
    // No frame is run between the two captures, so no animation advances and the picture's
    // visibility is the only thing the case changes.
    picture->setVisible(false);
    const TestSupport::FrameCapture without = draw();
    picture->setVisible(true);
    const Orvel::Vector2 size = box.mMax - box.mMin;
    int changed = 0;
    int all = 0;
    // A quarter is cut from each side to leave out the border. A box 100 pixels wide starting at x
    // = 50 is compared from 75 to 124, the middle half in each direction.
    for (int y = static_cast<int>(box.mMin.y + 0.25f * size.y); y < static_cast<int>(box.mMax.y - 0.25f * size.y); ++y)
        for (int x = static_cast<int>(box.mMin.x + 0.25f * size.x); x < static_cast<int>(box.mMax.x - 0.25f * size.x);
             ++x, ++all)
            if (!(with.pixel(x, y) == without.pixel(x, y)))
                ++changed;
    // An empty box would compare no pixels and divide by zero below.
    ASSERT_GT(all, 0);
    EXPECT_GT(static_cast<double>(changed) / all, 0.5) << "the picture shows in the middle of its tile";
}

TEST_F(FirstGenPackSelect, ALockedPackExplainsTheMissingStarsAndJigglesAnUnlockedPackOpens)
{
    Screen_WorldSelect* select = open();
    ASSERT_NE(select, nullptr);
    press(select, 10000 + 11);
    EXPECT_EQ(select->lockedBody(), "Earn 50 more stars to open this pack.");
    EXPECT_GT(select->jiggleLeft(11000 + 11), 0.0f);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "") << "a locked pack does not open";
    EXPECT_EQ(Dadez::GameSettings::selectedLevelPackName, "LP_CANYON") << "the pressed locked pack is remembered";
    // The dialogue is pushed through the screen manager, so it is looked for only after a frame
    // has run.
    frames(1);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE), nullptr);
    frames(30);
    EXPECT_EQ(select->jiggleLeft(11000 + 11), 0.0f);
    EXPECT_NEAR(widget(select, 11000 + 11)->getLocalScale2D().x, 1.0f, 1e-3f) << "the jiggle ends at rest";

    press(select, 1000 + 10);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_BEACH");
    // The index is the pack's position in the row, 1 for LP_BEACH, and not its row ID 10.
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackIndex, 1);
}

TEST_F(FirstGenPackSelect, ATranslatedLockedBodyGetsOnlyItsOneNumber)
{
    // The dictionary is shared by the whole process, so the English text is kept here and put back
    // after the table.
    const std::string original = Orvel::TextManager::mDictionary[Orvel::ENGLISH_NTSC]["PACK_LOCKED_BODY"];
    // Only a format with one plain number is filled in. The others would make a printf-style call
    // read arguments that were not passed, take one in another size, or with %n write through one,
    // so they are replaced by the number alone.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"%s%s%s%n", "50"},
        {"%d of %d", "50"},
        {"%ld", "50"},
        {"%*d", "50"},
        {"%99999999d", "50"}, // a width of more than two digits is refused: the bare number
        {"Still %d to go", "Still 50 to go"},
    };
    for (const auto& [format, expected] : table)
    {
        Orvel::TextManager::mDictionary[Orvel::ENGLISH_NTSC]["PACK_LOCKED_BODY"] = format;
        Screen_WorldSelect* select = open();
        ASSERT_NE(select, nullptr);
        press(select, 10000 + 11);
        EXPECT_EQ(select->lockedBody(), expected) << format;
        // The screen is removed before the next format, so every case opens a new one and reads
        // its own text.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
    }
    Orvel::TextManager::mDictionary[Orvel::ENGLISH_NTSC]["PACK_LOCKED_BODY"] = original;
}

TEST_F(FirstGenPackSelect, APackWhoseStarsAreMetUnlocksOnOpeningAndItsCoverFadesAfterTheScroll)
{
    // With 0 stars required and Unlocked still 0, the pack meets its requirement at once. It comes
    // after the three others, at position 3.
    exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, StarsRequired, LockedText, MainTexture, "
         "LockedTexture) VALUES (12, 1000, 'LP_ALPINE', 0, 0, 'LOCKED', 'titlecard_tutorial.png', 'icon_lock.png')");
    Screen_WorldSelect* select = open();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(value("SELECT Unlocked FROM LevelPackInfo WHERE ID = 12"), "1") << "saved before anything is shown";
    ASSERT_EQ(select->packsToUnlock().size(), 1u);
    // Each entry is a pair of position and row ID.
    EXPECT_EQ(select->packsToUnlock()[0], std::make_pair(3, 12));
    EXPECT_TRUE(select->inputLocked());
    EXPECT_EQ(text(select, 5000 + 12), "0 more stars") << "never a negative count";
    press(select, 1000 + 12);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "") << "presses wait for the reveal";

    frames(175, 1.0f / 60.0f); // 2.9 s of the 3.0 s delay
    EXPECT_TRUE(widget(select, 12000 + 12)->isVisible());
    // Together with the frames above this makes 275 / 60 = 4.58 s, just beyond the 3.0 s delay
    // plus the 1.5 s fade.
    frames(100, 1.0f / 60.0f); // past the 1.5 s fade
    EXPECT_FALSE(widget(select, 12000 + 12)->isVisible());
    EXPECT_TRUE(select->buttonInfo().at(12).unlocked);
    EXPECT_FALSE(select->inputLocked());
    frames(180, 1.0f / 60.0f); // the row's own move ends with its hold
    EXPECT_EQ(select->scrollableSet()->mIndex, 3) << "scrolled to the unlocked pack";
    // The same press that did nothing during the reveal now opens the pack.
    press(select, 1000 + 12);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_ALPINE");
}

TEST_F(FirstGenPackSelect, UnlockListsReadEveryTokenButTheLast)
{
    // A fourth row puts pack 12 at position 3, while position 5 in the lists below still matches
    // no pack.
    exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (12, 1000, 'LP_ALPINE', 1)");
    struct Case
    {
        const char* key;
        const char* value;
        std::vector<std::pair<int, int>> expected;
    };
    // The last token is dropped even when it is valid: "0 2" yields only position 0, and a
    // trailing space adds no token. In the widget list 11 gives position 2, 99 matches no pack, x
    // is not a number, and the final 1 is dropped although it is the seed pack's ID.
    const std::vector<Case> cases = {
        {"UnlockPacksByPackIndex", "0 2 5", {{0, 1}, {2, 11}}},
        {"UnlockPacksByPackIndex", "0 2", {{0, 1}}},
        {"UnlockPacksByPackIndex", "0 2 ", {{0, 1}}},
        {"UnlockPacksByPackIndex", "0", {}},
        {"UnlockPacksByPackIndex", "", {}},
        {"UnlockPacksByWidgetID", "11 99 x 1", {{2, 11}}},
    };
    for (const Case& c : cases)
    {
        // A new screen for each case keeps the lists from adding up. It is never pushed, so the
        // result comes from loading the properties alone.
        Screen_WorldSelect select;
        Orvel::PropertyList properties;
        properties.setValueForKey(c.key, std::string(c.value));
        select.loadPropertyList(properties);
        EXPECT_EQ(select.packsToUnlock(), c.expected) << c.key << " '" << c.value << "'";
    }
}

TEST_F(FirstGenPackSelect, TwoBackPressesLeadToOneNavigation)
{
    Screen_WorldSelect* select = open();
    ASSERT_NE(select, nullptr);
    select->backKeyPressed();
    // No frame runs between the presses, so the second reaches the screen while the first
    // navigation is still under way.
    select->backKeyPressed();
    settle();
    const auto ids = stackIds();
    // Exactly one is expected: 0 would mean that back did nothing, 2 that both presses navigated.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<unsigned int>(Dadez::SCREEN_MAIN_MENU_V2)), 1);
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_WORLD_SELECT), nullptr);
}

} // namespace
