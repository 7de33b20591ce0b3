#pragma once
// Applies the description that comes with downloaded content (XML, root "ArchiveDescription"): the
// included SQL scripts run against their databases and files the new content makes obsolete are
// deleted (only when older than a given version, if one is given). The other sections of its Files
// element (sounds, textures, atlases, streamed tracks) belong to the managers above this layer and
// go to the caller's handler: ContentRefresh, at the top of the engine, applies them.
//
// Downloaded descriptions are outside data: every file they delete and every script they run must lie
// inside the downloaded-content folder. A path with a ".." component, or one that is not "relative"
// and lies outside the folder, is refused with a log line.

#include <cstddef>
#include <functional>
#include <string>

#include <libxml/tree.h>

namespace Orvel
{
class ZipUtilities
{
public:
    // Receives each section of the Files element that is not one of this layer's, in document order.
    using ContentSectionHandler = std::function<void(xmlNodePtr section)>;

    // Reads the description (device variants tried) and applies it before returning. The files
    // below userStoreBasePath are made known to the file manager first, so that the managers find
    // the new content. With deleteDescription the description file is deleted afterwards.
    static void LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                       bool deleteDescription, ContentSectionHandler contentSections = {});

    // The version file of a file: its name up to the last "." of the file name, followed by ".ver".
    static std::string getVersionFilePath(const std::string& path);

    // True when a version file's bytes (XML, root "Version", its "number" attribute) do not show at
    // least the wanted version, so that the file it stands for is older and may be deleted. A version
    // file that cannot be read, or holds no number, counts as older.
    static bool versionFileIsOlder(const void* bytes, size_t length, int wanted);

    // The file-system path a description entry names, inside the downloaded-content folder: a
    // relative entry is joined to the folder, any other must already lie inside it. False (logged)
    // when the path is refused.
    static bool resolveStorePath(const std::string& path, bool relative, std::string& resolved);
    // True when the path lies strictly inside the downloaded-content folder (symbolic links of its
    // directories resolved, so a link cannot lead outside).
    static bool isInsideUserStore(const std::string& path);

    // The folder of the downloaded content, set by each LoadArchiveDescription call.
    static std::string mUserStoreBasePath;

    // Callbacks: the description's read, a version file's read, a script's completion.
    static void _xmlFileRead(void* parameters);
    static void _fileReadCallback(void* parameters);
    static void _sqlScriptRead(void* parameters);

private:
    static void _handleSQLFile(xmlNodePtr section);
    static void _handleDeleteFiles(xmlNodePtr section);
    static void _deleteFileAt(const std::string& path);
};
} // namespace Orvel
