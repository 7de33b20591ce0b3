/*
 * Steps several particle fluids on a uniform grid: near pairs give densities, densities and
 * velocities give forces, and the particle sets integrate them. update() runs its passes in a
 * fixed order over flat arrays laid out cell by cell, and the pair list made by the density pass
 * feeds pressure, viscosity and the later constraints. Forces worked out on the flat arrays are
 * written back to the particle records before orphans are removed, collision records delivered and
 * positions integrated. applyParticleConstraints() moves close pairs of the last step apart, and
 * updatePerFrame() handles trails, companions and bubbles.
 */
#include "BaselineFluidSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Fluids/FluidMath.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

namespace Dadez::Baseline
{

using DadezConstants::FluidDescription;
using DadezConstants::FluidDescriptions;

// One gate serves every simulation. While it is null no cloud join is reported, whatever callback
// an instance has.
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
constexpr int kCellListReserve = 64;
// A four-wide load that starts at the last entry reads three places beyond it, so the flat arrays
// need at least that much room past their end.
constexpr size_t kBinPadding = 4;
// Cells farther than this beyond the interaction radius are skipped without looking at their
// particles; the margin covers rounding in the cell lookup, so no pair within reach is lost.
constexpr float kCellPruneMargin = 0.01f;
// Particles ahead in the density pass whose neighbourhoods are asked of the memory.
constexpr unsigned int kSearchLookAhead = 4;

bool isValidType(int type)
{
    return type >= 0 && type < DadezConstants::NUM_FLUID_TYPES;
}

// Pairs that record collisions but exert no pressure on each other.
bool isDensityPair(int c, int s)
{
    // The answer depends on the order of the arguments: water searching a cloud gives false, a
    // cloud searching water gives true. c must be the searching particle's fluid, as in the
    // callers.
    if (c == kCloudWater)
        return s != kAcidWater && s != kCloud;
    if (c == kWater || c == kAcidWater)
        return s != kCloud;
    return true;
}

bool isFinite(const Orvel::Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Order within a cell list carries over into the flat layout and from there into the order in
// which pairs are found and summed. Swapping with the last element would be quicker but would
// change that order. A particle not in the list leaves it untouched.
void eraseKeepingOrder(std::vector<FluidParticle*>& list, FluidParticle* particle)
{
    const auto it = std::find(list.begin(), list.end(), particle);
    if (it != list.end())
        list.erase(it);
}

} // namespace

FluidSimulation::FluidSimulation(int particlesPerFluid, const Orvel::AABB& extended, const Orvel::AABB& level)
    : mParticlesPerFluid(std::max(0, particlesPerFluid))
    , mExtendedBounds(extended)
    , mLevelBounds(level)
    , mGravity(DadezConstants::GRAVITY)
    , mCollisionDistance(DadezConstants::COLLISION_DISTANCE)
{
    // The mappings carry this object as their owner, and the destructor removes them by that owner
    // before the fields go away.
    Orvel::ValueTweaker::mapTweakableValue("GRAVITY", mGravity, this);
    Orvel::ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", mCollisionDistance, this);
    Orvel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", mSizeDensityMin, this);
    Orvel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", mSizeDensityMax, this);

    for (int type = 0; type < kFluidCount; ++type)
    {
        Fluid& fluid = mFluids[static_cast<size_t>(type)];
        // Each fluid holds its own copy of the description. Gravity scale, pressure, bubbles and
        // orphans read the copy, while the search reach and viscosity read the shared table, so a
        // change to one doesn't reach the other.
        fluid.mDescription = FluidDescriptions[type];
        fluid.mParticleSet.initParticles(static_cast<unsigned int>(mParticlesPerFluid));
        if (type == kSteam || type == kCloud)
            fluid.mParticleSet.mIntegrator.mDamping = kSteamAndCloudDamping;
        fluid.initVertexArray(mParticlesPerFluid);
        // One flag per slot tells whether that particle stands in the cell list named by its
        // mCellIndex. The flag and the list have to change together.
        mBinned[static_cast<size_t>(type)].assign(static_cast<size_t>(mParticlesPerFluid), 0);
    }

    _buildGrid();

    // The list is reserved at its full capacity, and _pairListFull() is asked before each push, so
    // adding pairs doesn't reallocate during a step.
    mPairCapacity = std::max(kMinimumPairCapacity, kPairsPerSlot * kFluidCount * mParticlesPerFluid);
    mPairs.reserve(static_cast<size_t>(mPairCapacity));
    // Each pool slot can supply one flat entry, so this many places hold even full pools. The
    // padding is for reads past the last entry.
    const size_t binCapacity = static_cast<size_t>(kFluidCount * mParticlesPerFluid) + kBinPadding;
    mBinX.assign(binCapacity, 0.0f);
    mBinY.assign(binCapacity, 0.0f);
    mBinKey.assign(binCapacity, 0);
    mBinType.assign(binCapacity, 0);
    mBinParticles.assign(binCapacity, nullptr);
    mBinDensity.assign(binCapacity, 0.0f);
    mBinNearDensity.assign(binCapacity, 0.0f);
    mBinVelocity.assign(binCapacity, Orvel::Vector2::Zero);
    mBinForce.assign(binCapacity, Orvel::Vector2::Zero);
    mBinMass.assign(binCapacity, 0.0f);
    // Indexed by fluid and slot together; -1 marks a particle without a flat entry in the present
    // layout.
    mBinOfKey.assign(static_cast<size_t>(kFluidCount * mParticlesPerFluid), -1);
    mCandidates.assign(binCapacity, 0);
    mBinPos.assign(binCapacity, Orvel::Vector2::Zero);
    mConstraintPairs.reserve(static_cast<size_t>(mPairCapacity));
    mRadiusOfKey.assign(static_cast<size_t>(kFluidCount * mParticlesPerFluid), 0.0f);
    mDampingList.reserve(64);

    // GL objects (render targets, buffers, vertex arrays) are made at the first draw on the main
    // thread: the level may be built on the loading thread, whose context shares no vertex arrays.
    _initDecor();
}

FluidSimulation::~FluidSimulation()
{
    Orvel::ValueTweaker::removeMappingsForOwner(this);
    // The behaviours handed to addCollisionBehavior() belong to the simulation, so callers must
    // not delete them.
    for (CollisionBehavior* behavior : mCollisionBehaviors)
        delete behavior;
    mCollisionBehaviors.clear();
}

void FluidSimulation::_buildGrid()
{
    // Origin at the level's top-left corner, extent of the extended bounds.
    const Orvel::Vector2 origin(mLevelBounds.mMin.x, mLevelBounds.mMax.y);
    // The width and height are those of the extended bounds, though the grid starts at the level's
    // corner.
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
            // Cells outside the grid are left out, so a corner of a larger grid gets 4 entries, an
            // edge 6 and the inside 9. Columns run outside and rows inside: with 10 columns, cell
            // 23 lists 12, 22, 32, 13, 23, 33, 14, 24, 34.
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr)
                    if (mGrid.contains(column + dc, row + dr))
                        entry.cells[entry.count++] = (column + dc) + (row + dr) * columns;
        }
    }
    mCellParticles.assign(static_cast<size_t>(cells), std::vector<FluidParticle*>());
    for (std::vector<FluidParticle*>& list : mCellParticles)
        list.reserve(kCellListReserve);
    // The extra entry holds the end of the last cell, so the end of any cell k can be read as
    // mBinStart[k + 1] without a special case.
    mBinStart.assign(static_cast<size_t>(cells) + 1, 0);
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
    // Equal old and present positions mean the particle starts with no displacement from a
    // previous step.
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
    // The pool may give no particle; callers have to expect null here as well as for an unknown
    // type.
    if (!particle)
        return nullptr;
    const FluidDescription& description = fluid.mDescription;
    particle->mSize = Orvel::Vector2(description.minParticleSize, description.minParticleSize);
    particle->mTemperature = temperature;
    particle->mOrphanTimer = 0.0f;
    particle->mRadius = description.interactionRadius;
    particle->mTargetRadius = description.interactionRadius;
    // The inverse is kept so that pair weights need a multiplication instead of a division. The
    // description's radius must not be zero.
    particle->mInvRadius = 1.0f / description.interactionRadius;
    // The slot may have served an earlier particle, so its flag is cleared. The next _rebin() puts
    // the newcomer into a cell; until then the neighbour search can't find it.
    mBinned[static_cast<size_t>(type)][static_cast<size_t>(particle->mSlotIndex)] = 0;
    _addCompanion(*particle);
    return particle;
}

