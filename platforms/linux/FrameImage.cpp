/*
 * Keeps a picture as RGBA bytes, four to a pixel with the top row first, filled with one colour or
 * read from the current GL framebuffer, and saves it as PNG. A failed read gives an image without
 * pixels, which writePng refuses.
 */
#include "FrameImage.h"

#include "HostLog.h"
#include "IO/FileHelper.h"

#include <GLES/gl.h>
#include <png.h>

#include <cassert>
#include <cstdio>
#include <cstring>

namespace Dadez
{

FrameImage::FrameImage(int width, int height, Rgba8 fill)
{
    if (width <= 0 || height <= 0)
        return;
    mWidth = width;
    mHeight = height;
    // Widened before multiplying, because int would overflow on large sizes: 30000 x 30000 x 4 is
    // 3.6 billion.
    mPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < mPixels.size(); i += 4)
    {
        mPixels[i] = fill.r;
        mPixels[i + 1] = fill.g;
        mPixels[i + 2] = fill.b;
        mPixels[i + 3] = fill.a;
    }
}

FrameImage FrameImage::readFramebuffer(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    FrameImage image(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(image.mPixels.size());
    // Drop errors left by earlier calls, so the check below is about this read only.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // bottomUp has room for rows without padding. An alignment of 8 left by other code would pad a
    // row of 3 pixels from 12 to 16 bytes and overrun it. The setting stays in force after the
    // return.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR)
        return {};
    // GL returns the bottom row first; images are kept top row first.
    for (int row = 0; row < height; ++row)
    {
        // With a height of 3, row 0 of the image comes from row 2 of the read.
        std::memcpy(image.mPixels.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes);
    }
    return image;
}

std::size_t FrameImage::_offset(int x, int y) const
{
    assert(x >= 0 && x < mWidth && y >= 0 && y < mHeight && "FrameImage pixel out of range");
    // In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The assert vanishes
    // under NDEBUG, so callers must keep to the range themselves.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)) * 4;
}

Rgba8 FrameImage::pixel(int x, int y) const
{
    const std::size_t at = _offset(x, y);
    return {mPixels[at], mPixels[at + 1], mPixels[at + 2], mPixels[at + 3]};
}

void FrameImage::setPixel(int x, int y, Rgba8 colour)
{
    const std::size_t at = _offset(x, y);
    mPixels[at] = colour.r;
    mPixels[at + 1] = colour.g;
    mPixels[at + 2] = colour.b;
    mPixels[at + 3] = colour.a;
}

bool FrameImage::writePng(const std::string& path) const
{
    if (empty())
    {
        hostLog(HostLogLevel::Error, "no image to write to %s", path.c_str());
        return false;
    }
    png_image png;
    // libpng's simplified API needs the structure zeroed and its version set before use.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(mWidth);
    png.height = static_cast<png_uint_32>(mHeight);
    png.format = PNG_FORMAT_RGBA;
    // Encoded in memory, then put in place as a whole: a reader never sees half a picture, and a
    // failed write leaves an older file of that name as it was.
    png_alloc_size_t size = 0;
    std::string encoded;
    // With no buffer, this call only works out the size needed; the second one encodes. The row
    // stride of 0 means tightly packed rows.
    int ok = png_image_write_to_memory(&png, nullptr, &size, 0, mPixels.data(), 0, nullptr);
    if (ok)
    {
        encoded.resize(size);
        ok = png_image_write_to_memory(&png, encoded.data(), &size, 0, mPixels.data(), 0, nullptr);
        // The second call sets size to the bytes really written, so the text is cut to that.
        encoded.resize(size);
    }
    if (!ok)
    {
        hostLog(HostLogLevel::Error, "cannot write PNG %s: %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path, encoded, &why))
    {
        hostLog(HostLogLevel::Error, "cannot write PNG %s: %s", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

} // namespace Dadez
