// How the play screen ends a level: win and loss, the bonus results, retry, replay and the next
// level, the counters and results written into the player database, the collectible record, the
// challenge dialogue and the messages about the level in play.
#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabasePlay.h"
#include "Flow/GameRoot.h"
#include "IO/DatabaseManager.h"
#include "IO/DatabaseTransaction.h"
#include "Objects/Star.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/PlayClock.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Play/Screen_Game.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr int kPortalLostNoFluid = 1;
constexpr int kPortalLostBroken = 2;
constexpr int kLossBonusHot = 3;
constexpr int kLossBonusCold = 4;
constexpr int kStorylineDadez = 1000;
constexpr int kStorylineWompel = 1001;
constexpr int kStorylineSecrets = 1002;
constexpr int kDialogueChallengeTry = 11;
constexpr int kDialogueChallengeDownload = 13;

std::string packContext()
{
    return GameSettings::levelPackNameForAnalytics(GameSettings::currentIAPPackIndex,
                                                   GameSettings::currentLevelPackIndex, GameSettings::currentStoryline,
                                                   GameSettings::currentLevelIsBonus);
}

void stopVoicesAndSubtitle()
{
    if (VoiceController* voices = VoiceController::getInstancePtr())
        voices->stopVoices();
    if (NotificationSingleton* notices = NotificationSingleton::getInstancePtr())
        notices->hideSubtitle();
}

// The editor's test play won: the title label shows "LEVEL WON! (n/20)" in white, n being the goal's
// overflow plus 20.
void showEditorWonTitle(Orvel::Widget_Label* title, const World* world)
{
    if (title == nullptr)
        return;
    const int overflow = world && world->mGameState ? world->mGameState->getGoalOverflow() : 0;
    title->setText("LEVEL WON! (" + std::to_string(overflow + 20) + "/20)");
    title->mTextColor = Orvel::Color::White;
    title->setVisible(true);
}
} // namespace

std::string Screen_Game::_levelFile() const
{
    const size_t dot = mLevelPath.find_last_of('.');
    const size_t slash = mLevelPath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return mLevelPath;
    return mLevelPath.substr(0, dot);
}

void Screen_Game::_sendGameAction(const std::string& action, const std::string& type, bool withType)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("context", Orvel::Property(packContext()));
    properties.setValueForKey("action", Orvel::Property(action));
    if (withType)
        properties.setValueForKey("type", Orvel::Property(type));
    properties.setValueForKey("level", Orvel::Property(GameSettings::currentLevelIndex + 1));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("game_action", properties);
}

// ---- Detecting the end ------------------------------------------------------------------------

void Screen_Game::_checkWinLoseCondition()
{
    if (!mWorld || !mWorld->mGameState || mGameOver)
        return;
    if (mWorld->mGameState->isGameOver())
        _gameLost();
    else if (mWorld->mGameState->isGameWon())
        _gameWon();
}

void Screen_Game::_gameWon()
{
    mGameOver = true;
    _hideHints(true, false, true);
    if (isBonusLevel())
    {
        _focusOnPosition(mWorld->getCloudPos(), 0.75f, 1.0f, 2.25f, true);
        mBonusResultsDelay = kBonusResultsDelay;
    }
    else
    {
        // The speed-demon record is written with the win's save (updateDatabase), never before it.
        if (Orvel::Widget* pause = _widget(W_Pause))
            pause->setEnabled(false);
    }
    // The stars the player left behind show it.
    for (WorldObject* record : mWorld->mStarSeeds)
        if (auto* star = dynamic_cast<StarSeed*>(record->mObject.get());
            star != nullptr && star->getState() != SEED_HATCHED)
            star->wasAbandoned();
    mTutorialFadeIn = 0.25f;
    // The results screen's portal writes a story level's results when it closes; without one on
    // the stack the screen writes them itself so that the play is not lost.
    if (!isBonusLevel() && (mCameFromEditor || (mUseResultsPortal && _resultsLink() == nullptr)))
        updateLevelResultsScreen();
}

