/*
 * Changes the screen stack for the developer screens, but only while developer mode is on. Each
 * way asks allowed() first, then queues its pops and pushes, and commits them once with the shared
 * fade.
 */
#include "Screens/Developer/DeveloperRoutes.h"

#include "Data/DadezConstants.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Common/DeveloperMode.h"
#include "Utilities/Logger.h"

namespace Dadez::DeveloperRoutes
{

namespace
{

constexpr const char* kTag = "KQJ";

// Logs a warning with the screen id on refusal, so an ignored request can be traced.
bool allowed(unsigned int screenId)
{
    if (DeveloperMode::isOn())
        return true;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN,
                          "[DeveloperRoutes] screen %u not opened: developer mode is off\n", screenId);
    return false;
}

void commitWithFade()
{
    Orvel::PropertyList transition;
    transition.setValueForKey(Orvel::Transition::tk_pauseLength,
                              Orvel::Property(DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH));
    Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

} // namespace

bool replaceStackWith(unsigned int screenId, const Orvel::PropertyList& properties)
{
    // Checked before anything is popped, so a refusal leaves the stack as it was.
    if (!allowed(screenId))
        return false;
    // The pop and the push share the single commit below, which makes them one transition.
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(screenId, properties);
    commitWithFade();
    return true;
}

bool stackOver(unsigned int screenId, const Orvel::PropertyList& properties)
{
    if (!allowed(screenId))
        return false;
    Orvel::ScreenManager::pushScreen(screenId, properties);
    commitWithFade();
    return true;
}

bool goDeveloperMainMenu()
{
    // Passes the refusal on: false means developer mode is off and no screen changed.
    return replaceStackWith(SCREEN_DROPBOX_MAIN_MENU);
}

} // namespace Dadez::DeveloperRoutes
