#pragma once

// The game's own timed actions for action timelines, sequences and concurrent groups: setting a
// value, showing a widget, tweening a sprite's or an object's position, angle or scale, squashing a
// widget along a curve, fading music or a sound, playing a sprite animation and waiting for one of
// its events, waiting for a movie to end, playing a character widget's animation (and waiting for
// it) and waiting for the level world to finish loading.
//
// Targets are borrowed and must outlive the action. Tweens of no duration (or a negative one) land
// on their target in their first step.

#include <string>

#include "ActionTimeline.h"
#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class Curve;
class Node;
class SoundEffectInstance;
class Sprite;
class Widget;
class Widget_Animation;
} // namespace Orvel

namespace Dadez
{

// Stores a value through a pointer; finished at once.
template <class T>
class Action_SetValue : public Orvel::IAction
{
public:
    Action_SetValue(T* target, const T& value)
        : mTarget(target)
        , mValue(value)
    {
    }
    bool execute(float /*dt*/) override
    {
        if (mTarget)
            *mTarget = mValue;
        return true;
    }

private:
    T* mTarget;
    T mValue;
};

// The fraction of a tween's time that has passed, 0..1; a duration of 0 or less is over at once.
float tweenFraction(float elapsed, float duration);
// Smoothed (0.5 - 0.5 cos(pi t)) or linear.
float tweenEase(float t, bool smooth);

// Sets a widget's visibility (it sets the given state; it does not flip it).
class Action_ToggleWidgetVisible : public Orvel::IAction
{
public:
    Action_ToggleWidgetVisible(Orvel::Widget* widget, bool visible);
    bool execute(float dt) override;

private:
    Orvel::Widget* mWidget;
    bool mVisible;
};

class Action_PlaySpriteAnimation : public Orvel::IAction
{
public:
    Action_PlaySpriteAnimation(Orvel::Sprite* sprite, const std::string& name);
    bool execute(float dt) override;

private:
    Orvel::Sprite* mSprite;
    std::string mName;
};

// Finished once its callback has seen an event of exactly the awaited type for the named animation.
class Action_WaitForSpriteAnimState : public Orvel::IAction
{
public:
    Action_WaitForSpriteAnimState(int eventType, const std::string& name);
    bool execute(float dt) override;
    // The callback to install as a sprite's event callback.
    const Orvel::SharedPtr<Orvel::Callback>& getCallback() const { return mCallback; }
    void _spriteEvent(void* parameters);

private:
    int mEventType;
    std::string mName;
    bool mDone = false;
    Orvel::SharedPtr<Orvel::Callback> mCallback;
};

// Plays an animation and waits for one of its events; removes the sprite's event callback when it
// is destroyed.
class Action_PlaySpriteAnimAndWaitForState : public Orvel::ActionSequence
{
public:
    Action_PlaySpriteAnimAndWaitForState(Orvel::Sprite* sprite, const std::string& name, int eventType);
    ~Action_PlaySpriteAnimAndWaitForState() override;
    void executeSetup(float dt) override;

private:
    Orvel::Sprite* mSprite;
    Action_WaitForSpriteAnimState* mWait;
};

// The tweens of a node's local position, angle or scale, from where the node is when the action
// starts.
class Action_NodeTween : public Orvel::IAction
{
public:
    enum Channel
    {
        TC_Position,
        TC_Angle,
        TC_Scale
    };