void Screen_Game::_gameLost()
{
    mGameOver = true;
    _hideHints(true, false, true);
    setEnabledPauseAndReset(false);
    const int reason = mWorld->mGameState->mLossReason;
    if (!isBonusLevel())
    {
        _checkSpecialAchievements();
        ResultsPortalLink* results = _resultsLink();
        switch (reason)
        {
        case GameState::LR_GeneratorBrokenSecond:
            GameSettings::shouldShowWompelHint = true;
            if (results)
                results->gameEnded(kPortalLostBroken);
            break;
        case GameState::LR_GeneratorBrokenMain:
            if (results)
            {
                results->addFluidToMeter(false);
                results->gameEnded(kPortalLostBroken);
            }
            break;
        case GameState::LR_Requirement:
            // The challenge's own rule failed: the portal shows a loss, the results say which.
            if (results)
            {
                results->gameEnded(kPortalLostNoFluid);
                results->lostByChallengeRule();
            }
            break;
        case kLossBonusHot:
        case kLossBonusCold:
            // A converter broken by hot or cold fluid outside the bonus rules: shown as broken.
            if (results)
                results->gameEnded(kPortalLostBroken);
            break;
        default:
            // No goal fluid left, or a reason this screen does not know: the level is lost and the
            // portal says so.
            if (results)
                results->gameEnded(kPortalLostNoFluid);
            break;
        }
        mSliderShown = false;
        // Without a results screen the lost play is flushed at once.
        if (results == nullptr)
            updateDatabase(false);
    }
    else
    {
        stopVoicesAndSubtitle();
        mWidgetMgr->_clearFingers();
        replayLevel(false);
        mChallengeButtonProgress = -1.0f;
    }
    mRetryCount = 0;
}

void Screen_Game::_updateTransition(float dt)
{
    if (mBonusResultsDelay <= 0.0f)
        return;
    mBonusResultsDelay -= dt;
    if (mBonusResultsDelay >= 0.0f)
        return;
    mBonusResultsDelay = 0.0f;
    Orvel::PropertyList results;
    results.setValueForKey("IsBonus", Orvel::Property(1));
    results.setValueForKey("Stars", Orvel::Property(mStarsEarned));
    results.setValueForKey("TimeUsed", Orvel::Property(static_cast<int>(mPlayTime)));
    results.setValueForKey("TimeRequired", Orvel::Property(mWorld ? mWorld->getBonusTriSeedTimeReq() : 0));
    results.setValueForKey("LevelFile", Orvel::Property(_levelFile()));
    GameSettings::mCurrentBonusFileName = _levelFile();
    ScreenSettings::goLevelResults(results);
    // The win counts as a finish, as a story level's does at its results: the collectibles and
    // challenges screens show a bonus level as done by its finishes.
    mPendingTimesFinished += 1;
    updateDatabase(true);
}

// ---- Retry, replay, next level ----------------------------------------------------------------

void Screen_Game::_onRetryEvent()
{
    if (mGameOver)
        return;
    if (Orvel::Widget* pause = _widget(W_Pause))
        pause->setEnabled(true);
    if (isBonusLevel() && !mBonusStarted)
    {
        _endBonusIntro();
        return;
    }
    _sendGameAction("retry", "", false);
    stopVoicesAndSubtitle();
    mWidgetMgr->_clearFingers();
    replayLevel(false);
    mRetryCount += 1;
    mChallengeButtonProgress = -1.0f;
    if (mUseResultsPortal)
    {
        if (ResultsPortalLink* results = _resultsLink())
        {
            results->clearFlowTrack();
            results->setPortalToWorld(true);
            setEnabledPauseAndReset(true);
            results->clearFlowTrack();
        }
    }
}

