// The solver's record of one fluid: its tuning copy, its particle pool and its vertex buffer.
// GL objects are made lazily on the main thread at the first draw (vertex-array objects are never
// shared between contexts), never when the record is built.
#pragma once

#include <vector>

#include "Data/DadezConstants.h"
#include "Fluids/FluidParticleSet.h"
#include "Fluids/FluidVertex.h"

namespace Dadez
{

class Fluid
{
public:
    Fluid();
    Fluid(const Fluid& other);
    Fluid& operator=(const Fluid&) = delete;
    // Deletes the vertex array and buffer when they exist.
    ~Fluid();

    // Sizes the client array for particlesPerFluid x 10 vertices (zeroed); no GL call.
    void initVertexArray(int particlesPerFluid);
    // Creates the buffer and the vertex-array object in the current context (main thread only),
    // sizes the buffer and records the three attribute pointers. Nothing when they exist.
    void initVertexBuffer();
    // Forgets the GL names without deleting them (their context is gone).
    void forgetVertexBuffer();
    bool hasVertexBuffer() const { return mVertexBuffer != 0; }

    DadezConstants::FluidDescription mDescription;
    FluidParticleSet mParticleSet;
    unsigned int mVertexArray = 0;
    unsigned int mVertexBuffer = 0;
    int mVertexCapacity = 0;
    std::vector<PositionTextureColorVert2D> mVertices;
    int mVertexBufferSize = 0;
    int mVertexCount = 0;
};

} // namespace Dadez
