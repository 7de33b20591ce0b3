#include "Graphics/GLExtensions.h"

#include <EGL/egl.h>

#include <atomic>
#include <mutex>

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

// eglGetProcAddress answers for any name, and a driver may list vertex-array objects for OpenGL ES
// 1.1 while its 1.1 dispatch lacks them (Mesa does: every call is then an invalid operation that
// does nothing). One object is made to find out; without one the entry points are dropped and
// drawing takes the client-array path.
void dropVertexArraysUnlessTheyWork(GLExtensionFunctions& f)
{
    if (!f.hasVertexArrays())
        return;
    GLuint probe = 0;
    f.genVertexArrays(1, &probe);
    if (probe != 0)
    {
        f.deleteVertexArrays(1, &probe);
        return;
    }
    glGetError(); // the probe's own invalid operation
    f.genVertexArrays = nullptr;
    f.bindVertexArray = nullptr;
    f.deleteVertexArrays = nullptr;
}

} // namespace

const GLExtensionFunctions& glExt()
{
    static const GLExtensionFunctions resolved = resolveAll();
    // The checked set is made once, the first time a context is current on the calling thread;
    // until then the resolved entry points are answered unchecked.
    static GLExtensionFunctions checked;
    static std::atomic<const GLExtensionFunctions*> answer{nullptr};
    static std::mutex checking;
    if (const GLExtensionFunctions* known = answer.load(std::memory_order_acquire))
        return *known;
    std::lock_guard<std::mutex> lock(checking);
    if (const GLExtensionFunctions* known = answer.load(std::memory_order_acquire))
        return *known;
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return resolved;
    checked = resolved;
    dropVertexArraysUnlessTheyWork(checked);
    answer.store(&checked, std::memory_order_release);
    return checked;
}

} // namespace Orvel