void Screen_Game::replayLevel(bool)
{
    mReady = false;
    mPendingTimesRetried += 1;
    mReplayCount += 1;
    mIsReplay = true;
    if (isBonusLevel())
    {
        mBonusTimerRunning = false;
        mTitleFade = 1.0f;
        mBonusTimeline.clearActions();
        _runBonusTutorialStage2();
        mGameOver = false;
    }
    else if (ResultsPortalLink* results = _resultsLink())
    {
        results->resetAfterLevelSkip();
    }
    else
    {
        // No results screen hands the level back: it is in play again at once.
        mGameOver = false;
    }
    reloadLevel();
}

void Screen_Game::nextLevel(bool, bool)
{
    mHintTooltipShown = false;
    mReplayCount = 0;
    mViaNextLevel = true;
    mIsReplay = false;
    mReady = false;
    if (GameSettings::onLastLevelInPack())
    {
        ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        return;
    }
    if (GameSettings::currentLevelName == "NULL")
        return;
    // The counters of the level left are written under its own name before the next one is named,
    // in one transaction with the unlock of the next level.
    Orvel::DatabaseTransaction save(DadezConstants::PLAYER_DATABASE_KEY);
    if (GameSettings::currentLevelIsChallenge)
        _updateDatabaseChallengeInfo();
    else
        updateDatabase(false);
    if (GameSettings::currentLevelIndex == -1)
    {
        save.commit();
        std::string next;
        GameSettings::getNextLevelPath(next);
        mLevelPath = next;
    }
    else
    {
        GameSettings::unlockNextLevel();
        save.commit();
        std::string name;
        std::string file;
        {
            Orvel::DatabaseIterator rows = Orvel::DatabaseIterator::select(
                DadezConstants::PLAYER_DATABASE_KEY, "Name, Filename", DadezConstants::LevelInfoTable, "PackName = ?",
                "ID ASC", {GameSettings::currentLevelPackName});
            int index = 0;
            while (rows.next())
            {
                if (index == GameSettings::currentLevelIndex + 1)
                {
                    name = rows.getStringAtIndex(0);
                    file = rows.getStringAtIndex(1);
                    break;
                }
                ++index;
            }
        }
        if (file.empty())
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR, "no level after index %d of the pack\n",
                                  GameSettings::currentLevelIndex);
            return;
        }
        GameSettings::currentLevelName = name;
        mLevelPath = file + ".png";
        GameSettings::currentLevelIndex += 1;
        _sendGameAction("game_start", "", false);
        // The level's challenge, when it has one, sets the challenge id.
        GameSettings::currentLevelChallengeID = -1;
        GameSettings::getChallengeAvailability(-1, file);
        _setupChallengeButton();
    }
    mGameOver = false;
    mSliderShown = false;
    reloadLevel();
    _show(W_Title, false);
}

// ---- The database -----------------------------------------------------------------------------

void Screen_Game::updateDatabase(bool won)
{
    mNewBestScore = false;
    if (mLevelPath.empty() || mCameFromEditor)
        return;
    // The counters, stars, best score and collectible of one play are kept together or not at all.
    Orvel::DatabaseTransaction save(DadezConstants::PLAYER_DATABASE_KEY);
    const std::string level = _levelFile();
    PlayRecords::LevelCounters counters;
    counters.played = mPendingTimesPlayed;
    counters.finished = mPendingTimesFinished;
    counters.retried = mPendingTimesRetried;
    // A won play's time is written with the win; later flushes do not add it again.
    counters.playTime = mPlayTimeWritten ? 0.0f : mPlayTime;
    PlayRecords::addLevelCounters(level, counters);
    mPendingTimesPlayed = 0;
    mPendingTimesFinished = 0;
    mPendingTimesRetried = 0;
    if (!won)
    {
        save.commit();
        mPlayTime = 0.0f;
        mPlayTimeWritten = false;
        return;
    }
    mPlayTimeWritten = true;
    PlayRecords::raiseLevelStars(level, mStarsEarned);
    mParTime = PlayRecords::levelParTime(level);
    const int overflow = mWorld && mWorld->mGameState ? mWorld->mGameState->getGoalOverflow() : 0;
    const LevelScores scores
        = GameSettings::calculateScores(static_cast<int>(mPlayTime), mParTime, mStarsEarned, overflow);
    mNewBestScore = PlayRecords::raiseLevelBestScore(level, scores.total);
    _checkCollectibleReceived();
    // The level joins the speed-demon record with its win, inside the same save.
    if (!isBonusLevel())
        _recordSpeedDemonLevel();
    save.commit();
}

