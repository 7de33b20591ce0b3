// The ways between the developer screens: the debug menu opens the developer main menu, and the
// developer main menu opens the level browser, the settings, the test screens and the
// first-generation menus. Every way acts only in developer mode (the factory refuses the developer
// screens without it as well), so a release game started normally never takes one.
#pragma once

#include "Containers/PropertyList.h"

namespace Dadez::DeveloperRoutes
{

// Pops every screen and pushes the screen with a fade, as the game's main menus are entered.
// Returns false (and changes nothing) when developer mode is off.
bool replaceStackWith(unsigned int screenId, const Orvel::PropertyList& properties = Orvel::PropertyList());

// Pushes the screen over the current one with a fade. False (nothing changed) without developer mode.
bool stackOver(unsigned int screenId, const Orvel::PropertyList& properties = Orvel::PropertyList());

// The developer main menu (527) in place of every screen.
bool goDeveloperMainMenu();

} // namespace Dadez::DeveloperRoutes
