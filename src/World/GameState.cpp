/*
 * Decides whether a level is won or lost. init collects the portals as goals and the stars as
 * secondary goals, and setAdditionalRequirements adds optional rules from a text. update then
 * judges the goals step by step and latches the result in mWon or mLost, while the callbacks
 * record what stars, switches and spouts do. isGameWon and isGameOver combine the latched result
 * with the extra rules at the moment they are asked.
 */
#include "World/GameState.h"

#include <algorithm>
#include <cstdio>

#include "Data/GameSettings.h"
#include "Text/StringHelper.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
// Levels lost for want of fluid before the achievement is earned.
constexpr int kNotADropThreshold = 20;

// Empty items are dropped, so "a,,b" gives two names.
std::vector<std::string> splitList(const std::string& value)
{
    std::vector<std::string> out;
    for (const std::string& item : Orvel::StringHelper::split(value, ','))
    {
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// The %i format also reads hexadecimal and octal: "0x10" is 16 and "010" is 8. Unreadable text
// gives 0, which for a count is a real limit of zero and not the same as no limit.
int readInt(const std::string& value)
{
    int n = 0;
    return std::sscanf(value.c_str(), "%i", &n) == 1 ? n : 0;
}

bool contains(const std::set<std::string>& set, const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return set.count(n) != 0; });
}

} // namespace

GameState::GameState(World* world)
    : mWorld(world)
{
}

// Clears the outcome and the event counters; the goals and the parsed requirements stay.
void GameState::reset()
{
    mWon = false;
    mLost = false;
    mLossReason = LR_None;
    mGraceElapsed = true;
    mWinTime = 0.0f;
    // 0 means the grace period has not been used yet, above 0 it is running, below 0 it is over.
    mGraceTimer = 0.0f;
    mHatchedCount = 0;
    mBombExplosions = 0;
    mMixingExplosions = 0;
}

void GameState::init(const std::string& word, const std::vector<WorldObject*>& portals,
                     const std::vector<WorldObject*>& stars)
{
    StatePreset preset = SP_MainCharacter;
    if (word == "Wompel")
        preset = SP_SecondCharacter;
    if (word == "Bonus")
    {
        preset = SP_Bonus;
        mWinWait = 2.0f;
    }
    init(preset, portals, stars);
}

void GameState::init(StatePreset preset, const std::vector<WorldObject*>& portals,
                     const std::vector<WorldObject*>& stars)
{
    mGoals.clear();
    mSecondaryGoals.clear();
    mAcceptedFluids.clear();
    mPreset = preset;
    // This writes a game-wide setting; the other presets leave it as it was.
    if (preset == SP_MainCharacter)
        GameSettings::currentStoryline = 1000;
    for (WorldObject* portal : portals)
    {
        mGoals.push_back({portal});
        mAcceptedFluids.insert(portal->mAcceptableFluids.begin(), portal->mAcceptableFluids.end());
    }
    for (WorldObject* star : stars)
        mSecondaryGoals.push_back({star, false, false, star->mAllowedFluid});
}

// Reads words parted by spaces, each with an optional value after its first colon, as in
// "nomakeice touches:5". Unknown words are ignored. Of onlybombs and onlymixing the later one
// wins.
void GameState::setAdditionalRequirements(const std::string& text)
{
    for (const std::string& entry : Orvel::StringHelper::split(text, ' '))
    {
        const size_t colon = entry.find(':');
        const std::string word = entry.substr(0, colon);
        const bool hasValue = colon != std::string::npos;
        const std::string value = hasValue ? entry.substr(colon + 1) : std::string();
        if (word == "onlybombs")
        {
            mOnlyBombs = true;
            mOnlyMixing = false;
        }
        else if (word == "onlymixing")
        {
            mOnlyBombs = false;
            mOnlyMixing = true;
        }
        else if (word == "nomakeice")
            mNoMakeIce = true;
        else if (word == "nosteamtouchice")
            mNoSteamTouchIce = true;
        else if (!hasValue)
            continue; // a value-taking word without its value is skipped
        else if (word == "seeds")
            mRequiredHatched = readInt(value);
        else if (word == "explosions")
            mRequiredExplosions = readInt(value);
        else if (word == "nospout")
            mNoSpoutNames = splitList(value);
        else if (word == "noswitch")
            mNoSwitchNames = splitList(value);
        else if (word == "waitforwin")
            mWaitForWin = readInt(value) == 1;
        else if (word == "nofingerpop")
            mNoFingerPopNames = splitList(value);
        else if (word == "touches")
            mMaxTouches = readInt(value);
        else if (word == "winwait")
        {
            float t = 0.0f;
            mWinWait = std::sscanf(value.c_str(), "%f", &t) == 1 ? t : 0.0f;
        }
        else if (word == "losefluid")
        {
            for (const std::string& fluid : splitList(value))
            {
                mLoseFluids.insert(DadezConstants::stringToFluidType(fluid));
            }
        }
    }
}

