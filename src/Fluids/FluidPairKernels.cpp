#include "Fluids/FluidPairKernels.h"

#include <algorithm>
#include <array>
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
    for (std::vector<int32_t>* values :
         {&key, &keyAndFluid, &rank, &typeBit, &densityWith, &eventWith, &recordNearWith, &meetsWith})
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
    typedef uint32_t U __attribute__((vector_size(4 * W)));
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

// Integer lanes: a where the mask is set, b elsewhere.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::I selectInt(typename Lanes<W>::I mask, typename Lanes<W>::I a,
                                                   typename Lanes<W>::I b)
{
    return (a & mask) | (b & ~mask);
}

// Writes the lanes of `bits` (lane 0 lowest) one after the other from `to`, in lane order; the
// W entries from `to` may all be written.
template <int W>
FLUID_KERNEL_INLINE void compressStore(int32_t* to, typename Lanes<W>::I values, uint32_t bits)
{
    for (; bits != 0; bits &= bits - 1)
        *to++ = values[std::countr_zero(bits)];
}

// Writes a 64-bit word for each lane of `bits` (lane 0 lowest), `high` above `low`, one after the
// other from `to`, in lane order; the W words from `to` may all be written.
template <int W>
FLUID_KERNEL_INLINE void compressStoreWide(uint64_t* to, typename Lanes<W>::I high, typename Lanes<W>::I low,
                                           uint32_t bits)
{
    for (; bits != 0; bits &= bits - 1)
    {
        const int lane = std::countr_zero(bits);
        *to++ = (static_cast<uint64_t>(static_cast<uint32_t>(high[lane])) << 32) | static_cast<uint32_t>(low[lane]);
    }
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

// For each byte of eight bits: the lanes of its set bits, in order, one byte each.
constexpr std::array<uint64_t, 256> kCompressLanes = []
{
    std::array<uint64_t, 256> table{};
    for (uint32_t bits = 0; bits < 256; ++bits)
    {
        int n = 0;
        for (uint32_t lane = 0; lane < 8; ++lane)
            if (bits & (1u << lane))
                table[bits] |= static_cast<uint64_t>(lane) << (8 * n++);
    }
    return table;
}();

// Eight lanes moved to the front in one permutation, stored whole: no branch on which lanes go.
template <>
[[gnu::target("avx2,popcnt")]] inline void compressStore<8>(int32_t* to, Lanes<8>::I values, uint32_t bits)
{
    const __m256i lanes
        = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kCompressLanes[bits & 0xffu])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_permutevar8x32_epi32(__builtin_bit_cast(__m256i, values), lanes));
}

// The same permutation of both halves, then the halves interleaved into words (lanes 0, 1, 4, 5
// and 2, 3, 6, 7) and the two 128-bit quarters of each put back in order.
template <>
[[gnu::target("avx2,popcnt")]] inline void compressStoreWide<8>(uint64_t* to, Lanes<8>::I high, Lanes<8>::I low,
                                                                uint32_t bits)
{
    const __m256i lanes
        = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kCompressLanes[bits & 0xffu])));
    const __m256i packedHigh = _mm256_permutevar8x32_epi32(__builtin_bit_cast(__m256i, high), lanes);
    const __m256i packedLow = _mm256_permutevar8x32_epi32(__builtin_bit_cast(__m256i, low), lanes);
    const __m256i first = _mm256_unpacklo_epi32(packedLow, packedHigh);
    const __m256i second = _mm256_unpackhi_epi32(packedLow, packedHigh);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4), _mm256_permute2x128_si256(first, second, 0x31));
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

// The sums of the lanes of x and of y, each as sumOf takes it (halves added pairwise), both in
// one vector: the first step puts x's half-sums in the low lanes and y's in the high ones, and
// every later step halves both at once (each addition of sumOf is made on the same two values,
// so the sums are the same bit for bit).
template <int W>
struct LaneSums
{
    float x;
    float y;
};

template <int W>
FLUID_KERNEL_INLINE LaneSums<W> sumsOf(typename Lanes<W>::F x, typename Lanes<W>::F y)
{
    if constexpr (W == 8)
    {
        const auto both = __builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11)
            + __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15);
        const auto quarters = both + __builtin_shufflevector(both, both, 2, 3, 0, 1, 6, 7, 4, 5);
        const auto eighths = quarters + __builtin_shufflevector(quarters, quarters, 1, 0, 3, 2, 5, 4, 7, 6);
        return {eighths[0], eighths[4]};
    }
    else if constexpr (W == 4)
    {
        const auto both = __builtin_shufflevector(x, y, 0, 1, 4, 5) + __builtin_shufflevector(x, y, 2, 3, 6, 7);
        const auto quarters = both + __builtin_shufflevector(both, both, 1, 0, 3, 2);
        return {quarters[0], quarters[2]};
    }
    else
    {
        return {sumOf<W>(x), sumOf<W>(y)};
    }
}

// The owner's sums of a block whose lanes were not started from 0 (W == 8, one part), made as if
// they had been: 0 + lane turns -0 into +0 and leaves every other value, so each addition of the
// tree gives the same value on either lanes up to the sign of a zero result, and adding 0 to the
// sums makes that sign +0, as the tree of lanes started from 0 gives. So the same bits with one
// addition (of both sums at once) instead of one per lane vector, on the chain that ends a block.
template <int W>
FLUID_KERNEL_INLINE LaneSums<W> ownSumsOf(typename Lanes<W>::F x, typename Lanes<W>::F y, typename Lanes<W>::F zero)
{
    if constexpr (W == 8)
    {
        const auto both = __builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11)
            + __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15);
        const auto quarters = both + __builtin_shufflevector(both, both, 2, 3, 0, 1, 6, 7, 4, 5);
        const auto eighths = quarters + __builtin_shufflevector(quarters, quarters, 1, 0, 3, 2, 5, 4, 7, 6) + zero;
        return {eighths[0], eighths[4]};
    }
    else
    {
        return sumsOf<W>(x, y);
    }
}

