/*
 * Collects a text map and lists of objects, regions and properties through chained setters, turns
 * them into level files held in memory and runs a World on them. The setters only store their
 * input or add files to serve; the world sees a change at the next load or reload, and both of
 * those go through serveAndLoad. load builds a new World while reload keeps the current one.
 * Stepping, touching and reading back use that world without a null check, so load has to come
 * first.
 */
#include "World/WorldHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestSupport
{

using namespace Dadez;

WorldHarness::WorldHarness() = default;
WorldHarness::~WorldHarness() = default;

WorldHarness& WorldHarness::map(const std::vector<std::string>& rows)
{
    mRows = rows;
    return *this;
}

WorldHarness& WorldHarness::object(const std::string& name, GridCell cell, LevelWriter::Properties properties,
                                   bool definitionExists)
{
    // The kind is found in a pass of its own because the properties are an ordered list:
    // "Filename" may stand before "Type", and the second pass must already know whether this is a
    // star or a plant.
    bool livingKind = false;
    for (const auto& [key, value] : properties)
    {
        if (key == "Type")
            livingKind = value == "star" || value == "plant";
    }
    for (const auto& [key, value] : properties)
    {
        // The order of the tests matters: the content tree is tried only for a star or plant whose
        // definition should exist. If the content has no such file, the object falls back to the
        // square definition like the other kinds. With definitionExists false nothing is added
        // here, yet the object still names the file.
        if (key == "Filename" && definitionExists && !(livingKind && serveContentDefinition(value)))
            mFiles.addFile(value, std::string(kDefinition));
        // A portal's doors load definitions of their own: served without shapes, so that they
        // change nothing of how fluid moves in the harness's levels.
        if (key == "Type" && value == "portal")
            for (const char* door : {"/Dadez/Objects/door.hs", "/Dadez/Objects/door_vexler.hs"})
                mFiles.addFile(door, std::string("<InteractiveObject></InteractiveObject>"));
    }
    // Moved last, since both loops above read the properties. Objects are appended, so describing
    // the same level twice without clearLevelFile doubles them.
    mObjects.push_back({name, cell, false, {}, std::move(properties)});
    return *this;
}

WorldHarness& WorldHarness::region(GridCell topLeft, GridCell bottomRight, LevelWriter::Properties properties)
{
    mRegions.push_back({topLeft, bottomRight, std::move(properties)});
    return *this;
}

WorldHarness& WorldHarness::property(const std::string& key, const std::string& value)
{
    mProperties.emplace_back(key, value);
    return *this;
}

WorldHarness& WorldHarness::requirements(const std::string& text)
{
    mRequirements = text;
    return *this;
}

WorldHarness& WorldHarness::rawImage(const std::vector<uint8_t>& bytes)
{
    mRawImage = bytes;
    return *this;
}

WorldHarness& WorldHarness::serveFiles(bool image, bool levelFile)
{
    mServeImage = image;
    mServeLevelFile = levelFile;
    return *this;
}

WorldHarness& WorldHarness::rawLevelFile(const std::string& text)
{
    mRawLevelFile = text;
    mHasRawLevelFile = true;
    return *this;
}

bool WorldHarness::serveContentDefinition(const std::string& path)
{
    const std::filesystem::path content = std::filesystem::path(DADEZ_BUILD_DIR) / "Content";
    auto read = [](const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The leading slash is dropped because joining a filesystem path with an absolute one would
    // discard the content folder.
    const std::filesystem::path definition = content / path.substr(path.find_first_not_of('/'));
    if (path.empty() || !std::filesystem::is_regular_file(definition))
        return false;
    mFiles.addFile(path, read(definition));
    // Both folders are served whole, so the definition is not parsed here to find out which
    // sprites and curves it names.
    for (const char* folder : {"Dadez/Sprites", "Dadez/Curves"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(content / folder))
            mFiles.addFile("/" + std::string(folder) + "/" + entry.path().filename().string(), read(entry.path()));
    }
    return true;
}

// Null data means the load succeeded and anything else counts as a failure. The counts run over
// the harness's whole life: a good load followed by a failed one gives two calls and one failure.
void WorldHarness::onLoaded(void* data)
{
    ++mLoadedCalls;
    if (data != nullptr)
        ++mFailures;
}

bool WorldHarness::load(int maxGridWidth, bool tablet)
{
    mWorld = std::make_unique<World>(CELL_SIZE, maxGridWidth, tablet);
    // Requirements go in before the level is loaded, and only here: a reload does not hand them
    // over again.
    if (!mRequirements.empty())
        mWorld->setLevelRequirements(mRequirements);
    return serveAndLoad();
}

bool WorldHarness::serveAndLoad()
{
    std::vector<uint8_t> png = mRawImage;
    // An empty raw image means the map is encoded instead, so rawImage({}) goes back to the map
    // after a test has served bad bytes.
    if (png.empty())
    {
        std::string error;
        EXPECT_TRUE(LevelWriter::writeImage(mRows, png, error)) << error;
    }
    // Each harness serves its own name, so harnesses alive together never answer for each other.
    static int sLevelNumber = 0;
    // The number also grows on a reload. Files served earlier stay in mFiles under their old
    // names, so an image switched off by serveFiles is really missing under the new name and not
    // found from the load before.
    const std::string base = "/Dadez/Levels/harness" + std::to_string(++sLevelNumber);
    if (mServeImage)
        mFiles.addFile(base + ".png", png);
    if (mServeLevelFile)
        mFiles.addFile(base + ".xml",
                       mHasRawLevelFile ? mRawLevelFile : LevelWriter::writeLevelFile(mObjects, mRegions, mProperties));
    mLevelPath = base + ".png";
    mWorld->loadLevel(mLevelPath, Orvel::CreateMemberCallbackPtr(this, &WorldHarness::onLoaded));
    // The state is read straight after the call, so the result is that of a load that finishes
    // inside loadLevel.
    return mWorld->getLoadState() == World::LS_Loaded;
}

bool WorldHarness::reload()
{
    return mWorld != nullptr && serveAndLoad();
}

// Empties only what makes up the level file. The map, the raw image, the requirements and the
// files already served stay.
WorldHarness& WorldHarness::clearLevelFile()
{
    mObjects.clear();
    mRegions.clear();
    mProperties.clear();
    mRawLevelFile.clear();
    mHasRawLevelFile = false;
    return *this;
}

void WorldHarness::step(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        mWorld->preUpdate(STEP);
        mWorld->update(STEP);
        mWorld->postUpdate(STEP);
    }
}

void WorldHarness::tap(GridCell cell, int touchId)
{
    const Orvel::Vector2 p = centreOf(cell);
    mWorld->handleTouchDown(touchId, p);
    mWorld->handleTouchUp(touchId, p);
}

void WorldHarness::drag(GridCell from, GridCell to, int touchId)
{
    const Orvel::Vector2 a = centreOf(from);
    const Orvel::Vector2 b = centreOf(to);
    mWorld->handleTouchDown(touchId, a);
    // The new position comes first and the previous one second.
    mWorld->handleTouchMoved(touchId, b, a);
    mWorld->handleTouchUp(touchId, b);
}

std::vector<std::string> WorldHarness::materials() const
{
    // Indexed by the material number: 0 gives '.', 1 gives 'd', 2 gives 'r'. The seven symbols
    // match the m < 7 check below, so a new material needs both changed; until then it shows as
    // '?'.
    static const char kSymbols[] = ".driaco";
    const auto& grid = *mWorld->mMaterialGrid;
    std::vector<std::string> rows(size_t(grid.mHeight), std::string(size_t(grid.mWidth), '?'));
    for (int r = 0; r < grid.mHeight; ++r)
    {
        for (int c = 0; c < grid.mWidth; ++c)
        {
            const uint8_t m = grid.at(c, r).material;
            rows[size_t(r)][size_t(c)] = m < 7 ? kSymbols[m] : '?';
        }
    }
    return rows;
}

// Gathers the living particles of one fluid, or of all fluids for -1. The pointers lead into the
// simulation's own storage, so they are for use at once and must not be kept over a load.
std::vector<FluidParticle*> WorldHarness::particles(int fluid) const
{
    std::vector<FluidParticle*> out;
    for (int f = 0; f < WorldDefs::FT_Count; ++f)
    {
        if (fluid != -1 && f != fluid)
            continue;
        for (FluidParticle& p : mWorld->mFluidSimulation->getParticlesForFluid(f).mParticles)
        {
            if (p.mAlive)
                out.push_back(&p);
        }
    }
    return out;
}

// Returns the first object of that name, or null. The world keeps ownership, so the pointer ends
// with the level.
WorldObject* WorldHarness::findObject(const std::string& name) const
{
    for (const auto& object : mWorld->mObjects)
    {
        if (object->mName == name)
            return object.get();
    }
    return nullptr;
}

} // namespace TestSupport
