#include "Graphics/GLExtensions.h"

#include <EGL/egl.h>

namespace Orvel
{

namespace
{

template <typename T>
void resolve(T& pointer, const char* name)
{
    pointer = reinterpret_cast<T>(eglGetProcAddress(name));
}

GLExtensionFunctions resolveAll()
{
    GLExtensionFunctions f;
    resolve(f.genFramebuffers, "glGenFramebuffersOES");
    resolve(f.deleteFramebuffers, "glDeleteFramebuffersOES");
    resolve(f.bindFramebuffer, "glBindFramebufferOES");
    resolve(f.framebufferTexture2D, "glFramebufferTexture2DOES");
    resolve(f.checkFramebufferStatus, "glCheckFramebufferStatusOES");
    resolve(f.genVertexArrays, "glGenVertexArraysOES");
    resolve(f.bindVertexArray, "glBindVertexArrayOES");
    resolve(f.deleteVertexArrays, "glDeleteVertexArraysOES");
    return f;
}

} // namespace

const GLExtensionFunctions& glExt()
{
    static const GLExtensionFunctions functions = resolveAll();
    return functions;
}

} // namespace Orvel