// The bit-pattern square-root estimate of FluidMath::fastSqrt, lane by lane. Its
// ((bits - one) >> 1) + one is (bits >> 1) + (one >> 1), one being even, for every square
// (a sum of squares is +0 or more, or a not-a-number, so bits - one never overflows): one
// instruction less.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F fastSqrt(typename Lanes<W>::F squared)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    constexpr int32_t one = std::bit_cast<int32_t>(1.0f);
    static_assert(one % 2 == 0);
    const I bits = __builtin_bit_cast(I, squared);
    const I root = (bits >> 1) + (one >> 1);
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

// A value in every lane. `F{} + value` adds 0 in each lane, which turns -0 into +0 and so is
// kept for values that may be -0; a value that never is (a sum of squares begun at +0, a positive
// inverse radius) is copied into the lanes as it is, which takes one load.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F splatOf(const float& value)
{
    typename Lanes<W>::F lanes;
    for (int lane = 0; lane < W; ++lane)
        lanes[lane] = value;
    return lanes;
}

// `value` in every lane, for the search's particle values, which reach the pairs only through
// differences that are squared, products with a distance or speed (+0 or more) and comparisons,
// none of which tells -0 from +0. On eight lanes one broadcast, without the addition of
// F{} + value (which turns -0 into +0 and so must be kept); with fewer lanes the addition measured
// faster (the four-lane search was 3 % slower with the broadcast alone).
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F particleLanesOf(const float& value)
{
    if constexpr (W < 8)
        return typename Lanes<W>::F{} + value;
    else
        return splatOf<W>(value);
}

