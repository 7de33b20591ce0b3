// Where a star seed's creature is drawn in a frame: the pixels that change when its creature sprite
// is hidden, in a box around the star. Its top and bottom rows, its middle column, and where the
// pixels of its belly (by a colour test the caller names) lie. The creature's pictures have their
// belly below the middle and, for the wompel, two pointed ears above the head.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "support/FrameCapture.h"

namespace FlowTest
{

struct CreatureShape
{
    int top = 0;
    int bottom = -1;
    float middleX = 0.0f;
    float bellyY = 0.0f;
    int bellyPixels = 0;
    std::vector<std::pair<int, int>> pixels;

    template <typename BellyTest>
    static CreatureShape between(const TestSupport::FrameCapture& with, const TestSupport::FrameCapture& without,
                                 int x0, int y0, int x1, int y1, BellyTest isBelly)
    {
        CreatureShape shape;
        shape.top = y1;
        float sumX = 0.0f;
        float sumBellyY = 0.0f;
        for (int y = std::max(0, y0); y < std::min(with.height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(with.width(), x1); ++x)
            {
                const Dadez::Rgba8 seen = with.pixel(x, y);
                if (seen == without.pixel(x, y))
                    continue;
                shape.pixels.emplace_back(x, y);
                shape.top = std::min(shape.top, y);
                shape.bottom = std::max(shape.bottom, y);
                sumX += static_cast<float>(x);
                if (isBelly(seen))
                {
                    ++shape.bellyPixels;
                    sumBellyY += static_cast<float>(y);
                }
            }
        if (!shape.pixels.empty())
            shape.middleX = sumX / static_cast<float>(shape.pixels.size());
        if (shape.bellyPixels > 0)
            shape.bellyY = sumBellyY / static_cast<float>(shape.bellyPixels);
        return shape;
    }

    int height() const { return bottom - top + 1; }
    float middleY() const { return 0.5f * static_cast<float>(top + bottom); }

    // Of the creature's pixels in its rows [first, last], the share within `reach` pixels of its
    // middle column.
    double middleShareOfRows(int first, int last, float reach) const
    {
        int inRows = 0;
        int inMiddle = 0;
        for (const auto& [x, y] : pixels)
        {
            if (y < first || y > last)
                continue;
            ++inRows;
            inMiddle += std::fabs(static_cast<float>(x) - middleX) < reach ? 1 : 0;
        }
        return inRows > 0 ? double(inMiddle) / double(inRows) : 0.0;
    }
};

} // namespace FlowTest
