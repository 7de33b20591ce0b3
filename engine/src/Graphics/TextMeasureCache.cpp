/*
 * Remembers the size of a text and of each of its lines, keyed by text alone; a changed font stamp
 * makes the entry be measured again in place.
 */
#include "Graphics/TextMeasureCache.h"

#include "Graphics/BitmapFont.h"
#include "Text/StringHelper.h"

namespace Orvel
{

const TextMeasureCache::Entry& TextMeasureCache::measure(BitmapFont& font, const std::string& text)
{
    auto found = mEntries.find(text);
    if (found != mEntries.end() && found->second.fontStamp == font.getMeasureStamp())
        return found->second;
    if (found == mEntries.end())
    {
        // Clearing bounds the memory but ends references returned earlier.
        if (mEntries.size() >= kMaxEntries)
            mEntries.clear();
        found = mEntries.emplace(text, Entry()).first;
    }
    Entry& entry = found->second;
    entry.fontStamp = font.getMeasureStamp();
    entry.size = font.measureString(text, 1.0f);
    entry.lines.clear();
    for (std::string& piece : StringHelper::split(text, '\n'))
    {
        // Measured before the move empties the piece.
        const Vector2 size = font.measureString(piece, 1.0f);
        entry.lines.push_back(Line{std::move(piece), size});
    }
    return entry;
}

} // namespace Orvel
