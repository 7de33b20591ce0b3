// The property-list codec: what it writes reads back the same, and bad documents are refused with a
// reason, never half-read.
#include <gtest/gtest.h>

#include "plist/BinaryArrayOfMaps.h"
#include "plist/PropertyList.h"

using namespace Services;

// The tree is built in memory, written in the text form and read back, so a fault in either the
// writer or the reader shows up as a changed value.
TEST(PropertyListTest, WritesAndReadsBackEveryKindOfValue)
{
    PlistValue root = PlistValue::array();
    PlistValue entry = PlistValue::dictionary();
    // The angle brackets and the ampersand would be read as markup if the writer did not escape
    // them, so this text tests escaping and unescaping together.
    entry.set("name", PlistValue::string("Pack <2> & \"friends\""));
    entry.set("count", PlistValue::integer(-42));
    // One shifted by 40 needs more than 32 bits, so a codec that narrowed integers on the way
    // would fail here.
    entry.set("big", PlistValue::integer(int64_t(1) << 40));
    entry.set("ratio", PlistValue::real(0.125));
    entry.set("yes", PlistValue::boolean(true));
    entry.set("no", PlistValue::boolean(false));
    // The length of 8 is given because the bytes begin with a zero, and a string made from the
    // bare literal would end there and be empty. The space after \xff also ends that hex escape.
    entry.set("bytes", PlistValue::data(std::string("\0\x01\xff zero", 8)));
    entry.set("when", PlistValue::date("2026-12-15T12:00:00Z"));
    entry.set("empty", PlistValue::array());
    root.append(entry);
    // An empty dictionary has nothing inside it to show its kind, so the last check of this test
    // asks for its type.
    root.append(PlistValue::dictionary());

    PlistValue back;
    std::string error;
    // The assertion stops the test on a failed read, since the lines below index into the result
    // and follow pointers from find.
    ASSERT_TRUE(readPropertyList(writePropertyList(root), back, error)) << error;
    ASSERT_EQ(back.items().size(), 2u);
    const PlistValue& read = back.items()[0];
    EXPECT_EQ(read.find("name")->text(), "Pack <2> & \"friends\"");
    EXPECT_EQ(read.find("count")->integerValue(), -42);
    EXPECT_EQ(read.find("big")->integerValue(), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(read.find("ratio")->realValue(), 0.125);
    EXPECT_TRUE(read.find("yes")->booleanValue());
    EXPECT_FALSE(read.find("no")->booleanValue());
    EXPECT_EQ(read.find("bytes")->text(), std::string("\0\x01\xff zero", 8));
    EXPECT_EQ(read.find("when")->text(), "2026-12-15T12:00:00Z");
    EXPECT_TRUE(read.find("empty")->is(PlistValue::Type::Array));
    // Keys stay in document order.
    EXPECT_EQ(read.entries().front().first, "name");
    EXPECT_TRUE(back.items()[1].is(PlistValue::Type::Dictionary));
}

// A dictionary that gives a key twice holds one entry for it, in the first one's place with the
// later value, whichever form the document comes in (found by fuzzing: the text form kept both, the
// binary form one, so a document changed when written in the other form and read back).
TEST(PropertyListTest, AKeyGivenTwiceIsOneEntryInBothForms)
{
    PlistValue value;
    std::string error;
    ASSERT_TRUE(readPropertyList("<plist><dict><key>t</key><true/><key>n</key><integer>3</integer>"
                                 "<key>t</key><real>0.5</real></dict></plist>",
                                 value, error))
        << error;
    // Three pairs are given but two entries remain: the second t replaces true with 0.5 and keeps
    // place 0, so n stays at place 1.
    ASSERT_EQ(value.entries().size(), 2u);
    EXPECT_EQ(value.entries()[0].first, "t");
    EXPECT_DOUBLE_EQ(value.entries()[0].second.realValue(), 0.5);
    EXPECT_EQ(value.entries()[1].first, "n");

    const std::string binary = writeBinaryPropertyList(value);
    PlistValue again;
    ASSERT_TRUE(readPropertyList(binary, again, error)) << error;
    // Comparing whole outputs rather than single values also catches a change of order or of
    // number type between the two forms.
    EXPECT_EQ(writeBinaryPropertyList(again), binary);
    EXPECT_EQ(writePropertyList(again), writePropertyList(value));
}

TEST(PropertyListTest, ReadsEntitiesAndCharacterReferences)
{
    PlistValue value;
    std::string error;
    // Named, decimal and hexadecimal references are mixed with plain letters: 65 is A and
    // hexadecimal 42 is 66, which is B.
    ASSERT_TRUE(readPropertyList("<plist><string>a&amp;b&#65;&#x42;&lt;</string></plist>", value, error)) << error;
    EXPECT_EQ(value.text(), "a&bAB<");
}

TEST(PropertyListTest, RefusesBadDocuments)
{
    // The list covers documents that are empty or cut short, values that do not parse as their
    // type, dictionaries without a proper key and value pair, mismatched or unknown tags, bad
    // references, a second root value, text after the end and a wrong root tag.
    const char* documents[] = {
        "",
        "<plist>",
        "<plist></plist>",
        "<plist><string>open</plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><dict><key>k</key></dict></plist>",
        "<plist><array><string>a</string></dict></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a</string></plist>trailing",
        "<notplist><string>a</string></notplist>",
    };
    for (const char* document : documents)
    {
        // The value starts with known text so that the check after the read can tell that a
        // refused document leaves the caller's value as it was.
        PlistValue value = PlistValue::string("untouched");
        std::string error;
        EXPECT_FALSE(readPropertyList(document, value, error)) << document;
        EXPECT_FALSE(error.empty()) << document;
        EXPECT_EQ(value.text(), "untouched") << document;
    }
}

// All 200 arrays are closed in the right number, so the depth is the one thing wrong with this
// document. The limit must therefore lie below 200 levels.
TEST(PropertyListTest, LimitsNesting)
{
    std::string deep = "<plist>";
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    deep += "</plist>";
    PlistValue value;
    std::string error;
    EXPECT_FALSE(readPropertyList(deep, value, error));
}

// Base64 works on groups of three bytes, so lengths 0 to 9 meet each possible remainder several
// times, and with it each form of padding.
TEST(PropertyListTest, Base64RoundTripsEveryLength)
{
    std::string bytes;
    for (int length = 0; length < 10; ++length)
    {
        std::string back;
        ASSERT_TRUE(decodeBase64(encodeBase64(bytes), back));
        EXPECT_EQ(back, bytes);
        // The byte is added after the check, so round n tests n bytes. Multiples of 37 spread over
        // the byte range: 4 * 37 is 148, above the ASCII range, and 7 * 37 is 259, which the cast
        // cuts to 3.
        bytes.push_back(static_cast<char>(length * 37));
    }
    // Known encodings are checked as well, because an encoder and decoder sharing the same mistake
    // would still round-trip. Three bytes need no padding and two need one equals sign.
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
}

namespace
{
// Turns each pair of hex digits into one byte, so "62" becomes 0x62, the letter b. The condition i
// + 1 < size leaves out a last digit without a partner, and stoi throws if a pair holds no number.
std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}
} // namespace

