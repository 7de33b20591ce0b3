/*
 * Checks what the logger writes to stderr and how the ring buffer keeps its newest values. A log
 * entry is the bracketed name, the severity and the formatted text, and it appears when the
 * severity reaches a process-wide minimum, which the fixture saves and restores. The ring buffer
 * test looks at the raw storage as well as the view by age.
 */
#include <gtest/gtest.h>

#include <string>

#include "Utilities/Logger.h"
#include "Utilities/RingBuffer.h"

using Orvel::Logger;

namespace
{

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override { mSavedMinimum = Logger::mMinimalSeverityToLog; }
    void TearDown() override { Logger::mMinimalSeverityToLog = mSavedMinimum; }
    int32_t mSavedMinimum = 0;
};

} // namespace

TEST_F(LoggerTest, LineFormatAndSeverityFilter)
{
    // INFO appears at minimum 2 and is dropped at 3, so a severity equal to the minimum is still
    // logged. PROFILE stays silent even at 0.
    struct Case
    {
        int32_t minimum;
        Logger::Severity severity;
        const char* expected;
    } cases[] = {
        {5, Logger::LS_FATAL, "[Orvel] FATAL:value 7\n"},
        {5, Logger::LS_ERROR, ""},
        {0, Logger::LS_PROFILE, ""},
        {0, Logger::LS_VERBOSE, "[Orvel] VERBOSE:value 7\n"},
        {0, Logger::LS_DEBUG, "[Orvel] DEBUG:value 7\n"},
        {2, Logger::LS_INFO, "[Orvel] INFO:value 7\n"},
        {2, Logger::LS_WARN, "[Orvel] WARN:value 7\n"},
        {2, Logger::LS_ERROR, "[Orvel] ERROR:value 7\n"},
        {3, Logger::LS_INFO, ""},
    };
    for (const auto& c : cases)
    {
        Logger::mMinimalSeverityToLog = c.minimum;
        testing::internal::CaptureStderr();
        Logger::printf("Orvel", c.severity, "value %d\n", 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected)
            << "minimum " << c.minimum << ", severity " << c.severity;
    }
}

TEST_F(LoggerTest, TextWithoutLineEndIsContinuedByTheNextPrefix)
{
    Logger::mMinimalSeverityToLog = 0;
    // Long enough to show up a small fixed-size formatting buffer, which would cut the text.
    const std::string longText(2000, 'x');
    testing::internal::CaptureStderr();
    Logger::printf("Orvel", Logger::LS_VERBOSE, "BroadcastManager::_removeReceiver( %p )...", nullptr);
    Logger::printf("Orvel IO", Logger::LS_VERBOSE, "found.  new count %d\n", 3);
    Logger::printf("KQJ", Logger::LS_INFO, "%s\n", longText.c_str());
    const std::string output = testing::internal::GetCapturedStderr();
    char pointerText[32];
    // C libraries print a null %p differently, so the expected text is made with the same
    // conversion.
    std::snprintf(pointerText, sizeof pointerText, "%p", nullptr);
    EXPECT_EQ(output,
              std::string("[Orvel] VERBOSE:BroadcastManager::_removeReceiver( ") + pointerText
                  + " )...[Orvel IO] VERBOSE:found.  new count 3\n[KQJ] INFO:" + longText + "\n");
}

#ifndef NDEBUG
// Assertions are compiled out when NDEBUG is defined, so this test exists in debug builds alone.
TEST(LoggerDeathTest, UnknownSeverityIsAnAssertion)
{
    EXPECT_DEATH(Logger::printf("Orvel", static_cast<Logger::Severity>(7), "x\n"), "Unknown severity");
}
#endif

TEST(RingBuffer, KeepsTheMostRecentValues)
{
    Orvel::RingBuffer<int> ring;
    ring.setCapacity(3);
    for (int value : {1, 2, 3, 4})
        ring.push(value);
    // The position moves before each write: 1 goes to slot 1, 2 to slot 2, 3 wraps to slot 0 and 4
    // overwrites the 1 in slot 1. The count stops at the capacity.
    EXPECT_EQ(ring.mItems, (std::vector<int>{3, 4, 2}));
    EXPECT_EQ(ring.mPosition, 1);
    EXPECT_EQ(ring.mCount, 3);
    EXPECT_EQ(ring.getRecent(0), 4);
    // Counts back from the newest with wrapping, from slot 1 over 0 to 2.
    EXPECT_EQ(ring.getRecent(2), 2);
    EXPECT_TRUE(ring.contains(3));
    EXPECT_FALSE(ring.contains(1));

    Orvel::RingBuffer<int> single;
    single.setCapacity(1);
    single.push(9);
    // With one slot the advance wraps onto itself.
    EXPECT_EQ(single.mPosition, 0);
    EXPECT_EQ(single.mItems[0], 9);
}
