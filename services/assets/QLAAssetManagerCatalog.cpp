// The catalogue side of the asset manager: the request, the reply, the merge, versions and the local
// catalogue file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "assets/DownloadFolder.h"
#include "assets/EasyURLCopy.h"
#include "assets/QLAAssetManager.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
const char* kTag = "QLAAssetMgr";

// Guards gSettings, which is shared by every manager in the process. Code outside this file
// reaches it through setServiceSettings and serviceSettings, so both take this lock.
std::mutex gSettingsMutex;
AssetServiceSettings gSettings;

// A missing key and a value of another type both give an empty string, so a number under a text
// key reads as absent instead of making get() throw.
std::string jsonText(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns 0 for anything that does not fit 32 bits: missing, not a number, negative or too large.
// Zero therefore means an unknown size, and addServerAssetToAssetList skips its size check on it.
uint32_t jsonSize(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return 0;
    // Unsigned has to be tested first, because is_number_integer() is also true for unsigned
    // values and reading a huge one as int64_t would change it.
    if (found->is_number_unsigned())
    {
        const auto value = found->get<uint64_t>();
        // The limit itself is kept: 4294967295 passes, while 4294967296 gives 0 instead of
        // wrapping round to a small, believable size.
        return value > UINT32_MAX ? 0u : static_cast<uint32_t>(value);
    }
    if (found->is_number_integer())
    {
        const auto value = found->get<int64_t>();
        return value < 0 || value > int64_t(UINT32_MAX) ? 0u : static_cast<uint32_t>(value);
    }
    // Numbers written with a fraction or an exponent arrive here. The range is tested before the
    // cast, since casting an out-of-range double is undefined; the fraction is dropped, so 12.9
    // gives 12.
    const double value = found->get<double>();
    return value >= 0.0 && value <= double(UINT32_MAX) ? static_cast<uint32_t>(value) : 0u;
}

// Accepts a flag sent as a boolean, a number or a text. Null, arrays, objects and a missing key
// count as false.
bool jsonTruth(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0.0;
    if (found->is_string())
        return truthOfText(found->get<std::string>());
    return false;
}

// Accepts lower-case digits, so the caller must pass the text through lowerCase first; the same
// digest in capitals would be rejected.
bool isSha256Text(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
// Reads a catalogue file: a property list whose root is an array. A file that cannot be read or
// parsed, or holds something else, is logged with its path and the reason.
bool readCatalogArray(const fs::path& path, const char* what, PlistValue& root)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string reason;
    // On a true return, root is known to be an array, so callers go through items() without
    // testing its type again.
    if (in && readPropertyList(bytes.str(), root, reason) && root.is(PlistValue::Type::Array))
        return true;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] cannot read %s %s: %s\n", what, path.c_str(),
                          reason.empty() ? "not an array" : reason.c_str());
    return false;
}
} // namespace

void QLAAssetManager::setServiceSettings(AssetServiceSettings settings)
{
    std::lock_guard lock(gSettingsMutex);
    gSettings = std::move(settings);
}

// Returns a copy made under the lock, so a caller keeps a consistent set of settings even if
// another thread replaces them meanwhile.
AssetServiceSettings QLAAssetManager::serviceSettings()
{
    std::lock_guard lock(gSettingsMutex);
    return gSettings;
}