    Action_NodeTween(Orvel::Node* node, Channel channel, const Orvel::Vector2& target, float duration, bool smooth);
    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    Orvel::Node* mNode;
    Channel mChannel;
    Orvel::Vector2 mTarget;
    Orvel::Vector2 mStart;
    float mDuration;
    bool mSmooth;
    float mElapsed = 0.0f;
};

class Action_ScaleSprite : public Action_NodeTween
{
public:
    Action_ScaleSprite(Orvel::Sprite* sprite, const Orvel::Vector2& scale, float duration, bool smooth);
};

class Action_RotateSprite : public Action_NodeTween
{
public:
    Action_RotateSprite(Orvel::Sprite* sprite, float angle, float duration);
};

class Action_TranslateSprite : public Action_NodeTween
{
public:
    Action_TranslateSprite(Orvel::Sprite* sprite, const Orvel::Vector2& position, float duration);
};

class Action_MoveInteractiveObject : public Action_NodeTween
{
public:
    Action_MoveInteractiveObject(Orvel::Node* node, const Orvel::Vector2& position, float duration, bool smooth);
};

class Action_RotateInteractiveObject : public Action_NodeTween
{
public:
    Action_RotateInteractiveObject(Orvel::Node* node, float angle, float duration);
};

class Action_ScaleInteractiveObject : public Action_NodeTween
{
public:
    Action_ScaleInteractiveObject(Orvel::Node* node, const Orvel::Vector2& scale, float duration, bool smooth);
};

// Squashes a widget along a curve: scale (1 + k, 1 - k), k = amplitude x (curve(u) - 1); anchor 0
// keeps its top edge, 1 its bottom edge, 2 its centre.
class Action_WidgetScaleByCurveWithAnchor : public Orvel::IAction
{
public:
    Action_WidgetScaleByCurveWithAnchor(Orvel::Widget* widget, float amplitude, float duration, int anchor,
                                        const Orvel::SharedPtr<Orvel::Curve>& curve);
    bool execute(float dt) override;

private:
    Orvel::Widget* mWidget;
    float mAmplitude;
    float mDuration;
    int mAnchor;
    Orvel::SharedPtr<Orvel::Curve> mCurve;
    float mElapsed = 0.0f;
};

// Fades the music volume from its value when the action was built; optionally pauses the music.
class Action_FadeMusic : public Orvel::IAction
{
public:
    Action_FadeMusic(float target, float duration, bool pauseAtEnd);
    bool execute(float dt) override;

private:
    float mStart;
    float mTarget;
    float mDuration;
    bool mPauseAtEnd;
    float mElapsed = 0.0f;
};

// Fades a sound effect's volume; optionally pauses it at the end.
class Action_FadeSoundEffect : public Orvel::IAction
{
public:
    Action_FadeSoundEffect(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& sound, float target, float duration,
                           bool pauseAtEnd);
    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mSound;
    float mVolume;
    float mStart;
    float mTarget;
    float mDuration;
    bool mPauseAtEnd;
    float mElapsed = 0.0f;
};

// Waits for the movie-finished message (1112) that arrives after its first step.
class Action_WaitForMovieToComplete : public Orvel::IAction, public Orvel::MessageReceiver
{
public:
    static constexpr int kMovieFinishedMessage = 1112;

    Action_WaitForMovieToComplete();
    bool execute(float dt) override;
    bool messageRx(const Orvel::Message& message) override;

private:
    bool mArmed = false;
    bool mDone = false;
};

// ---- character widgets and the level world ----

// Plays an animation on a character widget, if the widget still exists; finished at once.
class Action_PlayAnimationOnWidget : public Orvel::IAction
{
public:
    Action_PlayAnimationOnWidget(const Orvel::SharedPtr<Orvel::Widget_Animation>& widget, const std::string& name,
                                 Orvel::AnimationPlaybackMode mode, int loops);
    bool execute(float dt) override;

private:
    Orvel::WeakPtr<Orvel::Widget_Animation> mWidget;
    std::string mName;
    Orvel::AnimationPlaybackMode mMode;
    int mLoops;
};

// Plays an animation on a character widget and waits until the widget reports it finished (or
// looped). A widget that is gone, or that cannot play the animation, finishes the action at once.
// Destroying the action takes its callback back from a widget that still exists.
class Action_PlayAnimationOnWidgetAndWaitForCompletion : public Orvel::IAction
{
public:
    Action_PlayAnimationOnWidgetAndWaitForCompletion(const Orvel::SharedPtr<Orvel::Widget_Animation>& widget,
                                                     const std::string& name, Orvel::AnimationPlaybackMode mode,
                                                     int loops);
    ~Action_PlayAnimationOnWidgetAndWaitForCompletion() override;
    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    void _animationFinished(void* parameters);

    Orvel::WeakPtr<Orvel::Widget_Animation> mWidget;
    std::string mName;
    Orvel::AnimationPlaybackMode mMode;
    int mLoops;
    bool mDone = false;
    Orvel::SharedPtr<Orvel::Callback> mCallback;
};

} // namespace Dadez
