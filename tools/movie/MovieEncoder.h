// Writes a movie file (MPEG-4 pictures and AAC sound in an MP4 container) from pictures and sound
// the caller makes, with FFmpeg's libraries: the content step that makes the game's movies, and the
// tests and benchmarks that need a movie of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DadezTools
{

struct MovieSettings
{
    int width = 320;
    int height = 180;
    int framesPerSecond = 24;
    int frameCount = 48;
    int sampleRate = 44100;
    int videoBitRate = 600000;
};

// Fills one picture: RGBA rows, top row first, width x height.
using DrawMovieFrame = std::function<void(int index, std::vector<std::uint8_t>& rgba)>;

// Encodes the pictures and the sound (interleaved 16-bit stereo at the settings' rate; may be empty
// for a movie without sound) into a file. False with a reason when the file cannot be written.
bool encodeMovie(const std::string& path, const MovieSettings& settings, const DrawMovieFrame& draw,
                 const std::vector<std::int16_t>& stereo, std::string* error);

} // namespace DadezTools