// Walks down reply, "result", "data" and turns each object of that array into an asset. A wrong
// outer shape refuses the whole body, with the reason in refusal if the caller gave one; a wrong
// field inside an entry falls back to its empty, zero or false value. An empty "data" array is a
// valid answer: no assets and no refusal.
std::vector<QLAAsset> parseServerAssetList(const std::string& body, std::string* refusal)
{
    std::vector<QLAAsset> assets;
    // Used before the loop adds anything, so the list it returns is empty. refusal is not touched
    // on success, so the caller should pass in an empty string.
    auto refuse = [&](const char* why) {
        if (refusal != nullptr)
            *refusal = why;
        return assets;
    };
    // The false argument turns exceptions off: malformed text yields a discarded value, which has
    // to be tested before anything else is asked of the reply.
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded())
        return refuse(body.empty() ? "the reply is empty" : "the reply is not JSON");
    if (!reply.is_object())
        return refuse("the reply is not a JSON object");
    auto result = reply.find("result");
    if (result == reply.end() || !result->is_object())
        return refuse("the reply has no \"result\" object");
    auto data = result->find("data");
    if (data == result->end() || !data->is_array())
        return refuse("the reply's \"result\" has no \"data\" array");
    for (const nlohmann::json& entry : *data)
    {
        // One malformed element is passed over and the rest of the catalogue still loads.
        if (!entry.is_object())
            continue;
        QLAAsset asset;
        asset.assetName = jsonText(entry, "asset");
        asset.assetVersion = jsonText(entry, "assetVersion");
        asset.assetQuality = jsonText(entry, "assetQuality");
        asset.userAssetType = jsonText(entry, "assetType");
        if (asset.userAssetType.empty())
            asset.userAssetType = kUndefinedAssetType;
        asset.isArchive = jsonTruth(entry, "archive");
        asset.doExtractToSubdirectory = jsonTruth(entry, "extractToSubdirectory");
        asset.assetFileName = jsonText(entry, "fileName");
        asset.fileSizeCompressed = jsonSize(entry, "fileSize");
        asset.fileSizeUncompressed = jsonSize(entry, "fileSizeUncompressed");
        asset.assetLocale = jsonText(entry, "language");
        // A digest that is not 64 hexadecimal digits is treated as one that cannot match.
        const std::string digest = lowerCase(jsonText(entry, "sha256"));
        // An absent digest stays empty and so remains distinguishable from a malformed one, which
        // becomes "invalid".
        asset.sha256 = digest.empty() || isSha256Text(digest) ? digest : std::string("invalid");
        asset.deploymentType = AssetTypeRequired;
        assets.push_back(std::move(asset));
    }
    return assets;
}

// The values describing the app and device are escaped so that a space, '&' or '/' in them cannot
// alter the structure of the address. The preamble is inserted as it stands, since it holds the
// scheme and host.
std::string QLAAssetManager::catalogURL() const
{
    return mServerURLPreamble + "listassets/" + escapeUrlComponent(mAppName) +
           "?deviceModel=" + escapeUrlComponent(mDeviceString) + "&language=" + escapeUrlComponent(mLocale) +
           "&pageSize=1000&screenSize=" + escapeUrlComponent(mSizeString) +
           "&assetQuality=" + escapeUrlComponent(mQuality) + "&api=2";
}

// The version comes from the caller and is not looked up here; app, locale, device, quality and
// screen size come from the manager, as in catalogURL.
std::string QLAAssetManager::downloadURL(const std::string& assetName, const std::string& version) const
{
    return mServerURLPreamble + "/downloadasset/" + escapeUrlComponent(mAppName) + "/" + escapeUrlComponent(assetName) +
           "?language=" + escapeUrlComponent(mLocale) + "&deviceModel=" + escapeUrlComponent(mDeviceString) +
           "&assetQuality=" + escapeUrlComponent(mQuality) + "&assetVersion=" + escapeUrlComponent(version) +
           "&screenSize=" + escapeUrlComponent(mSizeString) + "&api=2";
}

