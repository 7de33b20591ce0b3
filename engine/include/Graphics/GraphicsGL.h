// Process-wide cache of the OpenGL ES 1.1 fixed-function state. Every setter compares the requested
// value with the cached one and issues the GL call only when it differs. All drawing code changes
// blending, texture units, bindings and client arrays through it so that the cache stays true.
#pragma once

#include <cstdint>

namespace Orvel {

// How a run of vertices combines its vertex colour with the texture.
enum VertexColorBlendMode : int32_t {
    VCBM_MODULATE = 0, // texture times vertex colour
    VCBM_ADDITIVE = 1, // texture plus vertex colour, alpha multiplied
};

class GraphicsGL {
public:
    struct State {
        struct Texture {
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

    struct Extensions {
        bool mappedBuffers = false;
        bool renderToTexture = false;
    };

    static State& getState();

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

    // Tells the cache that no texture is bound on either unit and unit 0 is active, without any GL
    // call, so that the next bind is really issued (after texture names were created or released).
    static void forgetTextureBindings();

    // Resets GL and the cache to the start-up values again; for a context that replaces the one the
    // cache was built for (a lost context, or a fresh test context).
    static void resetState();

    static const Extensions& getExtensions();
    static uint32_t checkForError();

    // Number of GL calls the setters have issued since start-up (diagnostics and tests).
    static uint64_t issuedCallCount();

private:
    static void _countCall(uint32_t calls = 1);
};

} // namespace Orvel
