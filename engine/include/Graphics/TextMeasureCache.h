// Measures of strings kept with their text, so that centred and right-aligned strings drawn again
// frame after frame are measured once. An entry belongs to one state of one font (its measure
// stamp) and is redone when the font changes. Owned by one drawer (one sprite batch): not shared
// between threads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Math/Vector2.h"

namespace Orvel
{

class BitmapFont;

class TextMeasureCache
{
public:
    struct Line
    {
        std::string text;
        Vector2 size; // at scale 1
    };
    struct Entry
    {
        uint64_t fontStamp = 0;
        Vector2 size;            // the whole text at scale 1
        std::vector<Line> lines; // the text cut at each newline, each measured at scale 1
    };

    // The measure of the text in the font; valid until the next call.
    const Entry& measure(BitmapFont& font, const std::string& text);

    size_t size() const { return mEntries.size(); }
    void clear() { mEntries.clear(); }

    // Beyond this many texts the cache starts over (text that changes every frame, a counter say,
    // would otherwise grow it without end).
    static constexpr size_t kMaxEntries = 512;

private:
    std::unordered_map<std::string, Entry> mEntries;
};

} // namespace Orvel
