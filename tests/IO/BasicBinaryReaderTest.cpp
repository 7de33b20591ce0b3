/*
 * Checks a reader that walks over a block of memory, taking numbers and length-prefixed texts from
 * a moving offset. A read that fits moves the offset on. One that does not fit returns zero or
 * false, leaves the caller's string alone and sets a failed state that makes later reads fail too.
 * For that reason the cases that must fail get a fresh reader each. Seeking moves the same offset
 * within the buffer's bounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IO/BasicBinaryReader.h"

using Orvel::BasicBinaryReader;

namespace
{

// Takes ints so that numbers and characters can be mixed in one list; each is cut to its low 8
// bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(BasicBinaryReader, ReadsLittleEndianNumbersAndReachesTheEnd)
{
    const float half = 0.5f;
    std::vector<uint8_t> data = bytes({0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB});
    data.resize(10);
    // The float's bytes go in as the host stores them, after the 4 + 2 bytes of the integers. This
    // matches the reader's order on a little-endian host.
    std::memcpy(data.data() + 6, &half, 4);
    BasicBinaryReader reader(data.data(), data.size());
    EXPECT_EQ(reader.readUInt32(), 0x12345678u);
    EXPECT_FALSE(reader.eob());
    EXPECT_EQ(reader.readUInt16(), 0xABCDu);
    EXPECT_FLOAT_EQ(reader.readFloat(), 0.5f);
    EXPECT_TRUE(reader.eob());
    EXPECT_FALSE(reader.failed());
}

TEST(BasicBinaryReader, StringFields)
{
    // L = 1 with a zero byte, then "hi" (L = 3), then a field whose first byte is zero.
    const std::vector<uint8_t> data = bytes({1, 0, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0, 4, 0, 0, 0, 0, 'x', 'y', 0});
    BasicBinaryReader reader(data.data(), data.size());

    std::string empty;
    EXPECT_TRUE(reader.read(empty));
    EXPECT_EQ(reader.getCurrentOffset(), 5u);
    EXPECT_EQ(empty, "");

    std::string text;
    EXPECT_TRUE(reader.read(text));
    EXPECT_EQ(text, "hi");

    // The third field starts with a zero. The read succeeds and steps over all 4 of its bytes, but
    // the string keeps its old value.
    std::string untouched = "keep";
    EXPECT_TRUE(reader.read(untouched));
    EXPECT_EQ(untouched, "keep");
    EXPECT_TRUE(reader.eob());
}

TEST(BasicBinaryReader, ATextWithoutItsZeroStaysInsideItsField)
{
    // The count is 2 and no zero follows within it. The text must end at "ab", with the offset at
    // 4 + 2 = 6, and not run on into "cd".
    const std::vector<uint8_t> data = bytes({2, 0, 0, 0, 'a', 'b', 'c', 'd'});
    BasicBinaryReader reader(data.data(), data.size());
    std::string text;
    EXPECT_TRUE(reader.read(text));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(reader.getCurrentOffset(), 6u);
}

TEST(BasicBinaryReader, OverrunsFailWithoutReadingOutsideTheBuffer)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
    };
    // A zero count fails because even an empty text counts its closing zero. The huge count would
    // wrap in 32-bit arithmetic: 4 + 0xFFFFFFFF gives 3, which looks as if it were inside the
    // buffer.
    const Case cases[] = {
        {"count runs past the end", bytes({200, 0, 0, 0, 'a', 0})},
        {"zero count", bytes({0, 0, 0, 0, 'a'})},
        {"truncated count", bytes({1, 0})},
        {"huge count", bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
    };
    for (const Case& c : cases)
    {
        BasicBinaryReader reader(c.data.data(), c.data.size());
        std::string text = "unchanged";
        EXPECT_FALSE(reader.read(text)) << c.what;
        EXPECT_TRUE(reader.failed()) << c.what;
        EXPECT_EQ(text, "unchanged") << c.what;
        EXPECT_EQ(reader.readUInt32(), 0u) << c.what; // every read after a failure fails too
    }

    const std::vector<uint8_t> three = bytes({1, 2, 3});
    BasicBinaryReader reader(three.data(), three.size());
    // Three bytes are too few for a 32-bit number. The result is 0, not a value made from part of
    // it, and the offset does not move.
    EXPECT_EQ(reader.readUInt32(), 0u);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.getCurrentOffset(), 0u);

    // A null buffer counts as empty whatever size is given, so the read fails instead of following
    // the pointer.
    BasicBinaryReader empty(nullptr, 16);
    EXPECT_EQ(empty.getBufferSize(), 0u);
    EXPECT_EQ(empty.readUInt16(), 0u);
    EXPECT_TRUE(empty.failed());
}

TEST(BasicBinaryReader, SeekBounds)
{
    const std::vector<uint8_t> data(8, 0);
    BasicBinaryReader reader(data.data(), data.size());
    EXPECT_TRUE(reader.seek(7, BasicBinaryReader::SEEK_ORIGIN_BEGIN));
    // From offset 7, one step on reaches 8, the end, which is allowed here. Seeking to 8 from the
    // beginning is refused below.
    EXPECT_TRUE(reader.seek(1, BasicBinaryReader::SEEK_ORIGIN_CURRENT));
    EXPECT_TRUE(reader.eob());
    EXPECT_TRUE(reader.seek(-8, BasicBinaryReader::SEEK_ORIGIN_CURRENT));
    EXPECT_EQ(reader.getCurrentOffset(), 0u);
    EXPECT_FALSE(reader.failed());

    // With 8 bytes and a reader at 0, these land at or past the end or before the start. INT64_MIN
    // has no positive counterpart in 64 bits, so a bounds check must not negate it.
    const std::pair<int64_t, BasicBinaryReader::SeekOrigin> bad[] = {
        {8, BasicBinaryReader::SEEK_ORIGIN_BEGIN},           {-1, BasicBinaryReader::SEEK_ORIGIN_BEGIN},
        {9, BasicBinaryReader::SEEK_ORIGIN_CURRENT},         {-1, BasicBinaryReader::SEEK_ORIGIN_CURRENT},
        {INT64_MIN, BasicBinaryReader::SEEK_ORIGIN_CURRENT},
    };
    for (const auto& [offset, origin] : bad)
    {
        // The failed state stays set, so each pair needs its own reader.
        BasicBinaryReader fresh(data.data(), data.size());
        EXPECT_FALSE(fresh.seek(offset, origin)) << offset;
        EXPECT_TRUE(fresh.failed());
        EXPECT_EQ(fresh.getCurrentOffset(), 0u);
    }
}

} // namespace
