// The main menu's rules without a screen: page places and the one-page swipe, drag limits, the
// logo's shrink, the daily-visit streak across days and years, the countdown text, the rate prompt.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "Screens/Menus/MainMenu/MainMenuRules.h"

using namespace Dadez::MainMenuRules;

// Calls the menu's rule functions directly with chosen numbers and texts and compares what they
// return, with no screen, database or frames involved. Most tests are tables whose rows sit on
// both sides of a limit, so a changed comparison or rounding shows up in a single row. The clock
// is the one thing set from outside, and the test that sets it also takes it out again.
TEST(MainMenuRules, PagesLieSevenTenthsOfAScreenApart)
{
    const float w = 320.0f;
    // Page i lies at (0.35 + 0.7 * i) * w, so page 2 on a screen 320 wide is at 1.75 * 320 = 560.
    const float expected[] = {0.35f * w, 1.05f * w, 1.75f * w, 2.45f * w};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(pageX(i, w), expected[i]) << i;
}

TEST(MainMenuRules, ASwipeSettlesOnTheNeighbourOncePastItByMoreThanTheOvershoot)
{
    struct Case
    {
        int current, snapped;
        float fraction;
        bool snaps;
    };
    // The fraction counts in pages. Going from 1 to 2, 2.175 does not snap yet but 2.2 does; going
    // down from 1 to 0 it is mirrored, with -0.1 too little and -0.2 enough. The same page (2, 2)
    // and a page two away (3, 1) never snap, however far the swipe went.
    const Case cases[] = {
        {2, 1, 2.2f, true},   {2, 1, 2.1f, false}, {2, 1, 2.175f, false}, {0, 1, -0.2f, true},
        {0, 1, -0.1f, false}, {2, 2, 2.9f, false}, {3, 1, 3.5f, false},   {1, 2, 0.8f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swipePassedNeighbour(c.current, c.snapped, c.fraction), c.snaps)
            << c.current << " from " << c.snapped << " at " << c.fraction;
}

TEST(MainMenuRules, DragLimitsLieHalfAScreenLeftAndPastTheLastPage)
{
    const float w = 320.0f;
    // Both limits belong to the forbidden side. With four pages the right one is 0.15 + 4 * 0.7 =
    // 2.95 screens, half a screen past the last page at 2.45.
    EXPECT_TRUE(cameraBeyondDragLimits(-0.5f * w, w, 4));
    EXPECT_FALSE(cameraBeyondDragLimits(-0.49f * w, w, 4));
    EXPECT_TRUE(cameraBeyondDragLimits(0.15f * w + 2.8f * w, w, 4));
    EXPECT_FALSE(cameraBeyondDragLimits(0.15f * w + 2.79f * w, w, 4));
}

TEST(MainMenuRules, TheLogoShrinksAndTiltsAsTheCameraLeavesIt)
{
    const float w = 320.0f;
    EXPECT_FLOAT_EQ(logoPose(-10.0f, w).scaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(logoPose(0.3f * w, w).scaleFactor, 1.0f);
    // Up to 0.3 screens the logo keeps its full size. At 0.55 the angle is 45 degrees, giving a
    // scale of 0.1 + 0.9 * 0.707 = 0.736 and a tilt of -20 * (1 - 0.707) = -5.858. Far out both
    // rest at their ends, 0.1 and -20.
    const LogoPose half = logoPose(0.55f * w, w);
    EXPECT_NEAR(half.scaleFactor, 0.1f + 0.9f * std::cos(3.14159265f / 4.0f), 1e-4);
    EXPECT_NEAR(half.rotation, -5.858f, 1e-3);
    EXPECT_FLOAT_EQ(logoPose(2.0f * w, w).scaleFactor, 0.1f);
    EXPECT_FLOAT_EQ(logoPose(2.0f * w, w).rotation, -20.0f);
}

TEST(MainMenuRules, DailyVisitsCountConsecutiveDaysAcrossTheYearEnd)
{
    struct Case
    {
        int count;
        const char* stored;
        const char* date;
        const char* day;
        VisitStep step;
        const char* storedAfter;
    };
    // Counts 1 and 2 compare the stored day with today's: the next day updates, the same day does
    // nothing, a gap sets up anew, and day 1 after day 365 is the next day. They write the day as
    // a number, so "001" becomes "1". Counts 0, 3 and 7 decide without the stored text and write
    // the day as given, "006".
    const Case cases[] = {
        {2, "04/09/14:099", "04/10/14", "100", VisitStep::Update, "04/10/14:100"},
        {1, "04/09/14:99", "04/12/14", "102", VisitStep::SetUp, "04/12/14:102"},
        {2, "04/10/14:100", "04/10/14", "100", VisitStep::Nothing, ""},
        {1, "12/31/13:365", "01/01/14", "001", VisitStep::Update, "01/01/14:1"},
        {1, "12/30/13:364", "01/01/14", "001", VisitStep::SetUp, "01/01/14:1"},
        {1, "12/31/12:366", "01/01/14", "001", VisitStep::SetUp, "01/01/14:1"},
        {1, "01/05/14:005", "01/06/14", "006", VisitStep::Update, "01/06/14:6"},
        {0, "", "01/06/14", "006", VisitStep::SetUp, "01/06/14:006"},
        {3, "01/06/14:006", "01/06/14", "006", VisitStep::Update, "01/06/14:006"},
        {7, "", "01/06/14", "006", VisitStep::Update, "01/06/14:006"},
        // A year and a day later reads as the next day: only the days of the year are compared.
        {1, "03/01/13:060", "03/02/14", "061", VisitStep::Update, "03/02/14:61"},
        // Text that is not date ":" day restarts the streak.
        {2, "garbage", "03/02/14", "061", VisitStep::SetUp, "03/02/14:61"},
    };
    for (const Case& c : cases)
    {
        const VisitDecision decision = decideDailyVisit(c.count, c.stored, c.date, c.day);
        EXPECT_EQ(decision.step, c.step) << c.stored << " then " << c.date;
        // When nothing is to be done there is no text to store, so the last column has no meaning
        // in that row.
        if (c.step != VisitStep::Nothing)
        {
            EXPECT_EQ(decision.stored, c.storedAfter) << c.stored << " then " << c.date;
        }
    }
}

TEST(MainMenuRules, TheClockGivesTheDateAndTheDayOfTheYear)
{
    std::tm local{};
    // The year counts from 1900 and months from 0, so 11 is December. Noon, with daylight saving
    // left to mktime, keeps the date clear of midnight.
    local.tm_year = 2013 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    setClock([when] { return when; });
    EXPECT_EQ(dateText(now()), "12/31/13");
    // The day of the year counts from 1 here, while the C library's tm_yday starts at 0.
    EXPECT_EQ(dayOfYearText(now()), "365");
    // The fixed time would otherwise outlast this test.
    setClock(nullptr);
}

TEST(MainMenuRules, CountdownTextsOverATableOfIntervals)
{
    struct Case
    {
        int secs;
        bool played;
        int storyline;
        const char* key;
        int count;
    };
    // Below 43200 seconds, half a day, hours are counted, from there on days, both rounded up:
    // 43199 gives 12 hours, 86401 gives 2 days. A count of 1 has its own key and 0 takes the
    // plural. Negative time counts as 0, and 9999999 seconds, 116 days, are capped at 7. For an
    // unplayed level, 432000 seconds, five full days, switch to the "new" texts, where storyline 0
    // means the featured one.
    const Case cases[] = {
        {43200, true, 1000, "NEW_LEVEL_IN_DAY", 1},    {86401, true, 1000, "NEW_LEVEL_IN_DAYS", 2},
        {43199, true, 1000, "NEW_LEVEL_IN_HOURS", 12}, {3600, true, 1000, "NEW_LEVEL_IN_HOUR", 1},
        {-50, true, 1000, "NEW_LEVEL_IN_HOURS", 0},    {3600, false, 1000, "HOUR_LEFT_TO_PLAY", 1},
        {7200, false, 1000, "HOURS_LEFT_TO_PLAY", 2},  {43200, false, 1000, "DAY_LEFT_TO_PLAY", 1},
        {431999, false, 1000, "DAYS_LEFT_TO_PLAY", 5}, {432000, false, 1000, "NEW_LEVEL", 5},
        {432000, false, 0, "NEW_FEATURED_LEVEL", 5},   {9999999, true, 1000, "NEW_LEVEL_IN_DAYS", 7},
    };
    for (const Case& c : cases)
    {
        const Countdown countdown = levelChangeCountdown(c.secs, c.played, c.storyline);
        EXPECT_EQ(countdown.key, c.key) << c.secs;
        EXPECT_EQ(countdown.count, c.count) << c.secs;
    }
}

TEST(MainMenuRules, CountdownFormatsTakeOneNumberAndNothingElse)
{
    // Either %d or %i takes the number, and only the first of them: a second %d stays as text.
    EXPECT_EQ(formatWithOneInteger("New level in %d days", 3), "New level in 3 days");
    EXPECT_EQ(formatWithOneInteger("%i h", 4), "4 h");
    EXPECT_EQ(formatWithOneInteger("100%% in %d", 2), "100% in 2");
    // Conversions a downloaded or edited text must not bring: kept as text, never read.
    EXPECT_EQ(formatWithOneInteger("%s %n %d %d", 1), "%s %n 1 %d");
    EXPECT_EQ(formatWithOneInteger("no number", 5), "no number");
    EXPECT_EQ(formatWithOneInteger("ends in %", 5), "ends in %");
    const std::string longText(600, 'x');
    EXPECT_EQ(formatWithOneInteger(longText + "%d", 12), longText + "12") << "no fixed buffer cuts it";
}

TEST(MainMenuRules, TheRatePromptComesAtItsCountAndThenTenLater)
{
    // The next count is ten after the current one, not after the one that was due: 25 with 20 due
    // gives 35. Reaching the due count exactly is enough.
    EXPECT_EQ(ratePromptDue(1, 1, 25, 20), std::optional<int>(35));
    EXPECT_EQ(ratePromptDue(1, 1, 20, 20), std::optional<int>(30));
    EXPECT_EQ(ratePromptDue(1, 1, 19, 20), std::nullopt);
    EXPECT_EQ(ratePromptDue(0, 1, 25, 20), std::nullopt) << "answered once: never again";
    EXPECT_EQ(ratePromptDue(1, 0, 25, 20), std::nullopt) << "rating not offered";
    // Each value that is missing, rather than 0, also means no prompt.
    EXPECT_EQ(ratePromptDue(std::nullopt, 1, 25, 20), std::nullopt);
    EXPECT_EQ(ratePromptDue(1, std::nullopt, 25, 20), std::nullopt);
    EXPECT_EQ(ratePromptDue(1, 1, 25, std::nullopt), std::nullopt);
}
