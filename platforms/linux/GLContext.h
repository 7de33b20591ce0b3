// An OpenGL ES 1.1 rendering context with the surface it draws into.
#pragma once

#include "Graphics/GraphicsGL.h"

#include <memory>

namespace Dadez
{

// Each context owns the engine's GL state cache for itself: making it current binds that cache on the
// calling thread, so drawing on two threads (the main and the loading context) never shares one.
// Destroy a context on the thread where it was last current, or after releasing it.
class GLContext
{
public:
    virtual ~GLContext() { Orvel::GraphicsGL::unbindContextCache(&mStateCache); }

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Binds the context (and its surface) and its state cache to the calling thread. A context is
    // current on at most one thread at a time.
    bool makeCurrent()
    {
        if (!_makeCurrentHere())
            return false;
        Orvel::GraphicsGL::bindContextCache(&mStateCache);
        return true;
    }
    // Unbinds whatever context is current on the calling thread.
    void releaseCurrent()
    {
        Orvel::GraphicsGL::bindContextCache(nullptr);
        _releaseHere();
    }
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

    // The platform's own make-current and release on the calling thread.
    virtual bool _makeCurrentHere() = 0;
    virtual void _releaseHere() = 0;

    // For a context made current by its own creation (SDL does that): binds the cache as makeCurrent
    // would.
    void _bindStateCacheHere() { Orvel::GraphicsGL::bindContextCache(&mStateCache); }

private:
    Orvel::GraphicsGL::ContextCache mStateCache;
};

} // namespace Dadez
