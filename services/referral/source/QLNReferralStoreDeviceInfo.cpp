/*
 * Keeps one copy of the platform's facts behind a mutex and makes device descriptions from it.
 * deviceInfo works on a snapshot taken through platformFacts, so a description never mixes two
 * sets of facts even when setPlatformFacts runs at the same time.
 */
#include "referral/source/QLNReferralStoreDeviceInfo.h"

#include <mutex>

namespace Services
{
namespace
{
std::mutex& factsMutex()
{
    static std::mutex mutex;
    return mutex;
}

QLNReferralStoreDeviceInfo::PlatformFacts& storedFacts()
{
    static QLNReferralStoreDeviceInfo::PlatformFacts facts;
    return facts;
}
} // namespace

void QLNReferralStoreDeviceInfo::setPlatformFacts(const PlatformFacts& facts)
{
    std::lock_guard lock(factsMutex());
    storedFacts() = facts;
}

QLNReferralStoreDeviceInfo::PlatformFacts QLNReferralStoreDeviceInfo::platformFacts()
{
    std::lock_guard lock(factsMutex());
    return storedFacts();
}

QLNReferralStoreDeviceInfo QLNReferralStoreDeviceInfo::deviceInfo()
{
    const PlatformFacts facts = platformFacts();
    QLNReferralStoreDeviceInfo info;
    info.deviceType = facts.model;
    // The preferred language en and the country US give en-US.
    info.language = facts.preferredLanguage + "-" + facts.countryCode;
    info.pixelDensityRatio = facts.hasDisplayLink && facts.screenScale == 2.0f ? 2 : 1;
    info.viewWidth = facts.screenWidth;
    info.viewHeight = facts.screenHeight;
    info.systemName = facts.systemName;
    info.systemVersion = facts.systemVersion;
    return info;
}
} // namespace Services
