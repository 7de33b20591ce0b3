// The level in play: the material grid cut from the level image, the fluid particles, the level's
// objects with their links, the level-wide settings of the level file and the rule judge. A world
// loads exactly one level; while it exists it is reachable through `World::mInstance`.
//
// Loading reads the level image and the level file through the file manager (no graphics context
// is needed), so tests, tools and benchmarks load levels headless.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Fluids/CloudTracker.h"
#include "Fluids/FluidSimulation.h"
#include "Fluids/WindSimulation.h"
#include "Fluids/WindWorld.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/PositionTwoTextureColorVert.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/SolverObjectFluids.h"
#include "Utilities/Callback.h"
#include "Utilities/SoundEffectInstance.h"
#include "World/EdgeStrips.h"
#include "World/GameState.h"
#include "Grid/Grid.h"
#include "World/LevelFile.h"
#include "World/WorldLoopSound.h"
#include "World/WorldObject.h"
#include "World/WorldTypes.h"

namespace Orvel
{
class SpriteBatch;
}

namespace Dadez
{

class LevelImage;

// Handed to the loaded callback when a level cannot be loaded (a successful load passes null).
struct WorldLoadFailure
{
    std::string reason;
};

class World
{
public:
    enum LoadState
    {
        LS_Empty,
        LS_Loading,
        LS_Loaded,
        LS_Failed,
    };

    struct RegionInfo
    {
        GridCell topLeft;
        GridCell bottomRight;
        Orvel::PropertyList properties;
    };

    static World* mInstance;

    World(float cellSize, int maxGridWidth, bool tablet = false);

