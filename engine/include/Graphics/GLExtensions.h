// Entry points of the GL ES 1.1 extensions the engine uses (framebuffer objects, vertex-array
// objects), resolved once through eglGetProcAddress. A pointer stays null when the driver lacks it.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Orvel
{

struct GLExtensionFunctions
{
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;

    bool hasFramebuffers() const
    {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D
            && checkFramebufferStatus;
    }
    bool hasVertexArrays() const { return genVertexArrays && bindVertexArray && deleteVertexArrays; }
};

// The resolved entry points (resolved on first call; an EGL display need not be current).
const GLExtensionFunctions& glExt();

} // namespace Orvel
