#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>

namespace Orvel
{

struct ZipMemorySource;

// Where an entry of the archive lies: its central-directory info record and minizip's stored
// position of that record, so the entry can be made current again without a search by name.
struct FileLocation
{
    unz_file_info64 info{};
    unz64_file_pos position{};
};

// Makes the entry described by a stored location the archive's current entry. Returns UNZ_OK,
// UNZ_PARAMERROR for a null archive, or minizip's error when the location is not valid.
int wUnzLocateFileImmediate(unzFile archive, const FileLocation& location);

// Reads entries out of one zip archive. Opening walks the central directory once and indexes every
// entry by name; opening an entry afterwards is a map lookup and one jump.
//
// Archives come from the content tree and from downloads, so nothing in them is trusted: an entry
// whose declared sizes do not fit the archive (or exceed kMaxEntrySize) is refused before anything is
// allocated for it, a read must deliver exactly the declared size and pass the CRC check, and a
// corrupt archive is reported with a clear error instead of being half-read.
class ZipArchiveReader
{
public:
    // The largest uncompressed entry the reader hands out.
    static constexpr uint64_t kMaxEntrySize = 256ull * 1024 * 1024;
    // Deflate cannot expand data by more than about 1032:1; anything claiming more is corrupt.
    static constexpr uint64_t kMaxDeflateRatio = 1032;

    explicit ZipArchiveReader(const std::string& archivePath);
    // Reads an archive held in memory; the caller keeps the bytes alive for the reader's life.
    ZipArchiveReader(const void* data, uint64_t size);
    ~ZipArchiveReader();

    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    bool isOpen() const { return mArchive != nullptr; }

    // Every entry name, ascending byte order.
    std::vector<std::string> getFilenames() const;
    bool hasFile(const std::string& name) const { return mEntries.count(name) != 0; }

    // Makes the named entry current and opens it for reading. False (and the previous current entry
    // unchanged) when the name is not in the archive or its sizes are not believable.
    bool openFile(const std::string& name);

    // The current entry's uncompressed size.
    uint32_t getCurrentFileSize() const { return static_cast<uint32_t>(mCurrentFileInfo.uncompressed_size); }

    // Reads the whole current entry into a buffer of getCurrentFileSize() bytes. True only when exactly
    // that many bytes came out and the CRC matched; the entry is closed afterwards.
    bool readCurrentFile(void* buffer);

    // Opens and reads one entry into a new array; null (and size 0) on any failure.
    std::unique_ptr<uint8_t[]> readFile(const std::string& name, uint32_t& size);

    // Writes one entry to destinationPath (created or truncated). False when the entry can't be
    // read or the destination can't be written; a partly written destination is removed.
    bool extractFile(const std::string& name, const std::string& destinationPath);

private:
    void _buildIndex(const std::string& description);
    bool _entrySizesAreSane(const std::string& name, const unz_file_info64& info) const;
    void _closeCurrentEntry();

    unzFile mArchive = nullptr;
    uint64_t mArchiveSize = 0;
    std::unique_ptr<ZipMemorySource> mMemory;
    std::map<std::string, FileLocation> mEntries;
    unz_file_info64 mCurrentFileInfo{};
    bool mEntryOpen = false;
};

} // namespace Orvel
