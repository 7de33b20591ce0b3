/*
 * Runs a movie's decoding on a worker and hands the results to the player through fields guarded
 * by one mutex. The worker opens the movie and its sound, then loops: wait for room, carry out a
 * seek if one is asked for, decode a frame, queue it. The state turns Ready with the first queued
 * frame, not when the file opens. One condition variable wakes the worker for room, seeks and
 * stopping; the other wakes callers waiting for the opening to end.
 */
#include "Movie/MovieDecoder.h"

#include <utility>

namespace Dadez
{

// mWorker is declared last in the class, so every member the thread touches is built before it
// starts.
MovieDecoder::MovieDecoder(std::vector<std::uint8_t> bytes)
    : mWorker([this, moved = std::move(bytes)]() mutable { _run(std::move(moved)); })
{
}

MovieDecoder::~MovieDecoder()
{
    {
        // Set under the lock, so the worker cannot check the flag, miss the wake and sleep on,
        // which would leave join() waiting for ever.
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mWorker.join();
}

std::string MovieDecoder::error() const
{
    std::lock_guard lock(mMutex);
    return mError;
}

MovieSound MovieDecoder::takeSound()
{
    std::lock_guard lock(mMutex);
    return std::exchange(mSound, MovieSound());
}

bool MovieDecoder::takeFrameDueAt(double time, MovieFrame& frame)
{
    bool taken = false;
    {
        std::lock_guard lock(mMutex);
        // With frames at 0.00, 0.04 and 0.08 and a time of 0.05, the first two leave the queue,
        // the caller gets the one at 0.04, and the frame length becomes 0.04.
        while (!mFrames.empty() && mFrames.front().mTime <= time + 1e-6)
        {
            const double previous = mLastTakenTime;
            frame = std::move(mFrames.front());
            mFrames.pop_front();
            if (frame.mTime > previous)
                mFrameLength = frame.mTime - previous;
            mLastTakenTime = frame.mTime;
            taken = true;
        }
    }
    if (taken)
        mWake.notify_all();
    return taken;
}

std::size_t MovieDecoder::queuedFrames() const
{
    std::lock_guard lock(mMutex);
    return mFrames.size();
}

bool MovieDecoder::isFinished()
{
    std::lock_guard lock(mMutex);
    // Until the worker picks up a seek, mDecodedAll still speaks of the run before it, so a
    // pending seek counts as unfinished.
    return mDecodedAll && mFrames.empty() && !mSeekRequested;
}

double MovieDecoder::endTime()
{
    std::lock_guard lock(mMutex);
    return mLastTakenTime + mFrameLength;
}

void MovieDecoder::seek(double seconds)
{
    {
        std::lock_guard lock(mMutex);
        mSeekRequested = true;
        mSeekTarget = seconds < 0.0 ? 0.0 : seconds;
        mFrames.clear();
        mLastTakenTime = mSeekTarget;
    }
    mWake.notify_all();
}

void MovieDecoder::waitUntilOpened()
{
    std::unique_lock lock(mMutex);
    mOpened.wait(lock, [this] { return mState.load() != State::Opening; });
}

void MovieDecoder::_fail(const std::string& reason)
{
    {
        std::lock_guard lock(mMutex);
        mError = reason;
        mState = State::Failed;
    }
    mOpened.notify_all();
}

bool MovieDecoder::_open(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, MovieFile& pictures)
{
    if (!pictures.open(bytes))
    {
        _fail(pictures.error());
        return false;
    }
    MovieSound sound;
    if (pictures.hasSound())
    {
        // The sound track is read by a reader of its own, so the pictures' reader keeps its place.
        MovieFile soundFile;
        if (!soundFile.open(bytes) || !soundFile.readWholeSound(sound))
        {
            _fail(soundFile.error());
            return false;
        }
    }
    std::lock_guard lock(mMutex);
    mSound = std::move(sound);
    mWidth = pictures.width();
    mHeight = pictures.height();
    mDuration = pictures.duration();
    return true;
}

bool MovieDecoder::_waitForRoom(std::unique_lock<std::mutex>& lock)
{
    mWake.wait(lock, [this] {
        // Once everything is decoded, free room no longer wakes the worker; a seek or the stop
        // does.
        return mStop || mSeekRequested || (!mDecodedAll && mFrames.size() < kQueuedFrames);
    });
    return !mStop;
}

void MovieDecoder::_run(std::vector<std::uint8_t> bytes)
{
    const auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    MovieFile pictures;
    if (!_open(shared, pictures))
        return;
    bool shownAny = false;
    double skipBefore = -1.0;
    MovieFrame frame;
    for (;;)
    {
        {
            std::unique_lock lock(mMutex);
            if (!_waitForRoom(lock))
                return;
            if (mSeekRequested)
            {
                mSeekRequested = false;
                mDecodedAll = false;
                skipBefore = mSeekTarget;
                // The seek runs without the lock, so the main thread can go on calling in the
                // meantime.
                lock.unlock();
                // If the target cannot be reached, decoding restarts at the beginning; skipBefore
                // still drops what lies before the target.
                if (!pictures.seek(skipBefore))
                    pictures.seek(0.0);
                continue;
            }
        }
        if (!pictures.readVideoFrame(frame))
        {
            if (!shownAny)
            {
                _fail(pictures.error().empty() ? "it holds no picture" : pictures.error());
                return;
            }
            // A frame that does not decode ends the movie where it is; the error is kept for the log.
            std::lock_guard lock(mMutex);
            mDecodedAll = true;
            mError = pictures.error();
            continue;
        }
        // Frames before a seek's target are decoded (the pictures build on one another) but not shown.
        if (frame.mTime + 1e-6 < skipBefore)
            continue;
        skipBefore = -1.0;
        bool first = false;
        {
            std::lock_guard lock(mMutex);
            // A seek that came while this frame was being decoded has emptied the queue; pushing
            // the frame now would show a picture from the old place.
            if (mSeekRequested)
                continue;
            mFrames.push_back(std::move(frame));
            first = !shownAny;
            if (first)
            {
                shownAny = true;
                mState = State::Ready;
            }
        }
        if (first)
            mOpened.notify_all();
    }
}

} // namespace Dadez
