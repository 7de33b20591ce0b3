/*
 * Maps a fluid's word to its index in kWords by exact, case-sensitive comparison, or FT_None when
 * none matches.
 */
#include "World/WorldTypes.h"

#include <cstring>

namespace Dadez::WorldDefs
{

int fluidFromWord(const char* word)
{
    static const char* const kWords[FT_Count] = {"steam", "cloudwater", "water", "acidwater", "cloud"};
    for (int i = 0; i < FT_Count; ++i)
    {
        if (std::strcmp(word, kWords[i]) == 0) return i;
    }
    return FT_None;
}

} // namespace Dadez::WorldDefs
