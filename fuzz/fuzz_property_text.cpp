// Feeds arbitrary text (as it arrives from data files) through the property readers, the colour
// parsers and the string helpers that take text from content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"
#include "Math/Color.h"
#include "Text/StringHelper.h"
#include "Text/UTF8Helper.h"

// One text goes through each reader in turn, with results discarded, so only a crash or a
// sanitizer report counts as failure. The closing loop works on the raw bytes instead.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Orvel::Property property(text);
    (void)property.asBool();
    (void)property.asInt();
    (void)property.asFloat();
    (void)property.asVector2();
    (void)property.asRect();
    (void)property.asColor();
    (void)Orvel::Color::parseColorFromString(text);
    (void)Orvel::Color::parseColorFromStringRGBA(text);

    Orvel::PropertyList values;
    // The input is both the format and the value stored under "s", so the text filled in may
    // itself look like a format.
    values.setValueForKey("s", property);
    values.setValueForKey("d", 12);
    (void)Orvel::StringHelper::formatString(text, values);
    (void)Orvel::StringHelper::split(text, ';');
    (void)Orvel::StringHelper::removeLastPathComponent(text);
    (void)Orvel::StringHelper::appendPath(text, text);
    (void)Orvel::StringHelper::cleanLineEnding(text);
    if (!text.empty())
    {
        (void)Orvel::StringHelper::dirname(text);
        (void)Orvel::StringHelper::basename(text);
    }

    for (size_t i = 0; i < size;)
    {
        const int count = Orvel::UTF8Helper::getNumCodeBytes(data[i]);
        // Decodes only when the whole sequence fits: a count of 3 at i = 4 in a 6-byte input gives
        // 7 > 6, so one byte is skipped. A zero count must also step by one, or the loop would
        // never end.
        if (count == 0 || i + static_cast<size_t>(count) > size)
        {
            ++i;
            continue;
        }
        (void)Orvel::UTF8Helper::decimalForUTF8Bytes(data + i, count);
        i += static_cast<size_t>(count);
    }
    return 0;
}
