#pragma once
// Applies the description that comes with downloaded content (see IO/ZipUtilities.h for its scripts
// and deletions) and, above the file layer, refreshes what the managers hold of it: the sound manager
// refreshes or reloads the named sounds and streamed tracks, the texture manager reloads the named
// textures that are in memory and the named atlases.

#include <string>

#include <libxml/tree.h>

namespace Orvel
{
class ContentRefresh
{
public:
    // ZipUtilities::LoadArchiveDescription with the managers' sections applied.
    static void loadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                       bool deleteDescription);

    // One section of the description's Files element: Sounds, Textures, Atlases or StreamedTracks
    // (any other is ignored).
    static void applySection(xmlNodePtr section);

private:
    static void _refreshSounds(xmlNodePtr section);
    static void _reloadTextures(xmlNodePtr section);
    static void _reloadAtlases(xmlNodePtr section);
    static void _refreshStreamedTracks(xmlNodePtr section);
};
} // namespace Orvel
