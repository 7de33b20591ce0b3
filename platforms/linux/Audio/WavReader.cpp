/*
 * Turns raw WAVE bytes into a description of the samples and then into floats. parse() checks the
 * signature, then walks the chunk list; a format chunk must come before the data chunk, since the
 * frame size it gives is needed to count frames. The WavInfo that parse() fills is what convert()
 * relies on to choose a sample width, so convert() makes no checks of its own. No state is kept
 * between calls.
 */
#include "Audio/WavReader.h"

#include <cstring>

namespace Dadez
{

using namespace Orvel;

namespace
{

constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;
constexpr int kFormatExtensible = 0xFFFE;

// Assembles the bytes by shifting, so the result depends neither on the machine's byte order nor
// on the alignment of p.
std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t readU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

AudioResult readFormatChunk(const std::uint8_t* chunk, std::size_t size, WavInfo* info)
{
    // Sixteen bytes reach just past the last field read below, the bits per sample at offset 14.
    if (size < 16)
        return AUDIO_ERR_FILE_BAD;
    int tag = readU16(chunk);
    info->mChannels = readU16(chunk + 2);
    // A rate above the int range turns negative here and is refused by the range check below.
    info->mSampleRate = static_cast<int>(readU32(chunk + 4));
    info->mBitsPerSample = readU16(chunk + 14);
    if (tag == kFormatExtensible)
    {
        // The sub-format begins at offset 24, so its first two bytes need a chunk of at least 26.
        if (size < 26)
            return AUDIO_ERR_FILE_BAD;
        tag = readU16(chunk + 24); // the first two bytes of the sub-format name the real format
    }
    const int bits = info->mBitsPerSample;
    if (tag == kFormatPcm)
        info->mIsFloat = false;
    else if (tag == kFormatFloat && bits == 32)
        info->mIsFloat = true;
    else
        return AUDIO_ERR_FORMAT;
    // With the channel check below, this keeps bytesPerFrame() above zero, and parse() divides by
    // it.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return AUDIO_ERR_FORMAT;
    if (info->mChannels < 1 || info->mChannels > 2)
        return AUDIO_ERR_FORMAT;
    if (info->mSampleRate < 1000 || info->mSampleRate > 384000)
        return AUDIO_ERR_FORMAT;
    return AUDIO_OK;
}

} // namespace

bool WavReader::looksLikeWav(const std::uint8_t* data, std::size_t size)
{
    return data && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

AudioResult WavReader::parse(const std::uint8_t* head, std::size_t headBytes, std::size_t totalBytes, WavInfo* info)
{
    if (!info || headBytes > totalBytes)
        return AUDIO_ERR_INVALID_PARAM;
    *info = WavInfo{};
    if (!looksLikeWav(head, headBytes))
        return AUDIO_ERR_FORMAT;

    bool haveFormat = false;
    std::size_t offset = 12;
    // The loop condition guarantees body <= headBytes, so the subtractions from headBytes below
    // cannot wrap around.
    while (offset + 8 <= headBytes)
    {
        const std::uint8_t* chunk = head + offset;
        const std::size_t chunkSize = readU32(chunk + 4);
        const std::size_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The format chunk must lie wholly in the head because its fields are read from there;
            // the data chunk is measured against the whole file instead.
            if (chunkSize > headBytes - body)
                return AUDIO_ERR_FILE_BAD;
            AudioResult result = readFormatChunk(head + body, chunkSize, info);
            if (result != AUDIO_OK)
                return result;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return AUDIO_ERR_FILE_BAD;
            // A file cut short (its data chunk declares more than the file holds) is damaged: it is
            // refused rather than played as far as it goes.
            const std::size_t available = totalBytes - body;
            if (chunkSize > available)
                return AUDIO_ERR_FILE_BAD;
            info->mDataOffset = body;
            // Integer division drops a partial last frame: 1003 bytes of 16-bit stereo, at 4 bytes
            // a frame, give 250 frames and leave 3 bytes unused.
            info->mFrames = chunkSize / info->bytesPerFrame();
            return info->mFrames > 0 ? AUDIO_OK : AUDIO_ERR_FILE_BAD;
        }
        // Chunks are padded to an even size; a size that runs past the head ends the search.
        const std::size_t padded = chunkSize + (chunkSize & 1);
        // For example, a 5-byte chunk at offset 12 has its body at 20 and takes 6 bytes, so the
        // next header is at 26.
        if (padded > headBytes - body)
            break;
        offset = body + padded;
    }
    return AUDIO_ERR_FILE_BAD;
}

// The caller provides frames * bytesPerFrame() readable bytes and room in out for frames *
// mChannels floats.
void WavReader::convert(const WavInfo& info, const std::uint8_t* bytes, std::size_t frames, float* out)
{
    const std::size_t samples = frames * static_cast<std::size_t>(info.mChannels);
    switch (info.mBitsPerSample)
    {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = (static_cast<float>(bytes[i]) - 128.0f) / 128.0f;
        break;
    case 16:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<float>(static_cast<std::int16_t>(readU16(bytes + 2 * i))) / 32768.0f;
        break;
    case 24:
        for (std::size_t i = 0; i < samples; ++i)
        {
            // The three bytes fill the top of a 32-bit word so that its sign bit is the sample's;
            // shifting down by 8 then extends the sign. FF FF FF becomes 0xFFFFFF00, or -256, and
            // then -1.
            const std::uint8_t* p = bytes + 3 * i;
            std::int32_t value = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8)
                                                           | (static_cast<std::uint32_t>(p[1]) << 16)
                                                           | (static_cast<std::uint32_t>(p[2]) << 24));
            out[i] = static_cast<float>(value >> 8) / 8388608.0f;
        }
        break;
    case 32:
        for (std::size_t i = 0; i < samples; ++i)
        {
            const std::uint32_t bits = readU32(bytes + 4 * i);
            if (info.mIsFloat)
            {
                // Copying the bits reinterprets them without breaking aliasing rules. A NaN fails
                // both comparisons below and so reaches the final 0.
                float value;
                std::memcpy(&value, &bits, sizeof value);
                // Out-of-range values are limited; NaN becomes silence.
                out[i] = value >= -1.0f ? (value <= 1.0f ? value : 1.0f) : (value < -1.0f ? -1.0f : 0.0f);
            }
            else
            {
                out[i] = static_cast<float>(static_cast<std::int32_t>(bits)) / 2147483648.0f;
            }
        }
        break;
    default:
        std::memset(out, 0, samples * sizeof(float));
        break;
    }
}

} // namespace Dadez
