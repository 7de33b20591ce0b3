// The tooltip's placement: the box above its target, kept inside the screen band, with the pointer
// following the target while it stays inside the box.
#include "ResultsTestSupport.h"

#include "Widgets/Widget_ToolTip.h"

namespace
{

using Dadez::Widget_ToolTip;

class ToolTipTest : public ResultsTest::ResultsFixture
{
protected:
    // A tooltip whose text measures `width` x 20 (the font is not needed to place a box).
    static std::unique_ptr<Widget_ToolTip> tooltip(float width)
    {
        auto tip = std::make_unique<Widget_ToolTip>(5, "", Orvel::Color(40, 30, 60, 230));
        tip->Orvel::Widget_Label::setBaseSize(Orvel::Vector2(width, 20.0f));
        return tip;
    }
};

TEST_F(ToolTipTest, TheBoxSitsAboveItsTargetWithThePointerUnderIt)
{
    auto tip = tooltip(100.0f);
    tip->setArrowPosition(Orvel::Vector2(160.0f, 300.0f));
    EXPECT_EQ(tip->arrowPosition, Orvel::Vector2(160.0f, 290.0f));
    const Orvel::Vector2 box = tip->boxSize();
    EXPECT_EQ(box, Orvel::Vector2(116.0f, 25.0f));
    EXPECT_EQ(tip->getLocalPosition2D(), Orvel::Vector2(160.0f, 290.0f - 12.5f - 10.0f));
    tip->setPointUp(true); // takes effect at the next placement
    EXPECT_EQ(tip->getLocalPosition2D(), Orvel::Vector2(160.0f, 290.0f - 12.5f - 10.0f));
    tip->setArrowPosition(Orvel::Vector2(160.0f, 300.0f));
    EXPECT_EQ(tip->getLocalPosition2D(), Orvel::Vector2(160.0f, 290.0f + 12.5f - 10.0f));
}

TEST_F(ToolTipTest, ATargetNearTheEdgeShiftsTheBoxAndStopsThePointerInsideIt)
{
    struct Case
    {
        float targetX;
        float boxX;
        float pointerX;
    };
    // Box 116 wide, band 10..310, pointer half width 5, padding 10.
    const Case cases[] = {{160.0f, 160.0f, 160.0f}, {40.0f, 68.0f, 40.0f},    {12.0f, 68.0f, 25.0f},
                          {0.0f, 68.0f, 25.0f},     {300.0f, 252.0f, 295.0f}, {318.0f, 252.0f, 295.0f}};
    for (const Case& c : cases)
    {
        auto tip = tooltip(100.0f);
        tip->setArrowPosition(Orvel::Vector2(c.targetX, 200.0f));
        EXPECT_FLOAT_EQ(tip->getLocalPosition2D().x, c.boxX) << c.targetX;
        EXPECT_FLOAT_EQ(tip->arrowPosition.x, c.pointerX) << c.targetX;
    }
}

TEST_F(ToolTipTest, TextWiderThanTheBandIsCentredAndCutToTheBand)
{
    auto tip = tooltip(500.0f);
    tip->setArrowPosition(Orvel::Vector2(30.0f, 200.0f));
    EXPECT_FLOAT_EQ(tip->getLocalPosition2D().x, 160.0f);
    EXPECT_FLOAT_EQ(tip->getBaseSize().x, 300.0f);
}

TEST_F(ToolTipTest, ItReportsNoEventsAndDrawsItsBoxInItsColour)
{
    auto tip = tooltip(100.0f);
    tip->setArrowPosition(Orvel::Vector2(160.0f, 240.0f));
    Orvel::Widget::WidgetActionRet ret;
    EXPECT_FALSE(tip->update(1.0f / 60.0f, ret));
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ResultsTest::loadScreenProjection();
    Orvel::SpriteBatch batch;
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    tip->draw(&batch);
    batch.flush();
    const TestSupport::FrameCapture picture = TestSupport::FrameCapture::read();
    const Dadez::Rgba8 inBox = picture.pixel(110, 200);   // inside the box, away from the text
    const Dadez::Rgba8 pointer = picture.pixel(160, 223); // the pointer's tip region
    const Dadez::Rgba8 outside = picture.pixel(20, 400);
    EXPECT_LT(inBox.r, 90);
    EXPECT_LT(pointer.r, 120);
    EXPECT_EQ(outside, (Dadez::Rgba8{255, 255, 255, 255}));
}

} // namespace