// Starts the fetch and returns at once; the outcome reaches the delegate later. False means that
// nothing was started and the delegate will not be called for this request. The delegate is kept
// as a plain pointer, so it must outlive the reply or be cleared before then.
bool QLAAssetManager::downloadAssetCatalogFromServerBuildAssetCatalog(bool buildAssetCatalog,
                                                                      QLAAssetManagerDelegateProtocol* delegate)
{
    mDelegate = delegate;
    mBuildAssetCatalogAfterParsing = buildAssetCatalog;
    if (mServerURLPreamble.empty())
        return false;
    // The receiver may run after this manager is gone. It holds a weak reference and tests it
    // before touching any member, because the captured this would dangle by then; a strong
    // reference would keep the test from ever failing.
    std::weak_ptr<bool> alive = mAlive;
    EasyURLDownloaderReceiver receiver;
    receiver.complete = [this, alive](const std::string&, const EasyURLObject& result, int) {
        if (alive.expired())
            return;
        // An HTTP error still counts as a completed transfer, so it is turned into a failure here;
        // otherwise an error page would go to the catalogue parser.
        if (result.status >= 400)
            serverAssetListFailed("the server answered with status " + std::to_string(result.status));
        else
            processServerAssetList(result.body);
    };
    receiver.failed = [this, alive](const std::string&, const std::string& error, int) {
        if (!alive.expired())
            serverAssetListFailed(error);
    };
    const std::string url = catalogURL();
    // Checked before the request is handed over, so a refused address is reported through the
    // return value and not through the delegate.
    if (!isAllowedUrl(url, EasyURLCopy::sharedCopier().httpSettings().allowLoopbackHttp))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] catalogue address not allowed: %s\n",
                              url.c_str());
        return false;
    }
    EasyURLDownloader::sharedDownloader().startDownloading(url, std::move(receiver), EasyURLDownloader::NoCache);
    return true;
}

void QLAAssetManager::serverAssetListFailed(const std::string& error)
{
    // Clears the flag even if an earlier fetch had set it. Entries merged by that fetch stay in
    // the catalogues.
    mAssetCatalogDownloaded = false;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] Connection failed. Unable to get assetlist. Error=%s\n",
                          error.c_str());
    if (mDelegate != nullptr)
        mDelegate->assetManagerServerListDidFailWithError(error);
}

void QLAAssetManager::processServerAssetList(const std::string& body)
{
    std::string refusal;
    // A refused body gives an empty list, so the loop below merges nothing and the catalogues keep
    // what they had.
    const std::vector<QLAAsset> assets = parseServerAssetList(body, &refusal);
    if (!refusal.empty())
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] catalogue from %s refused: %s\n",
                              catalogURL().c_str(), refusal.c_str());
    for (const QLAAsset& asset : assets)
        mergeServerEntry(asset);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] ServerAssetList finished processing\n");
    if (mDelegate != nullptr)
        mDelegate->assetManagerServerListDidFinishLoading();
    mAssetCatalogDownloaded = true;
}

// Adds one entry to mServerCatalog, records its version, and on request passes it on to the local
// catalogue. The first entry with a given name wins: a later one is dropped before its version is
// looked at, which keeps names unique in mServerCatalog.
void QLAAssetManager::mergeServerEntry(const QLAAsset& asset)
{
    if (asset.assetName.empty())
        return;
    std::string refusal;
    // An entry without a file name skips the path check and may still be listed; the check is for
    // names that will be joined to the home folder.
    if (!asset.assetFileName.empty() && !pathInsideFolder(mDocsDirectory, asset.assetFileName, &refusal))
    {
        // A name that would reach the home folder itself or beyond never enters a catalogue.
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] catalogue entry \"%s\" refused: %s\n",
                              asset.assetName.c_str(), refusal.c_str());
        return;
    }
    const bool known = std::any_of(mServerCatalog.begin(), mServerCatalog.end(),
                                   [&](const QLAAsset& a) { return a.assetName == asset.assetName; });
    if (known)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG,
                              "[QLAAssetManager] There is already an asset called '%s' in the list\n", asset.assetName.c_str());
        return;
    }
    // Listed before its version is examined, so an entry without a version is in mServerCatalog
    // but not in mVersionCatalog. appendNewServerAssetsToLocalAssetCatalog later passes over such
    // an entry unless another source supplied a version for its name.
    mServerCatalog.push_back(asset);
    bool versionChanged = false;
    if (!asset.assetVersion.empty())
    {
        auto stored = mVersionCatalog.find(asset.assetName);
        if (stored == mVersionCatalog.end())
        {
            // The first version seen for a name is stored exactly as the server wrote it, which
            // lets the text comparisons elsewhere match it.
            mVersionCatalog[asset.assetName] = asset.assetVersion;
            versionChanged = true;
        }
        else if (versionNumber(asset.assetVersion) > versionNumber(stored->second))
        {
            char text[64];
            std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(versionNumber(asset.assetVersion)));
            stored->second = text;
            versionChanged = true;
        }
    }
    // An unchanged, older or missing version leaves the local entry alone, so its installed and
    // verified state survives a repeated fetch.
    if (mBuildAssetCatalogAfterParsing && versionChanged)
        addServerAssetToAssetList(asset);
}

