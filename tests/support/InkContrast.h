// How well a text reads against what lies behind it, from two frames drawn with and without the
// text: the pixels the text changes are its ink, and each one's contrast ratio (relative luminance,
// (lighter + 0.05) / (darker + 0.05)) is taken against the same pixel without the text. The reading
// is the ratio that the best inked share of them reaches: the rest are the glyphs' soft edges,
// which blend into the background.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/FrameCapture.h"

namespace TestSupport
{

// 4.5 : 1, the least contrast of body text that reads.
inline constexpr double kReadableContrast = 4.5;

inline double relativeLuminance(const Dadez::Rgba8& p)
{
    const auto linear = [](int channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

inline double contrastRatio(const Dadez::Rgba8& a, const Dadez::Rgba8& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A box of a frame in its pixels, x and y from the top left, the far edges excluded.
struct PixelBox
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool overlaps(const PixelBox& other) const
    {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
};

struct InkReading
{
    double contrast = 0.0; // reached by the best inked share of the text's pixels
    int pixels = 0;        // pixels the text changes
};

// The share of a text's inked pixels whose contrast counts: the strongest fifth.
inline constexpr double kInkedShare = 0.2;

inline InkReading readInk(const FrameCapture& with, const FrameCapture& without, PixelBox box)
{
    box.x0 = std::max(0, box.x0);
    box.y0 = std::max(0, box.y0);
    box.x1 = std::min(with.width(), box.x1);
    box.y1 = std::min(with.height(), box.y1);
    std::vector<double> ratios;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            if (!(with.pixel(x, y) == without.pixel(x, y)))
                ratios.push_back(contrastRatio(with.pixel(x, y), without.pixel(x, y)));
    InkReading reading;
    reading.pixels = static_cast<int>(ratios.size());
    if (ratios.empty())
        return reading;
    std::sort(ratios.begin(), ratios.end(), std::greater<double>());
    reading.contrast
        = ratios[std::min(ratios.size() - 1, static_cast<size_t>(kInkedShare * static_cast<double>(ratios.size())))];
    return reading;
}

} // namespace TestSupport
