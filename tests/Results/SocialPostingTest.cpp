// The results screen's social posts against a scripted shell: a level's first collectible, first
// three-star rating and completed achievements go out one per confirmation, last queued first;
// nothing is queued unless the player allows posting; a missing connection drops the queue; on
// level-of-the-week results the permission reply leaves the share button alone.
#include <gtest/gtest.h>

#include <vector>

#include "Data/GameSettings.h"
#include "Data/PlayerDatabaseFixture.h"
#include "Flow/MessageID.h"
#include "Screens/Results/ResultsSocialPosting.h"
#include "Utilities/AchievementManager.h"

namespace
{

// Answers the posting flow's requests as a phone would, and records what was sent.
class ScriptedShell : public Orvel::MessageReceiver
{
public:
    explicit ScriptedShell(Dadez::ResultsSocialPosting& posting)
        : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
        , mPosting(posting)
    {
    }

    // Each reply is delivered before this returns, so the poster's next request arrives as a
    // nested call and the whole exchange is over when afterResults or onEnter returns. That is why
    // the tests can check the outcome at once, without pumping messages.
    bool messageRx(const Orvel::Message& message) override
    {
        using namespace Dadez;
        switch (message.getID())
        {
        case MID_RequestConnectionStatus:
            answer(MID_NotifyConnectionStatus, "IsConnected", mConnected);
            break;
        case MID_RequestFacebookLogin:
            answer(MID_NotifyFacebookLoggedIn, "isLoggedIn", mLoggedIn);
            break;
        case MID_RequestHasFacebookPublishPermissions:
            answer(MID_NotifyHasFacebookPublishPermissions, "hasPublishPermissions", mPermission);
            break;
        case MID_RequestFacebookPublishAction:
            // Recorded before the answer, since answering can start the next post inside this same
            // call; recording afterwards would list nested posts in reverse.
            mPosts.push_back(message["ActionType"].asString() + ":" + message["ObjectId"].asString());
            answer(MID_NotifyFacebookActionPublished, nullptr, 0);
            break;
        default:
            break;
        }
        return false;
    }

    // Hands the reply straight to the poster instead of sending it out as a broadcast. A null key
    // leaves the reply without a value, as for the published confirmation.
    void answer(int id, const char* key, int value)
    {
        Orvel::Message reply(Orvel::kMessageCategoryGame, id);
        if (key != nullptr)
            reply.setValueForKey(key, Orvel::Property(value));
        mPosting.messageRx(reply);
    }

    Dadez::ResultsSocialPosting& mPosting;
    // The defaults let posts through; a test turns off one condition at a time, with 0 for no and
    // 1 for yes.
    int mConnected = 1;
    int mLoggedIn = 1;
    int mPermission = 1;
    std::vector<std::string> mPosts;
};

class SocialPosting : public PlayerDatabaseFixture
{
protected:
    void TearDown() override
    {
        // The manager is a singleton and outlives the test, so achievements left waiting here
        // would reach the next one.
        Orvel::AchievementManager::getInstancePtr()->clearCompletedAchievementsToPublishToFacebook();
        PlayerDatabaseFixture::TearDown();
    }

    static Dadez::ResultsSocialPosting::LevelResults firstEverResults()
    {
        Dadez::ResultsSocialPosting::LevelResults results;
        results.firstCollectible = true;
        results.collectibleId = "SHELL";
        results.firstThreeStar = true;
        results.stars = 3;
        results.levelName = "first_dig";
        return results;
    }

    Dadez::ResultsSocialPosting mPosting;
    // Declared after mPosting because it holds a reference to it: built second, destroyed first.
    ScriptedShell mShell{mPosting};
};

} // namespace

TEST_F(SocialPosting, ALevelsFirstsAndAchievementsGoOutOnePerConfirmationLastQueuedFirst)
{
    Dadez::GameSettings::setAllowFacebookPublishing(1);
    // Sized once, before the loop, because the manager is given the addresses of the elements;
    // growing the vector later could move them.
    std::vector<Orvel::Achievement> completed(3);
    for (int i = 0; i < 3; ++i)
    {
        completed[i].identifier = "ACH_" + std::to_string(i);
        completed[i].percentComplete = 100.0f;
        Orvel::AchievementManager::getInstancePtr()->mChangedAchievements.push_back(&completed[i]);
    }
    mPosting.afterResults("pack_one", 0, firstEverResults());
    // Queued in the order collectible, three-star, ACH_0, ACH_1, ACH_2 and sent from the back, so
    // ACH_2 leads and the collectible comes last.
    EXPECT_EQ(mShell.mPosts,
              (std::vector<std::string>{"earn:ACH_2", "earn:ACH_1", "earn:ACH_0", "tri_star:first_dig",
                                        "find:HEADER_SHELL"}));
    EXPECT_TRUE(Orvel::AchievementManager::getInstancePtr()->mChangedAchievements.empty());
    EXPECT_TRUE(mPosting.queue().empty());

    // The same level three-starred again is no first: nothing more goes out.
    mShell.mPosts.clear();
    Dadez::ResultsSocialPosting::LevelResults again = firstEverResults();
    again.firstThreeStar = false;
    again.firstCollectible = false;
    mPosting.afterResults("pack_one", 0, again);
    EXPECT_TRUE(mShell.mPosts.empty());
}

TEST_F(SocialPosting, NothingIsQueuedWithoutThePlayersConsentAndNoConnectionDropsTheQueue)
{
    // The setting reads -1 until something sets it. The first call below relies on that, since
    // posts are queued once it is 1.
    ASSERT_EQ(Dadez::GameSettings::getAllowFacebookPublishing(), -1);
    mPosting.afterResults("pack_one", 0, firstEverResults());
    EXPECT_TRUE(mShell.mPosts.empty());
    EXPECT_TRUE(mPosting.queue().empty());

    Dadez::GameSettings::setAllowFacebookPublishing(1);
    mShell.mConnected = 0;
    mPosting.afterResults("pack_one", 0, firstEverResults());
    EXPECT_TRUE(mShell.mPosts.empty());
    EXPECT_TRUE(mPosting.queue().empty()) << "queued posts are dropped without a connection";

    // Not logged in: the flow stops and the share button stays.
    mShell.mConnected = 1;
    mShell.mLoggedIn = 0;
    mPosting.afterResults("pack_one", 0, firstEverResults());
    EXPECT_TRUE(mShell.mPosts.empty());
    // These are the collectible and three-star posts of this call alone: had the run without a
    // connection kept its two, there would be four.
    EXPECT_EQ(mPosting.queue().size(), 2u) << "waiting for a login";
}

TEST_F(SocialPosting, TheShareButtonFollowsThePermissionReplyExceptOnLevelOfTheWeekResults)
{
    std::vector<bool> shown;
    mPosting.mShowShareButton = [&](bool show) { shown.push_back(show); };
    Dadez::GameSettings::setAllowFacebookPublishing(1);
    mShell.mPermission = 0;
    mPosting.onEnter();
    EXPECT_EQ(shown, std::vector<bool>{true}) << "no permission: the share button shows";
    mShell.mPermission = 1;
    mPosting.onEnter();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));

    mPosting.mLevelOfTheWeek = true;
    mShell.mPermission = 0;
    mPosting.onEnter();
    // A reply without permission added a true entry in the first round; here the same reply leaves
    // the list at its two entries.
    EXPECT_EQ(shown.size(), 2u) << "level-of-the-week results leave the button as it is";
}
