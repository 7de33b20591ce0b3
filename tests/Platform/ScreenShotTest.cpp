// The screenshot the sharing sheet would attach: the screen's points times the content scale, cut to
// whole pixels, read the right way up from what was last drawn.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include "Math/ScreenCoord.h"
#include "ScreenShot.h"
#include "support/GLTestContext.h"

TEST(ScreenShot, ItsSizeIsThePointsTimesTheScaleCutToWholePixels)
{
    int width = 0;
    int height = 0;
    Dadez::ScreenShot::sizeFor(320.0f, 480.0f, 2.0f, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 960);
    Dadez::ScreenShot::sizeFor(320.0f, 480.0f, 1.5f, width, height);
    EXPECT_EQ(width, 480);
    Dadez::ScreenShot::sizeFor(333.0f, 100.0f, 1.1f, width, height);
    EXPECT_EQ(width, 366) << "cut, not rounded";
}

TEST(ScreenShot, TheTopOfTheScreenIsTheTopOfThePicture)
{
    TestSupport::GLTestContext gl(320, 480);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    const Orvel::Vector2 kept = Orvel::ScreenCoord::sScreenSize;
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom: the upper half of the screen is red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 240, 320, 240);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Dadez::ScreenShot shot;
    const Dadez::FrameImage& image = shot.capture();
    Orvel::ScreenCoord::sScreenSize = kept;
    ASSERT_EQ(image.width(), 320);
    ASSERT_EQ(image.height(), 480);
    EXPECT_EQ(image.pixel(10, 10).r, 255) << "the top row is the screen's top";
    EXPECT_EQ(image.pixel(10, 10).b, 0);
    EXPECT_EQ(image.pixel(10, 470).b, 255);
}
