// Motors, paths and pins of level objects: the rotating motor, the path motor with its per-point
// speeds, waits and turns, the broken run of a gate whose switch acid destroyed, and the path and
// pin constraints.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Graphics/Sprites/Sprite.h"
#include "Data/DadezConstants.h"
#include "Utilities/SoundEffectInstance.h"

#include "Objects/InteractiveObject.h"
#include "Objects/ObjectMath.h"
#include "Objects/ObjectTuning.h"
#include "Objects/Switch.h"

namespace Dadez
{

namespace
{

// Progress per second of a command that should finish within one step (a move of no length, a
// wait of no time): large, yet finite so that progress stays a number.
constexpr float kInstantRate = 1.0e6f;

float wrapAngle(float angle)
{
    const float twoPi = 2.0f * ObjectTuning::kPi;
    while (angle > ObjectTuning::kPi)
        angle -= twoPi;
    while (angle <= -ObjectTuning::kPi)
        angle += twoPi;
    return angle;
}

// A vector of length 1e-8 or less comes back unchanged, so nothing is divided by zero; dot
// products with it then stay close to 0.
Orvel::Vector2 unitOrSame(const Orvel::Vector2& v)
{
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// The point of segment a-b nearest p, with its parameter along the segment.
Orvel::Vector2 closestOnSegment(const Orvel::Vector2& a, const Orvel::Vector2& b, const Orvel::Vector2& p, float& t)
{
    Orvel::Vector2 d = b - a;
    const float length = d.length();
    if (length > 1e-8f)
        d /= length;
    // With d of length 1, s is the distance along the segment: a (0,0), b (10,0) and p (4,3) give
    // s = 4, t = 0.4 and the point (4,0). If a equals b, s is 0 and a is returned.
    const float s = d.dot(p - a);
    if (s <= 0.0f)
    {
        t = 0.0f;
        return a;
    }
    if (s >= length)
    {
        t = 1.0f;
        return b;
    }
    t = s / length;
    return a + d * s;
}

// The speed, wait and turn lists may be shorter than the path; an index outside a list, negative
// ones included, yields the fallback.
float entryOr(const std::vector<float>& list, int index, float fallback)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return fallback;
    return list[static_cast<size_t>(index)];
}

} // namespace

// The comparison is exact, so "In" or an unknown word gives 0 like an empty text.
int InteractiveObject::strToMoveEase(const std::string& text)
{
    if (text == "in")
        return 1;
    if (text == "out")
        return 2;
    if (text == "both")
        return 3;
    return 0;
}

// On false, both outputs keep what the caller had in them.
bool InteractiveObject::getMotorPath(std::vector<Orvel::Vector2>& out, bool& closed) const
{
    if (mPath.empty())
        return false;
    out = mPath;
    closed = mPathIsClosed;
    return true;
}

void InteractiveObject::breakGateSprites()
{
    for (SpriteInfo& info : mForegroundSprites)
    {
        // A sprite without a BROKEN animation keeps both its animation and its angle.
        if (!info.sprite->getAnimation("BROKEN"))
            continue;
        info.sprite->playAnimation("BROKEN");
        // One to four quarter turns, picked at random, so that broken pieces do not all lie alike.
        info.sprite->setLocalAngleZ(static_cast<float>(std::rand() % 4 + 1) * ObjectTuning::kPi * 0.5f);
    }
}

// Counts the requests: an "on" acts at once, while an "off" acts only when the count is down to 0
// or below. After on, on, off the count is 1 and the motor still runs. What on and off mean
// depends on mSwitchBehavior.
void InteractiveObject::setMotorOn(bool on)
{
    mMotorOnCount += on ? 1 : -1;
    bool changeState = false;
    switch (mSwitchBehavior)
    {
    case 2: // Pause: the switch stops the motor
        if (on)
        {
            mRotationDirection = 0.0f;
            mMotorOn = false;
        }
        else if (mMotorOnCount <= 0)
        {
            mRotationDirection = 1.0f;
            mMotorOn = true;
        }
        break;
    case 3: // ReverseDirection
        if (on)
            mRotationDirection = -1.0f;
        else if (mMotorOnCount <= 0)
            mRotationDirection = 1.0f;
        break;
    case 4: // Gravity: swings back unless the switch holds it forward
        if (on)
            mRotationDirection = 1.0f;
        else if (mMotorOnCount <= 0)
            mRotationDirection = -1.0f;
        break;
    default:
        changeState = on || mMotorOnCount <= 0;
        break;
    }
    if (changeState)
    {
        const bool wasOn = mMotorOn;
        mMotorOn = on;
        // A motor with a gravity scale rejoins its path at the point nearest to where it is now,
        // not at the progress it had when it stopped.
        if (!wasOn && on && mGravityScale != 0.0f)
            _inferMotorPosition();
        else if (wasOn && !on && !mMute && mMotorSound
                 && mMotorSound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
            mMotorSound->pause();
    }
    // Placed after the switch because case 2 changes mMotorOn without setting changeState.
    _playForegroundAnimationIfNew(mGearIndex, mMotorOn ? "IDLE_ON" : "IDLE");
}

// Reverses the path motor and rescales its lists in place; a multiplier of 2 doubles the speeds
// and halves the waits. The change is lasting, so a second call would scale again; mBrokenRun, set
// by _applyCommand, keeps _updateMotor from making one.
void InteractiveObject::_turnAround()
{
    mMotorDirection = -mMotorDirection;
    for (float& speed : mMotorMoveSpeeds)
        speed *= mBrokenSpeedMultiplier;
    for (float& speed : mMotorTurnSpeeds)
        speed *= mBrokenSpeedMultiplier;
    // A multiplier of 0 or less stops the motor's moves; its waits are then left as they were.
    if (mBrokenSpeedMultiplier > 0.0f)
        for (float& wait : mMotorWaitTimes)
            wait /= mBrokenSpeedMultiplier;
}

// Segment i joins points i and i + 1. Four points give a last index of 3 when closed and 2 when
// open; an open path of one point gives -1, which callers read as no path to follow.
int InteractiveObject::_lastSegmentIndex() const
{
    const int points = static_cast<int>(mPath.size());
    return mPathIsClosed ? points - 1 : points - 2;
}

// A nonzero mDegreesPerSecond turns the object and leaves the path unused. Otherwise the current
// command, a move along a segment or a wait at a point, advances by mMotorRate from progress 0 to
// 1, the object is placed, and _goNextMotorCommand starts the following command once this one is
// finished.
void InteractiveObject::_updateMotor(float dt)
{
    if (!mMotorOn)
        return;
    if (mDegreesPerSecond != 0.0f)
    {
        const float angle = getLocalAngleZ() + mDegreesPerSecond * mRotationDirection * dt;
        if (mSwitchBehavior != 4)
        {
            setLocalAngleZ(angle);
            return;
        }
        const float sign = mDegreesPerSecond < 0.0f ? -1.0f : 1.0f;
        // The sign makes the forward direction positive: at a negative speed with start angle 0,
        // an angle of -0.5 counts as 0.5. The limit is tested by magnitude but added with its own
        // sign, so mMaxRelativeAngle must have the sign of the speed.
        const float relative = wrapAngle(angle - mStartAngle) * sign;
        if (relative <= std::fabs(mMaxRelativeAngle))
            setLocalAngleZ(relative < 0.0f ? mStartAngle : angle);
        else
            setLocalAngleZ(mStartAngle + mMaxRelativeAngle);
        return;
    }
    if (_lastSegmentIndex() < 0)
        return;
    // An index of -1 means that no command has been set up yet; if no segment is found, the next
    // step tries again.
    if (mMotorIndex == -1)
    {
        _inferMotorPosition();
        if (mMotorIndex == -1)
            return;
    }
    mMotorProgress = std::min(1.0f, mMotorProgress + mMotorRate * dt);
    // Progress summed step by step in floats stops a hair short of the end; that counts as there.
    if (mMotorProgress > 1.0f - 1e-5f)
        mMotorProgress = 1.0f;
    bool finished = mMotorProgress == 1.0f;
    // The end is a completed move on the last segment forwards or on segment 0 backwards; a
    // completed wait does not count.
    const bool atEnd = finished && !mMotorWaiting
        && ((mMotorDirection == 1 && mMotorIndex == _lastSegmentIndex())
            || (mMotorDirection == -1 && mMotorIndex == 0));
    bool place = false;
    Orvel::Vector2 position = getLocalPosition2D();
    float angle = getLocalAngleZ();
    if (!atEnd && (!finished || !mMotorStartWaitDone))
    {
        // The switch broke during this command: the motor turns round, and finished = true lets
        // _goNextMotorCommand begin the broken run from the object's present place.
        if (mMotorBreakable && mSwitchBroken && !mBrokenRun)
        {
            _turnAround();
            finished = true;
        }
        // A wait has equal start and end points, so this formula holds it in place while the angle
        // may still turn.
        position = mSegmentStart + (mSegmentEnd - mSegmentStart) * mMotorProgress;
        angle = mSegmentStartAngle + (mSegmentEndAngle - mSegmentStartAngle) * mMotorProgress;
        place = true;
    }
    else if (!mMotorPingPong && !mMotorBreakable)
    {
        // _goNextMotorCommand adds the forward direction 1 to this -1, so a closed path starts
        // again at segment 0.
        if (mPathIsClosed)
            mMotorIndex = -1;
        else
        {
            const float segmentLength = (mSegmentEnd - mSegmentStart).length();
            const float turned = std::fabs(mSegmentEndAngle - mSegmentStartAngle);
            // The impact is heard for a move of at least 1 unit or a turn of at least 5 degrees
            // (0.0872665 radians).
            const bool strong = segmentLength >= 1.0f || turned >= 0.0872665f;
            // The motor stays on at the end of an open path and comes through here every step;
            // requiring some distance or angle still to go limits the sound to the arrival.
            const bool away = getLocalPosition2D().distance(mSegmentEnd) > 0.01f
                || std::fabs(getLocalAngleZ() - mSegmentEndAngle) > 0.0087266f;
            if (strong && away)
            {
                mImpactPosition = getWorldPosition2D();
                _playSound(ObjectTuning::kSoundMotorImpact);
            }
            position = mSegmentEnd;
            angle = mSegmentEndAngle;
            place = true;
            finished = false;
        }
    }
    else if (mMotorPingPong)
    {
        // The index first steps past the end, then the direction flips, so the step in
        // _goNextMotorCommand lands on the same segment again: from last segment 2 it goes to 3
        // and back to 2, now travelled backwards.
        mMotorIndex += mMotorDirection;
        mMotorDirection = -mMotorDirection;
        finished = true;
    }
    else
    {
        const float firstWaitTurn = entryOr(mMotorWaitTurns, 0, 0.0f);
        // The end is reached, but the first point still has a wait that turns the object. The flag
        // is set and _goNextMotorCommand starts that wait; when it is over, the flag leads back to
        // this chain and the motor can stop.
        if (mMotorIndex == 0 && !mMotorStartWaitDone && firstWaitTurn != 0.0f)
        {
            if (entryOr(mMotorWaitTimes, 0, 0.0f) > 0.0f)
                mMotorStartWaitDone = true;
        }
        else if (!mSwitchBroken)
        {
            _playSound(ObjectTuning::kSoundMotorImpact);
            mMotorOn = false;
            finished = false;
        }
        else if (mBrokenRun)
        {
            if (mMotorIndex != 0)
                mMotorIndex = static_cast<int>(mPath.size()) - 1;
            mMotorOn = false;
            _playSound(ObjectTuning::kSoundMotorImpact);
            if (mSwitch)
                mSwitch->setDead();
            finished = false;
        }
        else
        {
            _turnAround();
            finished = true;
        }
    }
    // Branches that merely choose another command leave place false, so the object stays where it
    // was for this step.
    if (place)
    {
        setLocalPosition2D(position);
        setLocalAngleZ(angle);
    }
    if (mForegroundSprites.size() >= 2)
    {
        // mMotorIndex may be -1 here after a closed path ended; the fallback of 0 then leaves the
        // gear still for one step.
        float g
            = entryOr(mMotorMoveSpeeds, mMotorIndex, 0.0f) * DadezConstants::SWITCH_GEAR_ROTATION_SPEED_MULTIPLIER * dt;
        if (mPathGoesRight)
            g = -g;
        if (mSwitchBroken)
            g = -g;
        Orvel::Sprite* gear = mForegroundSprites.back().sprite.get();
        gear->setLocalAngleZ(gear->getLocalAngleZ() + g);
    }
    // mMotorOn is tested again because the branches above may have switched the motor off.
    if (finished && mMotorOn)
        _goNextMotorCommand();
}

// After a move the index steps on, and the new point's wait comes first if it has one; after a
// wait the index stays and its move follows. Going forwards from move 0 to a point 1 with a wait
// of 2 seconds, the order is move 0, wait 1, move 1.
void InteractiveObject::_goNextMotorCommand()
{
    int index = mMotorIndex;
    bool wait = false;
    if (!mMotorWaiting)
    {
        // A broken gate turns round within its segment, so the index must hold until the broken
        // run has begun, and again once the start wait is done.
        const bool holdIndex = mMotorBreakable && mSwitchBroken && (!mBrokenRun || mMotorStartWaitDone);
        if (!holdIndex)
            index = std::clamp(index + mMotorDirection, 0, std::max(0, _lastSegmentIndex()));
        wait = entryOr(mMotorWaitTimes, index, 0.0f) > 0.0f;
    }
    _applyCommand(index, wait);
}

// Makes a move or a wait the current command: sets its end points, angles and rate and clears the
// progress. Angles start from the present angle, so turns add up from command to command.
void InteractiveObject::_applyCommand(int index, bool wait)
{
    const int points = static_cast<int>(mPath.size());
    if (points == 0)
        return;
    index = std::clamp(index, 0, points - 1);
    mMotorIndex = index;
    const Orvel::Vector2 p = mPath[static_cast<size_t>(index)];
    const Orvel::Vector2 q = mPath[static_cast<size_t>((index + 1) % points)];
    const float currentAngle = getLocalAngleZ();
    // A broken run has to begin with a move, since that branch sets mBrokenRun.
    if (wait && mMotorBreakable && mSwitchBroken && !mBrokenRun)
        wait = false;
    mMotorProgress = 0.0f;
    if (!wait)
    {
        mMotorWaiting = false;
        // Travelling backwards uses the same segment index with its ends swapped.
        mSegmentStart = mMotorDirection >= 0 ? p : q;
        mSegmentEnd = mMotorDirection >= 0 ? q : p;
        // Starting from the present place rather than from a path point avoids a jump.
        if (mSwitchBroken && !mBrokenRun)
        {
            mSegmentStart = getLocalPosition2D();
            mBrokenRun = true;
        }
        // Distances are measured in the object's own scale: 10 units at scale 2 and speed 5 count
        // as 5 and take 1 second. An axis with a scale near 0 is left undivided.
        const Orvel::Vector2 scale = getLocalScale2D();
        Orvel::Vector2 span = mSegmentEnd - mSegmentStart;
        if (std::fabs(scale.x) > 1e-8f)
            span.x /= scale.x;
        if (std::fabs(scale.y) > 1e-8f)
            span.y /= scale.y;
        const float length = span.length();
        const float speed = entryOr(mMotorMoveSpeeds, index, 1.0f);
        mSegmentStartAngle = currentAngle;
        if (length <= 1e-6f)
        {
            // Nothing to travel: the move ends in one step.
            mMotorRate = kInstantRate;
            mSegmentEndAngle = currentAngle;
        }
        else if (speed <= 0.0f)
        {
            // No speed: the motor holds at the start of this move.
            mMotorRate = 0.0f;
            mSegmentEndAngle = currentAngle;
        }
        else
        {
            const float duration = length / speed;
            mMotorRate = 1.0f / duration;
            // Move turns are speeds: 0.5 radians per second over a 2 second move adds 1 radian, or
            // takes it away when going backwards.
            mSegmentEndAngle = currentAngle + entryOr(mMotorTurnSpeeds, index, 0.0f) * mMotorDirection * duration;
        }
        return;
    }
    mMotorWaiting = true;
    int pointIndex = index;
    if (mSwitchBroken && mBrokenRun && !mMotorStartWaitDone)
        pointIndex = std::min(index + 1, points - 1);
    mSegmentStart = mPath[static_cast<size_t>(pointIndex)];
    mSegmentEnd = mSegmentStart;
    if (mSwitchBroken && !mMotorBreakable && !mBrokenRun)
    {
        mSegmentStart = getLocalPosition2D();
        mSegmentEnd = mSegmentStart;
    }
    mSegmentStartAngle = currentAngle;
    // Unlike a move's turn, a wait's turn is the whole angle, whatever the wait time.
    mSegmentEndAngle = currentAngle + entryOr(mMotorWaitTurns, index, 0.0f) * mMotorDirection;
    // The first wait of a broken run turns back to the angle at which the previous wait began. It
    // must read mMotorLastEndAngle before the line below replaces it.
    if (mBrokenRun && !mBrokenTurnAdjusted)
    {
        mSegmentEndAngle = mMotorLastEndAngle;
        mBrokenTurnAdjusted = true;
    }
    mMotorLastEndAngle = currentAngle;
    const float waitTime = entryOr(mMotorWaitTimes, index, 0.0f);
    mMotorRate = waitTime > 0.0f ? 1.0f / waitTime : kInstantRate;
}

// Picks the segment nearest to the object and starts its command there; on a tie the earlier
// segment wins.
void InteractiveObject::_inferMotorPosition()
{
    mMotorWaiting = false;
    const int last = _lastSegmentIndex();
    if (last < 0)
        return;
    const Orvel::Vector2 here = getWorldPosition2D();
    int best = -1;
    float bestT = 0.0f;
    // Compared with squared distances, so a path more than about 316 units away is not joined and
    // mMotorIndex stays as it was.
    float bestDistance = 99999.9f;
    const size_t points = mPath.size();
    for (int i = 0; i <= last; ++i)
    {
        float t = 0.0f;
        const Orvel::Vector2 c
            = closestOnSegment(mPath[static_cast<size_t>(i)], mPath[(static_cast<size_t>(i) + 1) % points], here, t);
        const float distance = (c - here).lengthSquared();
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
            bestT = t;
        }
    }
    if (best < 0)
        return;
    // The first wait is made only by an object standing at the very start of the path.
    const bool wait = best == 0 && bestT < 0.0001f && entryOr(mMotorWaitTimes, 0, 0.0f) > 0.0f;
    _applyCommand(best, wait);
    // Has to follow _applyCommand, which sets the progress to 0.
    mMotorProgress = bestT;
}

void InteractiveObject::_applyConstraints()
{
    if (mConstraintType == 2)
    {
        const Orvel::Vector2 d = unitOrSame(getWorldPosition2D() - mPinPosition);
        const Orvel::Vector2 r0 = unitOrSame(mPinOffset);
        // Rounding can push the dot product slightly past 1, for which acos would give NaN.
        const float cosine = std::clamp(d.dot(r0), -1.0f, 1.0f);
        float theta = std::acos(cosine);
        // acos gives no direction, so the cross product supplies it: from r0 (1,0) to d (0,-1) it
        // is -1, and pi/2 becomes -pi/2.
        if (r0.x * d.y - r0.y * d.x <= 0.0f)
            theta = -theta;
        theta = std::clamp(theta, mPinMinAngle, mPinMaxAngle);
        mPinAngle = theta;
        // Turning the original offset, not the present one, keeps the arm's length from drifting.
        const Orvel::Vector2 arm = rotateVector(mPinOffset, theta);
        setLocalPosition2D(mPinPosition + arm);
        setLocalAngleZ(mPinStartAngle + theta);
        // Exact comparison works because clamp returns the limit itself.
        if (theta == mPinMinAngle || theta == mPinMaxAngle)
            mVelocity = Orvel::Vector2::Zero;
        else
        {
            const Orvel::Vector2 radial = unitOrSame(arm);
            // Takes away the part along the arm: with arm direction (1,0), velocity (3,2) becomes
            // (0,2).
            mVelocity -= radial * mVelocity.dot(radial);
        }
        return;
    }
    if (mConstraintType != 1 || mPath.empty())
        return;
    if (mPath.size() == 1)
    {
        setLocalPosition2D(mPath.front());
        mVelocity = Orvel::Vector2::Zero;
        return;
    }
    const Orvel::Vector2 here = getWorldPosition2D();
    // A closed path has one more segment, from the last point back to the first.
    const size_t segments = mPathIsClosed ? mPath.size() : mPath.size() - 1;
    float bestDistance = 1e9f;
    float bestT = 0.0f;
    size_t best = 0;
    Orvel::Vector2 bestPoint = mPath.front();
    for (size_t i = 0; i < segments; ++i)
    {
        float t = 0.0f;
        const Orvel::Vector2 c = closestOnSegment(mPath[i], mPath[(i + 1) % mPath.size()], here, t);
        const float distance = (c - here).lengthSquared();
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
            bestT = t;
            bestPoint = c;
        }
    }
    setLocalPosition2D(bestPoint);
    // closestOnSegment sets t to exactly 0 or 1 at an end, so these comparisons are reliable.
    if ((best == 0 && bestT == 0.0f) || (best == segments - 1 && bestT == 1.0f))
        mVelocity = Orvel::Vector2::Zero;
    else
    {
        const Orvel::Vector2 direction = unitOrSame(mPath[(best + 1) % mPath.size()] - mPath[best]);
        // Keeps the part along the segment: for direction (1,0), velocity (3,2) becomes (3,0).
        mVelocity = direction * mVelocity.dot(direction);
    }
}

} // namespace Dadez
