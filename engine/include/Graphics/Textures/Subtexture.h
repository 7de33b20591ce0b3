// A named rectangle of an atlas page; borrows the page's GL texture.
#pragma once

#include "Graphics/Textures/Texture.h"

namespace Orvel
{

class Subtexture : public Texture
{
public:
    Subtexture(const std::string& name, const SharedPtr<Texture>& parent, const TextureData& textureData);

    void setData(const SharedPtr<PixelBuffer>& pixels) override;
    void writeToFile(const std::string& path) override;

    // Requests the atlas page from the texture manager and copies its GL name.
    void reloadParent(const SharedPtr<Callback>& callback);
    bool parentNotLoaded() const;

    SharedPtr<Texture> parent_;
    std::string parentFileName_;
};

} // namespace Orvel