void Screen_Game::_updateDatabaseChallengeInfo()
{
    if (mCameFromEditor)
        return;
    PlayRecords::addChallengeCounters(GameSettings::currentLevelChallengeID, mPendingTimesPlayed,
                                      mPendingTimesFinished);
    mPendingTimesPlayed = 0;
    mPendingTimesFinished = 0;
}

Orvel::PropertyList Screen_Game::getLevelResultsProperties()
{
    const int overflow = mWorld && mWorld->mGameState ? mWorld->mGameState->getGoalOverflow() : 0;
    const LevelScores scores
        = GameSettings::calculateScores(static_cast<int>(mPlayTime), mParTime, mStarsEarned, overflow);
    Orvel::PropertyList results;
    results.setValueForKey("ScoreTime", Orvel::Property(scores.time));
    results.setValueForKey("ScoreStars", Orvel::Property(scores.stars));
    results.setValueForKey("ScoreOverflow", Orvel::Property(scores.overflow));
    results.setValueForKey("ScoreTotal", Orvel::Property(scores.total));
    results.setValueForKey("Stars", Orvel::Property(mStarsEarned));
    results.setValueForKey("TimeUsed", Orvel::Property(static_cast<int>(mPlayTime)));
    results.setValueForKey("BonusTime", Orvel::Property(PlayClock::bonusTimeUnderPar(mParTime, mPlayTime)));
    results.setValueForKey("OverflowDropCount", Orvel::Property(overflow));
    results.setValueForKey("IsHighScore", Orvel::Property(mNewBestScore));
    results.setValueForKey("IsBonus", Orvel::Property(isBonusLevel() ? 1 : 0));
    results.setValueForKey("IsSecret", Orvel::Property(GameSettings::currentLevelIsSecret));
    results.setValueForKey("LocationTag", Orvel::Property(mWorld ? mWorld->getWorldlocationTag() : std::string()));
    if (GameSettings::currentLevelIsSecret || isBonusLevel())
        results.setValueForKey("AttemptPackUnlock", Orvel::Property(false));
    if (!mCollectibleName.empty())
        results.setValueForKey("CollectibleID", Orvel::Property(mCollectibleName));
    return results;
}

void Screen_Game::updateLevelResultsScreen()
{
    // A test play from the editor shows its own won title and writes nothing of the player's.
    if (mCameFromEditor)
    {
        showEditorWonTitle(dynamic_cast<Orvel::Widget_Label*>(_widget(W_Title)), mWorld.get());
        return;
    }
    mPendingTimesFinished += 1;
    // Told once the win is saved: a win that never reached the database is never reported.
    auto sendWinAnalytics = [this]
    {
        if (!mCollectibleName.empty())
            _sendGameAction("collectible", mCollectibleName, true);
        Orvel::PropertyList success;
        success.setValueForKey("context", Orvel::Property(packContext()));
        success.setValueForKey("action", Orvel::Property(std::string("success")));
        success.setValueForKey("type", Orvel::Property(mStarsEarned));
        success.setValueForKey("level", Orvel::Property(GameSettings::currentLevelIndex + 1));
        if (GameRoot* root = GameRoot::getInstance())
            root->sendAnalyticsEvent("game_action", success);
    };
    // A win is saved as one transaction: its counters, stars, best score, collectible, the unlock of
    // the next level and the achievements it raises. A crash inside it leaves the database as it
    // was before the win.
    Orvel::DatabaseTransaction save(DadezConstants::PLAYER_DATABASE_KEY);
    int storedStars = 0;
    std::string storedCollectible;
    if (GameSettings::currentLevelIsChallenge)
    {
        _updateDatabaseChallengeInfo();
        _recordSpeedDemonLevel();
    }
    else
    {
        storedStars = PlayRecords::levelStars(_levelFile());
        storedCollectible = PlayRecords::levelCollectibleFound(_levelFile());
        updateDatabase(true);
    }
    GameSettings::unlockNextLevel();
    Orvel::PropertyList results = getLevelResultsProperties();
    results.setValueForKey("IsFirstDerizad", Orvel::Property(storedStars <= 2 && mStarsEarned == 3 ? 1 : 0));
    results.setValueForKey(
        "IsFirstCollectible",
        Orvel::Property((storedCollectible.empty() || storedCollectible == "0") && !mCollectibleName.empty() ? 1 : 0));
    if (mWorld && mWorld->mGameState && mWorld->mGameState->getGoalOverflow() == 0)
        _report("ACH_WATER_WISE", SCREEN_GAME_STORY);
    checkAchievements();
    save.commit();
    sendWinAnalytics();
    if (ResultsPortalLink* link = _resultsLink())
        link->updateUI(results);
}

