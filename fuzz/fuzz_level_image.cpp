// Feeds arbitrary bytes as a level image to the header check that stands before its decoder (the
// decoder itself is fuzz_image_file's), from memory and with nothing else per input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "World/LevelImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzzQuiet(), true);
    (void)quiet;
    // The header check is what stands between the bytes and the image decoder of a level load.
    int width = 0;
    int height = 0;
    std::string error;
    (void)Dadez::LevelImage::readHeader(data, size, width, height, error);
    return 0;
}
