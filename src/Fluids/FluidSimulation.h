// The level's fluid solver: five fluids as particles in fixed pools, binned on a uniform grid of
// 4-unit cells; each fixed step applies gravity, double-density relaxation as pair forces and
// viscosity, records close pairs for the registered collision behaviours, and integrates with a
// damped Verlet step. It also keeps the decorative sprites of the fluids and draws them.
//
// Threads: built wherever the level world is built (possibly the loading thread); makes no GL call
// there. Everything else runs on the main thread, and GL objects are made at the first draw.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Data/DadezConstants.h"
#include "Fluids/Fluid.h"
#include "Fluids/FluidBinningGrid.h"
#include "Fluids/FluidCellLists.h"
#include "Fluids/FluidParticle.h"
#include "Fluids/FluidPairKernels.h"
#include "Fluids/FluidParticleSet.h"
#include "Fluids/FluidPool.h"
#include "Fluids/FluidVectorPath.h"
#include "Fluids/FluidVertex.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class SpriteBatch;
class Texture;
} // namespace Orvel

namespace Dadez
{

// One neighbouring pair of the density pass, as `pairs()` lists it. The stiffness terms are those
// of A's fluid and are read from the solver's copy of its description; the distance is not kept.
struct FluidPair
{
    FluidParticle* mParticleA = nullptr; // the searched particle (lower or equal fluid type)
    FluidParticle* mParticleB = nullptr; // the neighbour
    float mWeight = 0.0f;                // q = clamp(1 - distance / h_A, 0, 1)
    Orvel::Vector2 mDirection;           // unit vector from A to B
    // The two particles' entries in the solver's layout of this step.
    int mBinA = 0;
    int mBinB = 0;
};

// Handed to the clouds-join callback: where two clouds touched.
struct FluidCloudsJoinParameters
{
    float x = 0.0f;
    float y = 0.0f;
};

// Handed to the background draw callback.
struct FluidBackgroundDrawParameters
{
    Orvel::SpriteBatch* batch = nullptr;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    float cameraWidth = 0.0f;
    float cameraHeight = 0.0f;
};

class FluidSimulation
{
public:
    static constexpr int kFluidCount = DadezConstants::NUM_FLUID_TYPES;
    // Pairs per pool slot: 20000 pairs for the shipped 400 particles per fluid.
    static constexpr int kPairsPerSlot = 10;
    // Every key (fluid x particles per fluid + slot) stays below the sorted entries' key limit,
    // each fluid has a lane of their per-fluid lanes, and the pair list's size fits an int.
    static constexpr int kMostParticlesPerFluid
        = std::min(FluidSortedParticles::kMostKeys / kFluidCount, INT32_MAX / (kPairsPerSlot * kFluidCount));
    static_assert(kFluidCount <= 8);
    static constexpr int kMinimumPairCapacity = 20000;
    // The most slots for which the sort packs an event's owner key and neighbour entry in 32 bits.
    static constexpr int kMostNarrowEventSlots = FluidPairEvents::kMostNarrowSlots;
    static constexpr int kDecorSetCapacity = 100;
    static constexpr int kDecorTextureCount = 21;

    // One close pair recorded for a collision behaviour.
    struct FluidCollisionRecord
    {
        FluidParticle* mParticleA = nullptr;
        FluidParticle* mParticleB = nullptr;
        Orvel::Vector2 mMidpoint;
    };

    // A reaction to close pairs of one fluid pair, registered by the level world and owned by the
    // solver from then on. The callback receives a CollisionBehaviorParameters.
    class CollisionBehavior
    {
    public:
        virtual ~CollisionBehavior() = default;

        std::vector<FluidCollisionRecord> mRecords;
        Orvel::SharedPtr<Orvel::Callback> mCallback;
    };

    struct CollisionBehaviorParameters
    {
        CollisionBehavior* behavior = nullptr;
    };

    // Extra damping of one particle for a number of steps (factor 0 stops it).
    struct CustomParticleDamping
    {
        FluidParticle* mParticle = nullptr;
        float mFactor = 1.0f;
        int mSteps = 0;
    };

    // The neighbour-table entry of a cell: the cells of its 3 x 3 block inside the grid.
    struct NeighborEntry
    {
        int count = 0;
        int cells[9] = {};
    };

