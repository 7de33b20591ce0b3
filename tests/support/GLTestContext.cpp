#include "support/GLTestContext.h"

#include "EGLHeadlessContext.h"
#include "Graphics/Textures/TextureManager.h"

namespace TestSupport
{

GLTestContext::GLTestContext(int width, int height)
{
    mContext = Dadez::EGLHeadlessContext::create(width, height, &mError);
    if (mContext && !mContext->makeCurrent())
    {
        mError = "the test context cannot be made current";
        mContext.reset();
    }
}

GLTestContext::~GLTestContext()
{
    if (!mContext)
        return;
    // The texture cache holds names of this context only: emptied while it is still current, the
    // textures it alone held are deleted here, and no later context sees a stale name (whose
    // deletion there would delete a texture of its own).
    if (mContext->makeCurrent())
        Orvel::TextureManager::getManager()->resetForNewContext();
    mContext->releaseCurrent();
}

int GLTestContext::width() const
{
    return mContext ? mContext->width() : 0;
}

int GLTestContext::height() const
{
    return mContext ? mContext->height() : 0;
}

bool GLTestContext::makeCurrent()
{
    return mContext && mContext->makeCurrent();
}

std::unique_ptr<Dadez::GLContext> GLTestContext::createSharedContext()
{
    if (!mContext)
        return nullptr;
    mContext->makeCurrent();
    return mContext->createSharedContext();
}

} // namespace TestSupport
