#pragma once
// One download of an image file into a destination path, on the shared HTTP layer. The bytes are
// kept in memory (up to a cap) and written to the destination atomically, replacing an older file
// of the same name, only when the transfer ends with a success status and the bytes are one whole
// image of an accepted size; anything else is logged and leaves the disk unchanged.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "http/HttpClient.h"

namespace Services
{
class QLAFileDownload
{
public:
    static constexpr long kTimeoutSeconds = 60;
    static constexpr int64_t kMaxImageBytes = 8 * 1024 * 1024;

    // Told on the main thread when the download has ended: whether a file was written.
    using Finished = std::function<void(bool written)>;

    explicit QLAFileDownload(HttpClient& client);
    // Cancels a transfer still under way; nothing is written then.
    ~QLAFileDownload();
    QLAFileDownload(const QLAFileDownload&) = delete;
    QLAFileDownload& operator=(const QLAFileDownload&) = delete;

    // Starts the transfer; false (and nothing started) when the address is not allowed.
    bool downloadImageFromURL(const std::string& url, const std::filesystem::path& toLocalPath,
                              Finished finished = {});
    bool running() const { return mTransfer != 0; }

    // Writes the bytes to the path through `Orvel::FileHelper::writeFileAtomically` (temporary file
    // beside it, flushed to the disk, renamed over it); false (logged) on failure.
    static bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);

private:
    void _finish(const HttpResult& result);

    HttpClient& mClient;
    HttpClient::TransferId mTransfer = 0;
    std::filesystem::path mStoragePath;
    std::string mURL;
    Finished mFinished;
};
} // namespace Services