    // The play screen's maximum grid width: the screen's width in 120ths of its height, to the
    // nearest integer, kept within 80..90 columns.
    static int maxGridWidthForScreen(float screenWidth, float screenHeight);
    ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Loads the level whose image is `imagePath` and whose level file is the same path ending in
    // ".xml". `onLoaded` is invoked once: with null when the level and every object definition have
    // loaded, with a WorldLoadFailure when the level image or the level file cannot be read or
    // decoded or an object definition cannot be loaded; the world is then left empty (LS_Failed).
    void loadLevel(const std::string& imagePath, const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    void loadLevel(const std::string& imagePath, const std::string& levelFilePath,
                   const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    // The same from the bytes of a level image and a level file (editor test play, tools, fuzzing).
    void loadLevelFromMemory(const std::vector<uint8_t>& image, const std::string& levelFile,
                             const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    void setLevelRequirements(const std::string& requirements);

    LoadState getLoadState() const { return mLoadState; }
    const std::string& getLoadError() const { return mLoadError; }
    // What the last load left out while the rest loaded: why the level file was not used (empty
    // when it was), and one reason per object whose definition failed to load.
    const std::string& getLevelFileProblem() const { return mLevelFileProblem; }
    const std::vector<std::string>& getSkippedObjects() const { return mSkippedObjects; }
    std::string mLevelFileProblem;
    std::vector<std::string> mSkippedObjects;
    Grid* getGrid() const { return mGrid.get(); }
    void setAccelerometer(const Orvel::Vector2& direction);
    std::string getWorldlocationTag() const;
    Orvel::Vector2 getPortalPosition() const;

    // The frame: input half, fixed steps, tail.
    void preUpdate(float dt);
    void update(float step);
    void postUpdate(float dt);

    // Touch entry points; a down or move on nobody cuts dirt along the finger.
    void handleTouchDown(int touchId, const Orvel::Vector2& pos);
    void handleTouchMoved(int touchId, const Orvel::Vector2& pos, const Orvel::Vector2& prevPos);
    void handleTouchUp(int touchId, const Orvel::Vector2& pos);

    // Dirt cutting: clears the cells of `materials` within `radius` of the segment a-b and returns
    // each material cleared, once, in the order first met.
    std::vector<int> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& a,
                                             const Orvel::Vector2& b, float radius, const std::vector<int>& materials,
                                             bool unused, bool effects);
    // The finger's cut: the touch radius, dirt only, with effects.
    std::vector<int> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& a,
                                             const Orvel::Vector2& b);

    // Terrain: collision edges, strips and nearest edges (see docs/world.md).
    void _flagCellForRedraw(const GridCell& cell);
    void _clearCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell);
    void rebuildPolygonsForGrid();
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid); // flagged blocks only
    void _calculateCollisionGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last);
    void _fillCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, const GridCell& first, const GridCell& last);
    void _considerOutlineForCollision(IndexGrid<MaterialInfo>* grid, const GridCell& cell, const Orvel::Vector2& a,
                                      const Orvel::Vector2& b, uint8_t material);
    GridCell _getClosestGridCellFromColStatus(IndexGrid<MaterialInfo>* grid, const GridCell& from, int radius,
                                              uint8_t wanted) const;
    uint8_t getMaterialForPosition(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& p) const;
    int neighbourMask(const IndexGrid<MaterialInfo>* grid, int column, int row) const;

    // Particle collision against the terrain (run twice per fixed step).
    void _resolveParticleCollisions();
    // Calls visit(particle, fluid) for every live particle, fluid by fluid and slot by slot; the
    // visit may remove the particle.
    template <typename Visit>
    void _forEachLiveParticle(Visit&& visit)
    {
        if (!mFluidSimulation)
            return;
        for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
        {
            FluidParticleSet& pool = mFluidSimulation->getParticlesForFluid(fluid);
            if (pool.mLiveCount == 0)
                continue;
            for (unsigned int i = 0; i <= pool.mHighestIndex && i < pool.mParticles.size(); ++i)
            {
                if (pool.mParticles[i].mAlive)
                    visit(pool.mParticles[i], fluid);
            }
        }
    }
    // Hands every live particle inside an object's shapes to that object; the particles objects
    // consume are removed at the end.
    void _resolveObjectCollisions();
    // Motion per fixed step is kept to this length (world units), under half a cell of the play
    // screen's 0.8 cell size, so that no particle crosses a terrain cell within one step.
    static constexpr float MAX_STEP_MOTION = 0.35f;
    // Shortens the step's motion of every faster particle to MAX_STEP_MOTION.
    void _limitParticleMotion();
    void _collideWithTerrain(FluidParticle& particle, IndexGrid<MaterialInfo>* grid, const Grid& geometry);
    void _returnCloudWaterToItsPool(FluidParticle& particle, const IndexGrid<MaterialInfo>& grid, const Grid& geometry,
                                    const GridCell& cell);
    // The segment push-out of one cell's segment alone.
    void _applySegmentForTest(FluidParticle& particle, const MaterialInfo& segmentCell)
    {
        _applySegment(particle, segmentCell);
    }

    // Rules queries.
    bool canProduce(int fluid) const;
    bool hasSpoutFluidType(int fluid) const;
    bool bonusWon() const;
    bool bonusFail() const;
    // Where the first cloud is (zero without clouds).
    Orvel::Vector2 getCloudPos() const;
    // The bonus level's par time in seconds: its "ParTime" in the level list (by the current
    // level's name), kept once read; 60 while no row has answered.
    int getBonusTriSeedTimeReq();
    static int getBonusNumStarSuccesses(int seconds, int requirement);

    // Object events.
    void interactiveObjectLoaded(void* data);
    void _setupObjectParents();
    void _fillMaterialGridUsingObjectShape(IndexGrid<MaterialInfo>* grid, WorldObject* object, uint8_t material,
                                           bool overwrite);
    // Star seeds and plants: the listeners a star reports to, the fluid each loaded star takes (its
    // goal's type) and the plants' level-wide settings once the level file has been read, and
    // whether a star was startled to death in this level (read by the play screen).
    void _connectLivingObject(WorldObject& record);
    void _finishLivingObjects();
    void _starSeedStateChangeCallback(void* data);
    void _starSeedGoalCallback(void* data);
    bool mStarSeedDead = false;
    // Told once for every star startled to death, in the step that killed it (the play screen raises
    // its per-frame flag from it).
    std::function<void()> mStarDeathListener;
    // The puffs of white smoke a star throws: a ring of `count` puffs flying outwards by `speed` a
    // step (10 when it hatches, 3 when it takes a particle or jumps).
    void _spawnStarPuffRing(const Orvel::Vector2& at, int count, float speed);
    // A star startled to death: its large fading ghost (the wompel's own for gnome type 2) and five
    // small spirals.
    void _spawnStarDeath(const Orvel::Vector2& at, int gnomeType);
    // A fan or vacuum broken by acid: a cloud of acid smoke and crackle over it and the corruption
    // sound.
    void _fancuumDestroyed(const Orvel::Vector2& at);

    // Geometry and cells.
    float mCellSize;
    int mMaxGridWidth;
    int mMaxImageWidth;
    std::unique_ptr<Grid> mGrid;
    std::unique_ptr<Grid> mGameGrid;
    std::unique_ptr<Grid> mVisBlockGrid;
    Orvel::AABB mLevelBounds;
    Orvel::AABB mGameBounds;
    std::unique_ptr<IndexGrid<MaterialInfo>> mMaterialGrid;
    std::unique_ptr<IndexGrid<int>> mStripStateGrid;
    std::unique_ptr<IndexGrid<int>> mVisited;
    std::unique_ptr<IndexGrid<int>> mVisBlockDirty;
    std::map<GridCell, int> mIceSparkleCells;
    std::map<GridCell, int> mDigParticleCells;
    std::set<GridCell> mAlgaeDots;
    std::set<GridCell> mCoalDots;
    bool mRockFloor = false;
    bool mLevelHasDirt = false;
    float mRockBandTop = 0.0f;
    // Cropped levels: the image columns skipped on the left, and the grid cell of a level file's
    // cell (level files count cells in image columns).
    int mCroppedColumns = 0;
    GridCell gridCellOfImageCell(const GridCell& imageCell) const;

    // Simulation.
    std::unique_ptr<FluidSimulation> mFluidSimulation;
    CloudTracker mCloudTracker;
    // Live particles of one fluid (0 before a level image has been read).
    int liveParticleCount(int fluid) const;
    int mParticleCapacity = WorldDefs::NUM_PARTICLES;

    // The objects' view of this world and of its solver (made with the solver).
    std::unique_ptr<SolverObjectFluids> mObjectFluids;
    std::unique_ptr<LevelObjectWorld> mObjectWorld;
    // Links between objects named by the level file, made once every definition has loaded.
    struct PendingLink
    {
        int kind = 0; // 0 spout to spout, 1 spout to converter, 2 converter to door, 3 switch to object
        LevelLink link;
    };
    std::vector<PendingLink> mPendingLinks;

    // Objects (owned) and the non-owning lists of the level file's kinds.
    std::vector<std::unique_ptr<WorldObject>> mObjects;
    std::vector<WorldObject*> mSpouts, mSwitches, mPortals, mStarSeeds;
    // Objects whose definition failed to load: their own load may still be on the stack, so they
    // are deleted at the end of the frame (or the next load).
    std::vector<std::unique_ptr<WorldObject>> mFailedObjects;

    // Level settings.
    Orvel::PropertyList mLevelProperties;
    int mRandomSeed = -1;
    bool mIsBonusLevel = false;
    int mBonusTimeRequirement = 60;
    std::vector<RegionInfo> mRegions;
    std::string mGoalPreset;
    std::string mLevelRequirements;
    bool mSteamStars = false;
    bool mFlippedStars = false;
    std::vector<std::string> mAllowedFluids;
    bool mNoCollectibles = false;
    bool mEditorMode = false;
    bool mSpaceEnvironment = false;
    std::string mEnvironmentWord; // the environment whose art the world took ("" before a level file names one)

    // Rules.
    std::unique_ptr<GameState> mGameState;
    uint8_t mTouchSpoutFluids[WorldDefs::FT_Count] = {};
    uint8_t mInfiniteSpoutFluids[WorldDefs::FT_Count] = {};
    bool mAcidTouchedCloud = false;

    // Loading.
    std::string mImagePath;
    std::string mLevelFilePath;
    int mPendingLoads = 0;
    Orvel::SharedPtr<Orvel::Callback> mLoadedCallback;
    LoadState mLoadState = LS_Empty;
    std::string mLoadError;

    // Frame and touch.
    struct TouchEvent
    {
        int kind = 0; // 0 down, 1 moved, 2 up
        int touchId = 0;
        Orvel::Vector2 position;
        Orvel::Vector2 previousPosition;
        int rainColumns[3] = {0, 1, 2}; // a tap on a cloud: the order of its three drops
    };
    enum TouchOwnerKind : int
    {
        TO_None = 0,
        TO_Object = 1,
        TO_Cloud = 2
    };
    struct TouchOwner
    {
        int kind = TO_None;
        WorldObject* object = nullptr; // only for TO_Object
    };
    bool mTouchesAllowed = true;
    std::vector<TouchEvent> mTouchEvents;
    std::map<int, TouchOwner> mTouchOwners;
    // The object holding a finger, or null.
    InteractiveObject* heldObject(int touchId) const;
    int mCutStrokeCount = 0;
    bool mStrokeCut = false;
    bool mPlayerInteracted = false;
    bool mDirtDrawn = false;
    float mSplashTimer = 0.0f;
    int mSplashCount = 0; // splashes shown
    int mCutEffects = 0;  // cuts that would throw debris and play the dig sound
    float mStepTime = 0.0f;
    std::vector<FluidParticle*> mDeleteList;

    // Strips.
    EdgeStrips mStrips;
    int mStripOverflows = 0;

    // Touch routing, rain, fluid reactions, object contact, pools and temperature.
    // -- touch routing --
    // Handed by address to mTouchListener for every processed touch event.
    struct TouchListenerRecord
    {
        int touchId = 0;
        int kind = 0; // 0 down, 1 moved, 2 up
        Orvel::Vector2 from;
        Orvel::Vector2 to;
        bool owned = false;
        bool onCloud = false;
        int objectKind = -1;
    };
    struct MagnetInfo
    {
        float radius = 0.0f;
        Orvel::Vector2 position;
    };
    Orvel::SharedPtr<Orvel::Callback> mTouchListener;
    std::map<int, float> mTouchTravel;
    std::vector<MagnetInfo> mCloudWaterMagnets;
    int mCutTouchId = -1;
    bool mTouchStartedOnCloud = false;
    // Told of every sound the world asks for (tests read them back).
    WorldSoundListener mSoundListener;
    WorldLoopSound mDigLoop{1, &mSoundListener};
    WorldLoopSound mRainLoop{605, &mSoundListener};
    // Owner of a finger at a position: TO_None, TO_Object (the object is stored) or TO_Cloud.
    int _getTouchOwnerForPos(const Orvel::Vector2& pos, WorldObject*& object);
    void _bounceCloud(const TouchEvent& event);
    bool hasFluidInTutorialCloud();
    void _playSound(int group);
    // Stars keep the position of the finger that last went down or moved; null: it lifted.
    void _tellStarsOfFinger(const Orvel::Vector2* finger);
    // The editor's texture purge at a level load, run at the first frame when the level loaded off
    // the main thread.
    bool mTexturePurgePending = false;
    void _purgeUnusedTextures();
    // A converter of this level received the level's allowed fluids ("AllowedFluids").
    bool mConvertersGotAllowedFluids = false;
    // Fluid notices (both hand a position, FluidCloudsJoinParameters): a cloud took up water (one
    // spray), two clouds met in play (a burst of sprays).
    void _cloudAbsorbsWaterCallback(void* data);
    void _newCloudsJoinCallback(void* data);
    int mCloudsJoined = 0;
    // Object contact effects: a star killed by a fluid it cannot drink, a plant drinking water or
    // burnt by acid, water poisoned by a toadstool.
    void _livingObjectTookParticle(InteractiveObject& object, const Orvel::Vector2& position, int fluid,
                                   const FluidParticle* particle);
    void _toadstoolTouched(InteractiveObject& object, const Orvel::Vector2& position);
    int mStarAcidDeaths = 0;
    // Cut debris (effects of a finger's cut): a rock chip flying back toward the finger's last
    // position, a dirt crumb popping up.
    void _throwRockChip(const Orvel::Vector2& centre, const Orvel::Vector2& from);
    void _throwDirtCrumb(const Orvel::Vector2& centre);
    int mDebrisThrown = 0;
    // -- the toadstool gate: a toadstool counts water for its achievement at most once in 5 s --
    static constexpr float TOADSTOOL_REARM_TIME = 5.0f;
    bool mToadstoolReady = true;
    float mToadstoolRearmTimer = 0.0f;
    // True (and the gate closes) when a toadstool may count now.
    bool claimToadstoolCount();
    void _rearmToadstool(float step);
    // -- the breeze of bonus levels (WorldBreeze.cpp) --
    static constexpr int DEFAULT_BREEZE_RAYS = 9;
    static constexpr float DEFAULT_BREEZE_DISTANCE = 1.0f;
    static constexpr float DEFAULT_BREEZE_SPEED = 0.3f;
    static constexpr float BREEZE_COOLDOWN = 0.25f;
    // Step time left before a moving finger may blow again.
    float mBreezeCooldown = 0.0f;
    int mBreezeCount = 0;
    float _breezeSetting(const char* key, float fallback) const;
    // Blows a breeze at a finger in open air, or just outside the nearest surface when the finger
    // is on rock; true when one was made.
    bool _blowBreezeAtFinger(const Orvel::Vector2& finger);
    // A ring of "NumOfRays" short-lived fans at a point; true when made.
    bool _generateBreeze(const Orvel::Vector2& position);
    // Removes the record when it is a breeze that has run out; true when removed.
    bool _removeOneFinishedBreeze(const WorldObject* record);
    // The first particle of the fluid binning cell at a position, or null.
    FluidParticle* _firstParticleInCell(const Orvel::Vector2& pos) const;
    // The live cloud of this step that a particle belongs to, or null.
    Cloud* _liveCloudOf(const FluidParticle* particle);
    // Recomputes and stores how much of a collectible the terrain still covers.
    void _collectibleIsRevealedCheck(WorldObject* collectible);

    // -- rain from a touched cloud --
    struct NoReabsorbData
    {
        float timer = 0.0f;
        Cloud* cloud = nullptr;
    };
    struct TouchEventById
    {
        bool operator()(const TouchEvent& a, const TouchEvent& b) const { return a.touchId < b.touchId; }
    };
    static constexpr int RECENT_DROPS = 5;
    float mRainThrottle = 0.0f;
    int mRainColumn = 0;
    FluidParticle* mRecentDrops[RECENT_DROPS] = {};
    int mRecentDropNext = 0;
    bool mRained = true;
    bool mRainFromStoredParticle = false;
    FluidParticle* mRainParticle = nullptr;
    std::map<FluidParticle*, NoReabsorbData> mNoReabsorb;
    float mNoReabsorbTimeout = 2.0f;
    bool mThrowOutLock = false;
    float mThrowOutTimer = 0.0f;
    bool mTapLock = false;
    float mTapTimer = 0.0f;
    std::map<TouchEvent, int, TouchEventById> mTapSequences;
    float mTapSequenceTimer = 0.0f;
    bool _rainAtTouchX(TouchEvent event, float dt, bool moving, int column);
    void _generateRandomTapSequenceForRain(TouchEvent& event);
    float _findLowestParticleWithinThresholdOfTouchX(FluidPool* pool, unsigned unused, float x, float threshold);
    void _advanceRainTimers(float dt);

    // -- fluid pair reactions, pools and clouds --
    int mAcidHitCount = 0;
    bool mAcidBurnRequest = false;
    bool mAcidSoundArmed = true;
    float mAcidSoundTimer = 1.0f;
    bool mWhooshArmed = true;
    float mWhooshTimer = 2.5f;
    std::vector<FluidParticle*> mAnnihilationList;
    float mAnnihilationTimer = 0.0f;
    bool mAnnihilating = false; // holds the loss test off until the doomed cloud is gone
    int mCloudCountAtLoad = 0;
    std::map<FluidParticle*, int> mAcidHits; // acid particles' hits on clouds
    void _registerFluidReactions();
    void _fluidCollisionCallback_CloudVsCloud(void* data);
    void _fluidCollisionCallback_CloudWaterVsCloud(void* data);
    void _fluidCollisionCallback_WaterVsCloud(void* data);
    void _fluidCollisionCallback_AcidVsCloud(void* data);
    void _fluidCollisionCallback_CloudWaterVsAcid(void* data);
    void _fluidCollisionCallback_WaterVsAcidWater(void* data);
    void _annihilateCloudCallback(void* data);
    void _endAnnihilationWhenDone();
    void _updateCloudWaterMagnet(float step, const Orvel::Vector2& position, float radius);
    void redistributeCloudPoolSizes(bool force);
    void goExplosion(const Orvel::Vector2& pos, float, float, bool, bool) { (void)pos; }
    // Start of a step: the annihilation of a bonus level, the acid sound and whoosh re-arming.
    void _advanceReactionTimers(float step);
    // After the object pass: the acid-marked particles of clouds no longer burning go.
    void _removeAcidMarkedCloudParticles();
    // After the objects: magnets pull their clouds' water, fresh drops' timers run down.
    void _updateCloudsAndDrops(float step);
    // A particle the solver removed leaves the world's lists.
    void _forgetParticle(FluidParticle& particle);
    // One acid hit on a cloud or its water: effects, the acid particle's strength, the counters.
    void _acidHit(FluidParticle& acid, Cloud* cloud, bool drainCloud);
    bool _puffSizesStillFit(const Cloud& cloud) const;
    // Counters, lists and settings of the reactions and the rain, when a level has loaded.
    void _readyReactionsForLevel();

    // -- particles against objects --
    bool mVacuumCloudRequest = false;
    bool mVacuumDrinkRequest = false;
    void addParticleToDeleteList(FluidParticle* particle);
    void deleteAllParticlesInDeleteList();
    // The effects of a switch that consumed water or acid at a position.
    void _switchTookParticle(InteractiveObject& object, const Orvel::Vector2& position, int fluid);

    // -- pool temperature --
    enum TempChange : int
    {
        TC_Heat = 0,
        TC_Cool = 1,
        TC_Reset = 2
    };
    enum PoolParticleMovement : int
    {
        PPM_Random = 0,
        PPM_Outward = 1,
        PPM_Inward = 2,
        PPM_SwirlLeft = 3,
        PPM_SwirlRight = 4,
        PPM_Inherit = 5
    };
    void changePoolTemperature(FluidParticle& particle, TempChange change, float hScale, bool unused);
    void _addParticleAndNeighbors(FluidParticle& particle, float hScale, std::vector<FluidParticle*>& pool,
                                  FluidParticleSet& set, IndexGrid<MaterialInfo>* grid);
    bool isParticleNeighboring(IndexGrid<MaterialInfo>* grid, const FluidParticle& a, const FluidParticle& b,
                               float maxDistanceSquared) const;
    void _addParticlesOverPool(FluidParticle& particle, const std::vector<FluidParticle*>& pool, int firstTexture,
                               int lastTexture, float chance, PoolParticleMovement movement, float speed, float lifeMin,
                               float lifeMax, float spinMin, float spinMax, float sizeMin, float sizeMax, float endMin,
                               float endMax);

    // Wind: the level's wind simulation, what it asks of this world and the fixed-step hooks
    // (WorldWind.cpp).
    std::unique_ptr<WindWorld> mWindWorld;
    std::unique_ptr<WindSimulation> mWindSimulation;
    std::vector<InteractiveObject*> mWindObjects;
    int mAttractionFieldCount = 0;
    void _makeWindSimulation();
    void _stepWind(float step);
    void _applyWindAfterObjectCollisions();
    void _listenForCloudWhoosh();
    void _windFrameTail(float dt);
    void _linkWindGenerators();
    void _refreshWindObjects();
    void resolveWindParticleVsGrid(WindParticle& particle, bool kill, bool breeze);

    // Terrain meshing, the cloud grid, world effects and sounds, world drawing
    // (WorldTerrainMesh.cpp, CloudGrid.cpp, WorldEffects.cpp, WorldDraw.cpp).
    using TerrainVert = Orvel::PositionTwoTextureColorVert;
    // One block's buffer for one material: the GL names (0 until made on the drawing thread), the
    // mesh kept for uploads, its full vertex count and whether it awaits an upload.
    struct VBOData
    {
        unsigned int vertexArray = 0;
        unsigned int buffer = 0;
        int count = 0;
        std::vector<TerrainVert> vertices;
        bool uploadPending = false;
    };
    using BlockBuffers = std::map<int, VBOData>;
    static constexpr int mSmoothingLength[7] = {0, 5, 5, 1, 1, 1, 2};
    static constexpr float mOutlineWidth[4] = {0.0f, 0.9f, 0.85f, 0.85f};
    static constexpr float mMaterialTextureAngle[4] = {0.0f, 0.0087266f, -0.015708f, 0.0f};
    static const Orvel::Color mMaterialColor[4];
    static const Orvel::Vector2 mMaterialTextureOffset[4];
    std::unique_ptr<IndexGrid<BlockBuffers>> mFillVBOs;
    std::unique_ptr<IndexGrid<BlockBuffers>> mOutlineVBOs;
    std::vector<TerrainVert> mFillVerts;
    std::vector<TerrainVert> mOutlineVerts;
    Orvel::Vector2 mMaterialUVScale;
    // Fill texture of material m at entry m - 1 (dirt, rock, ice); outline textures by material.
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mFillTextures;
    Orvel::SharedPtr<Orvel::Texture> mDirtOutlineTexture;
    Orvel::SharedPtr<Orvel::Texture> mRockOutlineTexture;
    Orvel::SharedPtr<Orvel::Texture> mIceOutlineTexture;
    Orvel::SharedPtr<Orvel::Texture> mBackgroundTexture;
    Orvel::SharedPtr<Orvel::Texture> mBrightTexture;
    // Texture units per world unit of the background and the background seen through water: one
    // copy spans the level's height (or the height of the screen's shape at the level's width).
    float mBackgroundScale = 1.0f;
    static float backgroundScale(int columns, int rows, float cellSize, const Orvel::Vector2& screenSize);
    // Makes one copy of the background at least as wide as a view this wide (in world units): a view
    // wider than the copy (a landscape window around a level laid out for portrait) shows the
    // picture itself beside the level, not its edge columns stretched into bands.
    void fitBackgroundAcrossView(float viewWidth);
    Orvel::SharedPtr<Orvel::Texture> mRockMask;
    bool mRockMaskDirty = true;
    bool mTerrainGraphicsReady = false;
    int mRockMaskRedraws = 0;

    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid, std::vector<TerrainVert>& fillVerts,
                               std::vector<TerrainVert>& outlineVerts, GridCell block, int material);
    void _meshBlocks(const std::vector<GridCell>& blocks);
    void _findLargestQuadFromStartingGridCell(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used,
                                              const GridCell& start, int material, int& width, int& height,
                                              int endColumn, int endRow);
    bool _searchRightWithHeight(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used, const GridCell& start,
                                int material, int height, int& width, int endColumn);
    bool _searchDownWithWidth(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used, const GridCell& start, int material,
                              int width, int& height, int endRow);
    void _createPolyWithGridCells(int material, std::vector<TerrainVert>& verts, const GridCell& topLeft,
                                  const GridCell& bottomRight);
    void _addSmoothingTriangle(std::vector<TerrainVert>& verts, const Orvel::Vector2& a, const Orvel::Vector2& b,
                               const Orvel::Vector2& c, int material);
    void _appendOutlineRibbon(const EdgeStrips& strips, int material, std::vector<TerrainVert>& verts);
    TerrainVert _terrainVertex(int material, const Orvel::Vector2& p) const;
    // Rock-mask size in pixels: powers of two of at least four per cell, 2..1024.
    static int rockMaskSide(int cells);
    VBOData* _blockBuffer(bool fill, const GridCell& block, int material);
    void _ensureTerrainBuffers();
    void _initializeMaterialVBOs();
    void _uploadPendingBlocks();
    void _cleanupVboVao();
    // GL names of a previous level's blocks, released by the next draw: (vertex array, buffer).
    std::vector<std::pair<unsigned int, unsigned int>> mStaleTerrainNames;
    void _releaseStaleTerrainNames();
    // Hands the terrain buffers' GL names to the next draw for release (they belong to the drawing
    // thread; a level may be built on the loading thread).
    void _retireTerrainNames();
    bool recreateGraphicsContext();

    std::unique_ptr<IndexGrid<MaterialInfo>> mCloudGrid;
    int mCloudGridTraces = 0;
    std::vector<Orvel::AABB> mCloudGridBoxes; // the cloud boxes carved at the last update
    void _initCloudGrid();
    void updateCloudGrid();
    void _resetCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last);
    void clearCloudGridWhereCloudParticlesExist();
    void _calculateCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last);
    void _fillCloudCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, const GridCell& first, const GridCell& last,
                                      int columns, int rows);
    void _processSmoothingStripsForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last);
    GridCell _cloudGridCellsAround(const Orvel::AABB& box, GridCell& last) const;

    struct AlgaeDot
    {
        Orvel::Vector2 position;
        int textureIndex = 0;
        float baseAngle = 0.0f;
        float angle = 0.0f;
        Orvel::Vector2 baseScale;
        Orvel::Vector2 size;
        float phase = 0.0f;
        float swaySpeed = 0.0f;
    };
    struct CoalDot
    {
        Orvel::Vector2 position;
        int textureIndex = 0;
        float angle = 0.0f;
        Orvel::Vector2 size;
        Orvel::Color color = Orvel::Color::White;
        float phase = 0.0f;
        bool rising = true;
        bool glow = false;
    };
    // Effect texture list indices beyond the decorative list's first 80 entries.
    static constexpr int EXIT_SPLASH_TEXTURE = 32; // "part_exit"
    static constexpr int EFFECT_TEXTURE_EMBER = 80; // two embers: 80 and 81
    static constexpr int EFFECT_TEXTURE_GLOW = 82;
    static constexpr int EFFECT_TEXTURE_COUNT = 83;
    static std::vector<std::string> effectTexturePaths(bool sludgeSprays);
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mParticleTextures;
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mAlgaeTextures;
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mCoalTextures;
    std::map<GridCell, AlgaeDot> mAlgaeDotInfo;
    std::map<GridCell, CoalDot> mCoalDotInfo;
    std::unique_ptr<Orvel::ParticleSet> mRainPuffParticles;
    std::unique_ptr<Orvel::ParticleSet> mSplashParticles;
    std::unique_ptr<Orvel::ParticleSet> mCrackleParticles;
    std::unique_ptr<Orvel::ParticleSet> mGlowParticles;
    std::unique_ptr<Orvel::ParticleSet> mSmokeParticles;
    std::unique_ptr<Orvel::ParticleSet> mExtraParticlesA;
    std::unique_ptr<Orvel::ParticleSet> mExtraParticlesB;
    float mSparkleTimer = 0.0f;
    int mCollectibleEvent = -1;
    Orvel::Vector2 mLastCollectiblePos;
    void _createEffectSets();
    void _loadEffectTextures();
    // The effect texture of an index, or null (logged once) for an index outside the list.
    Orvel::SharedPtr<Orvel::Texture> effectTexture(int index) const;
    void _syncDots();
    void _updateEffects(float step);
    void _updateAlgaeDots(float step);
    void _updateCoalDots(float step);
    void _updateCollectibleBurst();
    void _updateIceSparkle(float dt);
    void _advanceEffectSets(float step);
    bool spawnAcidCrackle(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& size);
    bool spawnAcidSmoke(Orvel::ParticleSet& set, const Orvel::Vector2& pos, float lifeMin, float lifeMax,
                        const Orvel::Vector2& size, bool faint);
    bool spawnAcidContamination(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& size);
    bool _spawnWaterSpray(Orvel::ParticleSet& set, const Orvel::Vector2& pos, Orvel::Vector2 velocity);
    static Orvel::Color coalGlowColour(float phase);
    // The colour of a coal dot's glow sprite at a glow phase.
    static Orvel::Color coalGlowDrawColour(float phase);

    using SoundPtr = Orvel::SharedPtr<Orvel::SoundEffectInstance>;
    SoundPtr mDigSound, mRainSound, mAcidBurnSound, mVacuumCloudSound, mFanSound, mVacuumSound, mVacuumDrinkSound,
        mSwitchSound;
    std::vector<SoundPtr> mSpoutSounds;
    std::vector<float> mSpoutLoopTimers;
    // A requested loop (mAcidBurnRequest, mVacuumCloudRequest, mVacuumDrinkRequest) plays while
    // requests keep arriving and pauses 0.5 s after the last.
    float mAcidBurnKeepAlive = 0.0f;
    float mVacuumCloudKeepAlive = 0.0f;
    float mVacuumDrinkKeepAlive = 0.0f;
    bool mWorldSoundsRequested = false;
    void _requestWorldSounds();
    void _gotOtherSE(void* record);
    void _gotSpoutSE(void* record);
    void _serviceRequestedLoops(float dt);
    // The fan and vacuum loops' pitch for the loudest wind speed of their kind.
    static float loopPitchForWindSpeed(float speed);
    void _updateFanAndVacuumLoopSound(float loudestFan, float loudestVacuum);
    void _updateFanLoops();
    // Whether a fan is blowing out clouds its vacuum caught (their puff sizes are then left alone).
    bool _anyFanSpawningClouds() const;
    void _updateSpoutSounds(float step);
    void stopSounds();
    void _postUpdateEffects(float dt);
    // Switch and vacuum effects: mist and pulses at pressed switches, smoke and sparks at switches
    // acid corrupted, the ambient emitters, a vacuum's loop requests (WorldObjectEffects.cpp).
    struct SwitchAnimInfo
    {
        float time = 0.0f;
        int pulses = 0;
    };
    std::map<Switch*, SwitchAnimInfo> mSwitchAnims;
    static constexpr float AMBIENT_SMOKE_DELAY = 0.5f;
    static constexpr float AMBIENT_SPARKS_DELAY_MIN = 1.0f;
    static constexpr float AMBIENT_SPARKS_DELAY_MAX = 4.0f;
    static constexpr int SWITCH_PULSES = 3;
    // Time left before the next ambient smoke and sparks; below 0 while not yet armed.
    float mAmbientSmokeTimer = -1.0f;
    float mAmbientSparksTimer = -1.0f;
    int mAmbientSmokeRuns = 0;
    int mAmbientSparksRuns = 0;
    void _resetObjectEffects();
    // A switch reported a change: a flip switch turned on (re)starts its three pulses.
    void _noteSwitchChange(Switch* changed, int event);
    void _updateAmbientEmitters(float step);
    void _spawnAmbientSmoke();
    void _spawnAmbientSparks();
    void _updatePressedSwitchEffects();
    void _updateSwitchPulses(float step);
    // A fan or vacuum took (or let pass) a particle: sprays and the drink or cloud loop requests.
    void _windGeneratorTookParticle(InteractiveObject& generator, const Orvel::Vector2& position, int fluid,
                                    bool consumed);
    // Whether a switch is still one of the level's objects.
    bool _isLevelSwitch(const Switch* candidate) const;

    void draw(Orvel::SpriteBatch* batch, Orvel::Vector2 cameraPos, Orvel::Vector2 cameraStart,
              Orvel::Vector2 cameraSize, int flags);
    void _drawGrid(Orvel::SpriteBatch* batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize);
    void _drawGridMaterialOutline(int material, GridCell& first, GridCell& last, bool textured);
    void _drawGridMaterialFill(int material, GridCell& first, GridCell& last, bool textured);
    void _drawGridSprites(Orvel::SpriteBatch* batch);
    void _renderRockRTT();
    void _setupRenderTextureBuffer();
    void _drawBackgroundQuad(Orvel::SpriteBatch* batch, const Orvel::SharedPtr<Orvel::Texture>& texture,
                             const Orvel::Vector2& centre, const Orvel::Vector2& size, const Orvel::Vector2& shift,
                             float range);
    void _drawWaterBG(void* args);
    void _drawObjectLayers(Orvel::SpriteBatch* batch, bool background, bool plantsOnly);
    void _drawParticleSets(Orvel::SpriteBatch* batch, std::initializer_list<Orvel::ParticleSet*> sets, int layer);

    // Play screen: the touch gate it opens, the one-time achievement it asks for after a win, and
    // what it reads of the level (top edge) or hands the world (pick-up and touch hooks).
    void checkOneTimeAchievements();
    bool mConfidenceReported = false;
    // Drops the queued touches and lets touches through again 1.0 s later (_updateTouchGate).
    void allowTouches();
    void _updateTouchGate(float dt);
    float mTouchGateDelay = -1.0f;
    bool mShowTopEdge = true;
    float mVisibleTop = 0.0f;
    // Handed to mCollectibleCallback when the player picks a collectible up.
    struct CollectiblePickup
    {
        std::string name;
        Orvel::Vector2 position;
        Orvel::Vector2 size;
        Orvel::Color colour = Orvel::Color::White;
    };
    Orvel::SharedPtr<Orvel::Callback> mCollectibleCallback;
    // Goal chain: the play screen hears each drop a goal door accepts and the door's success.
    std::function<void()> mGoalDropListener;
    std::function<void()> mGoalReachedListener;
    // Object hooks (WorldObjectHooks.cpp): the play screen hears a converter break (it locks pause
    // and reset); converters of the villain's storyline raise the just-added flag; the tables of
    // fluids that spouts can deliver are rebuilt when a spout's mouth is blocked or freed; and the
    // name the player database knows this level by (empty for a level loaded from memory).
    std::function<void()> mConverterBrokenListener;
    bool mJustAddedParticleToGenerator = false;
    void setJustAddedParticleToGenerator(bool value) { mJustAddedParticleToGenerator = value; }
    void rebuildSpoutFluidTables();
    // A particle left a spout (or a drain took one, fluid -1): the spout's pouring sound (one of
    // group 80 + fluid, then the loop while particles keep coming) and a splash where it left.
    void spoutParticleLeft(const Orvel::Vector2& position, int fluidType, bool mute);
    std::string levelRecordName() const;

