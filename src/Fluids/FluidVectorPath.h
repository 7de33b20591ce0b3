// The instruction sets the fluid solver's pair kernels are built for. Every build has the one-lane
// path; x86-64 builds add four lanes (SSE2, the baseline), eight (AVX2) and eight built with the
// AVX-512 instructions, and the fastest the processor runs is chosen once, at the first solver.
// Other processors run four lanes through the compiler's portable vectors, or one.
#pragma once

#include <array>

namespace Dadez
{

enum class FluidVectorPath
{
    Scalar,
    Sse2,
    Avx2,
    Avx512,
};

namespace FluidVectorPaths
{

inline constexpr std::array<FluidVectorPath, 4> kAll{FluidVectorPath::Scalar, FluidVectorPath::Sse2,
                                                     FluidVectorPath::Avx2, FluidVectorPath::Avx512};

// Whether this build and this processor can run the path.
bool supported(FluidVectorPath path);
// The fastest supported path, found once.
FluidVectorPath best();
const char* name(FluidVectorPath path);

} // namespace FluidVectorPaths

} // namespace Dadez
