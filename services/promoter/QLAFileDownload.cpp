/*
 * Fetches one image and lets it reach the disk only once it has passed every check.
 * downloadImageFromURL stores the path, address and callback and starts the transfer; the client
 * later calls _finish, which judges the result, writes the file and reports the outcome. mTransfer
 * holds the state both share: zero means nothing is under way.
 */
#include "promoter/QLAFileDownload.h"

#include "Graphics/Textures/ImageFile.h"
#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "Orvel";
} // namespace

QLAFileDownload::QLAFileDownload(HttpClient& client) : mClient(client) { }

QLAFileDownload::~QLAFileDownload()
{
    // The transfer's callback holds a bare this, so it must not outlive the object.
    if (mTransfer != 0)
        mClient.cancel(mTransfer);
}

bool QLAFileDownload::downloadImageFromURL(const std::string& url, const std::filesystem::path& toLocalPath,
                                           Finished finished)
{
    // Path, address and callback are single slots overwritten below, so an earlier transfer must
    // not finish into them.
    if (mTransfer != 0)
        mClient.cancel(mTransfer);
    mStoragePath = toLocalPath;
    mURL = url;
    mFinished = std::move(finished);
    HttpRequest request;
    request.url = url;
    HttpCallbacks callbacks;
    callbacks.onFinished = [this](const HttpResult& result) { _finish(result); };
    mTransfer = mClient.start(std::move(request), std::move(callbacks));
    if (mTransfer == 0)
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] sponsor image %s refused: not https\n",
                              url.c_str());
    return mTransfer != 0;
}

void QLAFileDownload::_finish(const HttpResult& result)
{
    mTransfer = 0;
    bool written = false;
    std::string reason;
    // The first failing test names the reason. Each branch adds its own prefix, so an empty reason
    // below can only mean success, even if the error text was empty.
    if (!result.completed)
        reason = "transfer failed: " + result.error;
    else if (result.head.status < 200 || result.head.status > 299)
        reason = "server answered status " + std::to_string(result.head.status);
    else if (result.body.empty())
        reason = "no bytes arrived";
    else if (!Orvel::checkImageFile(reinterpret_cast<const unsigned char*>(result.body.data()), result.body.size(),
                                    reason))
        reason = "not a whole image: " + reason;
    if (reason.empty())
        written = writeFileAtomically(mStoragePath, result.body);
    else
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] sponsor image %s not kept as %s: %s\n",
                              mURL.c_str(), mStoragePath.c_str(), reason.c_str());
    // The buffer, the transfer and the path are let go.
    mStoragePath.clear();
    mURL.clear();
    // Members are reset before the call and none is touched after it, so the callback may start
    // the next download on this object.
    Finished finished = std::move(mFinished);
    mFinished = {};
    if (finished)
        finished(written);
}

bool QLAFileDownload::writeFileAtomically(const std::filesystem::path& path, const std::string& bytes)
{
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path.string(), bytes, &why))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] cannot replace %s: %s\n", path.c_str(),
                              why.c_str());
        return false;
    }
    return true;
}
} // namespace Services