    // Answers whether two clouds touching may report it (the story play screen is up and its play
    // time is above 0.1 s); set by the play screen. Without it no join is reported.
    using CloudsJoinGate = bool (*)();
    static CloudsJoinGate sCloudsJoinGate;

    FluidSimulation(int particlesPerFluid, const Orvel::AABB& extended, const Orvel::AABB& level);
    ~FluidSimulation();
    FluidSimulation(const FluidSimulation&) = delete;
    FluidSimulation& operator=(const FluidSimulation&) = delete;

    // One fixed step.
    void update(float dt);
    // Puts every live particle into the cell lists of its position, as a step does first: what
    // searches neighbours before the first step (the clouds found at load) needs it.
    void binParticles() { _rebin(false); }
    // Once per frame: trails and the decorative sprites.
    void updatePerFrame(float dt);
    // The minimum-distance constraint over the pairs of the last step.
    void applyParticleConstraints();

    FluidParticle* addParticle(int type, float mass, const Orvel::Vector2& pos, float temperature);
    FluidParticle* addParticle(int type, float mass, const Orvel::Vector2& pos, const Orvel::Vector2& oldPos,
                               float temperature);
    void removeParticle(FluidParticle& particle);
    void changeParticleToFluidType(FluidParticle& particle, int type);
    void addCollisionBehavior(int a, int b, CollisionBehavior* behavior);

    FluidParticleSet& getParticlesForFluid(int type) { return mFluids[static_cast<size_t>(type)].mParticleSet; }
    // A cell's particles in the order they joined it; valid until a particle is added to the lists,
    // removed, retyped or re-binned (a caller that removes particles takes a copy first).
    FluidCellLists::List getParticleListForFluidCell(const FluidGridCell& cell) const;
    FluidCellLists::List getParticleListForFluidCellIndex(unsigned int index) const;
    const NeighborEntry& getNeighborListForFluidCellIndex(unsigned int index) const;
    void getBoundaryFluidCellsForAABB(const Orvel::AABB& box, FluidGridCell& min, FluidGridCell& max) const;
    bool positionInFluid(const Orvel::Vector2& position) const;
    void killFluidPool(FluidPool* pool);

