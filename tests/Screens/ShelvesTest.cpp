// The collectibles and achievements shelves: rows built from the database with found and missing
// collectibles tinted apart, a row whose collectibles are all found unlocking its hidden level with
// its star look, group titles bound rather than pasted into SQL, taps that jiggle or open the
// dialogue, and the achievement badges on their boards.
#include "Screens/PackScreensTestSupport.h"

#include "Flow/MessageID.h"
#include "Screens/Packs/Screen_Achievements.h"
#include "Screens/Packs/Screen_Collection.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

using namespace PackTest;

namespace
{

// The dark tint expected on a collectible not yet found and on an achievement badge not yet
// complete; found and complete ones are plain white.
const Orvel::Color kSilhouette(0.1f, 0.1f, 0.1f, 1.0f);

class Shelves : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        mStandIns.remove(Dadez::SCREEN_COLLECTION);
        mStandIns.remove(Dadez::SCREEN_ACHIEVEMENTS);
    }
    // Gives null both for an unknown id and for a widget that is not a push button, so a test can
    // check for either with one assertion.
    static Orvel::Widget_PushButton* button(Orvel::GameScreen* s, int id)
    {
        return dynamic_cast<Orvel::Widget_PushButton*>(s->mWidgetMgr->getWidget(id));
    }
    // The visible copies of the board's plank template that scroll with the shelf.
    static int planksOf(Orvel::GameScreen* s)
    {
        const auto* group = dynamic_cast<Orvel::Widget_Group*>(s->mWidgetMgr->getWidget(1));
        const Orvel::Widget* model = s->mWidgetMgr->getWidget(9);
        // -1 cannot be mistaken for a count, so a missing group or template fails the comparison
        // instead of passing as a shelf without planks.
        if (group == nullptr || model == nullptr)
            return -1;
        const std::string plank = Dadez::PackScreens::textureFileName(model->getTexture(0));
        int count = 0;
        // The whole && chain is the condition of the ?: and adds 1 or 0 for each member. Other
        // labels scroll in the same group, so a plank is recognised by sharing the template's
        // texture file, and the template itself is left out.
        for (const auto& [member, offset] : group->getMembers())
            count += member != model && dynamic_cast<Orvel::Widget_Label*>(member) != nullptr && member->isVisible()
                    && Dadez::PackScreens::textureFileName(member->getTexture(0)) == plank
                ? 1
                : 0;
        return count;
    }
    static void setAchievements(int count)
    {
        // The table is emptied first, so the shelf shows exactly count badges, all at 0 percent,
        // whatever the seed or an earlier call left there.
        exec("DELETE FROM Achievements");
        for (int row = 1; row <= count; ++row)
            exec("INSERT INTO Achievements (RowID, ID, PercentComplete) VALUES (" + std::to_string(row) + ", 'ACH_"
                 + std::to_string(row) + "', 0)");
    }
};

