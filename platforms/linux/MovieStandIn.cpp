/*
 * Times a movie without showing it: play() checks that the file exists, reads the length from its
 * side file and starts a countdown, which update() runs down before broadcasting the end. When
 * play() fails, no countdown starts and so no broadcast follows. mPaused is independent of the
 * movie: play() and stop() leave it alone, so a movie started while paused waits.
 */
#include "MovieStandIn.h"

#include <cmath>
#include <cstdlib>

#include "Flow/MessageID.h"
#include "IO/FileManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{

const char* const kTag = "Movie";

// Receives the answers of the file manager, which arrive inside the request on this build.
struct FileAnswer
{
    bool found = false;
    std::string text;

    void read(void* parameters)
    {
        auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
        if (read->result == Orvel::ResultCode_Success && read->buffer != nullptr)
        {
            text.assign(reinterpret_cast<const char*>(read->buffer), read->length);
            found = true;
        }
        // Freed whatever the result, once the text has its own copy.
        delete[] read->buffer;
        read->buffer = nullptr;
    }
    void exists(void* parameters) { found = static_cast<Orvel::FileExistsCallbackParameters*>(parameters)->exists; }
};

// The whole file through the content mounts, or false when it is not there.
bool readContentFile(const std::string& path, std::string& text)
{
    // The callback fills this local, so the answer must arrive before readFile() returns.
    FileAnswer answer;
    Orvel::FileManager::getInstancePtr()->readFile(path, Orvel::CreateMemberCallbackPtr(answer, &FileAnswer::read),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
    text = answer.text;
    return answer.found;
}

bool contentFileExists(const std::string& path)
{
    FileAnswer answer;
    Orvel::FileManager::getInstancePtr()->fileExists(path, Orvel::CreateMemberCallbackPtr(answer, &FileAnswer::exists),
                                                     Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
    return answer.found;
}

} // namespace

float MovieStandIn::parseLength(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const float seconds = std::strtof(start, &end);
    // strtof stops at the first character that does not fit, so "12.5" with a line end gives 12.5,
    // while "abc" leaves end at start. It also accepts "inf" and "nan"; NaN would pass both range
    // comparisons, hence isfinite. Zero is allowed and ends at the first unpaused update().
    if (end == start || !std::isfinite(seconds) || seconds < 0.0f || seconds > kMaxLength)
        return -1.0f;
    return seconds;
}

bool MovieStandIn::play(const std::string& contentPath)
{
    stop();
    if (!contentFileExists(contentPath))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "movie %s not found; it ends at once\n",
                              contentPath.c_str());
        return false;
    }
    std::string text;
    // A missing side file and an unusable text both become -1 and share one failure path.
    const float length = readContentFile(contentPath + kLengthSuffix, text) ? parseLength(text) : -1.0f;
    if (length < 0.0f)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "movie %s did not load (no usable length); it ends at once\n", contentPath.c_str());
        return false;
    }
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "movie %s plays for %.2f s (shown black)\n",
                          contentPath.c_str(), static_cast<double>(length));
    mPlaying = true;
    mRemaining = length;
    return true;
}

void MovieStandIn::stop()
{
    mPlaying = false;
    mRemaining = 0.0f;
}

void MovieStandIn::update(float dt)
{
    if (!mPlaying || mPaused)
        return;
    mRemaining -= dt;
    if (mRemaining > 0.0f)
        return;
    // Cleared before the broadcast, so a play() made in answer keeps its new countdown.
    mPlaying = false;
    mRemaining = 0.0f;
    Orvel::Message finished(Orvel::kMessageCategoryGame, MID_NotifyMovieFinished);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(finished);
}

} // namespace Dadez
