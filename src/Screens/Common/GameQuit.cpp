#include "Screens/Common/GameQuit.h"

namespace Dadez
{

namespace
{
// Main thread only: set by a dialogue's answer, read by the host's frame loop.
bool sQuitRequested = false;
} // namespace

void requestGameQuit()
{
    sQuitRequested = true;
}

bool gameQuitRequested()
{
    return sQuitRequested;
}

void clearGameQuitRequest()
{
    sQuitRequested = false;
}

} // namespace Dadez