TEST_F(Shelves, CollectibleRowsTintTheMissingAndAFullRowUnlocksItsHiddenLevel)
{
    exec("INSERT INTO LevelPackInfo (ID, PackName, SubtitleText) VALUES (10, 'LP_A', 'GROUP_A')");
    exec("INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES (10, 'GROUP_A', 0, "
         "'/Dadez/Levels/bonus_a'),"
         " (11, 'GROUP_A', 1, '/Dadez/Levels/bonus_b')");
    // Row 0 has three collectibles with shell_b missing, while row 1 has a single one that is
    // found, so only row 1 is full. The capitals in Shell_A show where the name is lowered and
    // where it is kept.
    exec("INSERT INTO CollectibleInfo (ID, BaseName, GroupTitle, RowID, Unlocked) VALUES "
         "(10, 'Shell_A', 'GROUP_A', 0, 1), (11, 'shell_b', 'GROUP_A', 0, 0), (12, 'shell_c', 'GROUP_A', 0, 1), "
         "(13, 'shell_d', 'GROUP_A', 1, 1)");
    // Both levels start locked, so an unlocked one can only come from the shelf. The 2 stars of
    // bonus_b select the tile picture expected below.
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, IsBonus) VALUES "
         "(9500, 'bonus_a', '/Dadez/Levels/bonus_a', 'LP_BONUS', 0, 0, 1), "
         "(9501, 'bonus_b', '/Dadez/Levels/bonus_b', 'LP_BONUS', 0, 2, 1)");
    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->groupTitles().size(), 2u) << "the seed group and GROUP_A";

    // Button ids are derived from row ids: a collectible's is its ID + 1999 and a hidden level's
    // is its CollectionInfo ID + 2999. Collectible 10 is therefore button 2009, and the level of
    // collection row 11 is button 3010.
    EXPECT_EQ(button(shelf, 10 + 1999)->mColor, Orvel::Color::White);
    EXPECT_EQ(button(shelf, 11 + 1999)->mColor, kSilhouette) << "not found yet: a silhouette";
    EXPECT_EQ(shelf->buttonTable().at(10 + 1999).texture, "shell_a.webp") << "thumbnails are lower case";
    EXPECT_EQ(shelf->buttonTable().at(10 + 1999).headerKey, "HEADER_Shell_A");

    // The shelf writes the unlock to the database while it is being built, so the result can be
    // read as soon as the screen is up, before any tap.
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 9500"), 0) << "one collectible still missing";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 9501"), 1) << "every collectible of the row found";
    Orvel::Widget_PushButton* locked = button(shelf, 10 + 2999);
    Orvel::Widget_PushButton* earned = button(shelf, 11 + 2999);
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(earned, nullptr);
    EXPECT_EQ(Dadez::PackScreens::textureFileName(locked->mTexture), "levelTile_locked.png");
    EXPECT_EQ(locked->mText, "");
    EXPECT_EQ(Dadez::PackScreens::textureFileName(earned->mTexture), "levelTile_odd_2.png");
    // G is the group's index from 0, and the seed group comes first, so GROUP_A is 1. Its row 1
    // gives 2 * 1 + 1 + 1 = 4. Each group takes two numbers: 1 and 2 for group 0, 3 and 4 for
    // group 1.
    EXPECT_EQ(earned->mText, "4") << "group 1, row 1: 2G + 1 + r";

    // Taps: a missing collectible jiggles; a found one opens the dialogue until 1015 closes it.
    Orvel::Widget::WidgetActionRet pressed;
    shelf->handleEvent(11 + 1999, pressed, nullptr);
    EXPECT_GT(shelf->jiggles().at(11 + 1999), 0.0f);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE), nullptr);
    shelf->handleEvent(10 + 1999, pressed, nullptr);
    EXPECT_TRUE(shelf->dialogueOpen());
    // The shelf's own flag is set within the tap, but the dialogue screen is looked for only after
    // a frame, when queued screen changes have taken effect.
    frames(1);
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE), nullptr);
    // The frame above has let the first jiggle run down below 0.25. A tap that was accepted would
    // start it afresh, so a value still under 0.25 shows that the tap was dropped.
    shelf->handleEvent(11 + 1999, pressed, nullptr);
    EXPECT_LT(shelf->jiggles().at(11 + 1999), 0.25f) << "ignored while the dialogue is open: no new jiggle";
    Dadez::sendPlatformMessage(Dadez::MID_NotifyDialogueAlternative);
    EXPECT_FALSE(shelf->dialogueOpen());
    frames(20);
    // The comparison is exact: a jiggle that has run out must rest at 0 and not at a small
    // negative remainder.
    EXPECT_EQ(shelf->jiggles().at(11 + 1999), 0.0f);
}

// The shelf's counter tells the stars won on bonus levels out of three for each bonus level,
// whatever the collectibles found.
TEST_F(Shelves, TheCounterTellsTheBonusLevelsStarsOfThreeEach)
{
    struct Case
    {
        std::vector<int> stars;
        const char* text;
    };
    // The text is the sum of the stars over three times the number of bonus levels. Stars 1 and 2
    // give 3 of 2 * 3, so "3/6", and no bonus level at all gives "0/0".
    const Case cases[] = {{{}, "0/0"}, {{3}, "3/3"}, {{1, 2}, "3/6"}, {{3, 3, 0}, "6/9"}};
    // Every collectible is found in all the cases, so a counter that went by collectibles could
    // not follow the expected texts.
    exec("UPDATE CollectibleInfo SET Unlocked = 1");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clearing the flag on the whole table keeps the seed's bonus levels out of the sum.
        // Deleting the previous case's rows then frees the IDs from 9700 on for reuse.
        exec("UPDATE LevelInfo SET IsBonus = 0");
        exec("DELETE FROM LevelInfo WHERE PackName = 'LP_COUNTED'");
        for (size_t i = 0; i < c.stars.size(); ++i)
            exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, IsBonus) VALUES ("
                 + std::to_string(9700 + i) + ", 'counted" + std::to_string(i) + "', '/Dadez/Levels/counted', "
                 + "'LP_COUNTED', 1, " + std::to_string(c.stars[i]) + ", 1)");
        push(Dadez::SCREEN_COLLECTION);
        auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
        ASSERT_NE(shelf, nullptr);
        // Widget ids belong to their screen: 1 is the counter label here, but the scrolling group
        // on the achievements screen.
        auto* counter = dynamic_cast<Orvel::Widget_Label*>(shelf->mWidgetMgr->getWidget(1));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->getText(), c.text);
        // The old shelf has to be gone before the next case, otherwise the lookup could find a
        // screen built from the previous rows.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
}