// True while any accepted fluid is still in play or can still be produced. With no accepted fluids
// the answer is false, which counts as a shortage.
bool GameState::_fluidAvailable() const
{
    for (int fluid : mAcceptedFluids)
    {
        // Fluid numbers outside the range must not reach the particle count.
        if (fluid < 0 || fluid >= WorldDefs::FT_Count)
            continue;
        if (mWorld->liveParticleCount(fluid) > 0 || mWorld->canProduce(fluid))
            return true;
    }
    return false;
}

void GameState::_judgeGoals(float step, bool& noFluidThisStep)
{
    (void)step;
    if (std::all_of(mGoals.begin(), mGoals.end(), [](const Goal& g) { return g.portal->mComplete; }))
        mWon = true;
    if (!_fluidAvailable())
    {
        // Every level lost for want of fluid counts once toward the achievement.
        if (!mNotADropCounted && mWorld->mObjectWorld)
            mWorld->mObjectWorld->countAchievementProgress("ACH_NOT_A_DROP", kNotADropThreshold);
        mLost = true;
        mLossReason = LR_NoFluid;
        mNotADropCounted = true;
        noFluidThisStep = true;
    }
    for (const auto& object : mWorld->mObjects)
    {
        if (object->mKind == OK_Generator && object->mState == 1)
        {
            mLossReason = mPreset == SP_MainCharacter ? LR_GeneratorBrokenMain : LR_GeneratorBrokenSecond;
            if (mGraceElapsed)
                mLost = true;
            return;
        }
    }
    if (mLossReason != LR_NoFluid)
        return;
    // The first shortage is forgiven for 0.6 time units: the loss is taken back here and again on
    // each step while the period runs. If fluid is still missing once it is over, the last branch
    // lets the loss stand. The timer does not return to 0 by itself, so a later shortage loses at
    // once.
    if (mGraceTimer == 0.0f)
    {
        mGraceElapsed = false;
        mGraceTimer = 0.6f;
        mLossReason = LR_None;
        mLost = false;
    }
    else if (!mGraceElapsed)
    {
        mLossReason = LR_None;
        mLost = false;
    }
    else
    {
        mLost = noFluidThisStep;
    }
}

void GameState::update(float step)
{
    if (mGraceTimer > 0.0f)
    {
        mGraceTimer -= step;
        if (!(mGraceTimer > 0.0f))
        {
            mGraceElapsed = true;
            // Landing on exactly 0 would look like an unused grace period and grant a second one.
            if (mGraceTimer == 0.0f)
                mGraceTimer = -1.0f;
        }
    }
    if (mPreset != SP_Bonus && (mGoals.empty() || !mWorld->mFluidSimulation))
        return;
    // Once won or lost, the level is not judged again.
    if (!mWon && !mLost)
    {
        if (mPreset == SP_Bonus)
        {
            if (mWorld->bonusFail())
                mLost = true;
            else if (mWorld->bonusWon())
                mWon = true;
        }
        else
        {
            bool noFluid = false;
            _judgeGoals(step, noFluid);
        }
    }
    // The clock runs from the win until just past mWinWait. With mWinWait at -1 it stays at 0, and
    // the win counts as settled at once.
    if (mWon && mWinTime <= mWinWait)
        mWinTime += step;
    if (mLost && mPreset == SP_Bonus && mWinTime <= mWinWait)
        mWinTime += step;
}

bool GameState::_hasRequirements() const
{
    // Counts below 0 mean no such rule. The words winwait, waitforwin, onlybombs and onlymixing do
    // not count as requirements on their own.
    return mRequiredHatched >= 0 || !mNoSpoutNames.empty() || !mNoSwitchNames.empty() || mRequiredExplosions >= 0
        || !mLoseFluids.empty() || !mNoFingerPopNames.empty() || mNoMakeIce || mMaxTouches >= 0 || mNoSteamTouchIce;
}

