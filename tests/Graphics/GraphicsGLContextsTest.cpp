// The GL state cache belongs to its context: a main context and a loading context of one share group
// keep separate caches, whether they take turns on one thread or run on two threads at once.
#include "Graphics/GraphicsGL.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using Orvel::GraphicsGL;

namespace {

template <typename F> uint64_t callsIssued(F&& action) {
    const uint64_t before = GraphicsGL::issuedCallCount();
    action();
    return GraphicsGL::issuedCallCount() - before;
}

GLint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLuint makeTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    GraphicsGL::forgetTextureBindings();
    return name;
}

class GraphicsGLContextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mMain.isValid()) << mMain.error();
        mLoading = mMain.createSharedContext();
        ASSERT_NE(mLoading, nullptr);
    }

    TestSupport::GLTestContext mMain{8, 8};
    std::unique_ptr<Dadez::GLContext> mLoading;
};

} // namespace

TEST_F(GraphicsGLContextsTest, StateCachedForOneContextDoesNotSuppressTheOthersCalls) {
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

TEST_F(GraphicsGLContextsTest, TextureNamesMadeOnOneContextRenewTheOthersBindings) {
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
TEST_F(GraphicsGLContextsTest, TwoThreadsDrawingAtOnceKeepTheirOwnCachesAndCounts) {
    constexpr int kToggles = 2000;
    std::atomic<int> ready{0};
    uint64_t loadingCalls = 0;
    bool loadingBlendLeftOn = false;
    bool loadingMadeCurrent = false;

    std::thread loader([&] {
        loadingMadeCurrent = mLoading->makeCurrent();
        if (!loadingMadeCurrent)
            return;
        GraphicsGL::setBlending(false);
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        loadingCalls = callsIssued([] {
            for (int i = 0; i < kToggles; ++i) GraphicsGL::setBlending(i % 2 == 0);
        });
        loadingBlendLeftOn = glIsEnabled(GL_BLEND);
        glFinish();
        mLoading->releaseCurrent();
    });

    GraphicsGL::setBlending(true);
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    const uint64_t mainCalls = callsIssued([] {
        for (int i = 0; i < kToggles + 1; ++i) GraphicsGL::setBlending(i % 2 != 0);
    });
    loader.join();

    ASSERT_TRUE(loadingMadeCurrent);
    EXPECT_EQ(mainCalls, uint64_t(kToggles + 1));
    EXPECT_EQ(loadingCalls, uint64_t(kToggles));
    EXPECT_FALSE(loadingBlendLeftOn); // the last toggle there (i = 1999) turned blending off
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // the last toggle here (i = 2000) turned it off too
    EXPECT_EQ(callsIssued([] { GraphicsGL::setBlending(true); }), 1u);
}
