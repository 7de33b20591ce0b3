// The older level list of one pack (screen 523): the same list as the sandbox's level list (level
// buttons from the pack's LevelInfo rows with their star looks, calendar gifts that open on the
// visit their date has come, the level-name tooltip, taps, the share buttons and the back key to
// the pack chooser), standing on its own screen: it takes all input, reads its layout from the
// pack's LevelSelectXML column (default SN_LevelSelect.xml), dresses its buttons from its own look
// templates and reports itself as the level select.
#pragma once

#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"

namespace Dadez
{

class Screen_LevelSelect : public Screen_LevelSelect_Sandbox
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_LevelSelect.xml";
    // Look templates of its layout: even rows 600-603 and odd rows 604-607 by stars, locked 608; no
    // perfect look. The level-name tooltip is widget 2003.
    enum Templates : int
    {
        W_EvenLooks = 600,
        W_OddLooks = 604,
        W_LockedLook = 608,
        W_LevelToolTip = 2003,
    };
    static constexpr Looks kLooks{W_EvenLooks, W_OddLooks, W_LockedLook, W_LevelToolTip, false};

    Screen_LevelSelect();
};

} // namespace Dadez
