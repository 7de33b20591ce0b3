/*
 * Advances named animations in time and applies their tracks, with looping, ping-pong, time
 * markers and cross-fades. An Animation moves its clock, collects event bits and marker values,
 * then applies its tracks at the resulting time. AnimationManager keeps registered animations by
 * name, drives the current one and, during a fade, the outgoing one before it, and passes events
 * on to listeners. An animation owns its tracks and the manager owns its animations; mOwnsCurrent
 * marks a current animation that is a private clone outside the table, made to fade an animation
 * into itself.
 */
#include "Animation/Animation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Animation/CurveManager.h"
#include "Animation/SkeletonActorCueAnimationTrack.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{
constexpr const char* kTag = "KQJ";
constexpr const char* kAnimationTag = "KQJ_ANIMATION";
} // namespace

Animation::Animation(const std::string& name, AnimationManager* manager)
    : mName(name)
    , mManager(manager)
{
}

// Deep copy: the tracks are cloned and owned here, and numeric, node and sprite clones are pointed
// back at this copy, so later length changes reach it and not the source. Playback state comes
// along, except that the count of finished loops restarts at zero.
Animation::Animation(const Animation& other)
    : mName(other.mName)
    , mMarkers(other.mMarkers)
    , mManager(other.mManager)
    , mBlendMode(other.mBlendMode)
    , mPlaybackMode(other.mPlaybackMode)
    , mLength(other.mLength)
    , mRealTime(other.mRealTime)
    , mAppliedTime(other.mAppliedTime)
    , mSpeed(other.mSpeed)
    , mFramesPerSecond(other.mFramesPerSecond)
    , mLoopsDone(0)
    , mLoopsRemaining(other.mLoopsRemaining)
    , mLastHitIndex(other.mLastHitIndex)
    , mPlaying(other.mPlaying)
    , mForward(other.mForward)
    , mSpriteTracksSuppressed(other.mSpriteTracksSuppressed)
    , mForceFPS(other.mForceFPS)
{
    for (const NumericAnimationTrack* track : other.mNumericTracks)
    {
        auto* copy = new NumericAnimationTrack(*track);
        copy->setAnimation(this);
        mNumericTracks.push_back(copy);
    }
    for (const NodeAnimationTrack* track : other.mNodeTracks)
    {
        auto* copy = new NodeAnimationTrack(*track);
        copy->setAnimation(this);
        mNodeTracks.push_back(copy);
    }
    for (const SpriteAnimationTrack* track : other.mSpriteTracks)
    {
        auto* copy = new SpriteAnimationTrack(*track);
        copy->setAnimation(this);
        mSpriteTracks.push_back(copy);
    }
    for (const SkeletonActorCueAnimationTrack* track : other.mCueTracks)
        mCueTracks.push_back(new SkeletonActorCueAnimationTrack(*track));
}

Animation::~Animation()
{
    for (NumericAnimationTrack* track : mNumericTracks)
        delete track;
    for (NodeAnimationTrack* track : mNodeTracks)
        delete track;
    for (SpriteAnimationTrack* track : mSpriteTracks)
        delete track;
    for (SkeletonActorCueAnimationTrack* track : mCueTracks)
        delete track;
}

void Animation::raiseLength(float length)
{
    mLength = std::max(mLength, length);
}

// Takes ownership. The back link matters for a curve that is still loading: with no length to take
// yet, it reports one later through NumericAnimationTrack::_curveFinishedLoading.
void Animation::addNumericTrack(NumericAnimationTrack* track)
{
    track->setAnimation(this);
    mNumericTracks.push_back(track);
    if (track->getCurve())
        raiseLength(track->getTrackLength());
}

void Animation::addNodeTrack(NodeAnimationTrack* track)
{
    track->setAnimation(this);
    mNodeTracks.push_back(track);
    raiseLength(track->getTrackLength());
}

void Animation::addSpriteTrack(SpriteAnimationTrack* track)
{
    track->setAnimation(this);
    mSpriteTracks.push_back(track);
    raiseLength(track->getTrackLength());
}

