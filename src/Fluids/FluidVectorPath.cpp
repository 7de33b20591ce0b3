#include "Fluids/FluidVectorPath.h"

#include <initializer_list>

namespace Dadez::FluidVectorPaths
{

namespace
{

bool processorHas(FluidVectorPath path)
{
#if defined(__x86_64__) || defined(__i386__)
    switch (path)
    {
    case FluidVectorPath::Scalar:
    case FluidVectorPath::Sse2:
        return true;
    // Every instruction set the path's kernels are built with.
    case FluidVectorPath::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case FluidVectorPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
            && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("popcnt");
    }
    return false;
#else
    // Without x86 the four-lane path is the compiler's portable vectors.
    return path == FluidVectorPath::Scalar || path == FluidVectorPath::Sse2;
#endif
}

// Ranked by speed on the dam break rather than by width: the AVX-512 build of the eight-lane
// kernels has not been measured faster than the AVX2 one, so it is chosen only on a processor
// with AVX-512 and no AVX2.
FluidVectorPath detect()
{
    for (FluidVectorPath path : {FluidVectorPath::Avx2, FluidVectorPath::Avx512, FluidVectorPath::Sse2})
        if (processorHas(path))
            return path;
    return FluidVectorPath::Scalar;
}

} // namespace

bool supported(FluidVectorPath path)
{
    return processorHas(path);
}

FluidVectorPath best()
{
    static const FluidVectorPath fastest = detect();
    return fastest;
}

const char* name(FluidVectorPath path)
{
    switch (path)
    {
    case FluidVectorPath::Scalar:
        return "scalar";
    case FluidVectorPath::Sse2:
        return "sse2";
    case FluidVectorPath::Avx2:
        return "avx2";
    case FluidVectorPath::Avx512:
        return "avx512";
    }
    return "unknown";
}

} // namespace Dadez::FluidVectorPaths
