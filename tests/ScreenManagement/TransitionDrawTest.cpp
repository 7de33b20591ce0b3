// Transitions drawn into real pixels on the headless context.
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenTestSupport.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Slide.h"
#include "Utilities/PlatformManager.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

using Dadez::Rgba8;
using Orvel::Color;
using Orvel::Property;
using Orvel::PropertyList;
using Orvel::ScreenManager;
using Orvel::Transition;
using Orvel::Vector2;

namespace
{

// The context, the viewport and the screen size all use these two numbers, so one screen unit is
// one pixel. Both are even, which lets the half-screen checks split exactly: 16 columns, or 768 of
// the 1536 pixels.
constexpr int kWidth = 32;
constexpr int kHeight = 48;
const Rgba8 kWhite{255, 255, 255, 255};
const Rgba8 kBlack{0, 0, 0, 255};

// A screen that fills the view with one colour.
class ColourScreen : public Orvel::GameScreen
{
public:
    ColourScreen(unsigned int id, Color colour)
        : GameScreen(id)
        , mColour(colour)
    {
    }
    void enter() override { }
    void exit() override { }
    void update(float, bool) override { }
    void draw(int) override
    {
        Orvel::SpriteBatch::setDefaultProjectionMatrix();
        // Centred at (16, 24) with a size of 32 by 48, the quad ends exactly on the edges of the
        // view, so a uniform-colour check has no border to allow for.
        Orvel::QuadHelper::drawQuadColored(Vector2(kWidth * 0.5f, kHeight * 0.5f), 0.0f, Vector2(kWidth, kHeight),
                                           mColour);
    }

    Color mColour;
};

class TransitionDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and gtest then skips the test body, so no GL
        // call below runs without a context.
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        Orvel::ScreenManager::reset();
        // The screen size is a static that outlives the test. TearDown puts 320 by 480 back so
        // that tests run later do not inherit this small view.
        Orvel::ScreenCoord::sScreenSize = Vector2(kWidth, kHeight);
        Orvel::PlatformManager::getInstancePtr()->mContentScale = 1.0f;
        Orvel::GraphicsGL::resetState();
        Orvel::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        clearTo(1.0f, 1.0f, 1.0f);
    }

    void TearDown() override
    {
        Orvel::ScreenManager::reset();
        Orvel::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    }

    static void clearTo(float r, float g, float b)
    {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The factory of ColourScreens: id 1 green, id 2 blue.
    static void buildColourScreen(void* parameters)
    {
        auto* record = static_cast<ScreenManager::ScreenLoaderParameters*>(parameters);
        // An id this factory does not know leaves the record with a null screen instead of
        // whatever the pointer held before.
        record->screen = nullptr;
        if (record->screenId == 1)
            record->screen = new ColourScreen(1, Color(0, 255, 0, 255));
        else if (record->screenId == 2)
            record->screen = new ColourScreen(2, Color(0, 0, 255, 255));
    }

    // As a member, the context is built before SetUp and destroyed after TearDown, so it also
    // outlives the transitions that are local to a test body.
    TestSupport::GLTestContext mGL{kWidth, kHeight};
};

TEST_F(TransitionDrawTest, FadeAlphaAtAQuarterOfItsLengthDarkensWhiteByHalf)
{
    Orvel::Transition_Fade fade;
    // The covering half of a 0.5 s fade lasts 0.25 s. After 0.125 s the cover is half done: 255 *
    // 0.5 = 127.5, cut to 127.
    fade.setup(0.5f, PropertyList());
    EXPECT_EQ(fade.update(0.125f), 1u);
    ASSERT_EQ(fade.mCurrentColor.a, 127);
    fade.draw();
    // One, one minus source alpha: black at alpha 127 over white leaves 255 * 128 / 255.
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    EXPECT_TRUE(frame.isUniform(Rgba8{128, 128, 128, 255}, 1)) << frame.saveForInspection("fade_quarter");

    // The fade blends over what is already there, so the second picture starts from white again
    // and its black can come only from the draw that follows.
    clearTo(1.0f, 1.0f, 1.0f);
    fade.update(0.125f); // the middle: opaque
    fade.draw();
    EXPECT_TRUE(TestSupport::FrameCapture::read().isUniform(kBlack));
}

TEST_F(TransitionDrawTest, BlocksTakeTheirColourAndCoverTheScreenAtTheMiddle)
{
    PropertyList properties;
    // On this view a 4 by 2 grid has blocks of 8 by 24 pixels, 192 each. Four of them make 768
    // pixels, half the view. Counting pixels keeps the check independent of which four blocks are
    // set.
    properties.setValueForKey(Transition::tk_blockDimensions, Property(Vector2(4.0f, 2.0f)));
    properties.setValueForKey(Transition::tk_color, Property(Color(255, 0, 0, 255)));
    Orvel::Transition_Block block;
    block.setup(1.0f, properties);
    block.update(0.25f); // four of eight blocks
    block.draw();
    const TestSupport::FrameCapture half = TestSupport::FrameCapture::read();
    EXPECT_EQ(half.countPixels(Rgba8{255, 0, 0, 255}), kWidth * kHeight / 2) << half.saveForInspection("block_half");

    block.update(0.25f); // the middle
    block.draw();
    EXPECT_TRUE(TestSupport::FrameCapture::read().isUniform(Rgba8{255, 0, 0, 255}));
}