void FluidSimulation::_unbin(FluidParticle& particle)
{
    // A second call for the same particle finds the flag at 0 and does nothing, so callers needn't
    // know whether the particle has been binned yet.
    uint8_t& binned = mBinned[static_cast<size_t>(particle.mFluidType)][static_cast<size_t>(particle.mSlotIndex)];
    if (!binned)
        return;
    binned = 0;
    if (particle.mCellIndex >= 0 && static_cast<size_t>(particle.mCellIndex) < mCellParticles.size())
        eraseKeepingOrder(mCellParticles[static_cast<size_t>(particle.mCellIndex)], &particle);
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
    // The particle must lie in the pool of the fluid it names and still be alive. Removing it
    // twice therefore ends here with a warning, before companions or the hook are touched.
    if (pool.slotOf(particle) < 0 || !particle.mAlive)
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidSimulation::removeParticle() - particle (fluid %d, slot %d) is not live; "
                              "nothing removed\n",
                              particle.mFluidType, particle.mSlotIndex);
        return;
    }
    // The companion goes first, while the particle still holds its slot. The hook runs after the
    // pool has let the particle go, but before it leaves its cell list.
    _releaseCompanion(particle);
    pool.removeParticle(particle);
    if (mParticleRemovedHook)
        mParticleRemovedHook(particle);
    _unbin(particle);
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
    // A change of fluid makes a new record in the target pool and removes the old one, so pointers
    // to the old particle don't follow it. If the target pool gives no slot, the old particle is
    // removed all the same and nothing takes its place.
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
        // The radii come from the old record, not from the target's description, so the particle's
        // reach doesn't jump at the moment of the change.
        turned->mRadius = particle.mRadius;
        turned->mInvRadius = particle.mInvRadius;
        turned->mTargetRadius = particle.mRadius;
        // The new record takes over the place in the grid at once, at the end of the same cell
        // list. Clearing the old flag here makes the _unbin() inside removeParticle() return
        // early.
        uint8_t& wasBinned
            = mBinned[static_cast<size_t>(particle.mFluidType)][static_cast<size_t>(particle.mSlotIndex)];
        uint8_t& isBinned = mBinned[static_cast<size_t>(type)][static_cast<size_t>(turned->mSlotIndex)];
        isBinned = 0;
        if (wasBinned)
        {
            std::vector<FluidParticle*>& list = mCellParticles[static_cast<size_t>(particle.mCellIndex)];
            eraseKeepingOrder(list, &particle);
            list.push_back(turned);
            wasBinned = 0;
            isBinned = 1;
        }
    }
    removeParticle(particle);
}

