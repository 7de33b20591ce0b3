// The colour picker: swatch colours, nearest-colour selection, reporting on move or on lift, the
// margins around the grid and degenerate grids.
#include <gtest/gtest.h>

#include <vector>

#include "Containers/PropertyList.h"
#include "Widgets/Widget_ColorPicker.h"

using namespace Orvel;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// A 200 x 120 picker at (160, 240), edge padding 10: five 36-wide columns and three rows of 33.3
// starting at local (-90, -50).
class ColorPickerTest : public ::testing::Test
{
protected:
    // The fields are written directly, so the swatches and the cell size must be rebuilt by hand
    // afterwards. A column is (200 - 2 * 10) / 5 = 36 wide and a row (120 - 2 * 10) / 3 = 33.3
    // high.
    void SetUp() override
    {
        picker.mRows = 3;
        picker.mColumns = 5;
        picker.mEdgeAmount = 0.5f;
        picker.mEdgePadding = 10;
        picker._setupColorSwatches();
    }
    // Gives the centre of a cell, valid only for the grid from SetUp: column 1, row 1 gives 160 -
    // 90 + 54 = 124 and 240 - 50 + 50 = 240.
    Vector2 cellOnScreen(int column, int row) const
    {
        return Vector2(160 - 90 + 36.0f * (column + 0.5f), 240 - 50 + (100.0f / 3.0f) * (row + 0.5f));
    }
    // A true result means that ret was filled; a report is given once and is then gone.
    bool report(Widget::WidgetActionRet& ret) { return picker.update(kFrame, ret); }

    Widget_ColorPicker picker{1, Vector2(160, 240), Vector2(200, 120)};
    FingerInfo finger;
};

} // namespace

TEST_F(ColorPickerTest, RowsFadeFromLightThroughPureHuesToDarkWithAGreyColumnLast)
{
    ASSERT_EQ(picker.mSwatches.size(), 15u);
    EXPECT_EQ(picker.mCellSize, Vector2(36, 100.0f / 3.0f));
    // One of the five columns is grey, so the four hues lie 360 / 4 = 90 degrees apart.
    const float hues[] = {0.0f, 90.0f, 180.0f, 270.0f};
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(picker.getSwatch(c, 0), Color::fromHSV(hues[c], 0.5f, 1.0f));
        EXPECT_EQ(picker.getSwatch(c, 1), Color::fromHSV(hues[c], 1.0f, 1.0f));
        EXPECT_EQ(picker.getSwatch(c, 2), Color::fromHSV(hues[c], 1.0f, 0.5f));
    }
    // Hue 90 has red at half, and 127.5 becomes 127, not 128.
    EXPECT_EQ(picker.getSwatch(1, 1), Color(127, 255, 0, 255));
    EXPECT_EQ(picker.getSwatch(4, 0), Color(255, 255, 255, 255));
    EXPECT_EQ(picker.getSwatch(4, 1), Color(127, 127, 127, 255));
    EXPECT_EQ(picker.getSwatch(4, 2), Color(0, 0, 0, 255));
}

TEST_F(ColorPickerTest, NearestSwatchWinsAndTiesGoToTheEarlierColumnThenRow)
{
    picker.mRows = 2;
    picker.mColumns = 2;
    // Entry c + 2 r: (0,0), (1,0), (0,1), (1,1).
    picker.mSwatches = {Color(0, 0, 0), Color(110, 100, 100), Color(100, 100, 100), Color(200, 200, 200)};
    // Both (1,0) with red 110 and (0,1) with red 100 are 5 away. A row-by-row walk would meet
    // (1,0) first, so the result shows that columns are the outer loop.
    picker.setSelection(Color(105, 100, 100), false);
    EXPECT_EQ(picker.mSelectedColumn, 0) << "column 0 is visited before column 1";
    EXPECT_EQ(picker.mSelectedRow, 1);
    picker.mSwatches = {Color(100, 100, 100), Color(0, 0, 0), Color(110, 100, 100), Color(0, 0, 0)};
    picker.setSelection(Color(105, 100, 100), false);
    EXPECT_EQ(picker.mSelectedColumn, 0);
    EXPECT_EQ(picker.mSelectedRow, 0) << "row 0 before row 1 within a column";
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(report(ret)) << "selection without fire reports nothing";
}

TEST_F(ColorPickerTest, FarColourClearsTheSelection)
{
    picker.setSelection(Color(255, 255, 255), true);
    EXPECT_EQ(picker.mSelectedColumn, 4);
    EXPECT_EQ(picker.mSelectedRow, 0);
    // 32 away on one channel: squared distance 1024 from white, further from the others.
    picker.setSelection(Color(223, 255, 255), true);
    EXPECT_EQ(picker.mSelectedColumn, -1);
    EXPECT_EQ(picker.mSelectedRow, -1);
    Widget::WidgetActionRet ret;
    // Two selections were fired before this update; the one report carries the later state.
    ASSERT_TRUE(report(ret));
    EXPECT_FALSE(ret.valBool);
    // The index is column + columns * row, also when both are -1.
    EXPECT_EQ(ret.valInt1, -1 - 5);
}

