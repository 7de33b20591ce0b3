// What the game's start (the loading screen, the desktop root) loads into process-wide managers:
// the game's fonts, its achievements and the fluid textures of the fluid descriptions. Fixtures that
// run the start forget them on tear-down, since later tests expect none.
#pragma once

#include "Containers/SharedPtr.h"
#include "Data/DadezConstants.h"
#include "Graphics/FontManager.h"
#include "Utilities/AchievementManager.h"

namespace TestSupport
{

inline void forgetWhatTheGameStartLoaded()
{
    Orvel::FontManager::getInstancePtr()->removeAllFonts();
    Orvel::AchievementManager::getInstancePtr()->unloadAchievements();
    for (DadezConstants::FluidDescription& fluid : DadezConstants::FluidDescriptions)
    {
        fluid.particleTexture = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture2 = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture3 = Orvel::SharedPtr<Orvel::Texture>();
    }
}

} // namespace TestSupport
