// An OpenGL ES 1.1 rendering context with the surface it draws into.
#pragma once

#include <memory>

namespace Dadez {

class GLContext
{
public:
    virtual ~GLContext() = default;

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Binds the context (and its surface) to the calling thread. A context is current on at most
    // one thread at a time.
    virtual bool makeCurrent() = 0;
    // Unbinds whatever context is current on the calling thread.
    virtual void releaseCurrent() = 0;
    // Shows the frame drawn into the back buffer (no-op for offscreen surfaces).
    virtual void swapBuffers() = 0;

    // Size of the drawable surface in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Makes a second context in the same share group: textures, buffers and other shared objects
    // made on one are visible on the other. The new context has its own small surface so that
    // another thread (the loading thread) can make it current while this one stays current here.
    // Must be called on the thread where this context is current. Returns null on failure.
    virtual std::unique_ptr<GLContext> createSharedContext() = 0;

protected:
    GLContext() = default;
};

} // namespace Dadez
