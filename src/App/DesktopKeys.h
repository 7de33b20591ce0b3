// Keys of a desktop keyboard and what they do in the game, through the same paths as the buttons a
// player would tap: Space or P pauses a level (and closes its pause menu again), R restarts it,
// Enter presses a dialogue's chosen button. A key with nothing to do where the player is does
// nothing.
#pragma once

namespace Dadez
{

enum class DesktopKey
{
    Pause,
    Restart,
    Confirm,
};

// Acts on the screens as they stand; returns whether the key did something.
bool pressDesktopKey(DesktopKey key);

} // namespace Dadez
