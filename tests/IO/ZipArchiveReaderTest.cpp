/*
 * Checks a zip reader against a small archive that is built afresh in a temporary directory for
 * each fixture test. The tests look up entries by name, read them into memory or extract them to
 * disk, and compare the result with the entry list the archive was made from. Damage tests rewrite
 * four-byte header fields in a copy of the archive, locating them by record signature, and expect
 * only the damaged entry to fail. Input that is not a zip at all must instead give a closed, empty
 * reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IO/FilesTestSupport.h"
#include "IO/ZipArchiveReader.h"

using FilesTest::TempDir;
using FilesTest::ZipEntry;
using Orvel::ZipArchiveReader;

namespace
{

std::string repeated(const std::string& unit, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Offset of the central-directory record of the n-th entry.
size_t centralRecord(const std::string& archive, int index)
{
    // Each later search starts 4 bytes past the previous signature, so index 1 yields the second
    // match. The scan looks at raw bytes, so it relies on no entry's data containing the
    // signature. If the last search finds nothing the result is npos, which the caller has to
    // check before writing.
    size_t at = 0;
    for (int i = 0; i <= index; ++i)
        at = archive.find(std::string("PK\x01\x02", 4), i == 0 ? 0 : at + 4);
    return at;
}

// Offset of the local header of the n-th entry.
size_t localRecord(const std::string& archive, int index)
{
    size_t at = 0;
    for (int i = 0; i <= index; ++i)
        at = archive.find(std::string("PK\x03\x04", 4), i == 0 ? 0 : at + 4);
    return at;
}

// Overwrites four bytes in place, in the host's byte order; zip fields are little-endian, so the
// value is right on a little-endian machine. The caller must keep offset + 4 within the string.
// Copying bytes also avoids any alignment demand on the offset.
void putU32(std::string& archive, size_t offset, uint32_t value)
{
    std::memcpy(&archive[offset], &value, 4);
}

class ZipArchiveReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the corruption cases address entries by position, 0 being the stored
        // text and 1 the deflated image. The two names that differ only in case would collide in a
        // reader that ignored case.
        mEntries = {
            {"b/stored.txt", "stored bytes", false},
            {"a/b.png", repeated("deflate me ", 400), true},
            {"A/B.png", "upper", true},
            {"empty.bin", "", false},
        };
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-made archive.
        ASSERT_TRUE(FilesTest::makeZip(mArchivePath, mEntries));
    }

    // Turns a null result into the text "<failed>", so a refused entry differs from an empty one:
    // empty.bin must come back as a non-null pointer with size 0, which gives "".
    std::string readEntry(ZipArchiveReader& reader, const std::string& name)
    {
        uint32_t size = 0;
        auto data = reader.readFile(name, size);
        return data ? std::string(reinterpret_cast<const char*>(data.get()), size) : std::string("<failed>");
    }

    TempDir mDir;
    // Members are initialised in declaration order, so mDir has to stay above this line.
    std::string mArchivePath = mDir / "archive.zip";
    std::vector<ZipEntry> mEntries;
};

TEST_F(ZipArchiveReaderTest, IndexesAndReadsStoredAndDeflatedEntries)
{
    ZipArchiveReader reader(mArchivePath);
    ASSERT_TRUE(reader.isOpen());
    // Byte order, whatever the order in the archive; names differing only in case are both kept.
    EXPECT_EQ(reader.getFilenames(), (std::vector<std::string>{"A/B.png", "a/b.png", "b/stored.txt", "empty.bin"}));
    for (const ZipEntry& entry : mEntries)
        EXPECT_EQ(readEntry(reader, entry.name), entry.data) << entry.name;

    ASSERT_TRUE(reader.openFile("a/b.png"));
    // The unit string has 11 characters, and 11 * 400 = 4400 is the unpacked size, not the
    // deflated one.
    EXPECT_EQ(reader.getCurrentFileSize(), 4400u);
}

TEST_F(ZipArchiveReaderTest, MissingEntryLeavesTheCurrentEntryAlone)
{
    ZipArchiveReader reader(mArchivePath);
    ASSERT_TRUE(reader.openFile("b/stored.txt"));
    // Lookup is case-sensitive, so this name does not match. The failed open must not disturb the
    // entry opened before it, whose 12 bytes are still readable below.
    EXPECT_FALSE(reader.openFile("B/STORED.TXT"));
    EXPECT_EQ(reader.getCurrentFileSize(), 12u);
    std::vector<char> buffer(12);
    ASSERT_TRUE(reader.readCurrentFile(buffer.data()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "stored bytes");
}

TEST_F(ZipArchiveReaderTest, ExtractFile)
{
    ZipArchiveReader reader(mArchivePath);
    EXPECT_TRUE(reader.extractFile("a/b.png", mDir / "out.png"));
    EXPECT_EQ(FilesTest::readFile(mDir / "out.png"), mEntries[1].data);
    EXPECT_TRUE(reader.extractFile("empty.bin", mDir / "empty.out"));
    EXPECT_TRUE(std::filesystem::exists(mDir / "empty.out"));
    EXPECT_EQ(std::filesystem::file_size(mDir / "empty.out"), 0u);
    // Missing parent directories are not created; the extraction just fails.
    EXPECT_FALSE(reader.extractFile("a/b.png", mDir / "no/such/dir/out.png"));
    EXPECT_FALSE(reader.extractFile("missing", mDir / "missing.out"));
    // A name that is not found must not leave an empty output file behind.
    EXPECT_FALSE(std::filesystem::exists(mDir / "missing.out"));
}

TEST_F(ZipArchiveReaderTest, ArchivesThatAreNotZipsGiveAnEmptyReader)
{
    FilesTest::writeFile(mDir / "text.zip", "this is not an archive at all");
    const std::string whole = FilesTest::readFile(mArchivePath);
    // A zip's end record sits at its tail, so cutting the archive in half removes the index even
    // though the first local headers survive.
    FilesTest::writeFile(mDir / "truncated.zip", whole.substr(0, whole.size() / 2));
    // The last path is the temporary directory itself, which exists but cannot be read as an
    // archive.
    for (const std::string& path : {mDir / "text.zip", mDir / "truncated.zip", mDir / "missing.zip", mDir.path()})
    {
        ZipArchiveReader reader(path);
        EXPECT_FALSE(reader.isOpen()) << path;
        EXPECT_TRUE(reader.getFilenames().empty());
        EXPECT_FALSE(reader.openFile("a/b.png"));
        EXPECT_FALSE(reader.extractFile("a/b.png", mDir / "x"));
    }
}

TEST_F(ZipArchiveReaderTest, CorruptEntriesAreRefused)
{
    const std::string original = FilesTest::readFile(mArchivePath);
    struct Case
    {
        const char* what;
        int entry;    // index in archive order
        // In the central record the CRC is at 16, the compressed size at 20 and the uncompressed
        // size at 24.
        size_t field; // offset inside the central record
        uint32_t value;
        bool localToo = false; // the local header agrees, so only the data can tell
    };
    // True sizes are 12 bytes for entry 0 and 4400 for entry 1, so the declared 20, 4410 and 4000
    // are all wrong. In the rows ending in true the headers agree with each other, which leaves
    // the unpacked data as the only evidence.
    const Case cases[] = {
        {"deflated entry declares more bytes than it holds", 1, 24, 4400 + 10},
        {"deflated entry declares fewer bytes (CRC fails)", 1, 24, 4000},
        {"stored entry whose sizes differ", 0, 24, 20},
        {"entry declares a huge size", 1, 24, 0xFFFFFF00u},
        {"compressed size beyond the archive", 1, 20, 0x7FFFFFFFu},
        {"wrong CRC", 0, 16, 0x12345678u},
        {"both headers declare more bytes than the data holds", 1, 24, 4400 + 10, true},
        {"both headers declare fewer bytes", 1, 24, 4000, true},
        {"both headers carry a wrong CRC", 1, 16, 0x12345678u, true},
    };
    for (const Case& c : cases)
    {
        std::string damaged = original;
        const size_t record = centralRecord(damaged, c.entry);
        ASSERT_NE(record, std::string::npos);
        putU32(damaged, record + c.field, c.value);
        // The local header lacks one two-byte field that the central record has near its start, so
        // each of these fields lies 2 bytes earlier: the uncompressed size at 24 is found at 22,
        // the CRC at 16 is found at 14.
        if (c.localToo)
            putU32(damaged, localRecord(damaged, c.entry) + c.field - 2, c.value);
        const std::string path = mDir / "damaged.zip";
        FilesTest::writeFile(path, damaged);
        ZipArchiveReader reader(path);
        // Opening still succeeds, because a bad entry is detected when it is read and not when the
        // archive is indexed.
        ASSERT_TRUE(reader.isOpen()) << c.what;
        const std::string name = mEntries[static_cast<size_t>(c.entry)].name;
        EXPECT_EQ(readEntry(reader, name), "<failed>") << c.what;
        // The other entries are still served.
        EXPECT_EQ(readEntry(reader, "A/B.png"), "upper") << c.what;
    }
}

TEST_F(ZipArchiveReaderTest, ReadsAnArchiveHeldInMemory)
{
    const std::string bytes = FilesTest::readFile(mArchivePath);
    ZipArchiveReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.getFilenames().size(), 4u);
    EXPECT_EQ(readEntry(reader, "a/b.png"), mEntries[1].data);

    ZipArchiveReader nothing(nullptr, 0);
    EXPECT_FALSE(nothing.isOpen());
}

TEST(ZipLocate, NullArchiveIsAParameterError)
{
    EXPECT_EQ(Orvel::wUnzLocateFileImmediate(nullptr, Orvel::FileLocation{}), UNZ_PARAMERROR);
}

} // namespace