// Replaces the local entry of the same name, if there is one, with a fresh one that counts as not
// installed. It counts as verified if a file of the expected size is already in the home folder.
void QLAAssetManager::addServerAssetToAssetList(const QLAAsset& source)
{
    QLAAsset asset = source;
    asset.deploymentType = AssetTypeRequired;
    asset.isInstalled = false;
    asset.isVerified = false;
    asset.isCompoundAsset = false;
    if (asset.isArchive)
        asset.fileSizeUncompressed = asset.fileSizeCompressed;
    // A size of 0 means unknown and could match an empty file, so it proves nothing. The name is
    // tested before it is joined to the home folder.
    if (asset.fileSizeCompressed != 0 && isSafeRelativeFileName(asset.assetFileName))
    {
        std::error_code error;
        // The error_code overload reports a missing file through error instead of throwing; a
        // missing file is the normal case for an asset not yet downloaded.
        const auto size = fs::file_size(homeFile(asset.assetFileName), error);
        // The size must match exactly, so a partly downloaded file stays unverified. The digest
        // plays no part in this step.
        if (!error && size == asset.fileSizeCompressed)
        {
            asset.isVerified = true;
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr]Asset %s (fileName: %s)size verified to be %u bytes\n",
                                  asset.assetName.c_str(), asset.assetFileName.c_str(), asset.fileSizeCompressed);
        }
    }
    mLocalCatalog[asset.assetName] = asset;
}

std::optional<std::string> QLAAssetManager::latestVersionForAssetNamed(const std::string& name) const
{
    auto found = mVersionCatalog.find(name);
    if (found == mVersionCatalog.end())
        return std::nullopt;
    return found->second;
}

// An asset missing on either side counts as version 0. With nothing local and a server version of
// 2.0, 0 < 2 gives true; equal versions give false.
bool QLAAssetManager::serverHasNewerVersionForAssetNamed(const std::string& name) const
{
    auto local = mLocalCatalog.find(name);
    const float localVersion = local == mLocalCatalog.end() ? 0.0f : versionNumber(local->second.assetVersion);
    auto server = mVersionCatalog.find(name);
    const float serverVersion = server == mVersionCatalog.end() ? 0.0f : versionNumber(server->second);
    return localVersion < serverVersion;
}

std::optional<QLAAsset> QLAAssetManager::versionOfAssetNamed(const std::string& version, const std::string& name) const
{
    // Versions are compared as text, not as numbers, so "1" does not find an entry listed as
    // "1.0".
    for (const QLAAsset& asset : mServerCatalog)
        if (asset.assetName == name && asset.assetVersion == version)
            return asset;
    return std::nullopt;
}

void QLAAssetManager::appendNewServerAssetsToLocalAssetCatalog()
{
    for (const QLAAsset& asset : mServerCatalog)
    {
        // Local entries are left as they are, even when the server lists a newer version; this
        // method fills gaps and does not update.
        if (mLocalCatalog.count(asset.assetName) != 0)
            continue;
        const auto latest = latestVersionForAssetNamed(asset.assetName);
        // The entry is copied as parsed, without the file size check that
        // addServerAssetToAssetList makes.
        if (latest && asset.assetVersion == *latest)
            mLocalCatalog[asset.assetName] = asset;
        else if (latest)
        {
            if (auto exact = versionOfAssetNamed(*latest, asset.assetName))
                mLocalCatalog[asset.assetName] = *exact;
        }
    }
}

// Copies the address into this manager. Settings replaced afterwards do not alter that copy;
// calling this again picks them up.
void QLAAssetManager::useStagingServer(bool staging)
{
    const AssetServiceSettings settings = serviceSettings();
    mServerURLPreamble = staging ? settings.stagingURL : settings.productionURL;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "[QLAAssetMgr] Server set to: %s\n", mServerURLPreamble.c_str());
}