void Animation::addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track)
{
    mCueTracks.push_back(track);
    raiseLength(track->getTrackLength());
}

// Keeps markers in ascending time, which lets the event loop stop at the first one not yet
// reached. The stable sort leaves markers with equal times in the order they were added.
void Animation::addMarker(float time, int value)
{
    mMarkers.push_back({time, value});
    std::stable_sort(mMarkers.begin(), mMarkers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Animation::rewindSpriteTracks()
{
    for (SpriteAnimationTrack* track : mSpriteTracks)
        track->rewind();
}

void Animation::play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blendMode)
{
    mRealTime = startTime;
    mPlaying = true;
    mBlendMode = blendMode;
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
    if (startTime == 0.0f)
    {
        mLastHitIndex = -1;
        rewindSpriteTracks();
        return;
    }
    // A start in the middle counts markers before startTime as already hit. With markers at 0.5,
    // 1.0 and 2.0 and a start at 1.0 the index becomes 0, so the marker at 1.0 still fires on the
    // next update.
    mLastHitIndex = -1;
    for (size_t i = 0; i < mMarkers.size(); ++i)
    {
        if (mMarkers[i].first < startTime)
            mLastHitIndex = static_cast<int>(i);
    }
    for (SpriteAnimationTrack* track : mSpriteTracks)
        track->apply(startTime);
}

void Animation::stop()
{
    mPlaying = false;
    mRealTime = 0.0f;
}

// Applies the tracks even when not playing, so a stopped animation holds its last pose. Returns a
// mask of AET_ bits; the marker values behind AET_MARKER last until the next update clears them.
int Animation::update(float dt, float weight, bool screenSpace)
{
    mFiredMarkers.clear();
    int events = 0;
    if (mPlaying)
    {
        const float step = mSpeed * dt;
        mRealTime += mForward ? step : -step;
        events = _checkForEventsAndHandleTime();
        // Snapping happens after loops are resolved and touches only the applied time, so the real
        // clock loses nothing. At 10 frames per second a real time of 0.27 is applied as 0.2.
        if (mForceFPS && mFramesPerSecond > 0.0f)
            mAppliedTime = std::floor(mRealTime * mFramesPerSecond) / mFramesPerSecond;
        else
            mAppliedTime = mRealTime;
    }
    applyTracks(weight, screenSpace);
    return events;
}

int Animation::_checkForEventsAndHandleTime()
{
    int events = 0;
    const int lastMarker = static_cast<int>(mMarkers.size()) - 1;
    // mLastHitIndex is the last marker fired, -1 for none, so without markers both sides are -1
    // and nothing is indexed. A long step can pass several markers, which fire in time order
    // within one call.
    while (mLastHitIndex != lastMarker && mRealTime >= mMarkers[static_cast<size_t>(mLastHitIndex + 1)].first)
    {
        Logger::printf(kAnimationTag, Logger::LS_DEBUG,
                       "Event Loop: markerSize: %d   mLastHitIndex: %d   numMarkers: %d  "
                       "mRealTime: %f",
                       lastMarker + 1, mLastHitIndex, lastMarker + 1, mRealTime);
        ++mLastHitIndex;
        mFiredMarkers.push_back(mMarkers[static_cast<size_t>(mLastHitIndex)].second);
        events |= AET_MARKER;
    }

    if (mRealTime > mLength)
    {
        switch (mPlaybackMode)
        {
        case APM_PINGPONG:
            // Reflects the overshoot: with a length of 2, time 2.3 becomes 1.7. The turn itself
            // raises no event and uses up no loop; that happens when time falls below zero.
            mRealTime = mLength + (mLength - mRealTime);
            mForward = false;
            break;
        case APM_LOOP:
            // Zero loops left ends playback. Only positive counts are decremented, so a negative
            // count loops without end. With 2 loops the animation runs through three times.
            if (mLoopsRemaining == 0)
            {
                mPlaying = false;
                events |= AET_FINISHED;
                break;
            }
            // Carries the overshoot into the next pass: 2.3 with a length of 2 becomes 0.3.
            // Markers and sprite events are re-armed, and markers between 0 and 0.3 fire on the
            // next update, as the marker loop has already run.
            mRealTime -= mLength;
            ++mLoopsDone;
            if (mLoopsRemaining >= 1)
                --mLoopsRemaining;
            mLastHitIndex = -1;
            rewindSpriteTracks();
            events |= AET_LOOPED;
            break;
        default:
            mPlaying = false;
            events |= AET_FINISHED;
            break;
        }
    }
    else if (mRealTime < 0.0f)
    {
        // Time runs backward only in ping-pong (or with a negative speed).
        if (mLoopsRemaining == 0)
        {
            mPlaying = false;
            events |= AET_FINISHED;
        }
        else
        {
            mRealTime = -mRealTime;
            mForward = true;
            ++mLoopsDone;
            if (mLoopsRemaining >= 1)
                --mLoopsRemaining;
            rewindSpriteTracks();
            events |= AET_LOOPED;
        }
    }
    return events;
}

void Animation::applyTracks(float weight, bool screenSpace)
{
    for (NumericAnimationTrack* track : mNumericTracks)
        track->apply(mBlendMode, mAppliedTime, weight, 1.0f, screenSpace);
    for (NodeAnimationTrack* track : mNodeTracks)
        track->apply(mBlendMode, mAppliedTime, weight, 1.0f, screenSpace);
    // The manager suppresses sprite tracks on the animation that is fading out, so its sprite
    // events do not compete with those of the incoming one. Cue tracks are applied either way.
    if (!mSpriteTracksSuppressed)
    {
        for (SpriteAnimationTrack* track : mSpriteTracks)
            track->apply(mAppliedTime);
    }
    for (SkeletonActorCueAnimationTrack* track : mCueTracks)
        track->apply(mAppliedTime);
}

void Animation::copyProperties(const Animation& other)
{
    const bool sameName = mName == other.mName;
    mName = other.mName;
    mLength = other.mLength;
    mManager = other.mManager;
    mBlendMode = other.mBlendMode;
    mPlaybackMode = other.mPlaybackMode;
    mRealTime = other.mRealTime;
    mAppliedTime = other.mAppliedTime;
    mSpeed = other.mSpeed;
    mFramesPerSecond = other.mFramesPerSecond;
    mLoopsDone = other.mLoopsDone;
    mLoopsRemaining = other.mLoopsRemaining;
    mMarkers = other.mMarkers;
    mLastHitIndex = other.mLastHitIndex;
    mPlaying = other.mPlaying;
    mForward = other.mForward;
    mSpriteTracksSuppressed = other.mSpriteTracksSuppressed;
    mForceFPS = other.mForceFPS;
    // Tracks themselves are not copied, only how far they have fired. They are matched by index,
    // which makes sense only between copies of the same animation.
    if (sameName)
    {
        const size_t count = std::min(mSpriteTracks.size(), other.mSpriteTracks.size());
        for (size_t i = 0; i < count; ++i)
            mSpriteTracks[i]->setLastFired(other.mSpriteTracks[i]->getLastFired());
        // The cues the other copy fired are not fired a second time by this one.
        const size_t cueCount = std::min(mCueTracks.size(), other.mCueTracks.size());
        for (size_t i = 0; i < cueCount; ++i)
            mCueTracks[i]->setLastFired(other.mCueTracks[i]->getLastFired());
    }
}

// ---------------------------------------------------------------------------------------------

AnimationManager::~AnimationManager()
{
    clear();
}

void AnimationManager::clear()
{
    if (mOwnsCurrent)
        delete mCurrent;
    mOwnsCurrent = false;
    for (auto& entry : mAnimations)
        delete entry.second;
    mAnimations.clear();
    mCurrent = nullptr;
    mFadingOut = nullptr;
    if (!mCurveCollectionName.empty())
        CurveManager::getManager()->unloadCurveCollection(mCurveCollectionName);
}

// Takes ownership and replaces an animation of the same name. Pointers to the old one are dropped
// before it is deleted, and adding the same object again deletes nothing.
void AnimationManager::addAnimation(Animation* animation)
{
    animation->setManager(this);
    auto existing = mAnimations.find(animation->getName());
    if (existing != mAnimations.end() && existing->second != animation)
    {
        if (mCurrent == existing->second)
            mCurrent = nullptr;
        if (mFadingOut == existing->second)
            mFadingOut = nullptr;
        delete existing->second;
    }
    mAnimations[animation->getName()] = animation;
}

Animation* AnimationManager::createAnimation(const std::string& name)
{
    auto* animation = new Animation(name, this);
    addAnimation(animation);
    return animation;
}

Animation* AnimationManager::_find(const std::string& name, const char* operation)
{
    auto it = mAnimations.find(name);
    if (it == mAnimations.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Cannot %s. Animation [%s] does not exist!", operation, name.c_str());
        return nullptr;
    }
    return it->second;
}

Animation* AnimationManager::getAnimation(const std::string& name)
{
    return _find(name, "getAnimation");
}

// Takes ownership of the track in both cases: when no animation has that name the track is deleted
// here, so the caller must not touch it afterwards.
void AnimationManager::addNumericTrackToAnimation(const std::string& name, NumericAnimationTrack* track)
{
    if (Animation* animation = _find(name, "addNumericTrackToAnimation"))
        animation->addNumericTrack(track);
    else
        delete track;
}

void AnimationManager::addNodeTrackToAnimation(const std::string& name, NodeAnimationTrack* track)
{
    if (Animation* animation = _find(name, "addNodeTrackToAnimation"))
        animation->addNodeTrack(track);
    else
        delete track;
}

void AnimationManager::playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops)
{
    playAnimation(name, 0.0f, mode, loops);
}