// Ownership passes to the simulation. Add a given behaviour once: the list is walked by the
// destructor, which deletes every entry in it. A null pointer is ignored.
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
        // Keeping the behaviour in the list lets the destructor delete it even though no fluid
        // pair leads to it.
        mCollisionBehaviors.push_back(behavior);
        return;
    }
    behavior->mRecords.reserve(DadezConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    mCollisionBehaviors.push_back(behavior);
    // Either fluid of a pair may be the searching one, so both orders are entered. A later
    // behaviour for the same two fluids replaces the earlier one in the table, while the earlier
    // one stays in the owning list.
    mBehaviorTable[a * kFluidCount + b] = behavior;
    mBehaviorTable[b * kFluidCount + a] = behavior;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

const std::vector<FluidParticle*>& FluidSimulation::getParticleListForFluidCell(const FluidGridCell& cell) const
{
    // A cell outside the grid answers with the nearest border cell: column -3 is read as column 0.
    const int column = std::clamp(cell.column, 0, mGrid.columns() - 1);
    const int row = std::clamp(cell.row, 0, mGrid.rows() - 1);
    return mCellParticles[static_cast<size_t>(column + row * mGrid.columns())];
}

const std::vector<FluidParticle*>& FluidSimulation::getParticleListForFluidCellIndex(unsigned int index) const
{
    // The function returns a reference, so the empty answer must outlive the call; a static list
    // does.
    static const std::vector<FluidParticle*> empty;
    return index < mCellParticles.size() ? mCellParticles[index] : empty;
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
    // Rows count downwards while y grows upwards, so the box's lower corner has the larger row.
    // Corners in cells (2, 7) and (5, 3) become min (2, 3) and max (5, 7).
    min.column = std::min(a.column, b.column);
    min.row = std::min(a.row, b.row);
    max.column = std::max(a.column, b.column);
    max.row = std::max(a.row, b.row);
}

bool FluidSimulation::positionInFluid(const Orvel::Vector2& position) const
{
    // Only cloud particles count here, and only those in the position's own cell; no distance is
    // measured. The lists show the grid as of the last binning and any changes since.
    for (const FluidParticle* particle : mCellParticles[static_cast<size_t>(mGrid.getCellIndexForPos(position))])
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
    // The live test is needed at each turn, since removing one particle can lead through the hook
    // to the removal of another in this copy.
    for (FluidParticle* particle : particles)
        if (particle && particle->mAlive)
            removeParticle(*particle);
}

// ---------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------

void FluidSimulation::update(float dt)
{
    // The serial marks which step the cached constraint pairs belong to, so they are rebuilt once
    // after each step.
    ++mStepSerial;
    // Non-finite particles go before the binning, because a position that isn't a number has no
    // cell. The second pass after the integration catches those made by this step before
    // constraints or drawing read them.
    _removeNonFinite();
    _rebin();
    _buildFlatBins();
    _densityPass();
    _gatherPairValues();
    _applyPressure();
    _applyViscosity(dt);
    // Forces return to the records before anything after this runs: the integration reads them
    // there. Orphan removal and the record callbacks may drop or change particles, which is why
    // they wait until the pair passes are done.
    _scatterForces();
    _orphans(dt);
    _deliverRecords();
    _integrate(dt);
    _removeNonFinite();
    // Damping comes after the integration because it rewrites the old positions that the
    // integration has just set.
    _applyDamping();
}

uint64_t FluidSimulation::_slotsTaken() const
{
    // The sum is compared with the one kept at layout time to learn whether a pool slot has been
    // taken since. Only equality matters, not the size of the number.
    uint64_t taken = 0;
    for (const Fluid& fluid : mFluids)
        taken += fluid.mParticleSet.mSlotsTaken;
    return taken;
}

void FluidSimulation::_removeNonFinite()
{
    for (Fluid& fluid : mFluids)
    {
        FluidParticleSet& pool = fluid.mParticleSet;
        // The highest index is inclusive and unsigned, so even an empty pool would have slot 0
        // visited. The other pool loops skip empty pools for the same reason.
        if (pool.mLiveCount == 0)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive || (isFinite(p.mPos) && isFinite(p.mOldPos) && isFinite(p.mVelocity)))
                continue;
            Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                                  "FluidSimulation::update() - particle of fluid %d in slot %u has a non-finite "
                                  "position or velocity (mass %g); removed\n",
                                  p.mFluidType, i, static_cast<double>(p.mMass));
            removeParticle(p);
        }
    }
}

void FluidSimulation::_rebin()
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
            const int cell = mGrid.getCellIndexForPos(p.mPos);
            // A particle that stays in its cell keeps its place in the list, and one that enters a
            // cell goes to the end. In calm fluid most of this pass is therefore just the cell
            // lookup.
            if (binned[i] && cell == p.mCellIndex)
                continue;
            // The old index still names the list that holds the particle, so the erase must come
            // before mCellIndex is overwritten.
            if (binned[i])
                eraseKeepingOrder(mCellParticles[static_cast<size_t>(p.mCellIndex)], &p);
            p.mCellIndex = cell;
            mCellParticles[static_cast<size_t>(cell)].push_back(&p);
            binned[i] = 1;
        }
    }
}

void FluidSimulation::_buildFlatBins()
{
    // Taken together with the layout, this lets applyParticleConstraints() tell whether the flat
    // arrays still describe the same particles.
    mSlotsTakenAtLayout = _slotsTaken();
    std::fill(mBinOfKey.begin(), mBinOfKey.end(), -1);
    const size_t cells = mCellParticles.size();
    const auto columns = static_cast<size_t>(mGrid.columns());
    const auto rows = static_cast<size_t>(mGrid.rows());
    size_t next = 0;
    // k numbers the cells down each column in turn. With 10 columns and 4 rows, k = 6 is column 1,
    // row 2, which is cell 1 + 2 * 10 = 21 in the row-by-row numbering of the lists.
    for (size_t k = 0; k < cells; ++k)
    {
        mBinStart[k] = static_cast<int>(next);
        // Column by column: the 3 cells of a column of a neighbour block are one run, in the
        // neighbour-table order (rows inner).
        const size_t cell = k / rows + (k % rows) * columns;
        for (FluidParticle* particle : mCellParticles[cell])
        {
            mBinX[next] = particle->mPos.x;
            mBinY[next] = particle->mPos.y;
            // The key grows with the pass order, fluid by fluid and then slot by slot, and is
            // unique among the slots. With 500 slots per fluid, slot 7 of fluid 2 has key 1007.
            const int key = particle->mFluidType * mParticlesPerFluid + particle->mSlotIndex;
            mBinKey[next] = key;
            mBinType[next] = particle->mFluidType;
            mBinParticles[next] = particle;
            // Both density sums start from zero here and are gathered in the flat arrays during
            // the search; the records get them at the end of the density pass.
            mBinDensity[next] = 0.0f;
            mBinVelocity[next] = particle->mVelocity;
            mBinNearDensity[next] = 0.0f;
            mBinOfKey[static_cast<size_t>(key)] = static_cast<int>(next);
            // The radius is stored by key rather than by flat entry, so that the integration can
            // refresh it by walking the pool's slots.
            mRadiusOfKey[static_cast<size_t>(key)] = particle->mRadius;
            ++next;
        }
    }
    mBinStart[cells] = static_cast<int>(next);
    // Padding read by the four-wide search past the last entry: never later in the pass order.
    for (size_t k = next; k < next + kBinPadding; ++k)
    {
        mBinX[k] = 0.0f;
        mBinY[k] = 0.0f;
        mBinKey[k] = std::numeric_limits<int>::min();
    }
}

