// Pausing what lies under the hint screens: the story play screen with its fluid drawing, and the
// results screen stacked above it.
#pragma once

namespace Dadez
{

// Pauses or resumes the play screen (518) and its fluids and the results screen (531) when they are
// stacked. With `notUnderPauseMenu` the play screen is left alone while the pause menu (529) is
// stacked: the menu paused it and resumes it itself.
void pauseGameUnderHints(bool paused, bool notUnderPauseMenu);

} // namespace Dadez
