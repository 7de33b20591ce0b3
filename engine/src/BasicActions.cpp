/*
 * Provides timed actions that wait, invoke a callback, or move a float, a vector or a node's
 * position or scale towards an end value. The interpolating actions with an executeSetup read
 * their start value there, so it has to run before the first execute. Each execute call adds dt to
 * the elapsed time, writes the value for that moment, and returns true once the duration is
 * reached. Easing variants define just their own _interpolate here and otherwise rely on the
 * linear action's timing.
 */
#include "BasicActions.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Orvel
{

namespace
{

// The fraction of the duration; a zero duration counts as already complete.
float fractionOf(float elapsed, float duration)
{
    // The negated test also catches NaN, which compares false with everything, so the division
    // below sees positive durations only.
    if (!(duration > 0.0f))
        return 1.0f;
    return elapsed / duration;
}

float advanceClamped(float elapsed, float dt, float duration)
{
    // Stopping at duration keeps the fraction from passing 1: elapsed 0.9 plus dt 0.3 with a
    // duration of 1.0 gives 1.0, not 1.2.
    return std::min(elapsed + dt, duration);
}

float smoothHalfCosine(float t)
{
    // Flat at both ends and steepest in the middle: t of 0.25 gives about 0.146, and 0.5 gives
    // 0.5.
    return 0.5f - 0.5f * std::cos(t * 3.1415927f);
}

} // namespace

Action_Delay::Action_Delay(float seconds)
    : mTimeToDelay(seconds)
{
    assert(mTimeToDelay >= 0.0f && "mTimeToDelay >= 0.0f");
}

bool Action_Delay::execute(float dt)
{
    mElapsed += dt;
    // A delay of zero is complete on the first call, even when dt is 0.
    return mElapsed >= mTimeToDelay;
}

Action_Callback::Action_Callback(const SharedPtr<Callback>& callback, const PropertyList* properties)
    : mCallback(callback)
{
    if (properties)
        mProperties = *properties;
}

bool Action_Callback::execute(float)
{
    if (mCallback)
    {
        // The local reference keeps the callback alive through invoke, even if the call leads to
        // mCallback being released.
        SharedPtr<Callback> callback = mCallback;
        callback->invoke(&mProperties);
    }
    return true;
}

Action_TimedCallback::Action_TimedCallback(float seconds, const SharedPtr<Callback>& callback,
                                           const PropertyList* properties)
{
    // The delay is added first and the callback second; the action has no timing code of its own.
    addAction(new Action_Delay(seconds));
    addAction(new Action_Callback(callback, properties));
}

// ---------------------------------------------------------------------------------------------

Action_FloatLerpTo::Action_FloatLerpTo(float* target, float end, float duration)
    : mTarget(target)
    , mEnd(end)
    , mDuration(duration)
{
}

void Action_FloatLerpTo::executeSetup(float)
{
    // Read at setup rather than at construction, so the motion starts from whatever the target
    // holds by then.
    mStart = *mTarget;
}

float Action_FloatLerpTo::_fraction() const
{
    return fractionOf(mElapsed, mDuration);
}

bool Action_FloatLerpTo::execute(float dt)
{
    // Time moves on before the value is written, so the call that returns true has also written
    // the final value.
    mElapsed = advanceClamped(mElapsed, dt, mDuration);
    *mTarget = _interpolate();
    return mElapsed >= mDuration;
}

float Action_FloatLerpTo::_interpolate() const
{
    return mStart + (mEnd - mStart) * _fraction();
}

float Action_FloatSlerpIn::_interpolate() const
{
    // Starts slowly and ends fast: a fraction of 0.5 gives about 0.293.
    return mStart + (mEnd - mStart) * (1.0f - std::cos(_fraction() * 1.5707964f));
}

float Action_FloatSlerpOut::_interpolate() const
{
    // Starts fast and ends slowly: a fraction of 0.5 gives about 0.707.
    return mStart + (mEnd - mStart) * std::sin(_fraction() * 1.5707964f);
}

float Action_FloatSlerpTo::_interpolate() const
{
    // The shifted sine traces the same curve as smoothHalfCosine, so a fraction of 0.25 gives
    // about 0.146 here too.
    return mStart + (mEnd - mStart) * (0.5f * std::sin(_fraction() * 3.1415927f - 1.570796f) + 0.5f);
}

// ---------------------------------------------------------------------------------------------

Action_VectorLerpTo::Action_VectorLerpTo(Vector2* target, const Vector2& end, float duration)
    : mTarget(target)
    , mEnd(end)
    , mDuration(duration)
{
}

void Action_VectorLerpTo::executeSetup(float)
{
    mStart = *mTarget;
}

float Action_VectorLerpTo::_fraction() const
{
    return fractionOf(mElapsed, mDuration);
}

bool Action_VectorLerpTo::execute(float dt)
{
    mElapsed = advanceClamped(mElapsed, dt, mDuration);
    *mTarget = _interpolate();
    return mElapsed >= mDuration;
}

Vector2 Action_VectorLerpTo::_interpolate() const
{
    return mStart + (mEnd - mStart) * _fraction();
}

Vector2 Action_VectorSlerpTo::_interpolate() const
{
    return mStart + (mEnd - mStart) * smoothHalfCosine(_fraction());
}

// ---------------------------------------------------------------------------------------------

void Action_NodeLerpTo::executeSetup(float)
{
    if (SharedPtr<Node> node = mNode.lock())
        mStart = node->getLocalPosition2D();
}

bool Action_NodeLerpTo::execute(float dt)
{
    SharedPtr<Node> node = mNode.lock();
    // A node that is gone ends the action. While it exists, the locked reference holds it for the
    // rest of this call.
    if (!node)
        return true;
    mElapsed = advanceClamped(mElapsed, dt, mDuration);
    node->setLocalPosition2D(_interpolate());
    return mElapsed >= mDuration;
}

Vector2 Action_NodeLerpTo::_interpolate() const
{
    return mStart + (mEnd - mStart) * fractionOf(mElapsed, mDuration);
}

Action_NodeScaleTo::Action_NodeScaleTo(Node* node, const Vector2& end, float duration, bool smooth)
    : mNode(node)
    , mEnd(end)
    , mDuration(duration)
    , mSmooth(smooth)
{
}

void Action_NodeScaleTo::executeSetup(float)
{
    // mNode is used without a null test, so the node must exist for as long as the action runs.
    mStart = mNode->getLocalScale2D();
}

bool Action_NodeScaleTo::execute(float dt)
{
    mElapsed = advanceClamped(mElapsed, dt, mDuration);
    mNode->setLocalScale2D(_interpolate());
    return mElapsed >= mDuration;
}

Vector2 Action_NodeScaleTo::_interpolate() const
{
    const float t = fractionOf(mElapsed, mDuration);
    return mStart + (mEnd - mStart) * (mSmooth ? smoothHalfCosine(t) : t);
}

Action_NodeScaleByCurve::Action_NodeScaleByCurve(Node* node, float strength, float duration,
                                                 const SharedPtr<Curve>& curve)
    : mNode(node)
    , mStrength(strength)
    , mDuration(duration)
    , mCurve(curve)
{
}

bool Action_NodeScaleByCurve::execute(float dt)
{
    mElapsed += dt;
    // Elapsed time is not clamped in this action, so the fraction is bounded to 0..1 before it
    // reaches the curve. The negated test below also turns NaN into 0.
    float p = fractionOf(mElapsed, mDuration);
    if (!(p > 0.0f))
        p = 0.0f;
    else if (p > 1.0f)
        p = 1.0f;
    const float v = mCurve ? mCurve->evaluate(p) : 1.0f;
    // A curve value of 1 means no distortion. With strength 0.5 and a curve value of 1.2, u is
    // 0.1, so x grows by 0.1 while y shrinks by 0.1.
    const float u = mStrength * (v - 1.0f);
    const Vector2 target = Vector2::One + Vector2(u, -u);
    // Passes the gap to the target, measured afresh from the current scale on each call, rather
    // than the target itself.
    mNode->applyScaleOffset2D(target - mNode->getLocalScale2D());
    return mElapsed >= mDuration;
}

} // namespace Orvel
