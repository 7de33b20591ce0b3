/*
 * Turns the words of a text into fluid types: the text is split at blanks, each word is lowercased
 * and compared with fixed spellings, and the matches go into a set, so their order and repeats are
 * lost.
 */
#include "Objects/ObjectFluidNames.h"

#include "Text/StringHelper.h"

#include "Objects/ObjectWorld.h"

namespace Dadez
{

int fluidTypeFromName(const std::string& name)
{
    const std::string lower = Orvel::StringHelper::toLower(name);
    if (lower == "steam")
        return OFT_Steam;
    if (lower == "cloudwater" || lower == "cloud_water")
        return OFT_CloudWater;
    if (lower == "water")
        return OFT_Water;
    if (lower == "acidwater" || lower == "acid_water" || lower == "acid")
        return OFT_AcidWater;
    if (lower == "cloud")
        return OFT_Cloud;
    return -1;
}

std::set<int> fluidTypesFromNames(const std::string& text)
{
    std::set<int> types;
    for (const std::string& word : Orvel::StringHelper::split(text, ' '))
    {
        const int type = fluidTypeFromName(word);
        // Drops the -1 of an unknown word before it can enter the set.
        if (type >= 0)
            types.insert(type);
    }
    return types;
}

} // namespace Dadez
