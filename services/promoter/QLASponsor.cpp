/*
 * Keeps at most one sponsor image ready across launches. The constructor looks for an image file
 * in the caches folder, loads its bytes into memory and takes the matching address and id from a
 * property list; image and imageBytes then answer from those bytes, not from the disk. setSponsor
 * compares a new record's id with the one held and, when it differs, takes over id and address and
 * hands the address to setSponsorWithURL. The download started there saves the record only after
 * the file is written, so the id and address in memory can run ahead of the disk.
 */
#include "promoter/QLASponsor.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Graphics/Textures/ImageFile.h"
#include "Utilities/Logger.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "Orvel";

// The caller's timeout and body limit are replaced whatever they were; the other settings pass
// through.
HttpSettings imageSettings(HttpSettings settings)
{
    settings.timeoutSeconds = QLAFileDownload::kTimeoutSeconds;
    settings.maxMemoryBody = QLAFileDownload::kMaxImageBytes;
    return settings;
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values other than EOF, so each character goes in as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The last component of the address's path (no query, no fragment).
std::string lastPathComponent(const std::string& url)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return std::string();
    std::string path = parts.path;
    // For a path of /img/Ad.PNG?v=2 the cut leaves /img/Ad.PNG and the result is Ad.PNG. Without
    // it the extension would read PNG?v=2 and the image would be refused. A path ending in a slash
    // gives an empty name.
    const size_t end = path.find_first_of("?#");
    if (end != std::string::npos)
        path.resize(end);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

SponsorRecord SponsorRecord::fromPlist(const PlistValue& map)
{
    SponsorRecord record;
    if (const PlistValue* content = map.find("content"); content != nullptr && content->is(PlistValue::Type::String))
        record.content = content->text();
    // A negative id would turn into a huge unsigned number, so it is dropped like a missing one
    // and the id stays 0.
    if (const PlistValue* id = map.find("id"); id != nullptr && id->is(PlistValue::Type::Integer) && id->integerValue() > 0)
        record.id = static_cast<uint64_t>(id->integerValue());
    return record;
}

QLASponsor::QLASponsor(std::filesystem::path cachesFolder, std::filesystem::path defaultsFolder, HttpSettings http)
    : mCachesFolder(std::move(cachesFolder)), mDefaultsFolder(std::move(defaultsFolder)),
      mClient(imageSettings(std::move(http)), MainThreadQueue::shared(), 1)
{
    // A folder that cannot be made is only logged. The folder listing below then fails too, and
    // the store starts empty.
    std::error_code error;
    std::filesystem::create_directories(mCachesFolder, error);
    if (error)
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] cannot make the caches folder %s: %s\n",
                              mCachesFolder.c_str(), error.message().c_str());
    mCachedImagePath = existingSponsorImagePath();
    mHasSponsor = !mCachedImagePath.empty();
    // Without an image file a leftover record is not read. mImageUUID stays 0, so a record with
    // the old id counts as new and its image is fetched again.
    if (!mHasSponsor)
        return;
    // The image this store shows is the one found now: a download during this run replaces the
    // file for the next launch only.
    _readFoundImage();
    if (const std::optional<PlistValue> info = sponsorInfo())
    {
        if (const PlistValue* url = info->find(kSourceURLKey); url != nullptr && url->is(PlistValue::Type::String))
            mSourceImageURL = url->text();
        // Reverses the cast to int64_t made in persistSponsorInfo.
        if (const PlistValue* id = info->find(kUUIDKey); id != nullptr && id->is(PlistValue::Type::Integer))
            mImageUUID = static_cast<uint64_t>(id->integerValue());
    }
}

// Members are destroyed in reverse order of declaration, so mDownload goes before the mClient it
// was made with.
QLASponsor::~QLASponsor() = default;

bool QLASponsor::isUsableURL(const std::string& url)
{
    UrlParts parts;
    return splitUrl(url, parts) && (parts.scheme == "http" || parts.scheme == "https") && !parts.host.empty();
}

void QLASponsor::setSponsor(const std::optional<SponsorRecord>& record)
{
    if (!record)
        return;
    // An empty store holds id 0, so a record without a positive id starts no download there. With
    // id 7 held, such a record does differ and goes on.
    if (record->id == mImageUUID)
        return;
    if (!isUsableURL(record->content))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] sponsor image %s refused: no web address\n",
                              record->content.c_str());
        removeSponsor();
        return;
    }
    // Taken over before the download ends, so the same record arriving again meanwhile does not
    // start a second one.
    mImageUUID = record->id;
    mSourceImageURL = record->content;
    setSponsorWithURL(record->content);
}

// Sets neither mSourceImageURL nor mImageUUID: the record saved after the download holds whatever
// those fields contain by then, normally set by setSponsor.
void QLASponsor::setSponsorWithURL(const std::string& url)
{
    if (url.empty())
    {
        removeSponsor();
        return;
    }
    // The file type is judged by the address's last path component alone. An address ending in
    // /ads/Top.JPEG is stored as qlasponsorimg.jpg.
    const std::string extension = normalizeImagePathExtension(lastPathComponent(url));
    if (extension.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "[libDRAV] sponsor image %s not downloaded: its name is no .png, .jpg or .jpeg\n",
                              url.c_str());
        return;
    }
    const std::filesystem::path destination = mCachesFolder / (std::string(kImageBaseName) + "." + extension);
    // Assigning here destroys the object of any earlier download before the new one starts.
    mDownload = std::make_unique<QLAFileDownload>(mClient);
    mDownload->downloadImageFromURL(url, destination, [this](bool written) {
        // The record on disk names the image on disk, so the next launch does not fetch it again.
        if (written)
            persistSponsorInfo();
        if (mDownloadFinished)
            mDownloadFinished(written);
    });
}

