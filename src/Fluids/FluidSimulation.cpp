#include "Fluids/FluidSimulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Fluids/FluidMath.h"
#include "Fluids/FluidPairKernels.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

namespace Dadez
{

using DadezConstants::FluidDescription;
using DadezConstants::FluidDescriptions;

FluidSimulation::CloudsJoinGate FluidSimulation::sCloudsJoinGate = nullptr;

namespace
{

constexpr int kSteam = DadezConstants::FT_Steam;
constexpr int kCloudWater = DadezConstants::FT_CloudWater;
constexpr int kWater = DadezConstants::FT_Water;
constexpr int kAcidWater = DadezConstants::FT_AcidWater;
constexpr int kCloud = DadezConstants::FT_Cloud;
constexpr float kSteamAndCloudDamping = 0.01f;
constexpr float kPi = 3.14159265f;
// Cells farther than this beyond the interaction radius are skipped without looking at their
// particles; the margin covers rounding in the cell lookup, so no pair within reach is lost.
constexpr float kCellPruneMargin = 0.01f;

bool isValidType(int type)
{
    return type >= 0 && type < DadezConstants::NUM_FLUID_TYPES;
}

// Pairs that record collisions but exert no pressure on each other.
bool isDensityPair(int c, int s)
{
    if (c == kCloudWater)
        return s != kAcidWater && s != kCloud;
    if (c == kWater || c == kAcidWater)
        return s != kCloud;
    return true;
}

// The fluid of a sorted entry from its bit (1 << fluid).
int fluidOfBit(int32_t bit)
{
    return std::min(std::countr_zero(static_cast<uint32_t>(bit)), DadezConstants::NUM_FLUID_TYPES - 1);
}

#if defined(__SSE2__)
// Four rows of four values (each 16-byte aligned) turned into four columns: column c holds the
// c-th value of each row. The layout copy stores four entries' values this way, one store per
// array instead of four.
struct FourColumns
{
    __m128 c0;
    __m128 c1;
    __m128 c2;
    __m128 c3;
};

FourColumns columnsOfRows(const float* r0, const float* r1, const float* r2, const float* r3)
{
    FourColumns columns{_mm_load_ps(r0), _mm_load_ps(r1), _mm_load_ps(r2), _mm_load_ps(r3)};
    _MM_TRANSPOSE4_PS(columns.c0, columns.c1, columns.c2, columns.c3);
    return columns;
}

// The columns stored at `at` of four arrays (the bits as they are, whatever the arrays' type).
template <typename T>
void storeColumns(const FourColumns& columns, size_t at, T* a0, T* a1, T* a2, T* a3)
{
    static_assert(sizeof(T) == sizeof(float));
    _mm_storeu_ps(reinterpret_cast<float*>(a0 + at), columns.c0);
    _mm_storeu_ps(reinterpret_cast<float*>(a1 + at), columns.c1);
    _mm_storeu_ps(reinterpret_cast<float*>(a2 + at), columns.c2);
    _mm_storeu_ps(reinterpret_cast<float*>(a3 + at), columns.c3);
}
#endif

// Four lanes at once where SSE2 is there on a 64-bit target (two lanes read per 64-bit move).
#if defined(__SSE2__) && defined(__x86_64__)
#define FLUID_CELLS_SSE2 1
#else
#define FLUID_CELLS_SSE2 0
#endif

// The 4-unit cell and the fine cell of a position, each coordinate clamped into its grid as
// FluidBinningGrid::clampedCell clamps it (both grids share the origin).
class CellsOfPositions
{
public:
    struct Cells
    {
        int cell;
        int fine;
    };

    CellsOfPositions(const FluidBinningGrid& grid, float fineScale, int fineColumns, int fineRows)
        : mColumns(grid.columns())
        , mFineRows(fineRows)
#if !FLUID_CELLS_SSE2
        , mOriginX(grid.origin().x)
        , mOriginY(grid.origin().y)
        , mScale(grid.invCellSize())
        , mFineScale(fineScale)
        , mRows(grid.rows())
        , mFineColumns(fineColumns)
#endif
    {
#if FLUID_CELLS_SSE2
        // Lanes: column, row, fine column, fine row. A row is (originY - y) x scale, which is
        // (y - originY) x -scale bit for bit (a difference and a product change sign exactly;
        // a zero's sign is lost in the clamp).
        mOrigin = _mm_setr_ps(grid.origin().x, grid.origin().y, grid.origin().x, grid.origin().y);
        mScale = _mm_setr_ps(grid.invCellSize(), -grid.invCellSize(), fineScale, -fineScale);
        // The last cell of each axis (exact in float for any grid under 2^24 cells a side).
        mLast = _mm_setr_ps(static_cast<float>(grid.columns() - 1), static_cast<float>(grid.rows() - 1),
                            static_cast<float>(fineColumns - 1), static_cast<float>(fineRows - 1));
#endif
    }

    // FluidParticle::hasFiniteMotion in two lanes' sums: each difference v - v is 0, or NaN for
    // a value that is not finite, and a NaN in either sum marks its lane.
    static bool finiteMotion(const FluidParticle& p)
    {
#if FLUID_CELLS_SSE2
        const __m128 zero = _mm_setzero_ps();
        const __m128 positions = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.mPos)),
                                              reinterpret_cast<const __m64*>(&p.mOldPos));
        const __m128 velocity = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.mVelocity));
        const __m128 sums = _mm_add_ps(_mm_sub_ps(positions, positions), _mm_sub_ps(velocity, velocity));
        return _mm_movemask_ps(_mm_cmpunord_ps(sums, sums)) == 0;
#else
        return p.hasFiniteMotion();
#endif
    }

    Cells of(const Orvel::Vector2& position) const
    {
#if FLUID_CELLS_SSE2
        // The four coordinates at once: below 0 or NaN gives 0 (max takes its second operand
        // for a NaN), from the grid's end on the last cell, else the value truncated, as
        // clampedCell gives.
        const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&position));
        const __m128 scaled = _mm_mul_ps(_mm_sub_ps(_mm_movelh_ps(xy, xy), mOrigin), mScale);
        const __m128i cells = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), mLast));
        const auto grid = static_cast<uint64_t>(_mm_cvtsi128_si64(cells));
        const auto fine = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(cells, cells)));
        return {static_cast<int>(static_cast<uint32_t>(grid)) + static_cast<int>(grid >> 32) * mColumns,
                static_cast<int>(fine >> 32) + static_cast<int>(static_cast<uint32_t>(fine)) * mFineRows};
#else
        const int column = FluidBinningGrid::clampedCell((position.x - mOriginX) * mScale, mColumns);
        const int row = FluidBinningGrid::clampedCell((mOriginY - position.y) * mScale, mRows);
        const int fineColumn = FluidBinningGrid::clampedCell((position.x - mOriginX) * mFineScale, mFineColumns);
        const int fineRow = FluidBinningGrid::clampedCell((mOriginY - position.y) * mFineScale, mFineRows);
        return {column + row * mColumns, fineRow + fineColumn * mFineRows};
#endif
    }

private:
    int mColumns;
    int mFineRows;
#if FLUID_CELLS_SSE2
    __m128 mOrigin;
    __m128 mScale;
    __m128 mLast;
#else
    float mOriginX;
    float mOriginY;
    float mScale;
    float mFineScale;
    int mRows;
    int mFineColumns;
#endif
};

} // namespace

FluidSimulation::FluidSimulation(int particlesPerFluid, const Orvel::AABB& extended, const Orvel::AABB& level)
    : mParticlesPerFluid(std::clamp(particlesPerFluid, 0, kMostParticlesPerFluid))
    , mExtendedBounds(extended)
    , mLevelBounds(level)
    , mGravity(DadezConstants::GRAVITY)
    , mCollisionDistance(DadezConstants::COLLISION_DISTANCE)
{
    Orvel::ValueTweaker::mapTweakableValue("GRAVITY", mGravity, this);
    Orvel::ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", mCollisionDistance, this);
    Orvel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", mSizeDensityMin, this);
    Orvel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", mSizeDensityMax, this);

    if (particlesPerFluid > kMostParticlesPerFluid)
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_ERROR,
                              "FluidSimulation::FluidSimulation() - %d particles per fluid asked; %d made\n",
                              particlesPerFluid, kMostParticlesPerFluid);
    for (int type = 0; type < kFluidCount; ++type)
    {
        Fluid& fluid = mFluids[static_cast<size_t>(type)];
        fluid.mDescription = FluidDescriptions[type];
        fluid.mParticleSet.initParticles(static_cast<unsigned int>(mParticlesPerFluid));
        if (type == kSteam || type == kCloud)
            fluid.mParticleSet.mIntegrator.mDamping = kSteamAndCloudDamping;
        fluid.initVertexArray(mParticlesPerFluid);
        mBinned[static_cast<size_t>(type)].assign(static_cast<size_t>(mParticlesPerFluid), 0);
        // The pools are made once: a record's key comes from its address from here on.
        const std::vector<FluidParticle>& records = fluid.mParticleSet.mParticles;
        mPoolFirst[static_cast<size_t>(type)] = reinterpret_cast<std::uintptr_t>(records.data());
        mPoolBytes[static_cast<size_t>(type)] = records.size() * sizeof(FluidParticle);
    }

    _buildGrid();

    mPairCapacity = std::max(kMinimumPairCapacity, kPairsPerSlot * kFluidCount * mParticlesPerFluid);
    mPairList.blocks.assign(static_cast<size_t>(mPairCapacity), FluidPairBlock());
    const int binCapacity = kFluidCount * mParticlesPerFluid;
    mPairList.events.setSlots(binCapacity);
    mPairList.events.grow(static_cast<size_t>(mPairCapacity));
    mPairList.events.growBlocks(static_cast<size_t>(mPairCapacity) / 2);
    mSorted.resize(binCapacity);
    mBinParticles.assign(static_cast<size_t>(binCapacity), nullptr);
    mBinOfKey.assign(static_cast<size_t>(binCapacity), -1);
    // Each particle's values are stored at its entry of the last layout, the others after them.
    mKeyValues.assign(2 * static_cast<size_t>(binCapacity), KeyValues());
    mKeyPlace.assign(2 * static_cast<size_t>(binCapacity), KeyPlace());
    mStoreOfKey.assign(static_cast<size_t>(binCapacity), 0);
    mEntryOfRank.assign(static_cast<size_t>(binCapacity), 0);
    mEventNeighbor.reserve(static_cast<size_t>(mPairCapacity));
    mEventOwners.assign(static_cast<size_t>(binCapacity) + 1, EventOwner());
    mRankOfLastEntry.assign(static_cast<size_t>(binCapacity), -1);
    mNewRanks.assign(static_cast<size_t>(binCapacity), 0);
    mPlaced.assign(static_cast<size_t>(binCapacity), HeightRank());
    if (binCapacity <= kMostNarrowEventSlots)
        mEventWords.reserve(static_cast<size_t>(mPairCapacity));
    else
        mEventWideWords.reserve(static_cast<size_t>(mPairCapacity));
    mEventRankStart.assign(static_cast<size_t>(binCapacity) + 1, 0u);
    mEventOwnerStart.assign(static_cast<size_t>(binCapacity) + 1, 0u);
    if (static_cast<size_t>(binCapacity) + 1 <= kSplitOwnerCountSlots)
    {
        mEventRankOddCount.assign(static_cast<size_t>(binCapacity) + 1, 0u);
        mEventOwnerOddCount.assign(static_cast<size_t>(binCapacity) + 1, 0u);
    }
    const auto paddedCapacity = static_cast<size_t>(binCapacity + FluidSortedParticles::kPadding);
    mConstraintX.assign(paddedCapacity, 0.0f);
    mConstraintY.assign(paddedCapacity, 0.0f);
    mConstraintHalfReach.assign(paddedCapacity, 0.0f);
    mConstraintMass.assign(paddedCapacity, 0.0f);
    mDampingList.reserve(64);

    // GL objects (render targets, buffers, vertex arrays) are made at the first draw on the main
    // thread: the level may be built on the loading thread, whose context shares no vertex arrays.
    _initDecor();
}

FluidSimulation::~FluidSimulation()
{
    Orvel::ValueTweaker::removeMappingsForOwner(this);
    for (CollisionBehavior* behavior : mCollisionBehaviors)
        delete behavior;
    mCollisionBehaviors.clear();
}

void FluidSimulation::_buildGrid()
{
    // Origin at the level's top-left corner, extent of the extended bounds.
    const Orvel::Vector2 origin(mLevelBounds.mMin.x, mLevelBounds.mMax.y);
    const Orvel::Vector2 extent = mExtendedBounds.mMax - mExtendedBounds.mMin;
    mGrid = FluidBinningGrid(origin, extent.x, extent.y, DadezConstants::FLUID_GRID_H_DISTANCE);

    const int columns = mGrid.columns();
    const int rows = mGrid.rows();
    const int cells = mGrid.cellCount();
    mNeighborTable.assign(static_cast<size_t>(cells), NeighborEntry());
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            NeighborEntry& entry = mNeighborTable[static_cast<size_t>(column + row * columns)];
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr)
                    if (mGrid.contains(column + dc, row + dr))
                        entry.cells[entry.count++] = (column + dc) + (row + dr) * columns;
        }
    }
    mCellLists.reset(columns, rows, kFluidCount * mParticlesPerFluid);
    mBinStart.assign(static_cast<size_t>(cells) + 1, 0);

    // The fine cells cover the 4-unit grid and are as wide as the largest reach (with a margin for
    // rounding in the cell lookup), so every pair is in the same or neighbouring fine cells.
    float maxReachSquared = 0.0f;
    for (int t = 0; t < kFluidCount; ++t)
        maxReachSquared = std::max(maxReachSquared, FluidDescriptions[t].interactionRadiusSquared);
    mFineCellSize = std::max(std::sqrt(maxReachSquared) + 2.0f * kCellPruneMargin, 0.5f);
    mFineScale = 1.0f / mFineCellSize;
    mFineColumns = std::max(
        1, static_cast<int>(std::ceil(static_cast<float>(columns) * mGrid.cellSize() / mFineCellSize)));
    mFineRows
        = std::max(1, static_cast<int>(std::ceil(static_cast<float>(rows) * mGrid.cellSize() / mFineCellSize)));
    const auto fineCells = static_cast<size_t>(mFineColumns) * static_cast<size_t>(mFineRows);
    mFineStart.assign(fineCells + 1, 0);
    mFineCursor.assign(fineCells, 0);
}

