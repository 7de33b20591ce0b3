/*
 * Turns the window's lifecycle events into ordered steps over sound, movie, downloads, cloud,
 * analytics and the player database. handle() is the entry: resigning active suspends, and the
 * first of entering the foreground or becoming active undoes it, with mIsSuspended making the
 * other a no-op. Becoming active then applies the foreground rule, which runs last and so decides
 * what stays paused. mMutingMusic carries the mute status found on return from the resume rule to
 * the foreground rule.
 */
#include "AppLifecycle.h"

#include <sqlite3.h>

#include <filesystem>

#include "DadezGame_Linux.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "OrvelGame.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Packs/Screen_LevelSelect_InspiredBy.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::ScreenManager;

namespace
{

constexpr const char* kTag = "Orvel";
// The level-music groups of the two storylines and the hub-music groups of the pack chooser.
constexpr unsigned kLevelMusicGroup = 2;
constexpr unsigned kSecondStorylineMusicGroup = 3;
constexpr int kSecondStoryline = 1001;
constexpr unsigned kHubMusicGroups[] = {0, 1, 7};
constexpr float kHubMusicFade = 2.0f;
// The name the download folder has in the user's data folder.
constexpr const char* kDownloadFolderName = "DRAV";

Orvel::SoundManager& sound()
{
    return *Orvel::SoundManager::getInstancePtr();
}

// With no screen on the stack the answer is -1, which applyPauseMenuRule() tests for before it
// compares screen names.
int topScreenId()
{
    const Orvel::GameScreen* top = ScreenManager::peekTop();
    return top != nullptr ? static_cast<int>(top->mScreenName) : -1;
}

} // namespace

const char* lifecycleEventName(LifecycleEvent event)
{
    switch (event)
    {
    case LifecycleEvent::WillResignActive:
        return "resign active";
    case LifecycleEvent::DidEnterBackground:
        return "enter background";
    case LifecycleEvent::WillEnterForeground:
        return "enter foreground";
    case LifecycleEvent::DidBecomeActive:
        return "become active";
    case LifecycleEvent::WillTerminate:
        return "terminate";
    }
    return "?";
}

AppLifecycle::AppLifecycle(DadezGame_Linux& root)
    : mRoot(root)
{
}

void AppLifecycle::handle(LifecycleEvent event)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "application: %s\n", lifecycleEventName(event));
    switch (event)
    {
    case LifecycleEvent::WillResignActive:
        // Minimising an unfocused window resigns again: once is enough.
        if (mIsSuspended)
            break;
        // Runs before the broadcast, so sound is already paused and the pause menu decided when
        // listeners hear of the change.
        _suspended();
        mRoot.responder().contentDownloads().suspendDownloadQueues();
        sendPlatformMessage(MID_NotifyAppWillResignActive);
        mRoot.responder().contentDownloads().setDeviceWasLocked();
        break;
    case LifecycleEvent::DidEnterBackground:
        // The loading thread may be writing the database: it is left alone until the load ends.
        if (!Orvel::OrvelGame::isLoadingThreadBusy())
        {
            _flushPlayerDatabase();
            mRoot.sendProgressToCloud();
        }
        // Outside the loading check: analytics is told of the background even when the database
        // and the cloud records are left alone.
        mRoot.analyticsServices().enteredBackground();
        break;
    case LifecycleEvent::WillEnterForeground:
        _backFromSuspension();
        mRoot.cloudSync();
        mRoot.analyticsServices().enteredForeground();
        break;
    case LifecycleEvent::DidBecomeActive:
        // Does the work itself when no foreground event came first; otherwise the flag is already
        // cleared and it returns at once. It must precede _regainedForeground(), whose rule reads
        // the mute status set here.
        _backFromSuspension();
        mRoot.responder().contentDownloads().resumeDownloadQueues();
        _regainedForeground();
        sendPlatformMessage(MID_NotifyAppDidBecomeActive);
        mRoot.responder().cloud().registerNotifications();
        break;
    case LifecycleEvent::WillTerminate:
        mRoot.responder().movie().stop();
        mRoot.responder().contentDownloads().stopDownloadsOnExit();
        // Every way out (the window closed, Escape and confirm, a signal) keeps the player's
        // progress as going to the background does: the database and the cloud records.
        if (!Orvel::OrvelGame::isLoadingThreadBusy())
        {
            _flushPlayerDatabase();
            mRoot.sendProgressToCloud();
        }
        break;
    }
}

