#pragma once

#include <string>
#include <vector>

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletonActor.h"

namespace Orvel
{

// Starts or pauses animations of a skeleton actor at given times of a keyframe animation. The
// owning animation applies it with its applied time after every update; the track fires at most one
// cue per call, the first not yet fired whose time lies strictly before the time applied.
class SkeletonActorCueAnimationTrack
{
public:
    enum CueType
    {
        CUE_PLAY = 0,
        CUE_PAUSE = 1
    };

    struct CueAnimationEvent
    {
        int type = CUE_PLAY;
        float time = 0.0f;
        std::string animationName;
        AnimationPlaybackMode playbackMode = APM_ONCE;
        int loops = 0;
        SkeletonActor::AnimationSoundState soundState = SkeletonActor::ASST_PLAY;
        float startOffset = 0.0f;
        bool pauseAfterStart = false;
        bool crossFadeAllowed = true;
    };

    explicit SkeletonActorCueAnimationTrack(SkeletonActor* actor);
    SkeletonActorCueAnimationTrack(const SkeletonActorCueAnimationTrack& other) = default;
    SkeletonActorCueAnimationTrack& operator=(const SkeletonActorCueAnimationTrack&) = delete;

    void addAnimationEvent(float time, const std::string& animationName, AnimationPlaybackMode mode, int loops,
                           bool pauseAfterStart, bool crossFade, SkeletonActor::AnimationSoundState soundState,
                           float startOffset);
    void addAnimationPauseEvent(float time);
    void apply(float time);
    // The time of the last cue; 0 without cues (the owning animation's length is raised to it).
    float getTrackLength() const;
    void rewind() { mLastFired = -1; }
    int getLastFired() const { return mLastFired; }
    void setLastFired(int index) { mLastFired = index; }
    size_t getCueCount() const { return mCues.size(); }

private:
    void _pauseActor();

    SkeletonActor* mActor;
    std::vector<CueAnimationEvent> mCues;
    int mLastFired = -1;
    int mCueCount = 0;
};

} // namespace Orvel
