// Any bytes given to the movie reader as a movie file: the memory reader the container library
// reads through, the size checks, and a few pictures and the sound decoded. A clear error or a
// decoded movie, never a read outside the buffer. Inputs are kept small so that each stays cheap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Movie/MovieFile.h"

namespace
{
constexpr std::size_t kLargestInput = 64 * 1024;
constexpr int kPicturesRead = 6;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    // One reader per input: the pictures, a seek back, then the sound track (which reads to the end).
    Dadez::MovieFile movie;
    if (!movie.open(bytes))
        return 0;
    Dadez::MovieFrame frame;
    for (int i = 0; i < kPicturesRead && movie.readVideoFrame(frame); ++i)
    {
        volatile std::uint8_t first = frame.mPixels.empty() ? 0 : frame.mPixels.front();
        (void)first;
    }
    movie.seek(0.0);
    movie.readVideoFrame(frame);
    Dadez::MovieSound track;
    if (movie.hasSound())
        movie.readWholeSound(track);
    return 0;
}
