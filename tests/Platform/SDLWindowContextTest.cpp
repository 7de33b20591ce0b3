#include "SDLWindowContext.h"
#include "support/FrameCapture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

// The windowed context, on SDL's offscreen video driver unless SDL_VIDEODRIVER names another
// (run under Xvfb with SDL_VIDEODRIVER=x11 to try a real window).
TEST(SDLWindowContext, DrawsAndSharesTexturesWithTheLoadingContext)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = Dadez::SDLWindowContext::create("test", 24, 16, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(window->width(), 24);
    EXPECT_EQ(window->height(), 16);

    std::unique_ptr<Dadez::GLContext> loading = window->createSharedContext();
    ASSERT_NE(loading, nullptr);
    GLuint texture = 0;
    bool madeCurrent = false;
    std::thread loader(
        [&]
        {
            madeCurrent = loading->makeCurrent();
            if (!madeCurrent)
                return;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            const GLubyte white[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            glFinish();
            loading->releaseCurrent();
        });
    loader.join();
    ASSERT_TRUE(madeCurrent);
    EXPECT_TRUE(glIsTexture(texture)) << "the main context sees the loading thread's texture";
    glDeleteTextures(1, &texture);

    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(TestSupport::FrameCapture::read(0, 0, 24, 16).isUniform({0, 255, 0, 255}));
    window->swapBuffers();
    loading.reset();
}

// A display variable with no display server behind it: SDL falls back to drawing nowhere, which is
// refused as a window so that the host runs headless and reports that.
TEST(SDLWindowContext, DisplayWithoutAServerIsNoWindow)
{
    struct SavedVariable
    {
        explicit SavedVariable(const char* variableName)
            : name(variableName)
        {
            const char* value = std::getenv(name);
            had = value != nullptr;
            if (had)
                saved = value;
        }
        ~SavedVariable() { had ? setenv(name, saved.c_str(), 1) : unsetenv(name); }
        const char* name;
        bool had = false;
        std::string saved;
    };
    SavedVariable driver("SDL_VIDEODRIVER"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":97", 1); // no server listens there

    std::string error;
    EXPECT_EQ(Dadez::SDLWindowContext::create("test", 24, 16, &error), nullptr);
    EXPECT_FALSE(error.empty());
}
