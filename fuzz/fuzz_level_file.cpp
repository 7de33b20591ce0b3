// Feeds arbitrary bytes as a level file (objects, regions, level properties) to the reader and to a
// world loading it over a small fixed level image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "World/LevelFile.h"
#include "World/LevelWriter.h"
#include "World/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> image = []
    {
        fuzzQuiet();
        std::vector<uint8_t> png;
        std::string error;
        Dadez::LevelWriter::writeImage({"rrrrrrrrrr", "r..ww....r", "r.dddd.k.r", "r.dddd...r", "rrrrrrrrrr"}, png,
                                       error);
        return png;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)Dadez::LevelFile::parse(data, size);
    Dadez::World world(0.8f, 90);
    world.setLevelRequirements("steamgnomes allowedFluids:water,steam seeds:1");
    world.loadLevelFromMemory(image, text, Orvel::SharedPtr<Orvel::Callback>());
    // A level that fails to load leaves an empty world behind, never half a level.
    if (world.getLoadState() == Dadez::World::LS_Failed
        && (world.mGrid || world.mFluidSimulation || !world.mObjects.empty() || !world.mGameState->mGoals.empty()))
        __builtin_trap();
    world.preUpdate(1.0f / 60.0f);
    world.update(1.0f / 60.0f);
    world.postUpdate(1.0f / 60.0f);
    return 0;
}