bool GameState::_requirementsWon() const
{
    // With a wait set there is no verdict, here or in _requirementsFailed, until the clock has
    // passed it.
    if (mWinWait != -1.0f && mWinTime <= mWinWait)
        return false;
    if (mRequiredHatched >= 0 && mHatchedCount != mRequiredHatched)
        return false;
    if (contains(mActiveSpoutNames, mNoSpoutNames) || contains(mChangedSwitchNames, mNoSwitchNames))
        return false;
    for (int fluid : mLoseFluids)
    {
        if (mWorld->liveParticleCount(fluid) > 0)
            return false;
    }
    if (mNoMakeIce && mMadeIce)
        return false;
    const bool touchesOk = mMaxTouches < 0 || mTouchCount <= mMaxTouches;
    const bool steamOk = !(mNoSteamTouchIce && mSteamTouchedIce);
    // Without waitforwin, meeting the rules is enough and the portals need not be complete.
    if (!mWaitForWin)
        return touchesOk && steamOk;
    return touchesOk && steamOk && mWon && mWinWait <= mWinTime;
}

bool GameState::_requirementsFailed() const
{
    if (mWinWait != -1.0f && mWinTime <= mWinWait)
        return false;
    const bool winSettled = mWon && mWinWait <= mWinTime;
    // Too many hatched fails at once, too few only after the win has settled. With seeds:2, a
    // third hatching loses immediately, while a single one loses only when the portals are
    // complete and the wait is over.
    if (mRequiredHatched >= 0 && (mHatchedCount > mRequiredHatched || (mHatchedCount < mRequiredHatched && winSettled)))
        return true;
    if (mRequiredExplosions >= 0)
    {
        const int total = mBombExplosions + mMixingExplosions;
        if ((mOnlyBombs && mMixingExplosions > 0) || (mOnlyMixing && mBombExplosions > 0))
            return true;
        if (total > mRequiredExplosions || (total < mRequiredExplosions && mWon))
            return true;
    }
    if (contains(mActiveSpoutNames, mNoSpoutNames) || contains(mChangedSwitchNames, mNoSwitchNames))
        return true;
    if (mNoMakeIce && mMadeIce)
        return true;
    if (mMaxTouches >= 0 && mTouchCount > mMaxTouches)
        return true;
    return mNoSteamTouchIce && mSteamTouchedIce;
}

bool GameState::isGameWon() const
{
    return _hasRequirements() ? _requirementsWon() : mWon;
}

bool GameState::isGameOver()
{
    // Bonus levels report no loss unless mLossAllowed is set, even when mLost is true.
    if (mWorld->mIsBonusLevel && !mLossAllowed)
        return false;
    if (_hasRequirements() && _requirementsFailed())
    {
        // A broken rule replaces any earlier loss reason.
        mLossReason = LR_Requirement;
        return true;
    }
    return mLost;
}

int GameState::getGoalOverflow() const
{
    int sum = 0;
    for (const Goal& goal : mGoals)
        sum += goal.portal->mOverflow;
    return sum;
}

int GameState::_countGoals(int fluid, bool (*counts)(const SecondaryGoal&)) const
{
    int n = 0;
    for (const SecondaryGoal& goal : mSecondaryGoals)
    {
        // A fluid of -1 matches all goals.
        if ((fluid == -1 || goal.allowedFluid == fluid) && counts(goal))
            ++n;
    }
    // Capped at three: five matching stars still give 3.
    return std::min(n, 3);
}

int GameState::getNumSecondaryGoalsOfType(int fluid) const
{
    return _countGoals(fluid, [](const SecondaryGoal&) { return true; });
}

int GameState::getNumSecondaryGoalSuccesses(int fluid) const
{
    return _countGoals(fluid, [](const SecondaryGoal& g) { return g.hatched; });
}

int GameState::getNumSecondaryGoalFailures(int fluid) const
{
    return _countGoals(fluid, [](const SecondaryGoal& g) { return g.failed; });
}

void GameState::_starChangeCallback(void* record)
{
    // The cast is unchecked, so record must point to a StarChange.
    const auto* change = static_cast<const StarChange*>(record);
    for (SecondaryGoal& goal : mSecondaryGoals)
    {
        if (goal.star != change->star)
            continue;
        goal.hatched = change->hatched != 0;
        goal.failed = change->failed != 0;
    }
    // Hatchings are counted only while a seeds rule is set, so the requirements must be read
    // before the first star hatches.
    if (mRequiredHatched >= 0 && change->hatched != 0)
        ++mHatchedCount;
}

// Drops the pointer but keeps the entry, so a destroyed star still counts in the totals with its
// last result.
void GameState::objectDestroyed(const WorldObject* object)
{
    for (SecondaryGoal& goal : mSecondaryGoals)
    {
        if (goal.star == object)
            goal.star = nullptr;
    }
}

void GameState::_switchChangeCallback(const std::string& switchName)
{
    // Names are only added, so a switch that is set back still counts as changed.
    mChangedSwitchNames.insert(switchName);
}

void GameState::_notifySpoutActivity(const std::string& spoutName)
{
    mActiveSpoutNames.insert(spoutName);
}

} // namespace Dadez
