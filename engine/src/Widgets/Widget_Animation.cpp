/*
 * Shows an animated skeleton character as a widget that idles and reacts to taps. The actor is
 * either created and owned by loadSkeletonActor or borrowed through setSkeletonActor. Once it has
 * loaded, initActor places it, registers for its events and starts the idle animation; update and
 * draw do nothing until it is ready. Each looped or finished event runs the current callback and
 * then starts the next queued animation.
 */
#include "Widgets/Widget_Animation.h"

#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

// The name under which the widget loads its actor's skeleton.
const char* const kSkeletonName = "RiDodir";
// Skeleton, props and particle emitters.
constexpr int kDrawParts = 1 | 4 | 8;

} // namespace

Widget_Animation::Widget_Animation(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_ANIMATION, pos, size, WO_PORTRAIT_UP, 1)
{
}

// The actor is not copied, as two owners would delete it twice; a copy has to load or be given its
// own. The queue and the current callback are left out as well.
Widget_Animation::Widget_Animation(const Widget_Animation& other)
    : Widget(other)
    , mIdleAnimation(other.mIdleAnimation)
    , mTappedAnimation(other.mTappedAnimation)
    , mSceneName(other.mSceneName)
{
}

Widget_Animation& Widget_Animation::operator=(const Widget_Animation& other)
{
    if (this == &other)
        return *this;
    Widget::operator=(other);
    mIdleAnimation = other.mIdleAnimation;
    mTappedAnimation = other.mTappedAnimation;
    mSceneName = other.mSceneName;
    return *this;
}

Widget_Animation::~Widget_Animation()
{
    _releaseActor();
    mAnimationQueue.clear();
    mCurrentCallback = SharedPtr<Callback>();
}

void Widget_Animation::_releaseActor()
{
    if (!mActor)
        return;
    // Callbacks are keyed by widget, so this removes only our own. A borrowed actor lives on and
    // must not call into a widget that has gone.
    mActor->mCallbacks.erase(this);
    if (mOwnsActor)
        delete mActor;
    mActor = nullptr;
    mOwnsActor = false;
}

float Widget_Animation::_screenScaleFactor()
{
    const float design = ScreenCoord::sDesignRes.length();
    // Without a design size there is nothing to scale against: the character keeps its own size.
    if (!(design > 0.0f))
        return 1.0f;
    // The ratio of the two diagonals: a design size of 300 by 400 on a screen of 600 by 800 gives
    // 1000 / 500 = 2.
    return ScreenCoord::sScreenSize.length() / design;
}

void Widget_Animation::loadSkeletonActor(const std::string& skeletonFile, const std::string& animationFile,
                                         const std::string& scene, const std::string& scenesToLoad,
                                         const std::string& groupsToLoad)
{
    // An owned actor is replaced by a fresh one, while a borrowed one is kept and loaded into.
    if (mOwnsActor || !mActor)
    {
        _releaseActor();
        mActor = new SkeletonActor();
        mOwnsActor = true;
    }
    mSceneName = scene;
    mActor->loadSkeleton(kSkeletonName, skeletonFile);
    // The group filter goes in the actor's group slot and the scene filter in its scene slot.
    mActor->loadAnimationDescription(animationFile, groupsToLoad, scenesToLoad,
                                     CreateMemberCallbackPtr(this, &Widget_Animation::onFinishedLoading));
}

void Widget_Animation::onFinishedLoading(void* parameters)
{
    (void)parameters;
    initActor();
}

void Widget_Animation::setSkeletonActor(SkeletonActor* actor)
{
    // Without this check, passing in the actor the widget already owns would delete it and then
    // store the dead pointer.
    if (mActor == actor)
        return;
    _releaseActor();
    // The actor is only stored here. Its events and the idle animation need a call to initActor.
    mActor = actor;
    mOwnsActor = false;
}

void Widget_Animation::initActor()
{
    if (!mActor)
        return;
    const float f = _screenScaleFactor();
    mActor->init(getLocalPosition2D(), mSceneName, Vector2(f, -f), true);
    // Assigning by key means that a second initActor replaces the registration instead of adding
    // another.
    mActor->mCallbacks[this] = CreateMemberCallbackPtr(this, &Widget_Animation::_animationEventCallback);
    if (!mIdleAnimation.empty())
        playAnimation(mIdleAnimation, APM_ONCE, 0, SharedPtr<Callback>());
}

