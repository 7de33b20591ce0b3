// The game root after a graphics context loss: every object of the lost context is made again in
// the new one before the next frame is drawn.
#include "App/DadezGame.h"

#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

void DadezGame::recreateGraphicsContext()
{
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_INFO, "graphics context made again: rebuilding\n");
    // The new context's state is not what the cache remembers of the old one.
    Orvel::GraphicsGL::resetState();
    // Textures are made again in place, so sprites, widgets, fluids and fonts that hold them draw
    // again; fonts then take every page from the manager, so none keeps a texture it does not cache.
    Orvel::TextureManager::getManager()->reloadAfterContextLoss();
    Orvel::FontManager::getInstancePtr()->retakePageTextures();
    // Each screen makes again what it alone owns (the level world: its meshes, rock mask, fluid
    // targets and buffers, wind ribbons; render targets of the results and story screens).
    Orvel::ScreenManager::recreateGraphicsContext();
    if (Orvel::ScreenManager::mLoadingOverlay != nullptr)
        Orvel::ScreenManager::mLoadingOverlay->recreateGraphicsContext();
}

} // namespace Dadez
