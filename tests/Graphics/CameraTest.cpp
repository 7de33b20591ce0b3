// The camera's animations and controller, and the projection it loads.
#include "Graphics/Camera.h"
#include "GraphicsTestSupport.h"

#include <cmath>

using namespace Orvel;
using Rgba = Dadez::Rgba8;

namespace
{

// Steps a Camera and its controller through fixed time steps and compares positions, sizes and
// idle states with values worked out by hand. The camera tests need no GL; only the last one
// draws, to see which way the loaded projection points. The screen size is static state shared by
// all tests, so this guard replaces it for one scope and its destructor puts the old value back,
// even when a test returns early. Where both are stepped, the controller goes before the camera.
class ScreenSize
{
public:
    // The old size is saved in the initialiser list, before the body overwrites it.
    explicit ScreenSize(Vector2 size)
        : mSaved(ScreenCoord::sScreenSize)
    {
        ScreenCoord::sScreenSize = size;
    }
    ~ScreenSize() { ScreenCoord::sScreenSize = mSaved; }

private:
    Vector2 mSaved;
};

} // namespace

TEST(Camera, DirectPlacementOnlyWhileIdle)
{
    Camera camera(Vector2(0, 0), Vector2(320, 480));
    EXPECT_TRUE(camera.setPosition(Vector2(1, 2)));
    camera.dollyToPosition(Vector2(10, 0), 1.0f);
    // A queued animation owns the camera: the setters refuse, say so by returning false and leave
    // the position alone, even before the first update.
    EXPECT_FALSE(camera.setPosition(Vector2(5, 5)));
    EXPECT_FALSE(camera.setSize(Vector2(5, 5)));
    EXPECT_FALSE(camera.changePosition(Vector2(5, 5)));
    EXPECT_EQ(camera.getPosition(), Vector2(1, 2));
    // Clearing stops the move where it is, without jumping to its target, and frees the setters
    // again.
    camera.clearAnimations();
    EXPECT_TRUE(camera.setPosition(Vector2(5, 5)));
    EXPECT_TRUE(camera.changePosition(Vector2(1, 1)));
    EXPECT_EQ(camera.getPosition(), Vector2(6, 6));
}

TEST(Camera, LinearDollyOvershootsOnItsLastSample)
{
    Camera camera(Vector2(0, 0), Vector2(320, 480));
    camera.linearDollyToPosition(Vector2(10, 0), 1.0f);
    // Each quarter second adds 2.5 units. At 10.0 the elapsed time only equals the duration, which
    // doesn't end the move yet, so a fifth step carries it to 12.5.
    const float expected[] = {2.5f, 5.0f, 7.5f, 10.0f, 12.5f};
    for (float x : expected)
    {
        EXPECT_FALSE(camera.isIdle());
        camera.update(0.25f);
        EXPECT_FLOAT_EQ(camera.getPosition().x, x);
    }
    EXPECT_TRUE(camera.isIdle());
}

// Moves and shakes of no length land at once, with finite values, at any time step.
TEST(Camera, AnimationsOfNoLengthStayFinite)
{
    ScreenSize screen(Vector2(320, 480));
    Camera camera(Vector2(0, 0), Vector2(320, 480));
    camera.dollyToPosition(Vector2(10, 20), 0.0f);
    camera.zoomToWidth(640, 0.0f);
    camera.halfShake(5.0f, 3.0f, 0.0f);
    // The zero steps matter most: elapsed time over duration would be 0 / 0 there, which isn't a
    // number and would stay in the position from then on.
    for (float dt : {0.0f, 0.0f, 0.016f})
    {
        camera.update(dt);
        EXPECT_TRUE(std::isfinite(camera.getPosition().x) && std::isfinite(camera.getPosition().y));
        EXPECT_TRUE(std::isfinite(camera.getSize().x) && std::isfinite(camera.getSize().y));
    }
    EXPECT_EQ(camera.getPosition(), Vector2(10, 20));
    EXPECT_NEAR(camera.getSize().x, 640.0f, 1e-3);
    EXPECT_TRUE(camera.isIdle());
}

TEST(Camera, EasedDollyAndZoom)
{
    ScreenSize screen(Vector2(320, 480));
    Camera camera(Vector2(0, 0), Vector2(320, 480));
    camera.dollyToPosition(Vector2(10, 20), 1.0f);
    camera.zoomToWidth(640, 1.0f);
    // Index 1 is the zoom, queued after the dolly. Only the width is given; the height follows in
    // proportion, 640 * 480 / 320 = 960.
    EXPECT_EQ(camera.getAnimationEnd(1), Vector2(640, 960));
    camera.update(0.5f);
    // Half the time gives half the way despite the easing: 5 of 10, and 480 between 320 and 640.
    EXPECT_NEAR(camera.getPosition().x, 5.0f, 1e-5);
    EXPECT_NEAR(camera.getSize().x, 480.0f, 1e-3);
    EXPECT_TRUE(camera.isAnimating());
}