// Word: the events' words, uint32_t or uint64_t (FluidPairEvents).
template <int W, class Word>
struct PairFinder
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;

    FluidSortedParticles& s;
    FluidPairList& out;
    int capacity;
    I iota{};
    FluidPairBlock* blocks = nullptr;
    int blockCount = 0;
    int pairCount = 0;
    FluidPairBlock* eventBlocks = nullptr;
    int eventBlockCount = 0;
    int eventBlockRoom = 0;

    FLUID_KERNEL_INLINE PairFinder(FluidSortedParticles& sorted, FluidPairList& pairs, int limit)
        : s(sorted)
        , out(pairs)
        , capacity(limit)
        , blocks(pairs.blocks.data())
        , eventBlocks(pairs.events.blocks.data())
        , eventBlockRoom(static_cast<int>(pairs.events.blocks.size()))
    {
        for (int lane = 0; lane < W; ++lane)
            iota[lane] = lane;
    }

    // What a particle's pairs are tested for: nothing (none of them can make an event), a
    // collision bubble alone (events are then rare, and a block without any writes none), a
    // record or clouds-join call, or both.
    enum class Tests
    {
        None,
        Bubbles,
        Records,
        RecordsAndBubbles,
    };
    static constexpr bool testsRecords(Tests tests) { return tests == Tests::Records || tests == Tests::RecordsAndBubbles; }
    static constexpr bool testsBubbles(Tests tests) { return tests == Tests::Bubbles || tests == Tests::RecordsAndBubbles; }

    // Entry i against its two runs, ownFirst..ownEnd-1 and nextFirst..nextEnd-1 (all later in the
    // layout), each in blocks of eight from its first entry: one loop over the blocks of both, so
    // that the loop's end, which no guess foresees, is missed once per particle rather than once
    // per run, and the particle's own densities added. False when the pair list would be full.
    // The event tests `tests` leaves out are those no pair of the particle can pass.
    template <Tests tests>
    FLUID_KERNEL_INLINE bool run(int i, int ownFirst, int ownEnd, int nextFirst, int nextEnd)
    {
        const auto si = static_cast<size_t>(i);
        const F px = particleLanesOf<W>(s.x[si]);
        const F py = particleLanesOf<W>(s.y[si]);
        const I keyI = I{} + s.key[si];
        const F reachI = particleLanesOf<W>(s.reachSquared[si]);
        const F invRadiusI = particleLanesOf<W>(s.invRadius[si]);
        const F bubbleI = particleLanesOf<W>(s.bubbleSpeedSquared[si]);
        const F speedI = particleLanesOf<W>(s.speedSquared[si]);
        const F vxI = particleLanesOf<W>(s.vx[si]);
        const F vyI = particleLanesOf<W>(s.vy[si]);
        const I densityWith = I{} + s.densityWith[si];
        const I eventWith = I{} + s.eventWith[si];
        const I eventFarWith = I{} + (s.eventWith[si] & ~s.recordNearWith[si]);
        const F recordDistance = particleLanesOf<W>(s.recordDistance);
        const I meetsWith = I{} + s.meetsWith[si];
        const I zeroI = I{};
        // The particle's own sums in lanes, in locals: kept in the finder, they were read and
        // written back in memory around every block of the variants that may write events (whose
        // growth is a call that could read them).
        F ownDensity{};
        F ownNearDensity{};
        const int ownBlocks = (ownEnd - ownFirst + kBlock - 1) / kBlock;
        const int blocksOfBoth = ownBlocks + (nextEnd - nextFirst + kBlock - 1) / kBlock;
        if (tests != Tests::None && eventBlockCount + blocksOfBoth > eventBlockRoom)
            growEventBlocks(blocksOfBoth);
        for (int walked = 0; walked < blocksOfBoth; ++walked)
        {
            const bool own = walked < ownBlocks;
            const int block = own ? ownFirst + walked * kBlock : nextFirst + (walked - ownBlocks) * kBlock;
            const int end = own ? ownEnd : nextEnd;
            uint32_t densityBits = 0;
            uint32_t eventBits = 0;
            for (int sub = 0; sub < kBlock && block + sub < end; sub += W)
            {
                const int j = block + sub;
                const auto sj = static_cast<size_t>(j);
                const F dx = load<F>(&s.x[sj]) - px;
                const F dy = load<F>(&s.y[sj]) - py;
                const F r2 = dx * dx + dy * dy;
                const I keyJ = load<I>(&s.key[sj]);
                const I ownsI = keyI < keyJ;
                const F reach = select<W>(ownsI, reachI, load<F>(&s.reachSquared[sj]));
                // The lanes before the run's end: lane < end - j, one broadcast of the count
                // left (lane numbers against a broadcast end took a broadcast and an addition
                // more per vector).
                const I within = (r2 < reach) & (iota < I{} + (end - j));
                const I typeBit = load<I>(&s.typeBit[sj]);
                const I density = within & ((typeBit & densityWith) != zeroI);
                const F distance = fastSqrt<W>(r2);
                // No branch on whether a lane pairs: which do is as good as random, and a missed
                // guess costs more than the arithmetic of lanes that add nothing.
                densityBits |= bitsOf<W>(density) << sub;
                if constexpr (tests != Tests::None)
                {
                    I event = zeroI;
                    if constexpr (testsRecords(tests))
                    {
                        // A record of these two fluids needs the pair within the record distance
                        // (the same estimate of the distance the replay compares) when the
                        // fluid is one of recordNearWith: beyond it, only the others count.
                        const I recordsWith = selectInt<W>(distance >= recordDistance, eventFarWith, eventWith);
                        event = (typeBit & recordsWith) != zeroI;
                    }
                    if constexpr (testsBubbles(tests))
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
            // The same for the events (room made above): a block is noted whether or not it has
            // any with the record test, whose events are common; only when it has with the
            // bubble test alone, whose events are rare.
            if constexpr (testsRecords(tests))
            {
                eventBlocks[eventBlockCount] = {i, block, eventBits};
                eventBlockCount += static_cast<int>(eventBits != 0);
            }
            else if constexpr (tests == Tests::Bubbles)
            {
                if (eventBits != 0)
                    eventBlocks[eventBlockCount++] = {i, block, eventBits};
            }
        }
        // Both sums in one tree of halves (the same additions as one tree each).
        const LaneSums<W> own = sumsOf<W>(ownDensity, ownNearDensity);
        s.density[si] += own.x;
        s.nearDensity[si] += own.y;
        return true;
    }

    static Word* eventStorage(FluidPairEvents& events)
    {
        if constexpr (sizeof(Word) == sizeof(uint32_t))
            return events.narrowWords.data();
        else
            return events.wideWords.data();
    }

    [[gnu::noinline, gnu::cold]] void growEventBlocks(int more)
    {
        out.events.growBlocks(static_cast<size_t>(more));
        eventBlocks = out.events.blocks.data();
        eventBlockRoom = static_cast<int>(out.events.blocks.size());
    }

    [[gnu::noinline, gnu::cold]] static Word* grownEvents(FluidPairEvents& events)
    {
        events.grow(kBlock);
        return eventStorage(events);
    }

    // The events of the noted blocks, in their order, each lane's in lane order: one word each,
    // the owner's key (the lower key) above the neighbour's rank. The count, the room and the
    // arrays in locals, which no store here can reach.
    FLUID_KERNEL_INLINE void makeEventWords() const
    {
        constexpr uint32_t subMask = (1u << W) - 1u;
        FluidPairEvents& events = out.events;
        const FluidPairBlock* const noted = events.blocks.data();
        const int notedCount = eventBlockCount;
        const int32_t* const keys = s.key.data();
        const int32_t* const ranks = s.rank.data();
        Word* words = eventStorage(events);
        int room = static_cast<int>(events.room());
        int count = 0;
        for (int b = 0; b < notedCount; ++b)
        {
            const FluidPairBlock block = noted[b];
            if (count + kBlock > room)
            {
                words = grownEvents(events);
                room = static_cast<int>(events.room());
            }
            const auto si = static_cast<size_t>(block.i);
            const I keyI = I{} + keys[si];
            const I rankI = I{} + ranks[si];
            for (int sub = 0; sub < kBlock; sub += W)
            {
                const uint32_t bits = (block.mask >> sub) & subMask;
                if (W < kBlock && bits == 0)
                    continue;
                const auto sj = static_cast<size_t>(block.first + sub);
                const I keyJ = load<I>(&keys[sj]);
                const I ownsI = keyI < keyJ;
                const I ownerKeys = selectInt<W>(ownsI, keyI, keyJ);
                const I neighborRanks = selectInt<W>(ownsI, load<I>(&ranks[sj]), rankI);
                if constexpr (sizeof(Word) == sizeof(uint32_t))
                {
                    const I made = __builtin_bit_cast(I, __builtin_bit_cast(U, ownerKeys) << 16) | neighborRanks;
                    compressStore<W>(reinterpret_cast<int32_t*>(words + count), made, bits);
                }
                else
                    compressStoreWide<W>(words + count, ownerKeys, neighborRanks, bits);
                count += std::popcount(bits);
            }
        }
        events.count = count;
    }

    // Which heights a run's end moves past: those at or above its bound, or those above it.
    enum class Passes
    {
        AtOrAbove,
        Above,
    };

    // The lanes of `heights` that pass against `bound`, as a mask. The comparison is chosen here
    // rather than passed in as a function: a lambda is built for the default instruction set and,
    // in an unoptimised build, called, and a wide vector crossing that call takes the default
    // set's convention on one side and the kernel's on the other (an eight-lane mask comes back
    // in two halves where the caller reads one register).
    template <Passes passes>
    FLUID_KERNEL_INLINE static I passing(F heights, F bound)
    {
        if constexpr (passes == Passes::AtOrAbove)
            return heights >= bound;
        else
            return heights > bound;
    }

    // Whether entry e's height passes against `bound`, on the one-lane path.
    template <Passes passes>
    FLUID_KERNEL_INLINE bool passesAt(int e, F bound) const
    {
        return passing<passes>(F{} + s.y[static_cast<size_t>(e)], bound)[0] != 0;
    }

    // The first entry from `from` (at most `end`) whose height does not pass against `bound`
    // (all lanes the same). A run's end moves about one entry per particle, by a count as good as
    // random, and each particle's ends wait on the last one's: the heights are compared W at a
    // time and the end moved past the leading lanes that pass, so that the count is no branch and
    // the loop rarely runs twice (the heights read from `end` on, of the next column or the
    // padding past the last entry, are masked). With one lane the first two steps are taken
    // without a branch on the comparison instead.
    template <Passes passes>
    FLUID_KERNEL_INLINE int advancedWhile(int from, int end, F bound) const
    {
        if constexpr (W == 1)
        {
            for (int step = 0; step < 2; ++step)
                from += static_cast<int>(from < end && passesAt<passes>(from, bound));
            while (from < end && passesAt<passes>(from, bound))
                ++from;
            return from;
        }
        const I endLanes = I{} + end;
        for (;;)
        {
            const F heights = load<F>(&s.y[static_cast<size_t>(from)]);
            const uint32_t passed = bitsOf<W>(passing<passes>(heights, bound) & ((iota + from) < endLanes));
            const int count = std::countr_one(passed);
            from += count;
            if (count < W)
                return from;
        }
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
                const F lowLanes = particleLanesOf<W>(low);
                const F highLanes = particleLanesOf<W>(high);
                ownEnd = advancedWhile<Passes::AtOrAbove>(ownEnd, columnEnd, lowLanes);
                const bool meetsNext = hasNext && right - px < reach;
                if (meetsNext)
                {
                    nextFirst = advancedWhile<Passes::Above>(nextFirst, nextEnd, highLanes);
                    nextLast = std::max(nextLast, nextFirst);
                    nextLast = advancedWhile<Passes::AtOrAbove>(nextLast, nextEnd, lowLanes);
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
                bool found = false;
                if (records)
                    found = bubbles ? run<Tests::RecordsAndBubbles>(i, i + 1, ownEnd, first, last)
                                    : run<Tests::Records>(i, i + 1, ownEnd, first, last);
                else
                    found = bubbles ? run<Tests::Bubbles>(i, i + 1, ownEnd, first, last)
                                    : run<Tests::None>(i, i + 1, ownEnd, first, last);
                if (!found)
                    return false;
            }
        }
        out.blockCount = blockCount;
        out.pairCount = pairCount;
        out.events.blockCount = eventBlockCount;
        makeEventWords();
        return true;
    }
};

