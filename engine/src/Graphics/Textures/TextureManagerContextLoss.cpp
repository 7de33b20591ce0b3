// The texture manager after a graphics context loss: the cached textures are made again in place.
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "Graphics/Textures/TextureManager.h"

#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

#include <vector>

namespace Orvel
{

namespace
{

// A file texture: read from its file again; one whose file was missing shows the error texture again.
void reloadLostFileTexture(Texture2D& texture, const Texture& errorTexture)
{
    const bool neverLoaded = texture.name_ == NO_TEXTURE;
    texture.invalidate();
    if (neverLoaded)
        return; // deferred: it loads at its first real request, as before
    if (texture.fileName_ == Texture2D::ERROR_TEXTURE_FILE_NAME)
    {
        texture.name_ = errorTexture.name_;
        return;
    }
    texture.reload(SharedPtr<Callback>(), texture.policy_);
}

} // namespace

void TextureManager::_relinkLostSubtexture(Subtexture& subtexture)
{
    if (!subtexture.parent_)
    {
        subtexture.name_ = NO_TEXTURE; // let go by a memory warning: relinked at its next request
        return;
    }
    const auto page = mTextures.find(subtexture.parentFileName_);
    if (page != mTextures.end() && page->second.get() == subtexture.parent_.get())
        subtexture.name_ = subtexture.parent_->name_;
    else
        subtexture.reloadParent(SharedPtr<Callback>()); // its page object is no longer the cached one
}

void TextureManager::reloadAfterContextLoss()
{
    Logger::printf("Orvel", Logger::LS_INFO, "TextureManager: making %ld textures again after a context loss\n",
                   long(mTextures.size()));
    GraphicsGL::forgetTextureBindings();
    mErrorTexture->invalidate();
    mErrorTexture->reload(SharedPtr<Callback>(), PlatformPolicy(0));

    // Pages first: a subtexture takes its page's new name afterwards.
    std::vector<Subtexture*> subtextures;
    for (auto& [key, texture] : mTextures)
    {
        switch (texture->textureType_)
        {
        case TT_TEXTURE_2D:
            reloadLostFileTexture(*static_cast<Texture2D*>(texture.get()), *mErrorTexture);
            break;
        case TT_PROGRAMMATIC_TEXTURE_2D:
            texture->invalidate();
            texture->reload(SharedPtr<Callback>(), PlatformPolicy(0));
            break;
        case TT_RENDER_TEXTURE_2D:
            texture->invalidate();
            break;
        case TT_SUBTEXTURE:
            subtextures.push_back(static_cast<Subtexture*>(texture.get()));
            break;
        }
    }
    for (Subtexture* subtexture : subtextures)
        _relinkLostSubtexture(*subtexture);
}

} // namespace Orvel
