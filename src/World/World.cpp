/*
 * Loads a level from a palette image and an XML level file, and answers a few questions about the
 * loaded world. A load clears the previous level, decodes the image, builds the grids and
 * simulations, and reads each cell as solid material or as a fluid particle. The level file is
 * then applied, and once no loads are pending the objects are linked and the polygons, clouds and
 * effects prepared. The order matters: cells need the grids and the solver, and linking needs the
 * objects. The callback gets null on success and a WorldLoadFailure on failure.
 */
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "World/ContentPath.h"
#include "World/LevelImage.h"

namespace Dadez
{

namespace
{
// The smallest map a level can be played on, in cells each way.
constexpr int kMinimumMapCells = 3;

// The first value no level can hold (a location or angle that is not a finite number, a particle
// count below -1, the "infinite" mark), named with its object; empty when there is none. A level
// holding one is refused rather than played as a level the player cannot win.
std::string impossibleValueIn(const LevelFileContents& contents)
{
    for (const LevelObjectRecord& object : contents.objects)
    {
        // Only an object placed by position has its coordinates tested; one placed at a cell skips
        // this check.
        if (!object.atCell && (!std::isfinite(object.position.x) || !std::isfinite(object.position.y)))
            return "object " + object.name + " has a location that is not a finite number";
        if (!std::isfinite(object.angleRadians))
            return "object " + object.name + " has an angle that is not a finite number";
        for (const auto& [key, value] : object.properties)
        {
            // The text may stand anywhere in the key, so a longer key that contains it is checked
            // as well.
            if (key.find("NumberParticles") == std::string::npos)
                continue;
            const float count = value.asFloat();
            // 0, 12 and -1 pass; -2 and a value that is not a number are refused.
            if (!std::isfinite(count) || count < -1.0f)
                return "object " + object.name + " has " + key + " "
                    + (value.asString().empty() ? std::to_string(count) : value.asString())
                    + " (a count of particles, or -1 for no end)";
        }
    }
    return std::string();
}
} // namespace

// The most recently constructed World.
World* World::mInstance = nullptr;

namespace
{

// Steps a cloud spawned by the level image holds still.
constexpr int kCloudHoldSteps = 30;

// Runs a file read whose callback arrives before readFile returns; the bytes are handed over.
std::vector<uint8_t> readWholeFile(const std::string& path, bool& found)
{
    struct Reader
    {
        std::vector<uint8_t> bytes;
        bool found = false;
        void onRead(void* data)
        {
            auto* params = static_cast<Orvel::ReadFileCallbackParameters*>(data);
            found = params->result == Orvel::ResultCode_Success;
            if (found && params->buffer != nullptr)
                bytes.assign(params->buffer, params->buffer + params->length);
            // The buffer belongs to this callback: its bytes are copied above, then it is freed
            // and the pointer cleared so that nobody uses it afterwards.
            delete[] params->buffer;
            params->buffer = nullptr;
        }
    } reader;
    Orvel::FileManager::getInstancePtr()->readFile(path, Orvel::CreateMemberCallbackPtr(reader, &Reader::onRead),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
    found = reader.found;
    // The explicit move is needed because a member of a local object is not moved by a plain
    // return.
    return std::move(reader.bytes);
}

} // namespace

// On a tablet the image may be twice the grid width: a maximum of 80 allows 160 columns before
// createGridFromImage crops.
World::World(float cellSize, int maxGridWidth, bool tablet)
    : mCellSize(cellSize)
    , mMaxGridWidth(maxGridWidth)
    , mMaxImageWidth(tablet ? maxGridWidth * 2 : maxGridWidth)
{
    mInstance = this;
    mGameState = std::make_unique<GameState>(this);
}

World::~World()
{
    // A World constructed later may have taken over the pointer, and that one must stay reachable.
    if (mInstance == this)
        mInstance = nullptr;
    // Objects go one by one from the back, while the simulations they may refer to still exist;
    // members are destroyed only after this body.
    while (!mObjects.empty())
        mObjects.pop_back();
    mFailedObjects.clear();
    _cleanupVboVao();
}

int World::maxGridWidthForScreen(float screenWidth, float screenHeight)
{
    // Written as negated comparisons so that a size that is not a number also gets the fallback of
    // 80.
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f))
        return 80;
    // The columns that fit when the screen's height is split into 120 rows. A 700 by 1000 screen
    // gives 84, 640 by 960 gives 80, and a landscape screen comes out far above 90 and is clamped.
    const float columns = std::round(screenWidth / (screenHeight / 120.0f));
    return int(std::clamp(columns, 80.0f, 90.0f));
}

