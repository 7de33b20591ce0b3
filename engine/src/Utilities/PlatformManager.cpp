/*
 * Holds the device's properties and maps between plain file names and names that carry a platform
 * tag such as "-HD". The platform flags decide which tags apply and in what order. One shared
 * instance starts with phone defaults, and code that detects the device is expected to overwrite
 * its fields.
 */
#include "Utilities/PlatformManager.h"

#include <algorithm>
#include <cstring>

namespace Orvel
{

const char* const PlatformManager::PlatformStrings[PSN_COUNT] = {"", "-HD", "-Tab", "-TabHD"};

namespace
{
constexpr int32_t kTabletBit = 0x4000;
constexpr int32_t kTexture4096Bit = 0x1000;
} // namespace

PlatformManager* PlatformManager::getInstancePtr()
{
    // Initialised once even if two threads arrive together, and never deleted, so the pointer
    // stays valid until the process ends.
    static PlatformManager* instance = new PlatformManager();
    return instance;
}

PlatformManager::PlatformManager()
{
    resetToDefaults();
}

void PlatformManager::resetToDefaults()
{
    mIgnoredExtensions = {".wav"};
    mIsSimulator = 0;
    mMaxTextureSize = TS_2048;
    mDeviceType = DT_PHONE;
    mPerformanceLevel = PL_1;
    mMemoryClass = MC_64;
    mContentScale = 1.0f;
    mPlatformFlags = 0;
    mIsIPod = false;
    // Measured from the table, so a longer tag widens the search in stripPlatformSpecificFilename
    // by itself. The longest now is "-TabHD", 6 characters.
    mMaxTagLength = 0;
    for (const char* tag : PlatformStrings)
        mMaxTagLength = std::max<int32_t>(mMaxTagLength, static_cast<int32_t>(std::strlen(tag)));
}

// Builds the list from most to least specific: a tablet with big textures gets -TabHD, -Tab, -HD
// and then the PSN_NONE entry, while a phone with big textures gets -HD and PSN_NONE.
std::list<std::string> PlatformManager::getPrioritizedPlatformTags() const
{
    std::list<std::string> tags;
    const bool tablet = (mPlatformFlags & kTabletBit) != 0;
    const bool bigTextures = (mPlatformFlags & kTexture4096Bit) != 0;
    if (tablet)
    {
        if (bigTextures)
            tags.push_back(PlatformStrings[PSN_TABHD]);
        tags.push_back(PlatformStrings[PSN_TAB]);
    }
    if (tablet || bigTextures)
        tags.push_back(PlatformStrings[PSN_HD]);
    tags.push_back(PlatformStrings[PSN_NONE]);
    return tags;
}

std::string PlatformManager::stripPlatformSpecificFilename(const std::string& name) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    const std::string extension = name.substr(dot);
    // Only the end of the name is searched, so a tag earlier in the path is left alone. For
    // "button-TabHD.png" the dot is at 12 and the window is 7, so the search starts at 5, finds
    // "-Tab" at 6 and gives "button.png".
    const size_t window = static_cast<size_t>(mMaxTagLength) + 1;
    const size_t searchFrom = dot > window ? dot - window : 0;
    for (int index = PSN_HD; index < PSN_COUNT; ++index)
    {
        const size_t found = name.find(PlatformStrings[index], searchFrom);
        if (found != std::string::npos)
            return name.substr(0, found) + extension;
    }
    return name;
}

std::string PlatformManager::tagFilename(const std::string& name, const std::string& tag)
{
    if (tag.empty())
        return name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + tag;
    // The tag goes before the last dot: "ui/button.png" with "-HD" becomes "ui/button-HD.png".
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::string PlatformManager::appendSpecificPlatformTagToFilename(const std::string& name, int tagIndex) const
{
    if (tagIndex < 0 || tagIndex >= PSN_COUNT)
        return name;
    return tagFilename(name, PlatformStrings[tagIndex]);
}

bool PlatformManager::extensionShouldBeIgnored(const std::string& name) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The dot is part of the key, so entries in mIgnoredExtensions must include it.
    return mIgnoredExtensions.count(name.substr(dot)) != 0;
}

} // namespace Orvel
