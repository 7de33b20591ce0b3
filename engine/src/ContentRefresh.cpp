/*
 * Applies an archive description to the game's content, refreshing or reloading the sounds,
 * textures, atlases and streamed tracks that its XML names. loadArchiveDescription passes
 * applySection to ZipUtilities as a callback, and applySection chooses a handler by the section's
 * element name. Each handler walks the matching child elements and skips those without a path.
 * What a missing reload attribute means differs between handlers, so they cannot be merged without
 * keeping that difference.
 */
#include "ContentRefresh.h"

#include "Containers/Property.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XMLReader.h"
#include "IO/ZipUtilities.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{
namespace
{
constexpr const char* kTag = "Orvel IO";
} // namespace

void ContentRefresh::loadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                            bool deleteDescription)
{
    ZipUtilities::LoadArchiveDescription(descriptionPath, userStoreBasePath, deleteDescription, &applySection);
}

void ContentRefresh::applySection(xmlNodePtr section)
{
    // A section with another name falls through the chain and is ignored.
    if (XML::isElement(section, "Sounds"))
        _refreshSounds(section);
    else if (XML::isElement(section, "Textures"))
        _reloadTextures(section);
    else if (XML::isElement(section, "Atlases"))
        _reloadAtlases(section);
    else if (XML::isElement(section, "StreamedTracks"))
        _refreshStreamedTracks(section);
}

void ContentRefresh::_refreshSounds(xmlNodePtr section)
{
    XML::forEachChildNamed(
        section, "Sound",
        [](xmlNodePtr sound)
        {
            if (!XML::hasAttribute(sound, "path"))
                return;
            // A sound without a reload attribute is still refreshed, just with reload set to
            // false.
            const bool reload = XML::hasAttribute(sound, "reload") && XML::intAttribute(sound, "reload") != 0;
            SoundManager::getInstancePtr()->refreshSound(XML::getAttribute(sound, "path"), reload, -1);
        });
}

void ContentRefresh::_reloadTextures(xmlNodePtr section)
{
    XML::forEachChildNamed(section, "Texture",
                           [](xmlNodePtr texture)
                           {
                               // A texture needs an explicit non-zero reload; a missing attribute
                               // means no. Presence is tested first, so intAttribute is called
                               // only for an attribute that exists.
                               if (!XML::hasAttribute(texture, "path") || !XML::hasAttribute(texture, "reload")
                                   || XML::intAttribute(texture, "reload") == 0)
                                   return;
                               const std::string path = XML::getAttribute(texture, "path");
                               TextureManager* textures = TextureManager::getManager();
                               // mTextures is looked up by resolved file name, so the path from
                               // the XML has to go through resolveFileName first. The reload below
                               // is given the path as written in the XML.
                               if (textures->mTextures.count(textures->resolveFileName(path)) == 0)
                               {
                                   // Nothing of it is in memory: the new file is read when the texture is first used.
                                   Logger::printf(kTag, Logger::LS_ERROR,
                                                  "Archive description: texture %s is not loaded; not reloaded\n",
                                                  path.c_str());
                                   return;
                               }
                               // An empty callback pointer is passed, so nothing in this handler
                               // depends on the outcome of the reload.
                               textures->reloadTextureFromDisk(path, SharedPtr<Callback>());
                           });
}

void ContentRefresh::_reloadAtlases(xmlNodePtr section)
{
    XML::forEachChildNamed(section, "Atlas",
                           [](xmlNodePtr atlas)
                           {
                               if (!XML::hasAttribute(atlas, "path"))
                                   return;
                               // Here a missing reload attribute means yes, the opposite of the
                               // texture rule: just an explicit 0 skips the atlas.
                               if (XML::hasAttribute(atlas, "reload") && XML::intAttribute(atlas, "reload") == 0)
                                   return;
                               TextureManager::getManager()->reloadTextureAtlas(XML::getAttribute(atlas, "path"),
                                                                                SharedPtr<Callback>());
                           });
}

void ContentRefresh::_refreshStreamedTracks(xmlNodePtr section)
{
    XML::forEachChildNamed(section, "Track",
                           [](xmlNodePtr track)
                           {
                               if (!XML::hasAttribute(track, "path"))
                                   return;
                               std::string path;
                               // The refresh needs the resolved path, which this call writes into
                               // path. A track whose path cannot be resolved is skipped, and the
                               // remaining ones are still handled.
                               if (!ZipUtilities::resolveStorePath(XML::getAttribute(track, "path"), true, path))
                                   return;
                               SoundManager::getInstancePtr()->refreshStreamedTrack(path, -1);
                           });
}
} // namespace Orvel
