// A headless OpenGL ES 1.1 context for tests, current on the constructing thread from construction
// until destruction. Its destruction empties the texture manager, whose names belong to it.
//
//     TestSupport::GLTestContext gl(64, 32);
//     ASSERT_TRUE(gl.isValid()) << gl.error();
//     glClear(GL_COLOR_BUFFER_BIT);
//     TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
//
// A second context of the same share group, for code that loads on another thread:
//
//     std::unique_ptr<Dadez::GLContext> loading = gl.createSharedContext();
//     std::thread([&] { loading->makeCurrent(); ...; glFinish(); loading->releaseCurrent(); }).join();
#pragma once

#include "GLContext.h"

#include <memory>
#include <string>

namespace TestSupport
{

class GLTestContext
{
public:
    explicit GLTestContext(int width = 320, int height = 480);
    ~GLTestContext();

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // False when no context could be made; error() then says why.
    bool isValid() const { return mContext != nullptr; }
    const std::string& error() const { return mError; }

    int width() const;
    int height() const;

    // Makes this context current again on the calling thread (after another context was used).
    bool makeCurrent();

    // Takes the context away as the system does when the app leaves the screen: the context is
    // destroyed (the texture manager is not emptied, its names go stale) and a new one of the same
    // size is made current. Contexts of the old share group must be gone first. False (error() says
    // why) when no new context could be made.
    bool loseAndRecreate();

    // A context in the same share group with its own 1 x 1 surface, not current anywhere yet.
    std::unique_ptr<Dadez::GLContext> createSharedContext();

    Dadez::GLContext* context() { return mContext.get(); }

private:
    static void remakeErrorTexture();

    std::unique_ptr<Dadez::GLContext> mContext;
    std::string mError;
};

} // namespace TestSupport
