/*
 * Applies curves and timed sprite events to their targets at the time an Animation passes in.
 * Numeric tracks write one float or int, node tracks write the channels that were loaded or set,
 * and sprite tracks start sequences when their events fall due. With ABM_SET a weighted value
 * replaces the target and with ABM_ADD it is applied on top, so in a cross-fade the outgoing
 * animation has to be applied before the incoming one. Curves may arrive after a track was added
 * to its animation, in which case the load callbacks raise the animation's length.
 */
#include "Animation/AnimationTrack.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "Animation/Animation.h"
#include "Animation/CurveManager.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * 3.1415927f;

// A curve value truncated toward zero, kept inside the int range.
int truncatedInt(float value)
{
    // The comparison fails for NaN alone, which has no int value.
    if (!(value == value))
        return 0;
    // Casting a float outside the int range is undefined. 2147483520 is the largest float below
    // 2^31, and the lower result of -2147483647 can be negated for screen space without overflow.
    if (value >= 2147483520.0f)
        return 2147483647;
    if (value <= -2147483520.0f)
        return -2147483647;
    return static_cast<int>(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Numeric tracks

NumericAnimationTrack::NumericAnimationTrack(const NumericAnimationTrack& other)
    : mCurve(other.mCurve)
{
    // The copy drives the same variable as the source. The animation link is not taken over here,
    // as the copying Animation sets it itself.
    if (other.mTargetKind == TK_FLOAT || other.mTargetKind == TK_INT)
    {
        mTargetKind = other.mTargetKind;
        mTarget = other.mTarget;
    }
}

void NumericAnimationTrack::loadCurve(const std::string& path)
{
    CurveManager::getManager()->getCurve(mCurve, path,
                                         CreateMemberCallbackPtr(*this, &NumericAnimationTrack::_curveFinishedLoading));
}

void NumericAnimationTrack::_curveFinishedLoading(void* data)
{
    auto* parameters = static_cast<CurveLoadedParameters*>(data);
    // The arriving curve is read from the parameters because the member may not be filled yet. A
    // track not yet in an animation skips this; addNumericTrack takes the length when the track is
    // added.
    if (mAnimation && parameters->curve)
        mAnimation->raiseLength(parameters->curve->getLastTime());
}

float NumericAnimationTrack::getTrackLength() const
{
    return mCurve ? mCurve->getLastTime() : 0.0f;
}

void NumericAnimationTrack::apply(AnimationBlendMode blendMode, float time, float weight, float scale, bool screenSpace)
{
    // A curve that could not be loaded leaves the target alone.
    if (!mCurve || !mTarget)
        return;
    assert((blendMode == ABM_SET || blendMode == ABM_ADD) && "blend mode");
    const float v = mCurve->evaluate(time) * weight * scale;
    const float sign = screenSpace ? -1.0f : 1.0f;
    if (mTargetKind == TK_FLOAT)
    {
        float& target = *static_cast<float*>(mTarget);
        target = blendMode == ABM_SET ? sign * v : target + sign * v;
    }
    else
    {
        assert(mTargetKind == TK_INT && "target kind");
        int& target = *static_cast<int*>(mTarget);
        // Truncated before the sign is applied: 2.7 gives 2, or -2 in screen space.
        const int value = truncatedInt(v) * (screenSpace ? -1 : 1);
        target = blendMode == ABM_SET ? value : target + value;
    }
}

// ---------------------------------------------------------------------------------------------
// Node tracks

NodeAnimationTrack::NodeAnimationTrack(Node* node)
    : mNode(node)
{
}

// Brings an angle into the range above -pi up to and including pi: 4.0 becomes -2.2832. Large
// angles use fmod, since subtracting one turn at a time would take many steps and, for huge
// floats, would not change the value at all.
float NodeAnimationTrack::wrapAngle(float angle)
{
    if (std::fabs(angle) > 1000.0f && std::isfinite(angle))
    {
        angle = std::fmod(angle + kPi, kTwoPi);
        // fmod keeps the sign of its first argument, so results at or below zero go up one turn.
        // Zero is included so that the end result is pi and not -pi.
        if (angle <= 0.0f)
            angle += kTwoPi;
        return angle - kPi;
    }
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle <= -kPi)
        angle += kTwoPi;
    return angle;
}

void NodeAnimationTrack::_loadCurve(CurveIndex index, const std::string& path, bool scaleChannel)
{
    // An empty path needs no load: scale channels take OneCurve and the others EmptyCurve, so one
    // missing axis does not stop the other two.
    if (path.empty())
    {
        mCurves[index] = scaleChannel ? CurveManager::OneCurve : CurveManager::EmptyCurve;
        return;
    }
    CurveManager::getManager()->getCurve(mCurves[index], path,
                                         CreateMemberCallbackPtr(*this, &NodeAnimationTrack::_curveFinishedLoading));
}

void NodeAnimationTrack::loadCurvesPosition(const std::string& x, const std::string& y, const std::string& z)
{
    // The flag makes apply write this channel; channels without their flag leave the node's own
    // values alone.
    mChannelFlags |= NC_POSITION;
    _loadCurve(CI_POSITION_X, x, false);
    _loadCurve(CI_POSITION_Y, y, false);
    _loadCurve(CI_POSITION_Z, z, false);
}

void NodeAnimationTrack::loadCurvesScale(const std::string& x, const std::string& y, const std::string& z)
{
    mChannelFlags |= NC_SCALE;
    _loadCurve(CI_SCALE_X, x, true);
    _loadCurve(CI_SCALE_Y, y, true);
    _loadCurve(CI_SCALE_Z, z, true);
}

void NodeAnimationTrack::loadCurvesAngle(const std::string& x, const std::string& y, const std::string& z)
{
    mChannelFlags |= NC_ANGLES;
    _loadCurve(CI_ANGLE_X, x, false);
    _loadCurve(CI_ANGLE_Y, y, false);
    _loadCurve(CI_ANGLE_Z, z, false);
}

void NodeAnimationTrack::loadCurveSkewGradient(const std::string& path)
{
    mChannelFlags |= NC_SKEW;
    _loadCurve(CI_SKEW, path, false);
}

void NodeAnimationTrack::loadCurvesPivot(const std::string& x, const std::string& y, const std::string& z)
{
    mChannelFlags |= NC_PIVOT;
    _loadCurve(CI_PIVOT_X, x, false);
    _loadCurve(CI_PIVOT_Y, y, false);
    _loadCurve(CI_PIVOT_Z, z, false);
}

void NodeAnimationTrack::setCurvePosition(const SharedPtr<Curve>& x, const SharedPtr<Curve>& y,
                                          const SharedPtr<Curve>& z)
{
    mChannelFlags |= NC_POSITION;
    mCurves[CI_POSITION_X] = x;
    mCurves[CI_POSITION_Y] = y;
    mCurves[CI_POSITION_Z] = z;
    _computeLength();
}

void NodeAnimationTrack::_computeLength()
{
    float length = 0.0f;
    for (const SharedPtr<Curve>& curve : mCurves)
    {
        if (curve && curve->getLastTime() > length)
            length = curve->getLastTime();
    }
    mLength = length;
}

void NodeAnimationTrack::_curveFinishedLoading(void* data)
{
    auto* parameters = static_cast<CurveLoadedParameters*>(data);
    if (parameters->result != 1)
        return;
    // The curve pointer is filled after this call; count the arriving curve here too.
    _computeLength();
    if (parameters->curve && parameters->curve->getLastTime() > mLength)
        mLength = parameters->curve->getLastTime();
    if (mAnimation)
        mAnimation->raiseLength(mLength);
}

float NodeAnimationTrack::_evaluate(CurveIndex index, float time, bool scaleChannel) const
{
    // A channel whose curve could not be loaded holds its neutral value.
    const SharedPtr<Curve>& curve = mCurves[index];
    if (!curve)
        return scaleChannel ? 1.0f : 0.0f;
    return curve->evaluate(time);
}

void NodeAnimationTrack::apply(AnimationBlendMode blendMode, float time, float weight, float scale,
                               bool /*screenSpace*/)
{
    if (!mNode)
        return;
    assert((blendMode == ABM_SET || blendMode == ABM_ADD) && "blend mode");
    const float w = weight * scale;
    const bool set = blendMode == ABM_SET;
    if (mChannelFlags & NC_POSITION)
    {
        const Vector3 v(w * _evaluate(CI_POSITION_X, time, false), w * _evaluate(CI_POSITION_Y, time, false),
                        w * _evaluate(CI_POSITION_Z, time, false));
        set ? mNode->setLocalPosition(v) : mNode->applyPositionOffset(v);
    }
    if (mChannelFlags & NC_SCALE)
    {
        const Vector3 v(w * _evaluate(CI_SCALE_X, time, true), w * _evaluate(CI_SCALE_Y, time, true),
                        w * _evaluate(CI_SCALE_Z, time, true));
        set ? mNode->setLocalScale(v) : mNode->applyScaleOffset(v);
    }
    if (mChannelFlags & NC_ANGLES)
    {
        // Wrapped before weighting, as the weight would otherwise scale whole turns too: 6.4832
        // wraps to 0.2 and at weight 0.5 gives 0.1, not 3.2416.
        const Vector3 v(w * wrapAngle(_evaluate(CI_ANGLE_X, time, false)),
                        w * wrapAngle(_evaluate(CI_ANGLE_Y, time, false)),
                        w * wrapAngle(_evaluate(CI_ANGLE_Z, time, false)));
        set ? mNode->setLocalAngles(v) : mNode->applyAnglesOffset(v);
    }
    if (mChannelFlags & NC_SKEW)
    {
        const float v = w * wrapAngle(_evaluate(CI_SKEW, time, false));
        set ? mNode->setLocalSkew(v) : mNode->applySkewOffset(v);
    }
    if (mChannelFlags & NC_PIVOT)
    {
        const Vector3 v(w * _evaluate(CI_PIVOT_X, time, false), w * _evaluate(CI_PIVOT_Y, time, false),
                        w * _evaluate(CI_PIVOT_Z, time, false));
        set ? mNode->setLocalPivot(v) : mNode->applyPivotOffset(v);
    }
}

// ---------------------------------------------------------------------------------------------
// Sprite tracks

SpriteAnimationTrack::SpriteAnimationTrack(const SharedPtr<SpriteInstance>& sprite)
    : mSprite(sprite)
{
}

// Events must be added in ascending time: apply stops at the first one not yet due, and
// getTrackLength takes the time of the last one.
void SpriteAnimationTrack::addSpriteAnimationEvent(float time, const std::string& animationName, bool loops,
                                                   float playOffset, bool singleFrame)
{
    mEvents.push_back(SpriteAnimationEvent{time, playOffset, animationName, loops, singleFrame});
    mEventCount = static_cast<int>(mEvents.size());
    if (mAnimation)
        mAnimation->raiseLength(time);
}

float SpriteAnimationTrack::getTrackLength() const
{
    return mEvents.empty() ? 0.0f : mEvents.back().time;
}

void SpriteAnimationTrack::apply(float time)
{
    // mLastFired is the last event fired, so an event fires once until a rewind. After a long step
    // the due events run in order and the last has the final say.
    while (mLastFired + 1 < static_cast<int>(mEvents.size()))
    {
        const SpriteAnimationEvent& next = mEvents[static_cast<size_t>(mLastFired + 1)];
        // The tolerance lets an event fire when rounding leaves time a hair short of it.
        if (!(time > next.time || std::fabs(time - next.time) < 0.00001f))
            break;
        SharedPtr<SpriteInstance> sprite = mSprite.lock();
        if (!sprite)
        {
            // The sprite has gone: the event passes without playing anything.
            ++mLastFired;
            continue;
        }
        // A looping event forced its sequence to APM_LOOP, so the sequence's own mode is put back
        // before the next event switches away.
        if (mLastFired >= 0 && mEvents[static_cast<size_t>(mLastFired)].loops && sprite->getCurrentSequence())
            sprite->getCurrentSequence()->setPlaybackMode(mSavedPlaybackMode);
        ++mLastFired;
        const SpriteAnimationEvent& e = mEvents[static_cast<size_t>(mLastFired)];
        if (!e.singleFrame)
        {
            // Starts as far in as the event is late: due at 1.0 with offset 0.2 and applied at
            // 1.03, it begins at 0.23.
            if (sprite->playAnimation(e.animationName, e.playOffset + (time - e.time)) && e.loops)
            {
                mSavedPlaybackMode = sprite->getCurrentSequence()->getPlaybackMode();
                sprite->getCurrentSequence()->setPlaybackMode(APM_LOOP);
            }
        }
        else if (sprite->playAnimation(e.animationName, e.playOffset))
            sprite->pauseCurrentAnimation();
        else
            Logger::printf("Orvel", Logger::LS_WARN, "MISSING SYMBOL ANIMATION: %s in Sprite '%s' in Animation '%s'\n",
                           e.animationName.c_str(), sprite->getName(), mAnimation ? mAnimation->getName().c_str() : "");
    }
}

} // namespace Orvel
