// Reads what the current GL context has drawn, for tests that check pixels:
//
//     TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
//     EXPECT_EQ(frame.pixel(0, 0), (Dadez::Rgba8{255, 0, 0, 255}));
//     frame.saveForInspection("sprite_batch_quad");   // <build dir>/test-frames/sprite_batch_quad.png
#pragma once

#include "FrameImage.h"

#include <iosfwd>
#include <utility>
#include <string>

namespace Dadez
{
// Lets gtest print colours in failure messages.
void PrintTo(const Rgba8& colour, std::ostream* out);
} // namespace Dadez

namespace TestSupport
{

class FrameCapture
{
public:
    // The whole surface of the current context (EGL draw surface size, else the GL viewport).
    static FrameCapture read();
    // A rectangle of the current framebuffer, x and y from its bottom-left as GL counts them.
    static FrameCapture read(int x, int y, int width, int height);

    int width() const { return mImage.width(); }
    int height() const { return mImage.height(); }
    bool empty() const { return mImage.empty(); }

    // Row 0 is the top row of the frame.
    Dadez::Rgba8 pixel(int x, int y) const { return mImage.pixel(x, y); }
    // True when every pixel has this colour, each channel within the tolerance.
    bool isUniform(Dadez::Rgba8 colour, int tolerance = 0) const;
    // Number of pixels of this colour, each channel within the tolerance.
    int countPixels(Dadez::Rgba8 colour, int tolerance = 0) const;

    const Dadez::FrameImage& image() const { return mImage; }
    bool writePng(const std::string& path) const { return mImage.writePng(path); }
    // Writes <build dir>/test-frames/<name>.png to look at after a run; returns the path written.
    std::string saveForInspection(const std::string& name) const;

private:
    explicit FrameCapture(Dadez::FrameImage image)
        : mImage(std::move(image))
    {
    }

    Dadez::FrameImage mImage;
};

// Channel-wise comparison with a tolerance, for colours that pass through blending or dithering.
bool colourNear(Dadez::Rgba8 a, Dadez::Rgba8 b, int tolerance);

} // namespace TestSupport
