// The main menu's rules that need no screen: page positions and the one-page swipe, drag limits,
// the logo's shrink as the pages scroll away, the daily-visit streak decision, the level-change
// countdown text and the rate prompt's rule. The screen and the tests share them.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace Dadez::MainMenuRules
{

// Pages lie 0.7 screen widths apart, the first at 0.35 W.
constexpr float kPageSpacing = 0.7f;
constexpr float kFirstPageX = 0.35f;
// A swipe dragged this far past the neighbour page settles on the neighbour.
constexpr float kSwipeOvershoot = 0.175f;
constexpr float kSnapSeconds = 0.425f;

float pageX(int index, float screenWidth);
// True when a drag from page `snapped` has reached page `current` (one page away) and gone on past
// it by more than kSwipeOvershoot of a page: the menu then settles on `current`.
bool swipePassedNeighbour(int current, int snapped, float fractionalPage);
// True when the camera x lies on or beyond the drag limits for `pages` pages.
bool cameraBeyondDragLimits(float cameraX, float screenWidth, int pages);

struct LogoPose
{
    float scaleFactor = 1.0f; // times the logo's fitted scale
    float rotation = 0.0f;    // degrees
};
// dx = camera x minus the logo's x.
LogoPose logoPose(float dx, float screenWidth);

// ---- Daily visits -------------------------------------------------------------------------------
enum class VisitStep
{
    Nothing,
    Update, // one more day in the streak
    SetUp,  // the streak starts again at 1
};
struct VisitDecision
{
    VisitStep step = VisitStep::Nothing;
    std::string stored; // the text to store: date ":" day
};
// count and stored: the 'DailyDose' row; date "MM/DD/YY" and day "DDD" of today.
VisitDecision decideDailyVisit(int count, const std::string& stored, const std::string& date, const std::string& day);

// The clock the daily visits read; tests set their own.
using Clock = std::function<std::time_t()>;
void setClock(Clock clock);
std::time_t now();
// Local date as "MM/DD/YY" and day of the year as "DDD" of a time.
std::string dateText(std::time_t when);
std::string dayOfYearText(std::time_t when);

// ---- Level-change countdown ---------------------------------------------------------------------
struct Countdown
{
    std::string key; // text key of the format (or of the whole text)
    int count = 0;   // filled into the format's one integer conversion
    bool plainText = false;
};
Countdown levelChangeCountdown(int secondsLeft, bool played, int storyline);
// Fills the one integer conversion ("%d" or "%i") of a format with n without printf: "%%" gives
// "%", any other conversion (or a second one) is logged and kept as it stands.
std::string formatWithOneInteger(const std::string& format, int n);

// ---- Rate prompt --------------------------------------------------------------------------------
constexpr int kCompletionRatePromptIncrement = 10;
// The new 'RateMePromptNumToPrompt' value when the prompt is due, else nothing. Any missing row
// means no prompt.
std::optional<int> ratePromptDue(std::optional<long long> eligible, std::optional<long long> available,
                                 int levelsFinished, std::optional<long long> numToPrompt);

} // namespace Dadez::MainMenuRules
