// Links into the game ("dadez://COMMAND?QUERY"), from the desktop's URL handler or the running
// copy's socket: outside input, so only the listed commands run, each with its values checked.
//   saveimage?NAME=ADDRESS  downloads the picture at ADDRESS (https only, at most kMaxImageBytes, with
//                           a time-out) and saves it in the user's pictures folder
//   episodeselect?PACK      opens the pack chooser on PACK (letters, digits and "_" only); "LP_LOTW"
//                           presses the main menu's level-of-the-week button in the United States
//   referralstore           nothing
// Links that arrive before the game has loaded wait until it has.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Dadez
{

class LinkHandler
{
public:
    static constexpr size_t kMaxLinkLength = 2048;
    static constexpr size_t kMaxImageBytes = 8u << 20;
    static constexpr long kImageTimeoutSeconds = 60;
    static constexpr size_t kMaxPackIdLength = 64;

    // Fetches an https address into bytes; false on failure. It ends soon after `cancelled` turns
    // true (the game quits). Tests replace it.
    using Fetcher = std::function<bool(const std::string& address, std::string& bytes, const std::atomic<bool>& cancelled)>;
    // How long quitting waits for picture downloads to notice they are cancelled.
    static constexpr std::chrono::milliseconds kQuitWait{1000};

    LinkHandler();
    ~LinkHandler();
    LinkHandler(const LinkHandler&) = delete;
    LinkHandler& operator=(const LinkHandler&) = delete;

    // Handles the link now, or once the game has loaded. False when the link is refused.
    bool open(const std::string& link);
    // The game has loaded: waiting links run.
    void gameLoaded();
    // Waits for picture downloads to end (tests).
    void finishDownloads();
    // Cancels the picture downloads and waits at most `wait` for them to end; one still running
    // then ends on its own, touching only what it shares with no one but its thread.
    void cancelDownloads(std::chrono::milliseconds wait);
    // Main thread, once a frame: tells of each picture saved since the last call (the alert that
    // the picture is saved). Returns how many there were.
    int pollSavedPictures();

    // The command and query of a link; false when it is no link this game takes.
    static bool split(const std::string& link, std::string& command, std::string& query);
    // The address of a "saveimage" query: the text after its first "=", when that "=" stands before
    // the query's last two characters; empty otherwise.
    static std::string imageAddressOfQuery(const std::string& query);
    static bool isPackId(const std::string& text);
    // The kind of picture the bytes hold ("png", "jpg"); empty for anything else.
    static std::string pictureKind(const std::string& bytes);
    // Downloads with libcurl: https only, no redirects to other schemes, size cap, time-out.
    static bool fetchOverHttps(const std::string& address, std::string& bytes, const std::atomic<bool>& cancelled);

    Fetcher mFetcher;
    // Where pictures are saved; by default the desktop's pictures folder.
    std::function<std::string()> mPicturesFolder;
    // Called on the main thread for each picture saved; the game shows its alert here.
    std::function<void()> mOnPictureSaved;

private:
    void _run(const std::string& command, const std::string& query);
    void _saveImage(const std::string& address);
    void _selectEpisode(const std::string& pack);

    bool mGameLoaded = false;
    std::vector<std::string> mWaiting;
    std::vector<std::thread> mDownloads;
    // Shared with the download threads: the cancel flag and how many of them still run.
    struct DownloadState
    {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
    };
    std::shared_ptr<DownloadState> mDownloadState = std::make_shared<DownloadState>();
    // Pictures the download threads saved and the main thread has not told of yet.
    std::shared_ptr<std::atomic<int>> mSavedPictures = std::make_shared<std::atomic<int>>(0);
};

} // namespace Dadez