// The level file is expected beside the image, under the same name with the extension .xml.
void World::loadLevel(const std::string& imagePath, const Orvel::SharedPtr<Orvel::Callback>& onLoaded)
{
    loadLevel(imagePath, Orvel::StringHelper::changeExtension(imagePath, ".xml"), onLoaded);
}

void World::loadLevel(const std::string& imagePath, const std::string& levelFilePath,
                      const Orvel::SharedPtr<Orvel::Callback>& onLoaded)
{
    mImagePath = imagePath;
    mLevelFilePath = levelFilePath;
    mLoadedCallback = onLoaded;
    // The reset comes before LS_Loading, the only state in which _levelDoneLoadingCheck will
    // finish a load. The callback may already have run when this method returns.
    _resetForLoad();
    mLoadState = LS_Loading;
    createGridFromFile(imagePath);
}

// Takes the previous level apart from its users down to what they use. The objects go first, then
// the object world, then the fluid adapter it was given, and last the solver that the adapter
// refers to.
void World::_resetForLoad()
{
    std::fill(std::begin(mTouchSpoutFluids), std::end(mTouchSpoutFluids), 0);
    std::fill(std::begin(mInfiniteSpoutFluids), std::end(mInfiniteSpoutFluids), 0);
    mGameState->reset();
    mStarSeeds.clear();
    mGoalPreset.clear();
    mPortalDoorCount = 0;
    while (!mObjects.empty())
        mObjects.pop_back();
    mFailedObjects.clear();
    mPendingLinks.clear();
    mObjectWorld.reset();
    mObjectFluids.reset();
    // The tracker holds a plain pointer to the solver, so it is cleared before the solver is
    // freed.
    mCloudTracker.mSimulation = nullptr;
    mDeleteList.clear();
    mWindSimulation.reset();
    mFluidSimulation.reset();
    mSpouts.clear();
    mSwitches.clear();
    mPortals.clear();
    mTouchOwners.clear();
    mSkippedObjects.clear();
    mLevelFileProblem.clear();
    _clearPerLevelState();
}

// Common end of every failed load. The state and error are set after the teardown, so it cannot
// wipe them, and before the callback, so a listener can read them.
void World::_loadFailed(const std::string& reason)
{
    const std::string why = reason; // the reason may be a member that the teardown clears
    _emptyAfterFailedLoad();
    mLoadState = LS_Failed;
    mLoadError = why;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "level %s not loaded: %s\n", mImagePath.c_str(), why.c_str());
    // Lives only for the duration of the callback; a listener that needs the text later must copy
    // it.
    WorldLoadFailure failure{why};
    if (mLoadedCallback)
        mLoadedCallback->invoke(&failure);
}

void World::createGridFromFile(const std::string& path)
{
    if (!ContentPath::acceptOrLog(path, "the level to load"))
    {
        _loadFailed("level image path outside the content tree");
        return;
    }
    bool found = false;
    const std::vector<uint8_t> bytes = readWholeFile(path, found);
    if (!found)
    {
        _loadFailed("level image not found");
        return;
    }
    // A false result has already been reported through _loadFailed, so nothing more is done here.
    if (_buildFromImageBytes(bytes))
        loadLevelMetaFile();
}

// Shared by loads from a file and from memory. It returns false only after _loadFailed has run, so
// callers must stop without reporting again.
bool World::_buildFromImageBytes(const std::vector<uint8_t>& bytes)
{
    LevelImage image;
    std::string error;
    if (!image.decode(bytes.data(), bytes.size(), error))
    {
        _loadFailed(error);
        return false;
    }
    // A map too small to hold a fluid, a way and a goal is no level: refused, not played as a loss.
    if (image.mWidth < kMinimumMapCells || image.mHeight < kMinimumMapCells)
    {
        _loadFailed("level image " + mImagePath + " is " + std::to_string(image.mWidth) + " x "
                    + std::to_string(image.mHeight) + " cells, smaller than any level");
        return false;
    }
    createGridFromImage(image);
    return true;
}

void World::loadLevelFromMemory(const std::vector<uint8_t>& image, const std::string& levelFile,
                                const Orvel::SharedPtr<Orvel::Callback>& onLoaded)
{
    mImagePath = "(memory)";
    // With no path, the messages in _loadLevelFileBytes name the source as "(memory)".
    mLevelFilePath.clear();
    mLoadedCallback = onLoaded;
    _resetForLoad();
    mLoadState = LS_Loading;
    if (_buildFromImageBytes(image))
        _loadLevelFileBytes(std::vector<uint8_t>(levelFile.begin(), levelFile.end()));
}