template <int W>
FLUID_KERNEL_INLINE bool findPairsOn(FluidSortedParticles& sorted, const FluidLayoutGrid& grid, FluidPairList& pairs,
                                     int capacity)
{
    if (pairs.events.wide)
    {
        PairFinder<W, uint64_t> finder(sorted, pairs, capacity);
        return finder.findAll(grid);
    }
    PairFinder<W, uint32_t> finder(sorted, pairs, capacity);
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

// Each stream of the pressure pass and the constraint reads its arrays in two places (the
// owner's column and the next), more places than the processor follows on its own once the
// arrays outgrow its second-level cache. On eight lanes, from kPrefetchFromBlocks blocks (some
// 8,000 particles; below, the prefetches only cost their instructions), each stream asks for one
// array's line per block, at its block kPrefetchSteps steps ahead, the arrays taken in turn: a
// line serves some sixteen particles' blocks, so each line is asked for before it is read.
constexpr int kPrefetchFromBlocks = 16384;
constexpr int kPrefetchSteps = 128;

// Asks for the line of `array` (of 4-byte values) that holds the block's last entry.
FLUID_KERNEL_INLINE void prefetchBlockEnd(const char* array, const FluidPairBlock& block)
{
    __builtin_prefetch(array + sizeof(float) * (kBlock - 1) + sizeof(float) * static_cast<size_t>(block.first));
}

// The arrays the pressure pass reads and writes, held apart from the vectors that own them: the
// forces' stores cannot then make the compiler load every array's address again.
struct ForceArrays
{
    const float* __restrict x;
    const float* __restrict y;
    const float* __restrict vx;
    const float* __restrict vy;
    const float* __restrict density;
    const float* __restrict nearDensity;
    const float* __restrict invRadius;
    const float* __restrict stiffness;
    const float* __restrict nearStiffness;
    const float* __restrict twoRestDensity;
    const float* __restrict viscosityMass;
    const int32_t* __restrict keyAndFluid;
    const FluidSortedParticles::FluidLanes* __restrict fluidLanes;
    float* __restrict fx;
    float* __restrict fy;

    explicit ForceArrays(FluidSortedParticles& s)
        : x(s.x.data())
        , y(s.y.data())
        , vx(s.vx.data())
        , vy(s.vy.data())
        , density(s.density.data())
        , nearDensity(s.nearDensity.data())
        , invRadius(s.invRadius.data())
        , stiffness(s.stiffness.data())
        , nearStiffness(s.nearStiffness.data())
        , twoRestDensity(s.twoRestDensity.data())
        , viscosityMass(s.viscosityMass.data())
        , keyAndFluid(s.keyAndFluid.data())
        , fluidLanes(&s.fluidLanes)
        , fx(s.fx.data())
        , fy(s.fy.data())
    {
    }
};

// Lane k: perFluid[index[k] & 7], the value of that lane's fluid.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F lanesOfFluids(const float* perFluid, typename Lanes<W>::I index)
{
    typename Lanes<W>::F values;
    for (int lane = 0; lane < W; ++lane)
        values[lane] = perFluid[index[lane] & 7];
    return values;
}

#if FLUID_KERNEL_MOVEMASK
// One permutation of the eight per-fluid lanes, which reads only the index's low three bits.
template <>
[[gnu::target("avx2,popcnt")]] inline Lanes<8>::F lanesOfFluids<8>(const float* perFluid, Lanes<8>::I index)
{
    return __builtin_bit_cast(Lanes<8>::F, _mm256_permutevar8x32_ps(_mm256_load_ps(perFluid),
                                                                    __builtin_bit_cast(__m256i, index)));
}
#endif

// A neighbour's value of its fluid's stiffness terms. Eight lanes take it from the per-fluid
// lanes by the fluid in its key word (no array read per neighbour); narrower paths load the
// entries' copies (`values`), which hold the same bits.
template <int W, class LanesOf>
FLUID_KERNEL_INLINE typename Lanes<W>::F fluidTermOf(const float* perFluid, typename Lanes<W>::I keyAndFluid,
                                                     LanesOf lanesOf, const float* values)
{
    if constexpr (W == kBlock)
        return lanesOfFluids<W>(perFluid, keyAndFluid);
    else
        return lanesOf(values);
}

// A block's owner's values in every lane.
template <int W>
struct OwnerTerms
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    F x;
    F y;
    F vx;
    F vy;
    F density;
    F nearDensity;
    F invRadius;
    F stiffness;
    F nearStiffness;
    F twoRest;
    F viscosity;
    I keyAndFluid;
};

