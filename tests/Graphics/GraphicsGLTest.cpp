// The GL state cache against a real headless context, and the immediate helpers' pixels. The cache
// belongs to its context: a main context and a loading context of one share group keep separate
// caches, whether they take turns on one thread or run on two threads at once.
#include "Graphics/CircleHelper.h"
#include "Graphics/QuadHelper.h"
#include "GraphicsTestSupport.h"

#include <atomic>
#include <thread>

using namespace Orvel;
using GraphicsTest::GLFixture;

namespace
{

// Number of GL calls the cache issues while running the action.
template <typename F>
uint64_t callsIssued(F&& action)
{
    const uint64_t before = GraphicsGL::issuedCallCount();
    action();
    return GraphicsGL::issuedCallCount() - before;
}

GLint boundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

} // namespace

using GraphicsGLTest = GLFixture;

TEST_F(GraphicsGLTest, SettersSkipUnchangedValues)
{
    GraphicsGL::setBlending(false);
    EXPECT_EQ(callsIssued([] { GraphicsGL::setBlending(true); }), 1u);
    EXPECT_EQ(callsIssued([] { GraphicsGL::setBlending(true); }), 0u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // Disabling through setAlphaBlending keeps the cached factors: re-enabling with the same pair
    // issues only the enable.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(callsIssued([] { GraphicsGL::setAlphaBlending(false, GL_ZERO, GL_ZERO); }), 1u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GraphicsGL::getState().blendSrc, uint32_t(GL_ONE));
    EXPECT_EQ(callsIssued([] { GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }), 1u);

    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_ONE);
}

TEST_F(GraphicsGLTest, TextureBindingsArePerUnit)
{
    GLuint names[1];
    glGenTextures(1, names);
    GraphicsGL::setActiveTexture(1);
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(names[0]); }), 1u);
    GraphicsGL::setActiveTexture(0);
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(names[0]); }), 1u);
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(names[0]); }), 0u);
    EXPECT_EQ(boundTexture(), GLint(names[0]));

    // After the outside writer forgets the bindings the next bind is really issued.
    GraphicsGL::forgetTextureBindings();
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(names[0]); }), 1u);
    glDeleteTextures(1, names);
}

TEST_F(GraphicsGLTest, ViewportFramebufferAndEnvironment)
{
    EXPECT_EQ(callsIssued([] { GraphicsGL::setViewport(0, 0, kWidth, kHeight); }), 0u);
    EXPECT_EQ(callsIssued([] { GraphicsGL::setViewport(1, 2, 3, 4); }), 1u);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 3);

    GraphicsGL::getState().framebuffer = -1; // as the app shell does on suspension
    EXPECT_EQ(callsIssued([] { GraphicsGL::bindFramebuffer(0); }), 1u);
    EXPECT_EQ(callsIssued([] { GraphicsGL::bindFramebuffer(0); }), 0u);

    EXPECT_EQ(callsIssued([] { GraphicsGL::setTextureEnvironmentMode(VCBM_ADDITIVE); }), 11u);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_COMBINE);
    EXPECT_EQ(callsIssued([] { GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE); }), 1u);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(GraphicsGLTest, ErrorsAndExtensions)
{
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);
    glEnable(0x1234); // not a capability
    EXPECT_EQ(GraphicsGL::checkForError(), uint32_t(GL_INVALID_ENUM));
    const GraphicsGL::Extensions& first = GraphicsGL::getExtensions();
    EXPECT_EQ(&first, &GraphicsGL::getExtensions());
    EXPECT_TRUE(first.renderToTexture); // Mesa's ES 1.1 offers framebuffer objects
}

