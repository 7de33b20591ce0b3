// A skeletal character on a screen as a widget. It loads its actor or borrows one, places and scales
// it for the screen, plays an idle animation, plays a tapped animation when a finger goes down on it
// and returns to the idle one afterwards, and keeps a queue of animations to play one after another,
// each with an optional callback that hears when its animation loops or finishes.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "Animation/AnimationTypes.h"
#include "Widgets/Widget.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class SkeletonActor;

class Widget_Animation : public Widget
{
public:
    // One queued animation. The value is accepted for callers and has no effect.
    struct QueuedAnimationInformation
    {
        std::string name;
        SharedPtr<Callback> callback;
        AnimationPlaybackMode mode = APM_ONCE;
        int value = 0;
    };

    Widget_Animation(int id, Vector2 pos, Vector2 size);
    // A copy (as from a layout prototype) takes the names, not the actor: an actor has one owner and
    // one placement. The target keeps the actor it has.
    Widget_Animation(const Widget_Animation& other);
    Widget_Animation& operator=(const Widget_Animation& other);
    ~Widget_Animation() override;

    void loadSkeletonActor(const std::string& skeletonFile, const std::string& animationFile, const std::string& scene,
                           const std::string& scenesToLoad, const std::string& groupsToLoad);
    // The caller keeps ownership of the actor.
    void setSkeletonActor(SkeletonActor* actor);
    SkeletonActor* getSkeletonActor() const { return mActor; }
    void initActor();
    void onFinishedLoading(void* parameters);

    void setIdleAnimationOrGroup(const std::string& name) { mIdleAnimation = name; }
    void setTappedAnimationOrGroup(const std::string& name) { mTappedAnimation = name; }
    void setSkeletonScale(Vector2 scale);
    bool playAnimation(const std::string& name, AnimationPlaybackMode mode, int value, SharedPtr<Callback> callback);
    void enqueueAnimation(const std::string& name, AnimationPlaybackMode mode, int value, SharedPtr<Callback> callback);
    void clearAnimationQueue() { mAnimationQueue.clear(); }
    size_t getQueueLength() const { return mAnimationQueue.size(); }
    void playTapAnimation();
    // True when the actor is set, loaded and placed: update and draw drive it then.
    bool isActorReady() const;

    void setLocalScale2D(const Vector2& scale) override;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;

    bool _playAnimation(const std::string& name, AnimationPlaybackMode mode, int value, SharedPtr<Callback> callback,
                        bool clearQueue);
    void _animationEventCallback(void* eventRecord);

    SkeletonActor* mActor = nullptr;
    std::string mIdleAnimation;
    std::string mTappedAnimation;
    std::string mSceneName;
    bool mOwnsActor = false;
    std::list<QueuedAnimationInformation> mAnimationQueue;
    SharedPtr<Callback> mCurrentCallback;

private:
    void _releaseActor();
    static float _screenScaleFactor();
};

} // namespace Orvel