int FluidSimulation::liveParticleCount() const
{
    int count = 0;
    for (const Fluid& fluid : mFluids)
        count += fluid.mParticleSet.mLiveCount;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Adding, removing and retyping
// ---------------------------------------------------------------------------------------------

FluidParticle* FluidSimulation::addParticle(int type, float mass, const Orvel::Vector2& pos, float temperature)
{
    return addParticle(type, mass, pos, pos, temperature);
}

FluidParticle* FluidSimulation::addParticle(int type, float mass, const Orvel::Vector2& pos,
                                            const Orvel::Vector2& oldPos, float temperature)
{
    if (!isValidType(type))
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::addParticle() - unknown fluid type %d; nothing added\n", type);
        return nullptr;
    }
    Fluid& fluid = mFluids[static_cast<size_t>(type)];
    FluidParticle* particle = fluid.mParticleSet.addParticle(type, mass, pos, oldPos, Orvel::Vector2::One,
                                                             Orvel::Vector2::Zero, Orvel::Vector2::Zero);
    if (!particle)
        return nullptr;
    const FluidDescription& description = fluid.mDescription;
    particle->mSize = Orvel::Vector2(description.minParticleSize, description.minParticleSize);
    particle->mTemperature = temperature;
    particle->mOrphanTimer = 0.0f;
    particle->mRadius = description.interactionRadius;
    particle->mTargetRadius = description.interactionRadius;
    particle->mInvRadius = 1.0f / description.interactionRadius;
    mBinned[static_cast<size_t>(type)][static_cast<size_t>(particle->mSlotIndex)] = 0;
    _addCompanion(*particle);
    return particle;
}

void FluidSimulation::_unbin(FluidParticle& particle)
{
    uint8_t& binned = mBinned[static_cast<size_t>(particle.mFluidType)][static_cast<size_t>(particle.mSlotIndex)];
    if (!binned)
        return;
    binned = 0;
    _settleCellLists();
    if (particle.mCellIndex >= 0 && particle.mCellIndex < mCellLists.cellCount())
        mCellLists.erase(particle.mCellIndex, &particle);
}

void FluidSimulation::removeParticle(FluidParticle& particle)
{
    if (!isValidType(particle.mFluidType))
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::removeParticle() - particle of unknown fluid %d; nothing removed\n",
                              particle.mFluidType);
        return;
    }
    FluidParticleSet& pool = mFluids[static_cast<size_t>(particle.mFluidType)].mParticleSet;
    if (pool.slotOf(particle) < 0 || !particle.mAlive)
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::removeParticle() - particle (fluid %d, slot %d) is not live; "
                              "nothing removed\n",
                              particle.mFluidType, particle.mSlotIndex);
        return;
    }
    _releaseCompanion(particle);
    pool.removeParticle(particle);
    // Out of the cell lists before the hook is told: the hook may add or retype a particle into
    // this fluid, which takes the slot just freed, and the record then holds that new particle.
    _unbin(particle);
    if (mParticleRemovedHook)
        mParticleRemovedHook(particle);
}

void FluidSimulation::changeParticleToFluidType(FluidParticle& particle, int type)
{
    if (!isValidType(type) || !isValidType(particle.mFluidType) || !particle.mAlive
        || mFluids[static_cast<size_t>(particle.mFluidType)].mParticleSet.slotOf(particle) < 0)
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::changeParticleToFluidType() - cannot turn particle (fluid %d, "
                              "slot %d, %s) into fluid %d; nothing changed\n",
                              particle.mFluidType, particle.mSlotIndex, particle.mAlive ? "live" : "dead", type);
        return;
    }
    Fluid& target = mFluids[static_cast<size_t>(type)];
    FluidParticle* turned
        = target.mParticleSet.addParticle(type, target.mDescription.particleMass, particle.mPos, particle.mOldPos,
                                          particle.mSize, particle.mVelocity, particle.mForce);
    if (turned)
    {
        turned->mTemperature = particle.mTemperature;
        turned->mDensity = particle.mDensity;
        turned->mNearDensity = particle.mNearDensity;
        turned->mCellIndex = particle.mCellIndex;
        turned->mSize = particle.mSize;
        turned->mOrphanTimer = particle.mOrphanTimer;
        turned->mRadius = particle.mRadius;
        turned->mInvRadius = particle.mInvRadius;
        turned->mTargetRadius = particle.mRadius;
        uint8_t& wasBinned
            = mBinned[static_cast<size_t>(particle.mFluidType)][static_cast<size_t>(particle.mSlotIndex)];
        uint8_t& isBinned = mBinned[static_cast<size_t>(type)][static_cast<size_t>(turned->mSlotIndex)];
        isBinned = 0;
        if (wasBinned)
        {
            _settleCellLists();
            mCellLists.erase(particle.mCellIndex, &particle);
            mCellLists.append(particle.mCellIndex, turned, _keyOfRecord(turned));
            wasBinned = 0;
            isBinned = 1;
        }
    }
    removeParticle(particle);
}

void FluidSimulation::addCollisionBehavior(int a, int b, CollisionBehavior* behavior)
{
    if (!behavior)
        return;
    if (!isValidType(a) || !isValidType(b))
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::addCollisionBehavior() - unknown fluid pair (%d, %d); the "
                              "behaviour is kept but receives no records\n",
                              a, b);
        _ownBehavior(behavior);
        return;
    }
    behavior->mRecords.reserve(DadezConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    _ownBehavior(behavior);
    mBehaviorTable[a * kFluidCount + b] = behavior;
    mBehaviorTable[b * kFluidCount + a] = behavior;
}

// The solver owns each behaviour once, however many fluid pairs it is registered for: it is
// deleted once and its records delivered once a step.
void FluidSimulation::_ownBehavior(CollisionBehavior* behavior)
{
    if (std::find(mCollisionBehaviors.begin(), mCollisionBehaviors.end(), behavior) == mCollisionBehaviors.end())
        mCollisionBehaviors.push_back(behavior);
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

FluidCellLists::List FluidSimulation::getParticleListForFluidCell(const FluidGridCell& cell) const
{
    const int column = std::clamp(cell.column, 0, mGrid.columns() - 1);
    const int row = std::clamp(cell.row, 0, mGrid.rows() - 1);
    return mCellLists.list(column, row);
}

FluidCellLists::List FluidSimulation::getParticleListForFluidCellIndex(unsigned int index) const
{
    return index < static_cast<unsigned int>(mCellLists.cellCount()) ? mCellLists.list(static_cast<int>(index))
                                                                      : FluidCellLists::List();
}

const FluidSimulation::NeighborEntry& FluidSimulation::getNeighborListForFluidCellIndex(unsigned int index) const
{
    static const NeighborEntry empty;
    return index < mNeighborTable.size() ? mNeighborTable[index] : empty;
}

void FluidSimulation::getBoundaryFluidCellsForAABB(const Orvel::AABB& box, FluidGridCell& min, FluidGridCell& max) const
{
    const FluidGridCell a = mGrid.getCellForPos(box.mMin);
    const FluidGridCell b = mGrid.getCellForPos(box.mMax);
    min.column = std::min(a.column, b.column);
    min.row = std::min(a.row, b.row);
    max.column = std::max(a.column, b.column);
    max.row = std::max(a.row, b.row);
}

bool FluidSimulation::positionInFluid(const Orvel::Vector2& position) const
{
    for (const FluidParticle* particle : mCellLists.list(mGrid.getCellIndexForPos(position)))
        if (particle->mFluidType == kCloud)
            return true;
    return false;
}

void FluidSimulation::killFluidPool(FluidPool* pool)
{
    if (!pool)
        return;
    // Removal may make callbacks that touch the pool's list; walk a copy.
    const std::vector<FluidParticle*> particles = pool->mParticles;
    for (FluidParticle* particle : particles)
        if (particle && particle->mAlive)
            removeParticle(*particle);
}

// ---------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------

void FluidSimulation::update(float dt)
{
    ++mStepSerial;
    const bool termsChanged = _rebinAndRead();
    _buildLayout(termsChanged);
    _findPairs();
    // The replay reads the densities from the sorted entries, never from the records, so the
    // records take them with the forces after the pressure pass. When nothing after it reads or
    // changes a record before the integration, the integration writes both itself: one walk of
    // the records less.
    _replayEvents();
    FluidPairKernels::applyPressureAndViscosity(mVectorPath, mSorted, mPairList, 0.5f / dt);
    const bool writtenInIntegration = !_recordsReadBeforeIntegration();
    if (!writtenInIntegration)
        _writeDensitiesAndForces();
    _orphans(dt);
    _deliverRecords();
    _reportCloudJoins();
    _integrate(dt, writtenInIntegration);
    _applyDamping();
}

// Whether anything between the replay and the integration may read or change a record: the
// orphan test of a fluid that has it, a behaviour's callback with records to deliver, the
// clouds-join callback with contacts to report, or a pool's update callback.
bool FluidSimulation::_recordsReadBeforeIntegration() const
{
    for (const Fluid& fluid : mFluids)
        if (fluid.mParticleSet.mUpdateCallback
            || (fluid.mParticleSet.mLiveCount > 0
                && fluid.mDescription.orphanDensity <= DadezConstants::ORPHAN_CHECK_MAX_DENSITY))
            return true;
    for (const CollisionBehavior* behavior : mCollisionBehaviors)
        if (behavior->mCallback && !behavior->mRecords.empty())
            return true;
    return mCloudsJoinCallback && !mCloudContacts.empty();
}

uint64_t FluidSimulation::_slotsTaken() const
{
    uint64_t taken = 0;
    for (const Fluid& fluid : mFluids)
        taken += fluid.mParticleSet.mSlotsTaken;
    return taken;
}

// A particle whose position or velocity is not finite is removed before it reaches a neighbour.
void FluidSimulation::_removeNonFinite(FluidParticle& p, unsigned int slot)
{
    // The removal's hooks may read or change the cell lists: the moves noted so far are made first.
    _settleCellLists();
    Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                          "FluidSimulation::update() - particle of fluid %d in slot %u has a non-finite "
                          "position or velocity (mass %g); removed\n",
                          p.mFluidType, slot, static_cast<double>(p.mMass));
    removeParticle(p);
}

void FluidSimulation::_rebin(bool removeNonFinite)
{
    for (int type = 0; type < kFluidCount; ++type)
    {
        FluidParticleSet& pool = mFluids[static_cast<size_t>(type)].mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        std::vector<uint8_t>& binned = mBinned[static_cast<size_t>(type)];
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            if (removeNonFinite && !p.hasFiniteMotion())
            {
                _removeNonFinite(p, i);
                continue;
            }
            _moveToCell(p, binned[i], mGrid.getCellIndexForPos(p.mPos));
        }
    }
    _settleCellLists();
}

void FluidSimulation::_moveToCell(FluidParticle& p, uint8_t& binned, int cell)
{
    if (binned && cell == p.mCellIndex)
        return;
    mCellLists.noteMove(binned ? p.mCellIndex : -1, cell, &p, _keyOfRecord(&p));
    p.mCellIndex = cell;
    binned = 1;
}

// The re-binning walks the pools in memory order; the layout then walks the particles in space
// order, which is no order in memory. So the values the layout needs are read here (half a cache
// line a particle) and the fine cells counted, and the layout reads those instead of the records.
bool FluidSimulation::_rebinAndRead()
{
    const bool termsChanged = _updateFluidTerms();
    for (int type = 0; type < kFluidCount; ++type)
    {
        const std::vector<FluidParticle>& records = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles;
        mPoolFirst[static_cast<size_t>(type)] = reinterpret_cast<std::uintptr_t>(records.data());
        mPoolBytes[static_cast<size_t>(type)] = records.size() * sizeof(FluidParticle);
    }
    const uint64_t slotsTaken = _slotsTaken();
    std::fill(mFineCursor.begin(), mFineCursor.end(), 0);
    mNextStore = mSorted.count;
    bool removed = false;
    for (int type = 0; type < kFluidCount; ++type)
        removed |= _readPool<true>(type);
    // A removal's hook may have removed a particle already read, or added or retyped one into a
    // cell list already passed.
    if (removed || _slotsTaken() != slotsTaken)
        _readAllKeyValues();
    return termsChanged;
}

// One pool in memory order: with `Rebin`, each live particle is tested, re-binned and read (true
// when one was removed); without, each binned particle is read. A particle's values are stored at
// its entry of the last layout (the copy then reads them nearly in order), or after the last
// layout's entries for a particle it did not hold; they are computed as the copy from the records
// computed them.
//
// The pool is walked in runs of slots with no call inside a run: the particles that change cells
// are noted and moved after their run, in the order met (nothing in the run reads a cell list or a
// moved particle's cell), and a particle found non-finite ends its run, the moves before it made
// first (its removal settles the lists). So the walk's constants stay in registers instead of
// being saved around a call and read again for every particle.
template <bool Rebin>
bool FluidSimulation::_readPool(int type)
{
    FluidParticleSet& pool = mFluids[static_cast<size_t>(type)].mParticleSet;
    if (pool.mLiveCount == 0)
        return false;
    uint8_t* const binned = mBinned[static_cast<size_t>(type)].data();
    const FluidTerms term = mFluidTerms[static_cast<size_t>(type)];
    const int firstKey = type * mParticlesPerFluid;
    const int* const lastEntryOfKey = mBinOfKey.data() + firstKey;
    int* const storeOfKey = mStoreOfKey.data() + firstKey;
    KeyValues* const values = mKeyValues.data();
    KeyPlace* const places = mKeyPlace.data();
    int* const fineCount = mFineCursor.data();
    // The walk's stores may write any float or int, so the grid, the records' address and the
    // highest slot are held in locals rather than read again for every particle (a removal, which
    // may change the highest slot, reads it again).
    const CellsOfPositions cellsOf(mGrid, mFineScale, mFineColumns, mFineRows);
    FluidParticle* const records = pool.mParticles.data();
    unsigned int highest = pool.mHighestIndex;
    int nextStore = mNextStore;
    bool removed = false;
    constexpr unsigned int kRunSlots = 64;
    constexpr unsigned int kStoreAhead = 16;
    const bool storeAhead = mSorted.count > kAskAheadEntries;
    unsigned int moveSlot[kRunSlots];
    int moveCell[kRunSlots];
    unsigned int i = 0;
    while (i <= highest)
    {
        const unsigned int runEnd = i + std::min(highest - i, kRunSlots - 1) + 1;
        unsigned int moves = 0;
        for (; i < runEnd; ++i)
        {
            // The stores at the last layout's entries land in no order in memory: past the
            // caches' reach their lines are asked for, for writing, some slots ahead.
            if (storeAhead)
            {
                const int ahead = lastEntryOfKey[std::min(i + kStoreAhead, highest)];
                if (ahead >= 0)
                {
                    __builtin_prefetch(values + ahead, 1);
                    __builtin_prefetch(places + ahead, 1);
                }
            }
            FluidParticle& p = records[i];
            if (!p.mAlive)
                continue;
            const CellsOfPositions::Cells cells = cellsOf.of(p.mPos);
            if constexpr (Rebin)
            {
                if (!CellsOfPositions::finiteMotion(p))
                    break;
                if (!binned[i] || cells.cell != p.mCellIndex)
                {
                    moveSlot[moves] = i;
                    moveCell[moves] = cells.cell;
                    ++moves;
                }
            }
            else if (!binned[i])
                continue;
            const int lastEntry = lastEntryOfKey[i];
            const int store = lastEntry >= 0 ? lastEntry : nextStore++;
            storeOfKey[i] = store;
            KeyValues& v = values[store];
            v.x = p.mPos.x;
            v.y = p.mPos.y;
            v.vx = p.mVelocity.x;
            v.vy = p.mVelocity.y;
            // Gravity, for every live particle that is not frozen.
            Orvel::Vector2 force = p.mForce;
            if (!p.mFrozen)
            {
                force.x -= term.gravity.x * p.mMass;
                force.y -= term.gravity.y * p.mMass;
            }
            v.fx = force.x;
            v.fy = force.y;
            v.invRadius = p.mInvRadius;
            v.viscosityMass = term.viscosity * p.mMass;
            places[store] = {cells.fine * kCellUnit + (type | (p.mFrozen ? kFrozenBit : 0))};
            ++fineCount[cells.fine];
        }
        for (unsigned int k = 0; k < moves; ++k)
            _moveToCell(records[moveSlot[k]], binned[moveSlot[k]], moveCell[k]);
        if constexpr (Rebin)
        {
            if (i < runEnd)
            {
                // The run ended at a particle that is not finite.
                _removeNonFinite(records[i], i);
                removed = true;
                highest = pool.mHighestIndex;
                ++i;
            }
        }
    }
    mNextStore = nextStore;
    return removed;
}

