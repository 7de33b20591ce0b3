// Decodes one movie on a worker thread of its own: first the whole sound track, then the pictures,
// a few frames ahead of the player, into a small queue the main thread takes them from. Seeking and
// stopping are requests the worker picks up between frames. Only pixels cross threads; the GL
// texture they go into is made and filled on the main thread (MoviePlayer).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Movie/MovieFile.h"

namespace Dadez
{

class MovieDecoder
{
public:
    // Frames decoded ahead of the one shown.
    static constexpr std::size_t kQueuedFrames = 4;

    enum class State
    {
        Opening, // the worker opens the movie and decodes its sound
        Ready,   // sound and size known; frames arrive
        Failed,  // the movie cannot play; error() says why
    };

    // Starts the worker on the movie's bytes.
    explicit MovieDecoder(std::vector<std::uint8_t> bytes);
    // Stops the worker and waits for it.
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    State state() const { return mState.load(); }
    // Blocks until the worker has opened the movie (Ready) or given up (Failed); for tests and tools.
    void waitUntilOpened();
    std::string error() const;
    // Once Ready: the picture size and the container's length.
    int width() const { return mWidth.load(); }
    int height() const { return mHeight.load(); }
    double duration() const { return mDuration.load(); }
    // Once Ready: the whole sound track, handed over once (empty afterwards, or when there is none).
    MovieSound takeSound();

    // The newest frame due by `time`, dropping the older ones it replaces; false when none is due.
    bool takeFrameDueAt(double time, MovieFrame& frame);
    // Frames decoded and not yet taken (none of them due at the last time asked for).
    std::size_t queuedFrames() const;
    // True once every frame has been decoded and taken.
    bool isFinished();
    // Time of the last frame taken plus one frame's length: when the last picture has been shown.
    double endTime();
    // Starts the pictures again from the time (frames before it are decoded and dropped).
    void seek(double seconds);

private:
    void _run(std::vector<std::uint8_t> bytes);
    bool _open(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, MovieFile& pictures);
    void _fail(const std::string& reason);
    // Waits until the queue has room or a request came; false when the worker must stop.
    bool _waitForRoom(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mOpened;
    std::deque<MovieFrame> mFrames;
    MovieSound mSound;
    std::string mError;
    bool mStop = false;
    bool mDecodedAll = false;
    bool mSeekRequested = false;
    double mSeekTarget = 0.0;
    double mLastTakenTime = 0.0;
    double mFrameLength = 1.0 / 30.0;
    std::atomic<State> mState {State::Opening};
    std::atomic<int> mWidth {0};
    std::atomic<int> mHeight {0};
    std::atomic<double> mDuration {0.0};
    std::thread mWorker;
};

} // namespace Dadez
