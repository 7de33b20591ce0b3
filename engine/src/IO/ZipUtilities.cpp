/*
 * Applies an XML description to the downloaded-content folder: it runs the SQL scripts listed
 * there, hands other sections to a handler given by the caller, and deletes the files it names.
 * LoadArchiveDescription stores the folder and the handler, then starts a read whose callback,
 * _xmlFileRead, walks the document. Script and delete entries go through resolveStorePath, which
 * accepts only paths under mUserStoreBasePath, so the folder has to be set before a section is
 * handled. Folder and handler are static state shared by these functions, and each read callback
 * frees the buffer it receives.
 */
#include "IO/ZipUtilities.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"
#include "IO/DatabaseManager.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Orvel
{
// Replaced by each LoadArchiveDescription call and kept afterwards; while it is empty,
// isInsideUserStore rejects every path.
std::string ZipUtilities::mUserStoreBasePath;

namespace
{
// The handler of the sections above this layer while a description is applied (the read is
// synchronous, so it is set around it).
ZipUtilities::ContentSectionHandler sContentSections;

constexpr const char* kTag = "Orvel IO";
constexpr const char* kDeleteFileKey = "delete_file";
constexpr const char* kFilePathKey = "file_path";
constexpr const char* kVersionKey = "version";

// The canonical form of a directory (its symbolic links resolved, no trailing separator).
bool canonicalDirectory(const std::filesystem::path& directory, std::filesystem::path& canonical)
{
    // The weak form also accepts a path whose last parts do not exist yet, and the error code
    // replaces an exception.
    std::error_code error;
    canonical = std::filesystem::weakly_canonical(directory, error);
    if (error)
        return false;
    // A trailing separator leaves an empty last component, which would not match in a comparison
    // by components; "/store/" is cut to "/store".
    if (!canonical.has_filename())
        canonical = canonical.parent_path();
    return true;
}
} // namespace

void ZipUtilities::LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                          bool deleteDescription, ContentSectionHandler contentSections)
{
    mUserStoreBasePath = userStoreBasePath;
    FileManager* files = FileManager::getInstancePtr();
    std::error_code error;
    // The folder is mapped before the read starts, because handling the description may already
    // refer to files in it. With the error code, a missing folder just skips the mapping.
    if (!userStoreBasePath.empty() && std::filesystem::is_directory(userStoreBasePath, error))
        files->mFileMapper.discoverFilesOnDisk(userStoreBasePath);

    PropertyList userData;
    // The flag travels with the read as 1 or 0, and _xmlFileRead looks at it after the sections
    // are handled.
    userData.setValueForKey(kDeleteFileKey, Property(deleteDescription ? 1 : 0));
    sContentSections = std::move(contentSections);
    files->readFile(descriptionPath, CreateCallbackPtr(&ZipUtilities::_xmlFileRead), userData);
    // Releases whatever the handler captured, so that a later read cannot call into a caller that
    // has returned.
    sContentSections = nullptr;
}

// Swaps the extension for ".ver". Only a dot after the last slash counts: "/a/pack.zip" gives
// "/a/pack.ver", while in "/a.b/pack" the dot at 2 precedes the slash at 4, so the result is
// "/a.b/pack.ver".
std::string ZipUtilities::getVersionFilePath(const std::string& path)
{
    const size_t nameStart = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool dotInName = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
    return (dotInName ? path.substr(0, dot) : path) + ".ver";
}

// Accepts an absolute path to something below the folder, judged after links in both directories
// are resolved. An unset folder, a relative path or a failed resolution gives false.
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
    // Whole components are compared, not characters: with the base "/data/store",
    // "/data/store/a.db" passes but "/data/store2/a.db" fails, though it begins with the same
    // text.
    for (auto basePart = base.begin(); basePart != base.end(); ++basePart, ++fullPart)
        if (fullPart == full.end() || *fullPart != *basePart)
            return false;
    // A path equal to the base has no component left here, so the folder itself does not count as
    // inside.
    return fullPart != full.end();
}