// value + 0 in every lane (-0 made +0). Eight lanes broadcast the value from memory (a load) and
// add a vector of zeros that the compiler cannot see through (`zeroLanes`): told it is zero, gcc
// adds the zero to the scalar and then broadcasts the sum from a register, two vector operations
// instead of one.
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F plusZeroOf(const float& value, typename Lanes<W>::F zeroLanes)
{
    if constexpr (W == 8)
        return splatOf<W>(value) + zeroLanes;
    else
        return typename Lanes<W>::F{} + value;
}

template <int W>
FLUID_KERNEL_INLINE OwnerTerms<W> ownerTermsOf(const ForceArrays& s, size_t si, typename Lanes<W>::F halfOverDt,
                                               typename Lanes<W>::F zeroLanes)
{
    using I = typename Lanes<W>::I;
    const int32_t keyAndFluid = s.keyAndFluid[si];
    const auto fluid = static_cast<size_t>(keyAndFluid & 7);
    return {plusZeroOf<W>(s.x[si], zeroLanes),
            plusZeroOf<W>(s.y[si], zeroLanes),
            plusZeroOf<W>(s.vx[si], zeroLanes),
            plusZeroOf<W>(s.vy[si], zeroLanes),
            splatOf<W>(s.density[si]),
            splatOf<W>(s.nearDensity[si]),
            splatOf<W>(s.invRadius[si]),
            plusZeroOf<W>(s.fluidLanes->stiffness[fluid], zeroLanes),
            plusZeroOf<W>(s.fluidLanes->nearStiffness[fluid], zeroLanes),
            plusZeroOf<W>(s.fluidLanes->twoRestDensity[fluid], zeroLanes),
            splatOf<W>(s.viscosityMass[si]) * halfOverDt + zeroLanes,
            I{} + keyAndFluid};
}

// One block's pairs: what the owner gains (added to its sums) and what each neighbour gains, the
// push and the drag apart (they are added to the neighbour's force in that order). `lanesOf`
// reads the block's entries of an array.
template <int W>
struct PairForces
{
    using F = typename Lanes<W>::F;
    F pushX;
    F pushY;
    F dragX;
    F dragY;
};

template <int W, class LanesOf>
FLUID_KERNEL_INLINE PairForces<W> pairForcesOf(const ForceArrays& s, const OwnerTerms<W>& o, typename Lanes<W>::I on,
                                               typename Lanes<W>::F halfOverDt, LanesOf lanesOf, typename Lanes<W>::F& forceX,
                                               typename Lanes<W>::F& forceY)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const F zero = F{};
    const F half = F{} + 0.5f;
    const F one = F{} + 1.0f;
    const F tiny = F{} + 1e-8f;
    const F dx = lanesOf(s.x) - o.x;
    const F dy = lanesOf(s.y) - o.y;
    const F distance = fastSqrt<W>(dx * dx + dy * dy);
    const I apart = distance > tiny;
    const F inverse = one / distance;
    const F nx = select<W>(apart, dx * inverse, dx);
    const F ny = select<W>(apart, dy * inverse, dy);
    const I keyAndFluid = __builtin_bit_cast(I, lanesOf(reinterpret_cast<const float*>(s.keyAndFluid)));
    const I ownsI = o.keyAndFluid < keyAndFluid;
    const F q = weightOf<W>(distance, select<W>(ownsI, o.invRadius, lanesOf(s.invRadius)));
    const FluidSortedParticles::FluidLanes& lanes = *s.fluidLanes;
    const F stiffness
        = select<W>(ownsI, o.stiffness, fluidTermOf<W>(lanes.stiffness, keyAndFluid, lanesOf, s.stiffness));
    const F nearStiffness = select<W>(ownsI, o.nearStiffness,
                                      fluidTermOf<W>(lanes.nearStiffness, keyAndFluid, lanesOf, s.nearStiffness));
    const F twoRest
        = select<W>(ownsI, o.twoRest, fluidTermOf<W>(lanes.twoRestDensity, keyAndFluid, lanesOf, s.twoRestDensity));
    const F pressure = stiffness * (o.density + lanesOf(s.density) - twoRest) * q
        + nearStiffness * (o.nearDensity + lanesOf(s.nearDensity)) * q * q;
    const F push = half * pressure;
    const F pushX = keep<W>(on, push * nx);
    const F pushY = keep<W>(on, push * ny);
    const F vxJ = lanesOf(s.vx);
    const F vyJ = lanesOf(s.vy);
    const I viscous = on & ((o.vx * vxJ + o.vy * vyJ) > zero);
    const F meanX = (o.vx + vxJ) * half;
    const F meanY = (o.vy + vyJ) * half;
    const F weightI = q * o.viscosity;
    const F weightJ = q * (lanesOf(s.viscosityMass) * halfOverDt);
    // Eight lanes take the block in one part, and the owner's sums start from its lanes rather
    // than from 0 + lanes: the addition of 0 (which only turns -0 into +0) is made once, on the
    // sums (see ownSumsOf).
    if constexpr (W == kBlock)
    {
        forceX = keep<W>(viscous, (meanX - o.vx) * weightI) - pushX;
        forceY = keep<W>(viscous, (meanY - o.vy) * weightI) - pushY;
    }
    else
    {
        forceX += keep<W>(viscous, (meanX - o.vx) * weightI) - pushX;
        forceY += keep<W>(viscous, (meanY - o.vy) * weightI) - pushY;
    }
    return {pushX, pushY, keep<W>(viscous, (meanX - vxJ) * weightJ), keep<W>(viscous, (meanY - vyJ) * weightJ)};
}

