#include "Fluids/FluidPairKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__)
#define FLUID_KERNEL_MOVEMASK 1
#include <immintrin.h>
#else
#define FLUID_KERNEL_MOVEMASK 0
#endif

// The kernels pass the compiler's portable vectors between inlined helpers; their calling
// convention is never seen outside this file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Dadez
{

void FluidSortedParticles::resize(int capacity)
{
    const auto size = static_cast<size_t>(capacity + kPadding);
    for (std::vector<float>* values : {&x, &y, &vx, &vy, &density, &nearDensity, &fx, &fy, &invRadius, &reachSquared,
                                       &bubbleSpeedSquared, &stiffness, &nearStiffness, &twoRestDensity,
                                       &speedSquared, &viscosityMass})
        values->assign(size, 0.0f);
    for (std::vector<int32_t>* values : {&key, &rank, &typeBit, &densityWith, &eventWith, &recordNearWith, &meetsWith})
        values->assign(size, 0);
    fastBefore.assign(size + 1, 0);
}

namespace
{

using FluidPairKernels::FluidConstraintArrays;

constexpr int kBlock = 8;

#define FLUID_KERNEL_INLINE [[gnu::always_inline]] inline

// W floats or ints in one value; W = 1 is plain scalar code.
template <int W>
struct Lanes
{
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int32_t I __attribute__((vector_size(4 * W)));
};

template <class V>
FLUID_KERNEL_INLINE V load(const void* from)
{
    V value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class V>
FLUID_KERNEL_INLINE void store(void* to, V value)
{
    std::memcpy(to, &value, sizeof value);
}

// a where the mask is set, b elsewhere; bitwise, which every instruction set does well. The
// casts are the compiler builtin, never a call: a call would pass wide vectors by the default
// target's convention (unoptimised builds do not inline std::bit_cast).
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F select(typename Lanes<W>::I mask, typename Lanes<W>::F a,
                                                typename Lanes<W>::F b)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    return __builtin_bit_cast(F, (__builtin_bit_cast(I, a) & mask) | (__builtin_bit_cast(I, b) & ~mask));
}

// a where the mask is set, 0 elsewhere.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F keep(typename Lanes<W>::I mask, typename Lanes<W>::F a)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    return __builtin_bit_cast(F, __builtin_bit_cast(I, a) & mask);
}

// The lanes of a mask (each lane all ones or all zeros) as bits, lane 0 lowest.
template <int W>
FLUID_KERNEL_INLINE uint32_t bitsOf(typename Lanes<W>::I mask)
{
    uint32_t bits = 0;
    for (int lane = 0; lane < W; ++lane)
        bits |= (static_cast<uint32_t>(mask[lane]) & 1u) << lane;
    return bits;
}

// gcc on x86 (which builds the optimised game) takes the sign bits in one instruction. The wide
// ones are built for their instruction set and inlined into the kernels of that set; they cannot
// be forced inline, as the kernels are first compiled on their own for the default set.
#if FLUID_KERNEL_MOVEMASK
template <>
FLUID_KERNEL_INLINE uint32_t bitsOf<4>(Lanes<4>::I mask)
{
    return static_cast<uint32_t>(_mm_movemask_ps(__builtin_bit_cast(__m128, mask)));
}
template <>
[[gnu::target("avx2,popcnt")]] inline uint32_t bitsOf<8>(Lanes<8>::I mask)
{
    return static_cast<uint32_t>(_mm256_movemask_ps(__builtin_bit_cast(__m256, mask)));
}
template <>
[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,popcnt")]] inline uint32_t bitsOf<16>(Lanes<16>::I mask)
{
    return static_cast<uint32_t>(_mm512_movepi32_mask(__builtin_bit_cast(__m512i, mask)));
}
#endif

// The sum of the lanes, halves added pairwise: a chain of log2(W) additions rather than W, which
// the particle's next block waits for.
template <int W>
FLUID_KERNEL_INLINE float sumOf(typename Lanes<W>::F values)
{
    if constexpr (W == 1)
        return values[0];
    else
    {
        using Half = typename Lanes<W / 2>::F;
        Half low;
        Half high;
        std::memcpy(&low, &values, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(&values) + sizeof low, sizeof high);
        return sumOf<W / 2>(low + high);
    }
}

// The bit-pattern square-root estimate of FluidMath::fastSqrt, lane by lane.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F fastSqrt(typename Lanes<W>::F squared)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const int32_t one = std::bit_cast<int32_t>(1.0f);
    const I bits = __builtin_bit_cast(I, squared);
    const I root = ((bits - one) >> 1) + one;
    return __builtin_bit_cast(F, root);
}

// q where 0 < q < 1, 1 from 1 up, and +0 elsewhere (a not-a-number included).
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F clampedToUnit(typename Lanes<W>::F q)
{
    using F = typename Lanes<W>::F;
    const F zero = F{} + 0.0f;
    const F one = F{} + 1.0f;
    return keep<W>(q > zero, select<W>(q < one, q, one));
}

// gcc on x86: the same as a maximum with +0 (which takes +0 unless q > 0) and then a minimum
// with 1 (which takes 1 unless below it), one instruction each.
#if FLUID_KERNEL_MOVEMASK
template <>
FLUID_KERNEL_INLINE Lanes<4>::F clampedToUnit<4>(Lanes<4>::F q)
{
    const __m128 positive = _mm_max_ps(__builtin_bit_cast(__m128, q), _mm_setzero_ps());
    return __builtin_bit_cast(Lanes<4>::F, _mm_min_ps(positive, _mm_set1_ps(1.0f)));
}
template <>
[[gnu::target("avx2,popcnt")]] inline Lanes<8>::F clampedToUnit<8>(Lanes<8>::F q)
{
    const __m256 positive = _mm256_max_ps(__builtin_bit_cast(__m256, q), _mm256_setzero_ps());
    return __builtin_bit_cast(Lanes<8>::F, _mm256_min_ps(positive, _mm256_set1_ps(1.0f)));
}
#endif

// q = clamp(1 - distance / h, 0, 1).
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F weightOf(typename Lanes<W>::F distance, typename Lanes<W>::F invRadius)
{
    using F = typename Lanes<W>::F;
    const F one = F{} + 1.0f;
    return clampedToUnit<W>(one - distance * invRadius);
}

template <int W>
struct PairFinder
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;

    FluidSortedParticles& s;
    FluidPairList& out;
    int capacity;
    I iota{};
    FluidPairBlock* blocks = nullptr;
    int blockCount = 0;
    int pairCount = 0;
    F ownDensity{};
    F ownNearDensity{};

    FLUID_KERNEL_INLINE PairFinder(FluidSortedParticles& sorted, FluidPairList& pairs, int limit)
        : s(sorted)
        , out(pairs)
        , capacity(limit)
        , blocks(pairs.blocks.data())
    {
        for (int lane = 0; lane < W; ++lane)
            iota[lane] = lane;
    }

    // Entry i against its two runs, ownFirst..ownEnd-1 and nextFirst..nextEnd-1 (all later in the
    // layout), each in blocks of eight from its first entry: one loop over the blocks of both, so
    // that the loop's end, which no guess foresees, is missed once per particle rather than once
    // per run. False when the pair list would be full. Without `Records` no pair of the particle
    // can record or join, without `Bubbles` none can bubble, and those tests are left out.
    template <bool Records, bool Bubbles>
    FLUID_KERNEL_INLINE bool run(int i, int ownFirst, int ownEnd, int nextFirst, int nextEnd)
    {
        const auto si = static_cast<size_t>(i);
        const F px = F{} + s.x[si];
        const F py = F{} + s.y[si];
        const I keyI = I{} + s.key[si];
        const F reachI = F{} + s.reachSquared[si];
        const F invRadiusI = F{} + s.invRadius[si];
        const F bubbleI = F{} + s.bubbleSpeedSquared[si];
        const F speedI = F{} + s.speedSquared[si];
        const F vxI = F{} + s.vx[si];
        const F vyI = F{} + s.vy[si];
        const I densityWith = I{} + s.densityWith[si];
        const I eventWith = I{} + s.eventWith[si];
        const I recordNearWith = I{} + s.recordNearWith[si];
        const F recordDistance = F{} + s.recordDistance;
        const I meetsWith = I{} + s.meetsWith[si];
        const I zeroI = I{};
        const int ownBlocks = (ownEnd - ownFirst + kBlock - 1) / kBlock;
        const int blocksOfBoth = ownBlocks + (nextEnd - nextFirst + kBlock - 1) / kBlock;
        for (int walked = 0; walked < blocksOfBoth; ++walked)
        {
            const bool own = walked < ownBlocks;
            const int block = own ? ownFirst + walked * kBlock : nextFirst + (walked - ownBlocks) * kBlock;
            const int end = own ? ownEnd : nextEnd;
            const I endLanes = I{} + end;
            uint32_t densityBits = 0;
            uint32_t eventBits = 0;
            for (int sub = 0; sub < kBlock && block + sub < end; sub += W)
            {
                const int j = block + sub;
                const auto sj = static_cast<size_t>(j);
                const F dx = load<F>(&s.x[sj]) - px;
                const F dy = load<F>(&s.y[sj]) - py;
                const F r2 = dx * dx + dy * dy;
                const I ownsI = keyI < load<I>(&s.key[sj]);
                const F reach = select<W>(ownsI, reachI, load<F>(&s.reachSquared[sj]));
                const I within = (r2 < reach) & ((iota + j) < endLanes);
                const I typeBit = load<I>(&s.typeBit[sj]);
                const I density = within & ((typeBit & densityWith) != zeroI);
                const F distance = fastSqrt<W>(r2);
                // No branch on whether a lane pairs: which do is as good as random, and a missed
                // guess costs more than the arithmetic of lanes that add nothing.
                densityBits |= bitsOf<W>(density) << sub;
                if constexpr (Records || Bubbles)
                {
                    // The fluid records with it (near enough), or meets it and the pair is fast
                    // (typeBit is a single bit and fast all ones or none).
                    I event = zeroI;
                    if constexpr (Records)
                    {
                        // A record of these two fluids needs the pair within the record distance
                        // (the same estimate of the distance the replay compares).
                        const I recordTooFar
                            = ((typeBit & recordNearWith) != zeroI) & (distance >= recordDistance);
                        event = ((typeBit & eventWith) != zeroI) & ~recordTooFar;
                    }
                    if constexpr (Bubbles)
                    {
                        const F bubbleSpeed = select<W>(ownsI, bubbleI, load<F>(&s.bubbleSpeedSquared[sj]));
                        // A bubble needs one of the two fast and the two not moving the same way.
                        const I fast = ((speedI > bubbleSpeed) | (load<F>(&s.speedSquared[sj]) > bubbleSpeed))
                            & ((vxI * load<F>(&s.vx[sj]) + vyI * load<F>(&s.vy[sj])) <= F{});
                        event |= (typeBit & meetsWith & fast) != zeroI;
                    }
                    eventBits |= bitsOf<W>(within & event) << sub;
                }
                const F invRadius = select<W>(ownsI, invRadiusI, load<F>(&s.invRadius[sj]));
                const F q = weightOf<W>(distance, invRadius);
                const F q2 = keep<W>(density, q * q);
                const F q3 = q2 * q;
                store(&s.density[sj], load<F>(&s.density[sj]) + q2);
                store(&s.nearDensity[sj], load<F>(&s.nearDensity[sj]) + q3);
                ownDensity += q2;
                ownNearDensity += q3;
            }
            // Written whether or not it has pairs (the list has room: it holds fewer blocks than
            // pairs), kept only when it has: which blocks do is as good as random.
            pairCount += std::popcount(densityBits);
            if (pairCount >= capacity)
                return false;
            blocks[blockCount] = {i, block, densityBits};
            blockCount += static_cast<int>(densityBits != 0);
            while (eventBits != 0)
            {
                const int j = block + std::countr_zero(eventBits);
                eventBits &= eventBits - 1;
                const bool ownsI = s.key[si] < s.key[static_cast<size_t>(j)];
                const int owner = ownsI ? i : j;
                const int neighbor = ownsI ? j : i;
                out.events.push_back(
                    {FluidPairEvent::orderOf(s.key[static_cast<size_t>(owner)], s.rank[static_cast<size_t>(neighbor)]),
                     owner, 0});
            }
        }
        return true;
    }

    // The first entry from `from` (at most `end`) that does not pass `test`. A run's end moves
    // about one entry per particle, by a count as good as random: the first steps are taken
    // without a branch on the test, and the loop after them rarely runs.
    template <class Test>
    FLUID_KERNEL_INLINE static int advancedWhile(int from, int end, Test test)
    {
        for (int step = 0; step < 2; ++step)
            from += static_cast<int>(from < end && test(from));
        while (from < end && test(from))
            ++from;
        return from;
    }

    // Counts the entries first..end-1 faster than `slowest` into s.fastBefore (the count before
    // `first` is already there).
    FLUID_KERNEL_INLINE void countFast(int first, int end, float slowest)
    {
        int32_t* const fastBefore = s.fastBefore.data();
        const float* const speedSquared = s.speedSquared.data();
        int32_t fast = fastBefore[first];
        for (int e = first; e < end; ++e)
        {
            fast += static_cast<int32_t>(speedSquared[e] > slowest);
            fastBefore[e + 1] = fast;
        }
    }

    // How many entries of first..end-1 are faster than the slowest bubble speed.
    FLUID_KERNEL_INLINE int32_t fastIn(int first, int end) const
    {
        return s.fastBefore[static_cast<size_t>(end)] - s.fastBefore[static_cast<size_t>(first)];
    }

    // Each column of the layout is ordered by height, top first. A particle meets the later
    // particles of its own column down to one reach below it, and those of the next column from
    // one reach above it to one reach below: two contiguous runs whose ends only move forward as
    // the particle moves down its column.
    FLUID_KERNEL_INLINE bool findAll(const FluidLayoutGrid& grid)
    {
        const float reach = grid.maxReach;
        const int rows = grid.rows;
        const float slowest = grid.slowestBubbleSpeedSquared;
        s.fastBefore[0] = 0;
        countFast(0, grid.cellStart[rows], slowest);
        for (int column = 0; column < grid.columns; ++column)
        {
            const int columnFirst = grid.cellStart[column * rows];
            const int columnEnd = grid.cellStart[(column + 1) * rows];
            const bool hasNext = column + 1 < grid.columns;
            const int nextEnd = hasNext ? grid.cellStart[(column + 2) * rows] : columnEnd;
            countFast(columnEnd, nextEnd, slowest);
            const float right = grid.originX + static_cast<float>(column + 1) * grid.cellSize;
            int ownEnd = columnFirst;
            int nextFirst = columnEnd;
            int nextLast = columnEnd;
            for (int i = columnFirst; i < columnEnd; ++i)
            {
                const auto si = static_cast<size_t>(i);
                const float px = s.x[si];
                const float py = s.y[si];
                const float low = py - reach;
                const float high = py + reach;
                ownEnd = advancedWhile(ownEnd, columnEnd, [&](int e) { return s.y[static_cast<size_t>(e)] >= low; });
                ownDensity = F{};
                ownNearDensity = F{};
                const bool meetsNext = hasNext && right - px < reach;
                if (meetsNext)
                {
                    nextFirst = advancedWhile(nextFirst, nextEnd, [&](int e) { return s.y[static_cast<size_t>(e)] > high; });
                    nextLast = std::max(nextLast, nextFirst);
                    nextLast = advancedWhile(nextLast, nextEnd, [&](int e) { return s.y[static_cast<size_t>(e)] >= low; });
                }
                const int first = meetsNext ? nextFirst : 0;
                const int last = meetsNext ? nextLast : 0;
                // A pair makes an event only with a fluid it records or joins with, or by a bubble
                // of its owner's fluid, which needs one of the two faster than the slowest bubble
                // speed: the particle or an entry of its runs (the pair's owner is the one of
                // lower key, of either fluid).
                const bool fastAround = (fastIn(i, ownEnd) | fastIn(first, last)) != 0;
                const int32_t bubbleFluids = fastAround ? grid.bubbleFluids : 0;
                const bool records = s.eventWith[si] != 0;
                const bool bubbles = (s.meetsWith[si] & bubbleFluids) != 0;
                const bool searched = records
                    ? (bubbles ? run<true, true>(i, i + 1, ownEnd, first, last)
                               : run<true, false>(i, i + 1, ownEnd, first, last))
                    : (bubbles ? run<false, true>(i, i + 1, ownEnd, first, last)
                               : run<false, false>(i, i + 1, ownEnd, first, last));
                if (!searched)
                    return false;
                s.density[si] += sumOf<W>(ownDensity);
                s.nearDensity[si] += sumOf<W>(ownNearDensity);
            }
        }
        out.blockCount = blockCount;
        out.pairCount = pairCount;
        return true;
    }
};

