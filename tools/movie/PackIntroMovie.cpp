#include "PackIntroMovie.h"

#include <algorithm>
#include <cmath>

#include "IntroMovie.h"

namespace DadezTools
{

namespace
{

// The art's pixel at a fraction (u, v) of its size, by its nearest pixel; transparent outside.
const std::uint8_t* sampleArt(const PackArt& art, float u, float v)
{
    if (u < 0.0f || v < 0.0f || u >= 1.0f || v >= 1.0f)
        return nullptr;
    const int x = std::min(art.width - 1, static_cast<int>(u * static_cast<float>(art.width)));
    const int y = std::min(art.height - 1, static_cast<int>(v * static_cast<float>(art.height)));
    return &art.rgba[(static_cast<std::size_t>(y) * art.width + x) * 4];
}

// How large the art stands, as a share of the picture's width, and its centre's height, as a share
// of the picture's height, at time t in 0..1: it rises out of the dirt, grows past its size and
// settles in the sky.
void artPlacement(float t, float* size, float* centreY)
{
    const float rise = std::clamp(t / 0.45f, 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - rise) * (1.0f - rise);
    const float overshoot = 0.08f * std::sin(std::clamp((t - 0.45f) / 0.3f, 0.0f, 1.0f) * 3.14159265f);
    *size = 0.15f + 0.45f * eased + overshoot;
    *centreY = 0.75f - 0.5f * eased;
}

} // namespace

void drawPackIntroFrame(int index, int count, int width, int height, const PackArt& art,
                        std::vector<std::uint8_t>& rgba)
{
    drawIntroFrame(index, count, width, height, rgba);
    if (art.width <= 0 || art.height <= 0 || art.rgba.size() < static_cast<std::size_t>(art.width) * art.height * 4)
        return;
    const float time = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 1.0f;
    const float fade = std::clamp(std::min(time / 0.08f, (1.0f - time) / 0.08f), 0.0f, 1.0f);
    float size = 0.0f;
    float centreY = 0.0f;
    artPlacement(time, &size, &centreY);
    // The art keeps its own proportions: `size` is its width.
    const float across = size * static_cast<float>(width);
    const float down = across * static_cast<float>(art.height) / static_cast<float>(art.width);
    const float left = 0.5f * static_cast<float>(width) - 0.5f * across;
    const float top = centreY * static_cast<float>(height) - 0.5f * down;
    for (int y = std::max(0, static_cast<int>(top)); y < std::min(height, static_cast<int>(top + down) + 1); ++y)
    {
        for (int x = std::max(0, static_cast<int>(left)); x < std::min(width, static_cast<int>(left + across) + 1);
             ++x)
        {
            const std::uint8_t* source = sampleArt(art, (static_cast<float>(x) + 0.5f - left) / across,
                                                   (static_cast<float>(y) + 0.5f - top) / down);
            if (source == nullptr || source[3] == 0)
                continue;
            const float alpha = static_cast<float>(source[3]) / 255.0f;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int channel = 0; channel < 3; ++channel)
            {
                const float over = static_cast<float>(source[channel]) * fade;
                out[channel] = static_cast<std::uint8_t>(
                    std::lround(over * alpha + static_cast<float>(out[channel]) * (1.0f - alpha)));
            }
        }
    }
}

bool encodePackIntroMovie(const std::string& path, const MovieSettings& settings, const PackArt& art,
                          std::string* error)
{
    const double seconds = static_cast<double>(settings.frameCount) / settings.framesPerSecond;
    const int count = settings.frameCount;
    return encodeMovie(
        path, settings,
        [&](int index, std::vector<std::uint8_t>& rgba) {
            drawPackIntroFrame(index, count, settings.width, settings.height, art, rgba);
        },
        introSound(settings.sampleRate, seconds), error);
}

} // namespace DadezTools
