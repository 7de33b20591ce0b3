/*
 * Checks the achievement manager against a real table: rows are loaded from a scratch database,
 * progress reports are written back, and the message and notice a report causes are captured. The
 * fixture opens the database, points the manager singleton at it and hooks both outgoing paths, a
 * notice callback and a message receiver. Since the manager and the text dictionary outlive a
 * test, the fixture empties them again afterwards. Tests then compare the returned bool, the
 * captured calls and the percentage read back by a separate query.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

using namespace Orvel;

namespace
{

// The scratch database, the manager's load and the direct queries must share this key, or the
// checks would look at another database.
constexpr int kKey = 1000;

// Listens on category 16 and keeps each message with ID 0 as an identifier and percentage pair, in
// order of arrival.
class UnlockListener : public MessageReceiver
{
public:
    UnlockListener()
        : MessageReceiver(16)
    {
    }
    bool messageRx(const Message& message) override
    {
        if (message.getID() != 0)
            return false;
        mReceived.emplace_back(message[Message_AchievementUnlocked::kPropAchievementIdentifier].asString(),
                               message[Message_AchievementUnlocked::kPropAchievementPercent].asFloat());
        // Marks the message as handled, which ends its delivery to receivers registered later.
        return true;
    }
    std::vector<std::pair<std::string, float>> mReceived;
};

struct NoticeLog
{
    std::vector<AchievementNotifyParameters> notices;
    // The pointer is untyped, so the cast must match what the manager passes. The parameters are
    // copied to keep the log independent of the caller's object.
    void _onNotice(void* parameters) { notices.push_back(*static_cast<AchievementNotifyParameters*>(parameters)); }
};

class AchievementManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDatabase.isOpen());
        TextManager::mDictionary.clear();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        // There is no space after the colon here; the notice "Unlocked: Digger" shows that the
        // manager puts one between prefix and name.
        TextManager::mDictionary[ENGLISH_NTSC]["ACHIEVEMENT_UNLOCKED_PREFIX"] = "Unlocked:";
        TextManager::mDictionary[ENGLISH_NTSC]["ACH_DIG"] = "Digger";
        // Set before the load, because the loaded imagePath is expected to start with this folder.
        mManager->mImageFolder = "/Dadez/Textures/Achievements/";
        mManager->mNotificationCallback = CreateMemberCallbackPtr(mNotices, &NoticeLog::_onNotice);
        mManager->loadAchievements(kKey, "Achievements");
    }
    void TearDown() override
    {
        // The callback refers to mNotices, a member of the fixture, while the manager lives on, so
        // it has to go before the fixture does.
        mManager->mNotificationCallback.reset();
        mManager->loadAchievements(-1, "Achievements"); // empties the list
        TextManager::mDictionary.clear();
    }

    // Reads the table rather than the manager's list, so it proves that a report was written. A
    // missing row gives -1, which can't be confused with a stored 0.
    float storedPercent(const std::string& identifier)
    {
        // The identifier is bound to the placeholder, so the quote in ACH_O'QUOTE needs no
        // escaping here.
        DatabaseIterator rows
            = DatabaseIterator::select(kKey, "PercentComplete", "Achievements", "ID = ?", "", {SQLValue(identifier)});
        return rows.next() ? rows.getFloatAtIndex(0) : -1.0f;
    }

    // Joins the table schema and the test rows into one script. The rows are deliberately not in
    // SortingGroup order, so that loading has something to sort, and the doubled quote in
    // ACH_O''QUOTE is SQL for a single one.
    static std::string schema()
    {
        return std::string(AchievementManager::kTableSchema)
            + ";INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, FacebookDescription, "
              "Image, Points, PercentComplete, SortingGroup) VALUES "
              "('ACH_DONE', 0, 'pre', 'earned', 'social', 'ach_02.png', 20, 100, 2),"
              "('ACH_DIG', 1, 'Dig', 'Dug', 'Dug it', 'ach_01.png', 10, 0, 1),"
              "('ACH_O''QUOTE', 0, '', '', '', '', 5, 0, 2),"
              "('ACH_FIRST', 0, '', '', '', '', 5, 0, 0)";
    }

    // Built before SetUp runs and destroyed after TearDown, so the database is open for both
    // loads.
    FilesTest::ScratchDatabase mDatabase{kKey, schema()};
    AchievementManager* mManager = AchievementManager::getInstancePtr();
    NoticeLog mNotices;
    UnlockListener mListener;
};

TEST_F(AchievementManagerTest, LoadsRowsInSortingGroupOrder)
{
    std::vector<std::string> order;
    for (const Achievement& achievement : mManager->mAchievements)
        order.push_back(achievement.identifier);
    // The groups are 0, 1, 2 and 2; the two rows that share group 2 are expected in the order they
    // were inserted.
    EXPECT_EQ(order, (std::vector<std::string>{"ACH_FIRST", "ACH_DIG", "ACH_DONE", "ACH_O'QUOTE"}));
    const Achievement* dig = mManager->getAchievement("ACH_DIG");
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(dig->imagePath, "/Dadez/Textures/Achievements/ach_01.png");
    EXPECT_EQ(dig->preEarnedDescription, "Dig");
    EXPECT_EQ(dig->earnedDescription, "Dug");
    EXPECT_EQ(dig->socialDescription, "Dug it");
    EXPECT_EQ(dig->points, 10);
    EXPECT_TRUE(dig->hidden);
    EXPECT_FLOAT_EQ(mManager->getAchievement("ACH_DONE")->percentComplete, 100.0f);
    // A second load replaces the first instead of appending.
    mManager->loadAchievements(kKey, "Achievements");
    EXPECT_EQ(mManager->mAchievements.size(), 4u);
    // The pointer leads into mAchievements, so one taken before a reload, like dig above, must be
    // fetched again.
    EXPECT_EQ(mManager->getAchievement("ACH_DIG"), &mManager->mAchievements[1]);
}

TEST_F(AchievementManagerTest, ProgressIsStoredAnnouncedOnceAndNoticed)
{
    // The stored value is 0, so 100 counts as a change and is written, sent and, with the last
    // argument true, shown. The 531 is handed through unchanged and must come back as the notice's
    // context.
    EXPECT_TRUE(mManager->reportAchievement("ACH_DIG", 531, 100.0f, true));
    EXPECT_FLOAT_EQ(storedPercent("ACH_DIG"), 100.0f);
    ASSERT_EQ(mListener.mReceived.size(), 1u);
    EXPECT_EQ(mListener.mReceived[0].first, "ACH_DIG");
    EXPECT_FLOAT_EQ(mListener.mReceived[0].second, 100.0f);
    ASSERT_EQ(mNotices.notices.size(), 1u);
    EXPECT_EQ(mNotices.notices[0].text, "Unlocked: Digger");
    EXPECT_FLOAT_EQ(mNotices.notices[0].duration, 3.0f);
    EXPECT_EQ(mNotices.notices[0].context, 531);

    // The same percentage again: nothing written, sent or shown.
    EXPECT_FALSE(mManager->reportAchievement("ACH_DIG", -1, 100.0f, true));
    EXPECT_EQ(mListener.mReceived.size(), 1u);
    EXPECT_EQ(mNotices.notices.size(), 1u);

    // Lower values go through too.
    EXPECT_TRUE(mManager->reportAchievement("ACH_DONE", -1, 50.0f, false));
    ASSERT_EQ(mListener.mReceived.size(), 2u);
    EXPECT_EQ(mListener.mReceived[1], std::make_pair(std::string("ACH_DONE"), 50.0f));
    EXPECT_EQ(mNotices.notices.size(), 1u); // notify false: no notice
    EXPECT_FLOAT_EQ(storedPercent("ACH_DONE"), 50.0f);

    // The two accepted reports are listed in order and the repeated one added nothing. ACH_DONE is
    // listed at 50 percent, so an entry doesn't have to be complete.
    ASSERT_EQ(mManager->mChangedAchievements.size(), 2u);
    EXPECT_EQ(mManager->mChangedAchievements[1]->identifier, "ACH_DONE");
    mManager->clearCompletedAchievementsToPublishToFacebook();
    EXPECT_TRUE(mManager->mChangedAchievements.empty());
}

TEST_F(AchievementManagerTest, UnknownIdentifiersAndOddValuesChangeNothing)
{
    EXPECT_FALSE(mManager->reportAchievement("ACH_NOPE", -1, 100.0f, true));
    // The whole text is compared as one identifier, so its quotes and OR can't widen the match to
    // ACH_DIG.
    EXPECT_FALSE(mManager->reportAchievement("ACH_DIG' OR '1'='1", -1, 100.0f, true));
    // NaN compares unequal to every number, so a plain "differs from the stored value" test would
    // let it through and store it.
    EXPECT_FALSE(mManager->reportAchievement("ACH_DIG", -1, std::nanf(""), true));
    EXPECT_TRUE(mListener.mReceived.empty());
    EXPECT_FLOAT_EQ(storedPercent("ACH_DIG"), 0.0f);
    // An identifier holding a quote is matched by value.
    EXPECT_TRUE(mManager->reportAchievement("ACH_O'QUOTE", -1, 25.0f, false));
    EXPECT_FLOAT_EQ(storedPercent("ACH_O'QUOTE"), 25.0f);
}

TEST_F(AchievementManagerTest, PlatformCatchUpAndReset)
{
    mManager->reportAchievement("ACH_DIG", -1, 40.0f, false);
    // Drops the message from the report above, so that what follows shows the catch-up alone.
    mListener.mReceived.clear();
    mManager->sendAchievementsToPlatform();
    // Achievements with progress are sent in list order, 40 for ACH_DIG and 100 for ACH_DONE; the
    // two still at 0 are left out.
    EXPECT_EQ(mListener.mReceived,
              (std::vector<std::pair<std::string, float>>{{"ACH_DIG", 40.0f}, {"ACH_DONE", 100.0f}}));
    mListener.mReceived.clear();
    // The reset writes zeros without sending a message, and afterwards the catch-up finds nothing
    // to send.
    mManager->resetAchievementProgress();
    EXPECT_TRUE(mListener.mReceived.empty());
    EXPECT_FLOAT_EQ(storedPercent("ACH_DONE"), 0.0f);
    mManager->sendAchievementsToPlatform();
    EXPECT_TRUE(mListener.mReceived.empty());
}

TEST(AchievementTable, SchemaCarriesEveryColumnUsed)
{
    FilesTest::ScratchDatabase database(kKey, AchievementManager::kTableSchema);
    ASSERT_TRUE(database.isOpen());
    // Selecting a column the table lacks gives an invalid iterator, so each name is tried by
    // itself and printed on failure.
    for (const char* column : AchievementManager::AchievementDBFieldNames)
        EXPECT_TRUE(DatabaseIterator::select(kKey, column, "Achievements").isValid()) << column;
    for (const char* column : {"RowID", "HasViewed", "Progress"})
        EXPECT_TRUE(DatabaseIterator::select(kKey, column, "Achievements").isValid()) << column;
    // Fills in the ID alone, so the schema must accept a row with its other columns left out.
    EXPECT_TRUE(DatabaseManager::insertEntry(kKey, "Achievements", "ID", SQLValues{"ACH_NEW"}));
    EXPECT_TRUE(DatabaseManager::incrementValue(kKey, "Achievements", "Progress", "ID = ?", {SQLValue("ACH_NEW")}));
}

} // namespace
