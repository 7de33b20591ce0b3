// Small generated WAVE files for the sound tests: sine and square tones, ramps, written to memory
// or to a file.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ToneWav
{

inline std::vector<float> sine(double frequency, double seconds, int rate, float amplitude = 0.5f)
{
    // Rounded rather than cut off, so a product that lands just under a whole number loses no
    // sample: 0.05 s at 16000 gives 800.
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}

// A square wave: every sample is +amplitude or -amplitude, so the mixed level is easy to read.
inline std::vector<float> square(double frequency, double seconds, int rate, float amplitude = 0.5f)
{
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        // Position within the current period, from 0 up to 1. At 400 Hz and a rate of 16000 a
        // period is 40 samples: 0 to 19 are positive, 20 to 39 negative.
        const double phase = std::fmod(frequency * static_cast<double>(i) / rate, 1.0);
        samples[i] = phase < 0.5 ? amplitude : -amplitude;
    }
    return samples;
}

// 16-bit (or 8-bit) PCM WAVE bytes of interleaved samples.
inline std::vector<std::uint8_t> wav(const std::vector<float>& samples, int channels, int rate, int bits = 16)
{
    std::vector<std::uint8_t> out;
    // RIFF numbers are little-endian, so the lowest byte goes first whatever the host's byte
    // order.
    auto u32 = [&out](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint16_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(bits / 8);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size()) * bytesPerSample;
    auto tag = [&out](const char* text)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(text[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 36 more header bytes, then the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // Length of the format fields that follow, up to the "data" tag; the 1 after it marks plain
    // PCM.
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 16-bit mono at 16000 gives 32000 and 2.
    u32(static_cast<std::uint32_t>(rate * channels) * bytesPerSample);
    u16(static_cast<std::uint16_t>(channels * static_cast<int>(bytesPerSample)));
    u16(static_cast<std::uint16_t>(bits));
    tag("data");
    u32(dataBytes);
    for (float s : samples)
    {
        // 8-bit WAVE samples are unsigned around 128, so 0.5 becomes 64 + 128 = 192; 16-bit ones
        // are signed, and 0.5 becomes 16384.
        if (bits == 8)
            out.push_back(static_cast<std::uint8_t>(std::lround(s * 127.0f) + 128));
        else
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
    }
    return out;
}

// Replaces an existing file. Binary mode keeps bytes that look like line ends from being
// translated.
inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Largest absolute sample of a span of interleaved output.
inline float peak(const std::vector<float>& mixed, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float best = 0.0f;
    // Both bounds count single samples, not frames, and the default end reads to the last one. An
    // empty span gives 0, the same as silence.
    for (std::size_t i = from; i < mixed.size() && i < to; ++i)
        best = std::max(best, std::fabs(mixed[i]));
    return best;
}

} // namespace ToneWav