// The lanes of one block's entries from `first`.
template <int W>
struct BlockLanes
{
    size_t first;
    FLUID_KERNEL_INLINE typename Lanes<W>::F operator()(const float* values) const
    {
        return load<typename Lanes<W>::F>(&values[first]);
    }
};

// The pair bits of a block's lanes as lane masks (all ones where the bit is set): one load
// instead of a broadcast, a mask and two comparisons.
template <int W>
struct LaneMaskTable
{
    int32_t masks[1 << W][W];
};

template <int W>
constexpr LaneMaskTable<W> laneMaskTable()
{
    LaneMaskTable<W> table{};
    for (int bits = 0; bits < (1 << W); ++bits)
        for (int lane = 0; lane < W; ++lane)
            table.masks[bits][lane] = (bits >> lane) & 1 ? -1 : 0;
    return table;
}

template <int W>
alignas(64) constexpr LaneMaskTable<W> kLaneMasks = laneMaskTable<W>();

// One block, W lanes at a time. `halfOverDtLanes` is F{} + halfOverDt, made once for the pass.
template <int W>
FLUID_KERNEL_INLINE void applyBlockForces(const ForceArrays& s, const FluidPairBlock& block,
                                          typename Lanes<W>::F halfOverDtLanes, typename Lanes<W>::F zeroLanes)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const uint32_t subMask = (1u << W) - 1u;
    const auto si = static_cast<size_t>(block.i);
    const OwnerTerms<W> owner = ownerTermsOf<W>(s, si, halfOverDtLanes, zeroLanes);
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
        const PairForces<W> f
            = pairForcesOf<W>(s, owner, load<I>(kLaneMasks<W>.masks[lanes]), halfOverDtLanes, BlockLanes<W>{sj},
                              forceX, forceY);
        store(&s.fx[sj], load<F>(&s.fx[sj]) + f.pushX + f.dragX);
        store(&s.fy[sj], load<F>(&s.fy[sj]) + f.pushY + f.dragY);
    }
    const LaneSums<W> own = ownSumsOf<W>(forceX, forceY, zeroLanes);
    s.fx[si] += own.x;
    s.fy[si] += own.y;
}

// The streams walked as the constraint walks them (visit v is block
// (v % kStreams) * streamLength + v / kStreams): one block of each stream per loop step, without
// a bounds test while every stream has one.
template <int W>
FLUID_KERNEL_INLINE void applyForcesOn(FluidSortedParticles& sorted, const FluidPairList& pairs, float halfOverDt)
{
    const ForceArrays s(sorted);
    const FluidPairBlock* const blocks = pairs.blocks.data();
    const int blockCount = pairs.blockCount;
    const int streamLength = streamLengthOf(blockCount);
    static_assert(kStreams == 4);
    const int fullSteps = std::max(0, blockCount - 3 * streamLength);
    const FluidPairBlock* const second = blocks + streamLength;
    const FluidPairBlock* const third = second + streamLength;
    const FluidPairBlock* const fourth = third + streamLength;
    typename Lanes<W>::F h = typename Lanes<W>::F{} + halfOverDt;
    typename Lanes<W>::F zero{};
#if FLUID_KERNEL_MOVEMASK
    // Both opaque to gcc, which would otherwise make each owner's product and sum on one lane and
    // broadcast the result (see plusZeroOf).
    if constexpr (W == 8)
        asm("" : "+x"(zero), "+x"(h));
#endif
    int step = 0;
    if (W == kBlock && blockCount >= kPrefetchFromBlocks)
    {
        const char* const ahead[]
            = {reinterpret_cast<const char*>(s.x),           reinterpret_cast<const char*>(s.y),
               reinterpret_cast<const char*>(s.vx),          reinterpret_cast<const char*>(s.vy),
               reinterpret_cast<const char*>(s.density),     reinterpret_cast<const char*>(s.nearDensity),
               reinterpret_cast<const char*>(s.invRadius),   reinterpret_cast<const char*>(s.viscosityMass),
               reinterpret_cast<const char*>(s.keyAndFluid), reinterpret_cast<const char*>(s.fx),
               reinterpret_cast<const char*>(s.fy)};
        constexpr int kArrays = static_cast<int>(std::size(ahead));
        int array = 0;
        for (; step < fullSteps - kPrefetchSteps; ++step)
        {
            const char* const from = ahead[array];
            const int late = step + kPrefetchSteps;
            prefetchBlockEnd(from, blocks[late]);
            prefetchBlockEnd(from, second[late]);
            prefetchBlockEnd(from, third[late]);
            prefetchBlockEnd(from, fourth[late]);
            array = array == kArrays - 1 ? 0 : array + 1;
            applyBlockForces<W>(s, blocks[step], h, zero);
            applyBlockForces<W>(s, second[step], h, zero);
            applyBlockForces<W>(s, third[step], h, zero);
            applyBlockForces<W>(s, fourth[step], h, zero);
        }
    }
    for (; step < fullSteps; ++step)
    {
        applyBlockForces<W>(s, blocks[step], h, zero);
        applyBlockForces<W>(s, second[step], h, zero);
        applyBlockForces<W>(s, third[step], h, zero);
        applyBlockForces<W>(s, fourth[step], h, zero);
    }
    for (; step < streamLength; ++step)
    {
        applyBlockForces<W>(s, blocks[step], h, zero);
        if (const int b = streamLength + step; b < blockCount)
            applyBlockForces<W>(s, blocks[b], h, zero);
        if (const int b = 2 * streamLength + step; b < blockCount)
            applyBlockForces<W>(s, blocks[b], h, zero);
        if (const int b = 3 * streamLength + step; b < blockCount)
            applyBlockForces<W>(s, blocks[b], h, zero);
    }
}

