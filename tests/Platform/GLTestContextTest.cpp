/*
 * Checks the off-screen GL fixture and the frame capture that other picture tests can build on.
 * Each test makes a small context, fills it with known colours through clearTo(), and reads it
 * back to compare pixels, row order or the PNG written from them. GL state belongs to whichever
 * context is current on the thread, so a test has to know which one that is before it draws or
 * reads. A second thread with a shared context checks that textures cross between contexts.
 */
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <thread>

using Dadez::Rgba8;
using TestSupport::FrameCapture;
using TestSupport::GLTestContext;

namespace
{

// Fills the whole surface, or only the scissor box while the scissor test is on; the tests use
// that to paint bands and single pixels.
void clearTo(Rgba8 colour)
{
    // GL takes channels from 0 to 1, so a byte of 51 becomes 0.2 and reads back as 51.
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws the bound texture over the whole viewport.
void drawFullScreenTexturedQuad()
{
    // Both matrices are set to identity below, so these are clip coordinates and -1 to 1 spans the
    // viewport. The strip order is bottom left, bottom right, top left, top right.
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

TEST(GLTestContext, ClearColourReadsBackOverTheWholeSurface)
{
    GLTestContext gl(64, 32);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    const Rgba8 blue{51, 102, 153, 255};
    clearTo(blue);

    FrameCapture frame = FrameCapture::read();
    ASSERT_EQ(frame.width(), 64);
    ASSERT_EQ(frame.height(), 32);
    EXPECT_TRUE(frame.isUniform(blue));
    EXPECT_EQ(frame.pixel(63, 31), blue);
}

TEST(GLTestContext, CaptureRowsRunTopDown)
{
    GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    const Rgba8 black{0, 0, 0, 255};
    const Rgba8 red{255, 0, 0, 255};
    clearTo(black);
    // GL's row 6..7 from the bottom is the top two rows of the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 6, 8, 2);
    clearTo(red);
    glDisable(GL_SCISSOR_TEST);

    FrameCapture frame = FrameCapture::read();
    EXPECT_EQ(frame.pixel(0, 0), red);
    EXPECT_EQ(frame.pixel(7, 1), red);
    EXPECT_EQ(frame.pixel(0, 2), black);
    EXPECT_EQ(frame.pixel(7, 7), black);
    // The band is 8 pixels wide and 2 high, hence 16.
    EXPECT_EQ(frame.countPixels(red), 16);

    // The region is given in GL's coordinates, from the bottom left, while pixel() counts rows
    // from the top. Rows 6 and 7 from the bottom are red; counted from the top they would be
    // black.
    FrameCapture corner = FrameCapture::read(6, 6, 2, 2);
    EXPECT_TRUE(corner.isUniform(red));
}

TEST(GLTestContext, TextureMadeOnSharedContextInAnotherThreadIsVisible)
{
    GLTestContext gl(16, 16);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    std::unique_ptr<Dadez::GLContext> loading = gl.createSharedContext();
    ASSERT_NE(loading, nullptr);

    GLuint texture = 0;
    // The thread only records its result, and the assertions wait until after join(): a fatal
    // assertion inside the lambda would leave the lambda but not the test.
    bool madeCurrent = false;
    std::thread loader(
        [&]
        {
            madeCurrent = loading->makeCurrent();
            if (!madeCurrent)
                return;
            const GLubyte green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            // GL's default minifying filter wants mipmaps. With only level 0 uploaded the texture
            // would be incomplete and the quad would not show its green.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
            // Completes the upload before the main context uses the texture.
            glFinish();
            loading->releaseCurrent();
        });
    loader.join();
    ASSERT_TRUE(madeCurrent);
    ASSERT_NE(texture, 0u);

    // The main context still is current here and sees the loading thread's texture.
    EXPECT_TRUE(glIsTexture(texture));
    clearTo({0, 0, 0, 255});
    glBindTexture(GL_TEXTURE_2D, texture);
    // The vertex colour is still GL's default white, so modulating by it leaves the texture's
    // green unchanged.
    drawFullScreenTexturedQuad();
    EXPECT_TRUE(FrameCapture::read().isUniform({0, 255, 0, 255}));
    glDeleteTextures(1, &texture);
}

TEST(GLTestContext, ContextsComeAndGoWithoutDisturbingOthers)
{
    GLTestContext first(4, 4);
    ASSERT_TRUE(first.isValid()) << first.error();
    {
        GLTestContext second(2, 2);
        ASSERT_TRUE(second.isValid()) << second.error();
        clearTo({255, 255, 255, 255});
    }
    // The inner block worked in the second context, so the first is made current explicitly before
    // anything is drawn in it.
    ASSERT_TRUE(first.makeCurrent());
    clearTo({10, 20, 30, 255});
    EXPECT_TRUE(FrameCapture::read().isUniform({10, 20, 30, 255}));
}

TEST(FrameCapture, PngHoldsTheSamePixels)
{
    GLTestContext gl(5, 3);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    clearTo({200, 100, 50, 255});
    glEnable(GL_SCISSOR_TEST);
    // Row 2 from the bottom is the top row of a surface 3 high, so the odd pixel lands at (0, 0).
    // One marked corner is enough to show a picture flipped either way.
    glScissor(0, 2, 1, 1);
    clearTo({1, 2, 3, 255});
    glDisable(GL_SCISSOR_TEST);
    FrameCapture frame = FrameCapture::read();
    ASSERT_EQ(frame.pixel(0, 0), (Rgba8{1, 2, 3, 255}));

    const std::string path = frame.saveForInspection("frame_capture_png");
    ASSERT_FALSE(path.empty());
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    png.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(png.width, 5u);
    ASSERT_EQ(png.height, 3u);
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows from the top down, which lets the 5 * 3 * 4 = 60
    // bytes be compared with the captured image directly.
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, frame.image().bytes());
    std::filesystem::remove(path);
}

TEST(FrameCapture, UnwritablePathFailsCleanly)
{
    Dadez::FrameImage image(2, 2, {1, 1, 1, 255});
    EXPECT_FALSE(image.writePng("/nonexistent-folder/x.png"));
    // An image without pixels is refused even where the folder can be written to.
    EXPECT_FALSE(Dadez::FrameImage().writePng("/tmp/never.png"));
}
