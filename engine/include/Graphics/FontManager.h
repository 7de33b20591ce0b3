// Process-wide registry of bitmap fonts by name; loads each font's page textures.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Graphics/BitmapFont.h"

namespace Orvel
{

class FontManager
{
public:
    static FontManager* getInstancePtr();

    // Creates and loads a font under the name (replacing an earlier font of that name).
    void addFont(const std::string& name, const std::string& path);
    BitmapFont* getFont(const std::string& name) const;
    void removeAllFonts();

    // Graphics context loss: every font's pages and picture-glyph textures are taken again from the
    // texture manager by file name, so that no font keeps a texture of the lost context (one the
    // manager no longer caches, or a page that failed to load). Call after
    // TextureManager::reloadAfterContextLoss.
    void retakePageTextures();

    void _fontLoaded(void* params);

    std::string mTextureFolder; // content-path prefix of page file names, e.g. "/Dadez/Fonts/"
    std::map<std::string, std::unique_ptr<BitmapFont>> mFonts;

    static FontManager* instance;

private:
    FontManager() = default;
};

} // namespace Orvel