void Widget_Animation::setSkeletonScale(Vector2 scale)
{
    if (!mActor || !mActor->mSkeleton)
        return;
    // The scale is used with the signs given, whereas initActor itself passes a negative y.
    mActor->mSkeleton->setLocalScale2D(scale * _screenScaleFactor());
}

bool Widget_Animation::playAnimation(const std::string& name, AnimationPlaybackMode mode, int value,
                                     SharedPtr<Callback> callback)
{
    return _playAnimation(name, mode, value, callback, true);
}

void Widget_Animation::enqueueAnimation(const std::string& name, AnimationPlaybackMode mode, int value,
                                        SharedPtr<Callback> callback)
{
    // Starts nothing by itself: the entry waits for the next looped or finished event, and a call
    // to playAnimation before then discards it.
    mAnimationQueue.push_back({name, callback, mode, value});
}

bool Widget_Animation::_playAnimation(const std::string& name, AnimationPlaybackMode mode, int value,
                                      SharedPtr<Callback> callback, bool clearQueue)
{
    (void)value;
    if (clearQueue)
        clearAnimationQueue();
    // Replaced even when the name turns out to be unknown or there is no actor, so the former
    // callback will not run again.
    mCurrentCallback = callback;
    if (!mActor)
        return false;
    // A name that is both a group and a single animation plays the group: idle and tap names are
    // group names in the character files, and a group keeps its follow-ups.
    if (mActor->mGroupIdentifiers.count(name))
    {
        mActor->playAnimationFromGroup(name, mode, -1, false);
        return true;
    }
    if (mActor->mAnimationIndices.count(name))
    {
        mActor->playAnimation(name, 0.0f, mode, -1, false);
        return true;
    }
    return false;
}

void Widget_Animation::_animationEventCallback(void* eventRecord)
{
    const auto* event = static_cast<SkeletonActor::SkeletonActorEventParameters*>(eventRecord);
    if (!event || (event->type != AET_LOOPED && event->type != AET_FINISHED))
        return;
    if (mCurrentCallback)
    {
        // Held while it runs: the callback may play something else and replace the current one.
        SharedPtr<Callback> running = mCurrentCallback;
        running->invoke(eventRecord);
    }
    // Tested after the callback, so an animation queued by it starts on this same event, and one
    // it played directly is not overridden, as playing clears the queue.
    if (mAnimationQueue.empty())
        return;
    // A copy, so that it stays valid if the queue changes while the animation starts.
    const QueuedAnimationInformation next = mAnimationQueue.front();
    _playAnimation(next.name, next.mode, 0, next.callback, false);
    if (!mAnimationQueue.empty())
        mAnimationQueue.pop_front();
}

void Widget_Animation::playTapAnimation()
{
    if (mTappedAnimation.empty() || !mActor)
        return;
    // A tap counts only while idling, so quick taps do not restart the tap animation. The idle
    // name may be a group or a single animation, hence the second test by name.
    bool idle = mActor->isCurrentAnimationMemberOfGroup(mIdleAnimation);
    if (!idle && mActor->mCurrentAnimation >= 0
        && static_cast<size_t>(mActor->mCurrentAnimation) < mActor->mAnimationNames.size())
        idle = mActor->mAnimationNames[static_cast<size_t>(mActor->mCurrentAnimation)] == mIdleAnimation;
    if (!idle)
        return;
    // Playing clears the queue, so the return to idle must be queued afterwards or it would be
    // lost.
    _playAnimation(mTappedAnimation, APM_ONCE, 0, SharedPtr<Callback>(), true);
    enqueueAnimation(mIdleAnimation, APM_ONCE, 0, SharedPtr<Callback>());
}

bool Widget_Animation::isActorReady() const
{
    return mActor && mActor->mAnimationDescriptionLoaded && mActor->mInitialized;
}

void Widget_Animation::setLocalScale2D(const Vector2& scale)
{
    Node::setLocalScale2D(scale);
    _updateAABB();
}

bool Widget_Animation::update(float dt, WidgetActionRet& ret)
{
    (void)ret;
    if (isActorReady())
        mActor->update(dt);
    return false;
}

bool Widget_Animation::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    if (!mEnabled)
        return false;
    // The finger is taken even when no tap animation starts, so widgets further down the order do
    // not get it.
    playTapAnimation();
    return true;
}

void Widget_Animation::draw(SpriteBatch* batch)
{
    if (!isActorReady())
        return;
    mActor->setPosition(getLocalPosition2D());
    mActor->draw(batch, kDrawParts);
}

} // namespace Orvel
