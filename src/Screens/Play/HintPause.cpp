/*
 * Passes one paused flag to the play screen, its fluid simulation and the results screen, leaving
 * out whichever is not found.
 */
#include "Screens/Play/HintPause.h"

#include "Fluids/FluidSimulation.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"

namespace Dadez
{

void pauseGameUnderHints(bool paused, bool notUnderPauseMenu)
{
    auto* play = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
    const bool menu = Orvel::ScreenManager::getScreenWithName(SCREEN_MENU_OVERLAY) != nullptr;
    // The menu condition guards only the play screen and its fluids; the results screen gets the
    // flag either way.
    if (play != nullptr && !(notUnderPauseMenu && menu))
    {
        play->pause(paused);
        if (FluidSimulation* fluids = play->getFluidSimulation())
            fluids->mPaused = paused;
    }
    if (Orvel::GameScreen* results = Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL))
        results->pause(paused);
}

} // namespace Dadez
