/*
 * Lets the program draw into a texture through a framebuffer object. Creation allocates a
 * power-of-two texture, attaches it and clears it to transparent black. A drawing pass then calls
 * bind, which saves the current framebuffer, viewport and matrices, next setViewport, and at the
 * end unbind, which puts the saved state back. There is room for one saved state per object, so a
 * second bind before unbind would overwrite the first.
 */
#include "Graphics/Textures/RenderTexture2D.h"

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Orvel
{

namespace
{
const char* const kRenderTextureName = "Render_To_Texture2D";
}

RenderTexture2D::RenderTexture2D(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace)
    : Texture(kRenderTextureName, TextureSettings(), TT_RENDER_TEXTURE_2D)
{
    // The colorspace argument wins over the one in the settings, and needsReload records that they
    // were changed.
    if (colorspace != settings_.colorspace)
    {
        settings_.colorspace = colorspace;
        settings_.needsReload = true;
    }
    initWithSize(width, height, colorspace);
}

RenderTexture2D::RenderTexture2D(uint32_t width, uint32_t height, const TextureSettings& settings,
                                 TextureInMemoryColorspace colorspace)
    : Texture(kRenderTextureName, settings, TT_RENDER_TEXTURE_2D)
{
    if (colorspace != settings_.colorspace)
    {
        settings_.colorspace = colorspace;
        settings_.needsReload = true;
    }
    initWithSize(width, height, colorspace);
    // Must follow initWithSize: without a texture name the sampling parameters are skipped, and
    // initWithSize sets linear filters that would replace the caller's.
    _applySettings();
}

RenderTexture2D::~RenderTexture2D()
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "RenderTexture2D::~RenderTexture2D() - frame buffer [%d] texture [%d] \n",
                   framebuffer_, name_);
    if (framebuffer_ != 0 && glExt().deleteFramebuffers)
    {
        const GLuint fb = framebuffer_;
        glExt().deleteFramebuffers(1, &fb);
        // The cache must not go on claiming that a deleted framebuffer is bound, since GL may hand
        // out the same number again.
        if (GraphicsGL::getState().framebuffer == int(fb))
            GraphicsGL::getState().framebuffer = -1;
    }
    if (name_ != NO_TEXTURE)
    {
        const GLuint name = GLuint(name_);
        glDeleteTextures(1, &name);
        GraphicsGL::forgetTextureBindings();
    }
}

// Works on whatever texture and framebuffer are bound, so initWithSize binds both first. Without
// framebuffer support it returns 0, which differs from GL_FRAMEBUFFER_COMPLETE_OES and so counts
// as failure. glFormat_ and glType_ keep the format of the latest attempt.
uint32_t RenderTexture2D::_allocateAndAttach(TextureInMemoryColorspace colorspace)
{
    glFormatForColorspace(colorspace, glFormat_, glType_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat_), GLsizei(width_), GLsizei(height_), 0, glFormat_, glType_, nullptr);
    if (!glExt().hasFramebuffers())
        return 0;
    glExt().framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, GLuint(name_), 0);
    return glExt().checkFramebufferStatus(GL_FRAMEBUFFER_OES);
}

