/*
 * Computes the intro's pictures and sound from formulas alone, then hands both to the encoder.
 * Each picture depends only on its index and the count, so pictures can be drawn in any order;
 * nothing is kept between calls. A pixel becomes a point measured in picture heights, and the
 * path, surface and pebble functions decide its colour there. Sound and picture share no clock,
 * only matching fractions of the whole length, so a timing changed in one must be changed in the
 * other.
 */
#include "IntroMovie.h"

#include <algorithm>
#include <cmath>

namespace DadezTools
{

namespace
{

// Channels run from 0 to 1, so mixing and fading are plain multiplications; they become bytes only
// when a pixel is written.
struct Colour
{
    float r, g, b;
};

constexpr Colour kSkyTop {0xd4 / 255.0f, 0xf1 / 255.0f, 0xff / 255.0f};
constexpr Colour kSkyLow {0x7c / 255.0f, 0xc3 / 255.0f, 0xe8 / 255.0f};
constexpr Colour kDirt {0xa0 / 255.0f, 0x78 / 255.0f, 0x45 / 255.0f};
constexpr Colour kDirtDark {0x6e / 255.0f, 0x45 / 255.0f, 0x26 / 255.0f};
constexpr Colour kOutline {0x2b / 255.0f, 0x23 / 255.0f, 0x40 / 255.0f};
constexpr Colour kTunnel {0x6c / 255.0f, 0x6a / 255.0f, 0x8c / 255.0f};
constexpr Colour kWater {0x3f / 255.0f, 0x9f / 255.0f, 0xe0 / 255.0f};
constexpr Colour kFoam {0xd4 / 255.0f, 0xf1 / 255.0f, 0xff / 255.0f};
constexpr Colour kFriend {0xff / 255.0f, 0xcf / 255.0f, 0x3f / 255.0f};
constexpr Colour kCheek {0xd9 / 255.0f, 0x8a / 255.0f, 0x5c / 255.0f};

constexpr double kPi = 3.14159265358979323846;

Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The tunnel's path in units of the picture's height (x may run to width / height).
struct Point
{
    float x, y;
};

Point pathAt(float t, float widthRatio)
{
    // From the surface at the left down in two bends to the bottom right.
    const float x = (0.12f + 0.76f * t) * widthRatio;
    // The sine is zero at both ends, so the path runs from height 0.34 to 0.82; at t = 0.25 it
    // adds its full 0.09, giving 0.55.
    const float y = 0.34f + 0.48f * t + 0.09f * std::sin(t * 2.0f * static_cast<float>(kPi));
    return {x, y};
}

// Samples 49 points between the start and upTo and keeps the nearest, so the result is
// approximate. The t of that sample goes to along, which may be null. With upTo at 0 all samples
// fall on the start point, so the distance is still finite and callers must test for an uncarved
// tunnel themselves.
float distanceToPath(Point p, float upTo, float widthRatio, float* along)
{
    float best = 1e9f;
    constexpr int kSteps = 48;
    for (int i = 0; i <= kSteps; ++i)
    {
        const float t = upTo * static_cast<float>(i) / kSteps;
        const Point q = pathAt(t, widthRatio);
        const float d = std::hypot(p.x - q.x, p.y - q.y);
        if (d < best)
        {
            best = d;
            if (along != nullptr)
                *along = t;
        }
    }
    return best;
}

float surfaceAt(float x)
{
    return 0.34f + 0.025f * std::sin(x * 9.0f) + 0.012f * std::sin(x * 23.0f + 1.0f);
}

// Pebbles in the dirt: a fixed scatter of small dark rounds.
bool inPebble(Point p)
{
    // Restarting from the same seed on each call keeps the pebbles still from pixel to pixel and
    // picture to picture. Changing the seed, or the order of the two draws per pebble, moves them
    // all.
    std::uint32_t seed = 12345u;
    for (int i = 0; i < 40; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float px = static_cast<float>(seed >> 8 & 0xffff) / 65535.0f * 1.9f;
        seed = seed * 1664525u + 1013904223u;
        const float py = 0.42f + static_cast<float>(seed >> 8 & 0xffff) / 65535.0f * 0.56f;
        const float radius = 0.012f + 0.01f * static_cast<float>(i % 3);
        if (std::hypot(p.x - px, p.y - py) < radius)
            return true;
    }
    return false;
}

} // namespace

void drawIntroFrame(int index, int count, int width, int height, std::vector<std::uint8_t>& rgba)
{
    const float time = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 1.0f;
    const float widthRatio = static_cast<float>(width) / static_cast<float>(height);
    // Carving ends at 0.6 of the movie, while water starts at 0.3 and arrives at 0.8, so it never
    // overtakes the digging: at time 0.45 carved is 0.75 and water 0.3.
    const float carved = std::clamp(time / 0.6f, 0.0f, 1.0f);
    const float water = std::clamp((time - 0.3f) / 0.5f, 0.0f, 1.0f);
    // Fades in over the first 8% and out over the last 8%; the first and last pictures are fully
    // black.
    const float fade = std::clamp(std::min(time / 0.08f, (1.0f - time) / 0.08f), 0.0f, 1.0f);
    const Point friendAt = pathAt(1.0f, widthRatio);
    const float bob = 0.01f * std::sin(time * 18.0f);
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Point p {(static_cast<float>(x) + 0.5f) / static_cast<float>(height),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
            // Layers are painted back to front, each overwriting c: ground, tunnel, water, then
            // the friend. Their order decides what covers what.
            Colour c;
            const float surface = surfaceAt(p.x);
            if (p.y < surface - 0.006f)
                c = mix(kSkyTop, kSkyLow, std::clamp(p.y / surface, 0.0f, 1.0f));
            else if (p.y < surface + 0.006f)
                c = kOutline;
            else
                c = inPebble(p) ? kDirtDark : kDirt;
            float along = 0.0f;
            const float tunnel = distanceToPath(p, carved, widthRatio, &along);
            if (tunnel < 0.05f && carved > 0.0f)
                c = tunnel > 0.042f ? kOutline : kTunnel;
            // Water is narrower than the tunnel's 0.042 inner radius, leaving a strip of bare
            // tunnel along each side.
            if (tunnel < 0.034f && along <= water && water > 0.0f)
            {
                // Subtracting time moves the crests towards larger along, so the foam runs
                // downstream.
                const float ripple = std::sin((along * 40.0f - time * 30.0f)) * 0.5f + 0.5f;
                c = mix(kWater, kFoam, ripple > 0.85f ? 0.6f : 0.0f);
            }
            const float friendDistance = std::hypot(p.x - friendAt.x, p.y - (friendAt.y + bob - 0.02f));
            if (friendDistance < 0.07f)
                c = friendDistance > 0.062f ? kOutline : kFriend;
            if (friendDistance < 0.07f && std::hypot(p.x - (friendAt.x + 0.03f), p.y - (friendAt.y + bob)) < 0.012f)
                c = kCheek;
            if (std::hypot(p.x - (friendAt.x - 0.02f), p.y - (friendAt.y + bob - 0.04f)) < 0.009f)
                c = kOutline;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = static_cast<std::uint8_t>(std::lround(c.r * fade * 255.0f));
            out[1] = static_cast<std::uint8_t>(std::lround(c.g * fade * 255.0f));
            out[2] = static_cast<std::uint8_t>(std::lround(c.b * fade * 255.0f));
            out[3] = 255;
        }
    }
}

