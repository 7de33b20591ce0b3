/*
 * Caches textures by resolved file name and decides, on each request, whether to create, reload,
 * relink or simply return one. Settings live in a separate map under the name without extension,
 * so they can arrive before a texture and outlast it. An atlas load runs from the XML read through
 * page parsing to a deferred page request, whose callback creates the subtextures and answers the
 * waiting callers. Subtextures start without a link to their page and get it on first use, which
 * lets idle pages be released under memory pressure. The maps must be filled before the call that
 * triggers the callback reading them.
 */
#include "Graphics/Textures/TextureManager.h"

#include "Containers/PropertyList.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"
#include "Utilities/PlatformManager.h"

#include <GLES/gl.h>

#include <cassert>
#include <cstdio>
#include <memory>

namespace Orvel
{

TextureManager* TextureManager::inst_ = nullptr;
// A name ending in one of these is used as it stands. The order also matters to
// setTextureSettings, which stops at the first cached variant.
const char* const TextureManager::mSupportedExtensions[4] = {".webp", ".png", ".jpg", ".pvr"};

namespace
{

const PlatformPolicy kPolicyVariants = PlatformPolicy(0);

bool hasAttribute(xmlNodePtr node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string attribute(xmlNodePtr node, const char* name)
{
    // libxml2 returns an allocated copy that must go back through xmlFree, so the text is copied
    // out first. A missing attribute reads as an empty string; use hasAttribute where the
    // difference matters.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return std::string();
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool nameIs(xmlNodePtr node, const char* name)
{
    // The node type is tested first because child lists also contain text nodes, such as the
    // whitespace between elements.
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A dot counts only after the last slash: "ui/logo.png" gives "ui/logo", but "ui.v2/logo" stays
// whole.
std::string baseName(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName;
    return fileName.substr(0, dot);
}

// Keeps the dot and follows the same slash rule as baseName, so the two results joined give the
// original name back.
std::string extension(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return fileName.substr(dot);
}

void invokeTextureCallback(const SharedPtr<Callback>& callback, const std::string& path, int32_t result)
{
    if (!callback)
        return;
    // The parameters live on the stack, so a callback must copy what it wants to keep.
    TextureCallbackParameters params;
    params.path = path;
    params.result = result;
    callback->invoke(&params);
}

// Builds an 8x8 checkerboard with cells two pixels wide. At row 0, columns 0 and 1 take the first
// colour and columns 2 and 3 the second, because c / 2 changes from 0 to 1.
SharedPtr<Texture> makeErrorTexture()
{
    SharedPtr<Texture> texture = createProgrammaticTexture2D("ERROR_TEX", 8, 8, TIMC_R8G8B8A8);
    SharedPtr<PixelBuffer> pixels = texture->create_empty_buffer();
    for (uint32_t r = 0; r < 8; ++r)
    {
        for (uint32_t c = 0; c < 8; ++c)
        {
            (*pixels)[r * 8 + c] = ((r / 2) % 2 == (c / 2) % 2) ? Color(255, 26, 85, 255) : Color(255, 25, 255, 255);
        }
    }
    texture->setData(pixels);
    return texture;
}

// Parses a GL filter or wrap name; 0 when the text names none of the accepted values.
uint32_t minFilterNamed(const std::string& text)
{
    if (text == "nearest_mipmap_nearest")
        return GL_NEAREST_MIPMAP_NEAREST;
    if (text == "linear_mipmap_nearest")
        return GL_LINEAR_MIPMAP_NEAREST;
    if (text == "nearest_mipmap_linear")
        return GL_NEAREST_MIPMAP_LINEAR;
    if (text == "linear_mipmap_linear")
        return GL_LINEAR_MIPMAP_LINEAR;
    if (text == "nearest")
        return GL_NEAREST;
    if (text == "linear")
        return GL_LINEAR;
    return 0;
}

// Takes only the two plain filters, since GL has no mipmap modes for magnification.
uint32_t magFilterNamed(const std::string& text)
{
    if (text == "nearest")
        return GL_NEAREST;
    if (text == "linear")
        return GL_LINEAR;
    return 0;
}

uint32_t wrapNamed(const std::string& text)
{
    if (text == "clamp" || text == "clamp_to_edge")
        return GL_CLAMP_TO_EDGE;
    if (text == "repeat")
        return GL_REPEAT;
    return 0;
}

int colorspaceNamed(const std::string& text)
{
    if (text == "r5g6b5" || text == "rgb565")
        return TIMC_R5G6B5;
    if (text == "r5g5b5a1" || text == "rgba5551")
        return TIMC_R5G5B5A1;
    if (text == "r4g4b4a4" || text == "rgba4444")
        return TIMC_R4G4B4A4;
    // Callers test for a value of zero or more, so -1 means no match. No spelling maps to
    // TIMC_R8G8B8A8, so such text leaves the colour space at its default.
    return -1;
}

} // namespace

TextureManager* TextureManager::getManager()
{
    ManagerThread::checkLoadingManager("TextureManager");
    if (inst_ == nullptr)
        inst_ = new TextureManager();
    return inst_;
}

TextureManager::TextureManager()
{
    mErrorTexture = makeErrorTexture();
}

// Empties the cache and the settings, so settings files have to be loaded again afterwards.
// Callers still waiting for an atlas are dropped without an answer.
void TextureManager::resetForNewContext()
{
    mTextures.clear();
    mTextureSettings.clear();
    mPendingSubtextures.clear();
    mAtlases.clear();
    mAtlasOfPage.clear();
    mAtlasCallbacks.clear();
    mAtlasPagesRemaining.clear();
    ignoreMemoryWarning = false;
    mErrorTexture->invalidate();
    // The error texture is held outside the cache, so clearing the maps does not replace it.
    mErrorTexture = makeErrorTexture();
}

// Gives the key under which a texture is cached, so lookups must go through it first. With
// uncompressedExt set to "png" for "ui/logo", the request "ui/logo" becomes "ui/logo.png"; the
// stored extension carries no dot.
std::string TextureManager::resolveFileName(const std::string& fileName) const
{
    const std::string ext = extension(fileName);
    for (int i = 3; i >= 0; --i)
    {
        if (ext == mSupportedExtensions[i])
            return fileName;
    }
    const auto entry = mTextureSettings.find(baseName(fileName));
    if (entry != mTextureSettings.end() && !entry->second.uncompressedExt.empty())
    {
        return baseName(fileName) + "." + entry->second.uncompressedExt;
    }
    return fileName;
}

// With defer set, a new texture is created and cached but not read; it is marked so that the next
// request without defer loads it. The callback then reports 1 before the call returns, which the
// atlas code depends on.
SharedPtr<Texture> TextureManager::getTexture(const std::string& fileName, const SharedPtr<Callback>& callback,
                                              PlatformPolicy policy, bool defer)
{
    const std::string name = resolveFileName(fileName);
    const std::string base = baseName(name);
    auto cached = mTextures.find(name);

    if (cached == mTextures.end())
    {
        SharedPtr<Texture> texture;
        auto entry = mTextureSettings.find(base);
        if (entry == mTextureSettings.end())
        {
            entry = mTextureSettings.emplace(base, TextureSettings()).first;
            texture = createTexture2D(name);
        }
        else
        {
            // The new texture is built from these settings, so nothing is left to reload or
            // reapply.
            entry->second.needsReload = false;
            entry->second.needsReapply = false;
            texture = createTexture2D(name, entry->second);
        }
        // Cached before loading starts, so a request made from the load callback finds this
        // texture instead of creating a second one.
        mTextures[name] = texture;
        if (defer)
        {
            entry->second.needsReload = true;
            invokeTextureCallback(callback, name, 1);
        }
        else
        {
            static_cast<Texture2D*>(texture.get())->loadFromFile(callback, policy);
        }
        return texture;
    }

    SharedPtr<Texture> texture = cached->second;
    auto entry = mTextureSettings.find(base);
    if (texture->textureType_ != TT_SUBTEXTURE)
    {
        if (entry != mTextureSettings.end())
        {
            // A deferred request leaves the mark standing for a later one that really needs the
            // pixels.
            if (entry->second.needsReload && !defer)
            {
                // Cleared before the reload, so a nested request for the same name does not start
                // another.
                entry->second.needsReload = false;
                texture->setSettings(entry->second);
                texture->reload(callback, policy);
                return texture;
            }
            if (entry->second.needsReapply)
            {
                entry->second.needsReapply = false;
                texture->settings_ = entry->second;
                texture->setSettings(entry->second);
            }
        }
        invokeTextureCallback(callback, name, 1);
        return texture;
    }

    auto* sub = static_cast<Subtexture*>(texture.get());
    // A subtexture is linked only while it has a parent that still carries a real GL name;
    // otherwise the request drops to the relinking at the end.
    if (sub->parent_ && sub->parent_->name_ != NO_TEXTURE)
    {
        if (entry == mTextureSettings.end())
        {
            invokeTextureCallback(callback, name, 1);
            return texture;
        }
        if (entry->second.needsReload)
        {
            entry->second.needsReload = false;
            // The page is requested without a callback because the caller's own goes to
            // reloadParent, and passing it twice would answer the caller twice.
            SharedPtr<Texture> page = getTexture(sub->parentFileName_, SharedPtr<Callback>(), kPolicyVariants, false);
            page->setSettings(entry->second);
            page->reload(SharedPtr<Callback>(), kPolicyVariants);
            sub->reloadParent(callback);
            // Other subtextures of this page need to follow the reload too; this one is left out
            // as it was just relinked.
            _relinkSubtextures(sub->parentFileName_, texture);
            return texture;
        }
        if (entry->second.needsReapply)
        {
            entry->second.needsReapply = false;
            SharedPtr<Texture> page = getTexture(sub->parentFileName_, SharedPtr<Callback>(), kPolicyVariants, false);
            page->setSettings(entry->second);
        }
        invokeTextureCallback(callback, name, 1);
        return texture;
    }
    // Reached on first use after an atlas load, or after a memory warning cut the link. The
    // siblings are relinked in the same go.
    sub->reloadParent(callback);
    _relinkSubtextures(sub->parentFileName_, texture);
    return texture;
}

void TextureManager::_relinkSubtextures(const std::string& parentFileName, const SharedPtr<Texture>& except)
{
    // Collected first: relinking requests the page, which may add to the cache.
    std::vector<SharedPtr<Texture>> siblings;
    for (auto& [key, texture] : mTextures)
    {
        // Only the given subtexture is skipped, compared by pointer, because its caller has
        // already relinked it.
        if (texture->textureType_ != TT_SUBTEXTURE || texture == except)
            continue;
        if (static_cast<Subtexture*>(texture.get())->parentFileName_ == parentFileName)
            siblings.push_back(texture);
    }
    for (SharedPtr<Texture>& texture : siblings)
    {
        static_cast<Subtexture*>(texture.get())->reloadParent(SharedPtr<Callback>());
    }
}

// A loaded atlas is answered at once, a load in progress only gains another waiting callback, and
// just the first request starts a read.
void TextureManager::loadTextureAtlas(const std::string& atlasName, const SharedPtr<Callback>& callback)
{
    const auto loaded = mAtlases.find(atlasName);
    if (loaded != mAtlases.end())
    {
        if (callback)
        {
            TextureAtlasCallbackParameters params;
            params.result = 1;
            params.atlasName = atlasName;
            // Requested without defer, so a page dropped since the atlas was loaded is created and
            // read again.
            params.texture = getTexture(loaded->second, SharedPtr<Callback>(), kPolicyVariants, false);
            callback->invoke(&params);
        }
        return;
    }
    // Must be checked before the insert, which would make the name present every time. An empty
    // callback is inserted too, since the entry itself shows that a read is under way.
    const bool alreadyWaiting = mAtlasCallbacks.find(atlasName) != mAtlasCallbacks.end();
    mAtlasCallbacks.emplace(atlasName, callback);
    if (alreadyWaiting)
        return;
    PropertyList props;
    FileManager::getInstancePtr()->readFile(
        atlasName, CreateMemberCallbackPtr(*this, &TextureManager::_loadedTextureAtlas), props, kPolicyVariants);
}

void TextureManager::_answerAtlasCallbacks(const std::string& atlasName, int32_t result,
                                           const SharedPtr<Texture>& texture)
{
    // Taken out of the map first, so that a callback may ask for the atlas again.
    std::vector<SharedPtr<Callback>> waiting;
    auto range = mAtlasCallbacks.equal_range(atlasName);
    for (auto it = range.first; it != range.second; ++it)
        waiting.push_back(it->second);
    mAtlasCallbacks.erase(range.first, range.second);
    for (SharedPtr<Callback>& callback : waiting)
    {
        if (!callback)
            continue;
        TextureAtlasCallbackParameters params;
        params.result = result;
        params.atlasName = atlasName;
        params.texture = texture;
        callback->invoke(&params);
    }
}

void TextureManager::_loadedTextureAtlas(void* readResult)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(readResult);
    // Takes over the read buffer; the field is then cleared so that only one owner remains and
    // every exit frees the bytes.
    std::unique_ptr<unsigned char[]> bytes(read->buffer);
    read->buffer = nullptr;
    // 3 stands for a failed read, 4 for a document without a usable ImageList root and 1 for a
    // parsed list. Failures are answered below, while a parsed list is answered from
    // _loadAtlasGotTexture once its pages are through.
    int32_t result = 3;
    if (read->result == 1)
    {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(bytes.get(), int(read->length), "ImageList", document);
        bytes.reset();
        result = 4;
        if (root != nullptr)
        {
            _loadImageList(root, PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(read->path));
            result = 1;
        }
        if (document != nullptr)
            xmlFreeDoc(document);
    }
    // Callers wait under the name they asked for, which is the read name without its device tag.
    if (result != 1)
    {
        _answerAtlasCallbacks(PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(read->path), result,
                              SharedPtr<Texture>());
    }
}

void TextureManager::_loadImageList(xmlNodePtr root, const std::string& atlasName)
{
    // With imgSize on the root, the root itself is the only page; otherwise each Page child
    // describes one.
    if (hasAttribute(root, "imgSize"))
    {
        mAtlasPagesRemaining[atlasName] = 1;
        _loadImageListDetails(root, atlasName);
        return;
    }
    std::vector<xmlNodePtr> pages;
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next)
    {
        if (nameIs(child, "Page"))
            pages.push_back(child);
    }
    if (pages.empty())
        return;
    // The full count has to stand before the first page is handled, because each page's callback
    // runs inside its own request and counts down. With three pages and a count raised one by one,
    // the first page would reach zero and answer the callers early.
    mAtlasPagesRemaining[atlasName] = uint32_t(pages.size());
    for (xmlNodePtr page : pages)
        _loadImageListDetails(page, atlasName);
}

void TextureManager::_loadImageListDetails(xmlNodePtr page, const std::string& atlasName)
{
    float pageW = 0.0f, pageH = 0.0f;
    // Every rectangle is divided by this size, so it must be non-zero and in the same units as the
    // rectangles.
    std::sscanf(attribute(page, "imgSize").c_str(), "%f %f", &pageW, &pageH);
    const std::string file = resolveFileName(attribute(page, "file"));
    const std::string basePath = attribute(page, "textureBasePath");
    float drawScale = 1.0f;
    if (hasAttribute(page, "drawScale"))
        std::sscanf(attribute(page, "drawScale").c_str(), "%f", &drawScale);
    // The page callback receives only a path, so this map is how it finds the atlas again.
    mAtlasOfPage[file] = atlasName;

    std::vector<SubTexInfo> images;
    for (xmlNodePtr child = page->children; child != nullptr; child = child->next)
    {
        if (!nameIs(child, "Image"))
            continue;
        SubTexInfo info;
        info.texName = basePath + attribute(child, "name");
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        std::sscanf(attribute(child, "rect").c_str(), "%f %f %f %f", &x, &y, &w, &h);
        float ox = 0.0f, oy = 0.0f;
        std::sscanf(attribute(child, "offset").c_str(), "%f %f", &ox, &oy);
        // drawScale changes only the drawn size; the UVs come from the unscaled rectangle. On a
        // 512x256 page, "64 32 128 64" gives UVs from 0.125, 0.125 to 0.375, 0.375, and a
        // drawScale of 0.5 makes the size 64x32.
        info.textureData.width = uint32_t(drawScale * w);
        info.textureData.height = uint32_t(drawScale * h);
        info.textureData.minUV[0] = x / pageW;
        info.textureData.minUV[1] = y / pageH;
        info.textureData.maxUV[0] = (x + w) / pageW;
        info.textureData.maxUV[1] = (y + h) / pageH;
        info.textureData.offset[0] = ox;
        info.textureData.offset[1] = oy;
        info.textureData.flags = 2;
        images.push_back(info);
    }
    // Stored before the page is requested, because the deferred request calls _loadAtlasGotTexture
    // before it returns, and that method reports 2 when it finds no entry.
    mPendingSubtextures[file] = images;
    getTexture(file, CreateMemberCallbackPtr(*this, &TextureManager::_loadAtlasGotTexture), kPolicyVariants, true);
}

void TextureManager::_loadAtlasGotTexture(void* p)
{
    auto* params = static_cast<TextureCallbackParameters*>(p);
    const std::string pagePath = params->path;
    const std::string atlasName = mAtlasOfPage[pagePath];
    int32_t result = 1;
    SharedPtr<Texture> page;
    auto pending = mPendingSubtextures.find(pagePath);
    if (pending == mPendingSubtextures.end())
    {
        result = 2;
    }
    else
    {
        // Deferred again, so this only fetches the page object and does not read its pixels.
        page = getTexture(pagePath, SharedPtr<Callback>(), kPolicyVariants, true);
        for (const SubTexInfo& info : pending->second)
        {
            assert(info.texName != page->getFileName() && "(*j).texName != atlasTex->getFileName()");
            // Where asserts are compiled out, this still keeps a subtexture from sharing its
            // page's cache key.
            if (info.texName == page->getFileName())
                continue;
            SharedPtr<Texture> sub = createSubtexture(info.texName, page, info.textureData);
            // An entry already cached under this name is kept, so those holding it stay in step
            // with the cache.
            if (mTextures.find(info.texName) == mTextures.end())
                mTextures[info.texName] = sub;
            // The link is cut so that the cached subtexture does not keep the page alive.
            // parentFileName_ still names the page, and the first getTexture call restores the
            // link.
            static_cast<Subtexture*>(sub.get())->parent_ = SharedPtr<Texture>();
            sub->name_ = NO_TEXTURE;
        }
        // Erased only after the loop, which reads its entries through this iterator.
        mPendingSubtextures.erase(pending);
        mAtlases[atlasName] = pagePath;
    }
    auto remaining = mAtlasPagesRemaining.find(atlasName);
    if (remaining == mAtlasPagesRemaining.end())
        return;
    if (remaining->second > 0)
        --remaining->second;
    // Callers are answered once, when the last page is through, with that page's texture and
    // result.
    if (remaining->second == 0)
    {
        // The counter goes before the callbacks run, so one that requests the atlas again starts
        // with a fresh count.
        mAtlasPagesRemaining.erase(remaining);
        _answerAtlasCallbacks(atlasName, result, result == 2 ? SharedPtr<Texture>() : page);
    }
}

// Releases only the cache's own references; textures held elsewhere live on, and stored settings
// are kept. Returns false when the atlas is not loaded.
bool TextureManager::unloadTextureAtlas(const std::string& atlasName)
{
    const auto atlas = mAtlases.find(atlasName);
    if (atlas == mAtlases.end())
        return false;
    const std::string page = atlas->second;
    for (auto it = mTextures.begin(); it != mTextures.end();)
    {
        const SharedPtr<Texture>& texture = it->second;
        const bool isSub = texture->textureType_ == TT_SUBTEXTURE;
        // Decided before the erase, after which the texture reference is no longer valid.
        // Subtextures are matched by their page's name, the page by its own key.
        const bool drop = isSub ? static_cast<Subtexture*>(texture.get())->parentFileName_ == page : it->first == page;
        it = drop ? mTextures.erase(it) : std::next(it);
    }
    mAtlases.erase(atlas);
    return true;
}

void TextureManager::reloadTextureAtlas(const std::string& atlasName, const SharedPtr<Callback>& callback)
{
    // Atlases are recorded without the platform tag, so a tagged name would miss the loaded entry.
    const std::string name = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(atlasName);
    // Has to come first; otherwise loadTextureAtlas would find the atlas still loaded and answer
    // from the cache.
    unloadTextureAtlas(name);
    loadTextureAtlas(name, callback);
}

void TextureManager::loadTextureSettings(const std::string& path)
{
    PropertyList props;
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(*this, &TextureManager::_loadedTextureSettings), props, kPolicyVariants);
}

void TextureManager::_loadedTextureSettings(void* readResult)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(readResult);
    std::unique_ptr<unsigned char[]> bytes(read->buffer);
    read->buffer = nullptr;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(bytes.get(), int(read->length), "TextureSettings", document);
    if (root == nullptr)
        return;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
    {
        if (!nameIs(node, "Texture"))
            continue;
        const std::string name = attribute(node, "name");
        // Starts from defaults for each element, so an attribute left out falls back to its
        // default and not to an earlier file's value.
        TextureSettings settings;
        if (hasAttribute(node, "premultiplyAlpha"))
        {
            const bool value = XML::parseBool(node, "premultiplyAlpha");
            if (value != settings.premultiplyAlpha)
                settings.needsReload = true;
            settings.premultiplyAlpha = value;
        }
        if (hasAttribute(node, "alphaClip"))
        {
            // sscanf leaves its target alone when nothing parses, so unreadable text gives 0 here,
            // whereas clipTolerance keeps its default.
            settings.alphaClip = 0.0f;
            std::sscanf(attribute(node, "alphaClip").c_str(), "%f", &settings.alphaClip);
            settings.needsReload = true;
        }
        if (hasAttribute(node, "clipColor"))
        {
            settings.clipColor = Color::parseColorFromString(attribute(node, "clipColor"));
            settings.needsReload = true;
        }
        if (hasAttribute(node, "clipTolerance"))
        {
            std::sscanf(attribute(node, "clipTolerance").c_str(), "%f", &settings.clipTolerance);
            settings.needsReload = true;
        }
        // Filters and wrap modes only change how the texture is sampled, so they ask for a
        // reapply; the settings above change the pixels and need a reload. An absent or unknown
        // name yields 0 and changes nothing.
        if (const uint32_t f = minFilterNamed(attribute(node, "minFilter")))
        {
            settings.minFilter = f;
            settings.needsReapply = true;
        }
        if (const uint32_t f = magFilterNamed(attribute(node, "magFilter")))
        {
            settings.magFilter = f;
            settings.needsReapply = true;
        }
        if (const uint32_t w = wrapNamed(attribute(node, "wrapU")))
        {
            settings.wrapU = w;
            settings.needsReapply = true;
        }
        if (const uint32_t w = wrapNamed(attribute(node, "wrapV")))
        {
            settings.wrapV = w;
            settings.needsReapply = true;
        }
        const int colorspace = colorspaceNamed(attribute(node, "colorspace"));
        if (colorspace >= 0)
        {
            // Compared before the assignment below, which would hide the difference.
            if (TextureInMemoryColorspace(colorspace) != settings.colorspace)
                settings.needsReload = true;
            settings.colorspace = TextureInMemoryColorspace(colorspace);
        }
        if (hasAttribute(node, "alwaysInMemory"))
            settings.alwaysInMemory = XML::parseBool(node, "alwaysInMemory");
        if (hasAttribute(node, "uncompressedExt"))
            settings.uncompressedExt = attribute(node, "uncompressedExt");
        // The marks matter only for a texture that already exists; one created later is built from
        // the stored settings.
        if (mTextures.find(name) == mTextures.end())
        {
            settings.needsReload = false;
            settings.needsReapply = false;
        }
        setTextureSettings(name, settings);
    }
    // The nodes belong to the document, so it is freed only after the loop.
    xmlFreeDoc(document);
}