TEST_F(ColorPickerTest, MovesReportAtOnceWithoutFireOnUp)
{
    finger.curPos = cellOnScreen(1, 1);
    EXPECT_TRUE(picker.acceptNewFingerDown(0, &finger));
    Widget::WidgetActionRet ret;
    ASSERT_TRUE(report(ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 1 + 5 * 1);
    finger.curPos = cellOnScreen(3, 2);
    // False means that the picker keeps the finger.
    EXPECT_FALSE(picker.releaseFingerMoved(0, &finger));
    ASSERT_TRUE(report(ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 3 + 5 * 2);
    picker.releaseFingerUp(0, &finger);
    EXPECT_FALSE(report(ret));
}

TEST_F(ColorPickerTest, FireOnUpReportsMovesAsChangesAndTheLiftAsThePick)
{
    picker.mFireOnUp = true;
    finger.curPos = cellOnScreen(0, 0);
    picker.acceptNewFingerDown(0, &finger);
    Widget::WidgetActionRet ret;
    ASSERT_TRUE(report(ret));
    // With mFireOnUp, false marks a change that is not yet the pick.
    EXPECT_FALSE(ret.valBool);
    finger.curPos = cellOnScreen(2, 1);
    picker.releaseFingerMoved(0, &finger);
    ASSERT_TRUE(report(ret));
    EXPECT_FALSE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 7);
    picker.releaseFingerUp(0, &finger);
    ASSERT_TRUE(report(ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 7);
}

TEST_F(ColorPickerTest, LeftMarginCountsAsColumnZeroAndRightMarginAsNothing)
{
    picker.mSelectedColumn = picker.mSelectedRow = 2;
    // Local x is -95, five left of the grid: -5 / 36 is -0.14, which truncates to column 0. Local
    // y 0 lies 50 / 33.3 = 1.5 rows down, in row 1.
    finger.curPos = Vector2(160 - 95, 240);
    picker.acceptNewFingerDown(0, &finger);
    EXPECT_EQ(picker.mSelectedColumn, 0);
    EXPECT_EQ(picker.mSelectedRow, 1);
    // 185 / 36 = 5.1 is past the last column, 4. The y alone would give row 0, so the unchanged
    // row shows that the whole pick is dropped.
    finger.curPos = Vector2(160 + 95, 200);
    picker.releaseFingerMoved(0, &finger);
    EXPECT_EQ(picker.mSelectedColumn, 0) << "unchanged";
    EXPECT_EQ(picker.mSelectedRow, 1);
}

TEST_F(ColorPickerTest, DimensionsPropertyRebuilds)
{
    PropertyList properties;
    // Rows come first, then columns; setProperties rebuilds the swatches itself.
    properties.setValueForKey("Dimensions", Property("2:4"));
    properties.setValueForKey("FireOnUp", Property(true));
    picker.setProperties(properties);
    EXPECT_EQ(picker.mRows, 2);
    EXPECT_EQ(picker.mColumns, 4);
    EXPECT_EQ(picker.mSwatches.size(), 8u);
    EXPECT_TRUE(picker.mFireOnUp);
    PropertyList malformed;
    // A value with three parts is not taken, and the grid stays as it was.
    malformed.setValueForKey("Dimensions", Property("2:4:6"));
    picker.setProperties(malformed);
    EXPECT_EQ(picker.mColumns, 4);
}

TEST_F(ColorPickerTest, SingleRowsColumnsAndEmptyGridsStayDefined)
{
    // The last column is the grey one, even when it is the only one.
    picker.mRows = 1;
    picker.mColumns = 1;
    picker._setupColorSwatches();
    ASSERT_EQ(picker.mSwatches.size(), 1u);
    EXPECT_EQ(picker.getSwatch(0, 0), Color(127, 127, 127, 255)) << "the grey column's middle";
    picker.mRows = 1;
    picker.mColumns = 3;
    picker._setupColorSwatches();
    EXPECT_EQ(picker.getSwatch(0, 0), Color::fromHSV(0.0f, 1.0f, 1.0f)) << "one row holds the pure hues";

    Widget_ColorPicker cramped(2, Vector2(0, 0), Vector2(10, 10));
    cramped.mRows = 2;
    cramped.mColumns = 2;
    // Padding of 5 on both sides of a box 10 wide leaves 10 - 2 * 5 = 0, so the cells have no size
    // to divide by.
    cramped.mEdgePadding = 5;
    cramped._setupColorSwatches();
    FingerInfo info;
    cramped.mSelectedColumn = cramped.mSelectedRow = -1;
    cramped.acceptNewFingerDown(0, &info);
    EXPECT_EQ(cramped.mSelectedColumn, -1) << "a grid without room selects nothing";
}
