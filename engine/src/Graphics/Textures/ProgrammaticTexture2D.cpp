/*
 * Backs a texture whose pixels come from memory instead of a file. initWithSize creates the GL
 * name and reserves storage rounded up to powers of two, and setData converts a copy of the
 * caller's pixels and uploads it over that storage. invalidate forgets the name but leaves the
 * size and the last pixels in place, from which reload repeats both steps. width_ and height_ hold
 * the size asked for, so the rounded size is worked out again at upload and maxUV_ tells how far
 * the image reaches into it.
 */
#include "Graphics/Textures/ProgrammaticTexture2D.h"

#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>

#include <memory>

namespace Orvel
{

ProgrammaticTexture2D::ProgrammaticTexture2D(const std::string& name)
    : Texture(name, TextureSettings(), TT_PROGRAMMATIC_TEXTURE_2D)
{
}

ProgrammaticTexture2D::~ProgrammaticTexture2D()
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "ProgrammaticTexture2D::~ProgrammaticTexture2D()\n");
    if (name_ != NO_TEXTURE)
    {
        const GLuint name = GLuint(name_);
        glDeleteTextures(1, &name);
        GraphicsGL::forgetTextureBindings();
    }
}

// Overwrites name_ without deleting what it held, so call this only when there is no live name;
// reload checks for that first.
void ProgrammaticTexture2D::initWithSize(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace)
{
    width_ = width;
    height_ = height;
    const uint32_t potW = nextPowerOfTwo(width), potH = nextPowerOfTwo(height);
    // The image fills only part of the rounded storage: 100x60 is stored as 128x64, giving maxUV_
    // (0.78125, 0.9375). The tests avoid dividing by a rounded size of 0.
    maxUV_ = Vector2(potW ? float(width) / float(potW) : 0.0f, potH ? float(height) / float(potH) : 0.0f);
    GLuint name = 0;
    glGenTextures(1, &name);
    name_ = int32_t(name);
    // A new name may equal one the cache still believes bound (a deleted texture's).
    GraphicsGL::forgetTextureBindings();
    GraphicsGL::bindTexture(name);
    Logger::printf("Orvel", Logger::LS_DEBUG, "ProgrammaticTexture2D::initWithSize() - tex: %d", name_);
    // GL's default minifying filter expects mipmaps, and a texture with only level 0 would count
    // as incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    uint32_t format = 0, type = 0;
    glFormatForColorspace(colorspace, format, type);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(potW), GLsizei(potH), 0, format, type, nullptr);
}

void ProgrammaticTexture2D::setData(const SharedPtr<PixelBuffer>& pixels)
{
    if (!pixels)
        return;
    // Only the pixel count is compared, so 32x64 pixels also pass for a 64x32 texture; row order
    // is up to the caller.
    if (pixels->size() != size_t(width_) * height_)
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "ProgrammaticTexture::setData ERROR - source data size does not match texture size %dx%d",
                       width_, height_);
        return;
    }
    // The last pixels are kept so that a reload after a lost context has something to upload.
    imageBuffer_ = pixels;
    TextureBuffer buffer;
    buffer.data = reinterpret_cast<unsigned char*>(pixels->data());
    buffer.colorspace = TIMC_R8G8B8A8;
    buffer.alphaState = PIA_STRAIGHT;
    buffer.width = int32_t(width_);
    buffer.height = int32_t(height_);
    // Grey wins when both grey and tint are set.
    const ProcessImageOptions option = settings_.grey ? PIO_GREY : (settings_.tint ? PIO_TINT : PIO_NONE);
    // Convert a copy so that the caller's pixels stay as given.
    std::vector<Color> copy(*pixels);
    buffer.data = reinterpret_cast<unsigned char*>(copy.data());
    unsigned char* result
        = processImageBufferAndMakePOT(buffer, settings_.colorspace, PIBO_ALLOW_IN_PLACE, option,
                                       settings_.premultiplyAlpha ? PIA_PREMULTIPLY : PIA_STRAIGHT, settings_.alphaClip,
                                       settings_.clipColor, settings_.clipTolerance, settings_.tintR, settings_.tintG,
                                       settings_.tintB, settings_.tintA, settings_.tintIntensity);
    // The conversion returns either the buffer it was given or a new array. Only a new array is
    // owned here; an in-place result still belongs to the vector, and deleting it would free that
    // memory twice.
    std::unique_ptr<unsigned char[]> owned(result != buffer.data ? result : nullptr);
    GraphicsGL::bindTexture(uint32_t(name_));
    uint32_t format = 0, type = 0;
    glFormatForColorspace(settings_.colorspace, format, type);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(nextPowerOfTwo(width_)), GLsizei(nextPowerOfTwo(height_)), 0,
                 format, type, result);
}

void ProgrammaticTexture2D::setData(const SharedPtr<PixelBuffer>&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t)
{
    Logger::printf("Orvel", Logger::LS_ERROR,
                   "ProgrammaticTexture::setData override for specific region not currently supported!\n");
}

// Rebuilds only when the name is gone, yet a given callback is invoked either way, before this
// method returns.
void ProgrammaticTexture2D::reload(const SharedPtr<Callback>& callback, PlatformPolicy /*policy*/)
{
    if (name_ == NO_TEXTURE)
    {
        initWithSize(width_, height_, settings_.colorspace);
        SharedPtr<PixelBuffer> pixels = imageBuffer_;
        if (pixels)
            setData(pixels);
    }
    if (callback)
    {
        TextureCallbackParameters params;
        params.path = fileName_;
        params.result = 1;
        callback->invoke(&params);
    }
}

// No glDeleteTextures here: the name is simply dropped, which also makes the destructor skip its
// delete.
void ProgrammaticTexture2D::invalidate()
{
    name_ = NO_TEXTURE;
}

void ProgrammaticTexture2D::_applySettings()
{
    _applySamplingParameters();
}

} // namespace Orvel
