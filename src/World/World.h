// The level in play: the material grid cut from the level image, the fluid particles, the level's
// objects with their links, the level-wide settings of the level file and the rule judge. A world
// loads exactly one level; while it exists it is reachable through `World::mInstance`.
//
// Loading reads the level image and the level file through the file manager (no graphics context
// is needed), so tests, tools and benchmarks load levels headless.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Fluids/CloudTracker.h"
#include "Fluids/FluidSimulation.h"
#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Objects/LevelObjectWorld.h"
#include "Objects/SolverObjectFluids.h"
#include "Utilities/Callback.h"
#include "World/EdgeStrips.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/LevelFile.h"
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
    // loaded, with a WorldLoadFailure when the level image cannot be read or decoded.
    void loadLevel(const std::string& imagePath, const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    void loadLevel(const std::string& imagePath, const std::string& levelFilePath,
                   const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    // The same from the bytes of a level image and a level file (editor test play, tools, fuzzing).
    void loadLevelFromMemory(const std::vector<uint8_t>& image, const std::string& levelFile,
                             const Orvel::SharedPtr<Orvel::Callback>& onLoaded);
    void setLevelRequirements(const std::string& requirements);

    LoadState getLoadState() const { return mLoadState; }
    const std::string& getLoadError() const { return mLoadError; }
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
    int getBonusTriSeedTimeReq() const { return mBonusTimeRequirement; }
    static int getBonusNumStarSuccesses(int seconds, int requirement);

    // Object events.
    void interactiveObjectLoaded(void* data);
    void _setupObjectParents();
    void _fillMaterialGridUsingObjectShape(IndexGrid<MaterialInfo>* grid, WorldObject* object, uint8_t material,
                                           bool overwrite);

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
        int kind = 0; // 0 spout to spout, 1 spout to converter, 2 converter to door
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
    };
    bool mTouchesAllowed = true;
    std::vector<TouchEvent> mTouchEvents;
    std::map<int, WorldObject*> mTouchOwners; // null: the finger cuts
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

    // Play screen: the drawing and sound entry points it calls, the touch gate it opens, and what it
    // reads of the level (clouds, top edge) or hands the world (pick-up and touch hooks).
    void draw(Orvel::SpriteBatch* batch, Orvel::Vector2 cameraPos, Orvel::Vector2 cameraStart,
              Orvel::Vector2 cameraSize, int flags);
    void recreateGraphicsContext();
    void stopSounds();
    void checkOneTimeAchievements();
    Orvel::Vector2 getCloudPos();
    bool hasFluidInTutorialCloud() const;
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
    Orvel::SharedPtr<Orvel::Callback> mTouchCallback;

private:
    void _resetForLoad();
    void createGridFromFile(const std::string& path);
    void _loadFailed(const std::string& reason);
    bool _buildFromImageBytes(const std::vector<uint8_t>& bytes);
    void _loadLevelFileBytes(const std::vector<uint8_t>& bytes);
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
    void _applyRegions();
    void _takePortalDoors(WorldObject& portal);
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
    void _processTouchEvents();
    void _updateObjects(float step);
    void _splash(const Orvel::Vector2& position, const Orvel::Vector2& offset);
    void _applySegment(FluidParticle& particle, const MaterialInfo& segmentCell);
    void _applyTemperature(FluidParticle& particle, const MaterialInfo& ownCell);
};

} // namespace Dadez
