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
// The game opens movies of up to MovieFile::kMaxSide (2048) a side. The decoders run the same code
// whatever the picture size; only the memory they fill grows with it. So the reader is asked here
// for at most 256 a side (larger headers are still read and refused by size), and a picture over
// this many pixels is decoded once, not seven times, so that the run stays with the parsers rather
// than filling large pictures.
constexpr int kFuzzMaxSide = 256;
constexpr long kPixelsReadOften = 128L * 128L;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    // One reader per input: the pictures, a seek back, then the sound track (which reads to the end).
    Dadez::MovieFile movie;
    if (!movie.open(bytes, kFuzzMaxSide))
        return 0;
    Dadez::MovieFrame frame;
    const int pictures = long(movie.width()) * movie.height() > kPixelsReadOften ? 1 : kPicturesRead;
    for (int i = 0; i < pictures && movie.readVideoFrame(frame); ++i)
    {
        volatile std::uint8_t first = frame.mPixels.empty() ? 0 : frame.mPixels.front();
        (void)first;
    }
    if (pictures > 1)
    {
        movie.seek(0.0);
        movie.readVideoFrame(frame);
    }
    Dadez::MovieSound track;
    if (movie.hasSound())
        movie.readWholeSound(track);
    return 0;
}