TEST(Camera, EndingAnimations)
{
    Camera camera(Vector2(0, 0), Vector2(100, 100));
    camera.dollyToPosition(Vector2(10, 0), 1.0f);
    // With false the moves aren't cut off but run four times faster.
    camera.endAnimations(false);
    EXPECT_FLOAT_EQ(camera.getTimeScale(), 4.0f);
    camera.update(0.2f); // four times faster: elapsed 0.8 of 1
    EXPECT_FLOAT_EQ(camera.getAnimationElapsed(0), 0.8f);

    camera.clearAnimations();
    camera.linearDollyToPosition(Vector2(-5, 3), 2.0f);
    camera.zoomToWidth(50, 2.0f);
    camera.update(0.1f);
    // With true each move jumps to its target at once, and the time scale is back at 1 for the
    // next one.
    camera.endAnimations(true);
    EXPECT_EQ(camera.getPosition(), Vector2(-5, 3));
    EXPECT_EQ(camera.getSize().x, 50.0f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_FLOAT_EQ(camera.getTimeScale(), 1.0f);
}

TEST(Camera, HalfShake)
{
    Camera camera(Vector2(3, 4), Vector2(100, 100));
    camera.halfShake(3.0f, 2.0f, 0.5f);
    ASSERT_EQ(camera.getAnimationCount(), 1u);
    // The shake of 0.5 s is held as an animation of twice that length which starts halfway
    // through, so only its second half plays.
    EXPECT_FLOAT_EQ(camera.getAnimationDuration(0), 1.0f);
    EXPECT_FLOAT_EQ(camera.getAnimationElapsed(0), 0.5f);
    EXPECT_FALSE(camera.isAnimating()); // shaking alone does not count
    EXPECT_FALSE(camera.isIdle());

    // One step moves y by g(0.6) - g(0.5) with g(e) = 3 (sin(2 pi u) + cos(3 pi u)), u = 2e + 0.5.
    auto g = [](double e)
    {
        const double u = 2.0 * e / 1.0 + 0.5;
        return 3.0 * (std::sin(2 * M_PI * u) + std::cos(3 * M_PI * u));
    };
    camera.update(0.1f);
    // The shake adds the change between two samples rather than setting the position. g(0.5) is 0
    // and g(0.6) about -5.71, so y goes from 4 to about -1.71.
    EXPECT_NEAR(camera.getPosition().y, 4.0 + (g(0.6) - g(0.5)), 1e-4);
    EXPECT_FLOAT_EQ(camera.getPosition().x, 3.0f);
    camera.endAnimations(true);
    EXPECT_EQ(camera.getPosition(), Vector2(3, 4)); // back on the shake origin
}

TEST(Camera, WorldSizeToScreenSize)
{
    ScreenSize screen(Vector2(320, 480));
    Camera camera(Vector2(0, 0), Vector2(640, 960));
    // The camera shows twice the screen's width and height, so sizes halve: 64 * 320 / 640 = 32.
    EXPECT_EQ(camera.worldSizeToScreenSize(Vector2(64, 96)), Vector2(32, 48));
}

TEST(CameraController, DelayMoveAndHold)
{
    ScreenSize screen(Vector2(320, 480));
    Camera camera(Vector2(0, 0), Vector2(320, 480));
    CameraController controller;
    controller.initCamera(&camera);
    // A move of 2 s after a delay of 1 s, with a hold of 0.5 s at the end.
    controller.queueMovement(Vector2(100, 0), Vector2(640, 960), 2.0f, 1.0f, 0.5f, true);
    // The controller counts as animating during the delay, while the camera itself is still at
    // rest.
    EXPECT_TRUE(controller.isAnimating());

    int updates = 0;
    auto step = [&]
    {
        // Controller first, so that a move it starts is advanced by the camera in the same step.
        controller.update(0.25f);
        camera.update(0.25f);
        ++updates;
    };
    // The delay of 1 s: the timer reaches it after four steps, the move starts on the fifth.
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_FALSE(camera.isAnimating());
    step();
    EXPECT_TRUE(camera.isAnimating());
    while (camera.isAnimating())
        step();
    // The camera has arrived, but the entry stays in the queue until its hold is over.
    EXPECT_FALSE(controller.isIdle());
    // Hold of 0.5 s counted after the move: two steps advance the timer, the third ends it.
    step();
    step();
    EXPECT_FALSE(controller.isIdle());
    step();
    EXPECT_TRUE(controller.isIdle());
    EXPECT_EQ(controller.getQueueLength(), 0u);
    EXPECT_GT(camera.getPosition().x, 100.0f); // the linear move ends a little past its target

    controller.queueMovement(Vector2(5, 5), Vector2(320, 480), 1.0f, 0.0f, 0.0f, false);
    // With no delay this one update already hands the move to the camera, so the restore has a
    // running move to drop.
    controller.update(0.1f);
    controller.restoreOrig();
    // Back to where the camera stood when it was given to the controller, not to where the second
    // move began.
    EXPECT_EQ(camera.getPosition(), Vector2(0, 0));
    EXPECT_TRUE(controller.isIdle());
}

using CameraViewportTest = GraphicsTest::GLFixture;

TEST_F(CameraViewportTest, VerticalAxisDirection)
{
    Camera camera(Vector2(0, 0), Vector2(64, 64));
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (bool yDown : {false, true})
    {
        // Without clearing, the quad of the first pass would still be there in the second and
        // break its check for black.
        glClear(GL_COLOR_BUFFER_BIT);
        camera.updateViewport(yDown);
        glMatrixMode(GL_MODELVIEW);
        // With no model transform left over, the projection alone decides where the quad lands.
        glLoadIdentity();
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL);
        batch.drawQuadColored(Vector2(0, 16), 0, Vector2(8, 8), Color(255, 0, 0, 255)); // larger y
        batch.flush();
        const auto shot = frame();
        // Without the flag larger y shows higher (smaller row); with it lower.
        const int row = yDown ? 48 : 16;
        EXPECT_EQ(shot.pixel(32, row), (Rgba{255, 0, 0, 255})) << yDown;
        EXPECT_EQ(shot.pixel(32, 64 - row), (Rgba{0, 0, 0, 255})) << yDown;
    }
    Camera::restoreViewport();
}