private:
    void _resetForLoad();
    void createGridFromFile(const std::string& path);
    void _loadFailed(const std::string& reason);
    bool _buildFromImageBytes(const std::vector<uint8_t>& bytes);
    void _loadLevelFileBytes(const std::vector<uint8_t>& bytes);
    // A level file that is missing or does not parse: logged, and the level loads without objects,
    // regions or level properties.
    void _levelFileUnusable(const std::string& reason);
    void _applyLevelFileContents(const LevelFileContents& contents);
    // Seeds the process's random numbers from the level file's "RandomSeed" before the level is built.
    void _seedLoadFromLevelFile(const LevelFileContents& contents);
    void createGridFromImage(const LevelImage& image);
    void _buildGrids(int columns, int rows);
    void _readCell(const LevelImage& image, int column, int row, int imageColumn);
    void _spawnParticleAt(int paletteIndex, const GridCell& cell);
    void _makeFluidSimulation();
    void loadLevelMetaFile();
    void loadLevelMetaFileCallback(void* data);
    void _applyLevelFile(const LevelFileContents& contents);
    WorldObject* _buildObject(const LevelObjectRecord& record, std::map<std::string, WorldObject*>& names);
    void _applyLevelProperties(const Orvel::PropertyList& list);
    void _applyEnvironmentArt(const std::string& word);
    void _applyRegions();
    void _takePortalDoors(WorldObject& portal);
    void _cutHoleInFrontOf(const InteractiveObject& object, float reach, float radius);
    int mPortalDoorCount = 0; // doors made so far this level: every portal's doors get names of their own
    void _linkObjects();
    WorldObject* _findObject(const std::string& name) const;
    void loadLevelPart2();
    void _levelDoneLoadingCheck();
    void loadLevelDone();
    void _remeshBlocks(bool all);
    void _resetBlockStatus(IndexGrid<MaterialInfo>* grid, int bx, int by);
    void _calculateClosestEdgeCellsForVisBlock(IndexGrid<MaterialInfo>* grid, int bx, int by);
    bool _processCollisionFilledCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell);
    bool _processCollisionHole(IndexGrid<MaterialInfo>* grid, const GridCell& cell, const GridCell& first,
                               const GridCell& last);
    bool _expandTunnel(IndexGrid<MaterialInfo>* grid, const GridCell& cell, int direction);
    void _removeFilledCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell);
    void _processTouchEvents(float dt);
    void _updateObjects(float step);
    void _splash(const Orvel::Vector2& position, const Orvel::Vector2& offset);
    void _applySegment(FluidParticle& particle, const MaterialInfo& segmentCell);
    void _applyTemperature(FluidParticle& particle, const MaterialInfo& ownCell);
    // Portal goal fluids: a portal accepts what its doors' converters accept (WorldPortalFluids.cpp).
    void _takePortalFluidsFromDoors();
    // Level reloads: clears the level file's regions and settings and the lists into the level before
    // (WorldLevelReset.cpp); the rain and acid records of particles alone.
    void _clearPerLevelState();
    void _forgetLevelParticles();
    // Failed level loads (WorldLoadFailure.cpp): the teardown that leaves the world empty when the
    // level image cannot be loaded.
    void _emptyAfterFailedLoad();
    void _retireLevelGrids();
};

} // namespace Dadez