void FluidSimulation::_readAllKeyValues()
{
    std::fill(mFineCursor.begin(), mFineCursor.end(), 0);
    mNextStore = mSorted.count;
    for (int type = 0; type < kFluidCount; ++type)
        _readPool<false>(type);
}

void FluidSimulation::_buildLayout(bool termsChanged)
{
    mSlotsTakenAtLayout = _slotsTaken();
    // Every particle the layout holds is live now, so at or below its pool's highest slot.
    for (int type = 0; type < kFluidCount; ++type)
    {
        const FluidParticleSet& pool = mFluids[static_cast<size_t>(type)].mParticleSet;
        mBinnedSlotEnd[static_cast<size_t>(type)] = pool.mLiveCount == 0 ? 0u : pool.mHighestIndex + 1u;
    }
    // The entries' copies of their fluid's stiffness terms are written only for a pressure pass
    // that reads them; a pass that starts to read them has every entry's fluid values written
    // again.
    const bool entryStiffness = FluidPairKernels::readsEntryStiffness(mVectorPath);
    if (termsChanged || (entryStiffness && !mEntryStiffnessWritten))
    {
        // Every entry's fluid values are written again below.
        std::fill(mSorted.typeBit.begin(), mSorted.typeBit.end(), 0);
    }
    mEntryStiffnessWritten = entryStiffness;
    const int ranks = _rankParticles(); // reads each key's last entry
    _placeInFineCells(ranks);
    _copyEntries(ranks);
}

// What each fluid brings to a pair it owns, and which fluids it meets; true when any of it
// differs from the last layout's.
bool FluidSimulation::_updateFluidTerms()
{
    const bool joinListening = mCloudsJoinCallback && sCloudsJoinGate;
    std::array<FluidTerms, kFluidCount> terms;
    float maxReachSquared = 0.0f;
    for (int t = 0; t < kFluidCount; ++t)
    {
        const FluidDescription& copy = mFluids[static_cast<size_t>(t)].mDescription;
        FluidTerms& term = terms[static_cast<size_t>(t)];
        term.gravity = Orvel::Vector2(mGravity.x * mGravityDirection.x * copy.gravityScale,
                                      mGravity.y * mGravityDirection.y * copy.gravityScale);
        term.reachSquared = FluidDescriptions[t].interactionRadiusSquared;
        maxReachSquared = std::max(maxReachSquared, term.reachSquared);
        term.bubbleSpeedSquared
            = copy.collisionBubbles ? copy.collisionBubbleSpeedSquared : std::numeric_limits<float>::infinity();
        term.stiffness = copy.stiffness;
        term.nearStiffness = copy.nearStiffness;
        term.twoRestDensity = 2.0f * copy.restDensity;
        term.viscosity = FluidDescriptions[t].viscosity;
        for (int u = 0; u < kFluidCount; ++u)
        {
            const int low = std::min(t, u);
            const int high = std::max(t, u);
            if ((low == kSteam || low == kCloudWater) && high == kWater)
                continue; // skipped before any test
            term.meetsWith |= 1 << u;
            if (isDensityPair(low, high))
                term.densityWith |= 1 << u;
            if (mBehaviorTable[t * kFluidCount + u] || (t == kCloud && u == kCloud && joinListening))
                term.eventWith |= 1 << u;
            if (mBehaviorTable[t * kFluidCount + u] && !(t == kCloud && u == kCloud))
                term.recordNearWith |= 1 << u;
        }
    }
    mMaxReach = std::sqrt(maxReachSquared) + kCellPruneMargin;
    // Compared bit for bit: a value that changed in its last bit is written again.
    const bool changed = std::memcmp(terms.data(), mFluidTerms.data(), sizeof terms) != 0;
    mFluidTerms = terms;
    return changed;
}

// The 4-unit cell order, column by column and each column's cells top to bottom: the rank of
// each particle and its key. The packed cell lists lie in this order with each particle's key
// beside it, so a particle's rank is its place among them, and no record is reached. Each rank is
// noted at its particle's entry of the last layout (the placement's fill walks those in order),
// or among the new ranks when the last layout did not hold it.
int FluidSimulation::_rankParticles()
{
    _settleCellLists();
    const int ranks = mCellLists.size();
    const int32_t* const keys = mCellLists.keys(); // the key of each rank, read in place by the placement
    const auto lastCount = static_cast<unsigned int>(mSorted.count);
    std::fill(mRankOfLastEntry.begin(), mRankOfLastEntry.begin() + lastCount, -1);
    int* const rankOfLastEntry = mRankOfLastEntry.data();
    int* const newRanks = mNewRanks.data();
    const int* const lastEntryOfKey = mBinOfKey.data();
    int news = 0;
    for (int rank = 0; rank < ranks; ++rank)
    {
        const auto lastEntry = static_cast<unsigned int>(lastEntryOfKey[keys[rank]]);
        if (lastEntry < lastCount)
            rankOfLastEntry[lastEntry] = rank;
        else
            newRanks[news++] = rank;
    }
    mNewRankCount = news;
    const int walks = mCellLists.walkCount();
    for (int k = 0; k < walks; ++k)
        mBinStart[static_cast<size_t>(k)] = mCellLists.firstAt(k);
    mBinStart[static_cast<size_t>(walks)] = ranks;
    return ranks;
}

// The pool is picked without a branch: particles of several fluids share cells in no order a
// guess foresees.
[[gnu::always_inline]] inline int FluidSimulation::_keyOfRecord(const FluidParticle* particle) const
{
    const auto address = reinterpret_cast<std::uintptr_t>(particle);
    size_t type = 0;
    for (size_t t = 1; t < kFluidCount; ++t)
        type = address - mPoolFirst[t] < mPoolBytes[t] ? t : type;
    const std::uintptr_t offset = address - mPoolFirst[type];
    return static_cast<int>(type) * mParticlesPerFluid + static_cast<int>(offset / sizeof(FluidParticle));
}

FluidParticle* FluidSimulation::_recordOfKey(int key, int type)
{
    const int slot = key - type * mParticlesPerFluid;
    return &mFluids[static_cast<size_t>(type)].mParticleSet.mParticles[static_cast<size_t>(slot)];
}

// The layout: fine cells column by column, each column's cells top to bottom, each cell's
// particles by height, top first, equal heights in rank order, so that each column of fine cells
// is ordered by height for the pair search. The fine cells are filled with the particles of the
// last layout in its order, then those it did not hold, in rank order: particles move little in
// a step, so each fine cell then receives its particles nearly ordered by height already, and the
// sort that follows is short. (Any fill order gives the same layout.)
void FluidSimulation::_placeInFineCells(int ranks)
{
    int total = 0;
    for (size_t k = 0; k < mFineCursor.size(); ++k)
    {
        mFineStart[k] = total;
        total += mFineCursor[k];
    }
    mFineStart[mFineCursor.size()] = total;
    if (_fillFromLastLayout(ranks) != ranks)
    {
        // not reached: every rank is one key
        std::fill(mBinOfKey.begin(), mBinOfKey.end(), -1);
        _fillInRankOrder(ranks);
    }
    // One loop over every cell's particles: a loop per cell would miss its guess of the end at
    // nearly every cell, whose sizes no guess foresees.
    HeightRank* placed = mPlaced.data();
    const int* const fineStart = mFineStart.data();
    for (int e = 1; e < total; ++e)
    {
        const HeightRank value = placed[e];
        const HeightRank& before = placed[e - 1];
        // The first of its cell, or below the one before it, as most are: in order already. One
        // branch for both, since where a cell begins is as good as random to the guess.
        int inOrder = (before.cell ^ value.cell) | static_cast<int>(before.y > value.y);
#if defined(__GNUC__)
        asm("" : "+r"(inOrder)); // opaque to gcc, which would otherwise branch on each test
#endif
        if (inOrder != 0)
            continue;
        const int first = fineStart[value.cell];
        int to = e;
        while (to > first
               && (placed[to - 1].y < value.y || (placed[to - 1].y == value.y && placed[to - 1].rank > value.rank)))
        {
            placed[to] = placed[to - 1];
            --to;
        }
        placed[to] = value;
    }
    std::vector<int32_t>& rankOfEntry = mSorted.rank;
    std::vector<int32_t>& keyOfEntry = mSorted.key;
    const int32_t* const rankKey = mCellLists.keys();
    for (int entry = 0; entry < ranks; ++entry)
    {
        const auto rank = static_cast<size_t>(placed[entry].rank);
        const int key = rankKey[rank];
        rankOfEntry[static_cast<size_t>(entry)] = static_cast<int32_t>(rank);
        keyOfEntry[static_cast<size_t>(entry)] = key;
        mEntryOfRank[rank] = entry;
        mBinOfKey[static_cast<size_t>(key)] = entry;
    }
}

// Puts each rank into its fine cell, the last layout's particles first in its order, then the
// others in rank order; the number of ranks placed (-1 rather than place more than `ranks`). The
// keys of the last layout's entries that this one does not hold lose their entry (the placement
// gives every other key its new one), so no walk over every key clears them.
int FluidSimulation::_fillFromLastLayout(int ranks)
{
    std::copy(mFineStart.begin(), mFineStart.end() - 1, mFineCursor.begin());
    HeightRank* placed = mPlaced.data();
    const KeyPlace* places = mKeyPlace.data();
    const KeyValues* const values = mKeyValues.data();
    int* const cursor = mFineCursor.data();
    auto place = [&](size_t store, int rank)
    {
        const KeyPlace& at = places[store];
        const float y = values[store].y; // read nearly in order, as the copy reads the rows next
        const int cell = at.fineCell();
        const int32_t storeAndFluid = static_cast<int32_t>(store) * kCellUnit + at.fluid();
        HeightRank* const to = placed + cursor[cell]++;
#if defined(__SSE2__)
        // One store: they land in no order in memory.
        static_assert(sizeof(HeightRank) == 16 && offsetof(HeightRank, cell) == 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_set_epi32(cell, storeAndFluid, rank, std::bit_cast<int32_t>(y)));
#else
        *to = {y, rank, storeAndFluid, cell};
#endif
    };
    const int* const rankOfLastEntry = mRankOfLastEntry.data();
    const int32_t* const lastKeys = mSorted.key.data();
    int* const entryOfKey = mBinOfKey.data();
    const int lastCount = mSorted.count;
    int filled = 0;
    for (int e = 0; e < lastCount; ++e)
    {
        const int rank = rankOfLastEntry[e];
        if (rank < 0)
        {
            entryOfKey[lastKeys[e]] = -1;
            continue;
        }
        if (filled == ranks)
            return -1;
        place(static_cast<size_t>(e), rank); // stored at its last entry
        ++filled;
    }
    // Those the last layout did not hold (added since), in rank order; none in most steps.
    for (int n = 0; n < mNewRankCount; ++n)
    {
        const int rank = mNewRanks[static_cast<size_t>(n)];
        if (filled == ranks)
            return -1;
        const auto key = static_cast<size_t>(mCellLists.keys()[rank]);
        place(static_cast<size_t>(mStoreOfKey[key]), rank);
        ++filled;
    }
    return filled;
}

void FluidSimulation::_fillInRankOrder(int ranks)
{
    std::copy(mFineStart.begin(), mFineStart.end() - 1, mFineCursor.begin());
    for (int rank = 0; rank < ranks; ++rank)
    {
        const int store = mStoreOfKey[static_cast<size_t>(mCellLists.keys()[rank])];
        const KeyPlace& at = mKeyPlace[static_cast<size_t>(store)];
        const int cell = at.fineCell();
        mPlaced[static_cast<size_t>(mFineCursor[static_cast<size_t>(cell)]++)]
            = {mKeyValues[static_cast<size_t>(store)].y, rank, store * kCellUnit + at.fluid(), cell};
    }
}

