/*
 * Presents a rectangle of a parent texture as a texture of its own. It creates no GL texture but
 * copies the parent's name and takes size, offset and UV range from TextureData. The copied name
 * goes stale when the parent gets a new one, until reloadParent fetches the parent by its stored
 * file name and copies again.
 */
#include "Graphics/Textures/Subtexture.h"

#include "Graphics/Textures/TextureManager.h"

#include <cassert>

namespace Orvel
{

Subtexture::Subtexture(const std::string& name, const SharedPtr<Texture>& parent, const TextureData& textureData)
    : Texture(name, TextureSettings(), TT_SUBTEXTURE)
    , parent_(parent)
{
    assert(parent && "mResource != 0");
    parentFileName_ = parent ? parent->getFileName() : std::string();
    width_ = textureData.width;
    height_ = textureData.height;
    size_ = Vector2(float(textureData.width), float(textureData.height));
    maxUV_ = Vector2(textureData.maxUV[0], textureData.maxUV[1]);
    minUV_ = Vector2(textureData.minUV[0], textureData.minUV[1]);
    offset_ = Vector2(textureData.offset[0], textureData.offset[1]);
    flags_ = textureData.flags;
    name_ = parent ? parent->name_ : NO_TEXTURE;
}

void Subtexture::setData(const SharedPtr<PixelBuffer>& /*pixels*/)
{
    assert(false && "setData is not supported on a subtexture");
}

void Subtexture::writeToFile(const std::string& /*path*/)
{
    assert(false && "writeToFile is not supported on a subtexture");
}

void Subtexture::reloadParent(const SharedPtr<Callback>& callback)
{
    parent_ = TextureManager::getManager()->getTexture(parentFileName_, callback, PlatformPolicy(0), false);
    name_ = parent_->name_;
}

// Asks the parent directly, because the name_ copied here may lag behind it. parent_ must not be
// null.
bool Subtexture::parentNotLoaded() const
{
    return parent_->name_ == NO_TEXTURE;
}

} // namespace Orvel