void FluidSimulation::_densityPass()
{
    for (Fluid& fluid : mFluids)
    {
        FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        // Slots without a live particle are reset too, which is cheaper than testing them and
        // leaves no old density behind.
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            pool.mParticles[i].mDensity = 0.0f;
            pool.mParticles[i].mNearDensity = 0.0f;
        }
    }
    mPairCount = 0;
    mPairs.clear();
    mPairLimitLogged = false;

    for (int c = 0; c < kFluidCount; ++c)
    {
        Fluid& fluid = mFluids[static_cast<size_t>(c)];
        FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        const FluidDescription& global = FluidDescriptions[c];
        // Gravity is worked out once per fluid, from the direction and the fluid's own scale. With
        // 10 downwards, scale 0.5 and mass 2, the force in y falls by 5 * 2 = 10.
        const Orvel::Vector2 gravity(mGravity.x * mGravityDirection.x * fluid.mDescription.gravityScale,
                                     mGravity.y * mGravityDirection.y * fluid.mDescription.gravityScale);
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            // A frozen particle gets no gravity and starts no search, yet it stays in the flat
            // arrays, so particles earlier in the pass order can still form pairs with it.
            if (!p.mAlive || p.mFrozen)
                continue;
            p.mForce.x -= gravity.x * p.mMass;
            p.mForce.y -= gravity.y * p.mMass;
            // Slot order is no spatial order: ask for a later particle's neighbourhood now.
            if (i + kSearchLookAhead <= pool.mHighestIndex)
                _prefetchNeighborhood(pool.mParticles[i + kSearchLookAhead]);
            // Once the pair list is full the searches stop, but the loop goes on so that the
            // remaining particles still get their gravity.
            if (mPairCount < mPairCapacity)
                _searchNeighbors(p, c, global);
        }
    }
    // The records carry the densities from here on (orphans, size easing, drawing).
    const size_t binned = static_cast<size_t>(mBinStart[mCellParticles.size()]);
    // Only now are the sums complete: a particle's density also grows through the searches of
    // particles that come before it in the pass order.
    for (size_t b = 0; b < binned; ++b)
    {
        mBinParticles[b]->mDensity = mBinDensity[b];
        mBinParticles[b]->mNearDensity = mBinNearDensity[b];
    }
}

// The part of one particle's search that stays the same for all its candidates.
struct FluidSimulation::NeighborSearch
{
    FluidParticle* p = nullptr;
    int c = 0;
    float radiusSquared = 0.0f;
    bool bubbles = false;
    bool skipsWater = false;
    CollisionBehavior* const* behaviors = nullptr;
    // Set when p has made a record of the kind that ends its recording for this search; later
    // neighbours then add none.
    bool recordFlag = false;
    // Counts the records p made as the searching particle, so a cloud left without any can be told
    // apart afterwards.
    int recordsForP = 0;
    int bin = 0; // p's flat entry
    float px = 0.0f;
    float py = 0.0f;
    float invRadius = 0.0f;
    // p's sums: only p's own pairs add to them during its search, so they are held here and
    // written back once, in the same order of additions.
    float density = 0.0f;
    float nearDensity = 0.0f;
};

[[gnu::flatten]] void FluidSimulation::_searchNeighbors(FluidParticle& p, int c, const FluidDescription& global)
{
    NeighborSearch search;
    search.p = &p;
    search.c = c;
    search.bin = mBinOfKey[static_cast<size_t>(c * mParticlesPerFluid + p.mSlotIndex)];
    // A particle that joined the pool after this step's re-binning joins the search at the next.
    if (search.bin < 0)
        return;
    // The reach comes from the shared table, while the weight below uses the particle's own
    // inverse radius. The two can differ once a particle's radius has changed.
    search.radiusSquared = global.interactionRadiusSquared;
    search.bubbles = mFluids[static_cast<size_t>(c)].mDescription.collisionBubbles;
    search.skipsWater = c == kSteam || c == kCloudWater;
    search.behaviors = &mBehaviorTable[c * kFluidCount];
    search.px = p.mPos.x;
    search.py = p.mPos.y;
    search.invRadius = p.mInvRadius;
    const auto pb = static_cast<size_t>(search.bin);
    // Earlier particles that found p have already added their share to its entry. Starting from
    // zero would throw those sums away at the write-back.
    search.density = mBinDensity[pb];
    search.nearDensity = mBinNearDensity[pb];

    const int candidates = _collectCandidates(search, p);
    const bool passGoesOn = _visitCandidates(search, candidates);
    mBinDensity[pb] = search.density;
    mBinNearDensity[pb] = search.nearDensity;
    // When the pair list filled up, not every neighbour was looked at, so a missing record doesn't
    // show that the cloud is alone.
    if (!passGoesOn)
        return;

    // A cloud that made no record as the searcher is reported as a pair with itself, so the cloud
    // callback hears of it too. A listener must expect both pointers of a record to be equal.
    if (c == kCloud && search.recordsForP == 0)
        if (CollisionBehavior* cloudBehavior = mBehaviorTable[kCloud * kFluidCount + kCloud])
            cloudBehavior->mRecords.push_back({&p, &p, p.mPos});
}

void FluidSimulation::_prefetchNeighborhood(const FluidParticle& p)
{
    const int columns = mGrid.columns();
    const int rows = mGrid.rows();
    // A particle added since the binning may not have a cell index from this grid yet, hence the
    // clamp. These are hints to the cache; a poor guess changes no result.
    const int cell = std::clamp(p.mCellIndex, 0, mGrid.cellCount() - 1);
    const int row = std::max(0, cell / columns - 1);
    for (int column = std::max(0, cell % columns - 1); column <= std::min(columns - 1, cell % columns + 1); ++column)
    {
        // One address per column is enough to begin with: the block's cells in a column are stored
        // as one run, starting at its top row.
        const auto first = static_cast<size_t>(mBinStart[static_cast<size_t>(column * rows + row)]);
        __builtin_prefetch(&mBinX[first]);
        __builtin_prefetch(&mBinY[first]);
        __builtin_prefetch(&mBinKey[first]);
        __builtin_prefetch(&mBinType[first]);
    }
}

