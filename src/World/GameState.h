// Judges a level: the portals to fill, the stars, the preset (whose rules apply, or the bonus
// rules) and the extra requirements a level may carry; decides every fixed step whether the level
// is won or lost and why.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace Dadez
{

class World;
class WorldObject;

class GameState
{
public:
    enum StatePreset
    {
        SP_MainCharacter = 0,
        SP_SecondCharacter = 1,
        SP_Bonus = 2,
    };

    // Loss codes in mLossReason.
    enum LossReason
    {
        LR_None = 0,
        LR_NoFluid = 1,
        LR_GeneratorBrokenSecond = 5,
        LR_GeneratorBrokenMain = 6,
        LR_Requirement = 7,
    };

    struct Goal
    {
        WorldObject* portal = nullptr;
    };

    struct SecondaryGoal
    {
        WorldObject* star = nullptr;
        bool hatched = false;
        bool failed = false;
        int allowedFluid = 0;
    };

    // Handed by address to `_starChangeCallback`.
    struct StarChange
    {
        WorldObject* star = nullptr;
        unsigned char hatched = 0;
        unsigned char failed = 0;
    };

    explicit GameState(World* world);

    void reset();
    void init(const std::string& word, const std::vector<WorldObject*>& portals,
              const std::vector<WorldObject*>& stars);
    void init(StatePreset preset, const std::vector<WorldObject*>& portals, const std::vector<WorldObject*>& stars);
    void setAdditionalRequirements(const std::string& text);
    void update(float step);

    bool isGameWon() const;
    bool isGameOver();
    int getGoalOverflow() const;
    int getNumSecondaryGoalsOfType(int fluid) const;
    int getNumSecondaryGoalSuccesses(int fluid) const;
    int getNumSecondaryGoalFailures(int fluid) const;

    void _starChangeCallback(void* record);
    void _switchChangeCallback(const std::string& switchName);
    void _notifySpoutActivity(const std::string& spoutName);
    void _notifyTouch() { ++mTouchCount; }
    void _notifyMadeIce() { mMadeIce = true; }
    void _notifySteamTouchedIce() { mSteamTouchedIce = true; }
    // Deleted objects: a star's goal keeps its result but no longer points at the star.
    void objectDestroyed(const WorldObject* object);

    World* mWorld;
    std::set<int> mAcceptedFluids;
    std::vector<Goal> mGoals;
    std::vector<SecondaryGoal> mSecondaryGoals;
    bool mWon = false;
    bool mLost = false;
    int mLossReason = LR_None;
    StatePreset mPreset = SP_MainCharacter;
    bool mWaitForWin = true;
    bool mGraceElapsed = true;
    float mWinTime = 0.0f;
    float mWinWait = -1.0f;
    float mGraceTimer = 0.0f;
    int mRequiredHatched = -1;
    int mHatchedCount = 0;
    std::vector<std::string> mNoSpoutNames;
    std::set<std::string> mActiveSpoutNames;
    std::vector<std::string> mNoSwitchNames;
    std::set<std::string> mChangedSwitchNames;
    int mRequiredExplosions = -1;
    int mBombExplosions = 0;
    int mMixingExplosions = 0;
    bool mOnlyBombs = false;
    bool mOnlyMixing = false;
    std::set<int> mLoseFluids;
    std::vector<std::string> mNoFingerPopNames;
    bool mNoMakeIce = false;
    bool mMadeIce = false;
    int mMaxTouches = -1;
    int mTouchCount = 0;
    bool mNoSteamTouchIce = false;
    bool mSteamTouchedIce = false;
    bool mNotADropCounted = false;
    bool mLossAllowed = true;

    bool _hasRequirements() const;
    bool _requirementsWon() const;
    bool _requirementsFailed() const;

private:
    int _countGoals(int fluid, bool (*counts)(const SecondaryGoal&)) const;
    bool _fluidAvailable() const;
    void _judgeGoals(float step, bool& noFluidThisStep);
};

} // namespace Dadez
