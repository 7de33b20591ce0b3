/*
 * Queues posts about a finished level and drives them out through platform messages and their
 * replies. The usual path is connection status, login, permission check, then one post per
 * published confirmation. Flags set before a request decide what its reply does, so they must be
 * set before the message is sent. The share button enters the same path with a forced login and
 * without starting the queue.
 */
#include "Screens/Results/ResultsSocialPosting.h"

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

namespace
{
constexpr const char* kTag = "Screen_ResultsPortal";

// A missing key reads as 0, so a reply without its flag counts as a refusal: not connected, not
// logged in, no permission.
int intOf(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr ? value->asInt() : 0;
}

bool allowed()
{
    return GameSettings::getAllowFacebookPublishing() == 1;
}
} // namespace

// The locale is taken when the post is built, so a later language change does not alter posts
// already queued.
Orvel::PropertyList ResultsSocialPosting::_post(const char* action, const char* object, const std::string& id)
{
    Orvel::PropertyList post;
    post.setValueForKey("ActionType", Orvel::Property(std::string(action)));
    post.setValueForKey("ObjectType", Orvel::Property(std::string(object)));
    post.setValueForKey("ObjectId", Orvel::Property(id));
    post.setValueForKey("Locale", Orvel::Property(Orvel::TextManager::getISOLanguageCountryCodeForCurrentLanguage()));
    return post;
}

void ResultsSocialPosting::onEnter()
{
    // With this flag down, a negative reply only updates the share button; it does not go on to
    // ask the player for permission.
    mAskPermissionOnReply = false;
    sendPlatformMessage(MID_RequestHasFacebookPublishPermissions);
}

void ResultsSocialPosting::afterResults(const std::string& packSocialName, int levelIndex, const LevelResults& results)
{
    Orvel::PropertyList likes;
    likes.setValueForKey("LevelPackID", Orvel::Property(packSocialName));
    // Levels count from 0 here and from 1 in the message: index 0 is sent as 1.
    likes.setValueForKey("LevelID", Orvel::Property(levelIndex + 1));
    sendPlatformMessage(MID_RequestFacebookLikes, likes);
    publishLevelResults(results);
}