TEST_F(Shelves, GroupTitlesAreBoundNotPastedIntoTheStatements)
{
    // Pasted between quotes, this title would turn a condition into GroupTitle = 'X' OR '1'='1',
    // which is true for every row. The INSERT below doubles its quotes so that the stored text is
    // exactly this string.
    const std::string title = "X' OR '1'='1";
    exec("INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES (20, 'X'' OR ''1''=''1', 0, "
         "'/Dadez/Levels/x'' OR ''1''=''1')");
    // A locked bonus level with no tie to the quoted group. It is the row that would change if the
    // quoted level file widened the unlocking statement.
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, IsBonus) VALUES "
         "(600, 'other', '/Dadez/Levels/other', 'LP_BONUS', 0, 1)");
    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    EXPECT_NE(std::find(shelf->groupTitles().begin(), shelf->groupTitles().end(), title), shelf->groupTitles().end());
    EXPECT_EQ(shelf->buttonTable().count(1 + 1999), 1u) << "the seed collectible stays in its own group only";
    // hot_dog, the level the shelf's own button plays, is open from the start.
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 1 AND IsBonus = 1 AND Name <> 'hot_dog'"), 0)
        << "a quote in a level file unlocks nothing else";
}

TEST_F(Shelves, AchievementBadgesStandOnTheirBoardsAndOnlyCompleteOnesAreLit)
{
    exec("DELETE FROM Achievements");
    // Seven badges at three a board need a third board for the last one. The percentages lie on
    // both sides of the point where a badge counts as complete, which is below 100 but above 99.9.
    for (int row = 1; row <= 7; ++row)
        exec("INSERT INTO Achievements (RowID, ID, PercentComplete) VALUES (" + std::to_string(row) + ", 'ACH_"
             + std::to_string(row) + "', "
             + (row == 1       ? "99.995"
                    : row == 2 ? "99.9"
                    : row == 3 ? "100"
                               : "0")
             + ")");
    push(Dadez::SCREEN_ACHIEVEMENTS);
    auto* shelf = screen<Dadez::Screen_Achievements>(Dadez::SCREEN_ACHIEVEMENTS);
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->boardCount(), 3);
    EXPECT_EQ(planksOf(shelf), 3) << "one plank a board";
    for (const int board : {0, 1, 2})
        EXPECT_NE(shelf->mWidgetMgr->getWidget(Dadez::Screen_Achievements::kFirstBoardLabel + board), nullptr);
    EXPECT_EQ(shelf->mWidgetMgr->getWidget(Dadez::Screen_Achievements::kFirstBoardLabel + 3), nullptr);
    EXPECT_TRUE(shelf->buttonTable().at(400).unlocked) << "99.995 counts as complete";
    EXPECT_FALSE(shelf->buttonTable().at(401).unlocked) << "99.9 does not";
    EXPECT_EQ(button(shelf, 400)->mColor, Orvel::Color::White);
    EXPECT_EQ(button(shelf, 401)->mColor, kSilhouette);
    const float boardHeight = shelf->mWidgetMgr->getWidget(98)->getBaseSize().y;
    // Badge ids start at 400 for row 1, so 403 is row 4, the first badge of the second board. It
    // stands in the same column as 400, one board height (that of widget 98) lower.
    EXPECT_NEAR(button(shelf, 403)->getLocalPosition2D().y - button(shelf, 400)->getLocalPosition2D().y, boardHeight,
                1e-3f)
        << "badge 4 stands on the second board";
    EXPECT_EQ(shelf->buttonTable().at(400).texture, "ACH_1.png");

    Orvel::Widget::WidgetActionRet pressed;
    // Unlike a missing collectible, an incomplete badge does both: it jiggles and opens the
    // dialogue.
    shelf->handleEvent(401, pressed, nullptr);
    EXPECT_GT(shelf->jiggles().at(401), 0.0f);
    frames(1);
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE), nullptr) << "a locked badge still explains itself";
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    frames(1);
    // Back is pressed twice before the stack settles. The outcome must still be the world select
    // screen alone, with nothing pushed twice or popped beyond it.
    shelf->backKeyPressed();
    shelf->backKeyPressed();
    settle();
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_WORLD_SELECT_V2});
}

