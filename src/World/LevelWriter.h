// Writes a level from a readable text map and object list: the level image (one palette pixel a
// cell, PNG) and the level file (root "Objects"). The world test harness, the benchmarks and level
// tools build levels through it. Map symbols are those of the content's level sources:
//   . empty   d dirt   r rock   i ice   a algae   c coal   o object fill
//   w water   s steam  k cloud  K cloud holding water   x acid water
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Math/Vector2.h"
#include "Grid/Grid.h"

namespace Dadez
{

class LevelWriter
{
public:
    using Properties = std::vector<std::pair<std::string, std::string>>;

    struct Object
    {
        std::string name;
        GridCell cell;         // placed at the centre of this cell ...
        bool absolute = false; // ... or, when set, at `at` in world units
        Orvel::Vector2 at;
        Properties properties; // "Type", "Filename", "Angle", links, ...
    };

    struct Region
    {
        GridCell topLeft;
        GridCell bottomRight;
        Properties properties;
    };

    // Palette index of a map symbol, -1 for an unknown one.
    static int paletteIndexOfSymbol(char symbol);

    // PNG bytes of the map (rows of equal width); false with the reason for a bad map.
    static bool writeImage(const std::vector<std::string>& rows, std::vector<uint8_t>& png, std::string& error);

    // The level file's text.
    static std::string writeLevelFile(const std::vector<Object>& objects, const std::vector<Region>& regions,
                                      const Properties& levelProperties);

    static std::string xmlEscape(const std::string& text);
};

} // namespace Dadez
