// Loading the game's fonts again (a language change, or the language read at start-up) frees the
// fonts every live widget points at. This reloads them and then has every live widget take its font
// again by name: the stacked screens, the loading overlay and the notices. A widget left with the
// old font would read freed memory at its next draw.
#pragma once

namespace Dadez
{

class FontRefresh
{
public:
    FontRefresh() = delete;

    // GameSettings::reloadGameFonts, then every live widget takes its font again.
    static void reloadGameFontsEverywhere();
    // Every live widget takes its font again from the font manager.
    static void retakeFontsEverywhere();
};

} // namespace Dadez
