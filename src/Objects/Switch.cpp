/*
 * Turns fluid touching one collision shape into motor commands for connected objects and into
 * reports to a state-change callback. A particle collision either switches the state on, presses
 * the nearest button or breaks the switch for good, depending on the fluid and the switch type.
 * The per-frame update counts down the momentary timeout, spins the gear and slides the buttons
 * towards their pressed or released distance. Event 0 is reported for a switch-on, a button press
 * or a break, and event 1 when the state is set to off.
 */
#include "Objects/Switch.h"
#include "Data/DadezConstants.h"

#include "Graphics/Sprites/Sprite.h"
#include "Text/StringHelper.h"

#include "Objects/ObjectTuning.h"

namespace Dadez
{

Switch::Switch(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, false)
    , mMomentaryTimeout(DadezConstants::SWITCH_MOMENTARY_DEFAULT_TIMEOUT)
{
    mInteractiveType = IT_Switch;
}

// Keeps a raw pointer and points the object back at this switch. An object connected to a second
// switch has its back link overwritten but stays in the first switch's collection.
void Switch::connectObject(InteractiveObject* object)
{
    if (!object)
        return;
    mConnectedObjects.insert(object);
    object->mSwitch = this;
}

// Must run before the object's memory goes, because state changes and updates dereference the
// stored pointers. The back link is cleared only if it still names this switch, so a later
// connection to another one survives.
void Switch::notifyObjectDestroyed(InteractiveObject* other)
{
    if (mConnectedObjects.erase(other) > 0 && other->mSwitch == this)
        other->mSwitch = nullptr;
}

void Switch::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("SwitchType"))
    {
        // Matched without regard to case; any other text leaves the type as it was.
        const std::string type = Orvel::StringHelper::toLower(p->asString());
        if (type == "flip")
            mSwitchType = ST_Flip;
        else if (type == "momentary")
            mSwitchType = ST_Momentary;
    }
    if (const Orvel::Property* p = properties.getValueForKey("MainPieceIndex"))
        mMainPieceIndex = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("GearIndex"))
        mSwitchGearIndex = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("MomentaryTimeout"))
        mMomentaryTimeout = p->asFloat();
    // Read after SwitchType because _setState reports and plays its sound according to the type.
    if (const Orvel::Property* p = properties.getValueForKey("StartOn"))
        _setState(p->asInt() == 1);
    // Numbering must start at 0 without gaps: with Button0 and Button2 given, the loop stops at
    // the missing Button1 and only Button0 is kept. The values are foreground sprite indices.
    for (int i = 0;; ++i)
    {
        const Orvel::Property* button = properties.getValueForKey("Button" + std::to_string(i));
        if (!button)
            break;
        mButtons.push_back(button->asInt());
    }
    if (const Orvel::Property* p = properties.getValueForKey("ButtonIn"))
        mButtonIn = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("ButtonOut"))
        mButtonOut = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SpoutCollisionIndex"))
        mSpoutCollisionIndex = p->asInt();
    // One flag per button, since both arrays are walked with the same index.
    mButtonsPressed.assign(mButtons.size(), false);
}

void Switch::_report(int event)
{
    if (!mStateChangeCallback)
        return;
    // The local copy keeps the callback alive for the whole call, even if the handler replaces or
    // clears the member. The parameters live on the stack, so a handler must not keep their
    // address.
    Orvel::SharedPtr<Orvel::Callback> callback = mStateChangeCallback;
    SwitchStateChangeParameters parameters{this, event};
    callback->invoke(&parameters);
}

// A momentary switch sends no event 0 from here; that comes from _triggerMomentary once the
// touched button is known. Switching off releases the pressed buttons, then sends a single event 1
// however many were down.
void Switch::_setState(bool on)
{
    if (!mSwitchOn && mSwitchType == ST_Flip && mStateChangeCallback)
    {
        _report(0);
        _playSound(ObjectTuning::kSoundSwitchOn);
    }
    mSwitchOn = on;
    for (SpriteInfo& info : mForegroundSprites)
        info.sprite->playAnimation(on ? "TURN_ON" : "TURN_OFF");
    for (InteractiveObject* object : mConnectedObjects)
        object->setMotorOn(on);
    if (on)
        return;
    for (size_t i = 0; i < mButtonsPressed.size(); ++i)
    {
        if (!mButtonsPressed[i])
            continue;
        _playSound(ObjectTuning::kSoundSwitchButtonUp);
        mButtonsPressed[i] = false;
    }
    _report(1);
}

// Picks the button whose sprite is closest to the touch. Sound and report come only when that
// button goes down, while every further touch restarts the full timeout, so steady flow holds the
// switch on. If no button has a sprite, the timer is left alone.
void Switch::_triggerMomentary(const Orvel::Vector2& point)
{
    int nearest = -1;
    float nearestDistance = 99999.9f;
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        Orvel::Sprite* sprite = getForegroundSprite(mButtons[i]);
        if (!sprite)
            continue;
        const float distance = sprite->getWorldPosition2D().distance(point);
        if (distance < nearestDistance)
        {
            // This is a position in mButtons, which also indexes mButtonsPressed, and not the
            // sprite index stored there.
            nearestDistance = distance;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest < 0)
        return;
    if (!mButtonsPressed[static_cast<size_t>(nearest)])
    {
        _playSound(ObjectTuning::kSoundSwitchOn);
        _report(0);
    }
    mButtonsPressed[static_cast<size_t>(nearest)] = true;
    mMomentaryTimer = mMomentaryTimeout;
}