void AnimationManager::playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode, int loops)
{
    Animation* animation = _find(name, "playAnimation");
    if (!animation)
        return;
    if (mOwnsCurrent)
    {
        delete mCurrent;
        mOwnsCurrent = false;
    }
    mFadingOut = nullptr;
    mCurrent = animation;
    mCurrent->setSpriteTracksSuppressed(false);
    mCurrent->play(mode, startTime, loops, ABM_SET);
    const int events = mCurrent->update(0.0f, 1.0f, mScreenSpace);
    // Copied because a listener called below may start or replace animations, which would change
    // the list while it is being walked.
    const std::vector<int> markers = mCurrent->getFiredMarkers();
    _notify(AET_BEGAN, -1);
    _dispatch(events, markers);
}

void AnimationManager::crossFade(const std::string& name, float duration, AnimationPlaybackMode mode, int loops)
{
    crossFade(name, 0.0f, duration, mode, loops);
}

void AnimationManager::crossFade(const std::string& name, float startTime, float duration, AnimationPlaybackMode mode,
                                 int loops)
{
    if (!mCurrent)
    {
        playAnimation(name, mode, loops);
        _notify(AET_BEGAN, -1);
        return;
    }
    Animation* target = _find(name, "crossFade");
    if (!target)
        return;
    // A clone is current while an animation fades into itself. Its state goes back into the
    // registered original, which then fades out from the same point, because the clone is about to
    // be deleted or restarted.
    auto registered = mAnimations.find(mCurrent->getName());
    if (mOwnsCurrent && registered != mAnimations.end())
    {
        mFadingOut = registered->second;
        mFadingOut->copyProperties(*mCurrent);
    }
    else
        mFadingOut = mCurrent;
    mFadingOut->setBlendMode(ABM_SET);

    if (target->getName() != mCurrent->getName())
    {
        if (mOwnsCurrent)
        {
            delete mCurrent;
            mOwnsCurrent = false;
        }
        mCurrent = target;
    }
    else if (!mOwnsCurrent)
    {
        // One object cannot run at two times, so the old pass continues on the registered original
        // and the new pass starts on a clone.
        mCurrent = new Animation(*mFadingOut);
        mOwnsCurrent = true;
    }
    mFadingOut->setSpriteTracksSuppressed(true);
    mCurrent->setSpriteTracksSuppressed(false);
    // The incoming animation adds onto what the outgoing one has set. At weight 0 it adds nothing
    // to numeric targets yet, but sprite events due at the start time do fire.
    mCurrent->play(mode, startTime, loops, ABM_ADD);
    const int events = mCurrent->update(0.0f, 0.0f, false);
    const std::vector<int> markers = mCurrent->getFiredMarkers();
    _notify(AET_BEGAN, -1);
    _dispatch(events, markers);
    mFadeTime = 0.0f;
    mFadeDuration = duration;
}