// Gathers into mCandidates the flat entries of p's 3 x 3 block that are later in the pass order
// and within reach, in the pass order. With the flat layout column by column, the three cells of
// one column of the block lie side by side, in the neighbour-table order, so each column is one
// run of entries.
int FluidSimulation::_collectCandidates(const NeighborSearch& search, const FluidParticle& p)
{
    const float radiusSquared = search.radiusSquared;
    const float px = search.px;
    const float py = search.py;
    const float cellSize = mGrid.cellSize();
    const int columns = mGrid.columns();
    const int rows = mGrid.rows();
    const int lastColumn = columns - 1;
    const int lastRow = rows - 1;
    // Neighbours come after p in the pass order exactly when their key is greater.
    const int key = search.c * mParticlesPerFluid + p.mSlotIndex;
    // The own cell was set by this step's binning, and the flat entry proves that p took part in
    // it, so the index lies inside the grid.
    const int ownColumn = p.mCellIndex % columns;
    const int ownRow = p.mCellIndex / columns;
    // Distances from p to the columns and rows beside its own cell; cells beyond the reach are
    // skipped unread. A neighbour cell's far side never faces p, so the border cells reaching out
    // to infinity change nothing here, and the margin covers rounding in the cell lookup.
    const float ownLeft = mGrid.origin().x + static_cast<float>(ownColumn) * cellSize;
    const float ownTop = mGrid.origin().y - static_cast<float>(ownRow) * cellSize;
    // Indexed by dc + 1. With cells 10 wide, the own cell starting at 20 and p at 23, the gaps are
    // 2.99 to the left and 6.99 to the right. A reach of 5 then reads the left column and skips
    // the right one.
    const float columnGap[3] = {std::max(0.0f, px - ownLeft - kCellPruneMargin), 0.0f,
                                std::max(0.0f, ownLeft + cellSize - px - kCellPruneMargin)};
    const float rowAbove = std::max(0.0f, ownTop - py - kCellPruneMargin);
    const float rowBelow = std::max(0.0f, py - (ownTop - cellSize) - kCellPruneMargin);
    const int* binStart = mBinStart.data();
    const float* binX = mBinX.data();
    const float* binY = mBinY.data();
    const int* binKey = mBinKey.data();
    int* out = mCandidates.data();
    int count = 0;
#if defined(__SSE2__)
    const __m128 pxs = _mm_set1_ps(px);
    const __m128 pys = _mm_set1_ps(py);
    const __m128 reach = _mm_set1_ps(radiusSquared);
    const __m128i keys = _mm_set1_epi32(key);
#endif
    for (int dc = -1; dc <= 1; ++dc)
    {
        const int column = ownColumn + dc;
        if (column < 0 || column > lastColumn)
            continue;
        const float gapX = columnGap[dc + 1];
        const float gapXSquared = gapX * gapX;
        if (gapXSquared >= radiusSquared)
            continue; // the own row is out of reach, so the rows above and below are too
        // The two gaps together give the distance to the nearest corner of a diagonal cell. With
        // gaps of 3 and 4 and a squared reach of 25, 9 + 16 isn't below 25 and the row above is
        // left out.
        const int firstRow = ownRow > 0 && gapXSquared + rowAbove * rowAbove < radiusSquared ? ownRow - 1 : ownRow;
        const int lastRowIn
            = ownRow < lastRow && gapXSquared + rowBelow * rowBelow < radiusSquared ? ownRow + 1 : ownRow;
        const int columnBase = column * rows;
        // The start of the following cell is the end of the last one read. This holds across
        // columns, and for the very last cell through the extra entry.
        const int end = binStart[columnBase + lastRowIn + 1];
#if defined(__SSE2__)
        // Four entries at a time: a bit for each that is later in the pass order and within
        // reach; the set bits are appended without branches. The arrays are padded so that
        // reading past the last entry is safe; those lanes are masked off.
        for (int first = binStart[columnBase + firstRow]; first < end; first += 4)
        {
            const auto at = static_cast<size_t>(first);
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(binX + at), pxs);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(binY + at), pys);
            const __m128 r2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(binKey + at)), keys);
            int mask = _mm_movemask_ps(_mm_and_ps(_mm_castsi128_ps(later), _mm_cmplt_ps(r2, reach)));
            // Lanes past the end belong to other cells or to the padding. With 2 entries left the
            // mask keeps (1 << 2) - 1 = 3, the lowest two bits.
            if (end - first < 4)
                mask &= (1 << (end - first)) - 1;
            // Every lane is written, but the count moves on only for a set bit, so a rejected
            // entry is overwritten by the next. From first = 8 with bits 1 and 3 set, entries 9
            // and 11 remain.
            out[count] = first;
            count += mask & 1;
            out[count] = first + 1;
            count += (mask >> 1) & 1;
            out[count] = first + 2;
            count += (mask >> 2) & 1;
            out[count] = first + 3;
            count += (mask >> 3) & 1;
        }
#else
        for (int b = binStart[columnBase + firstRow]; b < end; ++b)
        {
            const float ddx = binX[b] - px;
            const float ddy = binY[b] - py;
            out[count] = b;
            // Bitwise & joins the two tests so that both are worked out without a branch; the
            // count moves on only for an accepted entry.
            count += (binKey[b] > key) & (ddx * ddx + ddy * ddy < radiusSquared);
        }
#endif
    }
    return count;
}

