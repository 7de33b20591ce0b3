// The stand-in kit's mixer: 64 channels playing at once, each at its own frequency and changed
// every few milliseconds, mixed into the null output at the game's 16 kHz and at 48 kHz. One
// iteration mixes one second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Audio/StandInAudioSystem.h"

using namespace Orvel;

namespace {

std::vector<std::uint8_t> toneWav(int rate, int channels, double seconds)
{
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::vector<std::uint8_t> out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&out](const char* text) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(text[i]));
    };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<std::uint32_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint32_t>(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(0.05 * i))));
    return out;
}

void BM_Mix64ChannelsWithFrequencyChanges(benchmark::State& state)
{
    const int outputRate = static_cast<int>(state.range(0));
    Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
    AudioSystem* base = nullptr;
    Dadez::StandInAudioSystem::create(&base);
    auto* system = static_cast<Dadez::StandInAudioSystem*>(base);
    system->init(64, AUDIO_INIT_NORMAL, nullptr);
    AudioSoftwareFormat format;
    system->getSoftwareFormat(&format);
    format.mSampleRate = outputRate;
    system->setSoftwareFormat(format);

    // Half the channels mono, half stereo, all looping.
    const auto mono = toneWav(22050, 1, 0.5);
    const auto stereo = toneWav(44100, 2, 0.5);
    AudioSound* sounds[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const auto& bytes = i == 0 ? mono : stereo;
        AudioCreateSoundInfo info;
        info.mLength = static_cast<std::uint32_t>(bytes.size());
        system->createSound(bytes.data(), 0x08000A40 | AUDIO_MODE_LOOP_NORMAL, &info, &sounds[i]);
    }
    std::vector<AudioChannel> channels(64);
    std::vector<float> baseFrequency(64);
    for (int i = 0; i < 64; ++i)
    {
        system->playSound(sounds[i % 2], false, &channels[i]);
        channels[i].setVolume(0.01f);
        channels[i].getFrequency(&baseFrequency[i]);
    }

    const std::size_t block = static_cast<std::size_t>(outputRate) / 100; // 10 ms between changes
    float pitch = 0.5f;
    for (auto _ : state)
    {
        for (int step = 0; step < 100; ++step)
        {
            for (int i = 0; i < 64; ++i)
                channels[i].setFrequency(baseFrequency[i] * (pitch + 0.01f * static_cast<float>(i)));
            pitch = pitch > 1.5f ? 0.5f : pitch + 0.013f;
            benchmark::DoNotOptimize(system->advance(block).data());
        }
    }
    state.counters["audio_seconds"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.SetLabel("one iteration = 1 s of mixed audio");
    base->release();
    Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
}

} // namespace

BENCHMARK(BM_Mix64ChannelsWithFrequencyChanges)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);