bool AppLifecycle::deviceWasLocked() const
{
    return mRoot.responder().contentDownloads().deviceWasLocked();
}

void AppLifecycle::audioRouteChanged(bool headphonesPresent)
{
    if (!headphonesPresent)
        applyPauseMenuRule();
}

// The flag is set last, after sound, movie and pause menu are dealt with; a second call before the
// return changes nothing.
void AppLifecycle::_suspended()
{
    if (mIsSuspended)
        return;
    sound().setAllPaused(true);
    mRoot.responder().movie().setPaused(true);
    applyPauseMenuRule();
    mIsSuspended = true;
}

// Order matters: the sound manager has to be initialised before its audio session is restored, and
// the mute status has to be read before the music rule, whose ending branches on it.
void AppLifecycle::_backFromSuspension()
{
    if (!mIsSuspended)
        return;
    mIsSuspended = false;
    mRoot.onRelaunch();
    mRoot.responder().movie().setPaused(false);
    if (!sound().isInitialized())
        GameSettings::reinitializeSoundManager();
    sound().restoreAudioSession();
    mMutingMusic = sound().updateMusicMuteStatus();
    _applyResumeMusicRule();
}

// Runs on every activation, even one without a suspension before it, so the movie is unpaused here
// as well. The country is refreshed before the foreground rule because that rule reads
// localeIsUSA.
void AppLifecycle::_regainedForeground()
{
    mRoot.onActivated();
    mRoot.responder().movie().setPaused(false);
    GameSettings::localeIsUSA = mRoot.responder().currentCountryCode() == "US";
    if (ScreenManager::peekTop() == nullptr)
        return;
    _applyForegroundRule();
}

// Callable repeatedly: if the headphones go and the window then loses focus, the second call finds
// the menu on top, or still in the queue, and opens no second one.
void AppLifecycle::applyPauseMenuRule()
{
    auto* game = dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
    if (game == nullptr || ScreenManager::mLoadingOverlay != nullptr || ScreenManager::isScreenInQueue(SCREEN_MENU_OVERLAY))
        return;
    const int top = topScreenId();
    if (top < 0 || top == SCREEN_LEVEL_SELECT_SANDBOX || top == SCREEN_MENU_OVERLAY || top == SCREEN_HINTS)
        return;
    const Orvel::Widget* pauseButton
        = game->mWidgetMgr != nullptr ? game->mWidgetMgr->getWidget(Screen_Game::W_Pause) : nullptr;
    // The pause button stands for whether the player could pause now: a missing or disabled one
    // blocks the menu, as do a replay and a finished game.
    if (game->isReplay() || pauseButton == nullptr || !pauseButton->isEnabled() || game->isGameOver())
        return;
    Orvel::PropertyList properties;
    properties.setValueForKey("IsBonus", GameSettings::currentLevelIsBonus);
    properties.setValueForKey("IsSecret", GameSettings::currentLevelIsSecret);
    ScreenManager::pushScreen(SCREEN_MENU_OVERLAY, properties);
    // Committed at once rather than left queued, since on suspension the host runs no more frames
    // until the return.
    ScreenManager::commitScreenChanges();
}

// The screen on top only opens the question; the answer comes from the main menu's store or the
// chooser's short button, whichever of the two screens exists. So with the sandbox level select on
// top, a main menu whose store was opened still gives true.
bool AppLifecycle::_keepSoundPaused(int topId)
{
    if (topId != SCREEN_LEVEL_SELECT_SANDBOX && topId != SCREEN_MAIN_MENU_V2
        && topId != SCREEN_LEVEL_SELECT_INSPIRED_BY)
        return false;
    const auto* menu = dynamic_cast<const Screen_MainMenu_v2*>(ScreenManager::getScreenWithName(SCREEN_MAIN_MENU_V2));
    if (menu != nullptr && menu->storeOpened())
        return true;
    const auto* chooser = dynamic_cast<const Screen_LevelSelect_InspiredBy*>(
        ScreenManager::getScreenWithName(SCREEN_LEVEL_SELECT_INSPIRED_BY));
    return chooser != nullptr && chooser->getShortButtonHit();
}

