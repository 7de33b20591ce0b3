// Treats the input as a downloaded archive: its entry list is checked and it is unpacked into a
// folder of its own (in shared memory when there is some). Nothing may be written outside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzQuiet.h"
#include "FuzzScratchFolder.h"
#include "assets/ArchiveUnpacker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path root = fuzzScratchFolder("dadez-fuzz-archive");
    const fs::path home = root / "home";
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(home);
    {
        std::ofstream out(home / "pack.zip", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The unpacker checks the entry list itself before it extracts anything.
    (void)Services::unpackArchive(home / "pack.zip", size % 2 == 0, size % 3 == 0, home);
    // Only the home folder may have been written.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        if (entry.path() != home)
            std::abort();
    return 0;
}
