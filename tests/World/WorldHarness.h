#pragma once

// The world test harness: builds a level from a small text map and an object list (through the
// level writer), serves it from memory, loads it headless, steps it, touches it at grid cells and
// reads back materials, particles, objects and the game state.
//
//   WorldHarness h;
//   h.map({"rrrrr", "r.w.r", "rrrrr"}).object("s", {2, 1}, {{"Type", "spout"}});
//   ASSERT_TRUE(h.load());
//   h.step(60);
//   EXPECT_EQ(h.material(2, 2), WorldDefs::MT_Rock);
#include <memory>
#include <string>
#include <vector>

#include "Animation/MemoryFileHandler.h"
#include "World/LevelWriter.h"
#include "World/World.h"

namespace TestSupport
{

class WorldHarness
{
public:
    static constexpr float CELL_SIZE = 0.8f;
    static constexpr float STEP = 1.0f / 60.0f;
    // The definition served for every object: one square of a cell either side of its centre.
    static constexpr const char* kDefinition
        = "<InteractiveObject><Shapes><Shape><Point pos=\"-0.8 -0.8\"/><Point pos=\"0.8 -0.8\"/>"
          "<Point pos=\"0.8 0.8\"/><Point pos=\"-0.8 0.8\"/></Shape></Shapes></InteractiveObject>";

    WorldHarness();
    ~WorldHarness();

    WorldHarness& map(const std::vector<std::string>& rows);
    // An object at a cell; its "Filename" definition is served unless `definitionExists` is false.
    WorldHarness& object(const std::string& name, Dadez::GridCell cell, Dadez::LevelWriter::Properties properties,
                         bool definitionExists = true);
    WorldHarness& region(Dadez::GridCell topLeft, Dadez::GridCell bottomRight,
                         Dadez::LevelWriter::Properties properties);
    WorldHarness& property(const std::string& key, const std::string& value);
    WorldHarness& requirements(const std::string& text);
    // Serves raw bytes as the level image instead of the map's image.
    WorldHarness& rawImage(const std::vector<uint8_t>& bytes);
    WorldHarness& rawLevelFile(const std::string& text);
    // Failed loads: leaves the level image or the level file unserved at the following loads.
    WorldHarness& serveFiles(bool image, bool levelFile);
    // The name of the level the last load served ("/Dadez/Levels/harnessN.png").
    const std::string& levelPath() const { return mLevelPath; }

    // Writes and loads the level "/Dadez/Levels/harnessN.png"; true when the world reports loaded.
    bool load(int maxGridWidth = 90, bool tablet = false);
    bool loadedCallbackFired() const { return mLoadedCalls > 0; }
    int loadedCalls() const { return mLoadedCalls; }
    bool failureReported() const { return mFailures > 0; }
    // Level reloads: loads the level as it now stands again into the same world (as a reset or a
    // second load does), and drops the objects, regions and properties of the level file.
    bool reload();
    WorldHarness& clearLevelFile();

    // N frames of one fixed step each (preUpdate, update, postUpdate).
    void step(int frames);
    // Touches at grid cells (centres), processed on the next frame.
    void tap(Dadez::GridCell cell, int touchId = 1);
    void drag(Dadez::GridCell from, Dadez::GridCell to, int touchId = 1);

    Dadez::World& world() { return *mWorld; }
    Dadez::GameState& state() { return *mWorld->mGameState; }
    Orvel::Vector2 centreOf(Dadez::GridCell cell) const { return mWorld->mGrid->getCellPos(cell); }
    uint8_t material(int column, int row) const { return mWorld->mMaterialGrid->at(column, row).material; }
    uint8_t status(int column, int row) const { return mWorld->mMaterialGrid->at(column, row).collisionStatus; }
    // The map as it stands, in map symbols for the materials (fluids are not shown).
    std::vector<std::string> materials() const;
    int liveParticles(int fluid) const { return mWorld->liveParticleCount(fluid); }
    std::vector<Dadez::FluidParticle*> particles(int fluid = -1) const;
    Dadez::WorldObject* findObject(const std::string& name) const;

    // Star seeds and plants read particular sprites and properties of their definitions: they get
    // the built content's definition, sprites and curves (false when the content has no such file).
    bool serveContentDefinition(const std::string& path);

    MemoryFileHandler mFiles;

private:
    void onLoaded(void* data);
    // Serves the level under a fresh name and loads it into the current world.
    bool serveAndLoad();

    std::unique_ptr<Dadez::World> mWorld;
    std::vector<std::string> mRows;
    std::vector<Dadez::LevelWriter::Object> mObjects;
    std::vector<Dadez::LevelWriter::Region> mRegions;
    Dadez::LevelWriter::Properties mProperties;
    std::string mRequirements;
    std::vector<uint8_t> mRawImage;
    std::string mRawLevelFile;
    bool mHasRawLevelFile = false;
    bool mServeImage = true;
    bool mServeLevelFile = true;
    std::string mLevelPath;
    int mLoadedCalls = 0;
    int mFailures = 0;
};

} // namespace TestSupport