// Binary documents made with Python's plistlib (FMT_BINARY, sort_keys=False), recorded as hex.
TEST(PropertyListTest, ReadsBinaryDocuments)
{
    // {"status": {"code": 1, "reason": "OK"}, "response": {"data": {"type": "html", "content":
    //  "<p>hi é☺😀</p>"}}, "list": [True, False, -5, 300, 70000, 2**40, 1.5, b"\0\1bin",
    //  datetime(2024, 2, 29, 12, 30, 5)]}
    const std::string mixed = fromHex(
        "62706c6973743030d30102030409105673746174757358726573706f6e7365546c697374d20506070854636f646556726561736f6e"
        "1001524f4bd10a0b5464617461d20c0d0e0f547479706557636f6e74656e745468746d6c6e003c0070003e00680069002000e9263a"
        "d83dde00003c002f0070003ea9111213141516171819090813fffffffffffffffb11012c1200011170130000010000000000233ff8"
        "00000000000045000162696e3341c5c85826800000080f161f24292e35373a3d42474c5459768081828b8e939ca5ab000000000000"
        "0101000000000000001a000000000000000000000000000000b4");
    PlistValue root;
    std::string error;
    ASSERT_TRUE(readPropertyList(mixed, root, error)) << error;
    EXPECT_EQ(root.find("status")->find("code")->integerValue(), 1);
    EXPECT_EQ(root.find("status")->find("reason")->text(), "OK");
    // The document holds this text as 16-bit units, with the last symbol as the pair D83D DE00.
    // The reader has to join the two halves into one character before writing it as UTF-8.
    EXPECT_EQ(root.find("response")->find("data")->find("content")->text(), "<p>hi \u00e9\u263a\U0001F600</p>");
    const std::vector<PlistValue>& list = root.find("list")->items();
    // The integers are stored in different widths: 300 in two bytes, 70000 in four, and both -5
    // and two to the power 40 in eight. The negative one works only if the eight bytes are read as
    // signed.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_TRUE(list[0].booleanValue());
    EXPECT_FALSE(list[1].booleanValue());
    EXPECT_EQ(list[2].integerValue(), -5);
    EXPECT_EQ(list[3].integerValue(), 300);
    EXPECT_EQ(list[4].integerValue(), 70000);
    EXPECT_EQ(list[5].integerValue(), int64_t(1) << 40);
    EXPECT_EQ(list[6].realValue(), 1.5);
    // The literal is split because b is a hex digit: written in one piece, \x01b would be read as
    // a single escape.
    EXPECT_EQ(list[7].text(), std::string("\0\x01" "bin", 5));
    EXPECT_TRUE(list[8].is(PlistValue::Type::Date));
    // The binary form stores a date as a floating-point count of seconds since the start of 2001.
    // Here that is 730902605, or 8459 days and 45005 seconds, and 45005 seconds is 12:30:05.
    EXPECT_EQ(list[8].text(), "2024-02-29T12:30:05Z");

    // Counts of 15 and more follow their marker: {"k": "x" * 20, "arr": list(range(20))}.
    const std::string counted = fromHex(
        "62706c6973743030d201020304516b536172725f10147878787878787878787878787878787878787878af1014050607"
        "08090a0b0c0d0e0f1011121314151617181000100110021003100410051006100710081009100a100b100c100d100e100f10101011"
        "10121013080d0f132a41434547494b4d4f51535557595b5d5f616365670000000000000101000000000000001900000000000000"
        "000000000000000069");
    // A length of 20 does not fit in the low four bits of the marker, so those bits are all set
    // and an integer object, 10 14 in hex, follows with the count.
    ASSERT_TRUE(readPropertyList(counted, root, error)) << error;
    EXPECT_EQ(root.find("k")->text(), std::string(20, 'x'));
    ASSERT_EQ(root.find("arr")->items().size(), 20u);
    EXPECT_EQ(root.find("arr")->items()[19].integerValue(), 19);

    // What the binary writer makes reads back as the same document.
    PlistValue again;
    ASSERT_TRUE(readPropertyList(writeBinaryPropertyList(root), again, error)) << error;
    EXPECT_EQ(writePropertyList(again), writePropertyList(root));
    // The first document is read again so that the round trip also covers dates, data, reals and
    // non-ASCII text, which the counted document lacks.
    ASSERT_TRUE(readPropertyList(mixed, root, error));
    ASSERT_TRUE(readPropertyList(writeBinaryPropertyList(root), again, error)) << error;
    EXPECT_EQ(writePropertyList(again), writePropertyList(root));
}

