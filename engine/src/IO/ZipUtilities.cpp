#include "IO/ZipUtilities.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{
std::string ZipUtilities::mUserStoreBasePath;

namespace
{
constexpr const char* kTag = "Orvel IO";
constexpr const char* kDeleteFileKey = "delete_file";
constexpr const char* kFilePathKey = "file_path";
constexpr const char* kVersionKey = "version";

// Integer attributes are read as text and converted as a text property would be.
int intAttribute(xmlNodePtr element, const char* name)
{
    return Property(XML::getAttribute(element, name)).asInt();
}

bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Calls `apply` for every direct child element of `section` named `name`, in document order.
template <class Apply> void forEachChildNamed(xmlNodePtr section, const char* name, Apply apply)
{
    for (xmlNodePtr child = section ? section->children : nullptr; child; child = child->next)
        if (isElement(child, name))
            apply(child);
}

// The canonical form of a directory (its symbolic links resolved, no trailing separator).
bool canonicalDirectory(const std::filesystem::path& directory, std::filesystem::path& canonical)
{
    std::error_code error;
    canonical = std::filesystem::weakly_canonical(directory, error);
    if (error)
        return false;
    if (!canonical.has_filename())
        canonical = canonical.parent_path();
    return true;
}
} // namespace

void ZipUtilities::LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                          bool deleteDescription)
{
    mUserStoreBasePath = userStoreBasePath;
    FileManager* files = FileManager::getInstancePtr();
    std::error_code error;
    if (!userStoreBasePath.empty() && std::filesystem::is_directory(userStoreBasePath, error))
        files->mFileMapper.discoverFilesOnDisk(userStoreBasePath);

    PropertyList userData;
    userData.setValueForKey(kDeleteFileKey, Property(deleteDescription ? 1 : 0));
    files->readFile(descriptionPath, CreateCallbackPtr(&ZipUtilities::_xmlFileRead), userData);
}

std::string ZipUtilities::getVersionFilePath(const std::string& path)
{
    const size_t nameStart = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool dotInName = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
    return (dotInName ? path.substr(0, dot) : path) + ".ver";
}

bool ZipUtilities::isInsideUserStore(const std::string& path)
{
    namespace fs = std::filesystem;
    if (mUserStoreBasePath.empty() || path.empty() || path.front() != '/' || FileManager::pathEscapesRoot(path))
        return false;
    const fs::path given(path);
    if (!given.has_filename())
        return false;
    fs::path base;
    fs::path parent;
    if (!canonicalDirectory(fs::path(mUserStoreBasePath), base) || !canonicalDirectory(given.parent_path(), parent))
        return false;
    const fs::path full = parent / given.filename();
    auto fullPart = full.begin();
    for (auto basePart = base.begin(); basePart != base.end(); ++basePart, ++fullPart)
        if (fullPart == full.end() || *fullPart != *basePart)
            return false;
    return fullPart != full.end();
}

bool ZipUtilities::resolveStorePath(const std::string& path, bool relative, std::string& resolved)
{
    resolved.clear();
    if (FileManager::pathEscapesRoot(path))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Archive description: refused path with '..': %s\n", path.c_str());
        return false;
    }
    const std::string candidate = relative ? StringHelper::joinPath(mUserStoreBasePath, path) : path;
    if (!isInsideUserStore(candidate))
    {
        Logger::printf(kTag, Logger::LS_ERROR,
                       "Archive description: refused path outside the downloaded-content folder %s: %s\n",
                       mUserStoreBasePath.c_str(), candidate.c_str());
        return false;
    }
    resolved = candidate;
    return true;
}

void ZipUtilities::_xmlFileRead(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    if (!read->buffer || read->length == 0)
    {
        delete[] read->buffer;
        read->buffer = nullptr;
        return;
    }

    {
        XMLDocument document(read->buffer, read->length, "ArchiveDescription");
        if (document.isValid())
        {
            xmlNodePtr filesSection = XML::getNode(document.getRoot(), "Files");
            for (xmlNodePtr section = filesSection ? filesSection->children : nullptr; section;
                 section = section->next)
            {
                if (isElement(section, "Sounds"))
                    _handleSounds(section);
                else if (isElement(section, "Textures"))
                    _handleTextures(section);
                else if (isElement(section, "Atlases"))
                    _handleAtlases(section);
                else if (isElement(section, "StreamedTracks"))
                    _handleStreamedTracks(section);
                else if (isElement(section, "SQLScripts"))
                    _handleSQLFile(section);
            }
            _handleDeleteFiles(XML::getNode(document.getRoot(), "DeleteFiles"));
        }
        else
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Archive description %s is not a valid description\n",
                           read->path.c_str());
        }
    }

    delete[] read->buffer;
    read->buffer = nullptr;
    const Property* deleteDescription = read->userData->getValueForKey(kDeleteFileKey);
    if (deleteDescription && deleteDescription->asInt() != 0)
        _deleteFileAt(read->fullPath);
}

void ZipUtilities::_handleSounds(xmlNodePtr section)
{
    forEachChildNamed(section, "Sound", [](xmlNodePtr sound) {
        if (!XML::hasAttribute(sound, "path"))
            return;
        const bool reload = XML::hasAttribute(sound, "reload") && intAttribute(sound, "reload") != 0;
        SoundManager::getInstancePtr()->refreshSound(XML::getAttribute(sound, "path"), reload, -1);
    });
}

