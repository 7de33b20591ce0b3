// Cache of the OpenGL ES 1.1 fixed-function state, one per GL context. Every setter compares the
// requested value with the cached one and issues the GL call only when it differs. All drawing code
// changes blending, texture units, bindings and client arrays through it so that the cache stays true.
//
// GL state belongs to a context, so the cache does too: whoever makes a context current on a thread
// binds that context's ContextCache there (bindContextCache), and the setters on that thread use it
// alone. A thread with no bound cache uses one of its own. The main thread's drawing and the loading
// thread's work therefore never share a cache, and one context's cached value never hides a call
// that the other context needs.
#pragma once

#include <cstdint>
#include <optional>

namespace Orvel
{

// How a run of vertices combines its vertex colour with the texture.
enum VertexColorBlendMode : int32_t
{
    VCBM_MODULATE = 0, // texture times vertex colour
    VCBM_ADDITIVE = 1, // texture plus vertex colour, alpha multiplied
};

class GraphicsGL
{
public:
    struct State
    {
        struct Texture
        {
            bool textureEnabled = false;
            bool textureClientStateEnabled = false;
            uint32_t boundTexture = 0;
            VertexColorBlendMode envMode = VCBM_MODULATE;

            void reset();
        };

        bool vertexArrayEnabled = false;
        bool colorArrayEnabled = false;
        bool blendingEnabled = false;
        uint32_t blendSrc = 0;
        uint32_t blendDst = 0;
        int activeTexture = 0;
        Texture textures[2];
        int viewport[4] = {0, 0, 0, 0};
        int framebuffer = 0;

        State(); // resets GL to known values (needs a current context)
    };

    // The cache of one context. Its state is filled (and GL reset to the start-up values) the first
    // time the cache is used while its context is current.
    class ContextCache
    {
    public:
        ContextCache() = default;
        ContextCache(const ContextCache&) = delete;
        ContextCache& operator=(const ContextCache&) = delete;

    private:
        friend class GraphicsGL;
        std::optional<State> mState;
        uint64_t mIssuedCalls = 0;
        uint64_t mTextureNamesSeen = 0; // generation of texture names this cache's bindings know
    };

    struct Extensions
    {
        bool mappedBuffers = false;
        bool renderToTexture = false;
    };

    // The calling thread's current cache (its bound context cache, else the thread's own).
    static State& getState();

    // Makes the cache the calling thread's current one; the owner of a context calls it whenever it
    // makes the context current. Null goes back to the thread's own cache.
    static void bindContextCache(ContextCache* cache);
    // Unbinds the cache if it is the calling thread's current one (the context was released here, or
    // is being destroyed).
    static void unbindContextCache(const ContextCache* cache);

    static void setBlending(bool enabled);
    static void setAlphaBlending(bool enabled, uint32_t srcFactor, uint32_t dstFactor);
    static void setActiveTexture(int unit);
    static void setTextureEnabled(bool enabled);
    static void bindTexture(uint32_t name);
    static void enableTextureClientState();
    static void disableTextureClientState();
    static void enableVertexClientState();
    static void disableVertexClientState();
    static void enableColorClientState();
    static void disableColorClientState();
    static void setViewport(int x, int y, int width, int height);
    static void bindFramebuffer(int name);
    static void setTextureEnvironmentMode(VertexColorBlendMode mode);

    // Tells the current cache that no texture is bound on either unit and unit 0 is active, without
    // any GL call, so that the next bind is really issued (after texture names were created or
    // released). Texture names are shared by every context of the share group, so the other caches
    // drop their bindings too, before their next use.
    static void forgetTextureBindings();

    // Resets GL and the current cache to the start-up values again; for a context that replaces the
    // one the cache was built for (a lost context).
    static void resetState();

    static const Extensions& getExtensions();
    static uint32_t checkForError();

    // Number of GL calls the setters have issued through the current cache (diagnostics and tests).
    static uint64_t issuedCallCount();

private:
    static ContextCache& _currentCache();
    static void _countCall(uint32_t calls = 1);
};

} // namespace Orvel
