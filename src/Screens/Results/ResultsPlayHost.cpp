/*
 * Looks up the play host, preferring the stacked story screen to the installed pointer.
 */
#include "Screens/Results/ResultsPlayHost.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

namespace Dadez
{

namespace
{
// Not owned: whoever installs a host must install null before destroying it.
ResultsPlayHost* gInstalledHost = nullptr;
}

ResultsPlayHost* ResultsPlayHost::find()
{
    if (Orvel::GameScreen* screen = Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY))
        if (auto* host = dynamic_cast<ResultsPlayHost*>(screen))
            return host;
    return gInstalledHost;
}

void ResultsPlayHost::installForTests(ResultsPlayHost* host)
{
    gInstalledHost = host;
}

} // namespace Dadez
