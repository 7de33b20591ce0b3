// The stand-in kit's mixer: 64 channels playing at once, each at its own frequency and changed
// every few milliseconds, mixed into the null output at the game's 16 kHz and at 48 kHz. One
// iteration mixes one second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/Utilities/ToneWav.h"
#include "Audio/StandInAudioSystem.h"

using namespace Orvel;

namespace
{

// A 16-bit tone of 8000/32767 full scale; every interleaved sample steps the phase on by 0.05.
std::vector<std::uint8_t> toneWav(int rate, int channels, double seconds)
{
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i]
            = static_cast<float>(static_cast<std::int16_t>(8000 * std::sin(0.05 * static_cast<double>(i)))) / 32767.0f;
    return ToneWav::wav(samples, channels, rate);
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
