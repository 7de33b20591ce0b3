/*
 * Turns the current framebuffer into an in-memory image and answers questions about its colours.
 * The full-frame read first finds the surface size and then goes through the rectangle read, which
 * wraps what FrameImage::readFramebuffer returns. isUniform rests on countPixels, and that on
 * colourNear, so both judge a pixel by the same tolerance rule.
 */
#include "support/FrameCapture.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Dadez
{
void PrintTo(const Rgba8& colour, std::ostream* out)
{
    *out << "rgba(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a) << ")";
}
} // namespace Dadez

namespace TestSupport
{

namespace
{

bool _currentSurfaceSize(int* width, int* height)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE && eglQuerySurface(display, surface, EGL_WIDTH, width)
        && eglQuerySurface(display, surface, EGL_HEIGHT, height))
        return true;
    // Without an EGL surface to ask, elements 2 and 3 of the viewport give the size. If GL writes
    // nothing, the zeros stay and the function returns false.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    *width = viewport[2];
    *height = viewport[3];
    return *width > 0 && *height > 0;
}

} // namespace

bool colourNear(Dadez::Rgba8 a, Dadez::Rgba8 b, int tolerance)
{
    // Alpha must match as well. With tolerance 2, a channel of 250 matches 252 but not 253.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance
        && std::abs(a.a - b.a) <= tolerance;
}

FrameCapture FrameCapture::read()
{
    int width = 0;
    int height = 0;
    if (!_currentSurfaceSize(&width, &height))
        return FrameCapture(Dadez::FrameImage());
    return read(0, 0, width, height);
}

FrameCapture FrameCapture::read(int x, int y, int width, int height)
{
    return FrameCapture(Dadez::FrameImage::readFramebuffer(x, y, width, height));
}

bool FrameCapture::isUniform(Dadez::Rgba8 colour, int tolerance) const
{
    // An empty capture would otherwise pass, since 0 matching pixels equal 0 x 0.
    return !empty() && countPixels(colour, tolerance) == width() * height();
}

int FrameCapture::countPixels(Dadez::Rgba8 colour, int tolerance) const
{
    int count = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            if (colourNear(pixel(x, y), colour, tolerance))
                ++count;
    return count;
}

std::string FrameCapture::saveForInspection(const std::string& name) const
{
    const std::filesystem::path folder = std::filesystem::path(DADEZ_BUILD_DIR) / "test-frames";
    std::error_code ignored;
    // The error_code overload reports a failure without throwing; if the PNG then cannot be
    // written, the caller gets an empty string.
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (name + ".png")).string();
    return mImage.writePng(path) ? path : std::string();
}

} // namespace TestSupport