bool FluidSimulation::_pairListFull()
{
    if (mPairCount < mPairCapacity)
        return false;
    // The warning appears once per step at most; the density pass clears the flag when it starts a
    // new list.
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

// Visits p's candidates in the pass order; false when the pass ended (pair list full). A
// neighbour fluid that can meet a behaviour, a bubble or a clouds-join listener takes the whole
// visit; the others make a plain density pair, or nothing.
bool FluidSimulation::_visitCandidates(NeighborSearch& search, int count)
{
    enum : uint8_t
    {
        kIgnore,
        kPlainPair,
        kFullVisit
    };
    const int c = search.c;
    const bool joinListening = mCloudsJoinCallback && sCloudsJoinGate;
    uint8_t action[kFluidCount];
    for (int type = 0; type < kFluidCount; ++type)
    {
        // The order of the tests matters. Steam and cloud water skip water even where a behaviour
        // exists; a behaviour or a join listener then outranks the plain pair. A pair without
        // pressure or behaviour is visited just for its bubbles.
        if (search.skipsWater && type == kWater)
            action[type] = kIgnore;
        else if (search.behaviors[type] || (c == kCloud && type == kCloud && joinListening))
            action[type] = kFullVisit;
        else if (isDensityPair(c, type))
            action[type] = kPlainPair;
        else
            action[type] = search.bubbles ? kFullVisit : kIgnore;
    }
    // A bubble needs one of the two faster than the fluid's bubble speed; the rest of the test
    // (and its random draws) is the bubble's own.
    const float bubbleSpeedSquared = mFluids[static_cast<size_t>(c)].mDescription.collisionBubbleSpeedSquared;
    // Squared speeds are compared, which saves the root. p's share of the test is the same for all
    // candidates, so it is made once.
    const bool pIsFast = search.p->mVelocity.lengthSquared() > bubbleSpeedSquared;
    FluidParticle* const p = search.p;
    const float px = search.px;
    const float py = search.py;
    const float invRadius = search.invRadius;
    const int* candidates = mCandidates.data();
    for (int k = 0; k < count; ++k)
    {
        const int bin = candidates[k];
        const auto sb = static_cast<size_t>(bin);
        const uint8_t what = action[mBinType[sb]];
        if (what == kIgnore)
            continue;
        if (what == kFullVisit)
        {
            if (!_visitNeighbor(search, bin))
                return false;
            continue;
        }
        if (_pairListFull())
            return false;
        const float ddx = mBinX[sb] - px;
        const float ddy = mBinY[sb] - py;
        const float distance = FluidMath::fastSqrt(ddx * ddx + ddy * ddy);
        Orvel::Vector2 n(ddx, ddy);
        // Two particles at nearly the same spot have no usable direction. The tiny difference is
        // kept as it is, which avoids a division by zero and gives almost no push.
        if (distance > 1e-8f)
            n = Orvel::Vector2(ddx / distance, ddy / distance);
        float q = 1.0f - distance * invRadius;
        // The weight falls from 1 at the centre to 0 at p's radius. Radius 10 and distance 4 give
        // q = 0.6, adding 0.36 and 0.216 to the sums. A neighbour at 9 with an own radius of 8
        // would give -0.125 and is held at 0.
        q = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
        const float q2 = q * q;
        const float q3 = q2 * q;
        // A pair is found from one side only, by the particle that comes first in the pass order,
        // so the same amount goes to both partners here.
        search.density += q2;
        mBinDensity[sb] += q2;
        search.nearDensity += q3;
        mBinNearDensity[sb] += q3;
        ++mPairCount;
        FluidParticle* const s = mBinParticles[sb];
        // Pairs carry flat indices for the passes of this step and record pointers for the
        // constraints, which may run after the flat arrays have gone stale.
        mPairs.push_back({p, s, q, n, search.bin, bin});
        if (search.bubbles && (pIsFast || mBinVelocity[sb].lengthSquared() > bubbleSpeedSquared))
            _tryCollisionBubble(*p, *s, mBinVelocity[sb]);
    }
    return true;
}

bool FluidSimulation::_visitNeighbor(NeighborSearch& search, int bin)
{
    FluidParticle& p = *search.p;
    const int c = search.c;
    const int type = mBinType[static_cast<size_t>(bin)];
    if (search.skipsWater && type == kWater)
        return true;
    const bool densityPair = isDensityPair(c, type);
    // Without pressure, such a neighbour could only add a record, and p has finished recording.
    // The visit therefore ends here, before its bubble test.
    if (!densityPair && search.recordFlag)
        return true;
    if (_pairListFull())
        return false;
    FluidParticle& s = *mBinParticles[static_cast<size_t>(bin)];
    const float ddx = mBinX[static_cast<size_t>(bin)] - search.px;
    const float ddy = mBinY[static_cast<size_t>(bin)] - search.py;
    const float r2 = ddx * ddx + ddy * ddy;
    const float distance = FluidMath::fastSqrt(r2);
    Orvel::Vector2 n(ddx, ddy);
    if (distance > 1e-8f)
        n = Orvel::Vector2(ddx / distance, ddy / distance);

    if (densityPair)
    {
        float q = 1.0f - distance * search.invRadius;
        q = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
        const float q2 = q * q;
        const float q3 = q2 * q;
        const auto sb = static_cast<size_t>(bin);
        search.density += q2;
        mBinDensity[sb] += q2;
        search.nearDensity += q3;
        mBinNearDensity[sb] += q3;
        ++mPairCount;
        mPairs.push_back({&p, &s, q, n, search.bin, bin});
        // The neighbour's record is read last: without a listener it stays out of the cache.
        if (c == kCloud && type == kCloud && mCloudsJoinCallback && sCloudsJoinGate && p.mPool != s.mPool
            && sCloudsJoinGate())
        {
            // The parameters live on the stack, so a listener must copy what it wants to keep past
            // the call. The position given is p's own.
            FluidCloudsJoinParameters parameters{search.px, search.py};
            mCloudsJoinCallback->invoke(&parameters);
        }
    }

    if (!search.recordFlag)
    {
        CollisionBehavior* behavior = search.behaviors[type];
        const bool cloudPair = c == kCloud && type == kCloud;
        // Two clouds count as touching within p's own radius; all other pairs use the tweakable
        // collision distance.
        const float threshold = cloudPair ? p.mRadius : mCollisionDistance;
        if (behavior && distance < threshold)
        {
            // The record holds the midpoint: particles at (2, 4) and (4, 8) meet at (3, 6). The
            // pointers are meant for this step's delivery, after which the list is cleared.
            behavior->mRecords.push_back({&p, &s, (p.mPos + s.mPos) * 0.5f});
            ++search.recordsForP;
            // Most fluids record one collision per search. Cloud pairs, and cloud water searching
            // acid water, go on recording for each neighbour.
            if (!cloudPair && !(c == kCloudWater && type == kAcidWater))
                search.recordFlag = true;
        }
    }

    if (search.bubbles)
        _tryCollisionBubble(p, s, mBinVelocity[static_cast<size_t>(bin)]);
    return true;
}

void FluidSimulation::_gatherPairValues()
{
    const size_t binned = static_cast<size_t>(mBinStart[mCellParticles.size()]);
    for (size_t b = 0; b < binned; ++b)
    {
        const FluidParticle& particle = *mBinParticles[b];
        // The records are read again after the density pass because that pass added gravity to the
        // forces; values copied at layout time would miss it.
        mBinVelocity[b] = particle.mVelocity;
        mBinForce[b] = particle.mForce;
        mBinMass[b] = particle.mMass;
    }
}

void FluidSimulation::_scatterForces()
{
    const size_t binned = static_cast<size_t>(mBinStart[mCellParticles.size()]);
    // This assigns rather than adds. Any force put on a binned record between the gathering and
    // this point would be lost, so the passes in between must work on the flat array.
    for (size_t b = 0; b < binned; ++b)
        mBinParticles[b]->mForce = mBinForce[b];
}

void FluidSimulation::_applyPressure()
{
    // The stiffness terms are those of the searched particle's fluid (A), from the solver's copy.
    float stiffness[kFluidCount];
    float nearStiffness[kFluidCount];
    float restDensity[kFluidCount];
    for (int type = 0; type < kFluidCount; ++type)
    {
        const FluidDescription& copy = mFluids[static_cast<size_t>(type)].mDescription;
        stiffness[type] = copy.stiffness;
        nearStiffness[type] = copy.nearStiffness;
        restDensity[type] = copy.restDensity;
    }
    const float* density = mBinDensity.data();
    const float* nearDensity = mBinNearDensity.data();
    const int* type = mBinType.data();
    Orvel::Vector2* force = mBinForce.data();
    for (const FluidPair& pair : mPairs)
    {
        const auto a = static_cast<size_t>(pair.mBinA);
        const auto b = static_cast<size_t>(pair.mBinB);
        const auto fluid = static_cast<size_t>(type[a]);
        const float q = pair.mWeight;
        // Below the rest density the first term turns negative and draws the pair together; the
        // near term pushes apart. With stiffness 2, rest density 3, densities 5 and 4, near
        // stiffness 1, near densities 2 and 2 and q = 0.5, d = 2 * 3 * 0.5 + 1 * 4 * 0.25 = 4.
        const float d = stiffness[fluid] * (density[a] + density[b] - 2.0f * restDensity[fluid]) * q
            + nearStiffness[fluid] * (nearDensity[a] + nearDensity[b]) * q * q;
        const Orvel::Vector2 push = pair.mDirection * (0.5f * d);
        // The direction points from A to B, so A is pushed back and B forward by the same amount.
        // Equal and opposite pushes leave the pair's total momentum unchanged.
        force[a] -= push;
        force[b] += push;
    }
}

void FluidSimulation::_applyViscosity(float dt)
{
    // Dividing by dt turns a velocity difference into the force that would remove it within a
    // step, so dt must not be zero.
    const float halfOverDt = 0.5f / dt;
    float viscosity[kFluidCount];
    for (int type = 0; type < kFluidCount; ++type)
        viscosity[type] = FluidDescriptions[type].viscosity;
    const Orvel::Vector2* velocity = mBinVelocity.data();
    const float* mass = mBinMass.data();
    const int* type = mBinType.data();
    Orvel::Vector2* force = mBinForce.data();
    for (const FluidPair& pair : mPairs)
    {
        const auto a = static_cast<size_t>(pair.mBinA);
        const auto b = static_cast<size_t>(pair.mBinB);
        const Orvel::Vector2 va = velocity[a];
        const Orvel::Vector2 vb = velocity[b];
        // Only pairs moving roughly the same way are slowed towards each other. Written as a
        // negation, the test also drops a product that isn't a number.
        if (!(va.dot(vb) > 0.0f))
            continue;
        const Orvel::Vector2 mean = (va + vb) * 0.5f;
        const float q = pair.mWeight;
        // Velocities are read and forces written, so the order of pairs doesn't feed back into the
        // differences. With speeds 4 and 2 the mean is 3: A is pulled by -1 and B by +1, each
        // scaled by its own viscosity and mass.
        force[a] += (mean - va) * (halfOverDt * q * viscosity[type[a]] * mass[a]);
        force[b] += (mean - vb) * (halfOverDt * q * viscosity[type[b]] * mass[b]);
    }
}

void FluidSimulation::_orphans(float dt)
{
    for (Fluid& fluid : mFluids)
    {
        FluidParticleSet& pool = fluid.mParticleSet;
        const FluidDescription& description = fluid.mDescription;
        // An orphan density above this limit switches the check off for the whole fluid.
        if (pool.mLiveCount == 0 || description.orphanDensity > DadezConstants::ORPHAN_CHECK_MAX_DENSITY)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            // A particle counts as an orphan only while it is both thin and slow. Either a denser
            // surrounding or more speed sets its timer back to zero.
            if (p.mDensity > description.orphanDensity || p.mVelocity.lengthSquared() > description.orphanSpeedSquared)
            {
                p.mOrphanTimer = 0.0f;
                continue;
            }
            p.mOrphanTimer += dt;
            // The time must pass without a break: with an orphan time of 1 and dt = 0.25 the
            // particle goes on the fourth step in a row.
            if (p.mOrphanTimer >= description.orphanTime)
                removeParticle(p);
        }
    }
}

