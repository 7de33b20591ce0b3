// Sliders, icon lists and colour pickers loaded from a layout file, and scrollable sets, groups and
// cameras built in code, drawn headless into real pixels.
#include <memory>

#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_ColorPicker.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_IconList.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ScrollableCamera.h"
#include "Widgets/Widget_ScrollableGroup.h"
#include "Widgets/Widget_ScrollableSet.h"
#include "Widgets/Widget_Slider.h"
#include "Graphics/GraphicsTestSupport.h"
#include "WidgetDrawFixture.h"

using namespace Orvel;
using Rgba = Dadez::Rgba8;

namespace
{

// All but black are also written into the test images or flat labels, so a change here moves both
// the drawn colour and the expected one.
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Colour channels only: blended translucent shades leave the frame's alpha below 255.
::testing::AssertionResult sameColour(Rgba actual, Rgba expected)
{
    if (actual.r == expected.r && actual.g == expected.g && actual.b == expected.b)
        return ::testing::AssertionSuccess();
    // The channels are 8-bit, so without the int casts the stream would print them as characters
    // instead of numbers.
    return ::testing::AssertionFailure() << "rgb(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ")";
}

// The tests find these widgets by id and sample pixels worked out from the positions, sizes and
// paddings given here, so moving or resizing a widget means working out its sample points again.
const char* const kLayout = R"(<?xml version="1.0"?>
<Widgets texturePath="/MoreDraw/">
  <Widget type="WT_SLIDER" id="1" pos="0 0 160 60" size="0 0 200 20" texBGName="grey.png"
          texHandleName="white.png" handleSize="0 0 20 20" minSlideVal="0" maxSlideVal="10" slideStep="1"/>
  <Widget type="WT_ICON_LIST" id="2" pos="0 0 160 200" iconSize="0 0 50 50" iconsPerRow="4" listHeight="0.25"
          edgePadding="10" iconPadding="10" icon0="red.png" icon1="green.png" icon2="blue.png" icon3="red.png"
          icon4="green.png" icon5="blue.png" icon6="red.png" icon7="green.png"/>
  <Widget type="WT_COLOR_PICKER" id="3" pos="0 0 160 380" size="0 0 200 120" columnCount="5" rowCount="3"
          edgeAmount="0.5" edgePadding="10"/>
</Widgets>
)";

class DrawScreen : public WidgetTest::DrawingScreen
{
public:
    // The capture is read straight after drawing, so it holds the state at this call. A later
    // touch, scroll or disable shows up only after another draw.
    TestSupport::FrameCapture draw()
    {
        drawWidgets();
        return TestSupport::FrameCapture::read();
    }
    // The label goes into the screen's manager and is also returned, so a test can put the same
    // object into a group. Its flat background gives a known colour without a texture.
    Widget_Label* flatLabel(int id, Vector2 position, Vector2 size, Rgba colour)
    {
        auto* label = new Widget_Label(id, position, size);
        label->mBackgroundColor = Color(colour.r, colour.g, colour.b, colour.a);
        widgets.addWidget(label, 1);
        return label;
    }
};

class MoreWidgetsDrawTest : public WidgetTest::DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this check keeps the
        // file writes from running on a failed fixture.
        if (HasFatalFailure())
            return;
        // Each image is a single flat colour, so stretching it over a widget cannot change what a
        // sampled pixel reads.
        GraphicsTest::writeSolidPng("/MoreDraw/white.png", 4, 4, kWhite);
        GraphicsTest::writeSolidPng("/MoreDraw/red.png", 4, 4, kRed);
        GraphicsTest::writeSolidPng("/MoreDraw/green.png", 4, 4, kGreen);
        GraphicsTest::writeSolidPng("/MoreDraw/blue.png", 4, 4, kBlue);
        GraphicsTest::writeSolidPng("/MoreDraw/grey.png", 4, 4, kGrey);
        GraphicsTest::writeContentText("/MoreDraw/SN_More.xml", kLayout);
    }
    // Adds the same folder that the layout names as its texturePath, so widgets built in code draw
    // with the same images.
    static SharedPtr<Texture> texture(const std::string& name)
    {
        return TextureManager::getManager()->getTexture("/MoreDraw/" + name, SharedPtr<Callback>(),
                                                        PP_TRY_PLATFORM_VARIANTS, false);
    }
};

} // namespace