// The particles' values in the layout order, gravity added to the forces, from the values the
// re-binning read. The values of an entry's fluid are written only where the entry held another
// fluid in the last layout (or the fluids' terms changed, which clears every entry's fluid bit),
// run by run: once the fluids have mixed, a particle that changes fine cells shifts every entry
// between its two places, and an entry's fluid then changes as often as not, in no order a branch
// per entry foresees. A run whose entries all keep their fluid writes none of them.
void FluidSimulation::_copyEntries(int ranks)
{
    FluidSortedParticles& s = mSorted;
    std::fill(s.density.begin(), s.density.begin() + ranks, 0.0f);
    std::fill(s.nearDensity.begin(), s.nearDensity.begin() + ranks, 0.0f);
    const KeyValues* const __restrict values = mKeyValues.data();
    // Each entry's store and fluid are noted where the placement put it, so the copy reads the
    // placed list in order instead of looking each key's store up or reading its place again.
    const HeightRank* const __restrict placed = mPlaced.data();
    const int32_t* const __restrict keys = s.key.data();
    // The arrays' and the pools' addresses and the fluids' terms are held here: the pointer stores
    // below may write any pointer, so the compiler would read each address again for every entry.
    float* const __restrict x = s.x.data();
    float* const __restrict y = s.y.data();
    float* const __restrict vx = s.vx.data();
    float* const __restrict vy = s.vy.data();
    float* const __restrict fx = s.fx.data();
    float* const __restrict fy = s.fy.data();
    float* const __restrict invRadius = s.invRadius.data();
    float* const __restrict reachSquared = s.reachSquared.data();
    float* const __restrict speedSquared = s.speedSquared.data();
    float* const __restrict viscosityMass = s.viscosityMass.data();
    int32_t* const __restrict keyAndFluid = s.keyAndFluid.data();
    int32_t* const __restrict typeBit = s.typeBit.data();
    float* const __restrict bubbleSpeedSquared = s.bubbleSpeedSquared.data();
    float* const __restrict stiffness = s.stiffness.data();
    float* const __restrict nearStiffness = s.nearStiffness.data();
    float* const __restrict twoRestDensity = s.twoRestDensity.data();
    int32_t* const __restrict densityWith = s.densityWith.data();
    int32_t* const __restrict eventWith = s.eventWith.data();
    int32_t* const __restrict recordNearWith = s.recordNearWith.data();
    int32_t* const __restrict meetsWith = s.meetsWith.data();
    FluidParticle** const __restrict binParticles = mBinParticles.data();
    std::array<FluidParticle*, kFluidCount> records{};
    for (int type = 0; type < kFluidCount; ++type)
        records[static_cast<size_t>(type)] = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles.data();
    const std::array<FluidTerms, kFluidCount> terms = mFluidTerms;
    const int perFluid = mParticlesPerFluid;
    const bool entryStiffness = mEntryStiffnessWritten;
    for (int type = 0; type < kFluidCount; ++type)
    {
        const FluidTerms& term = terms[static_cast<size_t>(type)];
        s.fluidLanes.stiffness[type] = term.stiffness;
        s.fluidLanes.nearStiffness[type] = term.nearStiffness;
        s.fluidLanes.twoRestDensity[type] = term.twoRestDensity;
    }
#if defined(__SSE2__)
    // Each fluid's entry values as rows: bubble speed, stiffness, near stiffness, twice the rest
    // density; the density, event, near-record and meeting masks (their bits); the fluid's bit and
    // the bubble speed again (read beside the bit when the stiffness terms are not written).
    alignas(16) std::array<std::array<float, 12>, kFluidCount> entryTerms{};
    for (int type = 0; type < kFluidCount; ++type)
    {
        const FluidTerms& term = terms[static_cast<size_t>(type)];
        const int32_t masks[5] = {term.densityWith, term.eventWith, term.recordNearWith, term.meetsWith, 1 << type};
        float* const row = entryTerms[static_cast<size_t>(type)].data();
        row[0] = term.bubbleSpeedSquared;
        row[1] = term.stiffness;
        row[2] = term.nearStiffness;
        row[3] = term.twoRestDensity;
        std::memcpy(row + 4, masks, sizeof masks);
        row[9] = term.bubbleSpeedSquared;
    }
#endif
    constexpr int kRun = 64;
    constexpr size_t kCopyAhead = 32;
    const bool copyAhead = ranks > kAskAheadEntries;
    std::array<int32_t, kRun> runTypes{};
    for (int first = 0; first < ranks; first += kRun)
    {
        const int end = std::min(ranks, first + kRun);
        int e = first;
#if defined(__SSE2__)
        // Four entries at a time: each entry's values are two rows of four, turned into four
        // columns (one store per array instead of four).
        for (; e + 4 <= end; e += 4)
        {
            const auto next = static_cast<size_t>(e);
            // The rows lie nearly in order, but the placed list jumps wherever particles changed
            // fine cells or order: past the caches' reach the lines of the rows kCopyAhead entries
            // on are asked for, two requests per four entries (two rows share a line).
            if (copyAhead && next + kCopyAhead + 4 <= static_cast<size_t>(ranks))
            {
                __builtin_prefetch(values + placed[next + kCopyAhead].store());
                __builtin_prefetch(values + placed[next + kCopyAhead + 2].store());
            }
            const float* const v0 = &values[static_cast<size_t>(placed[next].store())].x;
            const float* const v1 = &values[static_cast<size_t>(placed[next + 1].store())].x;
            const float* const v2 = &values[static_cast<size_t>(placed[next + 2].store())].x;
            const float* const v3 = &values[static_cast<size_t>(placed[next + 3].store())].x;
            const FourColumns motion = columnsOfRows(v0, v1, v2, v3);
            storeColumns(motion, next, x, y, vx, vy);
            // The velocity's lengthSquared(), as one lane each.
            _mm_storeu_ps(speedSquared + next, _mm_add_ps(_mm_mul_ps(motion.c2, motion.c2), _mm_mul_ps(motion.c3, motion.c3)));
            storeColumns(columnsOfRows(v0 + 4, v1 + 4, v2 + 4, v3 + 4), next, fx, fy, invRadius, viscosityMass);
        }
#endif
        for (; e < end; ++e)
        {
            const auto next = static_cast<size_t>(e);
            const KeyValues& v = values[static_cast<size_t>(placed[next].store())];
            x[next] = v.x;
            y[next] = v.y;
            vx[next] = v.vx;
            vy[next] = v.vy;
            fx[next] = v.fx;
            fy[next] = v.fy;
            invRadius[next] = v.invRadius;
            speedSquared[next] = v.vx * v.vx + v.vy * v.vy; // the velocity's lengthSquared()
            viscosityMass[next] = v.viscosityMass;
        }
        int32_t changed = 0;
        for (e = first; e < end; ++e)
        {
            const auto next = static_cast<size_t>(e);
            const int key = keys[next];
            const int fluid = placed[next].fluid();
            const int type = fluid & ~kFrozenBit;
            reachSquared[next] = (fluid & kFrozenBit) != 0 ? -1.0f : terms[static_cast<size_t>(type)].reachSquared;
            keyAndFluid[next] = key * 8 + type;
            binParticles[next] = records[static_cast<size_t>(type)] + (key - type * perFluid);
            changed |= typeBit[next] ^ (1 << type);
            runTypes[static_cast<size_t>(e - first)] = type;
        }
        if (changed == 0)
            continue;
        e = first;
#if defined(__SSE2__)
        // Four entries at a time: each entry's fluid values are two rows of four (the masks' bits
        // moved as they are), turned into four columns.
        for (; e + 4 <= end; e += 4)
        {
            const auto next = static_cast<size_t>(e);
            const auto* const t0 = entryTerms[static_cast<size_t>(runTypes[static_cast<size_t>(e - first)])].data();
            const auto* const t1 = entryTerms[static_cast<size_t>(runTypes[static_cast<size_t>(e - first + 1)])].data();
            const auto* const t2 = entryTerms[static_cast<size_t>(runTypes[static_cast<size_t>(e - first + 2)])].data();
            const auto* const t3 = entryTerms[static_cast<size_t>(runTypes[static_cast<size_t>(e - first + 3)])].data();
            storeColumns(columnsOfRows(t0 + 4, t1 + 4, t2 + 4, t3 + 4), next, densityWith, eventWith, recordNearWith,
                         meetsWith);
            if (entryStiffness)
            {
                storeColumns(columnsOfRows(t0, t1, t2, t3), next, bubbleSpeedSquared, stiffness, nearStiffness,
                             twoRestDensity);
                const __m128 bits = _mm_shuffle_ps(_mm_load_ps(t0 + 8), _mm_load_ps(t1 + 8), 0);
                const __m128 bitsHigh = _mm_shuffle_ps(_mm_load_ps(t2 + 8), _mm_load_ps(t3 + 8), 0);
                _mm_storeu_ps(reinterpret_cast<float*>(typeBit + next),
                              _mm_shuffle_ps(bits, bitsHigh, _MM_SHUFFLE(2, 0, 2, 0)));
                continue;
            }
            // The fluid's bit and bubble speed, side by side in each row, as two columns.
            const __m128 low = _mm_unpacklo_ps(_mm_load_ps(t0 + 8), _mm_load_ps(t1 + 8));
            const __m128 high = _mm_unpacklo_ps(_mm_load_ps(t2 + 8), _mm_load_ps(t3 + 8));
            _mm_storeu_ps(reinterpret_cast<float*>(typeBit + next), _mm_movelh_ps(low, high));
            _mm_storeu_ps(bubbleSpeedSquared + next, _mm_movehl_ps(high, low));
        }
#endif
        for (; e < end; ++e)
        {
            const auto next = static_cast<size_t>(e);
            const int type = runTypes[static_cast<size_t>(e - first)];
            const FluidTerms& term = terms[static_cast<size_t>(type)];
            typeBit[next] = 1 << type;
            bubbleSpeedSquared[next] = term.bubbleSpeedSquared;
            if (entryStiffness)
            {
                stiffness[next] = term.stiffness;
                nearStiffness[next] = term.nearStiffness;
                twoRestDensity[next] = term.twoRestDensity;
            }
            densityWith[next] = term.densityWith;
            eventWith[next] = term.eventWith;
            recordNearWith[next] = term.recordNearWith;
            meetsWith[next] = term.meetsWith;
        }
    }
    s.count = ranks;
}

void FluidSimulation::_findPairs()
{
    mPairLimitLogged = false;
    mPassEndKey = std::numeric_limits<int32_t>::max();
    FluidLayoutGrid grid;
    grid.cellStart = mFineStart.data();
    grid.columns = mFineColumns;
    grid.rows = mFineRows;
    grid.originX = mGrid.origin().x;
    grid.originY = mGrid.origin().y;
    grid.cellSize = mFineCellSize;
    grid.maxReach = mMaxReach;
    mSorted.recordDistance = mCollisionDistance;
    // The fluids that throw bubbles as the layout's per-fluid values have them (infinity: none).
    grid.slowestBubbleSpeedSquared = std::numeric_limits<float>::infinity();
    for (int t = 0; t < kFluidCount; ++t)
    {
        const float bubbleSpeedSquared = mFluidTerms[static_cast<size_t>(t)].bubbleSpeedSquared;
        if (bubbleSpeedSquared == std::numeric_limits<float>::infinity())
            continue;
        grid.bubbleFluids |= 1 << t;
        grid.slowestBubbleSpeedSquared = std::min(grid.slowestBubbleSpeedSquared, bubbleSpeedSquared);
    }
    if (!FluidPairKernels::findPairs(mVectorPath, mSorted, grid, mPairList, mPairCapacity))
        _findPairsInSearchOrder();
    mPairCount = mPairList.pairCount;
}

// The pair list would fill up: which pairs are made and which records and bubbles follow then
// depends on the order of the slot-by-slot search, so the step searches in that order, owner by
// owner, and stops where that search stops.
void FluidSimulation::_findPairsInSearchOrder()
{
    _pairListFull(); // logs once
    FluidSortedParticles& s = mSorted;
    std::fill(s.density.begin(), s.density.begin() + s.count, 0.0f);
    std::fill(s.nearDensity.begin(), s.nearDensity.begin() + s.count, 0.0f);
    FluidPairList& out = mPairList;
    out.blockCount = 0;
    out.pairCount = 0;
    out.events.clear();
    const int columns = mGrid.columns();
    const int rows = mGrid.rows();
    const float originX = mGrid.origin().x;
    const float originY = mGrid.origin().y;
    const float cellSize = mGrid.cellSize();
    // The arrays and the owner's values held in locals: the sums and blocks stored for each pair
    // would otherwise have every one of them read again.
    const int32_t* const keys = s.key.data();
    const int32_t* const typeBits = s.typeBit.data();
    const float* const xs = s.x.data();
    const float* const ys = s.y.data();
    const float* const vxs = s.vx.data();
    const float* const vys = s.vy.data();
    const float* const speedsSquared = s.speedSquared.data();
    float* const densities = s.density.data();
    float* const nearDensities = s.nearDensity.data();
    const int* const entryOfRank = mEntryOfRank.data();
    const int* const binStart = mBinStart.data();
    FluidPairBlock* const blocks = out.blocks.data();
    int blockCount = 0;
    const int capacity = mPairCapacity;
    bool full = false;
    for (int c = 0; c < kFluidCount; ++c)
    {
        FluidParticleSet& pool = mFluids[static_cast<size_t>(c)].mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        for (unsigned int slot = 0; slot <= pool.mHighestIndex; ++slot)
        {
            const FluidParticle& p = pool.mParticles[slot];
            const int key = c * mParticlesPerFluid + static_cast<int>(slot);
            const int a = mBinOfKey[static_cast<size_t>(key)];
            if (!p.mAlive || p.mFrozen || a < 0)
                continue;
            const auto sa = static_cast<size_t>(a);
            const float xa = xs[sa];
            const float ya = ys[sa];
            const float reachSquared = s.reachSquared[sa];
            const float invRadius = s.invRadius[sa];
            const float bubbleSpeedSquared = s.bubbleSpeedSquared[sa];
            const float speedSquared = speedsSquared[sa];
            const float vxa = vxs[sa];
            const float vya = vys[sa];
            const int32_t meetsWith = s.meetsWith[sa];
            const int32_t densityWith = s.densityWith[sa];
            const int32_t eventWith = s.eventWith[sa];
            // The owner's sums, added to in the same order as in its entry: no pair of its own
            // has it as the neighbour.
            float density = densities[sa];
            float nearDensity = nearDensities[sa];
            const int ownColumn = p.mCellIndex % columns;
            const int ownRow = p.mCellIndex / columns;
            // A neighbour cell whose near edge lies beyond reach holds no pair: a particle of a later
            // column lies right of the own cell's right edge, one of an earlier column left of its left
            // edge (clamped or not), and so for rows. Passing over such a column, or the first or last
            // row of a column's run, keeps the order of the cells and lists that remain.
            const float reach = std::sqrt(reachSquared) + kCellPruneMargin;
            const float across = xa - originX - cellSize * static_cast<float>(ownColumn);
            const float down = originY - ya - cellSize * static_cast<float>(ownRow);
            const int firstColumn = std::max(0, ownColumn - (across < reach ? 1 : 0));
            const int lastColumn = std::min(columns - 1, ownColumn + (cellSize - across < reach ? 1 : 0));
            const int firstRow = std::max(0, ownRow - (down < reach ? 1 : 0));
            const int lastRow = std::min(rows - 1, ownRow + (cellSize - down < reach ? 1 : 0));
            bool ended = false;
            for (int column = firstColumn; column <= lastColumn && !ended; ++column)
            {
                const int first = binStart[column * rows + firstRow];
                const int end = binStart[column * rows + lastRow + 1];
                for (int rank = first; rank < end; ++rank)
                {
                    const auto sb = static_cast<size_t>(entryOfRank[rank]);
                    if (keys[sb] <= key || (meetsWith & typeBits[sb]) == 0)
                        continue;
                    const float dx = xs[sb] - xa;
                    const float dy = ys[sb] - ya;
                    const float r2 = dx * dx + dy * dy;
                    if (!(r2 < reachSquared))
                        continue;
                    const bool densityPair = (densityWith & typeBits[sb]) != 0;
                    if (full)
                    {
                        // The first pair met with the list full ends the search; a pair of no
                        // density ends it too unless the owner's record blocks it, which the
                        // replay of the events decides.
                        if (densityPair)
                        {
                            mPassEndKey = key;
                            ended = true;
                            break;
                        }
                        if (out.events.firstAfterLimit == UINT64_MAX)
                            out.events.firstAfterLimit = FluidPairEvents::orderOf(key, rank);
                        out.events.add(key, rank);
                        continue;
                    }
                    const bool fast = (speedSquared > bubbleSpeedSquared || speedsSquared[sb] > bubbleSpeedSquared)
                        && vxa * vxs[sb] + vya * vys[sb] <= 0.0f;
                    if ((eventWith & typeBits[sb]) != 0 || fast)
                        out.events.add(key, rank);
                    if (!densityPair)
                        continue;
                    float q = 1.0f - FluidMath::fastSqrt(r2) * invRadius;
                    q = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
                    const float q2 = q * q;
                    density += q2;
                    densities[sb] += q2;
                    nearDensity += q2 * q;
                    nearDensities[sb] += q2 * q;
                    blocks[blockCount++] = {a, static_cast<int>(sb), 1u};
                    full = blockCount >= capacity;
                }
            }
            densities[sa] = density;
            nearDensities[sa] = nearDensity;
            out.blockCount = blockCount;
            out.pairCount = blockCount;
            if (ended)
                return;
        }
    }
}

