// The older level list of one pack (screen 523): the same list as the sandbox's level list (level
// buttons from the pack's LevelInfo rows with their star looks, calendar gifts that open on the
// visit their date has come, the level-name tooltip, taps, the share buttons and the back key to
// the pack chooser), standing on its own screen: it takes all input, reads its layout from the
// pack's LevelSelectXML column (default SN_LevelSelect.xml) and reports itself as the level select.
#pragma once

#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"

namespace Dadez
{

class Screen_LevelSelect : public Screen_LevelSelect_Sandbox
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_LevelSelect.xml";

    Screen_LevelSelect();
};

} // namespace Dadez