template <int W>
FLUID_KERNEL_INLINE bool findPairsOn(FluidSortedParticles& sorted, const FluidLayoutGrid& grid, FluidPairList& pairs,
                                     int capacity)
{
    PairFinder<W> finder(sorted, pairs, capacity);
    return finder.findAll(grid);
}

// The pressure pass and the constraint visit the block list as four interleaved streams (the
// first block of each quarter, then the second of each, and so on). Consecutive blocks of the
// list share most of their entries: visited one after the other, each would read the entries
// the previous one has just written at another offset, which the processor serves only once
// the write has reached the cache. Blocks a quarter of the list apart share none.
constexpr int kStreams = 4;

FLUID_KERNEL_INLINE int streamLengthOf(int blockCount)
{
    return (blockCount + kStreams - 1) / kStreams;
}

FLUID_KERNEL_INLINE int blockOfVisit(int visit, int streamLength)
{
    return (visit % kStreams) * streamLength + visit / kStreams;
}

template <int W>
FLUID_KERNEL_INLINE void applyForcesOn(FluidSortedParticles& s, const FluidPairList& pairs, float halfOverDt)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    I laneBit{};
    for (int lane = 0; lane < W; ++lane)
        laneBit[lane] = 1 << lane;
    const uint32_t subMask = W == 32 ? 0xffffffffu : (1u << W) - 1u;
    const F zero = F{};
    const F half = F{} + 0.5f;
    const F one = F{} + 1.0f;
    const F tiny = F{} + 1e-8f;
    const I zeroI = I{};
    const int streamLength = streamLengthOf(pairs.blockCount);
    for (int visit = 0; visit < kStreams * streamLength; ++visit)
    {
        const int b = blockOfVisit(visit, streamLength);
        if (b >= pairs.blockCount)
            continue;
        const FluidPairBlock& block = pairs.blocks[static_cast<size_t>(b)];
        const auto si = static_cast<size_t>(block.i);
        const F px = F{} + s.x[si];
        const F py = F{} + s.y[si];
        const F vxI = F{} + s.vx[si];
        const F vyI = F{} + s.vy[si];
        const F densityI = F{} + s.density[si];
        const F nearI = F{} + s.nearDensity[si];
        const I keyI = I{} + s.key[si];
        const F invRadiusI = F{} + s.invRadius[si];
        const F stiffnessI = F{} + s.stiffness[si];
        const F nearStiffnessI = F{} + s.nearStiffness[si];
        const F twoRestI = F{} + s.twoRestDensity[si];
        const F viscosityI = F{} + s.viscosityMass[si] * halfOverDt;
        F forceX{};
        F forceY{};
        for (int sub = 0; sub < kBlock; sub += W)
        {
            const uint32_t lanes = (block.mask >> sub) & subMask;
            // Narrow paths skip empty parts of a block; wide ones do not branch on them, a
            // missed guess costing more than the lanes' arithmetic.
            if (W < 8 && lanes == 0)
                continue;
            const auto sj = static_cast<size_t>(block.first + sub);
            const I on = ((I{} + static_cast<int32_t>(lanes)) & laneBit) != zeroI;
            const F dx = load<F>(&s.x[sj]) - px;
            const F dy = load<F>(&s.y[sj]) - py;
            const F distance = fastSqrt<W>(dx * dx + dy * dy);
            const I apart = distance > tiny;
            const F inverse = one / distance;
            const F nx = select<W>(apart, dx * inverse, dx);
            const F ny = select<W>(apart, dy * inverse, dy);
            const I ownsI = keyI < load<I>(&s.key[sj]);
            const F q = weightOf<W>(distance, select<W>(ownsI, invRadiusI, load<F>(&s.invRadius[sj])));
            const F stiffness = select<W>(ownsI, stiffnessI, load<F>(&s.stiffness[sj]));
            const F nearStiffness = select<W>(ownsI, nearStiffnessI, load<F>(&s.nearStiffness[sj]));
            const F twoRest = select<W>(ownsI, twoRestI, load<F>(&s.twoRestDensity[sj]));
            const F pressure = stiffness * (densityI + load<F>(&s.density[sj]) - twoRest) * q
                + nearStiffness * (nearI + load<F>(&s.nearDensity[sj])) * q * q;
            const F push = half * pressure;
            const F pushX = keep<W>(on, push * nx);
            const F pushY = keep<W>(on, push * ny);
            const F vxJ = load<F>(&s.vx[sj]);
            const F vyJ = load<F>(&s.vy[sj]);
            const I viscous = on & ((vxI * vxJ + vyI * vyJ) > zero);
            const F meanX = (vxI + vxJ) * half;
            const F meanY = (vyI + vyJ) * half;
            const F weightI = q * viscosityI;
            const F weightJ = q * (load<F>(&s.viscosityMass[sj]) * halfOverDt);
            const F dragJX = keep<W>(viscous, (meanX - vxJ) * weightJ);
            const F dragJY = keep<W>(viscous, (meanY - vyJ) * weightJ);
            forceX += keep<W>(viscous, (meanX - vxI) * weightI) - pushX;
            forceY += keep<W>(viscous, (meanY - vyI) * weightI) - pushY;
            store(&s.fx[sj], load<F>(&s.fx[sj]) + pushX + dragJX);
            store(&s.fy[sj], load<F>(&s.fy[sj]) + pushY + dragJY);
        }
        s.fx[si] += sumOf<W>(forceX);
        s.fy[si] += sumOf<W>(forceY);
    }
}

