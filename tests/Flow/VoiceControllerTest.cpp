// Voice-line choice: the event thresholds drawn from each kind's range, recent lines avoided, the
// location fallback of failure lines, and a range that runs backwards.
#include <gtest/gtest.h>

#include <vector>

#include "Data/GameSettings.h"
#include "Flow/VoiceController.h"
#include "IO/FilesTestSupport.h"

using namespace DadezConstants;
using Dadez::VoiceController;

namespace
{

const char* const kSchema = R"(
CREATE TABLE VoiceInfo (ID INTEGER PRIMARY KEY, Filename TEXT NOT NULL, Character TEXT DEFAULT '',
  LineType TEXT DEFAULT '', Location TEXT, Animation TEXT, NextLine TEXT, IsReply INTEGER DEFAULT 0,
  AppearFromPack INTEGER DEFAULT 0, NextLineDelay REAL DEFAULT 0);
INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location) VALUES
  (1, 'fail_a', 'Halvard', 'LevelFail', NULL),
  (2, 'fail_b', 'Brenck', 'LevelFail', NULL),
  (3, 'fail_cold', 'Halvard', 'LevelFail', 'cold_ooze'),
  (4, 'intro_a', 'Halvard', 'LevelIntro', NULL),
  (5, 'reply', 'Brenck', 'LevelIntro', NULL),
  (6, 'late', 'Brenck', 'IdleBark', NULL);
UPDATE VoiceInfo SET IsReply = 1 WHERE ID = 5;
UPDATE VoiceInfo SET AppearFromPack = 3 WHERE ID = 6;
)";

// The random numbers the controller draws, in order; 0 once they run out.
std::vector<int> gRandom;
// Has to go back to 0 whenever gRandom is refilled, or the new script would be read from the
// middle.
size_t gNextRandom = 0;
// The controller is handed this function's address, so the script sits in file-level variables,
// where a free function can reach it.
int scriptedRandom()
{
    return gNextRandom < gRandom.size() ? gRandom[gNextRandom++] : 0;
}

class VoiceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that did not open.
        ASSERT_TRUE(mDatabase.isOpen());
        gRandom.clear();
        gNextRandom = 0;
        mVoices.mRandom = &scriptedRandom;
        mSavedPack = Dadez::GameSettings::currentLevelPackIndex;
        Dadez::GameSettings::currentLevelPackIndex = 0;
    }
    void TearDown() override { Dadez::GameSettings::currentLevelPackIndex = mSavedPack; }

    // Declared before mVoices, so the database is built before the controller and destroyed after
    // it.
    FilesTest::ScratchDatabase mDatabase{1000, kSchema};
    VoiceController mVoices;
    int mSavedPack = 0;
};

} // namespace

TEST_F(VoiceControllerTest, AFirstEventSpeaksThenTheThresholdFromTheRangeHolds)
{
    // The range includes both ends, 4 to 8, so a draw r gives the threshold 4 + r % 5.
    mVoices.setEventThresholdRange(LevelFail, 4, 8);
    // Each spoken event draws a threshold first and a line second: 2 gives threshold 6 and 0 picks
    // the line, then 7 gives 4 + 2 = 6 again and 1 picks the next line.
    gRandom = {2, 0, 7, 1};
    EXPECT_TRUE(mVoices.notifyEvent(LevelFail, "unknown_failure", false, true, 0.0f)) << "initial threshold 1";
    EXPECT_EQ(mVoices.threshold(LevelFail), 4 + 2 % 5);
    EXPECT_EQ(mVoices.eventCounter(LevelFail), 0);
    // The counter starts at 0 after the first line, so losses one to five stay below the threshold
    // of 6 and the sixth reaches it.
    for (int loss = 1; loss < 6; ++loss)
        EXPECT_FALSE(mVoices.notifyEvent(LevelFail, "unknown_failure", false, true, 0.0f)) << loss;
    EXPECT_TRUE(mVoices.notifyEvent(LevelFail, "unknown_failure", false, true, 0.0f)) << "the sixth loss";
    EXPECT_EQ(mVoices.threshold(LevelFail), 4 + 7 % 5);
    // The counter was reset by the line just spoken, so only the forced flag can make this event
    // speak.
    EXPECT_TRUE(mVoices.notifyEvent(LevelFail, "unknown_failure", true, true, 0.0f)) << "forced";
}

