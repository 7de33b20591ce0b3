/*
 * Wraps basic file operations and the steps that make writes survive a crash. The atomic write
 * fills a temporary file, flushes it, renames it over the target and then flushes the parent
 * folder, since a new name is itself folder data. The sync methods can also be used alone on a
 * file, a folder or a whole tree.
 */
#include "IO/FileHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvel
{

bool FileHelper::fileExists(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0;
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool FileHelper::copyFile(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    bool complete = true;
    char block[1024];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), in)) > 0)
    {
        if (std::fwrite(block, 1, got, out) != got)
        {
            complete = false;
            break;
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    complete = complete && !std::ferror(in);
    std::fclose(in);
    // fclose comes first so that the file is closed even after a failed copy. It also flushes
    // buffered data, so its result counts.
    return std::fclose(out) == 0 && complete;
}

namespace
{
// a.txt gives ".", /a.txt gives "/", and /d/a.txt gives /d.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int descriptor, const std::string& contents)
{
    size_t written = 0;
    // write may accept fewer bytes than asked: if 4 of 10 go through, the next call starts at
    // offset 4 with 6 left.
    while (written < contents.size())
    {
        const ssize_t step = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += static_cast<size_t>(step);
    }
    return true;
}

// Reads errno, so it must run before cleanup calls such as close or unlink, which can change it.
bool fail(std::string* error, const std::string& step)
{
    if (error != nullptr)
        *error = step + ": " + std::strerror(errno);
    return false;
}
} // namespace

bool FileHelper::writeFileAtomically(const std::string& path, const std::string& contents, std::string* error,
                                     unsigned mode)
{
    // The temporary file sits beside the target because rename replaces a file atomically only
    // within one file system. mkstemp fills in the X characters in place and creates the file for
    // its owner alone, hence the fchmod below.
    std::string temporary = path + ".tmp-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return fail(error, "cannot make a temporary file beside it");
    ::fchmod(descriptor, static_cast<mode_t>(mode));
    // The contents must reach the disk before the rename, or a crash could leave the new name on
    // incomplete data.
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0)
    {
        const bool failed = fail(error, "cannot write the temporary file");
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return failed;
    }
    if (::close(descriptor) != 0)
    {
        const bool failed = fail(error, "cannot close the temporary file");
        ::unlink(temporary.c_str());
        return failed;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const bool failed = fail(error, "cannot rename the temporary file over it");
        ::unlink(temporary.c_str());
        return failed;
    }
    // The target is already replaced, so a failure here does not change the result.
    syncParentFolder(path);
    return true;
}

bool FileHelper::syncFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && synced;
}

bool FileHelper::syncParentFolder(const std::string& path)
{
    return syncFolder(parentOf(path));
}

bool FileHelper::syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool FileHelper::syncFolderTree(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    bool synced = true;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        // symlink_status does not follow links, so whatever they point to is left out.
        const fs::file_status status = entry->symlink_status(error);
        if (error)
            break;
        if (fs::is_regular_file(status))
            synced = syncFile(entry->path().string()) && synced;
        else if (fs::is_directory(status))
            synced = syncFolder(entry->path().string()) && synced;
    }
    return !error && syncFolder(folder) && synced;
}

} // namespace Orvel
