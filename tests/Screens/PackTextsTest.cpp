// The guards on values the pack and download screens take from text tables, downloads and the
// database: formats with exactly their one expected conversion, https-only addresses, and byte
// shares that never divide by zero.
#include <gtest/gtest.h>

#include <limits>

#include "Screens/Common/PackScreensSupport.h"

using namespace Dadez::PackScreens;

// Calls the text and number helpers directly, with no fixture, screen or database, so the tests
// share no state and can run in any order. The format table checks formatHasOnly's verdict alone;
// the calls after it show the result, where a refused format yields the plain value instead of the
// formatted text.
TEST(PackTexts, FormatsAcceptOnlyTheirOneExpectedConversion)
{
    struct Case
    {
        const char* format;
        char kind;
        bool accepted;
    };
    // Widths are judged by value, not by digit count: the long run of zeros ending in 1 passes,
    // while 100 is refused. A star would read an extra argument. Kind 't' may hold several
    // conversions.
    const Case table[] = {
        {"Download size: %.1f MB", 'f', true},
        {"%f", 'f', true},
        {"%5.2g MiB", 'f', true},
        {"100%% %f", 'f', true},
        {"%s MB", 'f', false},
        {"%f %f", 'f', false},
        {"%n%f", 'f', false},
        {"no number", 'f', false},
        {"%lf", 'f', false},
        {"%*f", 'f', false},
        {"%99.99f", 'f', true},
        {"%.458879591f MB", 'f', false},
        {"%100f", 'f', false},
        {"%0000000000000000000000000000000001d", 'd', true},
        {"%123456789d", 'd', false},
        {"%d MB", 'd', true},
        {"%i", 'd', true},
        {"%d %s", 'd', false},
        {"%x", 'd', false},
        {"%", 'd', false},
        {"until %d %B", 't', true},
        {"%Ey", 't', true},
        {"%10000Y", 't', false},
        {"%", 't', false},
    };
    for (const Case& c : table)
        EXPECT_EQ(formatHasOnly(c.format, c.kind), c.accepted) << c.format;
    EXPECT_EQ(formatFloat("Download size: %.1f MB", 12.5), "Download size: 12.5 MB");
    EXPECT_EQ(formatFloat("%s%s%s", 12.5), "12.5") << "a refused format shows the bare value";
    EXPECT_EQ(formatFloat("%.458879591f MB", 12.5), "12.5") << "a precision that would build gigabytes is refused";
    EXPECT_EQ(formatInt("%d MB", 12), "12 MB");
    EXPECT_EQ(formatInt("%n", 12), "12");
    // 1797768000 / 86400 is 20807.5 days, so this is noon UTC, which keeps the same day in most
    // time zones.
    EXPECT_EQ(formatDate("%d %B", 1797768000), "20 December");
    EXPECT_EQ(formatDate("%99999Y", 1797768000), "2026-12-20");
}

TEST(PackTexts, OnlyHttpsAddressesOpen)
{
    EXPECT_TRUE(isSafeUrl("https://example.org/page"));
    EXPECT_TRUE(isSafeUrl("HTTPS://example.org"));
    for (const char* url : {"http://example.org", "javascript:alert(1)", "file:///etc/passwd", "https://", "",
                            "https://exa mple.org", "ftp://x"})
        EXPECT_FALSE(isSafeUrl(url)) << url;
}

TEST(PackTexts, ByteSharesUseSixtyFourBitsAndNeverDivideByZero)
{
    EXPECT_EQ(byteShare(10, 0), 0.0f);
    EXPECT_EQ(byteShare(0, -5), 0.0f);
    // Widening the 5 first makes the whole product 64-bit; 5368709120 would overflow an int.
    const int64_t big = int64_t(5) * 1024 * 1024 * 1024; // 5 GiB: past 32 bits
    EXPECT_FLOAT_EQ(byteShare(big / 2, big), 0.5f);
    EXPECT_FLOAT_EQ(byteShare(big, big), 1.0f);
    EXPECT_EQ(parseFloatText("12.3457"), 12.3457f);
    EXPECT_EQ(parseFloatText("lots"), 0.0f);
}