// Settings arrive by value, so clearing a mark here does not touch the caller's copy.
void TextureManager::setTextureSettings(const std::string& fileName, TextureSettings settings)
{
    const std::string base = baseName(fileName);
    for (const char* ext : mSupportedExtensions)
    {
        const auto cached = mTextures.find(base + ext);
        if (cached == mTextures.end())
            continue;
        if (settings.needsReload)
        {
            // Cleared before the settings are stored, so the next getTexture call does not repeat
            // this reload. The new values are set first so that the reload runs with them.
            settings.needsReload = false;
            cached->second->setSettings(settings);
            cached->second->reload(SharedPtr<Callback>(), kPolicyVariants);
        }
        cached->second->setSettings(settings);
        break;
    }
    // Stored even when nothing is cached, ready for the texture's first request.
    mTextureSettings[base] = settings;
}

void TextureManager::reloadTextureFromDisk(const std::string& fileName, const SharedPtr<Callback>& callback)
{
    const std::string name = resolveFileName(fileName);
    const auto cached = mTextures.find(name);
    if (cached == mTextures.end())
    {
        // Nothing to reload; a request for an unknown name is ignored.
        Logger::printf("Orvel", Logger::LS_ERROR, "reloadTextureFromDisk: %s is not cached\n", name.c_str());
        return;
    }
    if (cached->second->textureType_ == TT_SUBTEXTURE)
    {
        // Holds a reference of its own, so the subtexture survives whatever reloadParent does to
        // the cache.
        SharedPtr<Texture> keep = cached->second;
        static_cast<Subtexture*>(keep.get())->reloadParent(callback);
        return;
    }
    SharedPtr<Texture> texture = createTexture2D(name);
    // The entry gets a new object before loading starts; anyone holding the old texture keeps that
    // one.
    cached->second = texture;
    static_cast<Texture2D*>(texture.get())->loadFromFile(callback, kPolicyVariants);
}

