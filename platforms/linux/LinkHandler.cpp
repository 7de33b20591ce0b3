/*
 * Acts on links into the game: it checks each one, holds it until the game has loaded, then saves
 * a picture or opens a level pack. A link goes through open, split and _run, and gameLoaded sends
 * the held ones down the same path. Pictures are fetched on threads of their own, which share with
 * the handler a counter of saved pictures and a state with a cancel flag and a running count.
 * pollSavedPictures reports finished pictures to the callback, and the destructor cancels what
 * still runs.
 */
#include "LinkHandler.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "HostOptions.h"
#include "IO/FileHelper.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";
constexpr const char* kLevelOfTheWeekPack = "LP_LOTW";

struct Download
{
    std::string* bytes;
    const std::atomic<bool>* cancelled;
    bool tooLarge = false;
};

// curl calls this during the transfer even when no data arrives, so a stalled download can be
// cancelled too. A result other than 0 aborts it.
int stopWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Download*>(user)->cancelled->load() ? 1 : 0;
}

size_t appendCapped(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    const size_t length = size * count;
    // Checked before appending, so the buffer does not grow past the limit even when the server
    // announces no size.
    if (download->bytes->size() + length > LinkHandler::kMaxImageBytes)
    {
        download->tooLarge = true;
        return 0; // ends the transfer
    }
    download->bytes->append(data, length);
    return length;
}

bool startsWithHttps(const std::string& address)
{
    std::string scheme = address.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https://" && address.size() > 8
        && std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

} // namespace

LinkHandler::LinkHandler()
    : mFetcher(&LinkHandler::fetchOverHttps)
    , mPicturesFolder(&DeviceHelpers::picturesFolder)
{
}

LinkHandler::~LinkHandler()
{
    // Destroying a std::thread that is still joinable ends the program, so each one has to be
    // joined or detached here first.
    cancelDownloads(kQuitWait);
}

void LinkHandler::finishDownloads()
{
    for (std::thread& download : mDownloads)
        download.join();
    mDownloads.clear();
}

void LinkHandler::cancelDownloads(std::chrono::milliseconds wait)
{
    mDownloadState->cancelled = true;
    bool allEnded = false;
    {
        std::unique_lock lock(mDownloadState->mutex);
        // The wait is on the running count because join has no time limit. On a timeout the
        // threads are detached, which is possible because they hold copies of what they use and no
        // pointer to this handler.
        allEnded = mDownloadState->ended.wait_for(lock, wait, [this] { return mDownloadState->running == 0; });
    }
    for (std::thread& download : mDownloads)
    {
        if (allEnded)
            download.join();
        else
            download.detach();
    }
    if (!allEnded)
        Logger::printf(kTag, Logger::LS_WARN, "picture downloads still ending; not waited for\n");
    mDownloads.clear();
}

int LinkHandler::pollSavedPictures()
{
    // Reading and clearing in one step keeps a picture that finishes meanwhile for the next poll.
    // The callback runs on the polling thread, not on a download's.
    const int saved = mSavedPictures->exchange(0);
    for (int i = 0; i < saved; ++i)
        if (mOnPictureSaved)
            mOnPictureSaved();
    return saved;
}

bool LinkHandler::split(const std::string& link, std::string& command, std::string& query)
{
    const std::string scheme = kLinkScheme;
    if (link.size() > kMaxLinkLength || link.rfind(scheme, 0) != 0)
        return false;
    if (std::any_of(link.begin(), link.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }))
        return false;
    const std::string rest = link.substr(scheme.size());
    const size_t question = rest.find('?');
    // After the scheme, "episodeselect/?LP_LOTW" gives the command "episodeselect" and the query
    // "LP_LOTW"; without a "?" the query is empty.
    command = rest.substr(0, question);
    query = question == std::string::npos ? std::string() : rest.substr(question + 1);
    // A trailing "/" after the command, as some desktops add, is no part of it.
    if (!command.empty() && command.back() == '/')
        command.pop_back();
    return true;
}

std::string LinkHandler::imageAddressOfQuery(const std::string& query)
{
    const size_t equals = query.find('=');
    // The size test comes first to keep size() - 2 from wrapping below zero. A value needs at
    // least two characters: "u=ab" gives "ab", but "u=b" gives nothing.
    if (equals == std::string::npos || query.size() < 2 || equals >= query.size() - 2)
        return std::string();
    return query.substr(equals + 1);
}

bool LinkHandler::isPackId(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxPackIdLength
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string LinkHandler::pictureKind(const std::string& bytes)
{
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0)
        return "png";
    if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xff && static_cast<unsigned char>(bytes[1]) == 0xd8
        && static_cast<unsigned char>(bytes[2]) == 0xff)
        return "jpg";
    return std::string();
}

