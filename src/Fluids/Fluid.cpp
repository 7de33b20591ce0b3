/*
 * Holds the vertex storage of one fluid, first as a client array and then as GL objects built from
 * it. initVertexArray() has to run before initVertexBuffer(), which takes its size and first
 * contents from the client array. A GL name of 0 means that the object does not exist, and
 * creation and destruction both go by that.
 */
#include "Fluids/Fluid.h"

#include <cstddef>

#include <GLES/gl.h>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"

namespace Dadez
{

Fluid::Fluid()
{
    mDescription.particleColor = Orvel::Color(0, 0, 0, 255);
    mDescription.particleColor2 = Orvel::Color(0, 0, 0, 255);
}

Fluid::Fluid(const Fluid& other)
    : mDescription(other.mDescription)
    , mParticleSet(other.mParticleSet)
    , mVertexArray(other.mVertexArray)
    , mVertexBuffer(other.mVertexBuffer)
    , mVertexCapacity(other.mVertexCapacity)
    , mVertices(other.mVertices)
    , mVertexBufferSize(other.mVertexBufferSize)
    , mVertexCount(other.mVertexCount)
{
}

Fluid::~Fluid()
{
    if (mVertexArray != 0 && Orvel::glExt().hasVertexArrays())
    {
        const GLuint name = mVertexArray;
        Orvel::glExt().deleteVertexArrays(1, &name);
    }
    if (mVertexBuffer != 0)
    {
        const GLuint name = mVertexBuffer;
        glDeleteBuffers(1, &name);
    }
}

void Fluid::initVertexArray(int particlesPerFluid)
{
    // Ten vertices per particle: 100 particles give room for 1000.
    mVertexCapacity = particlesPerFluid * 10;
    mVertices.assign(static_cast<size_t>(mVertexCapacity), PositionTextureColorVert2D());
    mVertexCount = 0;
}

// After a lost context the old numbers may name other objects in a new one, so they must not reach
// the destructor. Zeroing them also lets initVertexBuffer() create the objects again.
void Fluid::forgetVertexBuffer()
{
    mVertexArray = 0;
    mVertexBuffer = 0;
    mVertexBufferSize = 0;
}

void Fluid::initVertexBuffer()
{
    if (mVertexBuffer != 0)
        return;
    Orvel::GraphicsGL::setActiveTexture(0);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    mVertexBuffer = buffer;
    // Without vertex-array support mVertexArray stays 0 and the pointer setup below is skipped.
    if (Orvel::glExt().hasVertexArrays())
    {
        GLuint array = 0;
        Orvel::glExt().genVertexArrays(1, &array);
        mVertexArray = array;
        Orvel::glExt().bindVertexArray(array);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(static_cast<size_t>(mVertexCapacity) * sizeof(PositionTextureColorVert2D)),
                 mVertices.data(), GL_DYNAMIC_DRAW);
    mVertexBufferSize = mVertexCapacity;
    if (mVertexArray != 0)
    {
        // The vertex array remembers the three attribute pointers into the buffer.
        constexpr GLsizei stride = sizeof(PositionTextureColorVert2D);
        // The pointers refer to the buffer bound at this moment, so it must be bound already, and
        // their last argument is a byte offset into it, not an address.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, x)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, u)));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, r)));
        // Unbound so that later client-state changes do not alter the recorded setup.
        Orvel::glExt().bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace Dadez
