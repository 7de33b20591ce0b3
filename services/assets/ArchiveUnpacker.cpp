/*
 * Unpacks a zip archive beside itself and moves the result into place. unpackArchive first walks
 * the archive's directory with checkArchiveEntries, then extracts into a temporary folder, flushes
 * that to the disk, and only then renames it to the target or merges it into what is there. The
 * archive is removed last, so a run that ends in an error leaves it for another try. Minizip reads
 * through the callbacks here, which share a TailCachedFile per open archive.
 */
#include "assets/ArchiveUnpacker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include <minizip/unzip.h>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "assets/DownloadFolder.h"
#include "assets/QLAAsset.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
const char* kTag = "libDRAV";

struct ZipCloser
{
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// The archive as minizip reads it: a file whose last bytes are kept in memory, because the search
// for the central directory walks the end of the file backwards a kilobyte at a time (a seek and a
// read each, twice over); everything else is read from the file in order.
struct TailCachedFile
{
    // Owned by this record once the open has succeeded; closeTailCached closes it.
    FILE* file = nullptr;
    uint64_t size = 0;
    // The reading position as minizip sees it. The FILE's own position may differ, which is why
    // reads from the file seek first.
    uint64_t position = 0;
    // First offset held in memory; tail covers the file from here to size.
    uint64_t tailStart = 0;
    std::vector<char> tail;
    // Set by a failed seek or read and not cleared again while the archive is open.
    bool failed = false;
};

// Wide enough for the search: a zip ends with a 22-byte record and a comment of at most 65535
// bytes.
constexpr uint64_t kCachedTailBytes = 128 * 1024;

// Opens for reading only, and returns null on failure so that minizip reports the archive as not
// opened. The early returns close the FILE by hand, since the unique_ptr frees just the record.
voidpf openTailCached(voidpf, const void* name, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READ) == 0)
        return nullptr;
    FILE* file = std::fopen(static_cast<const char*>(name), "rb");
    if (file == nullptr)
        return nullptr;
    auto cached = std::make_unique<TailCachedFile>();
    cached->file = file;
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return nullptr;
    }
    cached->size = static_cast<uint64_t>(ftello(file));
    // A file of 300 KiB keeps its bytes from 172 KiB on; one of 50 KiB starts at 0 and is served
    // wholly from memory.
    cached->tailStart = cached->size > kCachedTailBytes ? cached->size - kCachedTailBytes : 0;
    cached->tail.resize(static_cast<size_t>(cached->size - cached->tailStart));
    if (fseeko(file, static_cast<off_t>(cached->tailStart), SEEK_SET) != 0 ||
        (!cached->tail.empty() && std::fread(cached->tail.data(), 1, cached->tail.size(), file) != cached->tail.size()))
    {
        std::fclose(file);
        return nullptr;
    }
    // Ownership passes to minizip as its stream pointer and comes back in closeTailCached.
    return cached.release();
}

uLong readTailCached(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* cached = static_cast<TailCachedFile*>(stream);
    // Decided by where the read starts. One that begins before the tail is served wholly by the
    // file, even if it runs on into the cached range.
    if (cached->position >= cached->tailStart)
    {
        const uint64_t offset = cached->position - cached->tailStart;
        // At or past the end the count is 0, which also keeps the subtraction from wrapping.
        const uint64_t count = offset >= cached->tail.size() ? 0 : std::min<uint64_t>(size, cached->tail.size() - offset);
        if (count > 0)
            std::memcpy(buffer, cached->tail.data() + offset, static_cast<size_t>(count));
        cached->position += count;
        return static_cast<uLong>(count);
    }
    if (fseeko(cached->file, static_cast<off_t>(cached->position), SEEK_SET) != 0)
    {
        cached->failed = true;
        return 0;
    }
    const size_t read = std::fread(buffer, 1, size, cached->file);
    // A short read at the end of the file is normal; only a stream error counts as a failure.
    if (read < size && std::ferror(cached->file))
        cached->failed = true;
    cached->position += read;
    return static_cast<uLong>(read);
}

uLong writeNothing(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T tellTailCached(voidpf, voidpf stream)
{
    return static_cast<TailCachedFile*>(stream)->position;
}

// Only changes the number and leaves the disk alone. A position past the end is accepted here, and
// the next read then returns nothing.
long seekTailCached(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* cached = static_cast<TailCachedFile*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = cached->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = cached->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    cached->position = base + offset;
    return 0;
}

int closeTailCached(voidpf, voidpf stream)
{
    // Takes the record back from minizip, so it is freed once the FILE is closed.
    std::unique_ptr<TailCachedFile> cached(static_cast<TailCachedFile*>(stream));
    return std::fclose(cached->file);
}

int errorTailCached(voidpf, voidpf stream)
{
    return static_cast<TailCachedFile*>(stream)->failed ? 1 : 0;
}

ZipHandle openZip(const fs::path& archive)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openTailCached;
    functions.zread_file = readTailCached;
    functions.zwrite_file = writeNothing;
    functions.ztell64_file = tellTailCached;
    functions.zseek64_file = seekTailCached;
    functions.zclose_file = closeTailCached;
    functions.zerror_file = errorTailCached;
    // Minizip copies the function table, so the local one may end with this call. The path reaches
    // openTailCached as its name argument.
    return ZipHandle(unzOpen2_64(archive.c_str(), &functions));
}

