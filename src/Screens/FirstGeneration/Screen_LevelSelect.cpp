/*
 * Configures the sandbox list through a Variant; with nothing overridden, the base class does the
 * work.
 */
#include "Screens/FirstGeneration/Screen_LevelSelect.h"

#include "Flow/ScreenTypes.h"

namespace Dadez
{

Screen_LevelSelect::Screen_LevelSelect()
    : Screen_LevelSelect_Sandbox(Variant{SCREEN_LEVEL_SELECT, "LevelSelectXML", kLayoutPath, "screen_level_select", true,
                                         true, kLooks})
{
}

} // namespace Dadez