void FluidSimulation::_deliverRecords()
{
    // Callbacks run inside this loop, so they must not add behaviours: growing the list would
    // invalidate the iteration.
    for (CollisionBehavior* behavior : mCollisionBehaviors)
    {
        if (behavior->mRecords.empty())
            continue;
        if (behavior->mCallback)
        {
            CollisionBehaviorParameters parameters{behavior};
            behavior->mCallback->invoke(&parameters);
        }
        // Records hold pointers that fit this step, so they are dropped after delivery. A
        // behaviour without a callback is cleared too, or its list would grow from step to step.
        behavior->mRecords.clear();
    }
}

void FluidSimulation::_integrate(float dt)
{
    const float densitySpan = mSizeDensityMax - mSizeDensityMin;
    for (int type = 0; type < kFluidCount; ++type)
    {
        Fluid& fluid = mFluids[static_cast<size_t>(type)];
        FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        pool.updateParticles(dt);
        // Clouds are moved but skip the size easing below. Their stored radius isn't needed
        // either, as the constraints leave clouds out.
        if (type == kCloud)
            continue;
        const float minSize = fluid.mDescription.minParticleSize;
        const float sizeSpan = fluid.mDescription.maxParticleSize - minSize;
        float* radiusOfKey = mRadiusOfKey.data() + static_cast<ptrdiff_t>(type) * mParticlesPerFluid;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            // The radius may have been eased by the update just above. The constraint pairs read
            // it from here, so the copy must follow that call.
            radiusOfKey[i] = p.mRadius;
            // Density is mapped to 0..1 between the two tweakable limits, which must differ.
            const float d = (p.mDensity - mSizeDensityMin) / densitySpan;
            float e = 0.0f;
            if (d <= 0.0f)
                e = -1.0f;
            else if (d >= 1.0f)
                e = 1.0f;
            else
                e = std::sin(d * kPi - kPi * 0.5f);
            // The sine gives a soft start and end between the smallest and largest size. From 4 to
            // 8, d = 0.5 gives 6, while d = 0.25 gives e = -0.707 and a target of about 4.59.
            const float target = minSize + sizeSpan * (e * 0.5f + 0.5f);
            // A fifth of the remaining difference is closed per step, whatever dt is: a size of 4
            // heading for 9 becomes 5, then 5.8.
            p.mSize.x += (target - p.mSize.x) * 0.2f;
            p.mSize.y += (target - p.mSize.y) * 0.2f;
        }
    }
}