TEST(PropertyListTest, AnArrayOfMapsIsWrittenStraightFromTheMapsAndFitsItsBoundExactly)
{
    // Maps of every kind of value, long and non-ASCII texts and nested containers among them; the
    // sizes cross the one-, two- and four-byte offset tables and the one- and two-byte references.
    std::vector<PlistMap> maps(400);
    for (size_t i = 0; i < maps.size(); ++i)
    {
        PlistMap& map = maps[i];
        map["method"] = PlistValue::string("game_action");
        // The text differs from map to map, so no two maps are equal and the number of different
        // objects grows with the count.
        map["timestamp"] = PlistValue::string(std::to_string(1765800000 + i));
        map["data"] = PlistValue::string("{ \"\u00e9t\u00e9 \U0001F600\" : \"" + std::string(i % 40, 'd') + "\" }");
        // The index is cast to a signed type before it is negated, as negating a size_t would wrap
        // to a huge positive number. Map 1 gets -100000 and map 398 gets -39800000.
        map["is_new_user"] = PlistValue::integer(i % 3 == 0 ? 1 : -int64_t(i) * 100000);
        // Index 399 is a multiple of seven, so the last map has the nested array and even the run
        // with a single map covers it.
        if (i % 7 == 0)
        {
            PlistValue extra = PlistValue::array();
            extra.append(PlistValue::real(0.5));
            extra.append(PlistValue::boolean(true));
            extra.append(PlistValue::data(std::string(20, '\x01')));
            extra.append(PlistValue::date("2026-12-15T12:00:00Z"));
            map["extra"] = extra;
        }
    }
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(60), maps.size()})
    {
        std::vector<const PlistMap*> pointers;
        PlistValue root = PlistValue::array();
        // The last maps are taken, still in order from oldest to newest: a count of 3 uses indexes
        // 397 to 399.
        for (size_t i = maps.size() - count; i < maps.size(); ++i)
        {
            pointers.push_back(&maps[i]);
            PlistValue dictionary = PlistValue::dictionary();
            // Keys are copied in the map's own order. A dictionary keeps the order in which keys
            // were set, so this order decides whether the bytes can match.
            for (const auto& [key, value] : maps[i])
                dictionary.set(key, value);
            root.append(dictionary);
        }
        const std::string bytes = writeBinaryArrayOfMaps(pointers);
        EXPECT_EQ(bytes, writeBinaryPropertyList(root)) << count;

        // The newest that fit a bound of exactly this document's size are all of them; a byte less
        // leaves the oldest out.
        if (count == 0)
            continue;
        // The result is the index of the first map to keep, so 0 means that nothing is left out.
        EXPECT_EQ(firstMapsThatFit(pointers, bytes.size()), 0u) << count;
        const size_t first = firstMapsThatFit(pointers, bytes.size() - 1);
        EXPECT_EQ(first, 1u) << count;
        // With a count of 1 the index 1 equals the size, so nothing is kept and the size check
        // below is made on an empty array.
        const std::vector<const PlistMap*> kept(pointers.begin() + 1, pointers.end());
        EXPECT_LE(writeBinaryArrayOfMaps(kept).size(), bytes.size() - 1) << count;
    }
}

