/*
 * Checks text splitting, path handling, number formatting, placeholder filling, UTF-8 decoding and
 * the local clock against fixed expectations. Most tests hold a table of inputs and expected
 * results and walk it in a loop, printing the input or a label when a row fails. The tests share
 * no state and can run in any order. The checks for assertions are compiled only into builds where
 * assert() is active.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Text/StringHelper.h"
#include "Text/UTF8Helper.h"
#include "Utilities/DateTime.h"

using Orvel::PropertyList;
using Orvel::StringHelper;

// Empty pieces are kept at the front and in the middle, but nothing is added after a final
// separator: "a,b," gives two pieces, "," gives one empty piece and ",," two. An empty text gives
// no pieces at all.
TEST(StringHelper, Split)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,b,", {"a", "b"}}, {"", {}},
        {",", {""}},         {",,", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringHelper::split(c.text, ','), c.pieces) << '"' << c.text << '"';

    // The overload with a vector puts the new pieces after those already in it, so a caller
    // reusing a vector must clear it first.
    std::vector<std::string> kept{"x"};
    EXPECT_EQ(StringHelper::split("y;z", ';', kept), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(StringHelper, PathsAndExtensions)
{
    // The helpers differ on input without a match. getExtension("readme") returns the whole text,
    // so an empty result cannot serve as the sign of a missing extension; getPath gives "" for a
    // bare name, while dirname gives the name back. getExtension does not stop at a slash, hence
    // ".b/c". Joining removes one slash on each side of the seam, so "a//" and "b" keep two.
    // toLower changes ASCII letters only and leaves UTF-8 bytes alone.
    struct Case
    {
        const char* label;
        std::string actual;
        const char* expected;
    } cases[] = {
        {"getExtension plain", StringHelper::getExtension("image.png"), ".png"},
        {"getExtension none", StringHelper::getExtension("readme"), "readme"},
        {"getExtension dot in folder", StringHelper::getExtension("a.b/c"), ".b/c"},
        {"removeExtension last dot", StringHelper::removeExtension("a.tar.gz"), "a.tar"},
        {"changeExtension", StringHelper::changeExtension("level.png", ".xml"), "level.xml"},
        {"changeExtension none", StringHelper::changeExtension("level", ".xml"), "level.xml"},
        {"getPath none", StringHelper::getPath("file.txt"), ""},
        {"getPath", StringHelper::getPath("/a/b.txt"), "/a/"},
        {"removePath none", StringHelper::removePath("file.txt"), "file.txt"},
        {"removePath", StringHelper::removePath("/a/b.txt"), "b.txt"},
        {"dirname none", StringHelper::dirname("file.txt"), "file.txt"},
        {"dirname", StringHelper::dirname("/a/b.txt"), "/a"},
        {"basename none", StringHelper::basename("file.txt"), "file.txt"},
        {"basename", StringHelper::basename("/a/b.txt"), "b.txt"},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("a/b/c"), "a/b/"},
        {"removeLastPathComponent trailing", StringHelper::removeLastPathComponent("a/b/"), "a/"},
        {"removeLastPathComponent root", StringHelper::removeLastPathComponent("/"), ""},
        {"removeLastPathComponent none", StringHelper::removeLastPathComponent("abc"), "abc"},
        {"appendPath both seams", StringHelper::appendPath("a/", "/b"), "a/b"},
        {"appendPath no seams", StringHelper::appendPath("a", "b"), "a/b"},
        {"appendPath double slash", StringHelper::appendPath("a//", "b"), "a//b"},
        {"appendPath empty first", StringHelper::appendPath("", "b"), "/b"},
        {"joinPath", StringHelper::joinPath("dir/", "/file"), "dir/file"},
        {"addPathComponent both", StringHelper::addPathComponent("a/", "/b"), "a/b"},
        {"addPathComponent second", StringHelper::addPathComponent("a", "/b"), "a/b"},
        {"addPathComponent none", StringHelper::addPathComponent("a", "b"), "a/b"},
        {"addPathComponent first", StringHelper::addPathComponent("a/", "b"), "a/b"},
        {"cleanLineEnding", StringHelper::cleanLineEnding("abc\r"), "abc"},
        {"cleanLineEnding first cr only", StringHelper::cleanLineEnding("a\rb\r"), "a\rb\r"},
        {"toLower", StringHelper::toLower("MiXeD 42 \xC3\x89"), "mixed 42 \xC3\x89"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.label;
    // An empty search text counts as contained, and the search is case-sensitive.
    EXPECT_TRUE(StringHelper::stringContains("content", ""));
    EXPECT_TRUE(StringHelper::stringContains("content", "ten"));
    EXPECT_FALSE(StringHelper::stringContains("content", "Ten"));
}

TEST(StringHelper, NumbersAndValues)
{
    EXPECT_EQ(StringHelper::intToStr(-12), "-12");
    // This value needs more than 32 bits, so the test assumes a 64-bit long, as on 64-bit Linux
    // and macOS.
    EXPECT_EQ(StringHelper::longToStr(-9000000000L), "-9000000000");
    // The largest 32-bit unsigned value; a conversion through a signed int would print -1.
    EXPECT_EQ(StringHelper::uIntToStr(4294967295u), "4294967295");
    EXPECT_EQ(StringHelper::floatToStr(1.5f), "1.50000000");
    EXPECT_EQ(StringHelper::floatToStr(-0.25f), "-0.25000000");
    // Close to the largest float, so a buffer sized for everyday numbers would cut the text short.
    EXPECT_EQ(StringHelper::floatToStr(3.0e38f).size(), 48u); // 39 digits, the point, 8 decimals
    EXPECT_EQ(StringHelper::vector2ToStr(Orvel::Vector2(1, 2)), "1.00000000 2.00000000");
}

TEST(StringHelper, FormatStringPlaceholders)
{
    // The keys are the placeholder names without the percent sign, and numbers are put in as text.
    PropertyList scores;
    scores.setValueForKey("d", 3);
    scores.setValueForKey("s", 10);
    PropertyList one;
    one.setValueForKey("s", 1);
    PropertyList competing;
    competing.setValueForKey("size", "big");
    competing.setValueForKey("s", "small");
    const PropertyList none;

    struct Case
    {
        const char* templateText;
        // A reference, so the lists above must outlive the table.
        const PropertyList& values;
        const char* expected;
    } cases[] = {
        {"%d of %s", scores, "3 of 10"},
        {"%s items", one, "1 items"},
        {"100%", scores, "100"},
        {"a%%b", one, "ab"},
        {"%q", one, "q"},
        {" %s", one, " 1"},
        {"50% off", one, "50% off"},
        {"%s left", none, "s left"},
        {"%s", competing, "small"}, // keys sort: "s" before "size"
        {"", one, ""},
        {"%", one, ""},
    };
    // Where no key matches, the percent sign is dropped and the rest stays: "%q" becomes "q" and
    // "a%%b" becomes "ab", so doubling it is no escape. Before a space it is kept, as in "50%
    // off", but at the end of the text it is lost.
    for (const Case& c : cases)
        EXPECT_EQ(StringHelper::formatString(c.templateText, c.values), c.expected) << '"' << c.templateText << '"';
}

#ifndef NDEBUG
// EXPECT_DEATH runs each call in a child process and matches its error output against a regular
// expression. The patterns quote the asserted expressions, so renaming those parameters breaks
// this test. With NDEBUG the assertions vanish, hence the guard.
TEST(StringHelperDeathTest, EmptyArgumentsAreAssertions)
{
    EXPECT_DEATH(StringHelper::dirname(""), "path.size\\(\\)");
    EXPECT_DEATH(StringHelper::addPathComponent("", "b"), "stringA.size\\(\\)");
    EXPECT_DEATH(StringHelper::addPathComponent("a", ""), "stringB.size\\(\\)");
}
#endif

TEST(UTF8Helper, LeadBytesAndCodePoints)
{
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start a character, so their
    // count is 0. A loop that advances by this count must handle 0 or it will stand still.
    struct Case
    {
        uint8_t lead;
        int count;
    } leads[] = {{0x41, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4}, {0x80, 0}, {0xBF, 0}, {0xF8, 0}, {0xFF, 0}};
    for (const Case& c : leads)
        EXPECT_EQ(Orvel::UTF8Helper::getNumCodeBytes(c.lead), c.count) << int(c.lead);

    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    const uint8_t eAcute[] = {0xC3, 0xA9};
    const uint8_t emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    // The payload bits are joined six at a time: 0x2 * 4096 + 0x02 * 64 + 0x2C = 8192 + 128 + 44 =
    // 8364.
    EXPECT_EQ(Orvel::UTF8Helper::decimalForUTF8Bytes(euro, 3), 8364u);
    EXPECT_EQ(Orvel::UTF8Helper::decimalForUTF8Bytes(eAcute, 2), 0xE9u);
    EXPECT_EQ(Orvel::UTF8Helper::decimalForUTF8Bytes(emoji, 4), 0x1F600u);
    // With a count of 1 the byte comes back unchanged, even if it is a lead byte. A count of 5
    // gives 0; the array holds just three bytes, so it must not be read by that count.
    EXPECT_EQ(Orvel::UTF8Helper::decimalForUTF8Bytes(euro, 1), 0xE2u);
    EXPECT_EQ(Orvel::UTF8Helper::decimalForUTF8Bytes(euro, 5), 0u);
}

TEST(DateTime, LocalTimeAgainstPassedDates)
{
    // The clock is read once and may tick before the checks below, so the future date is two
    // seconds ahead instead of one.
    const int64_t now = Orvel::DateTime::getCurrentUnixLocalTime();
    EXPECT_TRUE(Orvel::DateTime::hasDatePassedUnixTime(now - 1));
    EXPECT_FALSE(Orvel::DateTime::hasDatePassedUnixTime(now + 2));
    // The local zone's offset is whole minutes and within a day of UTC.
    const int64_t offset = now - static_cast<int64_t>(std::time(nullptr));
    // The extra second covers a tick between the two clock readings; 26 hours leaves room beyond
    // the widest real zone offset, 14 hours.
    EXPECT_LE(std::abs(offset), 26 * 3600 + 1);
}
