/*
 * Makes OpenGL ES 1 contexts that draw into an off-screen pbuffer. Both create and
 * createSharedContext go through _create, which gets the process-wide display, picks a config,
 * then makes the surface and the context, undoing its work if a step fails. Each object owns its
 * surface and context and destroys them, while the display is left alone.
 */
#include "EGLHeadlessContext.h"

#include <EGL/eglext.h>
#include <GLES/gl.h>

#include "HostLog.h"

#include <cstdio>
#include <mutex>

namespace Dadez
{

namespace
{

// eglGetError returns the calling thread's last error and resets it, so this has to run before any
// further EGL call.
void _setError(std::string* error, const char* what)
{
    if (error)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
        *error = text;
    }
}

// The surfaceless display is initialised once for the whole process and never terminated:
// eglTerminate would tear down every context made on it, including those of other owners
// (the tests make and drop many contexts, some alive at the same time).
EGLDisplay _surfacelessDisplay(std::string* error)
{
    // Callers arriving together wait for the first one to finish. A failure is kept too: later
    // calls do not try again but return the same initError.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string initError;
    std::call_once(once,
                   []
                   {
                       // An extension function has to be looked up at run time; the lookup may
                       // give null.
                       auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                           eglGetProcAddress("eglGetPlatformDisplayEXT"));
                       if (!getPlatformDisplay)
                       {
                           initError = "eglGetPlatformDisplayEXT is not available";
                           return;
                       }
                       EGLDisplay candidate
                           = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                       if (candidate == EGL_NO_DISPLAY)
                       {
                           _setError(&initError, "no surfaceless EGL display");
                           return;
                       }
                       EGLint major = 0;
                       EGLint minor = 0;
                       if (!eglInitialize(candidate, &major, &minor))
                       {
                           _setError(&initError, "eglInitialize failed on the surfaceless display");
                           return;
                       }
                       // Stored only after eglInitialize succeeded, so EGL_NO_DISPLAY means
                       // failure to everyone who calls later.
                       display = candidate;
                   });
    if (display == EGL_NO_DISPLAY && error)
        *error = initError;
    return display;
}

bool _chooseConfig(EGLDisplay display, EGLConfig* config)
{
    // Attribute and value pairs, ended by EGL_NONE. The colour and depth sizes are minimums, so
    // the config found may have more bits.
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE,
        EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE,
        EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE,
        8,
        EGL_GREEN_SIZE,
        8,
        EGL_BLUE_SIZE,
        8,
        EGL_ALPHA_SIZE,
        8,
        EGL_DEPTH_SIZE,
        16,
        EGL_NONE,
    };
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, hence both tests.
    return eglChooseConfig(display, attributes, config, 1, &count) && count > 0;
}

} // namespace

std::unique_ptr<EGLHeadlessContext> EGLHeadlessContext::create(int width, int height, std::string* error)
{
    return _create(width, height, EGL_NO_CONTEXT, error);
}

std::unique_ptr<EGLHeadlessContext> EGLHeadlessContext::_create(int width, int height, EGLContext shareWith,
                                                                std::string* error)
{
    if (width <= 0 || height <= 0)
    {
        if (error)
            *error = "surface size must be positive";
        return nullptr;
    }
    EGLDisplay display = _surfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;

    EGLConfig config = nullptr;
    if (!_chooseConfig(display, &config))
    {
        _setError(error, "no RGBA8 pbuffer config for OpenGL ES");
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound on the calling thread, so the binding has
    // to come first.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        _setError(error, "eglBindAPI(OpenGL ES) failed");
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        _setError(error, "eglCreatePbufferSurface failed");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    // With a context in shareWith, the new one shares its textures and buffer objects;
    // EGL_NO_CONTEXT makes it stand alone.
    EGLContext context = eglCreateContext(display, config, shareWith, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        // The error is recorded before the surface is destroyed, since that call would overwrite
        // the EGL error code.
        _setError(error, "eglCreateContext(OpenGL ES 1) failed");
        eglDestroySurface(display, surface);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it. From here the object
    // owns the surface and the context.
    return std::unique_ptr<EGLHeadlessContext>(new EGLHeadlessContext(display, surface, context, width, height));
}

EGLHeadlessContext::EGLHeadlessContext(EGLDisplay display, EGLSurface surface, EGLContext context, int width,
                                       int height)
    : mDisplay(display)
    , mSurface(surface)
    , mContext(context)
    , mWidth(width)
    , mHeight(height)
{
}

EGLHeadlessContext::~EGLHeadlessContext()
{
    // EGL puts off destroying a context while it is current, so it is released first. If another
    // context is current on this thread, that one is left as it is.
    if (eglGetCurrentContext() == mContext)
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(mDisplay, mContext);
    eglDestroySurface(mDisplay, mSurface);
}

bool EGLHeadlessContext::_makeCurrentHere()
{
    // The bound API is per-thread state, and this may run on another thread than the one that
    // created the context.
    eglBindAPI(EGL_OPENGL_ES_API);
    return eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
}

void EGLHeadlessContext::_releaseHere()
{
    eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Frees the per-thread EGL state, so a thread that ends after releasing leaves nothing behind.
    eglReleaseThread();
}

void EGLHeadlessContext::swapBuffers()
{
    // A pbuffer has one buffer: nothing is shown, and the swap submits nothing either. Finishing
    // the frame here keeps the driver from queueing frame after frame (memory grew by kilobytes a
    // frame), and a headless frame costs what it really costs.
    eglSwapBuffers(mDisplay, mSurface);
    glFinish();
}

std::unique_ptr<GLContext> EGLHeadlessContext::createSharedContext()
{
    std::string error;
    // The shared context gets a 1 x 1 pbuffer of its own, just so that there is a surface to make
    // current with it. On failure the reason is logged and the caller gets null.
    auto shared = _create(1, 1, mContext, &error);
    if (!shared)
        hostLog(HostLogLevel::Error, "shared GL context: %s", error.c_str());
    return shared;
}

} // namespace Dadez
