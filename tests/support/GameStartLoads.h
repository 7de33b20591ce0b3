// What the game's start (the loading screen, the desktop root) loads into process-wide managers:
// the game's fonts, its achievements, the fluid textures of the fluid descriptions, the screen's measures
// and the tweakable values. Fixtures that run the start forget them on tear-down, since later tests expect none.
#pragma once

#include "Containers/SharedPtr.h"
#include "Data/DadezConstants.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/FontManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/ValueTweaker.h"

namespace TestSupport
{

inline void forgetWhatTheGameStartLoaded()
{
    Orvel::FontManager::getInstancePtr()->removeAllFonts();
    // The process-wide notifications' labels took the fonts while they were loaded: they let go.
    Dadez::NotificationSingleton::getInstancePtr()->reloadFont();
    Orvel::AchievementManager::getInstancePtr()->unloadAchievements();
    for (DadezConstants::FluidDescription& fluid : DadezConstants::FluidDescriptions)
    {
        fluid.particleTexture = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture2 = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture3 = Orvel::SharedPtr<Orvel::Texture>();
    }
    // The start described the screen (its size in points and in millimetres); back to the design
    // screen of no known physical size.
    Orvel::ScreenCoord::setScreenMeasures(Orvel::Vector2(320.0f, 480.0f), Orvel::Vector2(0.0f, 0.0f));
    Orvel::ValueTweaker::clear();
}

} // namespace TestSupport
