#include "support/GLTestContext.h"

#include "EGLHeadlessContext.h"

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
    if (mContext)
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
