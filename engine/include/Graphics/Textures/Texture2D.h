// A texture loaded from a content file through the file manager.
#pragma once

#include "Graphics/Textures/Texture.h"

namespace Orvel
{

class Texture2D : public Texture
{
public:
    static const char* const ERROR_TEXTURE_FILE_NAME; // "__ERR__"
    static const char* const TEXTURE_SCALE_KEY;       // "TextureScale"

    explicit Texture2D(const std::string& fileName, const TextureSettings& settings = TextureSettings());
    ~Texture2D() override;

    // Loads the file; the callback receives result 1 when loaded or 3 when the file was missing or
    // could not be decoded (the error texture is then shown), before this returns.
    void loadFromFile(const SharedPtr<Callback>& callback, PlatformPolicy policy);
    void initFromFileName();

    void setData(const SharedPtr<PixelBuffer>& pixels) override;
    void setData(const SharedPtr<PixelBuffer>& pixels, uint32_t srcX, uint32_t srcY, uint32_t dstX, uint32_t dstY,
                 uint32_t width, uint32_t height, uint32_t srcStride) override;
    void reload(const SharedPtr<Callback>& callback, PlatformPolicy policy) override;

    static SharedPtr<PixelBuffer> bufferFromImageData(const unsigned char* pixels, uint32_t width, uint32_t height);

    void _fileLoaded(void* readResult);
    void _failedToLoad(const std::string& path);

    SharedPtr<Callback> dataCallback_;
    SharedPtr<Callback> loadCallback_;
    PlatformPolicy policy_ = PlatformPolicy(0);
    TextureFileKind fileKind_ = TFK_IMAGE;

protected:
    void _getData(const SharedPtr<Callback>& callback) override;
    void _applySettings() override;

private:
    void _readFile(const std::string& path, int initTex, int keepBuffer, PlatformPolicy policy,
                   const PropertyList* extra);
    void _uploadBuffer();
};

} // namespace Orvel
