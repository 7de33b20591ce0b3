#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace Orvel
{

// The process-wide description of the device: texture size limit, tablet or phone, speed and memory
// classes, content scale, and the device-variant file-name tags ("-HD", "-Tab", "-TabHD") with the
// order in which they are tried here. The platform shell fills the members once at start-up and then
// calls FileManager::updatePlatformTags(); everybody else only reads them.
class PlatformManager
{
public:
    // Indices into PlatformStrings.
    enum PlatformStringNames
    {
        PSN_NONE = 0,
        PSN_HD = 1,
        PSN_TAB = 2,
        PSN_TABHD = 3,
        PSN_COUNT = 4
    };

    // Values of mMaxTextureSize, mDeviceType, mPerformanceLevel and mMemoryClass. Each is a distinct
    // single bit, so mPlatformFlags holds all four at once.
    enum PerformanceLevel
    {
        PL_1 = 1,
        PL_4 = 4,
        PL_8 = 8,
        PL_16 = 16,
        PL_32 = 32
    };
    enum MemoryClass
    {
        MC_64 = 64,
        MC_128 = 128,
        MC_256 = 256,
        MC_1024 = 1024
    };
    enum TextureSize
    {
        TS_2048 = 2048,
        TS_4096 = 4096
    };
    enum DeviceType
    {
        DT_PHONE = 8192,
        DT_TABLET = 16384
    };

    static const char* const PlatformStrings[PSN_COUNT];

    static PlatformManager* getInstancePtr();

    // The tags in the order a file's variants are tried on this device; the plain name (empty tag)
    // always comes last.
    std::list<std::string> getPrioritizedPlatformTags() const;

    // The name without its device-variant tag (the name the caller asked for).
    std::string stripPlatformSpecificFilename(const std::string& name) const;

    // The name with the tag at tagIndex of PlatformStrings inserted before its last ".".
    std::string appendSpecificPlatformTagToFilename(const std::string& name, int tagIndex) const;

    // True when the name's extension (from its last ".", case-sensitive) is never tagged.
    bool extensionShouldBeIgnored(const std::string& name) const;

    // Inserts a tag before the last "." of a name (at its end when it has none).
    static std::string tagFilename(const std::string& name, const std::string& tag);

    std::set<std::string> mIgnoredExtensions;
    int32_t mIsSimulator = 0;
    int32_t mMaxTextureSize = TS_2048;
    int32_t mDeviceType = DT_PHONE;
    int32_t mPerformanceLevel = PL_1;
    int32_t mMemoryClass = MC_64;
    float mContentScale = 1.0f;
    int32_t mPlatformFlags = 0;
    int32_t mMaxTagLength = 0;
    bool mIsIPod = false;

    // Restores the values a fresh description holds (for hosts and tests that describe another device).
    void resetToDefaults();

private:
    PlatformManager();
};

} // namespace Orvel
