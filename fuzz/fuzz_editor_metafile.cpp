// Feeds arbitrary bytes as a level editor metafile (".editordata": root "LevelData", its object
// groups) to its reader, and writes back what it read: the groups must survive the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzQuiet.h"
#include "Screens/Editor/EditorFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto groups = Dadez::EditorFiles::readMetafile(data, size);
    if (!groups)
        return 0;
    const std::string written = Dadez::EditorFiles::writeMetafile(*groups);
    const auto again = Dadez::EditorFiles::readMetafile(written.data(), written.size());
    if (!again || *again != *groups)
        std::abort();
    return 0;
}