// The records, clouds-join calls and collision bubbles of the pairs that may make them, in the
// order of the slot-by-slot search: fluid by fluid, slot by slot, each particle's neighbours in
// the order of its neighbour cells and their lists, a lone cloud record after its particle's own.
void FluidSimulation::_replayEvents()
{
    _sortEvents();
    _reserveRecords(mEventNeighbor.size());
    _fillPairRules();
    const EventOwner* owner = mEventOwners.data();
    bool ended = false;
    const int32_t firstCloudKey = kCloud * mParticlesPerFluid;
    for (; owner->key < firstCloudKey && !ended; ++owner)
        _replayOwner(owner, ended);
    const FluidParticleSet& clouds = mFluids[static_cast<size_t>(kCloud)].mParticleSet;
    const bool noEventsLeft = owner->key == INT32_MAX;
    if (ended || clouds.mLiveCount == 0 || (noEventsLeft && !mBehaviorTable[kCloud * kFluidCount + kCloud]))
        return;
    if (mFluids[static_cast<size_t>(kCloud)].mDescription.collisionBubbles)
        _replayBubblingClouds(owner);
    else
        _replayClouds(owner);
}

// The cloud particles in slot order: each one's events, then its lone record when it made none.
// Their records are written to a scratch list without a branch on whether a pair is close enough
// (a written record is kept by advancing the count), and appended to the cloud behaviour's list
// at the end: no other record goes to that list in this loop. When that list is empty, the
// scratch list takes its place instead of the records being copied (at 20,000 particles the copy
// was about a fifth of this loop) and comes back when the records are delivered
// (_deliverRecords), keeping its room: only the room past the delivered records is cleared again.
void FluidSimulation::_replayClouds(const EventOwner* owner)
{
    FluidParticleSet& clouds = mFluids[static_cast<size_t>(kCloud)].mParticleSet;
    CollisionBehavior* const behavior = mBehaviorTable[kCloud * kFluidCount + kCloud];
    const PairRule& rule = mPairRules[static_cast<size_t>(kCloud * kFluidCount + kCloud)];
    const int32_t firstCloudKey = kCloud * mParticlesPerFluid;
    // Room for every cloud owner's event and every cloud particle's lone record.
    const size_t room = mEventNeighbor.size() - owner->first + clouds.mLiveCount;
    if (behavior && mCloudRecords.size() < room)
        mCloudRecords.resize(mCloudRecords.capacity() >= room ? room : std::max(room, 2 * mCloudRecords.capacity()));
    const int* const entries = mBinOfKey.data() + firstCloudKey;
    FluidCollisionRecord* const made = mCloudRecords.data();
    size_t madeCount = 0;
    bool ended = false;
    for (unsigned int slot = 0; slot <= clouds.mHighestIndex; ++slot)
    {
        FluidParticle& p = clouds.mParticles[slot];
        const int32_t key = firstCloudKey + static_cast<int32_t>(slot);
        const int entry = entries[slot];
        if (!p.mAlive || p.mFrozen || entry < 0)
            continue;
        if (key > mPassEndKey)
            break;
        size_t records = 0;
        if (owner->key == key)
        {
            records = rule.notesJoin
                ? _replayCloudOwner<true>(owner, ended, static_cast<size_t>(entry), rule, made + madeCount)
                : _replayCloudOwner<false>(owner, ended, static_cast<size_t>(entry), rule, made + madeCount);
            madeCount += records;
            ++owner;
        }
        if (ended || key == mPassEndKey)
            break;
        if (behavior)
        {
            made[madeCount] = {&p, &p, p.mPos};
            madeCount += records == 0 ? 1 : 0;
        }
    }
    if (!behavior || madeCount == 0)
        return;
    if (!behavior->mRecords.empty())
    {
        behavior->mRecords.insert(behavior->mRecords.end(), made, made + madeCount);
        return;
    }
    mCloudRecords.resize(madeCount);
    behavior->mRecords.swap(mCloudRecords);
    mCloudRecordsLentTo = behavior;
}

// The cloud particles in slot order when clouds throw bubbles: each one's events replayed as any
// other owner's, then its lone record when it made none.
void FluidSimulation::_replayBubblingClouds(const EventOwner* owner)
{
    FluidParticleSet& clouds = mFluids[static_cast<size_t>(kCloud)].mParticleSet;
    CollisionBehavior* const behavior = mBehaviorTable[kCloud * kFluidCount + kCloud];
    const int32_t firstCloudKey = kCloud * mParticlesPerFluid;
    bool ended = false;
    for (unsigned int slot = 0; slot <= clouds.mHighestIndex; ++slot)
    {
        FluidParticle& p = clouds.mParticles[slot];
        const int32_t key = firstCloudKey + static_cast<int32_t>(slot);
        const int entry = mBinOfKey[static_cast<size_t>(key)];
        if (!p.mAlive || p.mFrozen || entry < 0)
            continue;
        if (key > mPassEndKey)
            break;
        int records = 0;
        if (owner->key == key)
        {
            records = _replayOwner(owner, ended);
            ++owner;
        }
        if (ended || key == mPassEndKey)
            break;
        if (records == 0 && behavior)
            behavior->mRecords.push_back({&p, &p, p.mPos});
    }
}

// A step makes at most one record per event and one lone record per cloud particle: with room
// for that many, no record list grows while the events are replayed (and once the lists have
// reached the step's size, none grows again). The cloud loop's scratch list takes its room in
// that loop (_replayClouds).
void FluidSimulation::_reserveRecords(size_t events)
{
    const size_t most = events + mFluids[static_cast<size_t>(kCloud)].mParticleSet.mLiveCount;
    for (CollisionBehavior* behavior : mCollisionBehaviors)
        if (behavior->mRecords.capacity() < behavior->mRecords.size() + most)
            behavior->mRecords.reserve(std::max(behavior->mRecords.size() + most, 2 * behavior->mRecords.capacity()));
}

// What a pair of the owner's fluid and the neighbour's makes, for the replay.
void FluidSimulation::_fillPairRules()
{
    const bool joinListening = mCloudsJoinCallback && sCloudsJoinGate;
    for (int c = 0; c < kFluidCount; ++c)
        for (int type = 0; type < kFluidCount; ++type)
        {
            PairRule& rule = mPairRules[static_cast<size_t>(c * kFluidCount + type)];
            const bool cloudPair = c == kCloud && type == kCloud;
            rule.behavior = mBehaviorTable[c * kFluidCount + type];
            rule.densityPair = isDensityPair(c, type);
            rule.cloudPair = cloudPair;
            rule.notesJoin = rule.densityPair && cloudPair && joinListening;
            rule.recordBlocks = !cloudPair && !(c == kCloudWater && type == kAcidWater);
        }
    for (int c = 0; c < kFluidCount; ++c)
    {
        bool stops = !mFluids[static_cast<size_t>(c)].mDescription.collisionBubbles;
        for (int type = 0; type < kFluidCount; ++type)
        {
            const PairRule& rule = mPairRules[static_cast<size_t>(c * kFluidCount + type)];
            if (rule.densityPair && (rule.behavior || rule.notesJoin))
                stops = false;
        }
        mStopsAtBlockingRecord[static_cast<size_t>(c)] = stops;
    }
}

// Sorts the events (owner key, then neighbour rank) into each event's neighbour entry and the
// owners in key order with their first events. Key and rank are both below the slot capacity, so
// two stable counting passes do it: by rank, then by owner key; a few events (fewer than an
// eighth of the slots) are sorted by comparison instead. Only the exact search (the pair list
// full) makes events met after the limit, and it makes them last in its order, which is the
// sorted order: they are the events from the first of them on, after every event of a lower order.
void FluidSimulation::_sortEvents()
{
    const FluidPairEvents& events = mPairList.events;
    const auto count = static_cast<size_t>(events.count);
    mEventNeighbor.resize(count);
    mEventLimit = count;
    if (events.firstAfterLimit != UINT64_MAX)
    {
        mEventLimit = 0;
        for (size_t e = 0; e < count; ++e)
            mEventLimit += events.orderAt(e) < events.firstAfterLimit ? 1 : 0;
    }
    if (8 * count < mEventRankStart.size())
        _sortFewEvents();
    else if (events.wide)
        _sortEventsByCounting<uint64_t, false>();
    else if (mEventRankStart.size() <= kSplitOwnerCountSlots)
        _sortEventsByCounting<uint32_t, true>();
    else
        _sortEventsByCounting<uint32_t, false>();
}

void FluidSimulation::_sortFewEvents()
{
    const FluidPairEvents& events = mPairList.events;
    const auto count = static_cast<size_t>(events.count);
    mEventOrder.resize(count);
    uint64_t* const sorted = mEventOrder.data();
    for (size_t e = 0; e < count; ++e)
        sorted[e] = events.orderAt(e);
    std::sort(sorted, sorted + count);
    // Fewer owners than events, and fewer events than slots: the list (one per slot) has room.
    EventOwner* const owners = mEventOwners.data();
    size_t ownerCount = 0;
    for (size_t e = 0; e < count; ++e)
    {
        const int32_t key = FluidPairEvents::keyOf(sorted[e]);
        if (e == 0 || key != FluidPairEvents::keyOf(sorted[e - 1]))
            owners[ownerCount++] = {key, static_cast<uint32_t>(e)};
        mEventNeighbor[e] = mEntryOfRank[static_cast<size_t>(FluidPairEvents::rankOf(sorted[e]))];
    }
    owners[ownerCount] = {INT32_MAX, static_cast<uint32_t>(count)};
}

// An owner's key and first event as one word laid out as an EventOwner: one store per slot in the
// running sums instead of two.
namespace
{
constexpr uint64_t ownerWord(int32_t key, uint32_t first)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<uint64_t>(static_cast<uint32_t>(key)) | (static_cast<uint64_t>(first) << 32);
    else
        return (static_cast<uint64_t>(static_cast<uint32_t>(key)) << 32) | first;
}

// For the four slots of a group whose owner counts are not zero (a bit each, the first slot's
// lowest): where the second, third and fourth slot's owner goes past the group's first place,
// and how many of the four are noted.
struct OwnerPlaces
{
    uint8_t second;
    uint8_t third;
    uint8_t fourth;
    uint8_t noted;
};

constexpr std::array<OwnerPlaces, 16> kOwnerPlaces = []
{
    std::array<OwnerPlaces, 16> places{};
    for (unsigned bits = 0; bits < 16; ++bits)
    {
        auto below = [bits](unsigned lane) { return static_cast<uint8_t>(std::popcount(bits & ((1u << lane) - 1u))); };
        places[bits] = {below(1), below(2), below(3), below(4)};
    }
    return places;
}();
} // namespace

