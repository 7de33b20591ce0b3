// Opens the input as a zip archive held in memory and reads every entry.
#include <cstddef>
#include <cstdint>

#include "FuzzQuiet.h"
#include "IO/ZipArchiveReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::ZipArchiveReader reader(data, size);
    int entries = 0;
    for (const std::string& name : reader.getFilenames())
    {
        if (++entries > 64)
            break;
        uint32_t length = 0;
        auto bytes = reader.readFile(name, length);
        if (bytes && length > 0)
        {
            volatile uint8_t last = bytes[length - 1];
            (void)last;
        }
    }
    return 0;
}
