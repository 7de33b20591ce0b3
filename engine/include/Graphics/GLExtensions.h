// Entry points of the GL ES 1.1 extensions the engine uses (framebuffer objects, vertex-array
// objects), resolved once through eglGetProcAddress. A pointer stays null when the driver lacks it;
// vertex-array objects are also tried once, with the first context current, and dropped when the
// driver's OpenGL ES 1.1 cannot make one.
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

// The resolved entry points (resolved on first call; an EGL display need not be current, but until
// a context is current vertex-array objects are not tried).
const GLExtensionFunctions& glExt();

} // namespace Orvel