// Centres the level on the world's origin: 80 columns of size 1 run from x = -40 to 40. The game
// grid is larger by GAME_BOUNDS_ADDED_CELLS each way and shares that centre, so the two grids
// number the same place differently.
void World::_buildGrids(int columns, int rows)
{
    const float s = mCellSize;
    const float halfW = float(columns) * s / 2.0f;
    const float halfH = float(rows) * s / 2.0f;
    mLevelBounds = Orvel::AABB({-halfW, -halfH}, {halfW, halfH});
    const int gameColumns = int(float(columns) + float(WorldDefs::GAME_BOUNDS_ADDED_CELLS));
    const int gameRows = int(float(rows) + float(WorldDefs::GAME_BOUNDS_ADDED_CELLS));
    const float gameHalfW = float(gameColumns) * s / 2.0f;
    const float gameHalfH = float(gameRows) * s / 2.0f;
    mGameBounds = Orvel::AABB({-gameHalfW, -gameHalfH}, {gameHalfW, gameHalfH});
    // The origin is the top left corner and the height is negative, so rows count downwards while
    // y grows upwards.
    mGrid
        = std::make_unique<Grid>(Orvel::Vector2(-halfW, halfH), float(columns) * s, -(float(rows) * s), columns, rows);
    mGameGrid = std::make_unique<Grid>(Orvel::Vector2(-gameHalfW, gameHalfH), float(gameColumns) * s,
                                       -(float(gameRows) * s), gameColumns, gameRows);
    mMaterialGrid = std::make_unique<IndexGrid<MaterialInfo>>(columns, rows);
    mStripStateGrid = std::make_unique<IndexGrid<int>>(columns, rows);
    mStripStateGrid->setValueForEntireGrid(3);
    // Sized like the game grid, unlike the material grid, so it needs game grid cells as indices.
    mVisited = std::make_unique<IndexGrid<int>>(gameColumns, gameRows);
    // The added block covers a remainder: with a shift of 3, 85 columns give 10 + 1 = 11 blocks.
    // An exact multiple gets one spare block.
    const int blockColumns = (columns >> WorldDefs::VIS_BLOCK_SHIFT_SIZE) + 1;
    const int blockRows = (rows >> WorldDefs::VIS_BLOCK_SHIFT_SIZE) + 1;
    const float b = float(WorldDefs::VIS_BLOCK_SIZE);
    mVisBlockGrid = std::make_unique<Grid>(mGrid->mOrigin, b * mGrid->mAbsCellWidth * float(blockColumns),
                                           -(b * mGrid->mAbsCellHeight * float(blockRows)), blockColumns, blockRows);
    mVisBlockDirty = std::make_unique<IndexGrid<int>>(blockColumns, blockRows);
    mRockBandTop = mLevelBounds.mMax.y;
    mBackgroundScale = backgroundScale(columns, rows, s, Orvel::ScreenCoord::sScreenSize);
}

float World::backgroundScale(int columns, int rows, float cellSize, const Orvel::Vector2& screenSize)
{
    // One copy of the background spans the level's height, or the height a level as wide as this
    // one would have on this screen's shape when that is taller, plus a cell.
    int cells = rows;
    // With 80 columns and 60 rows, a 1000 by 500 screen gives 40, so the rows win and the scale is
    // 1/61 for cells of size 1. A 500 by 1000 screen gives 160, hence 1/161. Without a known
    // screen size the rows alone decide.
    if (screenSize.x > 0.0f && screenSize.y > 0.0f)
        cells = std::max(rows, int(float(columns) * screenSize.y / screenSize.x));
    return 1.0f / (cellSize * float(cells + 1));
}

// A smaller scale means a larger copy: from 1/61, a view 100 wide gives 1/100, while a view 50
// wide changes nothing. _buildGrids sets the scale afresh, so call this after the grids are built.
void World::fitBackgroundAcrossView(float viewWidth)
{
    // Only ever larger: the copy keeps reaching the level's height as before. (The pictures are
    // square, so a copy as wide as a landscape view is taller than it too.)
    if (viewWidth > 0.0f)
        mBackgroundScale = std::min(mBackgroundScale, 1.0f / viewWidth);
}