std::vector<std::int16_t> introSound(int sampleRate, double seconds)
{
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate);
    std::vector<std::int16_t> out(frames * 2);
    std::uint32_t noise = 99991u;
    float crunch = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double part = seconds > 0.0 ? t / seconds : 0.0;
        // The digging: filtered noise in short grains while the tunnel is carved.
        noise = noise * 1664525u + 1013904223u;
        // The shift leaves 23 bits, which the division maps to the range from -1 up to just below
        // 1.
        const float white = static_cast<float>(noise >> 9) / 4194304.0f - 1.0f;
        // A one-pole low-pass: each sample moves 8% of the way to the new noise value, which dulls
        // the hiss.
        crunch += 0.08f * (white - crunch);
        // The squared sine peaks seven times a second, and grains stop at 0.6, when the carving is
        // complete.
        const double grain = part < 0.6 ? std::pow(std::sin(t * kPi * 7.0), 2.0) : 0.0;
        double sample = 0.9 * crunch * grain;
        // The arrival: a rising three-note chime.
        for (int note = 0; note < 3; ++note)
        {
            // Notes start at 0.78, 0.83 and 0.88 of the length, around the water's arrival at 0.8;
            // in a 10 second track that is 7.8, 8.3 and 8.8 seconds.
            const double start = seconds * (0.78 + 0.05 * note);
            if (t < start)
                continue;
            const double age = t - start;
            const double pitch = 660.0 * std::pow(1.26, note);
            sample += 0.22 * std::exp(-age * 4.0) * std::sin(2.0 * kPi * pitch * age);
        }
        const double fadeOut = std::clamp((seconds - t) / 0.1, 0.0, 1.0);
        // Clamping comes before scaling, so the sum of crunch and notes cannot overflow 16 bits.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample * fadeOut, -1.0, 1.0) * 32000.0));
        out[i * 2] = value;
        out[i * 2 + 1] = value;
    }
    return out;
}

bool encodeIntroMovie(const std::string& path, const MovieSettings& settings, std::string* error)
{
    // Deriving the length from the frame count keeps sound and picture equally long: 90 frames at
    // 30 per second give 3 seconds. The frame rate must be above zero.
    const double seconds = static_cast<double>(settings.frameCount) / settings.framesPerSecond;
    const int count = settings.frameCount;
    return encodeMovie(
        path, settings,
        [&](int index, std::vector<std::uint8_t>& rgba) {
            drawIntroFrame(index, count, settings.width, settings.height, rgba);
        },
        introSound(settings.sampleRate, seconds), error);
}

} // namespace DadezTools
