// Without a sound device, the ALSA library that SDL's audio backend loads prints its own error lines
// (no card, no configuration) straight to standard error, several a start. The game says once, in its
// own words, that it plays silently; these lines are turned off before SDL's audio starts.
#pragma once

namespace Dadez
{

// Installs a quiet error handler in the ALSA library when it is present on the machine (looked up
// at run time: the game does not link it). Does nothing otherwise; safe to call more than once.
void quietAlsaLibraryMessages();

} // namespace Dadez