void TextureManager::clearTexture(const std::string& fileName)
{
    // The settings stay behind, so a later getTexture creates the texture again with them.
    mTextures.erase(resolveFileName(fileName));
}

// Runs in two passes whose order matters. Idle subtextures first let go of their page, and only
// then can the page's count fall far enough for the second pass to drop it. A page held by the
// cache and two idle subtextures goes from 3 to 1 and is released; with one of them still in use
// it stays at 2 and is kept.
void TextureManager::memoryWarning(bool force)
{
    if (ignoreMemoryWarning)
    {
        Logger::printf("Orvel", Logger::LS_INFO,
                       "TextureManager received memory warning, but ignoreMemoryWarning was set!\n");
        return;
    }
    Logger::printf("Orvel", Logger::LS_INFO, "Memory Warning (%d) cache count: %ld\n", force ? 1 : 0,
                   long(mTextures.size()));
    for (auto& [key, texture] : mTextures)
    {
        // A count of 1 means that only the cache holds the subtexture. Its entry stays, so a later
        // request can relink it.
        if (texture->textureType_ == TT_SUBTEXTURE && texture.getStrongCount() == 1)
        {
            static_cast<Subtexture*>(texture.get())->parent_ = SharedPtr<Texture>();
            texture->name_ = NO_TEXTURE;
        }
    }
    for (auto it = mTextures.begin(); it != mTextures.end();)
    {
        const SharedPtr<Texture>& texture = it->second;
        // force overrides alwaysInMemory but not outside references; a texture in use stays
        // cached.
        const bool drop = texture.getStrongCount() == 1 && texture->textureType_ != TT_SUBTEXTURE
            && (force || !texture->settings_.alwaysInMemory);
        if (drop)
        {
            // Logged before the erase, which may destroy the texture and its name.
            Logger::printf("Orvel", Logger::LS_DEBUG, "Unloading %s\n", texture->fileName_.c_str());
            it = mTextures.erase(it);
        }
        else
        {
            ++it;
        }
    }
    GraphicsGL::forgetTextureBindings();
    Logger::printf("Orvel", Logger::LS_INFO, "Cache count after warning: %ld\n", long(mTextures.size()));
}

} // namespace Orvel
