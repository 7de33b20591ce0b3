/*
 * Combines one process-wide switch with a fixed list of screen ids to decide whether a screen may
 * be built.
 */
#include "Screens/Common/DeveloperMode.h"

#include "Flow/ScreenTypes.h"
#include "Utilities/Logger.h"

namespace Dadez
{

// Starts from the kind of build; setOn replaces it in either direction, so a debug build can be
// switched off too.
bool DeveloperMode::sOn = DeveloperMode::kDebugBuild;

bool DeveloperMode::isOn()
{
    return sOn;
}

void DeveloperMode::setOn(bool on)
{
    sOn = on;
}

bool DeveloperMode::isDeveloperScreen(unsigned int screenId)
{
    switch (screenId)
    {
    case SCREEN_ACHIEVEMENTS_TEST:
    case SCREEN_ANIMATION_TEST:
    case SCREEN_DEBUG_MENU:
    case SCREEN_DEBUG_INFO_OVERLAY:
    case SCREEN_DROPBOX_MAIN_MENU:
    case SCREEN_EDITOR:
    case SCREEN_EDITOR_LEVEL_SELECT:
    case SCREEN_EDITOR_OBJECT_EDITOR:
    case SCREEN_EDITOR_OBJECT_SELECT:
        return true;
    // A new developer screen counts as an ordinary one, built in either mode, until its id is
    // listed above.
    default:
        return false;
    }
}

bool DeveloperMode::mayBuild(unsigned int screenId)
{
    if (sOn || !isDeveloperScreen(screenId))
        return true;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN,
                          "Refused to build developer screen %u: the game was not started with --developer\n",
                          screenId);
    return false;
}

} // namespace Dadez
