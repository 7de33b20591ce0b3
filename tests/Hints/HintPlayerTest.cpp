// The hint player over a level: the built first level's hint is drawn step by step in the hint
// colours (pixels read back), earlier steps fade, stepping past the end hides the hint, labels
// follow their strokes, and the steps' order and depths follow the current step.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include "ContentMount.h"
#include "Graphics/SpriteBatch.h"
#include "Hints/VisualHint.h"
#include "Math/ScreenCoord.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

namespace
{

// The frame is 320 x 480 pixels for a view of 32 x 48 world units, so one unit is 10 pixels both
// ways.
constexpr int kWidth = 320;
constexpr int kHeight = 480;

class HintPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // valid context.
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        static const bool mounted = Dadez::mountContentTree(std::string(DADEZ_BUILD_DIR) + "/Content");
        ASSERT_TRUE(mounted);
        // A static shared with other tests. It has to match the frame, because positions from
        // worldToScreen are used below as pixels of that frame.
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kWidth), float(kHeight));
        // Six template widgets, with ids from 600 on, for createHintLabels to work from. They must
        // be in the manager before that call.
        for (int id = 600; id <= 605; ++id)
            mTemplates.addWidget(new Orvel::Widget_Label(id, Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(20.0f, 20.0f)),
                                 10);
        mHint.initHints(&mPosition, &mView, &mReference, "/Dadez/Levels/first_dig.png", false);
        // An empty callback is accepted, and the steps are loaded by the time the call returns.
        mHint.checkHintFileExists(true, Orvel::SharedPtr<Orvel::Callback>());
        ASSERT_TRUE(mHint.hintsLoaded());
        // This comes after loading, so the steps are known. It is also needed before a step can be
        // chosen, since setNextStep does nothing while there are no labels.
        mHint.createHintLabels(&mLabels, &mTemplates, 600, 1000);
        ASSERT_TRUE(mHint.labelsCreated());
    }

    // One frame of the hint alone, over black.
    TestSupport::FrameCapture frame()
    {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mHint.render(0, mBatch);
        mHint.render(1, mBatch);
        // Lets the drawing finish before the pixels are read back.
        glFinish();
        return TestSupport::FrameCapture::read();
    }

    // Reads the pixel under a world point. It goes through the hint's own conversion, so it
    // follows the current camera, and the fraction of a pixel is cut off.
    Dadez::Rgba8 at(const TestSupport::FrameCapture& image, const Orvel::Vector2& world) const
    {
        const Orvel::Vector2 screen = mHint.worldToScreen(world);
        return image.pixel(int(screen.x), int(screen.y));
    }

    // Declared first and so destroyed last: the GL context outlives the batch and the hint, and
    // the widget managers also outlive the hint.
    TestSupport::GLTestContext mGL{kWidth, kHeight};
    Orvel::Vector2 mPosition{0.0f, 0.0f};
    Orvel::Vector2 mView{32.0f, 48.0f};
    Orvel::Vector2 mReference{32.0f, 48.0f};
    Orvel::WidgetManager mTemplates{nullptr, Orvel::Vector2(float(kWidth), float(kHeight))};
    Orvel::WidgetManager mLabels{nullptr, Orvel::Vector2(float(kWidth), float(kHeight))};
    Orvel::SpriteBatch mBatch;
    Dadez::VisualHint mHint;
};

// Points on the two strokes of first_dig's hint, away from where they cross.
const Orvel::Vector2 kOnCut(-7.6f, -2.8f);   // cell (5, 13), the first step's downward cut
// Cell centres again: x = -12 + 10.5 x 0.8 = -3.6 and y = 8 - 11.5 x 0.8 = -1.2.
const Orvel::Vector2 kOnWiden(-3.6f, -1.2f); // cell (10, 11), on the second step's widening cut

// The sum of the three channels, from 0 to 765. The full hint colour (249, 236, 35) gives 520.
int brightness(Dadez::Rgba8 c)
{
    return int(c.r) + int(c.g) + int(c.b);
}

} // namespace