// The two counting passes over the events' words (owner key above neighbour rank). The first puts
// the words in rank order; the second reads them in that order and writes each neighbour's entry
// at its owner's next place, so that the entries are looked up in their table's order rather than
// the search's. The owners come from the running sums of the owner counts.
template <class Word, bool kSplit>
void FluidSimulation::_sortEventsByCounting()
{
    constexpr int kEntryBits = 4 * sizeof(Word);
    constexpr Word kEntryMask = (Word{1} << kEntryBits) - 1;
    const FluidPairEvents& events = mPairList.events;
    const auto count = static_cast<size_t>(events.count);
    const Word* const words = events.words<Word>();
    const size_t slots = mEventRankStart.size();
    std::fill(mEventRankStart.begin(), mEventRankStart.end(), 0u);
    std::fill(mEventOwnerStart.begin(), mEventOwnerStart.end(), 0u);
    uint32_t* const rankStart = mEventRankStart.data();
    uint32_t* const ownerStart = mEventOwnerStart.data();
    // While the counters fit the first-level cache, the even events and the odd ones are counted
    // and placed in tables of their own: the search writes an owner's events one after another,
    // and a block's events whose owner is the other entry share its neighbour rank, so each
    // increment of one counter would wait for the store of the one before it. A rank's odd events
    // go after its even ones: its events have distinct owners, so their order within the rank is
    // free. With larger tables the second ones' traffic costs more than the waits (20,000
    // particles: the sort 8 % slower).
    if constexpr (kSplit)
    {
        std::fill(mEventRankOddCount.begin(), mEventRankOddCount.end(), 0u);
        std::fill(mEventOwnerOddCount.begin(), mEventOwnerOddCount.end(), 0u);
    }
    uint32_t* const rankOdd = kSplit ? mEventRankOddCount.data() : rankStart;
    uint32_t* const ownerOdd = kSplit ? mEventOwnerOddCount.data() : ownerStart;
    // Key k's counts at k + 1, taken through addresses one slot on (the offset in the address
    // rather than an addition per event).
    uint32_t* const ownerEvenCount = ownerStart + 1;
    uint32_t* const ownerOddCount = ownerOdd + 1;
    // Past those slots the places the two passes write (the words in rank order, then the
    // neighbours' entries) are reached in no order the processor foresees, and the last step's
    // replay and everything after it have taken them out of the caches: each is asked for in
    // memory order one pass ahead, the words' places while the events are counted and the
    // entries' while the words are placed (20,000 particles: the sort about a quarter faster).
    // With fewer slots they stay in the cache from step to step.
    auto ahead = [](const void* place)
    {
        if constexpr (!kSplit)
            __builtin_prefetch(place, 1);
    };
    std::vector<Word>& wordStorage = [this]() -> std::vector<Word>&
    {
        if constexpr (sizeof(Word) == sizeof(uint32_t))
            return mEventWords;
        else
            return mEventWideWords;
    }();
    wordStorage.resize(count);
    Word* const byRank = wordStorage.data();
    const size_t pairs = count / 2;
    for (size_t e = 0; e < 2 * pairs; e += 2)
    {
        const Word even = words[e];
        const Word odd = words[e + 1];
        ahead(byRank + e);
        ++rankStart[static_cast<size_t>(even & kEntryMask)];
        ++ownerEvenCount[static_cast<size_t>(even >> kEntryBits)];
        ++rankOdd[static_cast<size_t>(odd & kEntryMask)];
        ++ownerOddCount[static_cast<size_t>(odd >> kEntryBits)];
    }
    if (count % 2 != 0)
    {
        ++rankStart[static_cast<size_t>(words[count - 1] & kEntryMask)];
        ++ownerEvenCount[static_cast<size_t>(words[count - 1] >> kEntryBits)];
    }
    // The running sums four slots at a time on vector lanes: each group's sums are a tree of
    // shifts and additions over its counts, carried from the group before, so no slot waits on
    // the store or the sum of the one before it. The group's owners (key and first event, laid
    // out as an EventOwner) are written at the noted count and the ones after it by the places
    // of a table of the group's owners with events, without a branch (the list has room for every
    // key and the end); a slot at a time, the sums and the notes were about a third of the sort
    // at 2,000 particles.
    static_assert(sizeof(EventOwner) == sizeof(uint64_t) && offsetof(EventOwner, first) == sizeof(int32_t));
    using Counts = uint32_t __attribute__((vector_size(16)));
    auto countsAt = [](const uint32_t* from)
    {
        Counts counts;
        std::memcpy(&counts, from, sizeof(counts));
        return counts;
    };
    auto storeCounts = [](uint32_t* to, Counts counts) { std::memcpy(to, &counts, sizeof(counts)); };
    auto inclusiveSums = [](Counts counts)
    {
        const Counts zero{};
        counts += __builtin_shufflevector(zero, counts, 0, 4, 5, 6);
        counts += __builtin_shufflevector(zero, counts, 0, 1, 4, 5);
        return counts;
    };
    EventOwner* const owners = mEventOwners.data();
    size_t ownerCount = 0;
    Counts rankCarry{};
    Counts ownerCarry{};
    Counts keys = {UINT32_MAX, 0u, 1u, 2u};
    size_t k = 0;
    for (; k + 4 <= slots; k += 4)
    {
        const Counts evenEvents = countsAt(rankStart + k);
        Counts rankEvents = evenEvents;
        Counts ownerEvents = countsAt(ownerStart + k);
        if constexpr (kSplit)
        {
            rankEvents += countsAt(rankOdd + k);
            ownerEvents += countsAt(ownerOdd + k);
        }
        const Counts rankEnds = inclusiveSums(rankEvents) + rankCarry;
        const Counts rankFirsts = rankEnds - rankEvents;
        storeCounts(rankStart + k, rankFirsts);
        if constexpr (kSplit)
            storeCounts(rankOdd + k, rankFirsts + evenEvents);
        const Counts ownerEnds = inclusiveSums(ownerEvents) + ownerCarry;
        storeCounts(ownerStart + k, ownerEnds);
        rankCarry = __builtin_shufflevector(rankEnds, rankEnds, 3, 3, 3, 3);
        ownerCarry = __builtin_shufflevector(ownerEnds, ownerEnds, 3, 3, 3, 3);
        // Slot k holds the counts of key k - 1.
        const Counts firsts = ownerEnds - ownerEvents;
        using OwnerPair = uint64_t __attribute__((vector_size(16)));
        const auto low = std::bit_cast<OwnerPair>(__builtin_shufflevector(keys, firsts, 0, 4, 1, 5));
        const auto high = std::bit_cast<OwnerPair>(__builtin_shufflevector(keys, firsts, 2, 6, 3, 7));
        Counts bits = std::bit_cast<Counts>(ownerEvents != 0u) & Counts{1u, 2u, 4u, 8u};
        bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
        bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
        const OwnerPlaces& places = kOwnerPlaces[bits[0]];
        EventOwner* const at = owners + ownerCount;
        at[0] = std::bit_cast<EventOwner>(low[0]);
        at[places.second] = std::bit_cast<EventOwner>(low[1]);
        at[places.third] = std::bit_cast<EventOwner>(high[0]);
        at[places.fourth] = std::bit_cast<EventOwner>(high[1]);
        ownerCount += places.noted;
        keys += 4u;
    }
    uint32_t rankSum = rankCarry[0];
    uint32_t ownerSum = ownerCarry[0];
    for (; k < slots; ++k)
    {
        const uint32_t ownerEvents = ownerStart[k] + (kSplit ? ownerOdd[k] : 0u);
        owners[ownerCount] = std::bit_cast<EventOwner>(ownerWord(static_cast<int32_t>(k) - 1, ownerSum));
        ownerCount += ownerEvents != 0 ? 1 : 0;
        ownerSum += ownerEvents;
        ownerStart[k] = ownerSum;
        const uint32_t evenEvents = rankStart[k];
        rankStart[k] = rankSum;
        rankSum += evenEvents;
        if constexpr (kSplit)
        {
            const uint32_t oddEvents = rankOdd[k];
            rankOdd[k] = rankSum;
            rankSum += oddEvents;
        }
    }
    owners[ownerCount] = {INT32_MAX, static_cast<uint32_t>(count)};
    int32_t* const neighbors = mEventNeighbor.data();
    for (size_t e = 0; e < 2 * pairs; e += 2)
    {
        const Word even = words[e];
        const Word odd = words[e + 1];
        ahead(neighbors + e);
        byRank[rankStart[static_cast<size_t>(even & kEntryMask)]++] = even;
        byRank[rankOdd[static_cast<size_t>(odd & kEntryMask)]++] = odd;
    }
    if (count % 2 != 0)
        byRank[rankStart[static_cast<size_t>(words[count - 1] & kEntryMask)]++] = words[count - 1];
    // In rank order the entries are read in the order of their table.
    const int32_t* const entryOfRank = mEntryOfRank.data();
    for (size_t e = 0; e < count; ++e)
    {
        const Word word = byRank[e];
        neighbors[ownerStart[static_cast<size_t>(word >> kEntryBits)]++] = entryOfRank[static_cast<size_t>(word & kEntryMask)];
    }
}

// Replays the events of `owner`; the number of records made for it. The owner's values are read
// once; a neighbour's record is read only for a bubble. The arrays' addresses and the step's
// values are held in locals: every record appended would otherwise have them read again. A cloud
// owner comes here only when clouds throw bubbles; the cloud loop replays the others in
// _replayCloudOwner.
[[gnu::flatten]] int FluidSimulation::_replayOwner(const EventOwner* owner, bool& ended)
{
    const FluidSortedParticles& s = mSorted;
    const auto a = static_cast<size_t>(mBinOfKey[static_cast<size_t>(owner->key)]);
    FluidParticle& p = *mBinParticles[a];
    const int c = fluidOfBit(s.typeBit[a]);
    const PairRule* const rules = &mPairRules[static_cast<size_t>(c * kFluidCount)];
    const bool bubbles = mFluids[static_cast<size_t>(c)].mDescription.collisionBubbles;
    const float cloudThreshold = c == kCloud ? p.mRadius : 0.0f;
    const float collisionDistance = mCollisionDistance;
    const size_t limit = mEventLimit;
    const float* const xs = s.x.data();
    const float* const ys = s.y.data();
    const int32_t* const typeBits = s.typeBit.data();
    FluidParticle* const* const particles = mBinParticles.data();
    const int32_t* const neighbors = mEventNeighbor.data();
    const float ax = xs[a];
    const float ay = ys[a];
    const BubbleTest bubbleTest{s.bubbleSpeedSquared[a], s.speedSquared[a], s.vx[a], s.vy[a]};
    bool recordFlag = false;
    int records = 0;
    const size_t end = owner[1].first;
    // After a blocking record such an owner's later events only test the event limit: with all
    // of them before it, the owner is done there.
    const bool stopsAtRecord = mStopsAtBlockingRecord[static_cast<size_t>(c)] && end <= limit;
    for (size_t next = owner->first; next < end; ++next)
    {
        const auto b = static_cast<size_t>(neighbors[next]);
        const PairRule& rule = rules[fluidOfBit(typeBits[b])];
        if (!rule.densityPair && recordFlag)
            continue;
        if (next >= limit)
        {
            ended = true;
            break;
        }
        FluidParticle& other = *particles[b];
        if (rule.notesJoin)
            _noteCloudContact(p, other, ax, ay);
        if (!recordFlag && rule.behavior)
        {
            const float dx = xs[b] - ax;
            const float dy = ys[b] - ay;
            const float distance = FluidMath::fastSqrt(dx * dx + dy * dy);
            const float threshold = rule.cloudPair ? cloudThreshold : collisionDistance;
            if (distance < threshold)
            {
                // The midpoint of the records' positions, which the sorted entries hold as they are.
                rule.behavior->mRecords.push_back({&p, &other, Orvel::Vector2(ax + xs[b], ay + ys[b]) * 0.5f});
                ++records;
                recordFlag = rule.recordBlocks;
                if (recordFlag && stopsAtRecord)
                    break;
            }
        }
        if (bubbles && bubbleTest.mayFollow(s, b))
            _tryCollisionBubble(p, other, other.mVelocity);
    }
    return records;
}

// A cloud particle owns pairs with later cloud particles only: density pairs whose records block
// nothing, so each of its events is a record when closer than its radius (and a clouds-join
// contact when someone listens). Every event's record is written at `made` and kept by advancing
// the count: which pairs are close enough is as good as random to the branch predictor. An event
// at or past the first one met after the pair limit ends the replay. Built apart for a step that
// notes clouds-join contacts and one that does not: without the inlined note the compiler builds
// the loop into the cloud slot loop, with no call and no registers saved per owner.
template <bool NotesJoin>
[[gnu::flatten]] size_t FluidSimulation::_replayCloudOwner(const EventOwner* owner, bool& ended, size_t a,
                                                           const PairRule& rule, FluidCollisionRecord* made)
{
    const float* const xs = mSorted.x.data();
    const float* const ys = mSorted.y.data();
    FluidParticle* const* const particles = mBinParticles.data();
    const int32_t* const neighbors = mEventNeighbor.data();
    const size_t end = owner[1].first;
    const size_t stop = std::min(mEventLimit, end);
    const bool records = rule.behavior != nullptr;
    FluidParticle& p = *particles[a];
    const float threshold = p.mRadius;
    const float ax = xs[a];
    const float ay = ys[a];
    size_t count = 0;
    size_t next = owner->first;
    if constexpr (!NotesJoin)
    {
        // Four events at a time: the distances and midpoints on vector lanes, each event's record
        // written and kept by its lane's test, in order.
        using Lanes = float __attribute__((vector_size(16)));
        using LaneMask = int32_t __attribute__((vector_size(16)));
        const int32_t one = std::bit_cast<int32_t>(1.0f);
        for (; records && next + 4 <= stop; next += 4)
        {
            const int32_t* const n = neighbors + next;
            const Lanes bx = {xs[n[0]], xs[n[1]], xs[n[2]], xs[n[3]]};
            const Lanes by = {ys[n[0]], ys[n[1]], ys[n[2]], ys[n[3]]};
            const Lanes dx = bx - ax;
            const Lanes dy = by - ay;
            const Lanes squared = dx * dx + dy * dy;
            // FluidMath::fastSqrt on each lane.
            const LaneMask root = ((std::bit_cast<LaneMask>(squared) - one) >> 1) + one;
            const LaneMask close = std::bit_cast<Lanes>(root) < threshold;
            const Lanes midX = (ax + bx) * 0.5f;
            const Lanes midY = (ay + by) * 0.5f;
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane)
            {
                made[count] = {&p, particles[n[lane]], Orvel::Vector2(midX[lane], midY[lane])};
                count -= static_cast<size_t>(static_cast<ptrdiff_t>(close[lane]));
            }
        }
    }
    for (; next < stop; ++next)
    {
        const auto b = static_cast<size_t>(neighbors[next]);
        FluidParticle& other = *particles[b];
        if constexpr (NotesJoin)
            _noteCloudContact(p, other, ax, ay);
        if (!records)
            continue;
        const float dx = xs[b] - ax;
        const float dy = ys[b] - ay;
        made[count] = {&p, &other, Orvel::Vector2(ax + xs[b], ay + ys[b]) * 0.5f};
        count += FluidMath::fastSqrt(dx * dx + dy * dy) < threshold ? 1 : 0;
    }
    if (stop < end)
        ended = true;
    return count;
}

bool FluidSimulation::_pairListFull()
{
    if (!mPairLimitLogged)
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::update() - pair list full (%d pairs); further pairs of this "
                              "step are dropped\n",
                              mPairCapacity);
        mPairLimitLogged = true;
    }
    return true;
}

// The densities and forces go back to the records in one walk, pool by pool and slot by slot, so
// the records and the entry of each key are both read in memory order. Nothing between the pair
// search and this walk reads a record's densities or force (the replay makes records, bubbles and
// join notes from the sorted entries and the records' positions and velocities), so the densities
// wait for the forces.
void FluidSimulation::_writeDensitiesAndForces()
{
    for (int type = 0; type < kFluidCount; ++type)
        _writePoolDensitiesAndForces(type, 0);
}

// The densities and forces of one fluid's entries from slot `first` on, written to their records.
// The arrays' addresses are held in locals: each record's stores would otherwise have them read
// again.
void FluidSimulation::_writePoolDensitiesAndForces(int type, int first)
{
    const FluidSortedParticles& s = mSorted;
    const float* const fx = s.fx.data();
    const float* const fy = s.fy.data();
    const float* const density = s.density.data();
    const float* const nearDensity = s.nearDensity.data();
    FluidParticle* const records = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles.data();
    const int* const entries
        = mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid);
    const int slots = mParticlesPerFluid;
    for (int slot = first; slot < slots; ++slot)
    {
        const int entry = entries[slot];
        if (entry < 0)
            continue;
        const auto e = static_cast<size_t>(entry);
        FluidParticle& p = records[slot];
        p.mForce = Orvel::Vector2(fx[e], fy[e]);
        p.mDensity = density[e];
        p.mNearDensity = nearDensity[e];
    }
}