TEST_F(MoreWidgetsDrawTest, SliderDrawsTrackHandleTicksAndLine)
{
    DrawScreen screen;
    ASSERT_EQ(screen.load("/MoreDraw/SN_More.xml"), 1);
    auto* slider = dynamic_cast<Widget_Slider*>(screen.widgets.getWidget(1));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->mHandleSize, Vector2(20, 20));
    EXPECT_EQ(slider->mMaxValue, 10.0f);

    // A second slider with three ticks (linked to a set of three pages).
    auto* ticked = new Widget_Slider(4, Vector2(160, 110), Vector2(200, 20));
    ticked->setHandleSize(Vector2(20, 20));
    ticked->mHandleTexture = texture("white.png");
    ticked->mStepTexture = texture("green.png");
    ticked->mLineTexture = texture("blue.png");
    ticked->mShowSteps = true;
    ticked->setStepSize(Vector2(4, 12));
    // Its own layer: the batch merges quads of one texture within a layer.
    ticked->setLayer(2);
    screen.widgets.addWidget(ticked, 0);
    Widget_ScrollableSet set(5, Vector2(160, 300), Vector2(200, 100));
    Widget_Group pages[3]
        = {{10, Vector2(0, 0), Vector2(1, 1)}, {11, Vector2(0, 0), Vector2(1, 1)}, {12, Vector2(0, 0), Vector2(1, 1)}};
    for (Widget_Group& page : pages)
        set.addGroup(&page);
    // Linking gives the slider one tick per page. The 20-wide handle on a slider from x 60 to 260
    // has its centre between 70 and 250, so three ticks stand at 70, 160 and 250.
    set.linkSlider(ticked);
    ticked->setValue(1.0f);

    TestSupport::FrameCapture frame = screen.draw();
    frame.saveForInspection("widgets_slider");
    EXPECT_EQ(frame.pixel(70, 60), kWhite) << "handle at the start";
    EXPECT_EQ(frame.pixel(160, 60), kGrey) << "track";
    // The tick is 12 high around y 110 and so covers 104 to 116, which includes y 106.
    EXPECT_EQ(frame.pixel(160, 106), kGreen) << "middle tick";
    // x 115 is halfway between the ticks at 70 and 160, clear of both 4-wide ticks.
    EXPECT_EQ(frame.pixel(115, 110), kBlue) << "line between the ticks";
    EXPECT_EQ(frame.pixel(250, 110), kWhite) << "handle at the end";

    // Dragging the first slider's handle to the middle; disabled sliders draw dimmed.
    screen.widgets.touchDown(0, Vector2(160, 60));
    screen.frame();
    // Pressing the track is enough to move the handle. x 160 is (160 - 70) / 180 = 0.5 of the
    // travel, which is 5 on the range 0 to 10.
    EXPECT_FLOAT_EQ(screen.events.back().valFloat1, 5.0f);
    slider->setEnabled(false);
    frame = screen.draw();
    // The handle now covers this point and would read 255 if enabled. The exact shade depends on
    // blending with what lies below, so only bounds are checked.
    const Rgba dimmed = frame.pixel(160, 60);
    EXPECT_LT(dimmed.r, 128) << "disabled handle drawn in (96, 96, 96, 96)";
    EXPECT_GT(dimmed.r, 0);
    screen.widgets.touchUp(0, Vector2(160, 60));
    screen.frame();
}