TEST_F(HintPlayer, StepsAreDrawnOneAfterAnotherAndEarlierStepsFade)
{
    TestSupport::FrameCapture none = frame();
    EXPECT_TRUE(none.isUniform(Dadez::Rgba8{0, 0, 0, 255}, 0)) << "no step chosen yet: nothing drawn";

    mHint.setNextStep(false);
    ASSERT_EQ(mHint.getCurrentStep(), 0);
    TestSupport::FrameCapture first = frame();
    first.saveForInspection("hint_step_1");
    EXPECT_TRUE(TestSupport::colourNear(at(first, kOnCut), Dadez::Rgba8{249, 236, 35, 255}, 40))
        << "the current step in the hint colour";
    EXPECT_LT(brightness(at(first, kOnWiden)), 30) << "later steps are not drawn";

    mHint.setNextStep(false);
    TestSupport::FrameCapture second = frame();
    second.saveForInspection("hint_step_2");
    const Dadez::Rgba8 widened = at(second, kOnWiden);
    EXPECT_TRUE(TestSupport::colourNear(widened, Dadez::Rgba8{249, 236, 35, 255}, 40)) << int(widened.r);
    const Dadez::Rgba8 faded = at(second, kOnCut);
    EXPECT_GT(brightness(faded), 30) << "an earlier step stays drawn";
    // The same pixel in the first frame is the measure. At the full 520 the limit would be 346.
    EXPECT_LT(brightness(faded), brightness(at(first, kOnCut)) * 2 / 3) << "but dimmed";

    // With two steps, going on from index 1 with true gives -1, which stands for no step.
    mHint.setNextStep(true);
    EXPECT_EQ(mHint.getCurrentStep(), -1) << "next on the last step hides the hint";
    EXPECT_TRUE(frame().isUniform(Dadez::Rgba8{0, 0, 0, 255}, 0));
    mHint.setPrevStep(true);
    EXPECT_EQ(mHint.getCurrentStep(), 1) << "previous from nothing shows the last step again";
}

TEST_F(HintPlayer, LabelsStandAtTheirStrokesAndFollowTheCamera)
{
    mHint.setNextStep(false);
    Orvel::Widget_Label* number = mHint.getNumberLabel(0, 0);
    Orvel::Widget_Label* icon = mHint.getIconLabel(0, 0);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(number->getText(), "1");
    EXPECT_TRUE(number->isVisible());
    // The second step already has its labels while the first is current. The number shown is the
    // step's index plus one.
    EXPECT_FALSE(mHint.getIconLabel(1, 0) == nullptr);
    EXPECT_EQ(mHint.getNumberLabel(1, 0)->getText(), "2");

    const Orvel::Vector2 label = mHint.getSteps()[0][0].labelPos;
    const Orvel::Vector2 before = number->getLocalPosition2D();
    EXPECT_NEAR(before.x, mHint.worldToScreen(label).x, 0.01f);
    // The hint keeps the address of this vector, so the new value takes effect at the next update.
    // Two units to the right are 2 x 320 / 32 = 20 pixels to the left.
    mPosition = Orvel::Vector2(2.0f, 0.0f);
    mHint.update();
    EXPECT_NEAR(number->getLocalPosition2D().x, before.x - 2.0f * kWidth / mView.x, 0.01f)
        << "the camera moved right, the label moved left on the screen";

    // The first call goes from step 0 to 1, the second from 1 to -1.
    mHint.setNextStep(true);
    mHint.setNextStep(true);
    EXPECT_FALSE(number->isVisible()) << "a hidden hint hides its labels";
    // The label pointers taken above are not used after this. The checks look the widgets up again
    // instead.
    mHint.destroyHintLabels();
    EXPECT_EQ(mHint.getNumberLabel(0, 0), nullptr);
    EXPECT_EQ(mLabels.getWidget(1000), nullptr);
}

TEST(HintPlayerOrder, TheCurrentStepIsDrawnLastAndNearest)
{
    Orvel::Vector2 position(0.0f, 0.0f), view(32.0f, 48.0f), reference(32.0f, 48.0f);
    Dadez::VisualHint hint;
    hint.initHints(&position, &view, &reference, "/x/level.png", false);
    EXPECT_TRUE(hint.getRenderOrder().empty());
    // Index 2 counts as 3 in the formula, so the depth is -0.02 x 3 - 0.01 = -0.07.
    EXPECT_FLOAT_EQ(hint.getHintZDepth(2, true), -0.02f * 3.0f - 0.01f);
    // Choosing a step before the labels exist changes nothing.
    hint.setNextStep(false);
    EXPECT_EQ(hint.getCurrentStep(), -1);
}
