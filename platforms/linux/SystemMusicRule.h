// The frame loop's rule for music the desktop plays beside the game: while another program's audio
// plays, the game's music waits; when it stops, the music the shell paused comes back. Hub music on
// a menu (no story play screen stacked) is kept running whenever nothing else plays. Applied once a
// frame after the game's update; it does nothing before the sound manager has started, nor while
// the loading thread runs (which owns the sound manager then).
#pragma once

namespace Dadez
{

class SystemMusicRule
{
public:
    void applyEachFrame();
    // True while the game's music is paused because other audio plays.
    bool pausedForSystem() const { return mMusicPausedForSystem; }

private:
    bool mMusicPausedForSystem = false;
};

} // namespace Dadez
