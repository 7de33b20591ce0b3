// Feeds arbitrary bytes as a level file (objects, regions, level properties) to its reader, from
// memory: nothing else runs per input, so the reader gets thousands of inputs a second.
#include <cstddef>
#include <cstdint>

#include "FuzzQuiet.h"
#include "World/LevelFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)Dadez::LevelFile::parse(data, size);
    return 0;
}
