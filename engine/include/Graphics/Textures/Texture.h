// Base of every texture: the GL texture name with the sizes and texture coordinates needed to draw
// it. Textures are always held through SharedPtr and usually come from the TextureManager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/TextureSettings.h"
#include "IO/FileManager.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

constexpr int32_t NO_TEXTURE = -1;

enum TextureType : int32_t
{
    TT_TEXTURE_2D = 0,
    TT_SUBTEXTURE = 1,
    TT_RENDER_TEXTURE_2D = 2,
    TT_PROGRAMMATIC_TEXTURE_2D = 3,
};

// Placement of an atlas image on its page.
struct TextureData
{
    uint32_t width = 0;
    uint32_t height = 0;
    float maxUV[2] = {1.0f, 1.0f};
    float minUV[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};
    uint32_t flags = 0;
};

// Record of load and reload callbacks: result 1 ready, 3 failed (the error texture is shown).
struct TextureCallbackParameters
{
    std::string path;
    int32_t result = 0;
};

using PixelBuffer = std::vector<Color>;

class Texture;

// Record of data requests.
struct TextureDataCallbackParameters
{
    Texture* texture = nullptr;
    SharedPtr<PixelBuffer> data;
};

class Texture
{
public:
    explicit Texture(const std::string& fileName, const TextureSettings& settings = TextureSettings(),
                     TextureType type = TT_TEXTURE_2D);
    virtual ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual void setData(const SharedPtr<PixelBuffer>& pixels);
    virtual void setData(const SharedPtr<PixelBuffer>& pixels, uint32_t srcX, uint32_t srcY, uint32_t dstX,
                         uint32_t dstY, uint32_t width, uint32_t height, uint32_t srcStride);
    virtual void writeToFile(const std::string& path);
    virtual void reload(const SharedPtr<Callback>& callback, PlatformPolicy policy);
    virtual void invalidate();

    const std::string& getFileName() const { return fileName_; }
    void getData(const SharedPtr<Callback>& callback) { _getData(callback); }
    void setSettings(const TextureSettings& settings);
    SharedPtr<PixelBuffer> create_empty_buffer() const;

    std::string fileName_;
    TextureSettings settings_;
    int32_t name_ = NO_TEXTURE;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    Vector2 maxUV_;
    Vector2 minUV_;
    Vector2 size_;
    Vector2 offset_;
    uint32_t flags_ = 0;
    SharedPtr<PixelBuffer> imageBuffer_;
    TextureType textureType_;

protected:
    virtual void _getData(const SharedPtr<Callback>& callback);
    virtual void _applySettings();
    // Binds the texture and sets its four sampling parameters from the settings.
    void _applySamplingParameters();
};

class Texture2D;
class Subtexture;
class RenderTexture2D;
class ProgrammaticTexture2D;

SharedPtr<Texture> createTexture2D(const std::string& fileName);
SharedPtr<Texture> createTexture2D(const std::string& fileName, const TextureSettings& settings);
SharedPtr<Texture> createSubtexture(const std::string& name, const SharedPtr<Texture>& parent,
                                    const TextureData& textureData);
SharedPtr<Texture> createRenderTexture2D(uint32_t width, uint32_t height, TextureInMemoryColorspace colorspace);
SharedPtr<Texture> createRenderTexture2D(uint32_t width, uint32_t height, const TextureSettings& settings,
                                         TextureInMemoryColorspace colorspace);
SharedPtr<Texture> createProgrammaticTexture2D(const std::string& name, uint32_t width, uint32_t height,
                                               TextureInMemoryColorspace colorspace);
SharedPtr<Texture> createProgrammaticSolidColorTexture2D(const std::string& name, uint32_t width, uint32_t height,
                                                         const Color& color, TextureInMemoryColorspace colorspace);

} // namespace Orvel