template <int W>
FLUID_KERNEL_INLINE void applyConstraintOn(const FluidConstraintArrays& c, const FluidPairList& pairs,
                                           float resolution)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    I laneBit{};
    for (int lane = 0; lane < W; ++lane)
        laneBit[lane] = 1 << lane;
    const uint32_t subMask = (1u << W) - 1u;
    const F zero = F{};
    const F one = F{} + 1.0f;
    const F tiny = F{} + 1e-8f;
    const F factor = F{} + resolution;
    const I zeroI = I{};
    const I margin = I{} + 10;
    const int streamLength = streamLengthOf(pairs.blockCount);
    for (int visit = 0; visit < kStreams * streamLength; ++visit)
    {
        const int b = blockOfVisit(visit, streamLength);
        if (b >= pairs.blockCount)
            continue;
        const FluidPairBlock& block = pairs.blocks[static_cast<size_t>(b)];
        const auto si = static_cast<size_t>(block.i);
        const float massOfI = c.mass[si];
        if (massOfI < 0.0f)
            continue;
        const F px = F{} + c.x[si];
        const F py = F{} + c.y[si];
        const F halfReachI = F{} + c.halfReach[si];
        const F massI = F{} + massOfI;
        F moveX{};
        F moveY{};
        for (int sub = 0; sub < kBlock; sub += W)
        {
            const uint32_t lanes = (block.mask >> sub) & subMask;
            if (W < 8 && lanes == 0)
                continue;
            const auto sj = static_cast<size_t>(block.first + sub);
            const F massJ = load<F>(&c.mass[sj]);
            const F xj = load<F>(&c.x[sj]);
            const F yj = load<F>(&c.y[sj]);
            const F dx = xj - px;
            const F dy = yj - py;
            const F r2 = dx * dx + dy * dy;
            const F m = halfReachI + load<F>(&c.halfReach[sj]);
            const F massSum = massI + massJ;
            const I act = (((I{} + static_cast<int32_t>(lanes)) & laneBit) != zeroI) & (massJ >= zero)
                & (massSum > zero) & (r2 >= zero) & ((__builtin_bit_cast(I, r2) + margin) < __builtin_bit_cast(I, m * m));
            if (W < 8 && bitsOf<W>(act) == 0)
                continue;
            const F distance = fastSqrt<W>(r2);
            const I apart = distance > tiny;
            const F inverse = one / distance;
            const F nx = select<W>(apart, dx * inverse, dx);
            const F ny = select<W>(apart, dy * inverse, dy);
            // Lanes that do not act may hold anything (a zero distance, padding): their products
            // are dropped, not multiplied by zero.
            const F f = (m - distance) * factor;
            const F shareI = massJ / massSum;
            moveX -= keep<W>(act, nx * (shareI * f));
            moveY -= keep<W>(act, ny * (shareI * f));
            store(&c.x[sj], xj + keep<W>(act, nx * ((one - shareI) * f)));
            store(&c.y[sj], yj + keep<W>(act, ny * ((one - shareI) * f)));
        }
        c.x[si] += sumOf<W>(moveX);
        c.y[si] += sumOf<W>(moveY);
    }
}

