// Feeds level-file text to a pipe: the first byte picks the kind and options, the rest is split at
// line ends into "PathPoints", "SegmentedCorners" and "Smooth_SegmentsPerCurve", and the pipe is
// built from them (outline, pictures, strip) as a level load does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "FuzzQuiet.h"
#include "Objects/Pipe.h"
#include "Text/StringHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzzQuiet(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> parts = Orvel::StringHelper::split(text, '\n');
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };

    Dadez::Pipe pipe(Orvel::Vector2(1.0f, 2.0f), float(options % 7) * 0.5f, Orvel::Vector2(0.8f, 0.8f));
    if (options & 0x80)
        pipe.addShape({{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}});
    Orvel::PropertyList style;
    style.setValueForKey("PipeType", std::string(options & 1 ? "smooth" : "segmented"));
    style.setValueForKey("GenerateCollision", (options & 2) ? 0 : 1);
    style.setValueForKey("SegmentedSpritesAddEndcaps", (options & 4) ? 1 : 0);
    style.setValueForKey("SegmentedSprite_EndSegmentMinDistance", float((options >> 3) & 3));
    style.setValueForKey("SegmentedCorners", part(1));
    style.setValueForKey("Smooth_SegmentsPerCurve", part(2));
    pipe.setProperties(style);
    Orvel::PropertyList level;
    level.setValueForKey("PathPoints", part(0));
    pipe.setProperties(level);
    pipe.update(1.0f / 60.0f);
    return 0;
}