struct EntryInfo
{
    std::string name;
    bool isFolder = false;
};

// Made by a Unix tool, the high half of the external attributes is the file mode.
bool isLinkEntry(const unz_file_info64& info)
{
    // The high byte names the system that made the entry: 0x031E gives 3, Unix. An attribute value
    // of 0xA1FF0000 gives mode 0xA1FF, a link.
    const unsigned madeBy = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return madeBy == 3 && (mode & S_IFMT) == S_IFLNK;
}

// Reads the current entry's header and applies the rules for accepting it. Both the check
// beforehand and the extraction call this, so a name is tested again right before a path is built
// from it.
bool readEntryInfo(void* zip, EntryInfo& entry, unz_file_info64& info, std::string& error)
{
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    {
        error = "an entry's header cannot be read";
        return false;
    }
    // Minizip cuts a name that fills the buffer and leaves out its terminator, so this must come
    // before name is read as a string.
    if (info.size_filename >= sizeof name)
    {
        error = "an entry's name is too long";
        return false;
    }
    entry.name = name;
    // Zip has no separate folder flag in use here; a closing slash marks one. It is dropped for
    // the name check only, and entry.name keeps it.
    entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
    std::string checked = entry.name;
    if (entry.isFolder)
        checked.pop_back();
    if (!isSafeRelativeFileName(checked))
    {
        error = "entry \"" + entry.name + "\" would leave its folder";
        return false;
    }
    if (isLinkEntry(info))
    {
        error = "entry \"" + entry.name + "\" is a link";
        return false;
    }
    return true;
}

// Writes the current entry in blocks, so its size does not matter for memory. The parent folder
// must exist already. A failure can leave a partial file, which goes when unpackArchive removes
// the temporary folder.
bool extractCurrentEntry(void* zip, const fs::path& destination, std::string& error)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
    {
        error = "entry " + destination.filename().string() + " cannot be opened";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(destination.c_str(), "wb"), std::fclose);
    if (!out)
    {
        unzCloseCurrentFile(zip);
        error = "cannot write " + destination.string();
        return false;
    }
    std::vector<char> block(256 * 1024);
    // Positive is a block to write, zero the end of the entry, and negative a decompression error,
    // which is judged after the loop.
    int read = 0;
    while ((read = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()))) > 0)
        if (std::fwrite(block.data(), 1, static_cast<size_t>(read), out.get()) != static_cast<size_t>(read))
        {
            unzCloseCurrentFile(zip);
            error = "cannot write " + destination.string();
            return false;
        }
    // The close checks the entry's CRC.
    const int closed = unzCloseCurrentFile(zip);
    if (read < 0 || closed != UNZ_OK)
    {
        error = "entry " + destination.filename().string() + " is damaged";
        return false;
    }
    return true;
}

bool extractAll(const fs::path& archive, const fs::path& folder, std::string& error)
{
    ZipHandle zip = openZip(archive);
    if (!zip)
    {
        error = "cannot open archive " + archive.string();
        return false;
    }
    // Stops at the first status other than UNZ_OK without telling the end from an error;
    // checkArchiveEntries has made that distinction before unpackArchive calls this.
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get()))
    {
        EntryInfo entry;
        unz_file_info64 info{};
        if (!readEntryInfo(zip.get(), entry, info, error))
            return false;
        const fs::path destination = folder / entry.name;
        std::error_code fileError;
        // An archive may list "a/b.txt" without listing "a/", so a file's parent is made too. A
        // folder that exists already is no error.
        fs::create_directories(entry.isFolder ? destination : destination.parent_path(), fileError);
        if (fileError)
        {
            error = "cannot make folder for " + entry.name;
            return false;
        }
        if (!entry.isFolder && !extractCurrentEntry(zip.get(), destination, error))
            return false;
    }
    return true;
}

