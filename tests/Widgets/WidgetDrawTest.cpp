// A small screen built from a layout file, drawn headless into real pixels and driven by synthetic
// touches: a push button, a toggle, a progress bar, a flat label and a timed button.
#include <memory>

#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_TimedButton.h"
#include "Widgets/Widget_Toggle.h"
#include "Graphics/GraphicsTestSupport.h"
#include "WidgetDrawFixture.h"

using namespace Orvel;
using Rgba = Dadez::Rgba8;

namespace
{

// Loads a five-widget screen from a layout, touches it and checks the result both as pixels and as
// events recorded by the screen. A touch or a changed value takes effect through the manager's
// update, so the tests run a frame after each change, draw, and then read the picture back. The
// fixture writes the pictures and the layout anew for each test, and each test builds its own
// screen, so no widget state carries over.
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Where pos has fractions, they are parts of the screen added to the pixels: 0.5 0 0 300 puts the
// bar's centre at 160,300. The label has no pos; justifyWidget 0.5 1 centres it on the bottom
// edge, so it covers y 440 to 480. Layer 2 on the timed button makes the draw loop go past the
// lowest layer.
const char* const kLayout = R"(<?xml version="1.0"?>
<Widgets texturePath="/WidgetDraw/">
  <WidgetPrototype type="WT_PUSH_BUTTON" name="RedWhenPressed" hilightColorRGB="255 0 0"/>
  <Widget type="WT_PUSH_BUTTON" id="1" prototype="RedWhenPressed" pos="0 0 80 100" size="0 0 100 60"
          texNormalName="white.png"/>
  <Widget type="WT_TOGGLE" id="2" pos="0 0 240 100" size="0 0 60 60" texOnName="green.png" texOffName="blue.png"/>
  <Widget type="WT_PROGRESS_BAR" id="3" pos="0.5 0 0 300" size="0 0 200 40" texName0="grey.png"
          texName1="white.png" fillPadding="0.1" fillMode="stretch"/>
  <Widget type="WT_LABEL" id="4" justifyWidget="0.5 1" size="0 0 100 40" bgBlendColorRGBA="255 255 0 255"/>
  <Widget type="WT_TIMED_BUTTON" id="5" pos="0 0 240 200" size="0 0 40 40" texActiveName="white.png"
          texInactiveName="grey.png" maxTime="10" layer="2"/>
</Widgets>
)";

class TestScreen : public WidgetTest::DrawingScreen
{
public:
    // An update runs between down and up, so the widget sees the press and the release in separate
    // frames. A tap therefore uses up two frames of time.
    void tap(Vector2 position)
    {
        widgets.touchDown(0, position);
        frame();
        widgets.touchUp(0, position);
        frame();
    }
    void draw() { drawWidgets(); }
};

class WidgetDrawTest : public WidgetTest::DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // A failed ASSERT returns only from the function it stands in, so without this check the
        // set-up would go on without a valid context.
        if (HasFatalFailure())
            return;
        GraphicsTest::writeSolidPng("/WidgetDraw/white.png", 4, 4, kWhite);
        GraphicsTest::writeSolidPng("/WidgetDraw/green.png", 4, 4, kGreen);
        GraphicsTest::writeSolidPng("/WidgetDraw/blue.png", 4, 4, kBlue);
        GraphicsTest::writeSolidPng("/WidgetDraw/grey.png", 4, 4, kGrey);
        GraphicsTest::writeContentText("/WidgetDraw/SN_Test.xml", kLayout);
    }

    // Reads the whole frame again on each call, so it shows the latest draw; for many probes of
    // one picture, a kept capture is cheaper.
    static Rgba at(int x, int y) { return TestSupport::FrameCapture::read().pixel(x, y); }
};

} // namespace

