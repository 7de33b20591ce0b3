// A texture filled from colours computed in code (error texture, solid swatches).
#pragma once

#include "Graphics/Textures/Texture.h"

namespace Orvel
{

// Takes its pixels from the caller instead of a content file: the constructor knows only a name,
// initWithSize supplies the dimensions and colour space, and setData the colours. With no file to
// read again, recovery after context loss depends on the kept pixels.
class ProgrammaticTexture2D : public Texture
{
public:
    explicit ProgrammaticTexture2D(const std::string& name);
    ~ProgrammaticTexture2D() override;

    void initWithSize(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace);
    void setData(const SharedPtr<PixelBuffer>& pixels) override;
    void setData(const SharedPtr<PixelBuffer>& pixels, uint32_t srcX, uint32_t srcY, uint32_t dstX, uint32_t dstY,
                 uint32_t width, uint32_t height, uint32_t srcStride) override;
    void reload(const SharedPtr<Callback>& callback, PlatformPolicy policy) override;
    void invalidate() override;

protected:
    void _applySettings() override;
};

} // namespace Orvel
