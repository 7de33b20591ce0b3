// The player's wish to leave the game (the main menu's quit prompt answered "yes"). The desktop host
// reads it once a frame and ends the program the way closing its window does.
#pragma once

namespace Dadez
{

void requestGameQuit();
bool gameQuitRequested();
// Forgets the wish (a new run in the same process, such as a test's).
void clearGameQuitRequest();

} // namespace Dadez
