// Ticker, wheel, spinner, the invisible finger widgets and the comic strip drawn headless into real
// pixels, the widgets built from a layout file.
#include <memory>

#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_MovingTextBox.h"
#include "Widgets/Widget_SlideWheel.h"
#include "Widgets/Widget_Spinner.h"
#include "Graphics/GraphicsTestSupport.h"
#include "ScreenManagement/ComicStrip.h"
#include "WidgetTestSupport.h"

using namespace Orvel;
using Rgba = Dadez::Rgba8;

namespace
{

// Draws layout widgets, one comic strip panel and an animated character into an off-screen GL
// frame, then compares single pixels with flat colours. The fixture gives each test a new context,
// a black background and one-colour pictures, so a probed pixel tells which widget covered it.
// Loading hands its status to a static callback, and the tests go on only when that status is 1.
// Drawing has a fixed order: clear, start the batch, draw, flush, and only then read the frame
// back. The screen size is process-wide state, saved before each test and put back after it.
constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// The last two numbers of pos give a centre in pixels and those of size a width and height. The
// ticker at 160,40 sized 200 x 40 therefore covers x 60 to 260 and y 20 to 60, the wheels y 120 to
// 280, and the spinner x 110 to 210 and y 150 to 250. The pixel probes below depend on these
// boxes.
const char* const kLayout = R"(<?xml version="1.0"?>
<Widgets texturePath="/MoreDraw/">
  <Widget type="WT_MOVING_TEXT_BOX" id="1" pos="0 0 160 40" size="0 0 200 40" texBGName="white.png"
          textMoveDirection="right" textPaddingL="5" textPaddingR="5" textPaddingT="2" textPaddingB="2" speed="40"
          bgBlendColorRGB="0 0 255"/>
  <Widget type="WT_SLIDEWHEEL" id="2" pos="0 0 60 200" size="0 0 60 160" texName="green.png" warp_uv="0"/>
  <Widget type="WT_SLIDEWHEEL" id="3" pos="0 0 260 200" size="0 0 60 160" texName="green.png"/>
  <Widget type="WT_SPINNER" id="4" pos="0 0 160 200" size="0 0 100 100" texName="red.png"/>
  <Widget type="WT_CANVAS" id="5" pos="0 0 160 400" size="0 0 100 60" tapDuration="0.5" tapDistance="20"/>
  <Widget type="WT_FINGER_CATCHER" id="6" pos="0 0 60 400" size="0 0 60 60"/>
  <Widget type="WT_CLASSIC_CONTROLS" id="7" pos="0 0 260 400" size="0 0 60 60"/>
  <Widget type="WT_ANIMATION" id="8" pos="0 0 160 320" size="0 0 40 40" idleAnimationGroup="idle"/>
</Widgets>
)";

class TickerWheelDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mContext = std::make_unique<TestSupport::GLTestContext>(kWidth, kHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        // The context must exist before this point. Textures belong to the GL context that made
        // them, so what an earlier test loaded can't be used in this one.
        GraphicsGL::resetState();
        TextureManager::getManager()->resetForNewContext();
        GraphicsTest::useTablet();
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(kWidth, kHeight);
        GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        SpriteBatch::setDefaultProjectionMatrix();
        // Alpha is cleared to 1 so that an untouched pixel equals kBlack, whose alpha is 255.
        glClearColor(0, 0, 0, 1);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Each picture is a single colour, so scaling and filtering can't change the value a probe
        // reads.
        GraphicsTest::writeSolidPng("/MoreDraw/white.png", 4, 4, kWhite);
        GraphicsTest::writeSolidPng("/MoreDraw/green.png", 4, 4, kGreen);
        GraphicsTest::writeSolidPng("/MoreDraw/red.png", 4, 4, kRed);
        // The layout doesn't use this one; the first test puts it on the spinner later.
        GraphicsTest::writeSolidPng("/MoreDraw/clear.png", 4, 4, Rgba{0, 0, 0, 0});
        GraphicsTest::writeContentText("/MoreDraw/SN_More.xml", kLayout);
    }
    void TearDown() override
    {
        ScreenCoord::sScreenSize = mSavedScreen;
        // The textures are let go while their context still exists, so the context is destroyed
        // last.
        TextureManager::getManager()->resetForNewContext();
        mContext.reset();
    }

    static void loaded(void* data) { sStatus = *static_cast<int32_t*>(data); }
    int load(WidgetManager& widgets)
    {
        // Cleared first, so a load whose callback never ran returns 0 and not the status of an
        // earlier load. Returning sStatus right away works only because the callback runs before
        // loadWidgetsXML returns.
        sStatus = 0;
        WidgetHelper::loadWidgetsXML("/MoreDraw/SN_More.xml", &widgets, CreateCallbackPtr(&loaded));
        return sStatus;
    }
    static int sStatus;

    void draw(WidgetManager& widgets)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        // Layers are drawn one by one in rising order, so a higher layer ends up on top of a lower
        // one.
        for (int layer = 0; layer < widgets.getLayerCount(); ++layer)
            widgets.drawLayerRange(mBatch, layer, layer);
        // Batched pictures reach the frame here; a capture taken earlier would miss them.
        mBatch.flush();
    }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
    Vector2 mSavedScreen;
    // Constructed with the fixture, before SetUp makes the context, and destroyed after TearDown
    // has dropped it.
    SpriteBatch mBatch;
};

