// Decoding of the kit's two file formats, WAVE and Ogg Vorbis: whole sounds from memory, and
// streams read from a file a block at a time while they play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Utilities/AudioKit.h"

namespace Dadez
{

// A whole decoded sound: interleaved floats in -1..1, one or two channels.
struct PcmSound
{
    int mChannels = 0;
    int mSampleRate = 0;
    std::size_t mFrames = 0;
    std::vector<float> mSamples;
};

Orvel::AudioResult decodeSoundFromMemory(const std::uint8_t* data, std::size_t size, PcmSound* sound);

// A stream open on a file.
class StreamDecoder
{
public:
    virtual ~StreamDecoder() = default;

    // Opens a WAVE or Ogg Vorbis file, chosen by its first bytes.
    static Orvel::AudioResult open(const char* path, std::unique_ptr<StreamDecoder>* decoder);

    int channels() const { return mChannels; }
    int sampleRate() const { return mSampleRate; }
    std::uint64_t lengthFrames() const { return mLengthFrames; }

    // Moves the read position to a frame; false when that fails.
    virtual bool seek(std::uint64_t frame) = 0;
    // Reads up to frames frames of interleaved floats; returns the number read (0 at the end).
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Bytes the decoder holds besides the caller's buffers.
    virtual std::size_t codecBytes() const = 0;

protected:
    int mChannels = 0;
    int mSampleRate = 0;
    std::uint64_t mLengthFrames = 0;
};

} // namespace Dadez