TEST_F(MoreWidgetsDrawTest, IconListDrawsIconsHighlightAndScrollBar)
{
    DrawScreen screen;
    ASSERT_EQ(screen.load("/MoreDraw/SN_More.xml"), 1);
    auto* list = dynamic_cast<Widget_IconList*>(screen.widgets.getWidget(2));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->mIcons.size(), 8u);
    // Four icons of 50, three gaps of 10 and an edge of 10 on both sides make 250 wide.
    EXPECT_EQ(list->getSize(), Vector2(250, 120));
    // Each row counts as icon plus padding: two rows of 60 are 120, against 120 - 2 * 10 = 100
    // visible, which leaves -20.
    EXPECT_EQ(list->mMinScroll, -20.0f);
    // The ninth icon opens a third row, so the lowest scroll becomes 100 - 180 = -80, the offset
    // used further down.
    list->addIcon(std::string("/MoreDraw/blue.png"), 80);

    // Tap icon 1 (green, row 0 column 1 at (130, 175)).
    screen.widgets.touchDown(0, Vector2(130, 175));
    screen.frame();
    screen.widgets.touchUp(0, Vector2(130, 175));
    screen.frame();
    ASSERT_FALSE(screen.events.empty());
    EXPECT_EQ(screen.events.back().id, 2);
    EXPECT_EQ(screen.events.back().valInt1, 1);

    TestSupport::FrameCapture frame = screen.draw();
    frame.saveForInspection("widgets_icon_list");
    EXPECT_EQ(frame.pixel(70, 175), kRed);
    EXPECT_EQ(frame.pixel(130, 175), kGreen);
    EXPECT_EQ(frame.pixel(190, 175), kBlue);
    // Icon 1 begins at y 150, so a point three units above it can only show the highlight.
    EXPECT_EQ(frame.pixel(130, 147), kRed) << "highlight around the selected icon";
    // The second row covers y 210 to 260, but the inner box ends at 250, so 247 is drawn and 255
    // is cut off.
    EXPECT_EQ(frame.pixel(70, 247), kGreen) << "second row, inside the inner box";
    EXPECT_TRUE(sameColour(frame.pixel(70, 255), kBlack)) << "second row cut at the inner box";
    // The list ends at x 285, so the scroll bar is drawn beside it and not over the icons.
    EXPECT_EQ(frame.pixel(291, 160), kWhite) << "scroll-bar thumb";
    EXPECT_FALSE(list->mIcons[8].texture) << "an icon by name waits until it is visible";

    // Set directly instead of by dragging. The third row's centre moves from y 295 to 215, so it
    // covers 190 to 240, and drawing it is what loads icon 8's texture.
    list->mScrollOffset = -80.0f;
    frame = screen.draw();
    EXPECT_TRUE(list->mIcons[8].texture);
    EXPECT_EQ(frame.pixel(70, 210), kBlue) << "the third row scrolled into view";
}

TEST_F(MoreWidgetsDrawTest, ColorPickerDrawsSwatchesAndMarker)
{
    DrawScreen screen;
    ASSERT_EQ(screen.load("/MoreDraw/SN_More.xml"), 1);
    auto* picker = dynamic_cast<Widget_ColorPicker*>(screen.widgets.getWidget(3));
    ASSERT_NE(picker, nullptr);
    // The swatches fill the 180 x 100 area inside the padding, from (70, 330), in cells 36 wide
    // and 33.3 high. Column 1, row 1 is therefore centred at (70 + 54, 330 + 50) = (124, 380).
    ASSERT_EQ(picker->mSwatches.size(), 15u);
    TestSupport::FrameCapture frame = screen.draw();
    frame.saveForInspection("widgets_color_picker");
    EXPECT_EQ(frame.pixel(124, 380), (Rgba{127, 255, 0, 255})) << "column 1, row 1";
    EXPECT_EQ(frame.pixel(232, 347), kWhite) << "grey column, first row";
    EXPECT_EQ(frame.pixel(232, 413), kBlack) << "grey column, last row";
    EXPECT_EQ(frame.pixel(88, 347), (Rgba{255, 127, 127, 255})) << "selected swatch";
    // The first swatch starts at x 70, so the marker's border reaches outside the swatch it
    // surrounds.
    EXPECT_EQ(frame.pixel(69, 347), kWhite) << "marker border";

    screen.widgets.touchDown(0, Vector2(124, 380));
    screen.frame();
    // Swatches are numbered along the rows: row 1 * 5 columns + column 1 = 6.
    EXPECT_EQ(screen.events.back().valInt1, 6);
    frame = screen.draw();
    EXPECT_TRUE(sameColour(frame.pixel(69, 347), kBlack)) << "the marker moved away";
    // Column 1 starts at x 106, so 105 lies just outside it, as 69 does for column 0.
    EXPECT_EQ(frame.pixel(105, 380), kWhite) << "marker border around column 1";
    screen.widgets.touchUp(0, Vector2(124, 380));
    screen.frame();
}

