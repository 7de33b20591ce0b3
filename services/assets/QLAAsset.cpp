/*
 * Turns catalogue entries into property list dictionaries and back, and holds the text rules for
 * versions, truth values and file names. The reading helpers answer a missing key or an unsuitable
 * type with an empty text, 0 or false, so fromDictionary has no failure to report. toDictionary
 * and fromDictionary must use the same keys, or a field is lost when an entry is stored and read
 * again.
 */
#include "assets/QLAAsset.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "assets/DownloadFolder.h"

namespace Services
{
namespace
{
const char* yesNo(bool flag)
{
    return flag ? "YES" : "NO";
}

std::string deploymentTypeName(int32_t type)
{
    switch (type)
    {
    case AssetTypeEmbedded: return "AssetTypeEmbedded";
    case AssetTypeRequired: return "AssetTypeRequired";
    case AssetTypeOptional: return "AssetTypeOptional";
    case AssetTypePremium: return "AssetTypePremium";
    // An entry can carry a number outside the enum, because fromDictionary casts whatever it
    // reads; the log then shows that number.
    default: return "Invalid QLAAssetDeploymentType: " + std::to_string(type);
    }
}

std::string textOf(const PlistValue& dictionary, const char* key)
{
    const PlistValue* value = dictionary.find(key);
    return value != nullptr && value->is(PlistValue::Type::String) ? value->text() : std::string();
}

int64_t integerOf(const PlistValue& dictionary, const char* key)
{
    const PlistValue* value = dictionary.find(key);
    if (value == nullptr)
        return 0;
    if (value->is(PlistValue::Type::Integer))
        return value->integerValue();
    // A real loses its fraction: 2.9 reads 2 and -2.9 reads -2.
    if (value->is(PlistValue::Type::Real))
        return static_cast<int64_t>(value->realValue());
    return 0;
}

uint32_t sizeOf(const PlistValue& dictionary, const char* key)
{
    const int64_t value = integerOf(dictionary, key);
    // A size that doesn't fit 32 bits gives 0 rather than wrapping round: 4294967297 would
    // otherwise read as 1.
    return value < 0 || value > int64_t(UINT32_MAX) ? 0u : static_cast<uint32_t>(value);
}

bool flagOf(const PlistValue& dictionary, const char* key)
{
    const PlistValue* value = dictionary.find(key);
    if (value == nullptr)
        return false;
    if (value->is(PlistValue::Type::Boolean))
        return value->booleanValue();
    if (value->is(PlistValue::Type::Integer))
        return value->integerValue() != 0;
    // Text is accepted too, so "YES" reads true and "0" reads false.
    if (value->is(PlistValue::Type::String))
        return truthOfText(value->text());
    return false;
}

void setTextIfAny(PlistValue& dictionary, const char* key, const std::string& text)
{
    // An empty text gets no key at all, and textOf reads the missing key back as empty, so the
    // round trip loses nothing.
    if (!text.empty())
        dictionary.set(key, PlistValue::string(text));
}
} // namespace

std::string QLAAsset::description() const
{
    std::string text;
    text += "assetName: " + assetName + "\n";
    text += "assetFileName: " + assetFileName + "\n";
    text += "deploymentType: " + deploymentTypeName(deploymentType) + "\n";
    text += "userAssetType: " + userAssetType + "\n";
    text += "assetVersion: " + assetVersion + "\n";
    text += "assetLocale: " + assetLocale + "\n";
    text += "assetQuality: " + assetQuality + "\n";
    text += std::string("isArchive: ") + yesNo(isArchive) + "\n";
    text += std::string("doExtractToSubdirectory: ") + yesNo(doExtractToSubdirectory) + "\n";
    text += std::string("isCompoundAsset: ") + yesNo(isCompoundAsset) + "\n";
    text += std::string("isInstalled: ") + yesNo(isInstalled) + "\n";
    text += std::string("isVerified: ") + yesNo(isVerified) + "\n";
    text += "fileSizeCompressed: " + std::to_string(fileSizeCompressed) + "\n";
    text += "fileSizeUncompressed: " + std::to_string(fileSizeUncompressed) + "\n";
    text += "sha256: " + sha256 + "\n";
    return text;
}

PlistValue QLAAsset::toDictionary() const
{
    PlistValue dictionary = PlistValue::dictionary();
    setTextIfAny(dictionary, "assetName", assetName);
    // The key differs from the field's name here and for isCompoundAsset, which is stored as
    // "isDirectory"; both directions have to agree on it.
    setTextIfAny(dictionary, "fileName", assetFileName);
    dictionary.set("deploymentType", PlistValue::integer(deploymentType));
    setTextIfAny(dictionary, "userAssetType", userAssetType);
    setTextIfAny(dictionary, "assetVersion", assetVersion);
    setTextIfAny(dictionary, "assetLocale", assetLocale);
    setTextIfAny(dictionary, "assetQuality", assetQuality);
    dictionary.set("isArchive", PlistValue::boolean(isArchive));
    dictionary.set("doExtractToSubdirectory", PlistValue::boolean(doExtractToSubdirectory));
    dictionary.set("isDirectory", PlistValue::boolean(isCompoundAsset));
    dictionary.set("isInstalled", PlistValue::boolean(isInstalled));
    dictionary.set("isVerified", PlistValue::boolean(isVerified));
    dictionary.set("fileSizeCompressed", PlistValue::integer(fileSizeCompressed));
    dictionary.set("fileSizeUncompressed", PlistValue::integer(fileSizeUncompressed));
    setTextIfAny(dictionary, "sha256", sha256);
    return dictionary;
}

QLAAsset QLAAsset::fromDictionary(const PlistValue& dictionary)
{
    QLAAsset asset;
    asset.assetName = textOf(dictionary, "assetName");
    asset.assetFileName = textOf(dictionary, "fileName");
    // A missing key gives 0, AssetTypeEmbedded, and not the AssetTypeRequired a new QLAAsset
    // starts with.
    asset.deploymentType = static_cast<int32_t>(integerOf(dictionary, "deploymentType"));
    asset.userAssetType = textOf(dictionary, "userAssetType");
    asset.assetVersion = textOf(dictionary, "assetVersion");
    asset.assetLocale = textOf(dictionary, "assetLocale");
    asset.assetQuality = textOf(dictionary, "assetQuality");
    asset.isArchive = flagOf(dictionary, "isArchive");
    asset.doExtractToSubdirectory = flagOf(dictionary, "doExtractToSubdirectory");
    asset.isCompoundAsset = flagOf(dictionary, "isDirectory");
    asset.isInstalled = flagOf(dictionary, "isInstalled");
    asset.isVerified = flagOf(dictionary, "isVerified");
    asset.fileSizeCompressed = sizeOf(dictionary, "fileSizeCompressed");
    asset.fileSizeUncompressed = sizeOf(dictionary, "fileSizeUncompressed");
    asset.sha256 = textOf(dictionary, "sha256");
    return asset;
}

// Scans by hand for leading spaces, one sign, digits, and a point with more digits. " -5.25b"
// stops at the b and gives -5.25, ".5" gives 0.5, and "v2" or "." yields no digits and gives 0.
// The result is a plain decimal, so "1.9" counts as greater than "1.10".
float versionNumber(const std::string& version)
{
    size_t i = 0;
    while (i < version.size() && std::isspace(static_cast<unsigned char>(version[i])))
        ++i;
    const size_t start = i;
    if (i < version.size() && (version[i] == '+' || version[i] == '-'))
        ++i;
    bool digits = false;
    while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])))
        ++i, digits = true;
    if (i < version.size() && version[i] == '.')
    {
        ++i;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])))
            ++i, digits = true;
    }
    if (!digits)
        return 0.0f;
    // Handing over just the scanned part keeps strtof to plain decimals: given the whole text,
    // "1e3" would become 1000, whereas here it is 1.
    return std::strtof(version.substr(start, i - start).c_str(), nullptr);
}

bool truthOfText(const std::string& text)
{
    if (text.empty())
        return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // The first character decides alone: "true", "yes" and "10" are true; "off", "0" and "01" are
    // false.
    return c == 'Y' || c == 'T' || (c >= '1' && c <= '9');
}

bool isSafeRelativeFileName(const std::string& name)
{
    // A zero byte would end the name early in calls that take C strings, so the name checked and
    // the file opened could differ.
    if (name.empty() || name.size() > kMaxFileNameLength || name.front() == '/' ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The test includes start equal to the size so that a trailing slash is caught: for "a/" the
    // second pass has start 2 and an empty part, which is refused. For "a/b" the loop ends with
    // start 4, past the size 3.
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // "." alone names the folder itself; a part of "." or ".." never names a file of its own.
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxFileNamePart)
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace Services