bool QLAAssetManager::saveLocalAssetCatalogStateToFileAtPath(const fs::path& path, CatalogError* error)
{
    std::vector<QLAAsset*> entries;
    for (auto& [name, asset] : mLocalCatalog)
    {
        // Fills in the live entry and not just the exported one, so saving can change
        // mLocalCatalog.
        if (asset.userAssetType.empty())
            asset.userAssetType = kUndefinedAssetType;
        // Pointers avoid copying the assets. They stay valid because nothing is added to or
        // removed from mLocalCatalog until the file is written.
        entries.push_back(&asset);
    }
    // Sorting ignores case, and the stable sort leaves names that differ only in case in the order
    // the catalogue gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QLAAsset* a, const QLAAsset* b) { return lowerCase(a->assetName) < lowerCase(b->assetName); });
    PlistValue array = PlistValue::array();
    for (const QLAAsset* asset : entries)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] Exporting asset %s\n", asset->assetName.c_str());
        array.append(asset->toDictionary());
    }
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path.string(), writePropertyList(array), &why))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] cannot write %s: %s\n", path.c_str(),
                              why.c_str());
        if (error != nullptr)
            *error = {"NSCocoaErrorDomain", 701, "Unable to write save file"};
        return false;
    }
    return true;
}

// Merges the file into mLocalCatalog without clearing it first: entries the file does not name
// remain. Both failures carry code 702 and differ in their message, and both leave the catalogue
// unchanged.
bool QLAAssetManager::restoreLocalAssetCatalogStateFromFileAtPath(const fs::path& path, CatalogError* error)
{
    PlistValue root;
    if (!readCatalogArray(path, "catalogue", root))
    {
        if (error != nullptr)
            *error = {"NSCocoaErrorDomain", 702, "Asset restore from file failed: nil array"};
        return false;
    }
    // An empty array is a failure here, whereas loadAssetCatalogDefaultPlist accepts one.
    if (root.items().empty())
    {
        if (error != nullptr)
            *error = {"NSCocoaErrorDomain", 702, "No assets found in restore file."};
        return false;
    }
    importAssetsFromArray(root);
    return true;
}

void QLAAssetManager::importAssetsFromArray(const PlistValue& array)
{
    for (const PlistValue& item : array.items())
    {
        if (!item.is(PlistValue::Type::Dictionary))
            continue;
        QLAAsset asset = QLAAsset::fromDictionary(item);
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] Importing Asset %s (filename %s)\n",
                              asset.assetName.c_str(), asset.assetFileName.c_str());
        // An entry of the same name is replaced, so the last one in the array wins, the reverse of
        // mergeServerEntry.
        mLocalCatalog[asset.assetName] = std::move(asset);
    }
}

namespace
{
// Guards gResourceFolder alone and is separate from gSettingsMutex, so neither accessor pair waits
// for the other.
std::mutex gResourceFolderMutex;
fs::path gResourceFolder;
} // namespace

void QLAAssetManager::setResourceFolder(fs::path folder)
{
    std::lock_guard lock(gResourceFolderMutex);
    gResourceFolder = std::move(folder);
}

fs::path QLAAssetManager::resourceFolder()
{
    std::lock_guard lock(gResourceFolderMutex);
    return gResourceFolder;
}

bool QLAAssetManager::loadAssetCatalogDefaultPlist()
{
    const fs::path folder = resourceFolder();
    // With no folder set, the path below would become a bare file name, looked up in the working
    // directory. This case returns false without a log line.
    if (folder.empty())
        return false;
    const fs::path path = folder / "asset_defaults.plist";
    PlistValue root;
    if (!readCatalogArray(path, "default catalogue", root))
        return false;
    importAssetsFromArray(root);
    return true;
}

// Returns the version of the first entry with this name. An entry whose version is empty gives an
// empty string, which differs from nullopt, meaning no such entry.
std::optional<std::string> QLAAssetManager::versionStringForAssetInArray(const std::vector<QLAAsset>& assets,
                                                                         const std::string& name)
{
    for (const QLAAsset& asset : assets)
        if (asset.assetName == name)
            return asset.assetVersion;
    return std::nullopt;
}
} // namespace Services
