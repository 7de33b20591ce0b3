// The game's intro movie, drawn here in the game's flat colours: a slice of dirt under a pale sky,
// a finger carving a tunnel down through it, and water running along the tunnel to a waiting yellow
// friend at its end; the sound is the digging's soft crunch and a bright chime when the water
// arrives. Used by the content step, and by the tests and benchmarks as a movie of known looks.
#pragma once

#include <cstdint>
#include <vector>

#include "MovieEncoder.h"

namespace DadezTools
{

// Draws picture `index` of `count` into rgba (width x height, top row first).
void drawIntroFrame(int index, int count, int width, int height, std::vector<std::uint8_t>& rgba);
// The whole sound track: interleaved 16-bit stereo, `seconds` long at `sampleRate`.
std::vector<std::int16_t> introSound(int sampleRate, double seconds);
// Encodes the intro at the settings' size, rate and length into a file.
bool encodeIntroMovie(const std::string& path, const MovieSettings& settings, std::string* error);

} // namespace DadezTools