void ResultsSocialPosting::publishLevelResults(const LevelResults& results)
{
    // Stored before the check below, so results that arrive while posting is not allowed can still
    // be published once the player grants permission.
    mLastResults = results;
    if (!allowed())
        return;
    if (results.firstCollectible && !results.collectibleId.empty())
        mQueue.push_back(_post("find", "collectible", "HEADER_" + results.collectibleId));
    if (results.firstThreeStar && results.stars == 3)
        mQueue.push_back(_post("tri_star", "level", results.levelName));
    if (Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr())
    {
        for (const Orvel::Achievement* achievement : achievements->mChangedAchievements)
            if (achievement != nullptr && achievement->percentComplete >= 100.0f)
                mQueue.push_back(_post("earn", "achievement", achievement->identifier));
        achievements->clearCompletedAchievementsToPublishToFacebook();
    }
    // An automatic post logs in without the ForceLogin key. mPublishOnPermission makes the next
    // positive permission reply send the first post.
    mForceLogin = false;
    mPublishOnPermission = true;
    mAwaitingConnection = true;
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void ResultsSocialPosting::doLogin()
{
    mForceLogin = true;
    // The login on its own must not start the queue; publishing waits for publishLevelResults to
    // raise this flag again.
    mPublishOnPermission = false;
    mAwaitingConnection = true;
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void ResultsSocialPosting::publishNextAction()
{
    if (mQueue.empty())
        return;
    // Copied, because pop_back destroys the element. The newest goes first: with find, tri_star
    // and earn queued in that order, earn is sent first.
    const Orvel::PropertyList post = mQueue.back();
    mQueue.pop_back();
    sendPlatformMessage(MID_RequestFacebookPublishAction, post);
}

bool ResultsSocialPosting::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyConnectionStatus:
        // Only the first status after a request made here is handled; others are left unhandled,
        // so they cannot start a login or show the dialogue.
        if (!mAwaitingConnection)
            return false;
        mAwaitingConnection = false;
        if (intOf(message, "IsConnected") == 0)
        {
            // Offline, waiting posts are dropped without telling the player; the network dialogue
            // and error sound come only when the queue is empty.
            if (!mQueue.empty())
                mQueue.clear();
            else
            {
                Orvel::PropertyList dialogue;
                dialogue.setValueForKey("DialogueType", Orvel::Property(0));
                dialogue.setValueForKey("Header", Orvel::Property(Orvel::TextManager::getString("WHOOPS")));
                dialogue.setValueForKey("Body", Orvel::Property(Orvel::TextManager::getString("ERROR_NETWORK")));
                dialogue.setValueForKey("ID", Orvel::Property(kNetworkErrorDialogueId));
                ScreenSettings::goDialogue(dialogue);
                if (Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr())
                    sounds->playSoundFromGroup(kErrorSoundGroup, 1.0f, 1.0f);
            }
            return true;
        }
        {
            Orvel::PropertyList login;
            if (mForceLogin)
                login.setValueForKey("ForceLogin", Orvel::Property(1));
            sendPlatformMessage(MID_RequestFacebookLogin, login);
        }
        return true;
    case MID_NotifyFacebookLoggedIn:
        if (intOf(message, "isLoggedIn") <= 0)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "MID_NotifyFacebookLoggedIn: Not logged in\n");
            return false;
        }
        if (allowed())
        {
            // Set before the request, so that a reply without permission leads on to asking the
            // player for it.
            mAskPermissionOnReply = true;
            sendPlatformMessage(MID_RequestHasFacebookPublishPermissions);
        }
        else
        {
            // The setting is 1 before the player answers, so that when permission is granted
            // publishLevelResults gets past its allowed() check and can queue the stored results.
            GameSettings::setAllowFacebookPublishing(1);
            Orvel::PropertyList prompt;
            prompt.setValueForKey("ID", Orvel::Property(kPromptDialogueId));
            prompt.setValueForKey("DialogueType", Orvel::Property(5));
            prompt.setValueForKey("Header", Orvel::Property(Orvel::TextManager::getString("FB_POST_PROMPT_TITLE")));
            prompt.setValueForKey("Body", Orvel::Property(Orvel::TextManager::getString("FB_POST_PROMPT_BODY")));
            ScreenSettings::goDialogue(prompt);
        }
        return false;
    case MID_NotifyDialogueAccepted:
        // Other dialogues answer with the same message; only the prompt opened at login is handled
        // here.
        if (intOf(message, "ID") != kPromptDialogueId)
            return false;
        sendPlatformMessage(MID_RequestFacebookPublishPermissions);
        return true;
    case MID_NotifyDialogueDeclined:
        if (intOf(message, "ID") != kPromptDialogueId)
            return false;
        if (!GameSettings::musicOn)
            if (Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr())
            {
                sounds->setMusicVolume(0.0f);
                sounds->stopMusic();
            }
        ScreenSettings::goSettings(true, Orvel::PropertyList());
        return true;
    case MID_NotifyFacebookPublishPermissions:
        if (intOf(message, "hasPublishPermissions") > 0)
        {
            if (mShowShareButton)
                mShowShareButton(false);
            // Goes through the connection status and login again; the first post leaves only when
            // the permission reply after that arrives.
            publishLevelResults(mLastResults);
        }
        else
            Orvel::Logger::printf(
                kTag, Orvel::Logger::LS_DEBUG,
                "MID_NotifyFacebookPublishPermissions: Did not get publish permissions from the user\n");
        return false;
    case MID_NotifyHasFacebookPublishPermissions:
    {
        // On level-of-the-week results the reply is consumed here, so it neither changes the
        // button nor starts the queue or a permission request.
        if (mLevelOfTheWeek)
            return true;
        const bool permission = intOf(message, "hasPublishPermissions") > 0;
        // The button is hidden only when the setting is non-zero and permission is held; setting 1
        // without permission still shows it.
        if (mShowShareButton)
            mShowShareButton(GameSettings::getAllowFacebookPublishing() == 0 || !permission);
        if (permission && mPublishOnPermission)
        {
            // Lowered before sending, so another positive reply does not send an extra post; from
            // here each confirmation brings out the next.
            mPublishOnPermission = false;
            publishNextAction();
        }
        else if (!permission && mAskPermissionOnReply)
            sendPlatformMessage(MID_RequestFacebookPublishPermissions);
        return true;
    }
    // Continues the chain begun by the permission reply; it ends when publishNextAction finds the
    // queue empty.
    case MID_NotifyFacebookActionPublished:
        publishNextAction();
        return false;
    default:
        return false;
    }
}

} // namespace Dadez
