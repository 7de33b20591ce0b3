/*
 * Draws a filled pie slice from a shared static table of triangles around the unit circle. A draw
 * call rebuilds the table in the wanted colour, trims it to the sweep and lets the modelview
 * matrix place, turn and size it, so calls must not overlap on two threads.
 */
#include "Graphics/CircleHelper.h"

#include "Graphics/GraphicsGL.h"

#include <GLES/gl.h>

#include <cmath>

namespace Orvel
{

float CircleHelper::mVerts[kTriangles * 3 * 2];
uint8_t CircleHelper::mVertColors[kTriangles * 3 * 4];

// Angle 0 points along +y and angles grow towards -x. The full rebuild also undoes the edge that
// _prepareSweep moved in the previous draw.
void CircleHelper::_resetVerts(const Color& color)
{
    const double step = 2.0 * M_PI / kTriangles;
    for (int i = 0; i < kTriangles; ++i)
    {
        float* t = mVerts + i * 6;
        t[0] = 0.0f;
        t[1] = 0.0f;
        t[2] = float(-std::sin(i * step));
        t[3] = float(std::cos(i * step));
        t[4] = float(-std::sin((i + 1) * step));
        t[5] = float(std::cos((i + 1) * step));
    }
    for (int v = 0; v < kTriangles * 3; ++v)
    {
        mVertColors[v * 4 + 0] = color.r;
        mVertColors[v * 4 + 1] = color.g;
        mVertColors[v * 4 + 2] = color.b;
        mVertColors[v * 4 + 3] = color.a;
    }
}

// Returns how many triangles to draw. A sweep of 100 degrees is 8.89 segments: eight stay whole
// and the far corner of the ninth is pulled back to 100 degrees, so 9 is returned. At 360 the
// table is used unchanged.
int CircleHelper::_prepareSweep(float sweep)
{
    // The table holds 32 triangles: a sweep outside 0..360 degrees would index past it.
    if (!(sweep >= 0.0f))
        sweep = 0.0f;
    if (sweep > 360.0f)
        sweep = 360.0f;
    const float segments = sweep * float(kTriangles) / 360.0f;
    int k = int(segments);
    if (k < kTriangles)
    {
        const float fraction = segments - float(k);
        const double endAngle = (double(k) * mSegStep + double(mSegStep) * fraction) * M_PI / 180.0;
        float* t = mVerts + k * 6;
        t[4] = float(-std::sin(endAngle));
        t[5] = float(std::cos(endAngle));
        ++k;
    }
    return k;
}

void CircleHelper::drawFilledCircleSegment(const Vector2& centre, float angle, float radius, float sweep, bool upright,
                                           const Color& color)
{
    _resetVerts(color);
    const int k = _prepareSweep(sweep);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    // A texture-coordinate array left enabled by a textured draw would be read for all 96 vertices.
    GraphicsGL::disableTextureClientState();
    glVertexPointer(2, GL_FLOAT, 8, mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, mVertColors);
    GraphicsGL::enableColorClientState();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(centre.x, centre.y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    // A negative y scale mirrors the slice, which reverses the direction of the sweep.
    glScalef(radius, upright ? radius : -radius, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3 * k);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableColorClientState();
    glPopMatrix();
}

} // namespace Orvel
