// The play screen's clock: fixed world steps per frame, the bonus clock's text, the bonus star
// limits with their blinking slot, and the under-par bonus of a finished level.
#include <gtest/gtest.h>

#include <vector>

#include "Data/GameSettings.h"
#include "App/DadezGame.h"
#include "Screens/Play/PlayClock.h"
#include "World/World.h"

using Dadez::PlayClock::takeFixedSteps;

TEST(PlayClock, FixedStepsFollowOneAndAHalfTimesTheFrameTimeAndCarryTheRemainder)
{
    struct Case
    {
        std::vector<float> frames;
        std::vector<int> steps;
    };
    const std::vector<Case> cases = {
        {{0.0f, 0.0f}, {0, 0}},                         // dt 0: no step, only the frame's head and tail
        {{1.0f / 15.0f}, {6}},                          // the longest frame the root lets through
        {{1.0f / 60.0f, 1.0f / 60.0f}, {1, 2}},         // 1.5 steps a frame: the half carries over
        {{1.0f / 30.0f, 1.0f / 30.0f, 0.0f}, {3, 3, 0}} // 30 Hz: three steps a frame
    };
    for (const Case& test : cases)
    {
        float accumulator = 0.0f;
        for (size_t i = 0; i < test.frames.size(); ++i)
        {
            EXPECT_EQ(takeFixedSteps(accumulator, test.frames[i]), test.steps[i]) << "frame " << i;
            EXPECT_GE(accumulator, 0.0f);
            EXPECT_LT(accumulator, 1.0f / 60.0f);
        }
    }
}

TEST(PlayClock, ALongFrameIsCutToSixStepsByTheGameRoot)
{
    // The root limits dt to 1/15 s before the screens see it; a one-second hitch is six steps.
    const float dt = std::min(1.0f, Dadez::DadezGame::kLongestFrame);
    float accumulator = 0.0f;
    EXPECT_EQ(takeFixedSteps(accumulator, dt), 6);
}

TEST(PlayClock, PlayTimeReadsMinutesAndTwoDigitSeconds)
{
    const std::vector<std::pair<float, const char*>> table
        = {{0.0f, "0:00"},     {5.0f, "0:05"},       {9.99f, "0:09"},       {59.9f, "0:59"},
           {60.0f, "1:00"},    {61.5f, "1:01"},      {600.0f, "10:00"},     {3599.0f, "59:59"},
           {3600.0f, "60:00"}, {59999.0f, "999:59"}, {60000.0f, "1000:00"}, {-3.0f, "0:00"}};
    for (const auto& [seconds, text] : table)
        EXPECT_EQ(Dadez::PlayClock::formatPlayTime(seconds), text) << seconds;
}

TEST(PlayClock, BonusStarsFromTimeAndTheSlotThatBlinksBeforeEachLimit)
{
    // A bonus level asking 60 s: three stars up to 60 s, two up to 90 s, one up to 120 s.
    const std::vector<std::tuple<int, int, int>> table = {
        // seconds, stars, blinking slot
        {0, 3, -1}, {56, 3, -1}, {57, 3, -1}, {58, 3, 2},  {60, 3, 2},  {61, 2, -1},
        {88, 2, 1}, {90, 2, 1},  {91, 1, -1}, {118, 1, 0}, {120, 1, 0}, {121, 0, -1},
    };
    for (const auto& [seconds, stars, slot] : table)
    {
        EXPECT_EQ(Dadez::World::getBonusNumStarSuccesses(seconds, 60), stars) << seconds;
        EXPECT_EQ(Dadez::PlayClock::bonusBlinkingSlot(seconds, 60), slot) << seconds;
    }
    // The blink runs between half and full opacity.
    for (float t = 57.0f; t < 60.0f; t += 0.05f)
    {
        const float opacity = Dadez::PlayClock::bonusBlinkOpacity(t, 60);
        EXPECT_GE(opacity, 0.5f - 1e-5f);
        EXPECT_LE(opacity, 1.0f + 1e-5f);
    }
}

TEST(PlayClock, ANormalLevelScoresTheSecondsUnderParUpToTen)
{
    const std::vector<std::tuple<int, float, int>> table = {// par, play time, under-par seconds
                                                            {30, 25.0f, 5},
                                                            {30, 10.0f, 10},
                                                            {30, 30.0f, 0},
                                                            {30, 40.5f, -10},
                                                            {0, 12.0f, -12}};
    for (const auto& [par, played, bonus] : table)
        EXPECT_EQ(Dadez::PlayClock::bonusTimeUnderPar(par, played), bonus) << par << " " << played;
    // The time part of the score follows the same seconds, never below zero.
    EXPECT_GT(Dadez::GameSettings::calculateScores(25, 30, 0, 0).time, 0);
    EXPECT_EQ(Dadez::GameSettings::calculateScores(40, 30, 0, 0).time, 0);
    EXPECT_EQ(Dadez::GameSettings::calculateScores(10, 30, 2, 0).time,
              2 * Dadez::GameSettings::calculateScores(25, 30, 2, 0).time);
}
