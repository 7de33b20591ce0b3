#pragma once
// The sponsor image store, as far as the promoter uses it: at most one sponsor image
// ("qlasponsorimg.jpg" or ".png" in the caches folder) with its address and id. A record with a new id
// and an address ending in jpg, jpeg or png downloads the image over the shared HTTP layer and writes it
// atomically; the store's view of the disk is fixed when it is made, until removeSponsor.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "plist/PropertyList.h"

namespace Services
{
class QLASponsor
{
public:
    static constexpr const char* kImageName = "qlasponsorimg";
    static constexpr const char* kDefaultsKey = "QLASponsorDefaultsKey";

    QLASponsor();

    // Downloads, keeps or clears, by the record's "content" (the address) and "id".
    void setSponsor(const std::optional<PlistValue>& record);
    void setSponsorWithURL(const std::optional<std::string>& url);
    void removeSponsor();
    // "jpg" for jpg and jpeg, "png" for png, compared without regard to case; nothing otherwise.
    static std::optional<std::string> normalizeImagePathExtension(const std::string& fileName);
    static std::optional<std::filesystem::path> existingSponsorImagePath();
    static std::filesystem::path sponsorImageDirectoryPath();

    bool sponsorImageExists() const { return mHasSponsor; }
    const std::filesystem::path& imagePath() const { return mCachedImagePath; }
    // The image file's bytes, or nothing.
    std::optional<std::string> image() const;
    uint64_t imageUUID() const { return mImageUUID; }
    const std::optional<std::string>& sourceImageURL() const { return mSourceImageURL; }
    // Downloads started (tests).
    int downloadsStarted() const { return mDownloadsStarted; }

private:
    bool mHasSponsor = false;
    std::optional<std::string> mSourceImageURL;
    uint64_t mImageUUID = 0;
    std::filesystem::path mCachedImagePath;
    int mDownloadsStarted = 0;
};
} // namespace Services