// A value in every lane, without an addition (which would turn -0 into +0).
template <int W>
FLUID_KERNEL_INLINE typename Lanes<W>::F splat(float value)
{
    typename Lanes<W>::F lanes;
    for (int lane = 0; lane < W; ++lane)
        lanes[lane] = value;
    return lanes;
}

// The sums of the lanes of a and of b, each the tree of halves of sumOf: on eight lanes both
// trees are taken in the same three additions.
template <int W>
FLUID_KERNEL_INLINE void addSumsOf(typename Lanes<W>::F a, typename Lanes<W>::F b, float& toA, float& toB)
{
    if constexpr (W == 8)
    {
        using F = typename Lanes<W>::F;
        const F halves = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11)
            + __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
        const F quarters = halves + __builtin_shufflevector(halves, halves, 2, 3, 2, 3, 6, 7, 6, 7);
        const F sums = quarters + __builtin_shufflevector(quarters, quarters, 1, 1, 1, 1, 5, 5, 5, 5);
        toA += sums[0];
        toB += sums[4];
    }
    else
    {
        toA += sumOf<W>(a);
        toB += sumOf<W>(b);
    }
}

// As addSumsOf of the lanes 0 - a and 0 - b, on eight lanes, from a and b: the tree of the lanes
// 0 - v is 0 - (the tree of the lanes v), bit for bit. (Negation commutes with every rounded
// addition, so the two trees differ at most in the sign of a zero, at any node; 0 - v turns a -0
// into +0 and leaves the rest, so the first tree's zeros are +0, and so is 0 - (a zero).) One
// subtraction, of both sums at once, instead of one per lane vector.
template <int W>
FLUID_KERNEL_INLINE void addNegatedSumsOf(typename Lanes<W>::F a, typename Lanes<W>::F b, float& toA, float& toB)
{
    static_assert(W == 8);
    using F = typename Lanes<W>::F;
    const F halves = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11)
        + __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    const F quarters = halves + __builtin_shufflevector(halves, halves, 2, 3, 2, 3, 6, 7, 6, 7);
    const F sums = F{} - (quarters + __builtin_shufflevector(quarters, quarters, 1, 1, 1, 1, 5, 5, 5, 5));
    toA += sums[0];
    toB += sums[4];
}

// The arrays' addresses as values of their own: the byte-copy stores may write anything a
// pointer reaches, so addresses read through one would be read again after every store.
struct ConstraintPointers
{
    float* x;
    float* y;
    const float* halfReach;
    const float* mass;
};