void World::createGridFromImage(const LevelImage& image)
{
    const int columns = std::min(image.mWidth, mMaxImageWidth);
    // A wide image is cropped evenly on both sides: 100 columns with a limit of 80 skip 10,
    // keeping image columns 10 to 89. An odd surplus loses its extra column on the right.
    const int skipped = image.mWidth > mMaxImageWidth ? (image.mWidth - mMaxImageWidth) / 2 : 0;
    mCroppedColumns = skipped;
    const int rows = image.mHeight;
    // The grids come first because the solver takes its bounds from them, and both must exist
    // before _readCell stores materials and spawns particles.
    _buildGrids(columns, rows);
    _makeFluidSimulation();
    _makeWindSimulation();
    mIceSparkleCells.clear();
    mDigParticleCells.clear();
    mAlgaeDots.clear();
    mCoalDots.clear();
    mRockFloor = false;
    mLevelHasDirt = false;
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
            _readCell(image, column, row, column + skipped);
    }
    mCutStrokeCount = 0;
    mStrokeCut = false;
}

// Undoes the crop: with 10 columns skipped, image column 12 is grid column 2. A cell in the part
// cut off on the left gets a negative column, so callers must check the range.
GridCell World::gridCellOfImageCell(const GridCell& imageCell) const
{
    return GridCell(imageCell.column - mCroppedColumns, imageCell.row);
}

void World::_readCell(const LevelImage& image, int column, int row, int imageColumn)
{
    // The image is read at its own column, while everything stored below uses the grid's column.
    const int k = image.paletteIndexAt(imageColumn, row);
    const GridCell cell(column, row);
    // True for one cell in three, along diagonals: columns 0, 3, 6 in row 0 and 1, 4, 7 in row 1.
    // It thins out the dig particles, the ice sparkles and the fluid particles alike.
    const bool third = column % 3 == row % 3;
    MaterialInfo& info = mMaterialGrid->at(cell);
    // Indices above MT_ObjectFill are fluids: their cell stays empty and not solid, and the switch
    // below may put a particle in it.
    const uint8_t material = k <= WorldDefs::MT_ObjectFill ? uint8_t(k) : uint8_t(WorldDefs::MT_Empty);
    switch (k)
    {
    case WorldDefs::MT_Dirt:
        mLevelHasDirt = true;
        if (third)
            mDigParticleCells[cell] = 1;
        break;
    case WorldDefs::MT_Rock:
        // Only the grid's corner cell (0, 0) decides this. In a cropped image that is the first
        // column kept, not the image's first.
        if (column == 0 && row == 0)
            mRockFloor = true;
        break;
    case WorldDefs::MT_Ice:
        if (third)
            mIceSparkleCells[cell] = 1;
        break;
    case WorldDefs::MT_Algae:
        mAlgaeDots.insert(cell);
        break;
    case WorldDefs::MT_Coal:
        mCoalDots.insert(cell);
        break;
    default:
        if (k >= 7 && third)
            _spawnParticleAt(k, cell);
        break;
    }
    info.pointA = mGrid->getCellPos(cell);
    info.pointB = Orvel::Vector2();
    info.recheck = 1;
    // Each cell starts as its own nearest edge with no edges flagged; loadLevelDone has the
    // polygons rebuilt once all cells are read.
    info.nearestEdge = mMaterialGrid->indexOf(column, row);
    info.edgeMaterial = 0;
    info.material = material;
    info.collisionStatus = material != WorldDefs::MT_Empty ? CS_Solid : CS_Empty;
    info.fillEdges = info.outlineEdges = info.collisionEdges = 0;
}

// Expects a palette index from 7 to 11, because the table is read at the index minus 7. Indices 9
// and 10 both make a cloud, and 10 also puts cloud water inside it.
void World::_spawnParticleAt(int paletteIndex, const GridCell& cell)
{
    static const int kFluidOfIndex[5]
        = {WorldDefs::FT_Water, WorldDefs::FT_Steam, WorldDefs::FT_Cloud, WorldDefs::FT_Cloud, WorldDefs::FT_AcidWater};
    const int fluid = kFluidOfIndex[paletteIndex - 7];
    const Orvel::Vector2 centre = mGrid->getCellPos(cell);
    FluidParticle* p = mFluidSimulation->addParticle(fluid, WorldDefs::particleMass(fluid), centre, 0.0f);
    // The solver may return no particle; the cell is then simply left without fluid.
    if (p == nullptr || fluid != WorldDefs::FT_Cloud)
        return;
    // A fresh cloud holds still while the level settles.
    mFluidSimulation->mDampingList.push_back({p, 0.0f, kCloudHoldSteps});
    if (paletteIndex != 10)
        return;
    // Placed at the cloud's own centre and held for the same number of steps, so the two are
    // released together.
    FluidParticle* water = mFluidSimulation->addParticle(WorldDefs::FT_CloudWater, 1.0f, centre, 0.0f);
    if (water != nullptr)
        mFluidSimulation->mDampingList.push_back({water, 0.0f, kCloudHoldSteps});
}

