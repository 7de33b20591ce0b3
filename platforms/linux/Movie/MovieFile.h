// One movie file held in memory, read with FFmpeg's libraries: its picture track decoded a frame at
// a time into RGBA pixels, and its sound track decoded whole into 16-bit stereo. The bytes are
// outside input: sizes are capped, and every failure leaves one reason in error() and no exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dadez
{

// One picture of a movie: RGBA rows, top row first, and the time it is due, in seconds.
struct MovieFrame
{
    int mWidth = 0;
    int mHeight = 0;
    double mTime = 0.0;
    std::vector<std::uint8_t> mPixels;
};

// A movie's whole sound track: interleaved 16-bit stereo.
struct MovieSound
{
    static constexpr int kChannels = 2;
    int mSampleRate = 0;
    std::vector<std::int16_t> mSamples;

    std::size_t frameCount() const { return mSamples.size() / kChannels; }
};

class MovieFile
{
public:
    // The largest picture side taken, and the longest sound track kept (seconds).
    static constexpr int kMaxSide = 2048;
    static constexpr double kMaxSoundSeconds = 600.0;

    MovieFile();
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // Opens the movie in bytes (shared, never changed). False, with a reason, when no container or
    // picture track can be read, or its pictures are wider or taller than maxSide (at most kMaxSide;
    // the game opens with that, a caller may take smaller pictures only).
    bool open(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int maxSide = kMaxSide);

    int width() const;
    int height() const;
    // Seconds the container gives for the movie (0 when it gives none).
    double duration() const;
    bool hasSound() const;

    // The next picture; false at the end of the track or on a decoding error (error() then holds why).
    bool readVideoFrame(MovieFrame& frame);
    // Moves the picture track to the last key frame at or before the time; the frames read next
    // start there.
    bool seek(double seconds);
    // Reads the whole sound track (the picture track's place moves to the end). An empty sound when
    // the movie has none.
    bool readWholeSound(MovieSound& sound);

    const std::string& error() const { return mError; }

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::string mError;
};

} // namespace Dadez
