// Any bytes given to the WAVE reader and the whole-sound decoder: a clear error or a decoded sound,
// never a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Audio/AudioDecoder.h"
#include "Audio/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Only the WAVE path: the Ogg decoder is a vendored library outside this reader.
    if (!Dadez::WavReader::looksLikeWav(data, size))
        return 0;
    // The bytes are copied so that the sanitizer sees reads past their exact end.
    std::vector<std::uint8_t> bytes(data, data + size);
    Dadez::PcmSound sound;
    if (Dadez::decodeSoundFromMemory(bytes.data(), bytes.size(), &sound) == Orvel::AUDIO_OK)
    {
        volatile float sum = 0.0f;
        for (float sample : sound.mSamples)
            sum = sum + sample;
    }
    // A head shorter than the file, as the stream reader passes it.
    Dadez::WavInfo info;
    Dadez::WavReader::parse(bytes.data(), bytes.size() / 2, bytes.size(), &info);
    return 0;
}
