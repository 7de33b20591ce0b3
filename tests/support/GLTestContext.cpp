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
    if (mContext)
        remakeErrorTexture();
}

void GLTestContext::remakeErrorTexture()
{
    // The texture manager's error texture was made again while the previous test context went away,
    // in that context: made once more here, textures that fail to load show it rather than whatever
    // this context gives the old name to.
    const Orvel::SharedPtr<Orvel::Texture>& error = Orvel::TextureManager::getManager()->mErrorTexture;
    error->invalidate();
    error->reload(Orvel::SharedPtr<Orvel::Callback>(), Orvel::PlatformPolicy(0));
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

bool GLTestContext::loseAndRecreate()
{
    const int width = this->width();
    const int height = this->height();
    if (mContext)
        mContext->releaseCurrent();
    mContext.reset();
    mContext = Dadez::EGLHeadlessContext::create(width, height, &mError);
    if (mContext && !mContext->makeCurrent())
    {
        mError = "the new test context cannot be made current";
        mContext.reset();
    }
    return mContext != nullptr;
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
