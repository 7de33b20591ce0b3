/*
 * Serves reads and existence checks for files on disk. A name is looked up in the file mapper as
 * given, then under the base paths; a read may also fall back to an absolute path, provided it
 * lies inside a mounted root. Both results go to the shared answer methods of the handler, where
 * an empty path or a null buffer means failure.
 */
#include "IO/FH_StandardFileSystem.h"

#include "IO/FileManager.h"
#include "IO/FileMapper.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include <sys/stat.h>

namespace Orvel
{

FH_StandardFileSystem::FH_StandardFileSystem(FileMapper& fileMapper)
    : mFileMapper(fileMapper)
{
}

void FH_StandardFileSystem::addBasePath(const std::string& directory, uint32_t priority)
{
    mBasePaths.insert({priority, directory});
}

void FH_StandardFileSystem::removeBasePath(const std::string& directory)
{
    // Erasing returns the next iterator, so the loop stays valid while it removes the directory
    // under whatever priorities it was added.
    for (auto it = mBasePaths.begin(); it != mBasePaths.end();)
        it = it->second == directory ? mBasePaths.erase(it) : std::next(it);
}

// Requires a slash right after the root: with root /data/app, /data/app/x passes, but
// /data/apple/x does not, nor does /data/app itself. Trailing slashes of the root are trimmed
// first so that this position is right.
bool FH_StandardFileSystem::isInsideMountedRoot(const std::string& path) const
{
    if (path.empty() || path[0] != '/' || FileManager::pathEscapesRoot(path))
        return false;
    for (const auto& basePath : mBasePaths)
    {
        std::string root = basePath.second;
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (root.empty())
            continue;
        if (root == "/"
            || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/'))
            return true;
    }
    return false;
}

void FH_StandardFileSystem::readFile(const std::string& name, const SharedPtr<Callback>& callback,
                                     const PropertyList* userData)
{
    std::string mapped;
    if (mFileMapper.contains(name))
        mapped = name;
    else
    {
        for (const auto& basePath : mBasePaths)
        {
            const std::string joined = StringHelper::joinPath(basePath.second, name);
            if (mFileMapper.contains(joined))
            {
                mapped = joined;
                break;
            }
        }
    }

    // From here on, an empty opened means that nothing may be read.
    std::string opened = mapped;
    if (opened.empty())
    {
        if (isInsideMountedRoot(name))
            opened = name;
        else
        {
            struct stat status
            {
            };
            // The stat serves the log alone: it separates a file that exists but is refused from
            // one that is simply absent.
            if (!name.empty() && name[0] == '/' && ::stat(name.c_str(), &status) == 0)
                Logger::printf("Orvel IO", Logger::LS_WARN,
                               "FH_StandardFileSystem: '%s' lies outside every mounted root; not read\n", name.c_str());
        }
    }

    uint32_t size = 0;
    // A null buffer takes _answerRead down its failure path.
    unsigned char* buffer = opened.empty() ? nullptr : FileManager::openReadFile(opened, size);
    _answerRead(name, buffer, size, opened, callback, userData);
}

void FH_StandardFileSystem::fileExists(const std::string& name, const SharedPtr<Callback>& callback,
                                       const PropertyList* userData)
{
    std::string mapped;
    if (mFileMapper.contains(name))
        mapped = name;
    else
    {
        for (const auto& basePath : mBasePaths)
        {
            const std::string joined = basePath.second + name;
            if (mFileMapper.contains(joined))
            {
                mapped = joined;
                break;
            }
        }
    }
    // An empty mapped path is how _answerExists learns that nothing was found.
    _answerExists(name, mapped, callback, userData);
}

} // namespace Orvel