TEST_F(VoiceControllerTest, RecentLinesAreAvoidedWhileAnotherIsLeft)
{
    // Picks: row 0, then row 0 again (recent) and row 1, then both recent: the last of ten is taken.
    gRandom = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Every call also spends one number on its threshold. The three calls use 2, 3 and 11 numbers,
    // which is exactly the sixteen in the script.
    ASSERT_TRUE(mVoices.notifyEvent(LevelFail, "", true, false, 0.0f));
    EXPECT_EQ(mVoices.recentLines(LevelFail).getRecent(0), 1);
    ASSERT_TRUE(mVoices.notifyEvent(LevelFail, "", true, false, 0.0f));
    EXPECT_EQ(mVoices.recentLines(LevelFail).getRecent(0), 2);
    EXPECT_EQ(mVoices.currentCharacter(), "Brenck");
    ASSERT_TRUE(mVoices.notifyEvent(LevelFail, "", true, false, 0.0f));
    EXPECT_EQ(mVoices.recentLines(LevelFail).getRecent(0), 1);
}

TEST_F(VoiceControllerTest, FailureLinesAdmitLinesWithoutALocation)
{
    // The line field is compared only when spoken is true; the 0 in the silent cases is a filler.
    struct Case
    {
        VoiceInfo_LocationTypes kind;
        const char* location;
        bool anyLocation;
        bool spoken;
        int line;
    } cases[] = {
        {LevelFail, "cold_ooze", false, true, 1},  // three candidates: its own line and the two without
        {LevelFail, "hot_ooze", false, true, 1},   // null-location failure lines are candidates at once
        {LevelIntro, "hot_ooze", false, false, 0}, // other kinds need their location ...
        {LevelIntro, "hot_ooze", true, true, 4},   // ... unless any location may do
        {LevelIntro, "", false, true, 4},          // a reply line is never chosen by an event
        {IdleBark, "", false, false, 0},           // the only bark appears from pack 3
        {Vexler_Interrupted, "", false, false, 0},
    };
    for (const Case& c : cases)
    {
        VoiceController voices;
        voices.mRandom = &scriptedRandom;
        gRandom.assign(20, 0);
        gNextRandom = 0;
        EXPECT_EQ(voices.notifyEvent(c.kind, c.location, true, c.anyLocation, 0.0f), c.spoken) << c.location;
        EXPECT_EQ(voices.eventCounter(c.kind), 0) << "the counter resets whether or not a line is found";
        if (c.spoken)
        {
            EXPECT_EQ(voices.recentLines(c.kind).getRecent(0), c.line) << c.location;
        }
    }
}

TEST_F(VoiceControllerTest, ARangeThatRunsBackwardsIsLoggedAndTakenAsItsMinimum)
{
    testing::internal::CaptureStderr();
    // The minimum 5 is above the maximum 2. Standard error is captured only around this call, so
    // the log holds nothing from later steps.
    mVoices.setEventThresholdRange(LevelWin, 5, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("range 5..2 runs backwards"), std::string::npos) << log;
    gRandom = {123456};
    // The table has no LevelWin line, so the result is not checked; the event is forced only to
    // make the controller draw a new threshold, which must be 5 whatever number comes up.
    mVoices.notifyEvent(LevelWin, "", true, false, 0.0f);
    EXPECT_EQ(mVoices.threshold(LevelWin), 5);
}

TEST_F(VoiceControllerTest, StoppingDropsThePendingFollowUp)
{
    mVoices.stopVoices();
    EXPECT_EQ(mVoices.pendingFollowUpTime(), 0.0f);
    EXPECT_FALSE(mVoices.voiceIsPlaying());
    // Updating and cleaning up right after a stop, with nothing playing, must not bring a sound
    // back.
    mVoices.update(0.5f);
    mVoices.cleanupSounds();
    EXPECT_FALSE(static_cast<bool>(mVoices.currentSound()));
}