bool findScalar(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findPairsOn<1>(s, g, p, c);
}
void forcesScalar(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    applyForcesOn<1>(s, p, h);
}
void constrainScalar(const FluidConstraintArrays& c, const FluidPairList& p, float r)
{
    applyConstraintOn<1>(c, p, r);
}
void constrainSse2(const FluidConstraintArrays& c, const FluidPairList& p, float r)
{
    applyConstraintOn<4>(c, p, r);
}
bool findSse2(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findPairsOn<4>(s, g, p, c);
}
void forcesSse2(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    applyForcesOn<4>(s, p, h);
}
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2,popcnt")]] bool findAvx2(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findPairsOn<8>(s, g, p, c);
}
[[gnu::target("avx2,popcnt")]] void forcesAvx2(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    applyForcesOn<8>(s, p, h);
}
[[gnu::target("avx2,popcnt")]] void constrainAvx2(const FluidConstraintArrays& c, const FluidPairList& p, float r)
{
    applyConstraintOn<8>(c, p, r);
}
[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,popcnt")]] void constrainAvx512(const FluidConstraintArrays& c,
                                                                           const FluidPairList& p, float r)
{
    applyConstraintOn<8>(c, p, r);
}
[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,popcnt")]] bool findAvx512(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findPairsOn<8>(s, g, p, c);
}
[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,popcnt")]] void forcesAvx512(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    applyForcesOn<8>(s, p, h);
}
#else
bool findAvx2(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findSse2(s, g, p, c);
}
void forcesAvx2(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    forcesSse2(s, p, h);
}
bool findAvx512(FluidSortedParticles& s, const FluidLayoutGrid& g, FluidPairList& p, int c)
{
    return findSse2(s, g, p, c);
}
void forcesAvx512(FluidSortedParticles& s, const FluidPairList& p, float h)
{
    forcesSse2(s, p, h);
}
void constrainAvx2(const FluidConstraintArrays& c, const FluidPairList& p, float r)
{
    constrainSse2(c, p, r);
}
void constrainAvx512(const FluidConstraintArrays& c, const FluidPairList& p, float r)
{
    constrainSse2(c, p, r);
}
#endif

} // namespace

