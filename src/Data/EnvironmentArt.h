// The art of a level's environment ("EnvironmentType" of its level file): the background, the
// stone fill and the rock outline it draws with. A word the table does not list gets the beach.
#pragma once

#include <span>
#include <string>

namespace Dadez
{

struct EnvironmentArt
{
    const char* word;
    const char* background;  // below /Dadez/Textures/
    const char* stone;       // replaces the rock entry of the world's fill textures
    const char* rockOutline; // the rock's outline texture
};

// The art for `word`; the beach's when the word is unknown.
const EnvironmentArt& environmentArtFor(const std::string& word);

// Every environment the level files may name, the beach first.
std::span<const EnvironmentArt> allEnvironmentArt();

// The bright background every environment shares.
inline constexpr const char* kBrightBackground = "materials_bg_BRIGHT.webp";

} // namespace Dadez
