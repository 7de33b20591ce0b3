// A small reader of RIFF WAVE data: finds the format and data chunks, checking every size against
// the bytes present, and converts the samples to floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Utilities/AudioKit.h"

namespace Dadez
{

struct WavInfo
{
    int mChannels = 0;
    int mSampleRate = 0;
    int mBitsPerSample = 0;
    bool mIsFloat = false;
    std::size_t mDataOffset = 0; // from the start of the file
    std::size_t mFrames = 0;     // whole frames present (a data chunk cut short is clipped)

    std::size_t bytesPerFrame() const { return static_cast<std::size_t>(mChannels) * (mBitsPerSample / 8); }
};

class WavReader
{
public:
    // True when the bytes begin like a WAVE file.
    static bool looksLikeWav(const std::uint8_t* data, std::size_t size);

    // Parses the header found in the first headBytes of a file of totalBytes. The data chunk must
    // begin within the head; its length is clipped to the file's end. Supports 8, 16, 24 and 32-bit
    // integer and 32-bit float samples, in one or two channels.
    static Orvel::AudioResult parse(const std::uint8_t* head, std::size_t headBytes, std::size_t totalBytes,
                                    WavInfo* info);

    // Converts frames of sample data in the format of info to interleaved floats in -1..1.
    static void convert(const WavInfo& info, const std::uint8_t* bytes, std::size_t frames, float* out);
};

} // namespace Dadez
