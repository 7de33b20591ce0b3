// The results screen's posts to the social network: after a level, when the player allows it, a
// first collectible found, a first three-star rating and every achievement completed since the last
// post go out one per confirmation; the share button logs in and asks for permission. The network
// work is the shell's: this is a small state machine over category-16 messages, held by the results
// screen and fed its messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class ResultsSocialPosting
{
public:
    static constexpr int kPromptDialogueId = 19;
    static constexpr int kNetworkErrorDialogueId = 6;
    static constexpr int kErrorSoundGroup = 11;

    // What the results of one level offer to post.
    struct LevelResults
    {
        bool firstCollectible = false;
        std::string collectibleId;
        bool firstThreeStar = false;
        int stars = 0;
        std::string levelName;
    };

    // Shows or hides the share button (175); set by the results screen.
    std::function<void(bool)> mShowShareButton;
    // True on level-of-the-week results (the permission reply leaves the button alone).
    bool mLevelOfTheWeek = false;

    // On entering the results screen: asks whether posting is permitted.
    void onEnter();
    // At the end of every results update: the likes request, then the posts are queued.
    void afterResults(const std::string& packSocialName, int levelIndex, const LevelResults& results);
    // The share button.
    void doLogin();
    // Queues the current results' posts (only when the player allows posting) and starts the flow.
    void publishLevelResults(const LevelResults& results);
    // Sends the last queued post.
    void publishNextAction();
    // The results screen's messages; true when handled.
    bool messageRx(const Orvel::Message& message);

    const std::vector<Orvel::PropertyList>& queue() const { return mQueue; }

private:
    static Orvel::PropertyList _post(const char* action, const char* object, const std::string& id);

    std::vector<Orvel::PropertyList> mQueue;
    LevelResults mLastResults;
    bool mForceLogin = false;
    bool mAskPermissionOnReply = false;
    bool mPublishOnPermission = false;
    bool mAwaitingConnection = false;
};

} // namespace Dadez
