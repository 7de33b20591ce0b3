#pragma once
// The device description the referral store's configuration request carries. The platform tells the
// store what it knows (model, languages, screen) once at start-up through setPlatformFacts; a new
// description is made from those facts at every call of deviceInfo.

#include <string>

namespace Services
{
struct QLNReferralStoreDeviceInfo
{
    // What the platform reports.
    struct PlatformFacts
    {
        std::string model = "Desktop";
        std::string preferredLanguage = "en";
        std::string countryCode = "US";
        // The main screen's scale; a ratio of 2 only when it is exactly 2 and the screen has a
        // display link.
        float screenScale = 1.0f;
        bool hasDisplayLink = true;
        float screenWidth = 320.0f;
        float screenHeight = 480.0f;
        std::string systemName = "Linux";
        std::string systemVersion;
    };

    std::string deviceType;
    std::string language;
    int pixelDensityRatio = 1;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    std::string systemName;
    std::string systemVersion;
    std::string userId;
    std::string countryCode;

    static QLNReferralStoreDeviceInfo deviceInfo();
    static void setPlatformFacts(const PlatformFacts& facts);
    static PlatformFacts platformFacts();
};
} // namespace Services