namespace FluidPairKernels
{

bool findPairs(FluidVectorPath path, FluidSortedParticles& sorted, const FluidLayoutGrid& grid, FluidPairList& pairs,
               int capacity)
{
    pairs.blockCount = 0;
    pairs.pairCount = 0;
    pairs.events.clear();
    switch (path)
    {
    case FluidVectorPath::Sse2:
        return findSse2(sorted, grid, pairs, capacity);
    case FluidVectorPath::Avx2:
        return findAvx2(sorted, grid, pairs, capacity);
    case FluidVectorPath::Avx512:
        return findAvx512(sorted, grid, pairs, capacity);
    case FluidVectorPath::Scalar:
        break;
    }
    return findScalar(sorted, grid, pairs, capacity);
}

void applyPressureAndViscosity(FluidVectorPath path, FluidSortedParticles& sorted, const FluidPairList& pairs,
                               float halfOverDt)
{
    switch (path)
    {
    case FluidVectorPath::Sse2:
        forcesSse2(sorted, pairs, halfOverDt);
        return;
    case FluidVectorPath::Avx2:
        forcesAvx2(sorted, pairs, halfOverDt);
        return;
    case FluidVectorPath::Avx512:
        forcesAvx512(sorted, pairs, halfOverDt);
        return;
    case FluidVectorPath::Scalar:
        break;
    }
    forcesScalar(sorted, pairs, halfOverDt);
}

void applyConstraint(FluidVectorPath path, const FluidConstraintArrays& arrays, const FluidPairList& pairs,
                     float resolution)
{
    switch (path)
    {
    case FluidVectorPath::Sse2:
        constrainSse2(arrays, pairs, resolution);
        return;
    case FluidVectorPath::Avx2:
        constrainAvx2(arrays, pairs, resolution);
        return;
    case FluidVectorPath::Avx512:
        constrainAvx512(arrays, pairs, resolution);
        return;
    case FluidVectorPath::Scalar:
        break;
    }
    constrainScalar(arrays, pairs, resolution);
}

} // namespace FluidPairKernels

} // namespace Dadez