TEST_F(GraphicsGLTest, QuadHelperDrawsColouredAndTexturedQuads)
{
    QuadHelper::drawQuadColored(Vector2(16, 16), 0.0f, Vector2(16, 16), Color(255, 0, 0, 255));
    auto shot = frame();
    EXPECT_EQ(shot.pixel(16, 16), (Dadez::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(30, 16), (Dadez::Rgba8{0, 0, 0, 255}));

    // A 1 x 2 texture: texel row 0 green, row 1 blue. With the UV rectangle (0, 0, 1, 1) the quad's
    // lower edge (its -y side, which this y-down projection shows at the top) samples v = 1.
    const uint8_t texels[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    GraphicsGL::bindTexture(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    QuadHelper::drawQuad(name, Vector2(48, 48), 0.0f, Vector2(16, 16), Rect(0, 0, 1, 1), Color::White);
    shot = frame();
    EXPECT_EQ(shot.pixel(48, 42), (Dadez::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(shot.pixel(48, 54), (Dadez::Rgba8{0, 255, 0, 255}));
    glDeleteTextures(1, &name);
}

TEST_F(GraphicsGLTest, CircleSegmentSweepIsClamped)
{
    // A sweep of 90 draws 8 whole triangles and a ninth of almost no area; 360 all 32.
    CircleHelper::_resetVerts(Color::White);
    EXPECT_EQ(CircleHelper::_prepareSweep(0.0f), 1);
    CircleHelper::_resetVerts(Color::White);
    EXPECT_EQ(CircleHelper::_prepareSweep(90.0f), 9);
    CircleHelper::_resetVerts(Color::White);
    EXPECT_EQ(CircleHelper::_prepareSweep(360.0f), 32);
    // Out-of-range sweeps stay inside the 32-triangle table.
    CircleHelper::_resetVerts(Color::White);
    EXPECT_EQ(CircleHelper::_prepareSweep(1000.0f), 32);
    CircleHelper::_resetVerts(Color::White);
    EXPECT_EQ(CircleHelper::_prepareSweep(-45.0f), 1);

    // A half sector turns from straight up towards negative x, so only that side is filled; a
    // sweep of 720 is drawn as the full circle.
    CircleHelper::drawFilledCircleSegment(Vector2(32, 32), 0.0f, 20.0f, 180.0f, true, Color(0, 255, 0, 255));
    auto shot = frame();
    EXPECT_EQ(shot.pixel(22, 32), (Dadez::Rgba8{0, 255, 0, 255})); // negative x side is filled
    EXPECT_EQ(shot.pixel(42, 32), (Dadez::Rgba8{0, 0, 0, 255}));   // positive x side is not
    CircleHelper::drawFilledCircleSegment(Vector2(32, 32), 0.0f, 20.0f, 720.0f, true, Color(0, 0, 255, 255));
    shot = frame();
    EXPECT_EQ(shot.pixel(42, 32), (Dadez::Rgba8{0, 0, 255, 255}));
}

namespace
{

GLuint makeTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GraphicsGL::forgetTextureBindings();
    return name;
}

class GraphicsGLContextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMain.isValid()) << mMain.error();
        mLoading = mMain.createSharedContext();
        ASSERT_NE(mLoading, nullptr);
    }

    TestSupport::GLTestContext mMain{8, 8};
    std::unique_ptr<Dadez::GLContext> mLoading;
};

} // namespace

TEST_F(GraphicsGLContextsTest, StateCachedForOneContextDoesNotSuppressTheOthersCalls)
{
    const GLuint texture = makeTexture();
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::bindTexture(texture);
    GraphicsGL::enableVertexClientState();

    // The loading context starts from GL's defaults: every call it needs is issued there.
    ASSERT_TRUE(mLoading->makeCurrent());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(callsIssued([] { GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }), 2u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(texture); }), 1u);
    EXPECT_EQ(boundTexture(), GLint(texture));
    EXPECT_EQ(callsIssued([] { GraphicsGL::enableVertexClientState(); }), 1u);
    GraphicsGL::setBlending(false);
    mLoading->releaseCurrent();

    // Back on the main context its own cache still holds: blending is on there, nothing to issue.
    ASSERT_TRUE(mMain.makeCurrent());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(callsIssued([] { GraphicsGL::setBlending(true); }), 0u);
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(texture); }), 0u);
    EXPECT_EQ(boundTexture(), GLint(texture));
    glDeleteTextures(1, &texture);
}

TEST_F(GraphicsGLContextsTest, TextureNamesMadeOnOneContextRenewTheOthersBindings)
{
    GLuint first = makeTexture();
    GraphicsGL::bindTexture(first);

    // The loading context releases the texture and makes a new one (GL may hand out the same name).
    ASSERT_TRUE(mLoading->makeCurrent());
    glDeleteTextures(1, &first);
    GraphicsGL::forgetTextureBindings();
    const GLuint second = makeTexture();
    mLoading->releaseCurrent();

    // The main context's binding is stale whatever the name: the bind is issued again.
    ASSERT_TRUE(mMain.makeCurrent());
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(second); }), 1u);
    EXPECT_EQ(boundTexture(), GLint(second));
    EXPECT_EQ(callsIssued([&] { GraphicsGL::bindTexture(second); }), 0u);
    glDeleteTextures(1, &second);
}

// The main thread draws its overlay while the loading thread works on its own context: each thread's
// setters see only their own cache, so every toggle issues exactly one call on either side and each
// context ends in the state its own thread left. (Run under ThreadSanitizer, a shared cache shows as
// a race here.)
TEST_F(GraphicsGLContextsTest, TwoThreadsDrawingAtOnceKeepTheirOwnCachesAndCounts)
{
    constexpr int kToggles = 2000;
    std::atomic<int> ready{0};
    uint64_t loadingCalls = 0;
    bool loadingBlendLeftOn = false;
    bool loadingMadeCurrent = false;

    std::thread loader(
        [&]
        {
            loadingMadeCurrent = mLoading->makeCurrent();
            if (!loadingMadeCurrent)
                return;
            GraphicsGL::setBlending(false);
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            loadingCalls = callsIssued(
                []
                {
                    for (int i = 0; i < kToggles; ++i)
                        GraphicsGL::setBlending(i % 2 == 0);
                });
            loadingBlendLeftOn = glIsEnabled(GL_BLEND);
            glFinish();
            mLoading->releaseCurrent();
        });

    GraphicsGL::setBlending(true);
    ++ready;
    while (ready.load() < 2)
        std::this_thread::yield();
    const uint64_t mainCalls = callsIssued(
        []
        {
            for (int i = 0; i < kToggles + 1; ++i)
                GraphicsGL::setBlending(i % 2 != 0);
        });
    loader.join();

    ASSERT_TRUE(loadingMadeCurrent);
    EXPECT_EQ(mainCalls, uint64_t(kToggles + 1));
    EXPECT_EQ(loadingCalls, uint64_t(kToggles));
    EXPECT_FALSE(loadingBlendLeftOn);    // the last toggle there (i = 1999) turned blending off
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // the last toggle here (i = 2000) turned it off too
    EXPECT_EQ(callsIssued([] { GraphicsGL::setBlending(true); }), 1u);
}