int TickerWheelDrawTest::sStatus = 0;

} // namespace

TEST_F(TickerWheelDrawTest, LayoutKindsDrawTheirPictures)
{
    WidgetTest::RecordingScreen screen;
    // The manager holds a pointer to the screen, so the screen is declared first and outlives it.
    WidgetManager widgets(&screen, Vector2(kWidth, kHeight));
    ASSERT_EQ(load(widgets), 1);

    auto* box = dynamic_cast<Widget_MovingTextBox*>(widgets.getWidget(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mMovementDirection, Widget_MovingTextBox::MD_RIGHT);
    EXPECT_EQ(box->mSpeed, 40.0f);
    // The ticker's box starts at 60,20; paddings of 5 and 2 move the clip corner to 65,22 and
    // leave 200 - 10 = 190 by 40 - 4 = 36.
    EXPECT_EQ(box->mClipRect.position, Vector2(65, 22));
    EXPECT_EQ(box->mClipRect.size, Vector2(190, 36));
    auto* canvas = dynamic_cast<Widget_Canvas*>(widgets.getWidget(5));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->mTapDuration, 0.5f);
    EXPECT_EQ(canvas->mTapThreshold, 20.0f);
    ASSERT_NE(widgets.getWidget(6), nullptr);
    ASSERT_NE(widgets.getWidget(7), nullptr);
    ASSERT_NE(widgets.getWidget(8), nullptr);

    draw(widgets);
    TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    frame.saveForInspection("more_widgets_layout");
    // A white picture multiplied by the blend colour 0 0 255 gives pure blue.
    EXPECT_EQ(frame.pixel(160, 40), kBlue) << "ticker background tinted by its blend colour";
    EXPECT_EQ(frame.pixel(160, 15), kBlack) << "above the ticker";
    EXPECT_EQ(frame.pixel(60, 200), kGreen) << "flat wheel";
    EXPECT_EQ(frame.pixel(60, 125), kGreen) << "flat wheel, near its top";
    EXPECT_EQ(frame.pixel(260, 200), kGreen) << "warped wheel, middle strip";
    // The wheel's top edge is at y 120, so this probe lies only 3 pixels inside it.
    EXPECT_EQ(frame.pixel(260, 123), kGreen) << "warped wheel, first strip";
    EXPECT_EQ(frame.pixel(160, 200), kRed) << "spinner";
    for (const Vector2 p : {Vector2(160, 400), Vector2(60, 400), Vector2(260, 400), Vector2(160, 320)})
        EXPECT_EQ(frame.pixel(int(p.x), int(p.y)), kBlack) << "invisible kinds draw nothing at " << p.x << "," << p.y;

    // A finger held on the ticker greys its background; one held on the spinner draws the ring at
    // once, beneath the batched picture, so a see-through picture shows it.
    auto* spinner = dynamic_cast<Widget_Spinner*>(widgets.getWidget(4));
    ASSERT_NE(spinner, nullptr);
    spinner->setTexture(TextureManager::getManager()->getTexture("/MoreDraw/clear.png", SharedPtr<Callback>(),
                                                                 PP_TRY_PLATFORM_VARIANTS, false));
    // Two fingers are held at once below, one on the ticker and one on the spinner, so this is
    // switched on before the first touch.
    widgets.mMultiTouch = true;
    widgets.touchDown(0, Vector2(160, 40));
    widgets.touchDown(1, Vector2(160, 200));
    widgets.update(1.0f / 60.0f);
    draw(widgets);
    frame = TestSupport::FrameCapture::read();
    // The grey replaces the blue tint; had it been multiplied with it, the pixel would be 0, 0,
    // 128.
    EXPECT_EQ(frame.pixel(160, 40), (Rgba{128, 128, 128, 255}));
    const Rgba ringed = frame.pixel(160, 200);
    EXPECT_NE(ringed, kBlack);
    // The ring is blended, so only the balance of red over blue is checked and not an exact shade.
    EXPECT_GT(ringed.r, ringed.b) << "the ring's colour";
    EXPECT_EQ(frame.pixel(160, 140), kBlack) << "outside the ring";
}

