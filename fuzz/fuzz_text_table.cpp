// Reads the input as a localised-text table and as a subtitle table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzQuiet.h"
#include "Text/TextManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Orvel::TextManager;
    const auto* text = reinterpret_cast<const char*>(data);
    // The low bit of the first byte chooses between a list with French and an empty one, and that
    // byte is still parsed as text: "A" (0x41) gives French, "B" (0x42) the empty list. The size
    // test comes first, so empty input never reads data[0].
    const std::vector<Orvel::Language> languages
        = size > 0 && (data[0] & 1) ? std::vector<Orvel::Language>{Orvel::FRENCH_NTSC} : std::vector<Orvel::Language>{};
    TextManager::parseScriptTable(text, size, languages);
    TextManager::parseSubtitleTable(text, size, languages);
    TextManager::getString("PLAY");
    TextManager::getSubtitle("vo_01");
    // The tables and the current language are static, so they are reset here to keep one input
    // from affecting the next.
    TextManager::mDictionary.clear();
    TextManager::mSubtitles.clear();
    TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    return 0;
}
