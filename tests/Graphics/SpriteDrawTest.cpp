// Sprites and sprite instances drawn through the sprite batch into a headless GL context.
#include "GraphicsTestSupport.h"

#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Sprites/SpriteCore.h"

using namespace Orvel;

namespace
{

// At 2 frames per second each frame lasts half a second. The scales turn the 4 x 4 image into
// quads of 16 x 16 and 8 x 8.
const char* kSpriteFile = R"(<Sprite>
  <Animation name="glow" playbackMode="loop" fps="2" loopCount="-1" texture="/MotionDraw/red.png"
             textureBasePath="/MotionDraw/">
    <Frame name="red.png" scale="4 4"/>
    <Frame name="red.png" scale="2 2" color="0 255 0"/>
  </Animation>
</Sprite>)";

class SpriteDrawTest : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        GraphicsTest::GLFixture::SetUp();
        // The image is white in spite of its name, so any colour on screen comes from the frame or
        // the instance.
        GraphicsTest::writeSolidPng("/MotionDraw/red.png", 4, 4, Dadez::Rgba8{255, 255, 255, 255});
        GraphicsTest::writeContentText("/MotionDraw/glow.sprite", kSpriteFile);
    }

    // Draws the node in a batch of its own and flushes it, so the pixels can be read as soon as
    // this returns.
    void drawNode(DrawableNode& node)
    {
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        node.draw(&batch);
        batch.flush();
    }
};

} // namespace

TEST_F(SpriteDrawTest, SpriteDrawsItsCurrentFrame)
{
    Sprite sprite("glow", Vector2(32.0f, 32.0f), 0.0f, Vector2::One, 1);
    sprite.loadFromXML("/MotionDraw/glow.sprite", SharedPtr<Callback>());
    ASSERT_TRUE(sprite.playAnimation("glow"));
    EXPECT_EQ(sprite.getCurrentSize(), Vector2(16.0f, 16.0f));
    drawNode(sprite);
    TestSupport::FrameCapture shot = frame();
    EXPECT_EQ(shot.pixel(32, 32), (Dadez::Rgba8{255, 255, 255, 255}));
    // The quad reaches 8 pixels from its centre, so it spans 24 to 40 and leaves 20 black.
    EXPECT_EQ(shot.pixel(20, 32), (Dadez::Rgba8{0, 0, 0, 255})); // outside the 16 x 16 quad
    EXPECT_EQ(shot.pixel(2, 2), (Dadez::Rgba8{0, 0, 0, 255}));

    sprite.setVisible(false);
    // Without this clear the sprite drawn earlier would still be in the frame and hide whether the
    // invisible one drew anything.
    glClear(GL_COLOR_BUFFER_BIT);
    drawNode(sprite);
    EXPECT_TRUE(frame().isUniform(Dadez::Rgba8{0, 0, 0, 255}));
}

TEST_F(SpriteDrawTest, InstanceDrawsWithItsColourTimesTheFrameColour)
{
    SpriteCore core;
    core.loadFromXML("/MotionDraw/glow.sprite", SharedPtr<Callback>());
    SpriteInstance instance(core);
    instance.setLocalPosition2D(Vector2(32.0f, 32.0f));
    ASSERT_TRUE(instance.playAnimation("glow", 0.5f)); // the second, green frame of 8 x 8
    // The colours multiply per channel: (255, 255, 0) times (0, 255, 0) leaves pure green, so the
    // instance's red must vanish.
    instance.setColor(Color(255, 255, 0, 255));
    drawNode(instance);
    TestSupport::FrameCapture shot = frame();
    EXPECT_EQ(shot.pixel(32, 32), (Dadez::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(shot.pixel(40, 32), (Dadez::Rgba8{0, 0, 0, 255}));
}
