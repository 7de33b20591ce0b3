// A texture backed by an offscreen framebuffer object.
#pragma once

#include "Graphics/Textures/Texture.h"

namespace Orvel
{

class RenderTexture2D : public Texture
{
public:
    RenderTexture2D(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace);
    RenderTexture2D(uint32_t width, uint32_t height, const TextureSettings& settings,
                    TextureInMemoryColorspace colorspace);
    ~RenderTexture2D() override;

    void initWithSize(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace);
    // Redirects drawing into the texture; unbind restores the framebuffer, viewport and matrices.
    void bind();
    void unbind();
    void setViewport();
    void invalidate() override;

    uint32_t framebuffer_ = 0;
    int32_t previousFramebuffer_ = 0;
    int savedViewport_[4] = {0, 0, 0, 0};
    float savedModelview_[16] = {};
    float savedProjection_[16] = {};
    uint32_t glFormat_ = 0;
    uint32_t glType_ = 0;

protected:
    void _applySettings() override;

private:
    uint32_t _allocateAndAttach(TextureInMemoryColorspace colorspace);
};

} // namespace Orvel