void Switch::_breakByAcid()
{
    if (mWorld)
        mWorld->countAchievementProgress("ACH_CIRCUIT_BREAKER", 20);
    for (InteractiveObject* object : mConnectedObjects)
    {
        object->mSwitchBroken = true;
        object->breakGateSprites();
        // Starts an object that this switch had activated before but that is now at rest; one
        // never activated keeps its motor state.
        if (object->mActivatedBySwitch && !object->isMotorOn())
            object->setMotorOn(true);
    }
    if (Orvel::Sprite* main = getForegroundSprite(mMainPieceIndex))
        main->playAnimation("BROKEN");
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->setVisible(false);
    // Both shape lists lose their first entry together so that their indices keep matching; later
    // shapes move down by one.
    if (!mShapes.empty())
    {
        mShapes.erase(mShapes.begin());
        mGlobalShapes.erase(mGlobalShapes.begin());
    }
    mBroken = true;
    _report(0);
}

void Switch::particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed)
{
    consumed = false;
    // The index and null checks come first because the containment test dereferences the position.
    // That test also catches a particle inside the spout shape when the collision was named for
    // another shape.
    const bool active = mSpoutCollisionIndex >= 0 && particle.position
        && (shape == mSpoutCollisionIndex || shapeContains(*particle.position, mSpoutCollisionIndex));
    if (active && !mBroken)
    {
        if (particle.fluidType == OFT_Water || particle.fluidType == OFT_Cloud)
        {
            const bool cloud = particle.fluidType == OFT_Cloud;
            bool works = true;
            if (cloud)
            {
                // A cloud counts only while it holds water; a dry one leaves the switch untouched.
                works = fluids.touchingCloudHasWater();
                if (works)
                    fluids.magnetTouchingCloudWater(*particle.position,
                                                    DadezConstants::CLOUD_WATER_MAGNET_TOUCH_RADIUS);
            }
            if (works)
            {
                if (!mSwitchOn)
                {
                    _setState(true);
                    // Only the touch that flips the switch costs fluid: a cloud gives up one water
                    // and stays, a plain water particle is consumed. Momentary switches take
                    // nothing.
                    if (mSwitchType == ST_Flip)
                    {
                        if (cloud)
                            fluids.consumeTouchingCloudLowestWater();
                        else
                            consumed = true;
                    }
                    for (InteractiveObject* object : mConnectedObjects)
                        object->mActivatedBySwitch = true;
                }
                // Runs after _setState, so the touch that switches on also presses a button and
                // starts the timer before the next update counts it down.
                if (mSwitchType == ST_Momentary)
                    _triggerMomentary(*particle.position);
            }
        }
        else if (particle.fluidType == OFT_AcidWater)
        {
            _breakByAcid();
            consumed = true;
        }
    }
    // Tested against the current size because a break just above may have removed a shape: with a
    // single shape, index 0 is no longer below 0 and the base handling is skipped.
    if (shape >= 0 && static_cast<size_t>(shape) < mShapes.size())
        _handleCollision(particle, shape);
}

void Switch::_moveButtons(float dt)
{
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        Orvel::Sprite* sprite = getForegroundSprite(mButtons[i]);
        if (!sprite)
            continue;
        const Orvel::Vector2 p = sprite->getLocalPosition2D();
        const float length = p.length();
        // At the origin there is no direction to follow, so a button that gets there stays; a
        // button meant to come out again needs a ButtonIn above zero.
        const Orvel::Vector2 direction = length > 1e-8f ? p / length : p;
        const float target = mButtonsPressed[i] ? mButtonIn : mButtonOut;
        float next = length;
        if (length < target)
            next = std::min(target, length + 4.0f * dt);
        else if (length > target)
            next = std::max(target, length - 4.0f * dt);
        // A button placed beyond both distances snaps to the larger one instead of gliding: from 3
        // with in 0.5, out 1 and dt 0.1, the step gives 2.6 and this cuts it to 1.
        next = std::min(next, mButtonOut > mButtonIn ? mButtonOut : mButtonIn);
        sprite->setLocalPosition2D(direction * next);
    }
}

void Switch::update(float dt)
{
    InteractiveObject::update(dt);
    if (mSwitchType == ST_Momentary && mSwitchOn)
    {
        mMomentaryTimer -= dt;
        if (mMomentaryTimer <= 0.0f)
            _setState(false);
    }
    // The gear turns only while at least one connected object has its motor on, so it rests when
    // they have all stopped by themselves.
    if (mSwitchOn)
    {
        bool driving = false;
        for (InteractiveObject* object : mConnectedObjects)
            driving = driving || object->isMotorOn();
        Orvel::Sprite* gear = getForegroundSprite(mSwitchGearIndex);
        if (driving && gear)
            gear->setLocalAngleZ(gear->getLocalAngleZ() + 3.0f * dt);
    }
    _moveButtons(dt);
}

void Switch::_initFinished()
{
    Orvel::Sprite* first = getForegroundSprite(0);
    if (!first)
        return;
    first->playAnimation(mSwitchOn ? "IDLE_ON" : "IDLE");
    // Only sprite 0 reports animation events, and its turn animation sets the pace for the other
    // foreground sprites.
    first->mEventCallback = Orvel::CreateMemberCallbackPtr(*this, &Switch::_animationEvent);
}

void Switch::_animationEvent(void* data)
{
    auto* event = static_cast<Orvel::SpriteCallbackParameters*>(data);
    if (event->type != Orvel::AET_STOPPED || !event->animation)
        return;
    const std::string& name = event->animation->getName();
    if (name != "TURN_ON" && name != "TURN_OFF")
        return;
    // The idle animation follows the current state, not the name of the animation that ended, so a
    // change made in between wins.
    for (SpriteInfo& info : mForegroundSprites)
        info.sprite->playAnimation(mSwitchOn ? "IDLE_ON" : "IDLE");
}

} // namespace Dadez
