// This machine's movie player, a stand-in with no video decoder: asked to play a content path, it
// checks that the movie exists, shows nothing of it (the movie screen stays black) and reports the
// end (message 1112) after the movie's length, read in seconds from a small side file beside it
// (the movie's path followed by ".length", such as "intro.mp4.length" holding "12.5"). A movie that
// is missing or whose side file is missing or unreadable reports its end at once, so a cut-scene
// never waits for ever: play() then answers false and the caller replies at once.
#pragma once

#include <string>

namespace Dadez
{

class MovieStandIn
{
public:
    static constexpr const char* kLengthSuffix = ".length";
    // The longest length a side file may give, in seconds.
    static constexpr float kMaxLength = 600.0f;

    // Starts a movie (a running one is replaced without a report). False when the movie cannot play:
    // its end is due at once and no later report comes.
    bool play(const std::string& contentPath);
    // Stops the movie without reporting its end.
    void stop();
    // A paused movie's clock stands still (the application is suspended).
    void setPaused(bool paused) { mPaused = paused; }
    bool isPaused() const { return mPaused; }
    // Advances the clock; broadcasts the end once the movie is over.
    void update(float dt);

    bool isPlaying() const { return mPlaying; }
    float getRemaining() const { return mRemaining; }

    // The seconds of a side file's text; negative when it holds no usable length.
    static float parseLength(const std::string& text);

private:
    bool mPlaying = false;
    bool mPaused = false;
    float mRemaining = 0.0f;
};

} // namespace Dadez
