/*
 * Keeps one GL texture for movie pictures and draws it as a single quad. upload() makes the
 * texture on first use or after a size change and otherwise overwrites its pixels in place; draw()
 * works out the crop, then sets the GL state it needs. A zero mName means no texture, and mWidth
 * and mHeight describe the named one, so the three change together. The destructor deletes a
 * texture still held, so it needs the context current unless release() or forget() came first.
 */
#include "Movie/MovieTexture.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Graphics/GraphicsGL.h"

namespace Dadez
{

MovieTexture::~MovieTexture()
{
    release();
}

void MovieTexture::release()
{
    if (mName == 0)
        return;
    GLuint name = mName;
    glDeleteTextures(1, &name);
    // GL may hand the deleted name out again, so a remembered binding could wrongly match a new
    // texture.
    Orvel::GraphicsGL::forgetTextureBindings();
    mName = 0;
    mWidth = 0;
    mHeight = 0;
}

void MovieTexture::forget()
{
    mName = 0;
    mWidth = 0;
    mHeight = 0;
}

void MovieTexture::upload(const MovieFrame& frame)
{
    // GL reads width x height x 4 bytes without knowing the vector's length: 640 x 360 needs
    // 921600. A frame that falls short leaves the old picture.
    if (frame.mWidth <= 0 || frame.mHeight <= 0
        || frame.mPixels.size() < static_cast<std::size_t>(frame.mWidth) * frame.mHeight * 4)
        return;
    // glTexSubImage2D cannot resize a texture.
    if (mName != 0 && (frame.mWidth != mWidth || frame.mHeight != mHeight))
        release();
    Orvel::GraphicsGL::setActiveTexture(0);
    if (mName == 0)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        mName = name;
        Orvel::GraphicsGL::bindTexture(mName);
        // The default minifying filter needs mipmaps, which are not made here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.mWidth, frame.mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.mPixels.data());
        mWidth = frame.mWidth;
        mHeight = frame.mHeight;
        return;
    }
    Orvel::GraphicsGL::bindTexture(mName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.mPixels.data());
}

void MovieTexture::draw(const int viewport[4], float viewWidth, float viewHeight, float shrinkHeight) const
{
    if (mName == 0 || viewWidth <= 0.0f || viewHeight <= 0.0f)
        return;
    const float height = std::clamp(viewHeight - shrinkHeight, 0.0f, viewHeight);
    if (height <= 0.0f)
        return;
    // Fill the box and cut what overflows, keeping the picture's ratio.
    const float boxRatio = viewWidth / height;
    // A 640 x 360 picture (1.778) in a 400 x 300 box (1.333) keeps 0.75 of its width, so u runs
    // from 0.125 to 0.875. A narrower picture loses top and bottom alike.
    const float pictureRatio = static_cast<float>(mWidth) / static_cast<float>(mHeight);
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    if (pictureRatio > boxRatio)
    {
        const float keep = boxRatio / pictureRatio;
        u0 = 0.5f * (1.0f - keep);
        u1 = 1.0f - u0;
    }
    else
    {
        const float keep = pictureRatio / boxRatio;
        v0 = 0.5f * (1.0f - keep);
        v1 = 1.0f - v0;
    }
    // Points with y downward; the texture's first row is the picture's top.
    const GLfloat corners[] = {0.0f, 0.0f, viewWidth, 0.0f, 0.0f, height, viewWidth, height};
    const GLfloat coords[] = {u0, v0, u1, v0, u0, v1, u1, v1};

    Orvel::GraphicsGL::bindFramebuffer(0);
    Orvel::GraphicsGL::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The projection spans the whole view while the quad stops at `height`, which leaves the strip
    // below untouched.
    glOrthof(0.0f, viewWidth, viewHeight, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    Orvel::GraphicsGL::setBlending(false);
    Orvel::GraphicsGL::setActiveTexture(0);
    Orvel::GraphicsGL::setTextureEnabled(true);
    Orvel::GraphicsGL::bindTexture(mName);
    Orvel::GraphicsGL::setTextureEnvironmentMode(Orvel::VCBM_MODULATE);
    Orvel::GraphicsGL::enableVertexClientState();
    Orvel::GraphicsGL::enableTextureClientState();
    Orvel::GraphicsGL::disableColorClientState();
    // White under MODULATE leaves the picture's colours unchanged.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace Dadez