TEST_F(WidgetDrawTest, LayoutScreenDrawsAndReactsToTouches)
{
    TestScreen screen;
    ASSERT_EQ(screen.load("/WidgetDraw/SN_Test.xml"), 1);
    screen.draw();
    TestSupport::FrameCapture before = TestSupport::FrameCapture::read();
    before.saveForInspection("widgets_layout_screen");
    EXPECT_EQ(before.pixel(80, 100), kWhite) << "button";
    // The button spans x 30 to 130, so this is 5 pixels left of it.
    EXPECT_EQ(before.pixel(25, 100), kBlack) << "outside the button";
    EXPECT_EQ(before.pixel(240, 100), kBlue) << "toggle off";
    EXPECT_EQ(before.pixel(160, 460), kYellow) << "label justified to the bottom edge";
    EXPECT_EQ(before.pixel(160, 418), kBlack);
    EXPECT_EQ(before.pixel(240, 200), kGrey) << "timed button disabled";

    // A finger held on the button shows the highlight tint.
    screen.widgets.touchDown(0, Vector2(80, 100));
    screen.frame();
    screen.draw();
    EXPECT_EQ(at(80, 100), kRed);
    screen.widgets.touchUp(0, Vector2(80, 100));
    screen.frame();
    screen.draw();
    EXPECT_EQ(at(80, 100), kWhite);
    // Calling back() on an empty vector is undefined, so the test stops here if no event came.
    ASSERT_FALSE(screen.events.empty());
    EXPECT_EQ(screen.events.back().id, 1);

    // The toggle flips its picture.
    screen.tap(Vector2(240, 100));
    screen.draw();
    EXPECT_EQ(at(240, 100), kGreen);
    EXPECT_EQ(screen.events.back().id, 2);
    // valBool carries the new state: the toggle started off and is now on.
    EXPECT_TRUE(screen.events.back().valBool);
}

TEST_F(WidgetDrawTest, ProgressFillGrowsFromThePaddedLeftEdge)
{
    TestScreen screen;
    ASSERT_EQ(screen.load("/WidgetDraw/SN_Test.xml"), 1);
    auto* bar = dynamic_cast<Widget_ProgressBar*>(screen.widgets.getWidget(3));
    ASSERT_NE(bar, nullptr);
    // The new value is reported by the next update, which is why a frame runs before the event is
    // read.
    bar->updateValue(0.5f);
    screen.frame();
    EXPECT_EQ(screen.events.back().id, 3);
    EXPECT_FLOAT_EQ(screen.events.back().valFloat1, 0.5f);
    screen.draw();
    TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    // Bar from x 60 to 260, y 280 to 320; fill 0.8 of the height, from x 80 to 160 at value 0.5.
    EXPECT_EQ(frame.pixel(70, 300), kGrey);
    EXPECT_EQ(frame.pixel(82, 300), kWhite);
    EXPECT_EQ(frame.pixel(158, 300), kWhite);
    EXPECT_EQ(frame.pixel(162, 300), kGrey);
    // The padding of 0.1 takes 4 of the 40 pixels at the top and bottom, so the fill covers y 284
    // to 316; 282 lies just above it and 286 just inside.
    EXPECT_EQ(frame.pixel(120, 282), kGrey);
    EXPECT_EQ(frame.pixel(120, 286), kWhite);
}

TEST_F(WidgetDrawTest, RunningTimedButtonDarkensItsElapsedPart)
{
    TestScreen screen;
    ASSERT_EQ(screen.load("/WidgetDraw/SN_Test.xml"), 1);
    auto* timed = dynamic_cast<Widget_TimedButton*>(screen.widgets.getWidget(5));
    ASSERT_NE(timed, nullptr);
    // The button starts disabled, as the grey picture in the first test shows, so it is enabled
    // before the tap that starts it.
    timed->setEnabled(true);
    timed->setTimeLeft(5.0f);
    screen.tap(Vector2(240, 200));
    // The tap and these frames take at most 12/60 = 0.2 seconds of the 10, so the remaining time
    // stays close to half.
    for (int i = 0; i < 10; ++i)
        screen.frame();
    EXPECT_TRUE(timed->isRunning());
    screen.draw();
    TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    frame.saveForInspection("widgets_timed_button");
    // Half the time is gone: one half of the picture is darkened, the other is not.
    const Rgba left = frame.pixel(232, 200);
    const Rgba right = frame.pixel(248, 200);
    EXPECT_NE(left, right);
    // Either side may be the untouched one; the test doesn't fix the direction of the darkening.
    EXPECT_TRUE(left == kWhite || right == kWhite);
}