void Screen_Game::_checkCollectibleReceived()
{
    if (mCollectibleName.empty() || mCameFromEditor)
        return;
    if (GameSettings::currentStoryline == kStorylineDadez || GameSettings::currentStoryline == kStorylineWompel)
        PlayRecords::unlockCollectible(mCollectibleName);
    PlayRecords::setLevelCollectibleFound(_levelFile(), mCollectibleName);
    if (GameSettings::currentStoryline == kStorylineSecrets)
        GameSettings::lastCollectedObjName = mCollectibleName;
    const std::string reward = PlayRecords::completedRowRewardLevel(mCollectibleName);
    if (!reward.empty())
        PlayRecords::unlockLevel(reward);
}

// ---- Challenge dialogue and messages ----------------------------------------------------------

void Screen_Game::_showChallengeDialog()
{
    bool available = false;
    const std::string body = GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available);
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Orvel::Property(2));
    dialogue.setValueForKey("Header", Orvel::Property(Orvel::TextManager::getString("CHALLENGE_AVAILABLE")));
    dialogue.setValueForKey("Body", Orvel::Property(body));
    dialogue.setValueForKey("NoText", Orvel::Property(Orvel::TextManager::getString("LITE_UPSELL_MAYBELATER")));
    dialogue.setValueForKey("VexlerUI", Orvel::Property(true));
    dialogue.setValueForKey("ID", Orvel::Property(available ? kDialogueChallengeTry : kDialogueChallengeDownload));
    dialogue.setValueForKey("YesText",
                            Orvel::Property(Orvel::TextManager::getString(available ? "TRY_NOW" : "DOWNLOAD")));
    ScreenSettings::goDialogue(dialogue);
}

bool Screen_Game::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyDialogueAccepted:
    {
        const int id = message.keyExists("ID") ? message["ID"].asInt() : 0;
        if (id == kDialogueChallengeDownload)
            ScreenSettings::goVexlerDownload(Orvel::PropertyList());
        return id == kDialogueChallengeTry || id == kDialogueChallengeDownload;
    }
    case MID_NotifyChallengePackInstalled:
        return true;
    case MID_NotifyAppWillResignActive:
        // The game loses focus (its window, or the device): a playing level opens its pause menu, as
        // its pause button does, so that the player comes back to it rather than to a level that ran on.
        pressButtonIfPlaying(W_Pause);
        return false;
    case MID_RequestRetryLevel:
        _onRetryEvent();
        return false;
    case MID_NotifyVisualHintsClosed:
        _showTopMenuBar(true);
        return false;
    case MID_RequestUnlockHint:
        _unlockLevelHints();
        return false;
    default:
        return false;
    }
}

} // namespace Dadez