TEST_F(TickerWheelDrawTest, ComicStripDrawsThePanelOnShowUprightUnderItsCamera)
{
    // A picture red in its top half and blue in its bottom half.
    std::vector<Rgba> pixels(16, kRed);
    // Rows hold four pixels, so indices 8 to 15 are the third and fourth rows.
    for (int i = 8; i < 16; ++i)
        pixels[size_t(i)] = kBlue;
    GraphicsTest::writeContentPng("/MoreDraw/panel.png", 4, 4, pixels);
    SharedPtr<Texture> picture = TextureManager::getManager()->getTexture("/MoreDraw/panel.png", SharedPtr<Callback>(),
                                                                          PP_TRY_PLATFORM_VARIANTS, false);
    ASSERT_TRUE(picture);
    ComicStrip strip;
    PropertyList half;
    // Half the screen each way: centred, the picture covers x 80 to 240 and y 120 to 360. The
    // probes at y 180 and 300 fall in its upper and lower halves, and x 40 lies outside it.
    half.setValueForKey("Size", Vector2(160, 240));
    strip.addPanel(picture, half);
    strip.addPanel(picture, PropertyList());
    ASSERT_TRUE(strip.handleTouch());
    strip.update(0.1f);
    glClear(GL_COLOR_BUFFER_BIT);
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    strip.draw(mBatch);
    mBatch.flush();
    // The strip draws under its own camera, so the viewport is put back only after flush has drawn
    // the panel.
    Camera::restoreViewport();
    TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    frame.saveForInspection("comic_strip_panel");
    EXPECT_EQ(frame.pixel(160, 180), kRed) << "top half of the picture at the top";
    EXPECT_EQ(frame.pixel(160, 300), kBlue);
    EXPECT_EQ(frame.pixel(40, 240), kBlack) << "the picture is half the screen wide";
}

TEST_F(TickerWheelDrawTest, AnimationWidgetDrawsItsCharacterWhereTheWidgetIs)
{
    GraphicsTest::writeContentText("/MoreDraw/dot.sprite", R"(<Sprite>
  <Animation name="glow" playbackMode="loop" fps="2" loopCount="-1" texture="/MoreDraw/white.png"
             textureBasePath="/MoreDraw/"><Frame name="white.png" scale="4 4"/></Animation>
</Sprite>)");
    // The names in these files form a chain that must match exactly: group idle holds idleA, which
    // plays idle_a; its track drives sprite dot, whose events play glow, and glow shows white.png.
    // The skeleton hangs dot on its only bone.
    GraphicsTest::writeContentText(
        "/MoreDraw/hero.skel",
        R"(<Skeleton name="hero"><Bone name="hip"><Sprite name="dot" relativePath="/MoreDraw/dot.sprite"/></Bone></Skeleton>)");
    GraphicsTest::writeContentText(
        "/MoreDraw/hero.ani",
        R"(<Animations><Animation name="idle_a" fps="30" forceFPS="0"><SpriteAnimationTrack sprite="dot">)"
        R"(<SpriteAnimationEvent time="0.0" animationName="glow" loops="-1" singleFrame="0"/>)"
        R"(<SpriteAnimationEvent time="1.0" animationName="glow" loops="-1" singleFrame="0"/>)"
        R"(</SpriteAnimationTrack></Animation></Animations>)");
    GraphicsTest::writeContentText("/MoreDraw/hero.xml", R"(<AnimationList aniFiles="/MoreDraw/hero.ani">
  <Scenes><Scene name="menu"/></Scenes><Groups><Group name="idle"/></Groups>
  <Animations><A name="idleA" armatureName="idle_a"><Groups><G name="idle"/></Groups></A></Animations>
</AnimationList>)");
    const Vector2 savedDesign = ScreenCoord::sDesignRes;
    // The inner block destroys the widget before the design resolution is put back.
    ScreenCoord::sDesignRes = Vector2(kWidth, kHeight);
    {
        Widget_Animation widget(9, Vector2(100, 300), Vector2(40, 40));
        widget.setIdleAnimationOrGroup("idle");
        widget.loadSkeletonActor("/MoreDraw/hero.skel", "/MoreDraw/hero.xml", "menu", "", "");
        // Checked straight after the load call, so the actor has to be complete when that call
        // returns.
        ASSERT_TRUE(widget.isActorReady());
        Widget::WidgetActionRet ret;
        widget.update(0.1f, ret);
        glClear(GL_COLOR_BUFFER_BIT);
        mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        widget.draw(&mBatch);
        mBatch.flush();
        TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
        frame.saveForInspection("animation_widget");
        EXPECT_EQ(frame.pixel(100, 300), kWhite) << "the character's sprite at the widget";
        // This probe is 30 pixels right of the centre, so the sprite must end before that.
        EXPECT_EQ(frame.pixel(130, 300), kBlack);
    }
    ScreenCoord::sDesignRes = savedDesign;
}