// The good document is 53 bytes: an 8-byte header, the objects at 8 to 16, four one-byte offsets
// at 17 to 20 and a 32-byte trailer. The cases below use these positions.
TEST(PropertyListTest, RefusesBadBinaryDocuments)
{
    // {"a": [1]} as plistlib writes it, then broken in one place at a time.
    const std::string good = fromHex("62706c6973743030d101025161a1031001080b0d0f00000000000001010000000000000004"
                                     "00000000000000000000000000000011");
    PlistValue root;
    std::string error;
    ASSERT_TRUE(readPropertyList(good, root, error)) << error;
    ASSERT_EQ(root.find("a")->items().at(0).integerValue(), 1);

    // Each call changes one byte in a fresh copy, so the cases do not add up and the good document
    // stays whole.
    auto broken = [&good](size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    const size_t trailer = good.size() - 32;
    // Trailer bytes 6 and 7 are the offset and reference sizes; bytes 15, 23 and 31 are the low
    // bytes of the object count, root index and table position. Byte 9 is the dictionary's key
    // reference: 0 points back at the dictionary and 3 at the integer 1. Byte 13 is the array's
    // marker, and 0xAF there makes the reader look for a count in the byte after it, which holds a
    // reference instead.
    const struct
    {
        std::string bytes;
        const char* what;
    } cases[] = {
        {good.substr(0, good.size() - 1), "truncated"},
        {good.substr(0, 20), "shorter than a trailer"},
        {broken(trailer + 6, 0), "offset size 0"},
        {broken(trailer + 7, 9), "reference size 9"},
        {broken(trailer + 15, 50), "more objects than the table holds"},
        {broken(trailer + 23, 7), "root out of range"},
        {broken(trailer + 31, static_cast<char>(0xF0)), "table past the end"},
        {broken(good.size() - 32 - 4, static_cast<char>(0xF0)), "an object offset past the objects"},
        {broken(9, 0x00), "the dictionary's key refers to the dictionary itself"},
        {broken(13, static_cast<char>(0xAF)), "a count that is not an integer"},
        {broken(9, 0x03), "a key that is not text"},
        {broken(15, 0x00), "an unsupported object"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(readPropertyList(c.bytes, root, error)) << c.what;
        // The header is intact in each case, and this wording in the reason shows that the binary
        // reader refused the document and not the text reader.
        EXPECT_NE(error.find("binary property list"), std::string::npos) << c.what << ": " << error;
    }
}