// On refusal the result is left empty and the reason is logged; callers then skip the entry and go
// on with the next one.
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
    // An empty read ends here, before the delete flag is looked at, so the description stays on
    // disk even when its deletion was asked for.
    if (!read->buffer || read->length == 0)
    {
        delete[] read->buffer;
        read->buffer = nullptr;
        return;
    }

    {
        // The inner scope destroys the document before its buffer is freed below.
        XMLDocument document(read->buffer, read->length, "ArchiveDescription");
        if (document.isValid())
        {
            xmlNodePtr filesSection = XML::getNode(document.getRoot(), "Files");
            // Without a Files section the loop does nothing, and DeleteFiles is still handled.
            // Sections are dispatched in document order.
            for (xmlNodePtr section = filesSection ? filesSection->children : nullptr; section; section = section->next)
            {
                if (XML::isElement(section, "SQLScripts"))
                    _handleSQLFile(section);
                else if (section->type == XML_ELEMENT_NODE && sContentSections)
                    sContentSections(section);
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
    // Reached for an invalid description too, so a malformed one is also removed when the flag is
    // set.
    const Property* deleteDescription = read->userData->getValueForKey(kDeleteFileKey);
    if (deleteDescription && deleteDescription->asInt() != 0)
        _deleteFileAt(read->fullPath);
}

void ZipUtilities::_handleSQLFile(xmlNodePtr section)
{
    XML::forEachChildNamed(
        section, "Script",
        [](xmlNodePtr script)
        {
            if (!XML::hasAttribute(script, "databaseKey") || !XML::hasAttribute(script, "path"))
                return;
            std::string path;
            // Only the presence of the "relative" attribute counts, not its value: relative="0"
            // still joins the path to the folder.
            if (!resolveStorePath(XML::getAttribute(script, "path"), XML::hasAttribute(script, "relative"), path))
                return;
            // No error callback is given; _sqlScriptRead decides from the error count whether the
            // script may be deleted.
            DatabaseManager::runSQL(XML::intAttribute(script, "databaseKey"), path,
                                    CreateCallbackPtr(&ZipUtilities::_sqlScriptRead), SharedPtr<Callback>());
        });
}

void ZipUtilities::_handleDeleteFiles(xmlNodePtr section)
{
    XML::forEachChildNamed(
        section, "DeleteFile",
        [](xmlNodePtr entry)
        {
            if (!XML::hasAttribute(entry, "path"))
                return;
            std::string path;
            if (!resolveStorePath(XML::getAttribute(entry, "path"), XML::hasAttribute(entry, "relative"), path))
                return;
            // An entry without a version is deleted unconditionally; with one, the file goes only
            // if its version file is older or tells nothing.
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
            // Called directly, so the record and the user data can live on this stack. The
            // callback frees the buffer.
            _fileReadCallback(&read);
        });
}

// True means the file may be deleted. A missing, malformed or unnumbered version file counts as
// older. The comparison is strict: with 4 wanted, a stored 3 gives true and a stored 4 gives
// false.
bool ZipUtilities::versionFileIsOlder(const void* bytes, size_t length, int wanted)
{
    if (bytes == nullptr || length == 0)
        return true;
    XMLDocument document(bytes, length, "Version");
    if (!document.isValid() || !XML::hasAttribute(document.getRoot(), "number"))
        return true;
    return XML::intAttribute(document.getRoot(), "number") < wanted;
}

void ZipUtilities::_fileReadCallback(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    const PropertyList* userData = read->userData;
    const bool deleteRequested = userData && userData->getValueForKey(kDeleteFileKey);
    // Stays true when the version file could not be opened, so a file with no version beside it is
    // deleted.
    bool deleteIt = true;
    const Property* wanted = deleteRequested ? userData->getValueForKey(kVersionKey) : nullptr;
    if (read->buffer && wanted)
        deleteIt = versionFileIsOlder(read->buffer, read->length, wanted->asInt());
    delete[] read->buffer;
    read->buffer = nullptr;

    // The target comes from the user data, because the path in the read record names the version
    // file.
    const Property* filePath = userData ? userData->getValueForKey(kFilePathKey) : nullptr;
    if (deleteIt && deleteRequested && filePath)
        _deleteFileAt(filePath->asString());
}

// Deletes a script once it has run without errors; a failed one stays on disk.
void ZipUtilities::_sqlScriptRead(void* parameters)
{
    const auto* completed = static_cast<const ScriptCompletedParameters*>(parameters);
    if (completed->errorCount != 0)
        return;
    const std::string& path = completed->fullPath.empty() ? completed->path : completed->fullPath;
    // The path now comes from the completion record, so the folder check is repeated before
    // deleting.
    if (isInsideUserStore(path))
        _deleteFileAt(path);
}

void ZipUtilities::_deleteFileAt(const std::string& path)
{
    if (!FileHelper::deleteFile(path))
        Logger::printf(kTag, Logger::LS_ERROR, "Delete failed for file at path: %s\n", path.c_str());
}
} // namespace Orvel
