#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class AnimationManager;
class SkeletonActorCueAnimationTrack;

// Handed to each listener of an animation manager; lives only for the call.
struct AnimationCallbackParameters
{
    class Animation* animation = nullptr;
    int32_t value = -1; // the marker's value for AET_MARKER
    AnimationEventType type = AET_NONE;
};

// A keyframe animation: tracks applied at its time, a playback mode, loops and markers.
class Animation
{
public:
    Animation(const std::string& name, AnimationManager* manager);
    Animation(const Animation& other);
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    void addNumericTrack(NumericAnimationTrack* track);
    void addNodeTrack(NodeAnimationTrack* track);
    void addSpriteTrack(SpriteAnimationTrack* track);
    // Cue tracks start or pause skeleton actors; they are not rewound by play or by a loop, so each
    // cue fires once in the life of the animation.
    void addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track);
    void addMarker(float time, int value);

    void play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blendMode);
    void play() { mPlaying = true; }
    void pause() { mPlaying = false; }
    void stop();

    // Advances the time, applies the tracks and returns the events raised (a bit union).
    int update(float dt, float weight, bool screenSpace);
    void applyTracks(float weight, bool screenSpace);
    void copyProperties(const Animation& other);
    // Raises the length to at least the given one (tracks call it when their curves arrive).
    void raiseLength(float length);
    void rewindSpriteTracks();

    size_t getSkeletonActorCueTrackCount() const { return mCueTracks.size(); }
    SkeletonActorCueAnimationTrack* getSkeletonActorCueTrack(size_t index) const { return mCueTracks[index]; }

    const std::string& getName() const { return mName; }
    AnimationManager* getManager() const { return mManager; }
    void setManager(AnimationManager* manager) { mManager = manager; }
    float getLength() const { return mLength; }
    float getRealTime() const { return mRealTime; }
    float getAppliedTime() const { return mAppliedTime; }
    bool isPlaying() const { return mPlaying; }
    bool isForward() const { return mForward; }
    int getLoopsDone() const { return mLoopsDone; }
    int getLoopsRemaining() const { return mLoopsRemaining; }
    const std::vector<int>& getFiredMarkers() const { return mFiredMarkers; }
    AnimationBlendMode getBlendMode() const { return mBlendMode; }
    void setBlendMode(AnimationBlendMode mode) { mBlendMode = mode; }
    AnimationPlaybackMode getPlaybackMode() const { return mPlaybackMode; }
    void setSpeed(float speed) { mSpeed = speed; }
    void setFramesPerSecond(float fps) { mFramesPerSecond = fps; }
    void setForceFPS(bool force) { mForceFPS = force; }
    void setSpriteTracksSuppressed(bool suppressed) { mSpriteTracksSuppressed = suppressed; }

private:
    int _checkForEventsAndHandleTime();

    std::string mName;
    std::vector<NumericAnimationTrack*> mNumericTracks;
    std::vector<NodeAnimationTrack*> mNodeTracks;
    std::vector<SpriteAnimationTrack*> mSpriteTracks;
    std::vector<SkeletonActorCueAnimationTrack*> mCueTracks;
    std::vector<std::pair<float, int>> mMarkers;
    AnimationManager* mManager;
    AnimationBlendMode mBlendMode = ABM_SET;
    AnimationPlaybackMode mPlaybackMode = APM_ONCE;
    float mLength = 0.0f;
    float mRealTime = 0.0f;
    float mAppliedTime = 0.0f;
    float mSpeed = 1.0f;
    float mFramesPerSecond = 0.0f;
    int mLoopsDone = 0;
    int mLoopsRemaining = 0;
    int mLastHitIndex = -1;
    std::vector<int> mFiredMarkers;
    bool mPlaying = false;
    bool mForward = true;
    bool mSpriteTracksSuppressed = false;
    bool mForceFPS = false;
};

// A named set of animations for one object: plays one at a time, cross-fades, reports events.
class AnimationManager
{
public:
    enum AnimationLoadBehavior
    {
        ALB_REPLACE = 1,
        ALB_ADD = 2
    };

    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;
    virtual ~AnimationManager();

    virtual void update(float dt);
    virtual void addAnimation(Animation* animation);
    virtual Animation* createAnimation(const std::string& name);
    virtual void addNumericTrackToAnimation(const std::string& name, NumericAnimationTrack* track);
    virtual void addNodeTrackToAnimation(const std::string& name, NodeAnimationTrack* track);
    virtual void playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops);
    virtual void playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode, int loops);
    virtual void crossFade(const std::string& name, float duration, AnimationPlaybackMode mode, int loops);
    virtual void crossFade(const std::string& name, float startTime, float duration, AnimationPlaybackMode mode,
                           int loops);
    virtual void playCurrentAnimation();
    virtual void stopCurrentAnimation();
    virtual void pauseCurrentAnimation();
    virtual bool isCurrentAnimationPlaying() const;

    void clear();
    Animation* getAnimation(const std::string& name);
    Animation* getCurrentAnimation() const { return mCurrent; }
    Animation* getFadingOutAnimation() const { return mFadingOut; }

    // Listener entries are set and removed directly by their owners.
    std::map<void*, SharedPtr<Callback>> mListeners;
    std::string mCurveCollectionName;
    bool mScreenSpace = false;

protected:
    void _notify(AnimationEventType type, int value);
    void _dispatch(int events, const std::vector<int>& markers);
    Animation* _find(const std::string& name, const char* operation);

    std::map<std::string, Animation*> mAnimations;
    Animation* mCurrent = nullptr;
    Animation* mFadingOut = nullptr;
    float mFadeTime = 0.0f;
    float mFadeDuration = 0.0f;
    bool mOwnsCurrent = false;
};

} // namespace Orvel
