/*
 * Filters redundant OpenGL ES calls by remembering the last value set for each piece of state. A
 * setter fetches the record through getState, returns when nothing would change, and otherwise
 * updates the record, issues the call and counts it. The record belongs to the cache bound to the
 * calling thread, or to the thread's own cache when none is bound. State changed by direct GL
 * calls goes unnoticed until resetState, and a shared generation counter tells the caches when
 * texture names have changed.
 */
#include "Graphics/GraphicsGL.h"

#include "Graphics/GLExtensions.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>

#include <atomic>
#include <string>
#include <vector>

namespace Orvel
{

namespace
{

// A binding no setter can have cached: the next bind of any name is issued.
constexpr uint32_t kUnknownBinding = 0xFFFFFFFFu;

// Raised whenever texture names are created or released anywhere; a cache that has seen an older
// generation no longer trusts its bindings (the name it holds may now stand for another texture).
std::atomic<uint64_t> sTextureNameGeneration{0};

// Not owned: a cache has to be unbound before it is destroyed, or this thread would go on using
// freed memory.
thread_local GraphicsGL::ContextCache* tBoundCache = nullptr;

GraphicsGL::ContextCache& threadOwnCache()
{
    thread_local GraphicsGL::ContextCache cache;
    return cache;
}

} // namespace

GraphicsGL::ContextCache& GraphicsGL::_currentCache()
{
    return tBoundCache ? *tBoundCache : threadOwnCache();
}

// Affects the calling thread alone, so it belongs next to the call that makes the matching context
// current; null returns the thread to its own cache.
void GraphicsGL::bindContextCache(ContextCache* cache)
{
    tBoundCache = cache;
}

// Checks the pointer so that a cache going away does not detach another one bound since. A binding
// on a different thread is not touched.
void GraphicsGL::unbindContextCache(const ContextCache* cache)
{
    if (tBoundCache == cache)
        tBoundCache = nullptr;
}

void GraphicsGL::_countCall(uint32_t calls)
{
    _currentCache().mIssuedCalls += calls;
}

uint64_t GraphicsGL::issuedCallCount()
{
    return _currentCache().mIssuedCalls;
}

void GraphicsGL::State::Texture::reset()
{
    textureEnabled = false;
    textureClientStateEnabled = false;
    boundTexture = 0;
    envMode = VCBM_MODULATE;
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Building a State issues GL calls, so a context must be current. These calls are not added to the
// issued-call count.
GraphicsGL::State::State()
{
    glDisable(GL_BLEND);
    blendSrc = GL_ZERO;
    blendDst = GL_ZERO;
    glBlendFunc(GL_ZERO, GL_ZERO);
    activeTexture = 0;
    textures[0].reset();
    textures[1].reset();
    framebuffer = 0;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The record is built on first use, when a context can be expected, rather than with the cache. If
// the generation has moved, say from 4 to 5, both units get the unknown binding, so a following
// bindTexture(7) reaches GL even if 7 was the last name recorded.
GraphicsGL::State& GraphicsGL::getState()
{
    ContextCache& cache = _currentCache();
    const uint64_t generation = sTextureNameGeneration.load(std::memory_order_acquire);
    if (!cache.mState)
    {
        cache.mState.emplace();
        cache.mTextureNamesSeen = generation;
    }
    else if (cache.mTextureNamesSeen != generation)
    {
        cache.mTextureNamesSeen = generation;
        cache.mState->textures[0].boundTexture = kUnknownBinding;
        cache.mState->textures[1].boundTexture = kUnknownBinding;
    }
    return *cache.mState;
}

// Rebuilds the record and sends the starting values to GL again; needed after code outside the
// setters has changed GL state.
void GraphicsGL::resetState()
{
    ContextCache& cache = _currentCache();
    cache.mState.emplace();
    cache.mTextureNamesSeen = sTextureNameGeneration.load(std::memory_order_acquire);
}

void GraphicsGL::setBlending(bool enabled)
{
    State& s = getState();
    if (s.blendingEnabled == enabled)
        return;
    s.blendingEnabled = enabled;
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    _countCall();
}

void GraphicsGL::setAlphaBlending(bool enabled, uint32_t srcFactor, uint32_t dstFactor)
{
    State& s = getState();
    setBlending(enabled);
    // The factors stay as they were when blending goes off, so turning it on again with the same
    // pair costs one call.
    if (!enabled)
        return;
    if (s.blendSrc == srcFactor && s.blendDst == dstFactor)
        return;
    s.blendSrc = srcFactor;
    s.blendDst = dstFactor;
    glBlendFunc(srcFactor, dstFactor);
    _countCall();
}

// The server and client units move together, so the texture setters can use one index for both the
// enable flag and the coordinate array.
void GraphicsGL::setActiveTexture(int unit)
{
    State& s = getState();
    if (s.activeTexture == unit)
        return;
    s.activeTexture = unit;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    _countCall(2);
}

void GraphicsGL::setTextureEnabled(bool enabled)
{
    State& s = getState();
    State::Texture& t = s.textures[s.activeTexture];
    if (t.textureEnabled == enabled)
        return;
    t.textureEnabled = enabled;
    if (enabled)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    _countCall();
}

void GraphicsGL::bindTexture(uint32_t name)
{
    State& s = getState();
    State::Texture& t = s.textures[s.activeTexture];
    if (t.boundTexture == name)
        return;
    t.boundTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    _countCall();
}

void GraphicsGL::enableTextureClientState()
{
    State& s = getState();
    State::Texture& t = s.textures[s.activeTexture];
    if (t.textureClientStateEnabled)
        return;
    t.textureClientStateEnabled = true;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    _countCall();
}

void GraphicsGL::disableTextureClientState()
{
    State& s = getState();
    State::Texture& t = s.textures[s.activeTexture];
    if (!t.textureClientStateEnabled)
        return;
    t.textureClientStateEnabled = false;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    _countCall();
}

void GraphicsGL::enableVertexClientState()
{
    State& s = getState();
    if (s.vertexArrayEnabled)
        return;
    s.vertexArrayEnabled = true;
    glEnableClientState(GL_VERTEX_ARRAY);
    _countCall();
}

void GraphicsGL::disableVertexClientState()
{
    State& s = getState();
    if (!s.vertexArrayEnabled)
        return;
    s.vertexArrayEnabled = false;
    glDisableClientState(GL_VERTEX_ARRAY);
    _countCall();
}

void GraphicsGL::enableColorClientState()
{
    State& s = getState();
    if (s.colorArrayEnabled)
        return;
    s.colorArrayEnabled = true;
    glEnableClientState(GL_COLOR_ARRAY);
    _countCall();
}

void GraphicsGL::disableColorClientState()
{
    State& s = getState();
    if (!s.colorArrayEnabled)
        return;
    s.colorArrayEnabled = false;
    glDisableClientState(GL_COLOR_ARRAY);
    _countCall();
}

void GraphicsGL::setViewport(int x, int y, int width, int height)
{
    State& s = getState();
    if (s.viewport[0] == x && s.viewport[1] == y && s.viewport[2] == width && s.viewport[3] == height)
        return;
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    glViewport(x, y, width, height);
    _countCall();
    Logger::printf("Orvel", Logger::LS_VERBOSE, "viewport %d,%d %d,%d\n", x, y, width, height);
}

void GraphicsGL::bindFramebuffer(int name)
{
    State& s = getState();
    if (s.framebuffer == name)
        return;
    s.framebuffer = name;
    if (glExt().bindFramebuffer)
        glExt().bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(name));
    _countCall();
}

void GraphicsGL::setTextureEnvironmentMode(VertexColorBlendMode mode)
{
    State& s = getState();
    State::Texture& t = s.textures[s.activeTexture];
    if (t.envMode == mode)
        return;
    t.envMode = mode;
    // Colour becomes vertex plus texture, clamped at 1, and alpha stays their product: red 0.25
    // and 0.5 give 0.75, alpha 0.5 and 0.5 give 0.25.
    if (mode == VCBM_ADDITIVE)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        _countCall(11);
    }
    else
    {
        // The combine settings can stay behind, because GL ignores them outside GL_COMBINE mode.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        _countCall();
    }
}

void GraphicsGL::forgetTextureBindings()
{
    State& s = getState();
    s.textures[0].boundTexture = 0;
    s.textures[1].boundTexture = 0;
    s.activeTexture = 0;
    // fetch_add returns the old value, so adding 1 gives the generation just made. This cache has
    // already dropped its bindings and records it as seen; other caches still hold an older number
    // and drop theirs in their next getState.
    _currentCache().mTextureNamesSeen = sTextureNameGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

// The list is parsed once and kept for the whole run, so a context must be current at the first
// call; with none, glGetString gives null, the list is empty and neither flag is set.
const GraphicsGL::Extensions& GraphicsGL::getExtensions()
{
    static const Extensions extensions = []
    {
        Extensions e;
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const std::vector<std::string> entries = StringHelper::split(text ? std::string(text) : std::string(), ' ');
        for (const std::string& entry : entries)
        {
            Logger::printf("Orvel", Logger::LS_DEBUG, "%s\n", entry.c_str());
            // Whole entries are compared, so a longer extension name that contains this one does
            // not match.
            if (entry == "GL_OES_mapbuffer")
            {
                e.mappedBuffers = true;
                Logger::printf("Orvel", Logger::LS_DEBUG, "got mapped buffers.\n");
            }
            if (entry == "GL_OES_framebuffer_object")
            {
                e.renderToTexture = true;
                Logger::printf("Orvel", Logger::LS_DEBUG, "got RTT support.\n");
            }
        }
        return e;
    }();
    return extensions;
}

// glGetError hands back one recorded error and clears it, so a single call may leave others
// waiting. Returns 0 for no error and the GL code otherwise.
uint32_t GraphicsGL::checkForError()
{
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return 0;
    const char* name = "Unknown";
    switch (code)
    {
    case GL_INVALID_ENUM:
        name = "Invalid enum";
        break;
    case GL_INVALID_VALUE:
        name = "Invalid value";
        break;
    case GL_INVALID_OPERATION:
        name = "Invalid operation";
        break;
    case GL_STACK_OVERFLOW:
        name = "Stack overflow";
        break;
    case GL_STACK_UNDERFLOW:
        name = "Stack underflow";
        break;
    case GL_OUT_OF_MEMORY:
        name = "Out of memory";
        break;
    default:
        break;
    }
    const std::string banner(90, '#');
    Logger::printf("Orvel", Logger::LS_DEBUG, "%s", banner.c_str());
    Logger::printf("Orvel", Logger::LS_DEBUG, "OpenGL error: %s [%x]", name, code);
    Logger::printf("Orvel", Logger::LS_DEBUG, "%s", banner.c_str());
    return code;
}

} // namespace Orvel
