// A headless OpenGL ES 1.1 context: EGL on Mesa's surfaceless platform drawing into a pbuffer.
// Needs no display server, so it serves CI, the tests and the host's --headless mode.
#pragma once

#include "GLContext.h"

#include <EGL/egl.h>

#include <memory>
#include <string>

namespace Dadez
{

class EGLHeadlessContext : public GLContext
{
public:
    // Creates a context with an RGBA8 + depth pbuffer of the given size. On failure returns null
    // and, when error is given, describes why.
    static std::unique_ptr<EGLHeadlessContext> create(int width, int height, std::string* error = nullptr);

    ~EGLHeadlessContext() override;

    void swapBuffers() override;
    int width() const override { return mWidth; }
    int height() const override { return mHeight; }
    std::unique_ptr<GLContext> createSharedContext() override;

protected:
    bool _makeCurrentHere() override;
    void _releaseHere() override;

private:
    EGLHeadlessContext(EGLDisplay display, EGLSurface surface, EGLContext context, int width, int height);

    static std::unique_ptr<EGLHeadlessContext> _create(int width, int height, EGLContext shareWith, std::string* error);

    EGLDisplay mDisplay;
    EGLSurface mSurface;
    EGLContext mContext;
    int mWidth;
    int mHeight;
};

} // namespace Dadez
