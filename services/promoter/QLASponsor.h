#pragma once
// The sponsor image store: at most one sponsor image on the device ("qlasponsorimg.jpg" or ".png" in
// the caches folder), with the address it came from and the sponsor's id. A sponsor record with a new
// id starts a download that replaces the file on disk; the store's own view (imagePath, image) stays
// what it found when it was made, so a new image shows from the next launch on.
//
// The record of the current address and id is kept in a small property-list file (the user-default
// entry "QLASponsorDefaultsKey"). Downloaded bytes become the file only when they are one whole PNG
// or JPEG image of an accepted size; reading the image checks it again and skips a damaged file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/HttpClient.h"
#include "plist/PropertyList.h"
#include "promoter/QLAFileDownload.h"

namespace Services
{
// A sponsor record as the promoter backend sends it: "content" the image address, "id" the sponsor.
struct SponsorRecord
{
    std::string content;
    uint64_t id = 0;

    // The record of a property-list map; a missing "content" reads as empty and a missing "id" as 0.
    static SponsorRecord fromPlist(const PlistValue& map);
};

// A decoded sponsor image: RGBA pixels, rows top-down.
struct SponsorImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;
};

class QLASponsor
{
public:
    static constexpr const char* kImageBaseName = "qlasponsorimg";
    static constexpr const char* kDefaultsKey = "QLASponsorDefaultsKey";
    static constexpr const char* kSourceURLKey = "QLASponsorInfoKey_SourceURL";
    static constexpr const char* kUUIDKey = "QLASponsorInfoKey_UUID";
    static constexpr const char* kDefaultsFileName = "sponsorDefaults.plist";

    // `cachesFolder` holds the image (made with its parents when missing); the user-default record
    // lives in `defaultsFolder`/sponsorDefaults.plist. Finds the image file and the stored record.
    QLASponsor(std::filesystem::path cachesFolder, std::filesystem::path defaultsFolder, HttpSettings http = {});
    ~QLASponsor();
    QLASponsor(const QLASponsor&) = delete;
    QLASponsor& operator=(const QLASponsor&) = delete;

    // Nothing for no record; the same id changes nothing; a new id with an unusable address clears
    // the store, with a usable one takes over the id and address and downloads the image.
    void setSponsor(const std::optional<SponsorRecord>& record);
    // Starts the download of the image at the address (an empty address clears the store).
    void setSponsorWithURL(const std::string& url);
    // "jpg" for jpg/jpeg, "png" for png (any letter case); empty for anything else.
    static std::string normalizeImagePathExtension(const std::string& fileName);
    // Deletes the image and forgets the sponsor (only when the store held an image).
    void removeSponsor();
    // The first entry of the caches folder, in listing order, named "qlasponsorimg" with any
    // extension; empty when there is none.
    std::filesystem::path existingSponsorImagePath() const;
    const std::filesystem::path& sponsorImageDirectoryPath() const { return mCachesFolder; }

    bool sponsorImageExists() const { return mHasSponsor; }
    const std::filesystem::path& imagePath() const { return mCachedImagePath; }
    // The image found at imagePath when the store was made, decoded; nothing (logged) when it was
    // missing, too large or damaged.
    std::optional<SponsorImage> image() const;
    // The same image's file bytes, undecoded (a view draws them itself); nothing without an image.
    std::optional<std::string> imageBytes() const;

    const std::string& sourceImageURL() const { return mSourceImageURL; }
    uint64_t imageUUID() const { return mImageUUID; }

    // The user-default record: read (nothing when absent or unreadable), write the current address
    // and id, delete.
    std::optional<PlistValue> sponsorInfo() const;
    void persistSponsorInfo();
    void removeSponsorInfo();

    // A download under way (tests wait for it to end).
    bool downloading() const;
    // Told when a download ends (tests); whether a file was written.
    void setDownloadFinished(QLAFileDownload::Finished finished) { mDownloadFinished = std::move(finished); }

private:
    static bool isUsableURL(const std::string& url);
    std::filesystem::path _defaultsPath() const;
    bool _readFoundImage();

    bool mHasSponsor = false;
    std::string mSourceImageURL;
    uint64_t mImageUUID = 0;
    std::filesystem::path mCachedImagePath;
    // The bytes of the image file found when the store was made (at most kMaxImageBytes).
    std::string mFoundImageBytes;
    std::filesystem::path mCachesFolder;
    std::filesystem::path mDefaultsFolder;
    HttpClient mClient;
    std::unique_ptr<QLAFileDownload> mDownload;
    QLAFileDownload::Finished mDownloadFinished;
};
} // namespace Services
