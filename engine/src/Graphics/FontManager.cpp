/*
 * Owns bitmap fonts by name and fetches their page textures from the TextureManager. addFont
 * starts a load, and _fontLoaded then adds one texture for each page file; retakePageTextures
 * later requests the same pages again in place.
 */
#include "Graphics/FontManager.h"

#include "Graphics/Textures/Texture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

FontManager* FontManager::instance = nullptr;

// Created on first use without a lock, so the first call must not race with another.
FontManager* FontManager::getInstancePtr()
{
    if (instance == nullptr)
        instance = new FontManager();
    return instance;
}

// A second font under the same name destroys the first, so pointers handed out by getFont for that
// name go stale.
void FontManager::addFont(const std::string& name, const std::string& path)
{
    auto font = std::make_unique<BitmapFont>();
    BitmapFont* raw = font.get();
    mFonts[name] = std::move(font);
    raw->load(path, CreateMemberCallbackPtr(*this, &FontManager::_fontLoaded));
}

BitmapFont* FontManager::getFont(const std::string& name) const
{
    const auto it = mFonts.find(name);
    return it == mFonts.end() ? nullptr : it->second.get();
}

void FontManager::removeAllFonts()
{
    mFonts.clear();
}

void FontManager::retakePageTextures()
{
    TextureManager* textures = TextureManager::getManager();
    for (auto& [name, font] : mFonts)
    {
        for (size_t page = 0; page < font->mPageTextures.size(); ++page)
        {
            SharedPtr<Texture>& texture = font->mPageTextures[page];
            // The font file's own pages come first, in file order; picture glyphs' images follow.
            const bool filePage = page < font->mPageFileNames.size();
            const std::string path
                = filePage ? mTextureFolder + font->mPageFileNames[page] : (texture ? texture->getFileName() : "");
            if (path.empty() || path == Texture2D::ERROR_TEXTURE_FILE_NAME)
                continue;
            // File pages use the same policy as _fontLoaded, while a glyph image keeps the one
            // stored in its texture. For a glyph image texture cannot be null here, since a null
            // one gives an empty path and is skipped above.
            PlatformPolicy policy = PlatformPolicy(0);
            if (!filePage && texture->textureType_ == TT_TEXTURE_2D)
                policy = static_cast<const Texture2D*>(texture.get())->policy_;
            texture = textures->getTexture(path, SharedPtr<Callback>(), policy, false);
        }
    }
}

void FontManager::_fontLoaded(void* p)
{
    auto* params = static_cast<BitmapFontLoadParameters*>(p);
    if (params->result != 1 || params->font == nullptr)
        return;
    BitmapFont* font = params->font;
    for (const std::string& file : font->mPageFileNames)
    {
        const std::string path = mTextureFolder + file;
        Logger::printf("Orvel", Logger::LS_DEBUG, "BitmapFont texture Filename: [%s]\n", path.c_str());
        font->mPageTextures.push_back(
            TextureManager::getManager()->getTexture(path, SharedPtr<Callback>(), PlatformPolicy(0), false));
    }
}

} // namespace Orvel
