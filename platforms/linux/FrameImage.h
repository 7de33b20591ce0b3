// An RGBA8 image read back from the current framebuffer, rows from top to bottom, and its PNG form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Dadez
{

struct Rgba8
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

class FrameImage
{
public:
    FrameImage() = default;
    // A width x height image filled with one colour.
    FrameImage(int width, int height, Rgba8 fill = {});

    // Reads the rectangle (x, y, width, height) of the framebuffer bound on the current GL context,
    // x and y from its bottom-left as GL counts them, and stores the rows top-down.
    // An empty image for a non-positive size or when GL reports an error. Needs a current context
    // (without one GL silently reads nothing and the image stays black).
    static FrameImage readFramebuffer(int x, int y, int width, int height);
    static FrameImage readFramebuffer(int width, int height) { return readFramebuffer(0, 0, width, height); }

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool empty() const { return mPixels.empty(); }

    // Pixel at column x and row y, row 0 at the top. Out-of-range coordinates are a programmer error.
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 colour);

    // Raw bytes, 4 per pixel, rows top-down with no padding.
    const std::vector<std::uint8_t>& bytes() const { return mPixels; }

    // Writes the image as an 8-bit RGBA PNG file; false (and a logged error) when it cannot.
    bool writePng(const std::string& path) const;

private:
    std::size_t _offset(int x, int y) const;

    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
};

} // namespace Dadez