std::vector<FluidPair> FluidSimulation::pairs() const
{
    std::vector<FluidPair> list;
    list.reserve(static_cast<size_t>(mPairList.pairCount));
    const FluidSortedParticles& s = mSorted;
    for (int k = 0; k < mPairList.blockCount; ++k)
    {
        const FluidPairBlock& block = mPairList.blocks[static_cast<size_t>(k)];
        for (uint32_t bits = block.mask; bits != 0; bits &= bits - 1)
        {
            const int j = block.first + std::countr_zero(bits);
            const bool iOwns = s.key[static_cast<size_t>(block.i)] < s.key[static_cast<size_t>(j)];
            const auto a = static_cast<size_t>(iOwns ? block.i : j);
            const auto b = static_cast<size_t>(iOwns ? j : block.i);
            const float dx = s.x[b] - s.x[a];
            const float dy = s.y[b] - s.y[a];
            const float distance = FluidMath::fastSqrt(dx * dx + dy * dy);
            Orvel::Vector2 n(dx, dy);
            if (distance > 1e-8f)
                n = Orvel::Vector2(dx / distance, dy / distance);
            float q = 1.0f - distance * s.invRadius[a];
            q = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
            list.push_back({mBinParticles[a], mBinParticles[b], q, n, static_cast<int>(a), static_cast<int>(b)});
        }
    }
    return list;
}

bool FluidSimulation::setVectorPath(FluidVectorPath path)
{
    if (!FluidVectorPaths::supported(path))
        return false;
    mVectorPath = path;
    return true;
}

void FluidSimulation::_orphans(float dt)
{
    for (Fluid& fluid : mFluids)
    {
        FluidParticleSet& pool = fluid.mParticleSet;
        const FluidDescription& description = fluid.mDescription;
        if (pool.mLiveCount == 0 || description.orphanDensity > DadezConstants::ORPHAN_CHECK_MAX_DENSITY)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            if (p.mDensity > description.orphanDensity || p.mVelocity.lengthSquared() > description.orphanSpeedSquared)
            {
                p.mOrphanTimer = 0.0f;
                continue;
            }
            p.mOrphanTimer += dt;
            if (p.mOrphanTimer >= description.orphanTime)
                removeParticle(p);
        }
    }
}

void FluidSimulation::_noteCloudContact(const FluidParticle& p, const FluidParticle& s, float x, float y)
{
    // The tracker forgets every membership before the step, so the pass compares last step's clouds;
    // memberships present during the pass were given by the caller and stand as they are.
    const bool given = p.mPool != nullptr && s.mPool != nullptr;
    const FluidPool* first = given ? p.mPool : p.mLastStepPool;
    const FluidPool* second = given ? s.mPool : s.mLastStepPool;
    if (first == nullptr || second == nullptr || first == second)
        return;
    if (std::less<const FluidPool*>()(second, first))
        std::swap(first, second);
    for (const CloudContact& contact : mCloudContacts)
        if (contact.first == first && contact.second == second)
            return;
    if (!sCloudsJoinGate())
        return;
    mCloudContacts.push_back(CloudContact{first, second, &p, &s, FluidCloudsJoinParameters{x, y}, given});
}

void FluidSimulation::_reportCloudJoins()
{
    // The step's contacts are moved aside for the reports, the list they leave starting empty for
    // the next step; the two lists trade storage, so reporting allocates nothing once both have grown.
    std::vector<CloudContact>& contacts = mReportedContacts;
    contacts.clear();
    contacts.swap(mCloudContacts);
    for (CloudContact& contact : contacts)
    {
        // Clouds kept apart (by terrain between them) touch without joining: no report.
        const bool joined = contact.given
            || (contact.a->mAlive && contact.b->mAlive && contact.a->mPool != nullptr
                && contact.a->mPool == contact.b->mPool);
        if (joined && mCloudsJoinCallback)
            mCloudsJoinCallback->invoke(&contact.at);
    }
}

void FluidSimulation::_deliverRecords()
{
    for (CollisionBehavior* behavior : mCollisionBehaviors)
    {
        if (!behavior->mRecords.empty() && behavior->mCallback)
        {
            CollisionBehaviorParameters parameters{behavior};
            behavior->mCallback->invoke(&parameters);
        }
        // The cloud loop's scratch list comes back with its records (the next step writes over
        // them) and the behaviour's own empty list returns.
        if (behavior == mCloudRecordsLentTo)
        {
            behavior->mRecords.swap(mCloudRecords);
            mCloudRecordsLentTo = nullptr;
        }
        behavior->mRecords.clear();
    }
}

void FluidSimulation::_integrate(float dt, bool writeSortedValues)
{
    for (int type = 0; type < kFluidCount; ++type)
    {
        FluidParticleSet& pool = mFluids[static_cast<size_t>(type)].mParticleSet;
        if (pool.mLiveCount == 0)
        {
            if (writeSortedValues)
                _writePoolDensitiesAndForces(type, 0);
            continue;
        }
        if (pool.mUpdateCallback)
        {
            // The callback sees the whole pool integrated before any particle is tested or eased.
            pool.updateParticles(dt);
            _testAndEaseSizes(type, dt, false);
        }
        else
        {
            _testAndEaseSizes(type, dt, true, writeSortedValues);
        }
    }
}

namespace
{

// The integration walks a pool in runs of this many slots.
constexpr unsigned int kRun = 64;

// One run of slots' step values, read before the run is integrated: for each slot with an entry,
// its densities and force from the sorted arrays, and for each slot the draw size its density asks
// for. A run's records stay in the first-level cache between the two walks.
struct SizeRunValues
{
    std::array<float, kRun> density;
    std::array<float, kRun> nearDensity;
    std::array<float, kRun> fx;
    std::array<float, kRun> fy;
    std::array<float, kRun> size;
};

// The draw size of a density: the minimum size up to the low size density, the maximum from the
// high one, a sine easing between.
float sizeForDensity(float density, float densityMin, float densityRange, float minSize, float sizeSpan)
{
    const float d = (density - densityMin) / densityRange;
    float e = 0.0f;
    if (d <= 0.0f)
        e = -1.0f;
    else if (d >= 1.0f)
        e = 1.0f;
    else
        e = std::sin(d * kPi - kPi * 0.5f);
    return minSize + sizeSpan * (e * 0.5f + 0.5f);
}

// A record spans four cache lines at most: an address in each is asked for, for writing.
void askForRecordLines(const FluidParticle& particle)
{
    const char* record = reinterpret_cast<const char*>(&particle);
    __builtin_prefetch(record, 1);
    __builtin_prefetch(record + 64, 1);
    __builtin_prefetch(record + 128, 1);
    __builtin_prefetch(record + sizeof(FluidParticle) - 1, 1);
}

#if defined(__x86_64__)
// The size easing's sine on vector lanes, bit for bit the C library's `sinf` for every float of
// magnitude below 2 (each of them compared, both signs; the easing's angles lie within a quarter
// turn). The library widens the float to a double, takes n, the nearest whole number of quarter
// turns (0 or +-1 here), from x (2 / pi) 2^24 truncated, and evaluates a sine polynomial on x when
// n is 0, else a cosine polynomial on x - n pi / 2 (negated for n = -1), in doubles; below 2^-12
// the sine is the float itself. Its builds with and without fused multiply-adds give the same
// floats there, so the baseline lanes fuse nothing and the AVX2 lanes fuse what its fused build
// does. A lane of another magnitude (or not a number) takes the library's own sine.
struct SineTerms
{
    static constexpr double kQuarterTurnsScaled = 0x1.45f306dc9c883p+23; // 2 / pi times 2^24
    static constexpr double kQuarterTurn = 0x1.921fb54442d18p+0;
    static constexpr double kS1 = -0x1.555545995a603p-3;
    static constexpr double kS2 = 0x1.1107605230bc4p-7;
    static constexpr double kS3 = -0x1.994eb3774cf24p-13;
    static constexpr double kC1 = -0x1.ffffffd0c621cp-2;
    static constexpr double kC2 = 0x1.55553e1068f19p-5;
    static constexpr double kC3 = -0x1.6c087e89a359dp-10;
    static constexpr double kC4 = 0x1.99343027bf8c3p-16;
    static constexpr int32_t kTinyBits = 0x39800000;   // 2^-12
    static constexpr int32_t kDomainBits = 0x40000000; // 2
};

// Two lanes of x (widened floats) with their quarter-turn counts n.
__m128d sineOfTwo(__m128d x, __m128i quarterTurns)
{
    const __m128d n = _mm_cvtepi32_pd(quarterTurns);
    const __m128d x2 = _mm_mul_pd(x, x);
    const __m128d x3 = _mm_mul_pd(x, x2);
    const __m128d x7 = _mm_mul_pd(x3, x2);
    const __m128d s1 = _mm_add_pd(_mm_set1_pd(SineTerms::kS2), _mm_mul_pd(x2, _mm_set1_pd(SineTerms::kS3)));
    const __m128d s = _mm_add_pd(x, _mm_mul_pd(x3, _mm_set1_pd(SineTerms::kS1)));
    const __m128d sine = _mm_add_pd(s, _mm_mul_pd(x7, s1));
    const __m128d r = _mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(SineTerms::kQuarterTurn)));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d r4 = _mm_mul_pd(r2, r2);
    const __m128d c2 = _mm_add_pd(_mm_set1_pd(SineTerms::kC3), _mm_mul_pd(r2, _mm_set1_pd(SineTerms::kC4)));
    const __m128d c1 = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(r2, _mm_set1_pd(SineTerms::kC1)));
    const __m128d r6 = _mm_mul_pd(r4, r2);
    const __m128d c = _mm_add_pd(c1, _mm_mul_pd(r4, _mm_set1_pd(SineTerms::kC2)));
    // n = -1 takes the negated cosine: the sign of n moved onto it.
    const __m128d cosine = _mm_xor_pd(_mm_add_pd(c, _mm_mul_pd(r6, c2)), _mm_and_pd(n, _mm_set1_pd(-0.0)));
    const __m128d useSine = _mm_cmpeq_pd(n, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(useSine, sine), _mm_andnot_pd(useSine, cosine));
}

// The sines stored (a float below 2^-12 is its own sine); the answer's bits are the lanes outside
// the domain.
inline int storeSines(__m128 y, __m128 sine, float* out)
{
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(y), _mm_set1_epi32(0x7fffffff));
    const __m128 tiny = _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(SineTerms::kTinyBits)));
    _mm_store_ps(out, _mm_or_ps(_mm_and_ps(tiny, y), _mm_andnot_ps(tiny, sine)));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(SineTerms::kDomainBits)))) ^ 0xf;
}

inline __m128i quarterTurnsOf(__m128i truncated)
{
    return _mm_srai_epi32(_mm_add_epi32(truncated, _mm_set1_epi32(0x800000)), 24);
}

// A lane outside the domain takes the library's sine.
inline void sinesOutside(uint64_t lanes, const float* angle, float* sine)
{
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int lane = std::countr_zero(lanes);
        sine[lane] = std::sin(angle[lane]);
    }
}

// The sines of lanes 0 to `count` - 1 (a multiple of four, the arrays 16-byte aligned), two lanes of
// doubles at a time (the x86-64 baseline).
void sinesOfLanes(const float* angle, float* sine, unsigned int count)
{
    const __m128d scale = _mm_set1_pd(SineTerms::kQuarterTurnsScaled);
    uint64_t outside = 0;
    for (unsigned int k = 0; k < count; k += 4)
    {
        const __m128 y = _mm_load_ps(angle + k);
        const __m128d low = _mm_cvtps_pd(y);
        const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(y, y));
        const __m128i nLow = quarterTurnsOf(_mm_cvttpd_epi32(_mm_mul_pd(low, scale)));
        const __m128i nHigh = quarterTurnsOf(_mm_cvttpd_epi32(_mm_mul_pd(high, scale)));
        const __m128 lanes = _mm_movelh_ps(_mm_cvtpd_ps(sineOfTwo(low, nLow)), _mm_cvtpd_ps(sineOfTwo(high, nHigh)));
        outside |= static_cast<uint64_t>(storeSines(y, lanes, sine + k)) << k;
    }
    if (outside != 0)
        sinesOutside(outside, angle, sine);
}

// The same on four lanes of doubles at a time, where the processor has AVX2 and fused multiply-adds:
// each product and sum the library's fused build fuses is one fused operation here too.
__attribute__((target("avx2,fma"))) void sinesOfLanesAvx(const float* angle, float* sine, unsigned int count)
{
    uint64_t outside = 0;
    for (unsigned int k = 0; k < count; k += 4)
    {
        const __m128 y = _mm_load_ps(angle + k);
        const __m256d x = _mm256_cvtps_pd(y);
        const __m256d n = _mm256_cvtepi32_pd(
            quarterTurnsOf(_mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(SineTerms::kQuarterTurnsScaled)))));
        const __m256d x2 = _mm256_mul_pd(x, x);
        const __m256d x3 = _mm256_mul_pd(x, x2);
        const __m256d x7 = _mm256_mul_pd(x3, x2);
        const __m256d s1 = _mm256_fmadd_pd(x2, _mm256_set1_pd(SineTerms::kS3), _mm256_set1_pd(SineTerms::kS2));
        const __m256d s = _mm256_fmadd_pd(x3, _mm256_set1_pd(SineTerms::kS1), x);
        const __m256d sines = _mm256_fmadd_pd(x7, s1, s);
        const __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(SineTerms::kQuarterTurn), x);
        const __m256d r2 = _mm256_mul_pd(r, r);
        const __m256d r4 = _mm256_mul_pd(r2, r2);
        const __m256d c2 = _mm256_fmadd_pd(r2, _mm256_set1_pd(SineTerms::kC4), _mm256_set1_pd(SineTerms::kC3));
        const __m256d c1 = _mm256_fmadd_pd(r2, _mm256_set1_pd(SineTerms::kC1), _mm256_set1_pd(1.0));
        const __m256d r6 = _mm256_mul_pd(r4, r2);
        const __m256d c = _mm256_fmadd_pd(r4, _mm256_set1_pd(SineTerms::kC2), c1);
        const __m256d cosine = _mm256_xor_pd(_mm256_fmadd_pd(r6, c2, c), _mm256_and_pd(n, _mm256_set1_pd(-0.0)));
        const __m256d lanes = _mm256_blendv_pd(cosine, sines, _mm256_cmp_pd(n, _mm256_setzero_pd(), _CMP_EQ_OQ));
        outside |= static_cast<uint64_t>(storeSines(y, _mm256_cvtpd_ps(lanes), sine + k)) << k;
    }
    if (outside != 0)
        sinesOutside(outside, angle, sine);
}

bool sinesWithAvx()
{
    static const bool avx = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx;
}
#endif

// The draw sizes of a run as `sizeForDensity` gives them, without a branch on where a density
// lies: each slot's scaled density is noted, and the sines are taken in a loop of their own for
// the slots between the two size densities (of those that take a sine at all), their angles
// gathered in order, on vector lanes where the processor has them.
struct SizeRunEasing
{
    std::array<float, kRun> ease;
    alignas(16) std::array<float, kRun> angle;
    alignas(16) std::array<float, kRun> sine;
    std::array<unsigned int, kRun> between;
    unsigned int count = 0;