void ZipUtilities::_handleTextures(xmlNodePtr section)
{
    forEachChildNamed(section, "Texture", [](xmlNodePtr texture) {
        if (!XML::hasAttribute(texture, "path") || !XML::hasAttribute(texture, "reload") ||
            intAttribute(texture, "reload") == 0)
            return;
        const std::string path = XML::getAttribute(texture, "path");
        TextureManager* textures = TextureManager::getManager();
        if (textures->mTextures.count(textures->resolveFileName(path)) == 0)
        {
            // Nothing of it is in memory: the new file is read when the texture is first used.
            Logger::printf(kTag, Logger::LS_ERROR, "Archive description: texture %s is not loaded; not reloaded\n",
                           path.c_str());
            return;
        }
        textures->reloadTextureFromDisk(path, SharedPtr<Callback>());
    });
}

void ZipUtilities::_handleAtlases(xmlNodePtr section)
{
    forEachChildNamed(section, "Atlas", [](xmlNodePtr atlas) {
        if (!XML::hasAttribute(atlas, "path"))
            return;
        if (XML::hasAttribute(atlas, "reload") && intAttribute(atlas, "reload") == 0)
            return;
        TextureManager::getManager()->reloadTextureAtlas(XML::getAttribute(atlas, "path"), SharedPtr<Callback>());
    });
}

void ZipUtilities::_handleStreamedTracks(xmlNodePtr section)
{
    forEachChildNamed(section, "Track", [](xmlNodePtr track) {
        if (!XML::hasAttribute(track, "path"))
            return;
        std::string path;
        if (!resolveStorePath(XML::getAttribute(track, "path"), true, path))
            return;
        SoundManager::getInstancePtr()->refreshStreamedTrack(path, -1);
    });
}

void ZipUtilities::_handleSQLFile(xmlNodePtr section)
{
    forEachChildNamed(section, "Script", [](xmlNodePtr script) {
        if (!XML::hasAttribute(script, "databaseKey") || !XML::hasAttribute(script, "path"))
            return;
        std::string path;
        if (!resolveStorePath(XML::getAttribute(script, "path"), XML::hasAttribute(script, "relative"), path))
            return;
        DatabaseManager::runSQL(intAttribute(script, "databaseKey"), path,
                                CreateCallbackPtr(&ZipUtilities::_sqlScriptRead), SharedPtr<Callback>());
    });
}

void ZipUtilities::_handleDeleteFiles(xmlNodePtr section)
{
    forEachChildNamed(section, "DeleteFile", [](xmlNodePtr entry) {
        if (!XML::hasAttribute(entry, "path"))
            return;
        std::string path;
        if (!resolveStorePath(XML::getAttribute(entry, "path"), XML::hasAttribute(entry, "relative"), path))
            return;
        if (!XML::hasAttribute(entry, "version"))
        {
            _deleteFileAt(path);
            return;
        }
        // The version file lies beside the file, inside the folder: read it straight from disk, so
        // that the check does not depend on how the folder is mounted.
        PropertyList userData;
        userData.setValueForKey(kFilePathKey, Property(path));
        userData.setValueForKey(kVersionKey, Property(XML::getAttribute(entry, "version")));
        userData.setValueForKey(kDeleteFileKey, Property(1));
        ReadFileCallbackParameters read;
        read.path = getVersionFilePath(path);
        read.fullPath = read.path;
        read.userData = &userData;
        read.buffer = FileManager::openReadFile(read.path, read.length);
        read.result = read.buffer ? ResultCode_Success : ResultCode_ErrorFileNotFound;
        _fileReadCallback(&read);
    });
}

void ZipUtilities::_fileReadCallback(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    const PropertyList* userData = read->userData;
    const bool deleteRequested = userData && userData->getValueForKey(kDeleteFileKey);
    bool deleteIt = true;
    if (read->buffer && deleteRequested)
    {
        XMLDocument document(read->buffer, read->length, "Version");
        const Property* wanted = userData->getValueForKey(kVersionKey);
        if (document.isValid() && XML::hasAttribute(document.getRoot(), "number") && wanted)
            deleteIt = intAttribute(document.getRoot(), "number") < wanted->asInt();
    }
    delete[] read->buffer;
    read->buffer = nullptr;

    const Property* filePath = userData ? userData->getValueForKey(kFilePathKey) : nullptr;
    if (deleteIt && deleteRequested && filePath)
        _deleteFileAt(filePath->asString());
}

void ZipUtilities::_sqlScriptRead(void* parameters)
{
    const auto* completed = static_cast<const ScriptCompletedParameters*>(parameters);
    if (completed->errorCount != 0)
        return;
    const std::string& path = completed->fullPath.empty() ? completed->path : completed->fullPath;
    if (isInsideUserStore(path))
        _deleteFileAt(path);
}

void ZipUtilities::_deleteFileAt(const std::string& path)
{
    if (!FileHelper::deleteFile(path))
        std::printf("Delete failed for file at path: %s\n", path.c_str());
}
} // namespace Orvel