    // Drawing (main thread).
    void draw(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void drawClouds(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void drawDebug(Orvel::SpriteBatch&, const Orvel::Vector2&, const Orvel::Vector2&) { }
    void renderOffscreenTargets(int fluid, Orvel::SpriteBatch&, const Orvel::Vector2&, const Orvel::Vector2&);
    // Forgets the targets, buffers and vertex arrays of the old context; they are made again, in the
    // current context, at the next draw.
    void recreateGraphicsContext();

    void updateCloudSuspendedParticles(float dt, bool instant);
    // The decorative textures in their index order (bubbles, steam, cloud loops, acid).
    static std::vector<std::string> decorTexturePaths();

    // Live particles of every fluid.
    int liveParticleCount() const;
    int pairCapacity() const { return mPairCapacity; }
    // The pairs of the last step, each with the searched particle (the lower fluid, or the lower
    // slot) as A; made on request, in the order of the pair blocks.
    std::vector<FluidPair> pairs() const;
    const FluidPairList& pairList() const { return mPairList; }
    // The vector path of the pair kernels (the fastest the processor runs unless set); false, and
    // nothing changed, when this build or processor cannot run the path.
    bool setVectorPath(FluidVectorPath path);
    FluidVectorPath vectorPath() const { return mVectorPath; }

    std::array<Fluid, kFluidCount> mFluids;
    Orvel::Vector2 mGravityDirection{0.0f, -1.0f};
    int mParticlesPerFluid = 0;
    int mPairCount = 0;
    std::vector<CollisionBehavior*> mCollisionBehaviors; // owned
    CollisionBehavior* mBehaviorTable[kFluidCount * kFluidCount] = {};
    Orvel::SharedPtr<Orvel::Callback> mBackgroundDrawCallback;
    Orvel::SharedPtr<Orvel::Callback> mRefractionColorCallback;
    Orvel::SharedPtr<Orvel::Callback> mRefractionAlphaCallback;
    Orvel::SharedPtr<Orvel::Callback> mCloudsJoinCallback;
    Orvel::SharedPtr<Orvel::Callback> mCloudAbsorbsWaterCallback;
    Orvel::AABB mExtendedBounds;
    Orvel::AABB mLevelBounds;
    FluidBinningGrid mGrid;
    std::vector<NeighborEntry> mNeighborTable;
    std::vector<CustomParticleDamping> mDampingList;
    Orvel::Vector2 mGravity;
    float mCollisionDistance = 0.0f;
    float mSizeDensityMin = 0.0f;
    float mSizeDensityMax = 1.0f;
    bool mPaused = false;

    // Told about every particle removed through removeParticle, so the level world can drop it
    // from its own lists (its set of particles awaiting deletion). It is told last, when the
    // particle is out of its pool and the cell lists; it may remove, add or retype particles, and
    // a particle it adds to the same fluid may take the removed one's slot (the record handed to
    // it then holds the new particle).
    std::function<void(FluidParticle&)> mParticleRemovedHook;

    // Drawing.
    Orvel::SharedPtr<Orvel::Texture> mFluidTarget;
    Orvel::SharedPtr<Orvel::Texture> mRefractionTarget;
    std::vector<PositionTextureColorVert2D> mRefractionGrid;
    static float mRefractionPhase;

    // Decorative sprites.
    Orvel::ParticleSet mBubbleSet{kDecorSetCapacity};
    Orvel::ParticleSet mAcidCompanionSet{kDecorSetCapacity};
    Orvel::ParticleSet mCloudPuffSet{kDecorSetCapacity};
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mDecorTextures;
    std::array<std::vector<int>, kFluidCount> mFluidTextureIndices;
    std::map<int, int> mTextureFluid;
    std::map<int, FluidParticle*> mAcidCompanionOf;
    std::map<FluidParticle*, int> mAcidCompanionIndex;
    std::map<int, FluidParticle*> mCloudPuffOf;
    std::map<FluidParticle*, int> mCloudPuffIndex;
    int mAmbientCounter = 0;
    std::vector<int> mPuffsVisited;
    std::vector<int> mPuffsShown;
    std::vector<int> mPuffsHidden;

private:
    void _buildGrid();
    void _ownBehavior(CollisionBehavior* behavior);
    // Removes a particle whose position or velocity is not finite, with a log line.
    void _removeNonFinite(FluidParticle& particle, unsigned int slot);
    // Non-finite particles are removed first when asked (the step does; loading does not).
    void _rebin(bool removeNonFinite);
    // Puts a live particle into the list of `cell` when it is not there yet: the move is noted, and
    // made with the re-binning's others when the walk over the pools ends (_settleCellLists).
    void _moveToCell(FluidParticle& p, uint8_t& binned, int cell);
    void _settleCellLists() { mCellLists.settle(); }
    // The step's re-binning: also reads what the layout needs of each particle as it walks the
    // pools in memory order (mKeyValues), so the layout reaches no record. True when the fluids'
    // terms changed since the last layout.
    bool _rebinAndRead();
    // Copies the particles, cell by cell, into the sorted arrays, with gravity added to the forces.
    void _buildLayout(bool termsChanged);
    bool _updateFluidTerms();
    int _rankParticles();
    // The key of a record in a pool slot, from its address (the pools are arrays).
    int _keyOfRecord(const FluidParticle* particle) const;
    FluidParticle* _recordOfKey(int key, int type);
    void _placeInFineCells(int ranks);
    int _fillFromLastLayout(int ranks);
    void _fillInRankOrder(int ranks);
    void _copyEntries(int ranks);
    void _findPairs();
    void _findPairsInSearchOrder();
    // An owner of sorted events: its key and its first event.
    struct EventOwner
    {
        int32_t key = 0;
        uint32_t first = 0;
    };
    void _replayEvents();
    int _replayOwner(const EventOwner* owner, bool& ended);
    // The test _tryCollisionBubble makes before its random draw, on the sorted entries (the same
    // values as the records' velocities), with the owner's values read once: one of the two
    // faster than the owner's bubble speed, and the two not moving the same way.
    struct BubbleTest
    {
        float bubbleSpeedSquared;
        float speedSquared;
        float vx;
        float vy;
        bool mayFollow(const FluidSortedParticles& s, size_t b) const
        {
            if (!(speedSquared > bubbleSpeedSquared || s.speedSquared[b] > bubbleSpeedSquared))
                return false;
            return !(vx * s.vx[b] + vy * s.vy[b] > 0.0f);
        }
    };
    // What a pair of the owner's fluid and the neighbour's makes: its behaviour (or none), whether
    // it is a density pair, a cloud pair, notes a clouds-join contact, and whether its record
    // blocks the owner's later ones.
    struct PairRule
    {
        CollisionBehavior* behavior = nullptr;
        bool densityPair = false;
        bool cloudPair = false;
        bool notesJoin = false;
        bool recordBlocks = false;
    };
    std::array<PairRule, kFluidCount * kFluidCount> mPairRules{};
    // Whether an owner of the fluid does nothing more after a record that blocks its later ones:
    // it throws no bubbles, and none of its density pairs records or notes a clouds-join contact
    // (its other pairs are skipped once a record blocks them).
    std::array<bool, kFluidCount> mStopsAtBlockingRecord{};
    void _fillPairRules();
    void _replayClouds(const EventOwner* owner);
    void _replayBubblingClouds(const EventOwner* owner);
    template <bool NotesJoin>
    size_t _replayCloudOwner(const EventOwner* owner, bool& ended, size_t a, const PairRule& rule,
                             FluidCollisionRecord* made);
    // The cloud loop's records, before they are appended to the cloud behaviour's list (room for
    // every cloud owner's event and every cloud particle). Lent to the cloud behaviour, in place of
    // its own empty list, from the cloud loop until the records are delivered (mCloudRecordsLentTo).
    std::vector<FluidCollisionRecord> mCloudRecords;
    CollisionBehavior* mCloudRecordsLentTo = nullptr;
    void _reserveRecords(size_t events);
    void _writeDensitiesAndForces();
    void _writePoolDensitiesAndForces(int type, int first);
    void _orphans(float dt);
    void _deliverRecords();
    // Two clouds meeting: a close pair of cloud particles of two different clouds is noted during
    // the pair pass (once per two clouds a step); after the records are delivered, the meeting is
    // reported when the step's rebuilt clouds hold both particles in one cloud. Memberships the
    // caller gave for the pass itself (no tracker rebuilds them) make the contact the meeting.
    struct CloudContact
    {
        const FluidPool* first = nullptr;
        const FluidPool* second = nullptr;
        const FluidParticle* a = nullptr;
        const FluidParticle* b = nullptr;
        FluidCloudsJoinParameters at;
        bool given = false;
    };
    void _noteCloudContact(const FluidParticle& p, const FluidParticle& s, float x, float y);
    void _reportCloudJoins();
    std::vector<CloudContact> mCloudContacts;
    std::vector<CloudContact> mReportedContacts;
    bool _recordsReadBeforeIntegration() const;
    void _integrate(float dt, bool writeSortedValues);
    void _testAndEaseSizes(int type, float dt, bool integrate, bool sortedValues = false);
    void _applyDamping();
    void _unbin(FluidParticle& particle);

    // Decorative sprites.
    void _initDecor();
    void _loadDecorTextures();
    void _addCompanion(FluidParticle& particle);
    void _releaseCompanion(FluidParticle& particle);
    // sVelocity: s's velocity from the flat entries, so that s's record is read only for a bubble.
    void _tryCollisionBubble(FluidParticle& p, FluidParticle& s, const Orvel::Vector2& sVelocity);
    void _followAcidCompanions();
    void _steerBubbles();
    void _ambientPass(float dt);
    int _randomTexture(int fluid, int first, int last) const;

    // Drawing.
    void _ensureGraphics();
    void _createRenderTargets();
    void _updateDrawBufferSubData(int fluid, float outline, bool secondColor, bool tearDrop);
    void _drawTargetQuad(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    // The fluids drawn together in one call of draw or drawClouds (unused entries are -1).
    using FluidList = std::array<int, 3>;
    void _drawPass(const FluidList& fluids, bool outline, bool tearDrop, Orvel::SpriteBatch& batch,
                   const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void _drawStraightToScreen(const FluidList& fluids, bool tearDrop, Orvel::SpriteBatch& batch,
                               const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void _drawDecorSets(Orvel::SpriteBatch& batch, std::initializer_list<Orvel::ParticleSet*> sets);
    void _buildRefractionGrid(const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void _drawRefractionGrid();

    int mPairCapacity = 0;
    bool mPairLimitLogged = false;
    bool mGraphicsReady = false;
    // The binning grid's cell lists, one array in the layout's order (the 4-unit order).
    FluidCellLists mCellLists;
    // Per fluid and slot: whether the particle is in a cell list yet (it joins at the next
    // re-binning after it was added).
    std::array<std::vector<uint8_t>, kFluidCount> mBinned;
    // The 4-unit cell order: ranks mBinStart[k] to mBinStart[k + 1] are the particles of the cell
    // in column c and row r, k = r + c x rows, in the order of the cell's list.
    std::vector<int> mBinStart;
    // The layout the pairs are found on: the fine cells (as wide as the largest reach) column by
    // column, each column's cells top to bottom, each cell's particles in rank order; entries
    // mFineStart[k] to mFineStart[k + 1] are the particles of fine cell k = r + c x fine rows.
    int mFineColumns = 1;
    int mFineRows = 1;
    float mFineCellSize = 1.0f;
    float mFineScale = 1.0f; // 1 / mFineCellSize
    std::vector<int> mFineStart;
    std::vector<int> mFineCursor;
    std::vector<int> mEntryOfRank;
    // The rank of the particle at each entry of the last layout (-1: none now), and the ranks of
    // the particles the last layout did not hold, in rank order (scratch of the layout).
    std::vector<int> mRankOfLastEntry;
    std::vector<int> mNewRanks;
    int mNewRankCount = 0;
    // A particle placed in its fine cell: its height and rank (the cell's order), where the
    // re-binning stored its values above its fluid with kFrozenBit (as KeyPlace holds them), so
    // the copy reads its values from there without a lookup by key and its fluid without reading
    // the place again (stores lie below twice the slots, so 2^26 slots, gigabytes of records,
    // would come before this word could overflow), and the cell (the sort runs over every cell's
    // particles in one loop).
    struct HeightRank
    {
        float y = 0.0f;
        int32_t rank = 0;
        int32_t storeAndFluid = 0;
        int32_t cell = 0;
        int store() const { return storeAndFluid >> kCellShift; }
        int fluid() const { return storeAndFluid & (kCellUnit - 1); }
    };
    std::vector<HeightRank> mPlaced;
    // Whether the copy writes the entries' stiffness terms (the pressure pass of the chosen path
    // reads them), and so whether they hold every entry's fluid's since the last layout.
    bool mEntryStiffnessWritten = true;
    // What each fluid brings to a pair it owns, and which fluids it meets, as of the last layout.
    struct FluidTerms
    {
        Orvel::Vector2 gravity;
        float reachSquared = 0.0f;
        float bubbleSpeedSquared = 0.0f;
        float stiffness = 0.0f;
        float nearStiffness = 0.0f;
        float twoRestDensity = 0.0f;
        float viscosity = 0.0f;
        int32_t densityWith = 0;
        int32_t eventWith = 0;
        int32_t recordNearWith = 0;
        int32_t meetsWith = 0;
    };
    std::array<FluidTerms, kFluidCount> mFluidTerms{};
    // What the layout reads of one particle, read by the re-binning: its values as the sorted
    // arrays hold them (the force with gravity), half a cache line each; where it goes in the
    // layout (its fine cell above its fluid and whether it is frozen, in one word; its height is
    // the values' y, which the fill reads there, so the walk's second scattered store is four
    // bytes and the places' array half as wide). Stored at the particle's entry of the
    // last layout (mStoreOfKey), so that the layout, which is nearly the last one, reads them
    // nearly in order; particles the last layout did not hold are stored after its entries.
    struct alignas(32) KeyValues
    {
        float x = 0.0f;
        float y = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        float fx = 0.0f;
        float fy = 0.0f;
        float invRadius = 0.0f;
        float viscosityMass = 0.0f;
    };
    struct KeyPlace
    {
        // Fine cell x kCellUnit + fluid, with kFrozenBit when frozen (a grid of 2^27 fine cells
        // would hold gigabytes of cell lists before this word could overflow).
        int32_t cellAndFluid = 0;
        int fineCell() const { return cellAndFluid >> kCellShift; }
        int fluid() const { return cellAndFluid & (kCellUnit - 1); }
    };
    static constexpr int32_t kFrozenBit = 0x8;
    static constexpr int kCellShift = 4;
    static constexpr int32_t kCellUnit = 1 << kCellShift;
    // Layouts of more entries than this outgrow the caches: past it the walk and the copy ask for
    // the lines they will reach in no order ahead of time (below it the requests only cost).
    static constexpr int kAskAheadEntries = 8192;
    std::vector<KeyValues> mKeyValues;
    std::vector<KeyPlace> mKeyPlace;
    std::vector<int> mStoreOfKey; // where each key's values are stored this step
    int mNextStore = 0;
    template <bool Rebin>
    bool _readPool(int type);
    // Reads every binned particle's values again (a removal during the re-binning may have taken a
    // particle out of the cell lists, or put one in).
    void _readAllKeyValues();
    // Each pool's first record's address and its size in bytes.
    std::array<std::uintptr_t, kFluidCount> mPoolFirst{};
    std::array<std::uintptr_t, kFluidCount> mPoolBytes{};
    // The events sorted (owner key, then neighbour rank): the neighbour's entry of each, and the
    // owners in key order, each with its first event (an owner's events end at the next owner's
    // first; a last owner of key INT32_MAX marks the end). The events met after the pair limit
    // are every one from mEventLimit on.
    std::vector<int32_t> mEventNeighbor;
    std::vector<EventOwner> mEventOwners;
    size_t mEventLimit = 0;
    std::vector<uint64_t> mEventOrder; // the comparison sort's orders
    // The events' words (owner key above neighbour rank) in rank order, of the events' width.
    std::vector<uint32_t> mEventWords;
    std::vector<uint64_t> mEventWideWords;
    // Per neighbour rank, and per owner key plus one: where its events go in the sort.
    std::vector<uint32_t> mEventRankStart;
    std::vector<uint32_t> mEventOwnerStart;
    // The odd events' rank and owner counts, kept apart while a table of the slots fits 32 KB.
    static constexpr size_t kSplitOwnerCountSlots = 8192;
    std::vector<uint32_t> mEventRankOddCount;
    std::vector<uint32_t> mEventOwnerOddCount;
    void _sortEvents();
    void _sortFewEvents();
    // kSplit: the slots fit kSplitOwnerCountSlots (the words are then of 32 bits).
    template <class Word, bool kSplit>
    void _sortEventsByCounting();
    FluidVectorPath mVectorPath = FluidVectorPaths::best();
    FluidSortedParticles mSorted;
    FluidPairList mPairList;
    std::vector<FluidParticle*> mBinParticles;
    // Entry of each particle by key (fluid type x slots per fluid + slot); -1 when unbinned.
    std::vector<int> mBinOfKey;
    float mMaxReach = 0.0f;
    // The search in slot order ended before this owner key (the pair list was full).
    int32_t mPassEndKey = 0;

    // The constraint reads fluid, mass and radius once per step from the records, and moves
    // copies of the positions, while no slot has been taken since the layout was made (only
    // taking a slot changes a record's fluid or mass); it works on the records otherwise.
    uint64_t mSlotsTakenAtLayout = 0;
    uint64_t _slotsTaken() const;
    void _constrainFromRecords();
    void _constrainFromStep();
    void _constrain(bool readValues);
    void _readConstraintValues();
    void _readConstraintPositions();
    void _writeConstraintPositions();
    // One past the highest slot of each pool the layout holds (the constraint's copies walk no
    // further).
    std::array<unsigned int, kFluidCount> mBinnedSlotEnd{};
    std::vector<float> mConstraintX;
    std::vector<float> mConstraintY;
    std::vector<float> mConstraintHalfReach; // CONSTRAINT_DISTANCE_FACTOR x radius / 2
    std::vector<float> mConstraintMass;      // -infinity for an entry never moved
    uint64_t mStepSerial = 0;
    uint64_t mConstraintSerial = 0;
    // Logs once per step that the pair list is full.
    bool _pairListFull();
};

} // namespace Dadez