void World::_makeFluidSimulation()
{
    // The tracker and the delete list point into the old solver, so both are emptied before the
    // assignment below frees it.
    mCloudTracker.mSimulation = nullptr;
    mDeleteList.clear();
    mFluidSimulation = std::make_unique<FluidSimulation>(mParticleCapacity, mGameBounds, mLevelBounds);
    // A particle removed through the solver no longer awaits deletion here.
    mFluidSimulation->mParticleRemovedHook = [this](FluidParticle& particle) { _forgetParticle(particle); };
    _registerFluidReactions();
    mFluidSimulation->mCloudAbsorbsWaterCallback
        = Orvel::CreateMemberCallbackPtr(*this, &World::_cloudAbsorbsWaterCallback);
    mFluidSimulation->mCloudsJoinCallback = Orvel::CreateMemberCallbackPtr(*this, &World::_newCloudsJoinCallback);
    mCloudTracker.mSimulation = mFluidSimulation.get();
    mObjectFluids = std::make_unique<SolverObjectFluids>(*mFluidSimulation);
    // Particles objects take from clouds are deleted with the others at the end of the frame.
    mObjectFluids->mDeleteLater = [this](FluidParticle& particle)
    {
        // A particle may be taken more than once in a frame; it must be queued only once, or it
        // would be deleted twice.
        if (std::find(mDeleteList.begin(), mDeleteList.end(), &particle) == mDeleteList.end())
            mDeleteList.push_back(&particle);
    };
    // Made last because it keeps the adapter's address; replacing the solver therefore means
    // rebuilding all three.
    mObjectWorld = std::make_unique<LevelObjectWorld>(*this, mObjectFluids.get());
}

// Without a level, or for a fluid number out of range, the count is 0 rather than an error.
int World::liveParticleCount(int fluid) const
{
    if (!mFluidSimulation || fluid < 0 || fluid >= FluidSimulation::kFluidCount)
        return 0;
    return mFluidSimulation->mFluids[size_t(fluid)].mParticleSet.mLiveCount;
}

// A path outside the content tree fails the whole load, whereas a missing file only leaves the
// level without objects.
void World::loadLevelMetaFile()
{
    if (!ContentPath::acceptOrLog(mLevelFilePath, "the level to load"))
    {
        _loadFailed("level file path " + mLevelFilePath + " outside the content tree");
        return;
    }
    bool found = false;
    const std::vector<uint8_t> bytes = readWholeFile(mLevelFilePath, found);
    if (!found)
    {
        // A level image alone (the editor makes new levels so) is a level without objects.
        _levelFileUnusable("level file " + mLevelFilePath + " not found");
        _applyLevelFileContents(LevelFileContents());
        return;
    }
    _loadLevelFileBytes(bytes);
}

// Does not stop the load: the caller carries on with empty contents, and the reason stays in
// mLevelFileProblem until the next reset.
void World::_levelFileUnusable(const std::string& reason)
{
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "%s: the level loads without objects\n", reason.c_str());
    mLevelFileProblem = reason;
}

void World::_loadLevelFileBytes(const std::vector<uint8_t>& bytes)
{
    LevelFileContents contents = LevelFile::parse(bytes.data(), bytes.size());
    if (!contents.valid)
    {
        _levelFileUnusable("level file " + (mLevelFilePath.empty() ? std::string("(memory)") : mLevelFilePath)
                           + " is empty, malformed or has no \"Objects\" root");
        // Replaces whatever was parsed before the error, so a damaged file never yields half of
        // its objects.
        contents = LevelFileContents();
    }
    const std::string impossible = impossibleValueIn(contents);
    if (!impossible.empty())
    {
        // The grids and particles from the image already exist here; _loadFailed tears them down
        // again.
        _loadFailed("level file " + (mLevelFilePath.empty() ? std::string("(memory)") : mLevelFilePath) + ": "
                    + impossible);
        return;
    }
    _applyLevelFileContents(contents);
}

