// Process-wide owner of shared textures: caches them by file name, reads texture atlases into
// subtextures, keeps per-texture options from the texture settings file, and drops unused textures
// on memory warnings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// Record an atlas callback receives: result 1 loaded, 2 the page had no image list, 3 the atlas
// file was not read, 4 the file is not an image list.
struct TextureAtlasCallbackParameters
{
    int32_t result = 0;
    std::string atlasName;
    SharedPtr<Texture> texture;
};

class Subtexture;

class TextureManager
{
public:
    struct SubTexInfo
    {
        std::string texName;
        TextureData textureData;
    };

    static TextureManager* getManager();

    // The cached texture or a new Texture2D (loaded at once unless deferred); never empty.
    SharedPtr<Texture> getTexture(const std::string& fileName, const SharedPtr<Callback>& callback,
                                  PlatformPolicy policy, bool defer);
    void loadTextureAtlas(const std::string& atlasName, const SharedPtr<Callback>& callback);
    bool unloadTextureAtlas(const std::string& atlasName);
    void reloadTextureAtlas(const std::string& atlasName, const SharedPtr<Callback>& callback);
    void loadTextureSettings(const std::string& path);
    void setTextureSettings(const std::string& fileName, TextureSettings settings);
    void reloadTextureFromDisk(const std::string& fileName, const SharedPtr<Callback>& callback);
    void clearTexture(const std::string& fileName);
    void memoryWarning(bool force);

    // Forgets every cached texture, atlas and option and rebuilds the error texture; for a GL
    // context that replaces the one the textures were made in.
    void resetForNewContext();

    // Graphics context loss (TextureManagerContextLoss.cpp): every cached texture forgets its name
    // in the lost context (nothing is deleted: the new context may give the same numbers to new
    // objects) and is made again in place, so every holder of it draws again: file textures are read
    // again, programmatic ones uploaded from their kept pixels, subtextures take their page's new
    // name, textures that failed to load take the new error texture's. Render targets are left to
    // their owners. Needs the new context current.
    void reloadAfterContextLoss();

    // The file name a request is cached under: an unsupported extension is replaced by the
    // texture's configured uncompressedExt.
    std::string resolveFileName(const std::string& fileName) const;

    bool ignoreMemoryWarning = false;

    std::map<std::string, SharedPtr<Texture>> mTextures;
    std::map<std::string, TextureSettings> mTextureSettings;
    std::map<std::string, std::vector<SubTexInfo>> mPendingSubtextures;
    std::map<std::string, std::string> mAtlases;
    std::map<std::string, std::string> mAtlasOfPage;
    std::multimap<std::string, SharedPtr<Callback>> mAtlasCallbacks;
    std::map<std::string, uint32_t> mAtlasPagesRemaining;
    SharedPtr<Texture> mErrorTexture;

    static const char* const mSupportedExtensions[4];

    void _loadedTextureAtlas(void* readResult);
    void _loadedTextureSettings(void* readResult);
    void _loadAtlasGotTexture(void* params);

private:
    TextureManager();
    void _loadImageList(xmlNodePtr root, const std::string& atlasName);
    void _loadImageListDetails(xmlNodePtr page, const std::string& atlasName);
    void _answerAtlasCallbacks(const std::string& atlasName, int32_t result, const SharedPtr<Texture>& texture);
    void _relinkSubtextures(const std::string& parentFileName, const SharedPtr<Texture>& except);
    // Graphics context loss: a subtexture takes its page's new name.
    void _relinkLostSubtexture(Subtexture& subtexture);

    static TextureManager* inst_;
};

} // namespace Orvel
