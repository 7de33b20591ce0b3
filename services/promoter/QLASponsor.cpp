#include "promoter/QLASponsor.h"

#include <algorithm>
#include <cctype>

#include "analytics/ServiceStorage.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace fs = std::filesystem;

QLASponsor::QLASponsor()
{
    const std::optional<fs::path> existing = existingSponsorImagePath();
    mHasSponsor = existing.has_value();
    if (!mHasSponsor)
        return;
    mCachedImagePath = *existing;
    const std::optional<PlistValue> info = UserDefaults::standard().value(kDefaultsKey);
    if (!info || !info->is(PlistValue::Type::Dictionary))
        return;
    if (const PlistValue* url = info->find("QLASponsorInfoKey_SourceURL"); url != nullptr && url->is(PlistValue::Type::String))
        mSourceImageURL = url->text();
    if (const PlistValue* id = info->find("QLASponsorInfoKey_UUID"); id != nullptr && id->is(PlistValue::Type::Integer))
        mImageUUID = static_cast<uint64_t>(id->integerValue());
}

fs::path QLASponsor::sponsorImageDirectoryPath()
{
    return ServiceStorage::cachesDirectory();
}

std::optional<fs::path> QLASponsor::existingSponsorImagePath()
{
    const fs::path folder = sponsorImageDirectoryPath();
    std::error_code error;
    if (folder.empty())
        return std::nullopt;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().stem() == kImageName)
            return entry.path();
    return std::nullopt;
}

std::optional<std::string> QLASponsor::normalizeImagePathExtension(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "jpg" || extension == "jpeg")
        return std::string("jpg");
    if (extension == "png")
        return std::string("png");
    return std::nullopt;
}

void QLASponsor::setSponsor(const std::optional<PlistValue>& record)
{
    if (!record || !record->is(PlistValue::Type::Dictionary))
        return;
    const PlistValue* content = record->find("content");
    const PlistValue* id = record->find("id");
    const uint64_t newId = id != nullptr && id->is(PlistValue::Type::Integer) ? static_cast<uint64_t>(id->integerValue())
                                                                              : 0;
    if (newId == mImageUUID)
        return;
    UrlParts parts;
    if (content == nullptr || !content->is(PlistValue::Type::String) || !splitUrl(content->text(), parts))
    {
        removeSponsor();
        return;
    }
    mImageUUID = newId;
    mSourceImageURL = content->text();
    setSponsorWithURL(mSourceImageURL);
}

void QLASponsor::setSponsorWithURL(const std::optional<std::string>& url)
{
    if (!url)
    {
        removeSponsor();
        return;
    }
    UrlParts parts;
    if (!splitUrl(*url, parts))
        return;
    const std::string path = parts.path.substr(0, parts.path.find_first_of("?#"));
    const std::string lastComponent = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::optional<std::string> extension = normalizeImagePathExtension(lastComponent);
    const fs::path folder = sponsorImageDirectoryPath();
    if (!extension || folder.empty())
        return;
    const fs::path destination = folder / (std::string(kImageName) + "." + *extension);
    ++mDownloadsStarted;
    std::shared_ptr<QLAHTTPRequest> download = QLAHTTPRequest::dataWithURL(*url);
    download->setTarget(
        [destination](QLAHTTPRequest& finished) {
            if (finished.lastResponseCode() >= 200 && finished.lastResponseCode() < 300 && !finished.data().empty())
                writeFileAtomically(destination, finished.data());
        },
        [](QLAHTTPRequest&) {});
    download->startRequest();
}

void QLASponsor::removeSponsor()
{
    if (!mHasSponsor)
        return;
    if (const std::optional<fs::path> existing = existingSponsorImagePath())
    {
        std::error_code error;
        fs::remove(*existing, error);
    }
    mCachedImagePath.clear();
    mHasSponsor = false;
    mSourceImageURL.reset();
    mImageUUID = 0;
    UserDefaults::standard().remove(kDefaultsKey);
}

std::optional<std::string> QLASponsor::image() const
{
    if (mCachedImagePath.empty())
        return std::nullopt;
    return readWholeFile(mCachedImagePath, 16 * 1024 * 1024);
}
} // namespace Services