// The trophy shelf's pieces follow its boards: the base and the posts' feet below the last board,
// the posts and the wooden back stretched down to them, the shadow beside it stretched to the base.
TEST_F(Shelves, TheTrophyShelfStretchesItsPostsBackAndShadowToItsBoards)
{
    struct Measure
    {
        float base, foot, post, postHeight, back, backHeight, shadowHeight, shadowLower;
    };
    // Builds a shelf for the given number of achievements, checks how its pieces join, takes it
    // down and returns the measures by value, so that two shelves can be compared afterwards. It
    // uses EXPECT checks throughout because a fatal ASSERT needs a function that returns void.
    const auto measure = [](int achievements)
    {
        // The rows must be in place before the push, since the number of boards is settled when
        // the shelf is built.
        setAchievements(achievements);
        push(Dadez::SCREEN_ACHIEVEMENTS);
        auto* shelf = screen<Dadez::Screen_Achievements>(Dadez::SCREEN_ACHIEVEMENTS);
        EXPECT_NE(shelf, nullptr);
        const Orvel::WidgetManager& w = *shelf->mWidgetMgr;
        // Heights on the shelf, from the first post's top (the shelf scrolls as a whole).
        const float origin = w.getWidget(98)->getLocalPosition2D().y;
        const auto y = [&w, origin](int id) { return w.getWidget(id)->getLocalPosition2D().y - origin; };
        const auto h = [&w](int id) { return w.getWidget(id)->getBaseSize().y; };
        // Taken while the screen is alive, because w refers to its widget manager and must not be
        // used after the pop below. The values follow the order of the fields; the last is the
        // lower edge of widget 12, its centre plus half its height.
        const Measure m{y(302), y(300), y(99), h(99), y(7), h(7), h(11), y(12) + h(12) / 2.0f};
        // Each stretched piece meets the pieces it is stretched between.
        const float margin = 0.02f * Orvel::ScreenCoord::sScreenSize.y;
        // Positions are centres and y grows downwards, so minus half the height is an upper edge
        // and plus half a lower one. The post overlaps its top and its foot by a margin of 2
        // percent of the screen height, whereas the shadow's parts further down meet edge to edge.
        EXPECT_NEAR(y(99) - h(99) / 2.0f, y(98) + h(98) / 2.0f - margin, 0.01f) << "the post starts at its top";
        EXPECT_NEAR(y(99) + h(99) / 2.0f, y(300) - h(300) / 2.0f + margin, 0.01f) << "and reaches its foot";
        EXPECT_NEAR(y(199), y(99), 0.01f);
        EXPECT_NEAR(h(199), h(99), 0.01f);
        EXPECT_NEAR(y(7) + h(7) / 2.0f, y(302) - 0.1f * h(302), 0.01f) << "the back reaches down to the base";
        EXPECT_NEAR(y(7) - h(7) / 2.0f, y(8) + 0.2f * h(8), 0.01f) << "and up to the upper reference";
        EXPECT_NEAR(y(11) - h(11) / 2.0f, y(10) + h(10) / 2.0f, 0.01f) << "the shadow's middle meets its top";
        EXPECT_NEAR(y(11) + h(11) / 2.0f, y(12) - h(12) / 2.0f, 0.01f) << "and its bottom";
        EXPECT_GT(y(13), y(302)) << "the floor shadow lies under the base";
        const auto* group = dynamic_cast<Orvel::Widget_Group*>(w.getWidget(1));
        // A piece left out of the group would stay in place while the boards scroll. The
        // const_cast is needed only because the member map is keyed by non-const pointers.
        for (const int id : {7, 10, 11, 12, 13, 98, 99, 198, 199, 300, 301, 302})
            EXPECT_EQ(group->getMembers().count(const_cast<Orvel::Widget*>(w.getWidget(id))), 1u)
                << id << " scrolls with the shelf";
        // Integer division rounded up: (6 + 2) / 3 is 2 boards and (7 + 2) / 3 is 3.
        EXPECT_EQ(planksOf(shelf), (achievements + 2) / 3);
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
        return m;
    };
    // Six achievements fill two boards exactly and the seventh opens a third, so the two shelves
    // differ by a single board.
    const Measure two = measure(6);
    const Measure three = measure(7);
    const float board = 0.2f * Orvel::ScreenCoord::sScreenSize.y;
    EXPECT_NEAR(three.base - two.base, board, 0.01f) << "one more board moves the base down by one board";
    EXPECT_NEAR(three.foot - two.foot, board, 0.01f);
    // The post's top stays where it is while its foot moves down, so its height grows by the full
    // board, 0.2 of the screen height, and not by half of it.
    EXPECT_NEAR(three.postHeight - two.postHeight, board, 0.01f) << "and stretches the posts by as much";
    EXPECT_NEAR(three.backHeight - two.backHeight, board, 0.01f);
    EXPECT_NEAR(three.shadowHeight - two.shadowHeight, board, 0.01f);
    EXPECT_NEAR(three.shadowLower - two.shadowLower, board, 0.01f);
}

