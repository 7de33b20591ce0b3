#pragma once
// One entry of an asset catalogue: a single file or a zip archive of the asset service, with its
// version, sizes and, for integrity, the SHA-256 of the file as the service lists it.

#include <cstdint>
#include <string>

#include "plist/PropertyList.h"

namespace Services
{
enum QLAAssetDeploymentType : int32_t
{
    AssetTypeEmbedded = 0,
    AssetTypeRequired = 1,
    AssetTypeOptional = 2,
    AssetTypePremium = 3,
};

inline constexpr const char* kUndefinedAssetType = "QLA_undefined";

struct QLAAsset
{
    std::string assetName;
    std::string assetFileName;
    int32_t deploymentType = AssetTypeRequired;
    std::string userAssetType;
    std::string assetVersion;
    std::string assetLocale;
    std::string assetQuality;
    bool isArchive = false;
    bool doExtractToSubdirectory = false;
    bool isCompoundAsset = false;
    bool isInstalled = false;
    bool isVerified = false;
    uint32_t fileSizeCompressed = 0;
    uint32_t fileSizeUncompressed = 0;
    // 64 lower-case hexadecimal digits; empty when the service lists none.
    std::string sha256;

    // For the log: one field a line, booleans as YES/NO.
    std::string description() const;
    // The entry in the local catalogue file's form, and back (missing keys give nothing, 0, false).
    PlistValue toDictionary() const;
    static QLAAsset fromDictionary(const PlistValue& dictionary);
};

// The leading decimal number of a version text ("1.10" reads 1.1, "2.0.1" reads 2.0); 0 without one.
float versionNumber(const std::string& version);
// Truth of a catalogue member: true, a non-zero number, or text starting with Y, T or 1-9.
bool truthOfText(const std::string& text);
// An asset file name stays inside its home folder: not empty, relative, no ".", ".." or empty part, no
// part longer than 255 bytes and no more than 1024 bytes in all (links are checked on the disk, see
// DownloadFolder.h).
bool isSafeRelativeFileName(const std::string& name);
} // namespace Services
