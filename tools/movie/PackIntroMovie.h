// A pack's intro movie: the game's dirt-and-sky scene with the pack's own picture (the prop the main
// menu shows for the pack) rising into the sky, growing and settling, under the intro's digging and
// chime. Used by the content step for every pack, and by the tests as a movie of known looks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MovieEncoder.h"

namespace DadezTools
{

// A picture to place in the movie: RGBA rows, top row first.
struct PackArt
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Draws picture `index` of `count` into rgba (width x height, top row first).
void drawPackIntroFrame(int index, int count, int width, int height, const PackArt& art,
                        std::vector<std::uint8_t>& rgba);
// Encodes the pack's intro at the settings' size, rate and length into a file.
bool encodePackIntroMovie(const std::string& path, const MovieSettings& settings, const PackArt& art,
                          std::string* error);

} // namespace DadezTools
