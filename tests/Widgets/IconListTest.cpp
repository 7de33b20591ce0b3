// The icon list: scroll range, taps and drags, pulling past the top, the grid lookup and
// degenerate grids.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Containers/PropertyList.h"
#include "Widgets/Widget_IconList.h"

using namespace Orvel;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// Ten 50 x 50 icons, four per row, edge padding 10 and icon padding 10, in a list 140 high (120
// visible) centred at (160, 240): 250 wide, three rows, lowest scroll -60. Icon i has id 100 + i.
class IconListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.setIconListSizes(Vector2(50, 50), 4, 140, 10, 10);
        for (int i = 0; i < 10; ++i)
            list.addIcon(SharedPtr<Texture>(new Texture("icon" + std::to_string(i))), 100 + i);
    }
    // Screen position of icon i's centre at the current scroll.
    Vector2 iconOnScreen(int i) const { return list.getWorldPosition2D() + list._iconCentre(i); }
    bool update(Widget::WidgetActionRet& ret) { return list.update(kFrame, ret); }

    Widget_IconList list{1, Vector2(160, 240), Vector2(10, 10)};
    FingerInfo finger;
};

} // namespace

TEST_F(IconListTest, SizesAndScrollRangeFollowTheGrid)
{
    EXPECT_EQ(list.getSize(), Vector2(250, 140));
    EXPECT_EQ(list.mMinScroll, -60.0f);
    EXPECT_EQ(list._iconCentre(5), Vector2(-30, 25));
}

TEST_F(IconListTest, TapRaisesOneEventAndSelects)
{
    finger.curPos = finger.lastPos = iconOnScreen(5);
    ASSERT_TRUE(list.acceptNewFingerDown(0, &finger));
    EXPECT_EQ(list.mPressedIcon, 5);
    list.releaseFingerStayed(0, &finger);
    list.releaseFingerUp(0, &finger);
    Widget::WidgetActionRet ret;
    ASSERT_TRUE(update(ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 105);
    EXPECT_EQ(list.mSelectedIcon, 5);
    Widget::WidgetActionRet again;
    EXPECT_FALSE(update(again));
    EXPECT_EQ(list.mSelectedIcon, 5);
}

TEST_F(IconListTest, DragCancelsTheTap)
{
    finger.curPos = finger.lastPos = iconOnScreen(5);
    ASSERT_TRUE(list.acceptNewFingerDown(0, &finger));
    EXPECT_FALSE(list.acceptNewFingerDown(1, &finger)) << "one finger at a time";
    finger.lastPos = finger.curPos;
    finger.curPos += Vector2(0, -15);
    list.releaseFingerMoved(0, &finger);
    EXPECT_EQ(list.mScrollOffset, -15.0f);
    list.releaseFingerUp(0, &finger);
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(update(ret));
    EXPECT_EQ(list.mSelectedIcon, -1);
}

TEST_F(IconListTest, PullPastTheTopIsHalvedAndSpringsBackToOne)
{
    finger.curPos = finger.lastPos = iconOnScreen(0);
    ASSERT_TRUE(list.acceptNewFingerDown(0, &finger));
    finger.lastPos = finger.curPos;
    finger.curPos += Vector2(0, 20);
    list.releaseFingerMoved(0, &finger);
    EXPECT_EQ(list.mScrollOffset, 10.0f) << "half speed past the top";
    finger.lastPos = finger.curPos;
    list.releaseFingerStayed(0, &finger);
    Widget::WidgetActionRet ret;
    update(ret);
    list.releaseFingerUp(0, &finger);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i)
    {
        update(ret);
        seen.push_back(list.mScrollOffset);
    }
    EXPECT_EQ(seen, (std::vector<float>{5.5f, 3.25f, 1.0f, 1.0f}));
}

TEST_F(IconListTest, CoastingStopsAtTheLowestScroll)
{
    list.mVelocity = -3000.0f;
    Widget::WidgetActionRet ret;
    for (int i = 0; i < 300; ++i)
        update(ret);
    EXPECT_NEAR(list.mScrollOffset, -60.0f, 1e-3f);
}

TEST_F(IconListTest, GridLookupIncludingTheRightMargin)
{
    struct Case
    {
        Vector2 point;
        int icon;
    };
    // Columns start every 60 units from x -115, rows every 60 from y -60.
    const Case cases[] = {
        {Vector2(-110, -55), 0},   {Vector2(-30, 25), 5},
        {Vector2(130, -40), 4},    // right of the last column: the first icon of the next row
        {Vector2(-120, -40), 0},   // less than a column left of the grid still counts as column 0
        {Vector2(10, 100), -1},    // row 2 holds only icons 8 and 9
        {Vector2(-110, -130), -1}, // above the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(list._iconFromPos(c.point), c.icon) << c.point.x << "," << c.point.y;
}

TEST_F(IconListTest, PropertiesResizeKeepingTheHeight)
{
    PropertyList properties;
    properties.setValueForKey("IconsPerRow", Property(2));
    properties.setValueForKey("IconPadding", Property(0));
    list.setProperties(properties);
    EXPECT_EQ(list.getSize(), Vector2(120, 140));
    EXPECT_EQ(list.mMinScroll, -130.0f) << "five rows of 50 in 120 visible";
}

TEST_F(IconListTest, DegenerateGridsStayFinite)
{
    Widget_IconList empty(2, Vector2(0, 0), Vector2(0, 0));
    empty.setIconListSizes(Vector2(0, 0), 0, 0, 0, 0);
    empty.addIcon(std::string("missing.png"), 1);
    EXPECT_EQ(empty._iconFromPos(Vector2(5, 5)), -1);
    FingerInfo info;
    ASSERT_TRUE(empty.acceptNewFingerDown(0, &info));
    info.curPos = Vector2(3, 40);
    empty.releaseFingerMoved(0, &info);
    Widget::WidgetActionRet ret;
    empty.update(0.0f, ret);
    empty.releaseFingerUp(0, &info);
    empty.update(0.0f, ret);
    EXPECT_TRUE(std::isfinite(empty.mScrollOffset));
    EXPECT_TRUE(std::isfinite(empty.mVelocity));
}