void RenderTexture2D::initWithSize(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace)
{
    // Here width_ and height_ are the rounded storage size, while size_ keeps the size asked for.
    // A 480x320 request gives 512x512 storage, size_ (480, 320) and maxUV_ (0.9375, 0.625).
    width_ = nextPowerOfTwo(width);
    height_ = nextPowerOfTwo(height);
    size_ = Vector2(float(width), float(height));
    offset_ = Vector2(0.0f, 0.0f);
    minUV_ = Vector2(0.0f, 0.0f);
    maxUV_ = Vector2(width_ ? float(width) / float(width_) : 0.0f, height_ ? float(height) / float(height_) : 0.0f);

    // Remembered so that creating a render texture in the middle of a frame does not redirect the
    // drawing that follows.
    const int remembered = GraphicsGL::getState().framebuffer;
    GLuint fb = 0;
    if (glExt().hasFramebuffers())
        glExt().genFramebuffers(1, &fb);
    framebuffer_ = fb;
    GraphicsGL::bindFramebuffer(int(fb));
    GLuint name = 0;
    glGenTextures(1, &name);
    name_ = int32_t(name);
    GraphicsGL::forgetTextureBindings();
    GraphicsGL::bindTexture(name);
    Logger::printf("Orvel", Logger::LS_DEBUG, "RenderTexture2D::initWithSize() - tex: %d framebuffer: %d", name_,
                   framebuffer_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    uint32_t status = _allocateAndAttach(colorspace);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "failed to make complete framebuffer object %x", status);
        // A colorspace the driver cannot render to gets one more try as R8G8B8A8. Only the GL
        // format changes then; settings_.colorspace still names the one requested.
        if (colorspace != TIMC_R8G8B8A8)
            status = _allocateAndAttach(TIMC_R8G8B8A8);
    }
    // Storage allocated from a null pointer has undefined contents, hence the clear. It is skipped
    // for an incomplete framebuffer, and also without framebuffer support, where it would wipe the
    // screen's buffer instead.
    if (status == GL_FRAMEBUFFER_COMPLETE_OES)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    GraphicsGL::bindFramebuffer(remembered);
}

void RenderTexture2D::bind()
{
    GraphicsGL::State& state = GraphicsGL::getState();
    previousFramebuffer_ = state.framebuffer;
    // The viewport is read from GL itself: the host sets it directly and a reset state cache no
    // longer knows it, and unbind must give the frame back exactly as it was.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i)
        savedViewport_[i] = viewport[i];
    // The matrices are saved but not replaced, and the viewport stays as it was too; after bind
    // the caller sets up its own projection and calls setViewport.
    glGetFloatv(GL_MODELVIEW_MATRIX, savedModelview_);
    glGetFloatv(GL_PROJECTION_MATRIX, savedProjection_);
    Logger::printf("Orvel", Logger::LS_VERBOSE, "RenderTexture2D::bind() - prev buffer [%d] viewport[%d %d %d %d]\n",
                   previousFramebuffer_, savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    Logger::printf("Orvel", Logger::LS_VERBOSE, "RenderTexture2D::bind() - this buffer [%d]\n", framebuffer_);
    GraphicsGL::bindFramebuffer(int(framebuffer_));
    Logger::printf("Orvel", Logger::LS_VERBOSE, "RenderTexture2D::bind() - check for error\n");
    GraphicsGL::checkForError();
}

// Uses size_ rather than the rounded storage: for 480x320 in 512x512 drawing covers 480x320 from
// the origin, exactly the part between minUV_ and maxUV_.
void RenderTexture2D::setViewport()
{
    GraphicsGL::setViewport(0, 0, int(size_.x), int(size_.y));
}

// Valid only after bind, which fills the saved values. The matrix mode is left at GL_MODELVIEW
// whatever it was before.
void RenderTexture2D::unbind()
{
    Logger::printf("Orvel", Logger::LS_VERBOSE, "RenderTexture2D::unbind() - prev buffer [%d]\n", previousFramebuffer_);
    GraphicsGL::bindFramebuffer(previousFramebuffer_);
    GraphicsGL::setViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(savedProjection_);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixf(savedModelview_);
}

// Drops both GL names without deleting them, and the zero framebuffer and NO_TEXTURE make the
// destructor skip its deletes.
void RenderTexture2D::invalidate()
{
    framebuffer_ = 0;
    previousFramebuffer_ = 0;
    name_ = NO_TEXTURE;
}

void RenderTexture2D::_applySettings()
{
    Logger::printf("KQJ", Logger::LS_DEBUG, "_applySettings...\n");
    _applySamplingParameters();
    settings_.debugLog();
    Logger::printf("KQJ", Logger::LS_DEBUG, "\n");
}

} // namespace Orvel
