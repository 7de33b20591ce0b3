/*
 * Plays a list of animation and pause cues on a skeleton actor as the track time advances. Cues
 * are appended in call order and not sorted, so they must be added in ascending time. Each apply
 * call looks at the one cue after mLastFired and fires it once the time has passed it, so three
 * overdue cues take three calls. The track length is the time of the cue added last.
 */
#include "Animation/SkeletonActorCueAnimationTrack.h"

#include "Animation/Skeleton.h"

namespace Orvel
{

SkeletonActorCueAnimationTrack::SkeletonActorCueAnimationTrack(SkeletonActor* actor)
    : mActor(actor)
{
}

void SkeletonActorCueAnimationTrack::addAnimationEvent(float time, const std::string& animationName,
                                                       AnimationPlaybackMode mode, int loops, bool pauseAfterStart,
                                                       bool crossFade, SkeletonActor::AnimationSoundState soundState,
                                                       float startOffset)
{
    CueAnimationEvent cue;
    cue.type = CUE_PLAY;
    cue.time = time;
    cue.animationName = animationName;
    cue.playbackMode = mode;
    cue.loops = loops;
    cue.soundState = soundState;
    cue.startOffset = startOffset;
    cue.pauseAfterStart = pauseAfterStart;
    cue.crossFadeAllowed = crossFade;
    mCues.push_back(cue);
    mCueCount = static_cast<int>(mCues.size());
}

void SkeletonActorCueAnimationTrack::addAnimationPauseEvent(float time)
{
    CueAnimationEvent cue;
    cue.type = CUE_PAUSE;
    cue.time = time;
    mCues.push_back(cue);
    mCueCount = static_cast<int>(mCues.size());
}

float SkeletonActorCueAnimationTrack::getTrackLength() const
{
    return mCues.empty() ? 0.0f : mCues.back().time;
}

void SkeletonActorCueAnimationTrack::_pauseActor()
{
    if (mActor && mActor->mSkeleton)
        mActor->mSkeleton->getAnimationManager().pauseCurrentAnimation();
}

void SkeletonActorCueAnimationTrack::apply(float time)
{
    // The comparison is strict: a cue at 1.0 still waits at time 1.0 and fires at 1.1. Passing a
    // smaller time later replays nothing, because mLastFired does not go back here.
    const int next = mLastFired + 1;
    if (next >= mCueCount || !(time > mCues[static_cast<size_t>(next)].time))
        return;
    // Advanced before the actor check, so a cue that comes due without an actor is used up.
    mLastFired = next;
    const CueAnimationEvent& cue = mCues[static_cast<size_t>(next)];
    if (!mActor)
        return;
    if (cue.type == CUE_PAUSE)
    {
        _pauseActor();
        return;
    }
    mActor->playAnimation(cue.animationName, cue.soundState, cue.startOffset, cue.playbackMode, cue.loops,
                          cue.crossFadeAllowed);
    if (cue.pauseAfterStart)
        _pauseActor();
}

} // namespace Orvel