// True means the link was accepted: it has been run, or it waits for gameLoaded. Commands are
// checked before queueing, so an unknown one is refused at once.
bool LinkHandler::open(const std::string& link)
{
    std::string command;
    std::string query;
    if (!split(link, command, query))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "link refused: not a link of this game\n");
        return false;
    }
    if (command != "saveimage" && command != "episodeselect" && command != "referralstore")
    {
        Logger::printf(kTag, Logger::LS_ERROR, "link refused: unknown command\n");
        return false;
    }
    if (!mGameLoaded)
    {
        mWaiting.push_back(link);
        return true;
    }
    _run(command, query);
    return true;
}

void LinkHandler::gameLoaded()
{
    // Set first, or open would queue the links again. The swap empties mWaiting, so the loop walks
    // a list that open cannot change.
    mGameLoaded = true;
    std::vector<std::string> waiting;
    waiting.swap(mWaiting);
    for (const std::string& link : waiting)
        open(link);
}

void LinkHandler::_run(const std::string& command, const std::string& query)
{
    if (command == "saveimage")
        _saveImage(imageAddressOfQuery(query));
    else if (command == "episodeselect")
        _selectEpisode(query);
}

void LinkHandler::_saveImage(const std::string& address)
{
    if (address.empty())
        return;
    if (!startsWithHttps(address))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "picture link refused: only https addresses are downloaded\n");
        return;
    }
    const std::string folder = mPicturesFolder ? mPicturesFolder() : std::string();
    {
        // Counted before the thread starts; if the thread did it, cancelDownloads could see zero
        // while a download was about to begin.
        std::lock_guard lock(mDownloadState->mutex);
        ++mDownloadState->running;
    }
    mDownloads.emplace_back([fetch = mFetcher, address, folder, saved = mSavedPictures, state = mDownloadState] {
        // However it ends, the thread says so last.
        struct Ending
        {
            std::shared_ptr<DownloadState> state;
            ~Ending()
            {
                // Locals are destroyed in reverse order, so being declared first is what makes
                // this run last, on early returns too. The lock keeps a waiter from missing the
                // notice between its test and its sleep.
                std::lock_guard lock(state->mutex);
                --state->running;
                state->ended.notify_all();
            }
        } ending{state};
        std::string bytes;
        // The flag is tested again after the fetch, so a picture that arrived just as it was
        // cancelled is not written.
        if (!fetch || !fetch(address, bytes, state->cancelled) || state->cancelled)
            return;
        const std::string kind = pictureKind(bytes);
        if (kind.empty() || folder.empty())
        {
            Logger::printf(kTag, Logger::LS_ERROR, "downloaded picture not saved: not a PNG or JPEG picture\n");
            return;
        }
        // The name is the game's own, never the link's.
        const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        std::error_code error;
        // A failure here is left to the write below, which then fails and logs the reason.
        std::filesystem::create_directories(folder, error);
        const std::string path = folder + "/Dadez " + std::to_string(seconds) + "." + kind;
        std::string why;
        if (!Orvel::FileHelper::writeFileAtomically(path, bytes, &why))
        {
            Logger::printf(kTag, Logger::LS_ERROR, "cannot write %s: %s\n", path.c_str(), why.c_str());
            return;
        }
        saved->fetch_add(1);
    });
}

void LinkHandler::_selectEpisode(const std::string& pack)
{
    if (!isPackId(pack))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "pack link refused: not a pack identifier\n");
        return;
    }
    if (pack != kLevelOfTheWeekPack)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("StorylineToDisplay", -1);
        properties.setValueForKey("EpisodeToDisplay", pack);
        ScreenSettings::goChapterSelect_v2(properties);
        return;
    }
    // The cast gives null for no screen or one of another type, and the link then does nothing.
    auto* menu = dynamic_cast<Screen_MainMenu_v2*>(Orvel::ScreenManager::getScreenWithName(SCREEN_MAIN_MENU_V2));
    if (GameSettings::localeIsUSA && menu != nullptr)
        menu->onLOTWButtonHit();
}

bool LinkHandler::fetchOverHttps(const std::string& address, std::string& bytes, const std::atomic<bool>& cancelled)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    Download download{&bytes, &cancelled};
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &stopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &download);
    // Without this curl never calls the progress function, and cancelling would have no effect on
    // the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // startsWithHttps saw only the first address; this holds redirects to the same scheme.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, LinkHandler::kImageTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxImageBytes));
    // curl may otherwise use signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendCapped);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    // Makes an HTTP status of 400 or above a failure, so an error page is not taken for a
    // picture's bytes.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "picture download failed: %s%s\n", curl_easy_strerror(result),
                       download.tooLarge ? " (too large)" : "");
    return result == CURLE_OK;
}

} // namespace Dadez