// Folders before their content; a folder moved whole is not walked again.
void mergeInto(const fs::path& source, const fs::path& target, const fs::path& home)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error))
    {
        const fs::path destination = target / entry.path().filename();
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLA Unzip Handler]: handling file %s\n",
                              entry.path().c_str());
        // A real folder in the target is merged into, so files present only there survive. A link
        // to a folder is replaced like a file, so nothing is moved through it.
        if (fs::is_directory(destination, error) && !fs::is_symlink(destination, error))
        {
            mergeInto(entry.path(), destination, home);
            continue;
        }
        // Looks at the link itself, so one that points nowhere still counts as present and is
        // removed.
        if (fs::exists(fs::symlink_status(destination, error)))
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "File %s Already Exists, removing.\n",
                                  destination.c_str());
            if (!removeInsideFolder(home, destination, kTag))
                Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLA Unzip Handler] Error removing old file %s, err=%s\n",
                                      destination.c_str(), "not removed");
        }
        // Moves a file or a whole folder in one step. A failure is logged, and the remaining
        // entries are still handled.
        fs::rename(entry.path(), destination, error);
        if (error)
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLA Unzip Handler] error moving file: %s\n to %s\n Error: %s\n",
                                  entry.path().c_str(), destination.c_str(), error.message().c_str());
    }
}
} // namespace

// Reads headers, not contents; damaged data is found by the CRC during extraction.
bool checkArchiveEntries(const fs::path& archive, std::string& error)
{
    ZipHandle zip = openZip(archive);
    if (!zip)
    {
        error = "cannot open archive " + archive.string();
        return false;
    }
    int status = unzGoToFirstFile(zip.get());
    for (; status == UNZ_OK; status = unzGoToNextFile(zip.get()))
    {
        EntryInfo entry;
        unz_file_info64 info{};
        if (!readEntryInfo(zip.get(), entry, info, error))
            return false;
    }
    // Reaching the last entry gives its own status; another value means the walk broke off early.
    if (status != UNZ_END_OF_LIST_OF_FILE)
    {
        error = "archive directory is damaged";
        return false;
    }
    return true;
}

UnpackResult unpackArchive(const fs::path& archive, bool isDirectory, bool extractToSubdirectory,
                           const fs::path& homeFolder)
{
    // Passed to each removal as the folder it must stay inside; without one given, the archive's
    // own folder serves.
    const fs::path home = homeFolder.empty() ? archive.parent_path() : homeFolder;
    UnpackResult result;
    // An exact comparison, so ".ZIP" is refused as well.
    if (archive.extension() != ".zip")
    {
        result.error = "Attempted to unzip file of type \"" +
                       (archive.has_extension() ? archive.extension().string().substr(1) : std::string()) + "\".";
        return result;
    }
    // For "/d/pack.zip" the base is "/d/pack" and the temporary folder "/d/pack_TMP". The target
    // is "/d/pack" when both flags are set, otherwise "/d".
    const fs::path base = fs::path(archive).replace_extension();
    const fs::path temporary = base.string() + "_TMP";
    const fs::path target = isDirectory && extractToSubdirectory ? base : archive.parent_path();
    std::error_code error;
    // Clears what an interrupted run may have left, so old files do not mix with the new ones.
    removeInsideFolder(home, temporary, kTag);
    fs::create_directories(temporary, error);
    // The complete directory is checked before the first byte is written, so a bad name in the
    // last entry stops the run with nothing extracted.
    if (!checkArchiveEntries(archive, result.error) || !extractAll(archive, temporary, result.error))
    {
        removeInsideFolder(home, temporary, kTag);
        return result;
    }
    // The unpacked bytes reach the disk before any of them takes its final name.
    if (!Orvel::FileHelper::syncFolderTree(temporary.string()))
    {
        removeInsideFolder(home, temporary, kTag);
        result.error = "cannot flush the unpacked files of " + archive.filename().string() + " to the disk";
        return result;
    }
    // Merging is for a target that may hold other files. A folder target that does not exist yet
    // takes the other branch, where a single rename makes it appear complete or not at all.
    if (!isDirectory || fs::exists(target, error))
    {
        fs::create_directories(target, error);
        mergeInto(temporary, target, home);
        // After the merge this holds emptied folders and entries that could not be moved.
        removeInsideFolder(home, temporary, kTag);
    }
    else
    {
        fs::rename(temporary, target, error);
        if (error)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLA Unzip Handler] Error moving file %s to %s, err=%s\n",
                                  temporary.c_str(), target.c_str(), error.message().c_str());
            removeInsideFolder(home, temporary, kTag);
            result.error = "cannot move the unpacked folder into place";
            return result;
        }
        // The new name is recorded in the parent folder, which needs its own flush for the rename
        // to last.
        Orvel::FileHelper::syncParentFolder(target.string());
    }
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "Unzip %s successful, removing zip file\n", archive.c_str());
    removeInsideFolder(home, archive, kTag);
    result.succeeded = true;
    return result;
}
} // namespace Services