void AnimationManager::update(float dt)
{
    if (mFadingOut)
    {
        mFadeTime += dt;
        if (mFadeTime <= mFadeDuration && mFadeDuration > 0.0f)
        {
            // The weights sum to 1: at 0.125 of a 0.5 fade, w is 0.25 and the outgoing one gets
            // 0.75. The outgoing animation must go first because it overwrites its targets and the
            // incoming one adds to them; its events are dropped.
            const float w = mFadeTime / mFadeDuration;
            mFadingOut->update(dt, 1.0f - w, mScreenSpace);
            const int events = mCurrent->update(dt, w, mScreenSpace);
            const std::vector<int> markers = mCurrent->getFiredMarkers();
            _dispatch(events, markers);
            return;
        }
        // End of the fade, reached at once for a zero duration. A clone's state moves into the
        // registered original before the clone is deleted, so playback goes on from the same
        // point. Neither animation advances in this call.
        auto registered = mAnimations.find(mCurrent->getName());
        if (mOwnsCurrent && registered != mAnimations.end())
        {
            registered->second->copyProperties(*mCurrent);
            delete mCurrent;
            mOwnsCurrent = false;
            mCurrent = registered->second;
        }
        mCurrent->setBlendMode(ABM_SET);
        mFadingOut = nullptr;
        return;
    }
    if (mCurrent)
    {
        const int events = mCurrent->update(dt, 1.0f, mScreenSpace);
        const std::vector<int> markers = mCurrent->getFiredMarkers();
        _dispatch(events, markers);
    }
}