void AppLifecycle::_applyResumeMusicRule()
{
    const int top = topScreenId();
    if (top == SCREEN_LEVEL_SELECT_SANDBOX)
    {
        // Starts music only when neither kind is playing, so a track that was merely paused goes
        // on instead of being replaced. Storyline 1001 takes group 3, any other group 2.
        if (GameSettings::musicOn && !sound().isMusicPlaying() && !sound().isHubMusicPlaying())
            sound().playMusicFromGroup(GameSettings::currentStoryline == kSecondStoryline ? kSecondStorylineMusicGroup
                                                                                          : kLevelMusicGroup,
                                       false);
    }
    else if (top == SCREEN_MAIN_MENU_V2 || top == SCREEN_LEVEL_SELECT_INSPIRED_BY)
    {
        if (_keepSoundPaused(top))
        {
            sound().setAllPaused(true);
            // Leaves before the common ending, which would let the sounds run again.
            return;
        }
    }
    else if (top == SCREEN_WORLD_SELECT_V2)
    {
        for (unsigned group : kHubMusicGroups)
            sound().playHubMusicFromGroup(group, kHubMusicFade, false);
    }
    _resumeSoundCommonEnding();
}

// With music muted, only the music stays paused and the effects run; otherwise everything resumes.
// Screens without a rule of their own come straight here.
void AppLifecycle::_resumeSoundCommonEnding()
{
    if (mMutingMusic)
    {
        sound().setMusicPaused(true);
        sound().setSoundsPaused(false);
        // Resumed by the sound update once the other player's audio has stopped.
        if (GameSettings::musicOn)
            sound().mPendingResume = true;
    }
    else
    {
        sound().setAllPaused(false);
    }
}

// On a return from suspension this runs after the resume rule and overrides its pause state. With
// the play screen on top it ends early, leaving mMutingMusic as it was.
void AppLifecycle::_applyForegroundRule()
{
    const int top = topScreenId();
    if (top == SCREEN_GAME_STORY)
    {
        // The play screen's sound stays paused until its pause menu resumes it, and its subtitle
        // waits with it.
        if (ScreenManager::mLoadingOverlay == nullptr)
        {
            sound().setAllPaused(true);
            NotificationSingleton::getInstancePtr()->setSubtitleHold(true);
        }
        return;
    }
    // The error_code overload makes a missing or unreadable folder count as "no" instead of
    // throwing.
    std::error_code error;
    if (GameSettings::localeIsUSA
        && std::filesystem::is_directory(GameSettings::UserStoreBasePath + "/" + kDownloadFolderName, error))
        sendPlatformMessage(MID_RequestLevelOfTheWeekCatalog);
    const bool keepPaused = _keepSoundPaused(top);
    if (mMutingMusic)
    {
        sound().setMusicPaused(true);
        // The mute status is used up here: a further activation without a suspension between takes
        // the other branch, until the next return reads the status anew.
        mMutingMusic = false;
        // The music is paused in this branch either way; keepPaused decides only the effects. With
        // the store opened both are silent, otherwise the effects are heard.
        sound().setSoundsPaused(keepPaused);
    }
    else
    {
        sound().setAllPaused(keepPaused);
    }
}

// The cache flush writes changed pages out but does not commit an open transaction. A failure is
// only logged, so the caller goes on to the cloud records either way.
void AppLifecycle::_flushPlayerDatabase()
{
    sqlite3* database = Orvel::DatabaseManager::getDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    if (database == nullptr)
        return;
    const int result = sqlite3_db_cacheflush(database);
    if (result != SQLITE_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "player database not flushed: %s\n", sqlite3_errstr(result));
}

} // namespace Dadez
