/*
 * Draws single quads immediately through fixed-function GL, without going through a batch. Both
 * the textured and the plain path fill static arrays, point GL at them and let the matrix stack
 * place a unit square. The arrays are shared by all calls and lie in client memory, so no buffer
 * may be bound to GL_ARRAY_BUFFER while these methods run.
 */
#include "Graphics/QuadHelper.h"

#include "Graphics/GraphicsGL.h"

#include <GLES/gl.h>

namespace Orvel
{

float QuadHelper::mVerts[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
float QuadHelper::mCustomTexCoords[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
uint8_t QuadHelper::mColors[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

void QuadHelper::_setColors(const Color& color)
{
    for (int i = 0; i < 4; ++i)
    {
        mColors[i * 4 + 0] = color.r;
        mColors[i * 4 + 1] = color.g;
        mColors[i * 4 + 2] = color.b;
        mColors[i * 4 + 3] = color.a;
    }
}

void QuadHelper::_drawTransformed(const Vector2& position, float angle, const Vector2& size)
{
    // GL applies these to a vertex in reverse order: scale, then rotation, then translation, so
    // the quad turns about its own centre without shearing. The angle is in degrees, whereas
    // SpriteBatch takes radians.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(position.x, position.y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(size.x, size.y, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

void QuadHelper::drawQuad(uint32_t textureName, const Vector2& position, float angle, const Vector2& size,
                          const Rect& uvRect, uint32_t /*wrapU*/, uint32_t /*wrapV*/, const Color& color, bool /*flag*/)
{
    const float u = uvRect.position.x, v = uvRect.position.y, w = uvRect.size.x, h = uvRect.size.y;
    // Follows the corner order of mVerts, so the corners at y = -0.5 get v + h. A rect at (0.25,
    // 0.5) of size (0.5, 0.25) gives u from 0.25 to 0.75 and v from 0.5 to 0.75.
    const float coords[8] = {u, v + h, u + w, v + h, u, v, u + w, v};
    for (int i = 0; i < 8; ++i)
        mCustomTexCoords[i] = coords[i];
    _setColors(color);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(textureName);
    glTexCoordPointer(2, GL_FLOAT, 8, mCustomTexCoords);
    GraphicsGL::enableTextureClientState();
    glVertexPointer(2, GL_FLOAT, 8, mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, mColors);
    GraphicsGL::enableColorClientState();
    _drawTransformed(position, angle, size);
}

void QuadHelper::drawQuad(uint32_t textureName, const Vector2& position, float angle, const Vector2& size,
                          const Rect& uvRect, const Color& color)
{
    drawQuad(textureName, position, angle, size, uvRect, 0, 0, color, false);
}

void QuadHelper::drawQuadColored(const Vector2& position, float angle, const Vector2& size, const Color& color)
{
    _setColors(color);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::disableTextureClientState();
    glVertexPointer(2, GL_FLOAT, 8, mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, mColors);
    GraphicsGL::enableColorClientState();
    _drawTransformed(position, angle, size);
}

} // namespace Orvel
