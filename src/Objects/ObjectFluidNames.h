#pragma once

// Fluid names as level files and definition files write them.

#include <set>
#include <string>

namespace Dadez
{

// "steam", "cloudwater", "water", "acidwater" or "cloud" (any letter case; "cloud_water",
// "acid_water" and "acid" too) to a fluid type; -1 for any other word.
int fluidTypeFromName(const std::string& name);

// The fluid types of the blank-separated names of a text; unknown words are skipped.
std::set<int> fluidTypesFromNames(const std::string& text);

} // namespace Dadez