void World::_applyLevelFileContents(const LevelFileContents& contents)
{
    _seedLoadFromLevelFile(contents);
    // The count starts at 1 as a hold, so that an object that finishes loading at once cannot
    // complete the level before the rest are created and parents are set up. If loads are still
    // pending after the decrement, loadLevelPart2 does not finish the level.
    mPendingLoads = 1;
    _applyLevelFile(contents);
    --mPendingLoads;
    _setupObjectParents();
    loadLevelPart2();
}

void World::_seedLoadFromLevelFile(const LevelFileContents& contents)
{
    // The load itself draws random numbers (the clouds' puff sizes, the objects' looks): with the
    // level's seed in place first they are the same in every load of the level, whatever the
    // process drew before (menus, sounds, an earlier level). The seed is applied once more when the
    // load is done, so that play begins on the same numbers as ever.
    int seed = -1;
    // The last list with a RandomSeed wins: 5 followed by 9 gives 9. With none, the seed stays -1
    // and the generator is not reseeded here.
    for (const Orvel::PropertyList& list : contents.propertyLists)
        if (const Orvel::Property* value = list.getValueForKey("RandomSeed"))
            seed = value->asInt();
    if (seed > 0)
        std::srand(unsigned(seed));
}

void World::loadLevelPart2()
{
    mTouchOwners.clear();
    _levelDoneLoadingCheck();
}

void World::_levelDoneLoadingCheck()
{
    // The state test lets a load finish only once, and keeps a failed load from being completed
    // later.
    if (mPendingLoads != 0 || mLoadState != LS_Loading)
        return;
    loadLevelDone();
    // Set before the callback, so a listener already sees the level as loaded.
    mLoadState = LS_Loaded;
    if (mLoadedCallback)
        mLoadedCallback->invoke(nullptr);
}

void World::loadLevelDone()
{
    // Linking waits until here because a link can name an object that loads later than the one
    // holding it.
    _linkObjects();
    _takePortalFluidsFromDoors();
    _linkWindGenerators();
    rebuildPolygonsForGrid();
    if (mFluidSimulation)
    {
        // The clouds are found through the particles' cells, which the first step has not filled yet.
        mFluidSimulation->binParticles();
        // The tracker is emptied before it searches, so pools found in an earlier level do not
        // carry over.
        mCloudTracker.reset();
        mCloudTracker.detectCloudPools();
        _readyReactionsForLevel();
    }
    _initCloudGrid();
    updateCloudGrid();
    _createEffectSets();
    // Handed over here because _resetForLoad resets the game state at the start of each load.
    if (!mLevelRequirements.empty())
        mGameState->setAdditionalRequirements(mLevelRequirements);
    // Play begins on the level's seed, after the load's own draws (_seedLoadFromLevelFile).
    if (mRandomSeed > 0)
        std::srand(unsigned(mRandomSeed));
}

// The text is a list separated by spaces. "steamgnomes allowedFluids:water,steam" sets mSteamStars
// and allows two fluids. Entries not known here are skipped, but the whole text is kept for the
// game state.
void World::setLevelRequirements(const std::string& requirements)
{
    mLevelRequirements = requirements;
    for (const std::string& entry : Orvel::StringHelper::split(requirements, ' '))
    {
        if (entry == "steamgnomes")
            mSteamStars = true;
        else if (entry == "flippedgnomes")
            mFlippedStars = true;
        else if (entry.rfind("allowedFluids:", 0) == 0)
        {
            // Each allowedFluids entry replaces the list, so the last one counts.
            mAllowedFluids.clear();
            // 14 is the length of "allowedFluids:", so the rest is the comma-separated names;
            // empty names from doubled commas are dropped below.
            for (const std::string& fluid : Orvel::StringHelper::split(entry.substr(14), ','))
            {
                if (!fluid.empty())
                    mAllowedFluids.push_back(fluid);
            }
        }
    }
}

// The direction goes straight to the current solver and is not kept here, so a solver made by a
// later load does not receive it from this call.
void World::setAccelerometer(const Orvel::Vector2& direction)
{
    if (mFluidSimulation)
        mFluidSimulation->mGravityDirection = direction;
}

std::string World::getWorldlocationTag() const
{
    // A level without a LevelTag property gives an empty string.
    const Orvel::Property* tag = mLevelProperties.getValueForKey("LevelTag");
    return tag ? tag->asString() : std::string();
}

Orvel::Vector2 World::getPortalPosition() const
{
    // With several portals, the first one listed answers for the level.
    return mPortals.empty() ? Orvel::Vector2(-1.0f, -1.0f) : mPortals.front()->mPosition;
}

} // namespace Dadez