// The dog on the collectibles shelf: its skeleton and animation groups load from the content, its
// idle group moves its bones from frame to frame, and a finger on it plays the tapped group (a hop)
// before it goes back to idling.
TEST_F(Shelves, TheShelfDogIdlesAndHopsWhenTouched)
{
    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    Orvel::Widget_Animation* dog = shelf->character();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(shelf->mWidgetMgr->getWidget(Dadez::Screen_Collection::kCharacterId), dog);
    ASSERT_TRUE(dog->isActorReady()) << "the skeleton and its animation list load";
    EXPECT_EQ(dog->getLayer(), shelf->mWidgetMgr->getWidget(5000)->getLayer());
    const auto* group = dynamic_cast<Orvel::Widget_Group*>(shelf->mWidgetMgr->getWidget(2));
    EXPECT_EQ(group->getMembers().count(dog), 1u) << "the dog scrolls with the shelf";
    Orvel::SkeletonActor* actor = dog->getSkeletonActor();
    ASSERT_NE(actor->mSkeleton, nullptr);
    for (const char* bone : {"sway", "wag", "tailArt", "nod", "headArt", "flop", "earArt", "bodyArt"})
        EXPECT_NE(actor->mSkeleton->getBone(bone), nullptr) << bone;
    // The negative y scale turns a skeleton whose y points up into the screen's direction, where y
    // grows downwards.
    EXPECT_NEAR(actor->mSkeleton->getLocalScale2D().x, 0.65f, 1e-3f);
    EXPECT_NEAR(actor->mSkeleton->getLocalScale2D().y, -0.65f, 1e-3f) << "flipped upright";
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Group_Idle"));
    // Upright on the screen (y grows downwards): the head above the body above the feet, and every
    // picture drawn the right way up.
    const float feet = dog->getWorldPosition2D().y;
    EXPECT_LT(actor->mSkeleton->getBone("bodyArt")->getWorldPosition2D().y, feet);
    EXPECT_LT(actor->mSkeleton->getBone("headArt")->getWorldPosition2D().y,
              actor->mSkeleton->getBone("bodyArt")->getWorldPosition2D().y);
    // World scale includes the parents' scale, so under the root's -0.65 a picture comes out
    // positive only if the bones below it flip it once more.
    for (const char* art : {"bodyArt", "tailArt", "headArt", "earArt"})
        EXPECT_GT(actor->mSkeleton->getBone(art)->getWorldScale2D().y, 0.0f) << art << " is drawn upright";

    const Orvel::Bone* tail = actor->mSkeleton->getBone("tailArt");
    const Orvel::Bone* body = actor->mSkeleton->getBone("sway");
    // One frame first lets the idle animation pose the bones, so the distance measured next is the
    // wag itself and not the jump from the rest pose.
    frames(1);
    const Orvel::Vector2 tailBefore = tail->getWorldPosition2D();
    frames(8);
    const Orvel::Vector2 tailAfter = tail->getWorldPosition2D();
    EXPECT_GT((tailAfter - tailBefore).length(), 0.5f) << "the tail wags while idle";

    // A finger on the dog, through the screen manager.
    const Orvel::Vector2 standing = body->getWorldPosition2D();
    const Orvel::Vector2 at = dog->getWorldPosition2D();
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    // Touches are given as fractions of the screen, so the dog's pixel position is divided by the
    // screen size; the middle of the screen would be 0.5, 0.5. The frame between down and up lets
    // the press be handled before the release.
    Orvel::ScreenManager::touchDown(0, Orvel::Vector2(at.x / size.x, at.y / size.y));
    frames(1);
    Orvel::ScreenManager::touchUp(0, Orvel::Vector2(at.x / size.x, at.y / size.y));
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Group_Tapped")) << "the tap plays the happy hop";
    float highest = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        frames(1);
        // The largest rise is kept because the dog comes down again within the hop: a body going
        // from y 600 to 590 counts as 10, and later lower values do not reduce it.
        highest = std::max(highest, standing.y - body->getWorldPosition2D().y);
    }
    EXPECT_GT(highest, 5.0f) << "the dog leaves the shelf during the hop (y grows downwards on screen)";
    // With the 30 frames above, this leaves 70 frames for the tapped group to end and hand back to
    // the idle group.
    frames(40);
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Group_Idle")) << "then it idles again";
}

} // namespace