TEST_F(TransitionDrawTest, IrisIsOpenAtTheStartAndClosedAtTheMiddle)
{
    Orvel::Transition_Iris iris;
    iris.setup(1.0f, PropertyList());
    // A step of zero gives the state at the very start without using up any of the length.
    iris.update(0.0f);
    iris.draw();
    const TestSupport::FrameCapture open = TestSupport::FrameCapture::read();
    EXPECT_EQ(open.pixel(kWidth / 2, kHeight / 2), kWhite) << open.saveForInspection("iris_open");

    // The iris limits each step to a thirtieth of a second, so one update of 0.5 s would not get
    // to the middle. Fifteen steps of 1/30 s do.
    for (int frame = 0; frame < 15; ++frame)
        iris.update(1.0f / 30.0f);
    ASSERT_FLOAT_EQ(iris.mAngle, 90.0f);
    clearTo(1.0f, 1.0f, 1.0f);
    iris.draw();
    const TestSupport::FrameCapture closed = TestSupport::FrameCapture::read();
    EXPECT_EQ(closed.countPixels(kWhite), 0) << closed.saveForInspection("iris_closed");
    // Every pixel is one of the blade greys (128, 144, ..., 240).
    const Rgba8 centre = closed.pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.g, centre.b);
    EXPECT_EQ((centre.r - 128) % 16, 0);
    EXPECT_GE(centre.r, 128);
}

TEST_F(TransitionDrawTest, SlidePhotographsTheStackAndSlidesItOutAndTheNewOneIn)
{
    ASSERT_TRUE(Orvel::glExt().hasFramebuffers());
    ScreenManager::addScreenLoader(Orvel::CreateCallbackPtr(&TransitionDrawTest::buildColourScreen), 50);
    ScreenManager::pushScreen(1);
    // Applies the queued push, so the green screen is on the stack before the slide is set up. The
    // pop and push below stay queued, which is why the picture taken at setup is still green.
    ScreenManager::update(0.0f);

    ScreenManager::popScreen(true);
    ScreenManager::pushScreen(2);
    PropertyList properties;
    properties.setValueForKey(Transition::tk_slideDirection, Property(0)); // the mask enters from the right
    ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_SLIDE, 1.0f, properties);
    ASSERT_EQ(ScreenManager::mTransitions.size(), 1u);
    // The cast is unchecked. It relies on the commit having asked for a slide and on the size
    // check above, which stops the test when the list is empty.
    auto* slide = static_cast<Orvel::Transition_Slide*>(ScreenManager::mTransitions.front());

    // The picture of the stack, taken at setup, is in the slide's framebuffer.
    Orvel::GraphicsGL::bindFramebuffer(static_cast<int>(slide->mFramebuffer));
    const TestSupport::FrameCapture picture = TestSupport::FrameCapture::read(0, 0, kWidth, kHeight);
    // Reads go to the bound framebuffer, so the default one is bound again before the later
    // captures.
    Orvel::GraphicsGL::bindFramebuffer(0);
    EXPECT_TRUE(picture.isUniform(Rgba8{0, 255, 0, 255})) << picture.saveForInspection("slide_picture");

    // A quarter in, the eased move is half done: the picture covers the left half, the mask the right.
    ScreenManager::update(0.25f);
    // White is in neither the picture nor the mask, so a gap between the two would break one of
    // the uniform checks.
    clearTo(1.0f, 1.0f, 1.0f);
    ScreenManager::draw(ScreenManager::DM_TRANSITIONS);
    const TestSupport::FrameCapture quarter = TestSupport::FrameCapture::read();
    EXPECT_TRUE(TestSupport::FrameCapture::read(0, 0, kWidth / 2, kHeight).isUniform(Rgba8{0, 255, 0, 255}))
        << quarter.saveForInspection("slide_quarter");
    EXPECT_TRUE(TestSupport::FrameCapture::read(kWidth / 2, 0, kWidth / 2, kHeight).isUniform(kBlack));

    ScreenManager::update(0.25f); // phase 2 on the first frame at L/2
    // The slide returns phase 2 on the very update that reaches 0.5 s, whereas the fade spends
    // that update in phase 1 and announces phase 2 on the next.
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, 2u);
    ScreenManager::update(0.25f); // the queue is applied, then the new stack is photographed
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, 2u);
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, 3u);

    // Three quarters: the new picture, entering from the right, covers the right half.
    clearTo(1.0f, 1.0f, 1.0f);
    ScreenManager::draw(ScreenManager::DM_TRANSITIONS);
    const TestSupport::FrameCapture threeQuarters = TestSupport::FrameCapture::read();
    EXPECT_TRUE(TestSupport::FrameCapture::read(kWidth / 2, 0, kWidth / 2, kHeight).isUniform(Rgba8{0, 0, 255, 255}))
        << threeQuarters.saveForInspection("slide_three_quarters");
    EXPECT_TRUE(TestSupport::FrameCapture::read(0, 0, kWidth / 2, kHeight).isUniform(kBlack));

    // The fourth quarter brings the elapsed time to the full 1 s, which ends the transition.
    ScreenManager::update(0.25f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
}

} // namespace