std::string QLASponsor::normalizeImagePathExtension(const std::string& fileName)
{
    // The last dot decides: top.png.gif counts as gif and is refused, and a name ending in a dot
    // has an empty extension and is refused as well.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    const std::string extension = lowerCase(fileName.substr(dot + 1));
    if (extension == "jpg" || extension == "jpeg")
        return "jpg";
    if (extension == "png")
        return "png";
    return std::string();
}

void QLASponsor::removeSponsor()
{
    if (!mHasSponsor)
        return;
    // Searches the folder again instead of using mCachedImagePath, because a download during this
    // run may have changed what is there.
    const std::filesystem::path existing = existingSponsorImagePath();
    if (!existing.empty())
    {
        std::error_code error;
        std::filesystem::remove(existing, error);
        if (error)
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] cannot delete %s: %s\n", existing.c_str(),
                                  error.message().c_str());
    }
    mCachedImagePath.clear();
    mFoundImageBytes.clear();
    mHasSponsor = false;
    mSourceImageURL.clear();
    // Back at 0, so the same sponsor counts as new when its record comes again.
    mImageUUID = 0;
    removeSponsorInfo();
}

std::filesystem::path QLASponsor::existingSponsorImagePath() const
{
    std::error_code error;
    std::filesystem::directory_iterator entries(mCachesFolder, error);
    if (error)
        return {};
    // stem drops only the last extension: qlasponsorimg.png matches, while qlasponsorimg.png.part
    // has the stem qlasponsorimg.png and does not. Folders of that name are passed over.
    for (const auto& entry : entries)
        if (entry.path().stem() == kImageBaseName && entry.is_regular_file(error))
            return entry.path();
    return {};
}

bool QLASponsor::_readFoundImage()
{
    std::error_code error;
    const auto size = std::filesystem::file_size(mCachedImagePath, error);
    // The size is checked before reading, so an oversized file is never loaded. After a failure
    // mFoundImageBytes stays empty and image and imageBytes return nothing, although
    // sponsorImageExists still says true.
    if (error || size == 0 || size > static_cast<uintmax_t>(QLAFileDownload::kMaxImageBytes))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] sponsor image %s unreadable or too large\n",
                              mCachedImagePath.c_str());
        return false;
    }
    std::ifstream file(mCachedImagePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    mFoundImageBytes = bytes.str();
    return true;
}

// Decodes anew on each call; only the undecoded bytes are kept.
std::optional<SponsorImage> QLASponsor::image() const
{
    if (mCachedImagePath.empty() || mFoundImageBytes.empty())
        return std::nullopt;
    SponsorImage image;
    std::string reason;
    unsigned char* pixels =
        Orvel::decodeImageFile(reinterpret_cast<const unsigned char*>(mFoundImageBytes.data()), mFoundImageBytes.size(),
                               image.width, image.height, reason);
    if (pixels == nullptr)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] sponsor image %s skipped: %s\n",
                              mCachedImagePath.c_str(), reason.c_str());
        return std::nullopt;
    }
    // The cast comes first so that the product is computed in size_t, not in 32 bits; 320 by 480
    // pixels make 614400 bytes. The pixels must be copied before the decoder's buffer is freed.
    image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
    Orvel::freeImageFilePixels(pixels);
    return image;
}

std::optional<std::string> QLASponsor::imageBytes() const
{
    if (mCachedImagePath.empty() || mFoundImageBytes.empty())
        return std::nullopt;
    return mFoundImageBytes;
}

std::filesystem::path QLASponsor::_defaultsPath() const
{
    return mDefaultsFolder / kDefaultsFileName;
}

std::optional<PlistValue> QLASponsor::sponsorInfo() const
{
    std::ifstream file(_defaultsPath(), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    PlistValue root;
    std::string error;
    if (!readPropertyList(text.str(), root, error) || !root.is(PlistValue::Type::Dictionary))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] %s unreadable (%s); no sponsor record\n",
                              _defaultsPath().c_str(), error.c_str());
        return std::nullopt;
    }
    const PlistValue* info = root.find(kDefaultsKey);
    if (info == nullptr || !info->is(PlistValue::Type::Dictionary))
        return std::nullopt;
    // Returned as a copy, since info points into root, which ends with this call.
    return *info;
}

void QLASponsor::persistSponsorInfo()
{
    if (mSourceImageURL.empty())
    {
        removeSponsorInfo();
        return;
    }
    PlistValue info = PlistValue::dictionary();
    info.set(kSourceURLKey, PlistValue::string(mSourceImageURL));
    info.set(kUUIDKey, PlistValue::integer(static_cast<int64_t>(mImageUUID)));
    // The file is built afresh with this one entry; anything else it held is not carried over.
    PlistValue root = PlistValue::dictionary();
    root.set(kDefaultsKey, std::move(info));
    std::error_code error;
    std::filesystem::create_directories(mDefaultsFolder, error);
    QLAFileDownload::writeFileAtomically(_defaultsPath(), writePropertyList(root));
}

void QLASponsor::removeSponsorInfo()
{
    std::error_code error;
    // A file that is already gone is no error here.
    std::filesystem::remove(_defaultsPath(), error);
}

bool QLASponsor::downloading() const
{
    // mDownload stays set after a download ends, so its presence alone does not mean that one is
    // running.
    return mDownload != nullptr && mDownload->running();
}
} // namespace Services
