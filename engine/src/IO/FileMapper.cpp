/*
 * Gathers file paths under a base directory into mFiles, either from a manifest with one relative
 * path per line or, when no manifest name is given, by walking the disk. getFilenamesAtPath reads
 * a single directory directly and leaves mFiles alone.
 */
#include "IO/FileMapper.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "IO/FileManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

void FileMapper::addFilesFromManifest(const std::string& basePath, const std::string& manifestName)
{
    if (manifestName.empty())
    {
        discoverFilesOnDisk(basePath);
        return;
    }
    FILE* manifest = std::fopen(StringHelper::joinPath(basePath, manifestName).c_str(), "r");
    if (!manifest)
        return;
    char line[2048];
    while (std::fgets(line, sizeof(line), manifest))
    {
        // Cuts at the first CR or LF, so "a/b.png\r\n" becomes "a/b.png" and a blank line becomes
        // empty.
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0')
            continue;
        if (FileManager::pathEscapesRoot(line))
        {
            Logger::printf("Orvel IO", Logger::LS_WARN, "FileMapper: manifest line '%s' leaves the tree; skipped\n",
                           line);
            continue;
        }
        // Entries are added without checking that the file exists.
        mFiles.insert(StringHelper::joinPath(basePath, line));
    }
    std::fclose(manifest);
}

void FileMapper::discoverFilesOnDisk(const std::string& directory)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        // Descending into "." or ".." would make the recursion run in circles.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = directory + "/" + entry->d_name;
        struct stat status
        {
        };
        // An entry that vanished since readdir, or cannot be examined, is passed over.
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
        {
            if (!S_ISLNK(status.st_mode))
                discoverFilesOnDisk(path);
        }
        else if (S_ISREG(status.st_mode))
            mFiles.insert(path);
    }
    ::closedir(dir);
}

std::vector<std::string> FileMapper::getFilenamesAtPath(const std::string& directory, bool fullPaths) const
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string path = directory + "/" + entry->d_name;
        struct stat status
        {
        };
        // stat follows links, so a link to a regular file is listed; "." and ".." drop out as
        // directories.
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        names.push_back(fullPaths ? path : std::string(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

} // namespace Orvel
