/*
 * Reads entries of a zip archive through minizip, either from a file on disk or from a buffer in
 * memory. The constructor opens the archive and fills mEntries, which maps each entry name to its
 * position and directory data, so later lookups need no scan. openFile checks the declared sizes,
 * moves to the entry and leaves it open; readCurrentFile then unpacks it and closes it, so every
 * read needs its own openFile. readFile joins the two steps, and extractFile writes the result to
 * disk.
 */
#include "IO/ZipArchiveReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Utilities/Logger.h"

namespace Orvel
{

// A zip archive held in memory, read through minizip's file functions.
struct ZipMemorySource
{
    // Borrowed, not copied: the caller's buffer must outlive the reader.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
};

namespace
{
constexpr const char* kTag = "Orvel";
constexpr size_t kMaxNameLength = 255;
constexpr uint32_t kReadChunk = 1u << 20;

// minizip file functions over a byte buffer in memory.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void* /*name*/, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    // The opaque pointer doubles as the stream, which is why the other functions can cast stream
    // to ZipMemorySource.
    return opaque;
}

uLong ZCALLBACK memoryRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size)
{
    auto* view = static_cast<ZipMemorySource*>(stream);
    if (view->position >= view->size)
        return 0;
    // Clipped at the end of the buffer: with size 100 and position 90, a request for 20 returns
    // 10.
    const uint64_t count = std::min<uint64_t>(size, view->size - view->position);
    std::memcpy(buffer, view->data + view->position, count);
    view->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<ZipMemorySource*>(stream)->position;
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* view = static_cast<ZipMemorySource*>(stream);
    uint64_t base = 0;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = view->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = view->size;
        break;
    default:
        return -1;
    }
    // Testing offset first keeps the subtraction from wrapping. With size 100 and base 90, offset
    // 10 lands on the end and is accepted, 11 is refused; from the end only offset 0 fits.
    if (offset > view->size || base > view->size - offset)
        return -1;
    view->position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}
} // namespace

int wUnzLocateFileImmediate(unzFile archive, const FileLocation& location)
{
    if (!archive)
        return UNZ_PARAMERROR;
    return unzGoToFilePos64(archive, &location.position);
}

ZipArchiveReader::ZipArchiveReader(const std::string& archivePath)
{
    struct stat status
    {
    };
    if (::stat(archivePath.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    {
        mArchiveSize = static_cast<uint64_t>(status.st_size);
        mArchive = unzOpen64(archivePath.c_str());
    }
    if (!mArchive)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ZipArchiveReader: '%s' is missing or not a zip archive\n",
                       archivePath.c_str());
        return;
    }
    _buildIndex(archivePath);
}

ZipArchiveReader::ZipArchiveReader(const void* data, uint64_t size)
    : mArchiveSize(size)
    , mMemory(std::make_unique<ZipMemorySource>())
{
    mMemory->data = static_cast<const uint8_t*>(data);
    mMemory->size = data ? size : 0;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    // Points at a heap object held by mMemory, so its address stays the same while minizip uses
    // it.
    functions.opaque = mMemory.get();
    if (mMemory->size > 0)
        mArchive = unzOpen2_64("memory", &functions);
    if (!mArchive)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ZipArchiveReader: buffer of %llu bytes is not a zip archive\n",
                       static_cast<unsigned long long>(size));
        return;
    }
    _buildIndex("memory archive");
}

ZipArchiveReader::~ZipArchiveReader()
{
    if (!mArchive)
        return;
    // The open entry has to be closed before the archive. mMemory is destroyed after this body, so
    // the callbacks still have their source during unzClose.
    _closeCurrentEntry();
    unzClose(mArchive);
}

void ZipArchiveReader::_buildIndex(const std::string& description)
{
    int result = unzGoToFirstFile(mArchive);
    while (result == UNZ_OK)
    {
        // One byte more than minizip is allowed to fill, because it writes no terminator when the
        // name takes the whole buffer.
        char name[kMaxNameLength + 1] = {};
        FileLocation location;
        result = unzGetCurrentFileInfo64(mArchive, &location.info, name, kMaxNameLength, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK)
            break;
        name[kMaxNameLength] = '\0';
        result = unzGetFilePos64(mArchive, &location.position);
        if (result != UNZ_OK)
            break;
        // When two entries share a name, the later one wins.
        mEntries[name] = location;
        result = unzGoToNextFile(mArchive);
    }
    // Only the end-of-list code is a normal finish; after another code the entries found so far
    // stay usable.
    if (result != UNZ_END_OF_LIST_OF_FILE)
        Logger::printf(kTag, Logger::LS_ERROR,
                       "ZipArchiveReader: corrupt central directory in '%s' (error %d); %d entries kept\n",
                       description.c_str(), result, static_cast<int>(mEntries.size()));
}

std::vector<std::string> ZipArchiveReader::getFilenames() const
{
    std::vector<std::string> names;
    names.reserve(mEntries.size());
    for (const auto& entry : mEntries)
        names.push_back(entry.first);
    return names;
}

