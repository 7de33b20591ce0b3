/*
 * Pure calculations for the menu: each takes plain numbers or texts and returns a result, leaving
 * the caller to move cameras, store rows or look up text. The one piece of shared state is the
 * replaceable clock behind now(). For daily visits the caller turns one time into a date text and
 * a day text, and decideDailyVisit compares these with the stored text and returns both the step
 * to take and the new text to store. For the countdown, a text key and count come first and the
 * looked-up format is filled afterwards.
 */
#include "Screens/Menus/MainMenu/MainMenuRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Utilities/Logger.h"

namespace Dadez::MainMenuRules
{

namespace
{
constexpr const char* kTag = "MainMenu";
constexpr float kPi = 3.14159265358979f;

// The clock lives inside the function, so it is built on first use and is ready even if called
// during static initialisation.
Clock& clock()
{
    static Clock current = [] { return std::time(nullptr); };
    return current;
}

std::string formatTime(std::time_t when, const char* format)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    // strftime returns 0 when the text does not fit, which gives an empty string here.
    const size_t length = std::strftime(text, sizeof(text), format, &local);
    return std::string(text, length);
}

// Decimal value of a text after its leading zeros; nothing when it is not a number.
std::optional<int> readNumber(const std::string& text)
{
    // Day texts come zero-padded: "065" reads as 65 and "000" as 0. The limit of six digits keeps
    // atoi within int range.
    const size_t first = text.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? std::string("0") : text.substr(first);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoi(digits.c_str());
}

std::string stripZeros(const std::string& text)
{
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Month, day and two-digit year of "MM/DD/YY".
std::optional<std::vector<int>> readDate(const std::string& text)
{
    std::vector<int> parts;
    size_t start = 0;
    for (int i = 0; i < 3; ++i)
    {
        const size_t slash = text.find('/', start);
        // A slash must follow the first two parts and must not follow the third, so both "12/31"
        // and "12/31/24/1" are refused.
        if ((slash == std::string::npos) != (i == 2))
            return std::nullopt;
        const auto number
            = readNumber(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (!number)
            return std::nullopt;
        parts.push_back(*number);
        start = slash + 1;
    }
    return parts;
}
} // namespace

float pageX(int index, float screenWidth)
{
    // On a screen 1000 wide, pages 0, 1 and 2 lie at 350, 1050 and 1750.
    return kFirstPageX * screenWidth + kPageSpacing * screenWidth * static_cast<float>(index);
}

bool swipePassedNeighbour(int current, int snapped, float fractionalPage)
{
    // Going from page 1 to page 2, d is 1 and the position must exceed 2.175; going back to page
    // 0, it must fall below -0.175.
    const int d = current - snapped;
    return (d == -1 && fractionalPage < static_cast<float>(current) - kSwipeOvershoot)
        || (d == 1 && fractionalPage > static_cast<float>(current) + kSwipeOvershoot);
}

bool cameraBeyondDragLimits(float cameraX, float screenWidth, int pages)
{
    const float left = -0.5f * screenWidth;
    // With width 1000 and 3 pages this is 150 + 2100 = 2250, half a screen past the last page at
    // 1750.
    const float right = 0.15f * screenWidth + kPageSpacing * screenWidth * static_cast<float>(pages);
    return cameraX <= left || cameraX >= right;
}

LogoPose logoPose(float dx, float screenWidth)
{
    LogoPose pose;
    if (dx <= 0.0f)
        return pose;
    // The logo keeps its full size until dx is 0.3 of the width and reaches its smallest at 0.8.
    // At 0.55, a is 0.5 and s about 0.71, giving a scale of about 0.74 and a turn of about -5.9
    // degrees.
    const float a = (dx - 0.3f * screenWidth) / (0.5f * screenWidth);
    const float s = a <= 0.0f ? 1.0f : (a >= 1.0f ? 0.0f : std::cos(a * kPi / 2.0f));
    pose.scaleFactor = 0.1f + 0.9f * s;
    pose.rotation = -20.0f * (1.0f - s);
    return pose;
}

VisitDecision decideDailyVisit(int count, const std::string& stored, const std::string& date, const std::string& day)
{
    VisitDecision decision;
    decision.stored = date + ":" + day;
    // From a count of 3 on, the stored text is not looked at and the day keeps its leading zeros;
    // readNumber accepts both forms later.
    if (count >= 3)
    {
        decision.step = VisitStep::Update;
        return decision;
    }
    if (stored.empty())
    {
        decision.step = VisitStep::SetUp;
        return decision;
    }
    const size_t colon = stored.find(':');
    const auto storedDay = colon == std::string::npos ? std::nullopt : readNumber(stored.substr(colon + 1));
    const auto today = readNumber(day);
    decision.stored = date + ":" + stripZeros(day);
    if (!storedDay || !today)
    {
        // Not of the form date ":" day: only outside hands write that; the streak starts again.
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Daily visit text [%s] is not a date and a day\n",
                              stored.c_str());
        decision.step = VisitStep::SetUp;
        return decision;
    }
    const int p = *today - *storedDay;
    if (p == 1)
        decision.step = VisitStep::Update;
    else if (p > 1)
        decision.step = VisitStep::SetUp;
    else if (p == 0)
        decision.step = VisitStep::Nothing;
    else
    {
        // The day number went down, which continues the streak only from 31 December to 1 January.
        // The remainder by 100 lets year 99 be followed by 00.
        const auto last = readDate(stored.substr(0, colon));
        const auto now = readDate(date);
        const bool newYearsDay = last && now && (*last)[0] == 12 && (*last)[1] == 31 && (*now)[0] == 1 && (*now)[1] == 1
            && ((*last)[2] + 1) % 100 == (*now)[2];
        decision.step = newYearsDay ? VisitStep::Update : VisitStep::SetUp;
    }
    return decision;
}

void setClock(Clock newClock)
{
    clock() = newClock ? std::move(newClock) : Clock([] { return std::time(nullptr); });
}

std::time_t now()
{
    return clock()();
}

std::string dateText(std::time_t when)
{
    return formatTime(when, "%m/%d/%y");
}

std::string dayOfYearText(std::time_t when)
{
    return formatTime(when, "%j");
}

Countdown levelChangeCountdown(int secondsLeft, bool played, int storyline)
{
    const int secs = std::clamp(secondsLeft, 0, 604800);
    Countdown countdown;
    // From 12 hours up the time is shown in days, rounded up: 43200 seconds gives 1 day and 100000
    // gives 2. Below that it is hours, also rounded up, so 3601 seconds gives 2.
    if (secs >= 43200)
    {
        countdown.count = (secs + 86399) / 86400;
        const bool one = countdown.count == 1;
        countdown.key = played ? (one ? "NEW_LEVEL_IN_DAY" : "NEW_LEVEL_IN_DAYS")
                               : (one ? "DAY_LEFT_TO_PLAY" : "DAYS_LEFT_TO_PLAY");
    }
    else
    {
        countdown.count = (secs + 3599) / 3600;
        const bool one = countdown.count == 1;
        countdown.key = played ? (one ? "NEW_LEVEL_IN_HOUR" : "NEW_LEVEL_IN_HOURS")
                               : (one ? "HOUR_LEFT_TO_PLAY" : "HOURS_LEFT_TO_PLAY");
    }
    // Whole days are compared, so this starts at 432000 seconds, five full days. It replaces the
    // key chosen above, and plainText tells the caller that there is no number to fill in.
    if (!played && secs / 86400 > 4)
    {
        countdown.key = storyline != 0 ? "NEW_LEVEL" : "NEW_FEATURED_LEVEL";
        countdown.plainText = true;
    }
    return countdown;
}

std::string formatWithOneInteger(const std::string& format, int n)
{
    std::string text;
    text.reserve(format.size() + 8);
    bool filled = false;
    bool strange = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%' || i + 1 >= format.size())
        {
            strange = strange || format[i] == '%';
            text += format[i];
            continue;
        }
        const char next = format[i + 1];
        if (next == '%')
        {
            text += '%';
            ++i;
        }
        else if ((next == 'd' || next == 'i') && !filled)
        {
            text += std::to_string(n);
            filled = true;
            ++i;
        }
        else
        {
            strange = true;
            // Only the percent sign is copied; the next round copies the character after it, so
            // "%s" comes out unchanged.
            text += '%';
        }
    }
    if (strange)
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN,
                              "Countdown text [%s] holds more than its one number; kept as text\n", format.c_str());
    return text;
}

std::optional<int> ratePromptDue(std::optional<long long> eligible, std::optional<long long> available,
                                 int levelsFinished, std::optional<long long> numToPrompt)
{
    if (!eligible || !available || *eligible == 0 || *available == 0 || !numToPrompt)
        return std::nullopt;
    if (levelsFinished < *numToPrompt)
        return std::nullopt;
    // Counted from the levels finished, not from the old threshold: with a threshold of 10 and 12
    // finished, the next is 22.
    return levelsFinished + kCompletionRatePromptIncrement;
}

} // namespace Dadez::MainMenuRules
