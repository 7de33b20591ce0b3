/*
 * Looks up the art of an environment by scanning a fixed table from the front and comparing words
 * exactly. Both functions hand out references into that table, which exists for the whole run, so
 * callers may keep them.
 */
#include "Data/EnvironmentArt.h"

#include <array>

namespace Dadez
{

namespace
{
// The first row doubles as the fallback, so beach has to stay in front. The size must equal the
// number of rows: a spare slot would hold a null word, and comparing a string with null is
// undefined.
constexpr std::array<EnvironmentArt, 8> kEnvironments = {{
    {"beach", "materials_bg_beach_dadez.webp", "materials_stone_beach.webp", "material_outline_rock_beach.webp"},
    {"snow", "materials_bg_snow.webp", "materials_stone_snow.webp", "material_outline_rock_alpine.webp"},
    {"paris", "materials_bg_paris_trees.webp", "materials_stone_paris.webp", "material_outline_rock_growingpains.webp"},
    {"wompel_beach", "materials_bg_beach_wompel.webp", "materials_stone_wompel_beach.webp",
     "material_outline_rock_shipwrecked.webp"},
    {"canyon", "materials_bg_canyon.webp", "materials_stone_canyon.webp", "material_outline_rock_canyon.webp"},
    {"venice", "materials_bg_venice_dadez.webp", "materials_stone_venice.webp", "material_outline_rock_venice.webp"},
    {"wompel_art", "materials_bg_wompel_art.webp", "materials_stone_wompel_art.webp",
     "material_outline_rock_vanwompel.webp"},
    {"xl_space", "materials_bg_spaceXL.webp", "materials_stone_spaceXL.webp", "material_outline_rock_space.webp"},
}};
} // namespace

std::span<const EnvironmentArt> allEnvironmentArt()
{
    return kEnvironments;
}

const EnvironmentArt& environmentArtFor(const std::string& word)
{
    for (const EnvironmentArt& art : kEnvironments)
        if (word == art.word)
            return art;
    return kEnvironments.front();
}

} // namespace Dadez
