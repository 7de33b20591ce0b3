// Feeds arbitrary bytes as a level image: the header check, the decoder and a world built from it
// (grid sizes, palette cells, spawns, the terrain pass), stepped once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "World/LevelImage.h"
#include "World/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzzQuiet(), true);
    (void)quiet;
    int width = 0;
    int height = 0;
    std::string error;
    (void)Dadez::LevelImage::readHeader(data, size, width, height, error);
    Dadez::World world(0.8f, 90);
    world.loadLevelFromMemory(std::vector<uint8_t>(data, data + size), "<Objects/>",
                              Orvel::SharedPtr<Orvel::Callback>());
    world.update(1.0f / 60.0f);
    world.postUpdate(1.0f / 60.0f);
    return 0;
}