// Judges only the sizes and flags from the directory, before memory is reserved or data is
// unpacked.
bool ZipArchiveReader::_entrySizesAreSane(const std::string& name, const unz_file_info64& info) const
{
    // The first failed test supplies the message. A stored entry needs equal sizes, so 500 and 600
    // are refused. For deflate the limit is the compressed size times kMaxDeflateRatio, plus 1024
    // bytes of slack so that very small entries are not turned away.
    const char* problem = nullptr;
    if (info.flag & 1u)
        problem = "is encrypted";
    else if (info.uncompressed_size > kMaxEntrySize)
        problem = "is larger than the reader accepts";
    else if (info.compressed_size > mArchiveSize)
        problem = "claims more compressed bytes than the archive holds";
    else if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size)
        problem = "is stored but its two sizes differ";
    else if (info.compression_method == Z_DEFLATED
             && info.uncompressed_size > info.compressed_size * kMaxDeflateRatio + 1024)
        problem = "claims an impossible compression ratio";
    if (!problem)
        return true;
    Logger::printf(kTag, Logger::LS_ERROR,
                   "ZipArchiveReader: entry '%s' %s (compressed %llu, uncompressed %llu); refused\n", name.c_str(),
                   problem, static_cast<unsigned long long>(info.compressed_size),
                   static_cast<unsigned long long>(info.uncompressed_size));
    return false;
}

void ZipArchiveReader::_closeCurrentEntry()
{
    if (mEntryOpen)
    {
        unzCloseCurrentFile(mArchive);
        mEntryOpen = false;
    }
}

bool ZipArchiveReader::openFile(const std::string& name)
{
    if (!mArchive)
        return false;
    const auto found = mEntries.find(name);
    if (found == mEntries.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "openFile(%s) ERROR! File not found in archive!\n", name.c_str());
        return false;
    }
    // Done before the current entry is closed, so a refused name leaves an earlier open entry as
    // it was.
    if (!_entrySizesAreSane(name, found->second.info))
        return false;
    _closeCurrentEntry();
    int result = wUnzLocateFileImmediate(mArchive, found->second);
    if (result == UNZ_OK)
        result = unzOpenCurrentFile(mArchive);
    if (result != UNZ_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ZipArchiveReader: can't open entry '%s' (error %d); corrupt archive\n",
                       name.c_str(), result);
        return false;
    }
    mEntryOpen = true;
    mCurrentFileInfo = found->second.info;
    return true;
}

// The buffer must have room for the entry's full uncompressed size. The entry is closed whatever
// the result, so a second read needs openFile again.
bool ZipArchiveReader::readCurrentFile(void* buffer)
{
    if (!mArchive || !mEntryOpen)
        return false;
    const uint64_t expected = mCurrentFileInfo.uncompressed_size;
    uint64_t total = 0;
    // Starts positive so that an entry of zero bytes, which skips the loop, is not taken for an
    // error.
    int result = 1;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < expected)
    {
        // An entry of 2.5 MiB is requested as 1 MiB, 1 MiB and 0.5 MiB.
        const auto chunk = static_cast<unsigned>(std::min<uint64_t>(kReadChunk, expected - total));
        result = unzReadCurrentFile(mArchive, out + total, chunk);
        if (result <= 0)
            break;
        total += static_cast<uint64_t>(result);
    }
    Logger::printf(kTag, Logger::LS_INFO, "ZipArchiveReader::readCurrentFile() read %d bytes",
                   result < 0 ? result : static_cast<int>(total));
    mEntryOpen = false;
    // minizip compares the CRC when a fully read entry is closed, so this result decides whether
    // the bytes can be used.
    const int closeResult = unzCloseCurrentFile(mArchive);
    if (result < 0 || total != expected)
    {
        Logger::printf(kTag, Logger::LS_ERROR,
                       "ZipArchiveReader: entry delivered %llu of %llu bytes (error %d); corrupt archive\n",
                       static_cast<unsigned long long>(total), static_cast<unsigned long long>(expected),
                       result < 0 ? result : 0);
        return false;
    }
    if (closeResult != UNZ_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ZipArchiveReader: entry failed its check (error %d); corrupt archive\n",
                       closeResult);
        return false;
    }
    return true;
}

std::unique_ptr<uint8_t[]> ZipArchiveReader::readFile(const std::string& name, uint32_t& size)
{
    size = 0;
    if (!openFile(name))
        return nullptr;
    const uint32_t length = getCurrentFileSize();
    // At least one byte, so an empty entry returns a non-null pointer and null always means
    // failure.
    auto buffer = std::make_unique<uint8_t[]>(length > 0 ? length : 1);
    if (!readCurrentFile(buffer.get()))
        return nullptr;
    size = length;
    return buffer;
}

bool ZipArchiveReader::extractFile(const std::string& name, const std::string& destinationPath)
{
    uint32_t size = 0;
    // Read in full before the destination is opened, so a corrupt entry leaves an existing file
    // there untouched.
    std::unique_ptr<uint8_t[]> bytes = readFile(name, size);
    if (!bytes)
        return false;
    FILE* destination = std::fopen(destinationPath.c_str(), "wb");
    if (!destination)
    {
        Logger::printf("Init", Logger::LS_INFO,
                       "ZipArchivEreader::extractFile() - couldn't                                         "
                       "open %s for writing ",
                       destinationPath.c_str());
        return false;
    }
    const bool written = size == 0 || std::fwrite(bytes.get(), 1, size, destination) == size;
    // fclose comes first in the condition so that it runs even after a failed write; it also
    // reports errors from flushing buffered data. A partial file is then removed.
    if (std::fclose(destination) != 0 || !written)
    {
        Logger::printf("Init", Logger::LS_INFO,
                       "ZipArchivEreader::extractFile() -                                             "
                       "fclose of open file failed");
        std::remove(destinationPath.c_str());
        return false;
    }
    return true;
}

} // namespace Orvel