TEST_F(MoreWidgetsDrawTest, ScrolledPagesGroupsAndDotsLandOnScreen)
{
    DrawScreen screen;
    // A set of two pages, each a flat label, built at the height they are shown at (the set places
    // them in its columns and keeps their height).
    auto* set = new Widget_ScrollableSet(1, Vector2(80, 80), Vector2(100, 100));
    screen.widgets.addWidget(set, 0);
    auto* pageRed = new Widget_Group(2, Vector2(0, 80), Vector2(60, 60));
    auto* pageGreen = new Widget_Group(3, Vector2(0, 80), Vector2(60, 60));
    // Each label has its page's position and size, so the colour at the set's centre tells which
    // page is showing.
    pageRed->addWidget(screen.flatLabel(4, Vector2(0, 80), Vector2(60, 60), kRed));
    pageGreen->addWidget(screen.flatLabel(5, Vector2(0, 80), Vector2(60, 60), kGreen));
    screen.widgets.addWidget(pageRed, 2);
    screen.widgets.addWidget(pageGreen, 2);
    set->addGroup(pageRed);
    set->addGroup(pageGreen);

    // A scrollable group over a tall group holding a blue label near its bottom.
    auto* scroller = new Widget_ScrollableGroup(6, Vector2(240, 100), Vector2(100, 100));
    auto* tall = new Widget_Group(7, Vector2(240, 100), Vector2(100, 300));
    tall->addWidget(screen.flatLabel(8, Vector2(240, 200), Vector2(40, 40), kBlue));
    screen.widgets.addWidget(tall, 3);
    screen.widgets.addWidget(scroller, 0);
    scroller->setGroup(tall);
    // The zero x component limits scrolling to the vertical.
    scroller->setDirectionMask(Vector2(0, 1));

    // A scrollable camera with three dots moved onto the screen.
    auto* pager = new Widget_ScrollableCamera(9, Vector2(160, 240), Vector2(320, 480));
    screen.widgets.addWidget(pager, 0);
    pager->setPaginationTextures(texture("white.png"), texture("grey.png"));
    Widget_Group cameraPages[3] = {
        {20, Vector2(0, 0), Vector2(1, 1)}, {21, Vector2(320, 0), Vector2(1, 1)}, {22, Vector2(640, 0), Vector2(1, 1)}};
    for (Widget_Group& page : cameraPages)
        pager->addGroup(&page, true);
    // Without this shift of 100 the dots would be centred at x -17.3, -6.9 and 3.5, off the left
    // edge or cut by it.
    pager->offsetSlider(Vector2(100, 0));

    set->setIndex(1);
    // 8 is the blue label's id. The label sits 100 below the centre of its 300-high group, so with
    // the group's bottom at the window's bottom, y 150, the group is centred at 0 and the label at
    // 100, the middle of the window.
    scroller->snapTo(7 + 1);
    screen.frame();
    screen.frame();
    TestSupport::FrameCapture frame = screen.draw();
    frame.saveForInspection("widgets_scrolled");
    EXPECT_EQ(frame.pixel(80, 80), kGreen) << "page 1 in the set's place";
    EXPECT_EQ(frame.pixel(240, 100), kBlue) << "the group scrolled its lower member into view";
    // Dots at x 82.7, 93.1 and 103.5 (8 wide) and y 460.8; the first is current.
    EXPECT_EQ(frame.pixel(82, 461), kWhite);
    // The second dot covers x 89.1 to 97.1 and the third 99.5 to 107.5, so 93 and 103 each fall
    // inside one dot and not in a gap.
    EXPECT_EQ(frame.pixel(93, 461), kGrey);
    EXPECT_EQ(frame.pixel(103, 461), kGrey);
    EXPECT_EQ(pager->getCurrentIndex(), 0);
}
