/*
 * Holds what the texture types share, and the factory functions that build them behind a SharedPtr
 * to the base. Most operations do nothing here and are overridden where a type supports them.
 * setSettings stores the new values and then calls the _applySettings hook, through which the
 * texture types reach _applySamplingParameters.
 */
#include "Graphics/Textures/Texture.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"

#include <GLES/gl.h>

namespace Orvel
{

Texture::Texture(const std::string& fileName, const TextureSettings& settings, TextureType type)
    : fileName_(fileName)
    , settings_(settings)
    , textureType_(type)
{
}

// Deletes no GL texture: that is left to the types that create one, since a subtexture carries its
// parent's name.
Texture::~Texture() = default;

void Texture::setData(const SharedPtr<PixelBuffer>& /*pixels*/)
{
}

void Texture::setData(const SharedPtr<PixelBuffer>& /*pixels*/, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                      uint32_t, uint32_t)
{
}

void Texture::writeToFile(const std::string& /*path*/)
{
}

// The callback is not invoked here, so a caller waiting for it hears nothing from a type without
// its own reload.
void Texture::reload(const SharedPtr<Callback>& /*callback*/, PlatformPolicy /*policy*/)
{
}

void Texture::invalidate()
{
    name_ = NO_TEXTURE;
}

// Answers at once with the retained pixels, which may be null if none were kept. The parameters
// live on the stack, so the callback must not hold on to their address.
void Texture::_getData(const SharedPtr<Callback>& callback)
{
    if (!callback)
        return;
    TextureDataCallbackParameters params;
    params.texture = this;
    params.data = imageBuffer_;
    callback->invoke(&params);
}

void Texture::_applySettings()
{
}

void Texture::_applySamplingParameters()
{
    // Without a GL name the settings just stay stored; they reach GL when this is called again
    // after a texture exists.
    if (name_ == NO_TEXTURE)
        return;
    // glTexParameteri changes whichever texture is bound, so this one has to be bound first.
    GraphicsGL::bindTexture(uint32_t(name_));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(settings_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(settings_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(settings_.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(settings_.wrapV));
}

// Filters and wraps take effect at once on a live texture. Settings that change the pixels
// themselves, such as grey or tint, wait until pixels are next converted.
void Texture::setSettings(const TextureSettings& settings)
{
    settings_ = settings;
    _applySettings();
}

// Opaque black, width_ times height_ pixels. For a programmatic texture of 100x60 that is 6000,
// the count its setData demands.
SharedPtr<PixelBuffer> Texture::create_empty_buffer() const
{
    return SharedPtr<PixelBuffer>(new PixelBuffer(size_t(width_) * height_, Color(0, 0, 0, 255)));
}

SharedPtr<Texture> createTexture2D(const std::string& fileName)
{
    return SharedPtr<Texture>(new Texture2D(fileName));
}

SharedPtr<Texture> createTexture2D(const std::string& fileName, const TextureSettings& settings)
{
    return SharedPtr<Texture>(new Texture2D(fileName, settings));
}

SharedPtr<Texture> createSubtexture(const std::string& name, const SharedPtr<Texture>& parent,
                                    const TextureData& textureData)
{
    return SharedPtr<Texture>(new Subtexture(name, parent, textureData));
}

SharedPtr<Texture> createRenderTexture2D(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace)
{
    return SharedPtr<Texture>(new RenderTexture2D(width, height, colorspace));
}

SharedPtr<Texture> createRenderTexture2D(uint32_t width, uint32_t height, const TextureSettings& settings,
                                         TextureInMemoryColorspace colorspace)
{
    return SharedPtr<Texture>(new RenderTexture2D(width, height, settings, colorspace));
}

SharedPtr<Texture> createProgrammaticTexture2D(const std::string& name, uint32_t width, uint32_t height,
                                               TextureInMemoryColorspace colorspace)
{
    auto* texture = new ProgrammaticTexture2D(name);
    // The pointer takes ownership before initWithSize runs, so the object is released even if that
    // throws.
    SharedPtr<Texture> result(texture);
    texture->initWithSize(width, height, colorspace);
    return result;
}

SharedPtr<Texture> createProgrammaticSolidColorTexture2D(const std::string& name, uint32_t width, uint32_t height,
                                                         const Color& color, TextureInMemoryColorspace colorspace)
{
    SharedPtr<Texture> texture = createProgrammaticTexture2D(name, width, height, colorspace);
    SharedPtr<PixelBuffer> pixels = texture->create_empty_buffer();
    for (Color& c : *pixels)
        c = color;
    // setData keeps this buffer as the texture's last pixels, so the colour comes back on reload.
    texture->setData(pixels);
    return texture;
}

} // namespace Orvel