void FluidSimulation::_applyDamping()
{
    for (CustomParticleDamping& entry : mDampingList)
    {
        FluidParticle& p = *entry.mParticle;
        // The displacement since the last step is scaled by moving the old position, so the
        // present one stays put. At 10, coming from 8, a factor of 0.5 sets the old position to 9.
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
    // With no slot taken since the layout, the fast path over the flat arrays holds. Otherwise a
    // pair may point to a record now used by another particle, so fluid, mass and radius are read
    // from the records themselves.
    if (_slotsTaken() == mSlotsTakenAtLayout)
        _constrainFromStep();
    else
        _constrainFromRecords();
}

namespace
{

// Moves a and b apart when they are closer than m (both non-cloud, masses given).
inline void constrainPair(FluidParticle& a, FluidParticle& b, float radiusA, float radiusB, float massA, float massB)
{
    const Orvel::Vector2 d = b.mPos - a.mPos;
    const float r2 = d.lengthSquared();
    // The minimum distance is the mean of the two radii times a factor. Squares are compared
    // first, so the root is taken only for pairs that are too close.
    const float m = DadezConstants::CONSTRAINT_DISTANCE_FACTOR * (radiusA + radiusB) * 0.5f;
    if (!FluidMath::isBelowByUlps(r2, m * m))
        return;
    const float massSum = massA + massB;
    if (!(massSum > 0.0f))
        return; // no mass to share the correction by
    const float distance = FluidMath::fastSqrt(r2);
    Orvel::Vector2 n = d;
    if (distance > 1e-8f)
        n = d / distance;
    const float f = (m - distance) * DadezConstants::CONSTRAINT_RESOLUTION_FACTOR;
    // The lighter particle moves further. With masses 1 and 3 the share is 0.75, so A moves back
    // by three quarters of the correction and B forward by one quarter.
    const float l = massB / massSum;
    a.mPos -= n * (l * f);
    b.mPos += n * ((1.0f - l) * f);
}

} // namespace

void FluidSimulation::_constrainFromRecords()
{
    for (const FluidPair& pair : mPairs)
    {
        FluidParticle& a = *pair.mParticleA;
        FluidParticle& b = *pair.mParticleB;
        if (a.mFluidType == kCloud || b.mFluidType == kCloud)
            continue;
        constrainPair(a, b, a.mRadius, b.mRadius, a.mMass, b.mMass);
    }
}

// No slot was taken since the flat layout was made, so every record a pair points to keeps the
// fluid and mass it had then, and the radius it had then or was eased to in the integration: take
// them from the flat arrays, once per step, and move copies of the records' positions.
void FluidSimulation::_buildConstraintPairs()
{
    // Storing the serial lets further calls in the same step reuse the list; the pair data doesn't
    // depend on positions.
    mConstraintPairsSerial = mStepSerial;
    mConstraintPairs.clear();
    const int* type = mBinType.data();
    const int* key = mBinKey.data();
    const float* mass = mBinMass.data();
    const float* radius = mRadiusOfKey.data();
    for (const FluidPair& pair : mPairs)
    {
        const auto a = static_cast<size_t>(pair.mBinA);
        const auto b = static_cast<size_t>(pair.mBinB);
        if (type[a] == kCloud || type[b] == kCloud)
            continue;
        const float massSum = mass[a] + mass[b];
        if (!(massSum > 0.0f))
            continue; // no mass to share the correction by
        ConstraintPair entry;
        entry.a = pair.mBinA;
        entry.b = pair.mBinB;
        // The radius is looked up by key because the integration refreshed it there, while type
        // and mass are taken by flat entry.
        entry.minimum = DadezConstants::CONSTRAINT_DISTANCE_FACTOR * (radius[key[a]] + radius[key[b]]) * 0.5f;
        entry.minimumSquared = entry.minimum * entry.minimum;
        entry.share = mass[b] / massSum;
        mConstraintPairs.push_back(entry);
    }
}

void FluidSimulation::_constrainFromStep()
{
    if (mConstraintPairsSerial != mStepSerial)
        _buildConstraintPairs();
    const size_t binned = static_cast<size_t>(mBinStart[mCellParticles.size()]);
    Orvel::Vector2* position = mBinPos.data();
    // Positions are copied afresh at each call, since the integration, an earlier call or other
    // code may have moved the records.
    for (size_t b = 0; b < binned; ++b)
        position[b] = mBinParticles[b]->mPos;
    for (const ConstraintPair& pair : mConstraintPairs)
    {
        Orvel::Vector2& a = position[static_cast<size_t>(pair.a)];
        Orvel::Vector2& b = position[static_cast<size_t>(pair.b)];
        const Orvel::Vector2 d = b - a;
        const float r2 = d.lengthSquared();
        if (!FluidMath::isBelowByUlps(r2, pair.minimumSquared))
            continue;
        const float distance = FluidMath::fastSqrt(r2);
        Orvel::Vector2 n = d;
        if (distance > 1e-8f)
            n = d / distance;
        const float f = (pair.minimum - distance) * DadezConstants::CONSTRAINT_RESOLUTION_FACTOR;
        // Corrections take effect at once, and later pairs see the moved positions. The result
        // therefore depends on the pair order, which is that of the density pass.
        a -= n * (pair.share * f);
        b += n * ((1.0f - pair.share) * f);
    }
    // Every flat entry is written back, so positions changed on the records during the loop above
    // would be lost; those not in any pair get back the value read.
    for (size_t b = 0; b < binned; ++b)
        mBinParticles[b]->mPos = position[b];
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
            // The trail is shifted from its old end. Going forwards would copy the newest position
            // over all the others: A, B, C has to become A, A, B before slot 0 takes the present
            // position.
            for (int k = FluidParticle::kTrailLength - 1; k >= 1; --k)
                p.mTrail[k] = p.mTrail[k - 1];
            p.mTrail[0] = p.mPos;
        }
    }
    _followAcidCompanions();
    updateCloudSuspendedParticles(dt, false);
    _steerBubbles();
    _ambientPass(dt);
    // The bubbles move last, after they have been steered for this frame.
    mBubbleSet.updateParticles(dt);
}

} // namespace Dadez::Baseline
