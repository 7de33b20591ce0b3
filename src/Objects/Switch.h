#pragma once

// A fluid-worked switch that drives the motors of other objects: water (or a cloud holding water)
// turns it on, a momentary switch turns off again after a time-out, and acid breaks it for good.

#include <set>
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

// Handed to a switch's state-change callback; lives only for the call.
struct SwitchStateChangeParameters
{
    class Switch* object = nullptr;
    int event = 0; // 0 turned on, a button pressed, or broken; 1 turned off
};

class Switch : public InteractiveObject
{
public:
    enum SwitchType : int
    {
        ST_Flip = 0,
        ST_Momentary = 1
    };

    Switch(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    void connectObject(InteractiveObject* object);
    void setDead() { mDead = true; }

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    bool isSwitchOn() const { return mSwitchOn; }
    bool isBroken() const { return mBroken; }
    bool isDead() const { return mDead; }

    int mSwitchType = ST_Flip;
    bool mSwitchOn = false;
    bool mBroken = false;
    bool mDead = false;
    float mMomentaryTimer = 0.0f;
    float mMomentaryTimeout;
    std::set<InteractiveObject*> mConnectedObjects;
    std::vector<int> mButtons;
    std::vector<bool> mButtonsPressed;
    float mButtonIn = 2.0f;
    float mButtonOut = 4.0f;
    int mSpoutCollisionIndex = -1;
    int mSwitchGearIndex = -1;
    int mMainPieceIndex = 0;
    Orvel::SharedPtr<Orvel::Callback> mStateChangeCallback;

protected:
    void _initFinished() override;

private:
    void _setState(bool on);
    void _triggerMomentary(const Orvel::Vector2& point);
    void _breakByAcid();
    void _animationEvent(void* parameters);
    void _report(int event);
    void _moveButtons(float dt);
};

} // namespace Dadez