    void note(unsigned int k, float d, bool takesSine)
    {
        ease[k] = d <= 0.0f ? -1.0f : 1.0f;
        angle[count] = d * kPi - kPi * 0.5f;
        between[count] = k;
        count += (takesSine && !(d <= 0.0f) && !(d >= 1.0f)) ? 1 : 0;
    }

    void sizes(unsigned int n, float minSize, float sizeSpan, std::array<float, kRun>& size)
    {
#if defined(__x86_64__)
        // The lanes past the last angle, to the next four, are given one.
        const unsigned int lanes = (count + 3) / 4 * 4;
        for (unsigned int j = count; j < lanes; ++j)
            angle[j] = 0.0f;
        if (sinesWithAvx())
            sinesOfLanesAvx(angle.data(), sine.data(), lanes);
        else
            sinesOfLanes(angle.data(), sine.data(), lanes);
#else
        for (unsigned int j = 0; j < count; ++j)
            sine[j] = std::sin(angle[j]);
#endif
        for (unsigned int j = 0; j < count; ++j)
            ease[between[j]] = sine[j];
        for (unsigned int k = 0; k < n; ++k)
            size[k] = minSize + sizeSpan * (ease[k] * 0.5f + 0.5f);
    }
};

// The step values of slots first to last - 1 (see `SizeRunValues`), the sizes as `sizeForDensity`
// gives them. About half the densities lie between the two size densities, in no order a guess
// foresees, so the walk does not branch on where a density lies: it notes the particles whose
// sine is needed, and the sines are taken in a loop of their own, which keeps nothing else across
// the calls. A record is read here only for a slot without an entry; the lines of every record
// the integration touches are asked for, so that their misses overlap the sines (in a pool larger
// than the cache, a record read in both walks missed twice).
void readSizeRun(const FluidParticle* records, unsigned int first, unsigned int last, const int* entries,
                 const FluidSortedParticles& s, bool sizes, float densityMin, float densityRange, float minSize,
                 float sizeSpan, SizeRunValues& run)
{
    SizeRunEasing easing;
    const unsigned int n = last - first;
    for (unsigned int k = 0; k < n; ++k)
    {
        const int entry = entries ? entries[first + k] : -1;
        float density = 0.0f;
        bool alive = true;
        if (entry >= 0)
        {
            const auto e = static_cast<size_t>(entry);
            density = s.density[e];
            run.nearDensity[k] = s.nearDensity[e];
            run.fx[k] = s.fx[e];
            run.fy[k] = s.fy[e];
        }
        else
        {
            density = records[first + k].mDensity;
            alive = records[first + k].mAlive;
        }
        run.density[k] = density;
        askForRecordLines(records[first + k]);
        if (!sizes)
            continue;
        easing.note(k, (density - densityMin) / densityRange, alive);
    }
    if (sizes)
        easing.sizes(n, minSize, sizeSpan, run.size);
}

// The draw sizes of slots first to last - 1 from the densities of their entries in the sorted
// arrays, as `readSizeRun` takes them, for an integration that reads the densities from the
// records (which took them from the sorted arrays, unless a behaviour or callback has changed
// one since): a slot's size is the one of `sizeDensity`, and holds only for a slot with an entry
// whose record's density is that one bit for bit. The lines of every record the integration
// touches are asked for, as in `readSizeRun`.
void readSizeRunOfEntries(const FluidParticle* records, unsigned int first, unsigned int last, const int* entries,
                          const float* density, float densityMin, float densityRange, float minSize,
                          float sizeSpan, std::array<uint32_t, kRun>& sizeDensity, std::array<float, kRun>& size)
{
    SizeRunEasing easing;
    const unsigned int n = last - first;
    for (unsigned int k = 0; k < n; ++k)
    {
        const int entry = entries[first + k];
        const float value = density[static_cast<size_t>(std::max(entry, 0))];
        sizeDensity[k] = std::bit_cast<uint32_t>(value);
        askForRecordLines(records[first + k]);
        easing.note(k, (value - densityMin) / densityRange, entry >= 0);
    }
    easing.sizes(n, minSize, sizeSpan, size);
}

} // namespace

// With `integrate`, each live, unfrozen particle takes its Verlet step first, in the same pass
// (a particle's step reads only its own record). Then each live particle whose motion is not
// finite is removed, and each other's draw size eases toward the size of its density (clouds
// excepted). With `sortedValues` the records were not given the step's densities and forces:
// each record with an entry takes its densities here, and the forces are read from the sorted
// arrays (a particle that is not integrated keeps its force in its record, as the force write
// would have left it). The pool is walked in runs of slots; with `sortedValues` a run's step
// values and sizes are read first (`readSizeRun`), then the run is integrated.
void FluidSimulation::_testAndEaseSizes(int type, float dt, bool integrate, bool sortedValues)
{
    Fluid& fluid = mFluids[static_cast<size_t>(type)];
    FluidParticleSet& pool = fluid.mParticleSet;
    const float keep = 1.0f - pool.mIntegrator.mDamping;
    const float dtSquared = dt * dt;
    const float invDt = 1.0f / dt;
    const float densityMin = mSizeDensityMin;
    const float densityRange = mSizeDensityMax - mSizeDensityMin;
    const float minSize = fluid.mDescription.minParticleSize;
    const float sizeSpan = fluid.mDescription.maxParticleSize - minSize;
    const int* const entries
        = sortedValues ? mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid) : nullptr;
    const unsigned int end = pool.mParticles.empty() ? 0 : pool.mHighestIndex + 1;
    const bool eased = type != kCloud;
    FluidParticle* const records = pool.mParticles.data();
    // Without `sortedValues` the records hold the step's densities, which are still the sorted
    // arrays' unless something has changed one since the write-back: a run's sizes are taken from
    // the sorted arrays first, and a record's own density is used only where it differs.
    const int* const binned
        = !entries && eased ? mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid)
                            : nullptr;
    std::array<uint32_t, kRun> sizeDensity;
    SizeRunValues run;
    for (unsigned int first = 0; first < end; first += kRun)
    {
        const unsigned int last = std::min(end, first + kRun);
        if (entries)
            readSizeRun(records, first, last, entries, mSorted, eased, densityMin, densityRange, minSize, sizeSpan, run);
        else if (binned)
            readSizeRunOfEntries(records, first, last, binned, mSorted.density.data(), densityMin, densityRange,
                                 minSize, sizeSpan, sizeDensity, run.size);
        for (unsigned int i = first; i < last; ++i)
        {
            FluidParticle& p = records[i];
            const unsigned int k = i - first;
            Orvel::Vector2 force = p.mForce;
            // The records hold the step's densities: a size not taken from the sorted arrays (a
            // density changed since the write-back, a slot without an entry) is taken here, from
            // the record, before anything else so that nothing is kept across the sine's call.
            if (!entries && eased && p.mAlive
                && !(binned && binned[i] >= 0 && std::bit_cast<uint32_t>(p.mDensity) == sizeDensity[k]))
                run.size[k] = sizeForDensity(p.mDensity, densityMin, densityRange, minSize, sizeSpan);
            if (entries && entries[i] >= 0)
            {
                p.mDensity = run.density[k];
                p.mNearDensity = run.nearDensity[k];
                force = Orvel::Vector2(run.fx[k], run.fy[k]);
                if (!p.mAlive || p.mFrozen)
                    p.mForce = force;
            }
            if (!p.mAlive)
                continue;
            // The draw size is eased in a copy and stored once: storing it field by field and then
            // reading it whole would stall on the stores.
            Orvel::Vector2 size = p.mSize;
            bool finite = true;
            if (integrate && !p.mFrozen)
            {
                p.easeRadius(dt);
                p.easeSize(size, dt);
                finite = FluidParticleSet::verletStep(p, force, keep, dtSquared, invDt);
            }
            else
            {
                finite = p.hasFiniteMotion();
            }
            if (finite && eased)
            {
                const float target = run.size[k];
                size.x += (target - size.x) * 0.2f;
                size.y += (target - size.y) * 0.2f;
            }
            p.mSize = size;
            if (!finite)
            {
                _removeNonFinite(p, i);
                // The removal's hook may have removed or added a particle of this run: the rest of
                // the run is read again, as a walk particle by particle would have read it.
                if (entries && i + 1 < last)
                {
                    SizeRunValues rest;
                    readSizeRun(records, i + 1, last, entries, mSorted, eased, densityMin, densityRange, minSize,
                                sizeSpan, rest);
                    const unsigned int n = last - (i + 1);
                    std::copy_n(rest.density.begin(), n, run.density.begin() + k + 1);
                    std::copy_n(rest.nearDensity.begin(), n, run.nearDensity.begin() + k + 1);
                    std::copy_n(rest.fx.begin(), n, run.fx.begin() + k + 1);
                    std::copy_n(rest.fy.begin(), n, run.fy.begin() + k + 1);
                    std::copy_n(rest.size.begin(), n, run.size.begin() + k + 1);
                }
            }
        }
    }
    // Slots above the highest live one (freed since the layout) still take their values.
    if (entries)
        _writePoolDensitiesAndForces(type, static_cast<int>(end));
}

void FluidSimulation::_applyDamping()
{
    for (CustomParticleDamping& entry : mDampingList)
    {
        FluidParticle& p = *entry.mParticle;
        p.mOldPos = p.mPos + (p.mOldPos - p.mPos) * entry.mFactor;
        --entry.mSteps;
    }
    // An entry made with n steps acts n times (and at least once).
    std::erase_if(mDampingList, [](const CustomParticleDamping& entry) { return entry.mSteps <= 0; });
}

// ---------------------------------------------------------------------------------------------
// Constraint and per-frame work
// ---------------------------------------------------------------------------------------------

void FluidSimulation::applyParticleConstraints()
{
    if (_slotsTaken() == mSlotsTakenAtLayout)
        _constrainFromStep();
    else
        _constrainFromRecords();
}

// A slot was taken since the layout was made (a reaction added or retyped a particle, the world
// added one): the fluid, mass and radius of each entry are read again from its record.
void FluidSimulation::_constrainFromRecords()
{
    _constrain(true);
}

// No slot was taken since the layout was made, so every entry's record keeps its fluid and mass:
// the values are read once per step.
void FluidSimulation::_constrainFromStep()
{
    const bool readValues = mConstraintSerial != mStepSerial;
    mConstraintSerial = mStepSerial;
    _constrain(readValues);
}

// The constraint on copies of the records' positions in the layout order (the world moves the
// records between the two passes), sweeping the pair blocks in order, so in space order.
void FluidSimulation::_constrain(bool readValues)
{
    if (readValues)
        _readConstraintValues();
    else
        _readConstraintPositions();
    FluidPairKernels::FluidConstraintArrays arrays;
    arrays.x = mConstraintX.data();
    arrays.y = mConstraintY.data();
    arrays.halfReach = mConstraintHalfReach.data();
    arrays.mass = mConstraintMass.data();
    FluidPairKernels::applyConstraint(mVectorPath, arrays, mPairList, DadezConstants::CONSTRAINT_RESOLUTION_FACTOR);
    _writeConstraintPositions();
}

// The copies walk the pools in memory order, each record's entry taken from its key, so the
// records are read one after the other and only the small arrays are reached out of order. The
// cloud pool is passed over: its particles are never moved (mass -infinity), and the position
// of an entry that never moves is never read by a pair that acts.
void FluidSimulation::_readConstraintValues()
{
    float* const x = mConstraintX.data();
    float* const y = mConstraintY.data();
    float* const halfReach = mConstraintHalfReach.data();
    float* const mass = mConstraintMass.data();
    constexpr float kNeverMoved = -std::numeric_limits<float>::infinity();
    for (int type = 0; type < kFluidCount; ++type)
    {
        const int* const entries = mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid);
        const unsigned int end = mBinnedSlotEnd[static_cast<size_t>(type)];
        if (type == kCloud)
        {
            for (unsigned int slot = 0; slot < end; ++slot)
                if (const int entry = entries[slot]; entry >= 0)
                    mass[static_cast<size_t>(entry)] = kNeverMoved;
            continue;
        }
        const FluidParticle* const records = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles.data();
        for (unsigned int slot = 0; slot < end; ++slot)
        {
            const int entry = entries[slot];
            if (entry < 0)
                continue;
            const auto e = static_cast<size_t>(entry);
            const FluidParticle& particle = records[slot];
            halfReach[e] = DadezConstants::CONSTRAINT_DISTANCE_FACTOR * 0.5f * particle.mRadius;
            // Removed particles and those without a mass to share by are never moved.
            const bool movable = particle.mAlive && particle.mMass >= 0.0f;
            mass[e] = movable ? particle.mMass : kNeverMoved;
            x[e] = particle.mPos.x;
            y[e] = particle.mPos.y;
        }
    }
}

void FluidSimulation::_readConstraintPositions()
{
    float* const x = mConstraintX.data();
    float* const y = mConstraintY.data();
    for (int type = 0; type < kFluidCount; ++type)
    {
        if (type == kCloud)
            continue;
        const int* const entries = mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid);
        const unsigned int end = mBinnedSlotEnd[static_cast<size_t>(type)];
        const FluidParticle* const records = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles.data();
        for (unsigned int slot = 0; slot < end; ++slot)
            if (const int entry = entries[slot]; entry >= 0)
            {
                x[static_cast<size_t>(entry)] = records[slot].mPos.x;
                y[static_cast<size_t>(entry)] = records[slot].mPos.y;
            }
    }
}

void FluidSimulation::_writeConstraintPositions()
{
    const float* const x = mConstraintX.data();
    const float* const y = mConstraintY.data();
    const float* const mass = mConstraintMass.data();
    for (int type = 0; type < kFluidCount; ++type)
    {
        if (type == kCloud)
            continue;
        const int* const entries = mBinOfKey.data() + static_cast<size_t>(type) * static_cast<size_t>(mParticlesPerFluid);
        const unsigned int end = mBinnedSlotEnd[static_cast<size_t>(type)];
        FluidParticle* const records = mFluids[static_cast<size_t>(type)].mParticleSet.mParticles.data();
        for (unsigned int slot = 0; slot < end; ++slot)
        {
            const int entry = entries[slot];
            if (entry >= 0 && mass[static_cast<size_t>(entry)] >= 0.0f)
                records[slot].mPos = Orvel::Vector2(x[static_cast<size_t>(entry)], y[static_cast<size_t>(entry)]);
        }
    }
}

void FluidSimulation::updatePerFrame(float dt)
{
    for (Fluid& fluid : mFluids)
    {
        FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            for (int k = FluidParticle::kTrailLength - 1; k >= 1; --k)
                p.mTrail[k] = p.mTrail[k - 1];
            p.mTrail[0] = p.mPos;
        }
    }
    _followAcidCompanions();
    updateCloudSuspendedParticles(dt, false);
    _steerBubbles();
    _ambientPass(dt);
    mBubbleSet.updateParticles(dt);
}

} // namespace Dadez