void AnimationManager::playCurrentAnimation()
{
    if (!mCurrent)
        return;
    mCurrent->play();
    _notify(AET_BEGAN, -1);
}

void AnimationManager::pauseCurrentAnimation()
{
    if (!mCurrent)
        return;
    mCurrent->pause();
    _notify(AET_PAUSE, -1);
}

void AnimationManager::stopCurrentAnimation()
{
    if (!mCurrent)
        return;
    mCurrent->stop();
    _notify(AET_STOPPED, -1);
}

bool AnimationManager::isCurrentAnimationPlaying() const
{
    return mCurrent && mCurrent->isPlaying();
}

void AnimationManager::_notify(AnimationEventType type, int value)
{
    if (mListeners.empty())
        return;
    // Listeners may change the manager (or the listener table) from inside their call.
    std::vector<SharedPtr<Callback>> callbacks;
    for (const auto& entry : mListeners)
        callbacks.push_back(entry.second);
    for (const SharedPtr<Callback>& callback : callbacks)
    {
        if (!callback)
            continue;
        AnimationCallbackParameters parameters;
        parameters.animation = mCurrent;
        parameters.value = value;
        parameters.type = type;
        callback->invoke(&parameters);
    }
}

// Looped and finished events go out before the markers passed in the same step. Each marker gets
// its own call with its value, while the other events carry -1.
void AnimationManager::_dispatch(int events, const std::vector<int>& markers)
{
    if (events & AET_LOOPED)
        _notify(AET_LOOPED, -1);
    if (events & AET_FINISHED)
        _notify(AET_FINISHED, -1);
    if (events & AET_MARKER)
    {
        for (int value : markers)
            _notify(AET_MARKER, value);
    }
}

} // namespace Orvel
