/*
 * Carries out the steps that action timelines run: execute is called with the frame time and
 * returns true once the action is finished. One-shot actions finish in their first call, tweens
 * and fades turn elapsed time into a value between start and target, and waiting actions return a
 * flag that a callback or message sets. Where an action has its own executeSetup, that must run
 * before execute, because it takes the starting value or installs the callback. A missing target
 * does not stop an action from finishing, so the steps after it can still run.
 */
#include "Objects/GameActions.h"

#include <algorithm>
#include <cmath>

#include "Animation/Curve.h"
#include "Widgets/Widget.h"
#include "Widgets/Widget_Animation.h"
#include "Graphics/Sprites/Sprite.h"
#include "SceneGraph/Node.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

float tweenFraction(float elapsed, float duration)
{
    // Written as a negated test so that a NaN duration also ends the tween, and the division below
    // never sees zero.
    if (!(duration > 0.0f))
        return 1.0f;
    return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

float tweenEase(float t, bool smooth)
{
    // The smoothed form starts and ends slowly: t of 0.25 gives about 0.146, 0.5 gives 0.5 and
    // 0.75 gives about 0.854.
    return smooth ? 0.5f - 0.5f * std::cos(3.1415927f * t) : t;
}

// ---- widgets and sprites ----

Action_ToggleWidgetVisible::Action_ToggleWidgetVisible(Orvel::Widget* widget, bool visible)
    : mWidget(widget)
    , mVisible(visible)
{
}

bool Action_ToggleWidgetVisible::execute(float /*dt*/)
{
    if (mWidget)
        mWidget->setVisible(mVisible);
    return true;
}

Action_PlaySpriteAnimation::Action_PlaySpriteAnimation(Orvel::Sprite* sprite, const std::string& name)
    : mSprite(sprite)
    , mName(name)
{
}

bool Action_PlaySpriteAnimation::execute(float /*dt*/)
{
    if (mSprite)
        mSprite->playAnimation(mName);
    return true;
}

Action_WaitForSpriteAnimState::Action_WaitForSpriteAnimState(int eventType, const std::string& name)
    : mEventType(eventType)
    , mName(name)
    , mCallback(Orvel::CreateMemberCallbackPtr(*this, &Action_WaitForSpriteAnimState::_spriteEvent))
{
}

void Action_WaitForSpriteAnimState::_spriteEvent(void* data)
{
    // The cast is unchecked, so this callback may only be installed where the caller passes
    // SpriteCallbackParameters.
    auto* event = static_cast<Orvel::SpriteCallbackParameters*>(data);
    // An event may come without an animation, hence the null test before the name is compared.
    // Once set, mDone stays set, so an event seen before the first execute also counts.
    if (event->type == mEventType && event->animation && event->animation->getName() == mName)
        mDone = true;
}

bool Action_WaitForSpriteAnimState::execute(float /*dt*/)
{
    return mDone;
}

Action_PlaySpriteAnimAndWaitForState::Action_PlaySpriteAnimAndWaitForState(Orvel::Sprite* sprite,
                                                                           const std::string& name, int eventType)
    : mSprite(sprite)
    , mWait(new Action_WaitForSpriteAnimState(eventType, name))
{
    // The play step goes in ahead of the wait. mWait stays as a plain pointer to the second step
    // so that executeSetup can fetch its callback.
    addAction(new Action_PlaySpriteAnimation(sprite, name));
    addAction(mWait);
}

Action_PlaySpriteAnimAndWaitForState::~Action_PlaySpriteAnimAndWaitForState()
{
    // The installed callback points back at the wait step. This body runs before the base class
    // destructor, so the sprite lets go of it while the sequence is still whole; the sprite itself
    // must still exist.
    if (mSprite)
        mSprite->removeEventCallback();
}

void Action_PlaySpriteAnimAndWaitForState::executeSetup(float dt)
{
    // Installed before the base setup and the play step, so an event raised as soon as the
    // animation starts is not missed.
    if (mSprite)
        mSprite->mEventCallback = mWait->getCallback();
    Orvel::ActionSequence::executeSetup(dt);
}

// ---- node tweens ----

Action_NodeTween::Action_NodeTween(Orvel::Node* node, Channel channel, const Orvel::Vector2& target, float duration,
                                   bool smooth)
    : mNode(node)
    , mChannel(channel)
    , mTarget(target)
    , mDuration(duration)
    , mSmooth(smooth)
{
}

void Action_NodeTween::executeSetup(float /*dt*/)
{
    if (!mNode)
        return;
    // Read at setup and not in the constructor, so a tween queued behind another on the same node
    // continues from where that one left it.
    switch (mChannel)
    {
    case TC_Position:
        mStart = mNode->getLocalPosition2D();
        break;
    case TC_Angle:
        // The angle travels in x with y unused, which lets execute use one vector interpolation
        // for all three channels.
        mStart = Orvel::Vector2(mNode->getLocalAngleZ(), 0.0f);
        break;
    case TC_Scale:
        mStart = mNode->getLocalScale2D();
        break;
    }
}

bool Action_NodeTween::execute(float dt)
{
    // Capping at the duration makes the last step land on the target whatever the frame time. With
    // duration 0.5 and dt 0.2, elapsed goes 0.2, 0.4, 0.5, and a linear move from 10 to 20 gives
    // 14, 18, 20. Without a positive duration the fraction is 1 straight away.
    mElapsed = mDuration > 0.0f ? std::min(mElapsed + dt, mDuration) : 0.0f;
    const float s = tweenEase(tweenFraction(mElapsed, mDuration), mSmooth);
    const Orvel::Vector2 value = mStart + (mTarget - mStart) * s;
    if (mNode)
    {
        switch (mChannel)
        {
        case TC_Position:
            mNode->setLocalPosition2D(value);
            break;
        case TC_Angle:
            mNode->setLocalAngleZ(value.x);
            break;
        case TC_Scale:
            mNode->setLocalScale2D(value);
            break;
        }
    }
    // Uses the same test as tweenFraction, so the action ends exactly when the fraction has
    // reached 1.
    return !(mDuration > 0.0f) || mElapsed >= mDuration;
}

Action_ScaleSprite::Action_ScaleSprite(Orvel::Sprite* sprite, const Orvel::Vector2& scale, float duration, bool smooth)
    : Action_NodeTween(sprite, TC_Scale, scale, duration, smooth)
{
}

// The angle is an absolute target, not a turn to add, and it is not wrapped: going from 6 to 1
// passes back through 5, 4, 3 and 2. The motion is linear.
Action_RotateSprite::Action_RotateSprite(Orvel::Sprite* sprite, float angle, float duration)
    : Action_NodeTween(sprite, TC_Angle, Orvel::Vector2(angle, 0.0f), duration, false)
{
}

Action_TranslateSprite::Action_TranslateSprite(Orvel::Sprite* sprite, const Orvel::Vector2& position, float duration)
    : Action_NodeTween(sprite, TC_Position, position, duration, false)
{
}

// The target is a local position, relative to the node's parent.
Action_MoveInteractiveObject::Action_MoveInteractiveObject(Orvel::Node* node, const Orvel::Vector2& position,
                                                           float duration, bool smooth)
    : Action_NodeTween(node, TC_Position, position, duration, smooth)
{
}

Action_RotateInteractiveObject::Action_RotateInteractiveObject(Orvel::Node* node, float angle, float duration)
    : Action_NodeTween(node, TC_Angle, Orvel::Vector2(angle, 0.0f), duration, false)
{
}

Action_ScaleInteractiveObject::Action_ScaleInteractiveObject(Orvel::Node* node, const Orvel::Vector2& scale,
                                                             float duration, bool smooth)
    : Action_NodeTween(node, TC_Scale, scale, duration, smooth)
{
}

// ---- widget squash ----

Action_WidgetScaleByCurveWithAnchor::Action_WidgetScaleByCurveWithAnchor(Orvel::Widget* widget, float amplitude,
                                                                         float duration, int anchor,
                                                                         const Orvel::SharedPtr<Orvel::Curve>& curve)
    : mWidget(widget)
    , mAmplitude(amplitude)
    , mDuration(duration)
    , mAnchor(anchor)
    , mCurve(curve)
{
}

bool Action_WidgetScaleByCurveWithAnchor::execute(float dt)
{
    mElapsed += dt;
    const float u = mDuration > 0.0f ? std::clamp(mElapsed / mDuration, 0.0f, 1.0f) : 0.0f;
    const float c = mCurve ? mCurve->evaluate(u) : 0.0f;
    // A curve value of 1 is the rest shape. With amplitude 0.2 and a curve value of 0.5, k is -0.1
    // and the wanted scale is (0.9, 1.1): narrower and taller.
    const float k = mAmplitude * (c - 1.0f);
    if (mWidget)
    {
        // The height is measured on both sides of the scale change, because the anchor shift needs
        // the growth made in this step alone; the shifts of successive steps then add up to the
        // whole change.
        const float before = mWidget->getBaseSize().y * mWidget->getWorldScale2D().y;
        const Orvel::Vector2 wanted(1.0f + k, 1.0f - k);
        // The offset is the gap between the wanted and the present local scale, so each step sets
        // the shape afresh instead of building on the last one.
        mWidget->applyScaleOffset2D(wanted - mWidget->getLocalScale2D());
        const float after = mWidget->getBaseSize().y * mWidget->getWorldScale2D().y;
        // Scaling about the centre moves each edge by half the growth. From 100 to 110 the shift
        // is 5: positive y holds the top edge, negative y the bottom edge, and other anchor values
        // leave the position alone.
        if (mAnchor == 0)
            mWidget->applyPositionOffset2D(Orvel::Vector2(0.0f, (after - before) * 0.5f));
        else if (mAnchor == 1)
            mWidget->applyPositionOffset2D(Orvel::Vector2(0.0f, -(after - before) * 0.5f));
    }
    return mElapsed >= mDuration;
}

// ---- sound ----

Action_FadeMusic::Action_FadeMusic(float target, float duration, bool pauseAtEnd)
    : mStart(Orvel::SoundManager::getInstancePtr()->mMusicVolume)
    , mTarget(target)
    , mDuration(duration)
    , mPauseAtEnd(pauseAtEnd)
{
}

bool Action_FadeMusic::execute(float dt)
{
    mElapsed += dt;
    const float u = tweenFraction(mElapsed, mDuration);
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    // mStart was fixed when the action was built, so a volume change made before the first step is
    // overwritten. Built at 0.8 with target 0, the fade sets 0.4 at half time.
    sounds->setMusicVolume(mStart + (mTarget - mStart) * u);
    if (u < 1.0f)
        return false;
    // Pausing comes after the final volume is set, so music resumed later starts from the target
    // volume.
    if (mPauseAtEnd)
        sounds->pauseMusic();
    return true;
}

Action_FadeSoundEffect::Action_FadeSoundEffect(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& sound, float target,
                                               float duration, bool pauseAtEnd)
    : mSound(sound)
    , mVolume(sound ? sound->getVolume() : 1.0f)
    , mStart(mVolume)
    , mTarget(target)
    , mDuration(duration)
    , mPauseAtEnd(pauseAtEnd)
{
}

void Action_FadeSoundEffect::executeSetup(float /*dt*/)
{
    // mVolume is the action's own record, read from the sound at construction, or 1 without a
    // sound. The fade starts from that record, not from what the sound's volume may have become
    // since.
    mStart = mVolume;
}

bool Action_FadeSoundEffect::execute(float dt)
{
    // Time advances even without a sound, so the fade still takes its full duration and later
    // steps keep their timing.
    mElapsed = mDuration > 0.0f ? std::min(mElapsed + dt, mDuration) : 0.0f;
    mVolume = mStart + (mTarget - mStart) * tweenFraction(mElapsed, mDuration);
    if (mSound)
        mSound->setVolume(mVolume);
    if (mDuration > 0.0f && mElapsed < mDuration)
        return false;
    if (mPauseAtEnd && mSound)
        mSound->pause();
    return true;
}

// ---- movie ----

Action_WaitForMovieToComplete::Action_WaitForMovieToComplete()
    : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

bool Action_WaitForMovieToComplete::execute(float /*dt*/)
{
    // Arming in the first step makes messageRx ignore a finish message from an earlier movie, sent
    // while this action was still waiting its turn.
    mArmed = true;
    return mDone;
}

bool Action_WaitForMovieToComplete::messageRx(const Orvel::Message& message)
{
    if (!mArmed || message.getID() != kMovieFinishedMessage)
        return false;
    // Only the flag is set here; the timeline learns of it at the next execute.
    mDone = true;
    return true;
}

// ---- character widgets and the level world ----

Action_PlayAnimationOnWidget::Action_PlayAnimationOnWidget(const Orvel::SharedPtr<Orvel::Widget_Animation>& widget,
                                                           const std::string& name, Orvel::AnimationPlaybackMode mode,
                                                           int loops)
    : mWidget(widget)
    , mName(name)
    , mMode(mode)
    , mLoops(loops)
{
}

bool Action_PlayAnimationOnWidget::execute(float /*dt*/)
{
    // The widget is held weakly, so the lock both tests that it exists and keeps it alive during
    // the call. The empty callback means that no report is wanted.
    if (Orvel::SharedPtr<Orvel::Widget_Animation> widget = mWidget.lock())
        widget->playAnimation(mName, mMode, mLoops, Orvel::SharedPtr<Orvel::Callback>());
    return true;
}

Action_PlayAnimationOnWidgetAndWaitForCompletion::Action_PlayAnimationOnWidgetAndWaitForCompletion(
    const Orvel::SharedPtr<Orvel::Widget_Animation>& widget, const std::string& name, Orvel::AnimationPlaybackMode mode,
    int loops)
    : mWidget(widget)
    , mName(name)
    , mMode(mode)
    , mLoops(loops)
    , mCallback(
          Orvel::CreateMemberCallbackPtr(*this, &Action_PlayAnimationOnWidgetAndWaitForCompletion::_animationFinished))
{
}

Action_PlayAnimationOnWidgetAndWaitForCompletion::~Action_PlayAnimationOnWidgetAndWaitForCompletion()
{
    Orvel::SharedPtr<Orvel::Widget_Animation> widget = mWidget.lock();
    if (!widget)
        return;
    // The widget outlives the action: it must not call back into it.
    if (widget->mCurrentCallback == mCallback)
        widget->mCurrentCallback = Orvel::SharedPtr<Orvel::Callback>();
    // The animation may still be queued rather than playing, so the callback can sit in either
    // place. Only entries holding this action's callback are cleared, and they stay in the queue,
    // so the animation can still play.
    for (auto& queued : widget->mAnimationQueue)
    {
        if (queued.callback == mCallback)
            queued.callback = Orvel::SharedPtr<Orvel::Callback>();
    }
}

void Action_PlayAnimationOnWidgetAndWaitForCompletion::executeSetup(float /*dt*/)
{
    Orvel::SharedPtr<Orvel::Widget_Animation> widget = mWidget.lock();
    // No report will come in either case, so the wait has to end here or the action would never
    // finish.
    if (!widget || !widget->playAnimation(mName, mMode, mLoops, mCallback))
        mDone = true;
}

bool Action_PlayAnimationOnWidgetAndWaitForCompletion::execute(float /*dt*/)
{
    // A widget destroyed while the animation played never reports: nothing is left to wait for.
    return mDone || mWidget.expired();
}

void Action_PlayAnimationOnWidgetAndWaitForCompletion::_animationFinished(void* /*parameters*/)
{
    // Further reports, as from a looping animation, change nothing.
    mDone = true;
}

} // namespace Dadez