template <int W>
FLUID_KERNEL_INLINE void constrainBlock(ConstraintPointers c, const FluidPairBlock& block, float resolution)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    constexpr uint32_t subMask = (1u << W) - 1u;
    const F zero = F{};
    const F one = splat<W>(1.0f);
    const F tiny = splat<W>(1e-8f);
    const F factor = splat<W>(resolution);
    const I margin = I{} + 10;
    float* const xs = c.x;
    float* const ys = c.y;
    const float* const masses = c.mass;
    const float* const halfReaches = c.halfReach;
    const auto si = static_cast<size_t>(block.i);
    const float massOfI = masses[si];
    if (massOfI < 0.0f)
        return;
    const F px = splat<W>(xs[si]);
    const F py = splat<W>(ys[si]);
    const F halfReachI = splat<W>(halfReaches[si]);
    const F massI = splat<W>(massOfI);
    F moveX{};
    F moveY{};
    for (int sub = 0; sub < kBlock; sub += W)
    {
        const uint32_t lanes = (block.mask >> sub) & subMask;
        if (W < 8 && lanes == 0)
            continue;
        const auto sj = static_cast<size_t>(block.first + sub);
        const F massJ = load<F>(&masses[sj]);
        const F xj = load<F>(&xs[sj]);
        const F yj = load<F>(&ys[sj]);
        const F dx = xj - px;
        const F dy = yj - py;
        const F r2 = dx * dx + dy * dy;
        const F m = halfReachI + load<F>(&halfReaches[sj]);
        const F massSum = massI + massJ;
        // An entry never moved has mass -infinity, so no sum with it is positive.
        const I act = load<I>(kLaneMasks<W>.masks[lanes]) & (massSum > zero) & (r2 >= zero)
            & ((__builtin_bit_cast(I, r2) + margin) < __builtin_bit_cast(I, m * m));
        if (W < 8 && bitsOf<W>(act) == 0)
            continue;
        const F distance = fastSqrt<W>(r2);
        // The direction, or the offset itself where the two are not apart (times 1, exactly).
        const F inverse = select<W>(distance > tiny, one / distance, one);
        const F nx = dx * inverse;
        const F ny = dy * inverse;
        // Lanes that do not act may hold anything (a zero distance, padding): their products
        // are dropped, not multiplied by zero.
        const F f = (m - distance) * factor;
        const F shareI = massJ / massSum;
        // Eight lanes take the block in one part and keep the particle's corrections as they
        // are, negated once on their sums (see addNegatedSumsOf); narrow paths subtract each part.
        if constexpr (W == kBlock)
        {
            moveX = keep<W>(act, nx * (shareI * f));
            moveY = keep<W>(act, ny * (shareI * f));
        }
        else
        {
            moveX -= keep<W>(act, nx * (shareI * f));
            moveY -= keep<W>(act, ny * (shareI * f));
        }
        store(&xs[sj], xj + keep<W>(act, nx * ((one - shareI) * f)));
        store(&ys[sj], yj + keep<W>(act, ny * ((one - shareI) * f)));
    }
    if constexpr (W == kBlock)
        addNegatedSumsOf<W>(moveX, moveY, xs[si], ys[si]);
    else
        addSumsOf<W>(moveX, moveY, xs[si], ys[si]);
}

template <int W>
FLUID_KERNEL_INLINE void applyConstraintOn(const FluidConstraintArrays& c, const FluidPairList& pairs,
                                           float resolution)
{
    const ConstraintPointers arrays{c.x, c.y, c.halfReach, c.mass};
    const FluidPairBlock* const blocks = pairs.blocks.data();
    const int blockCount = pairs.blockCount;
    const int streamLength = streamLengthOf(blockCount);
    // Visit v is block (v % kStreams) * streamLength + v / kStreams: the streams taken in turn,
    // one block of each. Only the later streams may end early.
    static_assert(kStreams == 4);
    // Every stream has a block at each step before the last one ends: those steps need no test.
    const int fullSteps = std::max(0, blockCount - 3 * streamLength);
    const FluidPairBlock* const second = blocks + streamLength;
    const FluidPairBlock* const third = second + streamLength;
    const FluidPairBlock* const fourth = third + streamLength;
    int step = 0;
    if (W == kBlock && blockCount >= kPrefetchFromBlocks)
    {
        const char* const ahead[]
            = {reinterpret_cast<const char*>(arrays.x), reinterpret_cast<const char*>(arrays.y),
               reinterpret_cast<const char*>(arrays.halfReach), reinterpret_cast<const char*>(arrays.mass)};
        constexpr int kArrays = static_cast<int>(std::size(ahead));
        for (; step < fullSteps - kPrefetchSteps; ++step)
        {
            const char* const from = ahead[step % kArrays];
            const int late = step + kPrefetchSteps;
            prefetchBlockEnd(from, blocks[late]);
            prefetchBlockEnd(from, second[late]);
            prefetchBlockEnd(from, third[late]);
            prefetchBlockEnd(from, fourth[late]);
            constrainBlock<W>(arrays, blocks[step], resolution);
            constrainBlock<W>(arrays, second[step], resolution);
            constrainBlock<W>(arrays, third[step], resolution);
            constrainBlock<W>(arrays, fourth[step], resolution);
        }
    }
    for (; step < fullSteps; ++step)
    {
        constrainBlock<W>(arrays, blocks[step], resolution);
        constrainBlock<W>(arrays, second[step], resolution);
        constrainBlock<W>(arrays, third[step], resolution);
        constrainBlock<W>(arrays, fourth[step], resolution);
    }
    for (; step < streamLength; ++step)
    {
        constrainBlock<W>(arrays, blocks[step], resolution);
        if (const int b = streamLength + step; b < blockCount)
            constrainBlock<W>(arrays, blocks[b], resolution);
        if (const int b = 2 * streamLength + step; b < blockCount)
            constrainBlock<W>(arrays, blocks[b], resolution);
        if (const int b = 3 * streamLength + step; b < blockCount)
            constrainBlock<W>(arrays, blocks[b], resolution);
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

void FluidPairEvents::setSlots(int slots)
{
    wide = slots > kMostNarrowSlots;
    narrowWords.clear();
    wideWords.clear();
    clear();
}

void FluidPairEvents::grow(size_t more)
{
    const size_t size = std::max(2 * room(), room() + more);
    if (wide)
        wideWords.resize(size);
    else
        narrowWords.resize(size);
}

void FluidPairEvents::growBlocks(size_t more)
{
    blocks.resize(std::max(2 * blocks.size(), blocks.size() + more));
}

void FluidPairEvents::add(int32_t key, int32_t rank)
{
    if (static_cast<size_t>(count) == room())
        grow(1);
    if (wide)
        wideWords[static_cast<size_t>(count)] = orderOf(key, rank);
    else
        narrowWords[static_cast<size_t>(count)] = narrowWordOf(key, rank);
    ++count;
}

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

bool readsEntryStiffness(FluidVectorPath path)
{
#if defined(__x86_64__) || defined(__i386__)
    return path == FluidVectorPath::Scalar || path == FluidVectorPath::Sse2;
#else
    (void)path;
    return true; // every path is the four-lane one or the one-lane one
#endif
}

} // namespace FluidPairKernels

} // namespace Dadez
