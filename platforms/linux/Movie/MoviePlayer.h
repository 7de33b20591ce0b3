// This machine's movie view: plays the game's cut-scene movies (message 1108) over the game. The
// movie's bytes are read through the content mounts; a worker (MovieDecoder) decodes them; each frame
// the main thread takes the picture due, uploads it into the view's texture and draws it over the
// game's frame; the sound track plays on a channel of the game's own audio kit, silent when the
// player switched sounds off. The end is reported with message 1112 and the view hides. A movie
// that cannot be read or decoded reports its end at once, so a cut-scene never waits for ever.
// Suspending the application pauses the movie and remembers where it was; coming back resumes it
// one second earlier.
#pragma once

#include <memory>
#include <string>

#include "Movie/MovieDecoder.h"
#include "Movie/MovieTexture.h"
#include "Utilities/AudioKit.h"

namespace Dadez
{

class MoviePlayer
{
public:
    // The largest movie file read, in bytes.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
    // How far back a movie resumes after a suspension, in seconds.
    static constexpr double kResumeRewind = 1.0;

    MoviePlayer() = default;
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Starts a movie (a running one is replaced without a report). False when the movie cannot be
    // read: its end is due at once and no later report comes. A movie that is read but does not
    // decode reports its end from the next update().
    bool play(const std::string& contentPath);
    // Stops the movie without reporting its end and hides the view (message 1109).
    void stop();
    // Suspension (true) pauses a shown movie, keeps its time and hides the view; the end of a
    // suspension (false) resumes a movie kept so, one second earlier, and shows it again.
    void setPaused(bool paused);
    bool isPaused() const { return mPaused; }
    // Plays a paused movie again where it stands.
    void resumeImmediate();
    // The height, in points, the view leaves free at its bottom (message 1110).
    void setShrinkHeight(float height) { mShrinkHeight = height; }

    // Advances the movie's clock and takes the picture due; reports the end once the movie is over.
    void update(float dt);
    // Uploads the newest picture and draws the view over the frame, in the viewport given (pixels)
    // of a view of viewWidth x viewHeight points. Main thread, with the view's context current.
    void draw(const int viewport[4], float viewWidth, float viewHeight);
    // The view's context is gone: the texture is made again, from the picture shown, in the next.
    void graphicsContextLost();

    // A movie was asked for and has not ended or been stopped.
    bool hasMovie() const { return mDecoder != nullptr; }
    // The movie runs: shown, and its clock not paused.
    bool isPlaying() const { return mShown && !mPaused; }
    bool isShown() const { return mShown; }
    double getTime() const { return mTime; }
    bool hasSoundChannel() const { return static_cast<bool>(mChannel); }
    // The sound channel's volume (0 without one).
    float soundVolume() const;
    const MovieTexture& texture() const { return mTexture; }
    // The time of the picture last uploaded into the view (negative before the first).
    double shownFrameTime() const { return mShownFrameTime; }
    // Blocks until the worker has opened the movie or given up; for tests and benchmarks.
    void waitForDecoder();

private:
    void _start();
    void _startSound();
    void _stopSound();
    void _finish();

    std::unique_ptr<MovieDecoder> mDecoder;
    std::string mPath;
    MovieTexture mTexture;
    MovieFrame mPending;
    bool mHasPending = false;
    bool mStarted = false;
    bool mShown = false;
    bool mPaused = false;
    bool mShouldBeRestarted = false;
    double mTime = 0.0;
    double mShownFrameTime = -1.0;
    double mTimeWhenSuspended = 0.0;
    float mShrinkHeight = 0.0f;
    Orvel::AudioSound* mSound = nullptr;
    Orvel::AudioChannel mChannel;
};

} // namespace Dadez
