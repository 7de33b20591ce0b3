// The game's timed actions: tweens from where the target stands when they start, smoothing, zero
// durations, sprite-event waits, music fades and the movie wait.

#include <gtest/gtest.h>

#include <memory>

#include "ActionTimeline.h"
#include "Graphics/Sprites/Sprite.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/SoundManager.h"

#include "Objects/GameActions.h"

using Orvel::Vector2;

TEST(GameActions, TweensStartWhereTheTargetIsWhenTheyBegin)
{
    Orvel::Sprite sprite("s", Vector2::Zero, 0.0f, Vector2::One, 1);
    Dadez::Action_ScaleSprite scale(&sprite, Vector2(3, 3), 1.0f, true);
    sprite.setLocalScale2D(Vector2(2, 2)); // moved after the action was built
    // Setup is where the starting scale is read, so the tween runs from 2 to 3 and not from the
    // scale of 1 the sprite had when the action was built.
    scale.executeSetup(0.0f);
    EXPECT_FALSE(scale.execute(0.25f));
    // The fraction 0.14644661 equals (1 - cos(pi / 4)) / 2. Halfway through, the same curve gives
    // exactly one half, hence 2.5 after the next step.
    EXPECT_NEAR(sprite.getLocalScale2D().x, 2.0f + 0.14644661f, 1e-5f) << "smoothed: 14.6 % at a quarter";
    EXPECT_FALSE(scale.execute(0.25f));
    EXPECT_NEAR(sprite.getLocalScale2D().x, 2.5f, 1e-5f);
    // Elapsed time is now 1.25 s of a 1 s tween; the overshoot must be cut off, so the scale ends
    // on 3 and does not run past it.
    EXPECT_TRUE(scale.execute(0.75f));
    EXPECT_EQ(sprite.getLocalScale2D(), Vector2(3, 3)) << "the last step lands on the target";

    Orvel::Node node("n", 1);
    Dadez::Action_RotateInteractiveObject rotate(&node, 1.0f, 2.0f);
    rotate.executeSetup(0.0f);
    // A quarter of the 2 s has passed, so the angle is a quarter of the way to 1, with no easing.
    rotate.execute(0.5f);
    EXPECT_NEAR(node.getLocalAngleZ(), 0.25f, 1e-6f) << "linear";
}

TEST(GameActions, ZeroDurationsLandAtOnce)
{
    Orvel::Node node("n", 1);
    // A zero duration leaves no elapsed fraction to divide out; the first step must put the node
    // on its target and finish.
    Dadez::Action_MoveInteractiveObject move(&node, Vector2(4, 5), 0.0f, true);
    move.executeSetup(0.0f);
    EXPECT_TRUE(move.execute(1.0f / 60.0f));
    EXPECT_EQ(node.getLocalPosition2D(), Vector2(4, 5));

    // The sound manager is a shared singleton, so the start volume is set explicitly here and put
    // back to 0.3 below, so that 0.8 does not carry over into later tests.
    Orvel::SoundManager::getInstancePtr()->setMusicVolume(0.3f);
    Dadez::Action_FadeMusic fade(0.8f, 0.0f, false);
    EXPECT_TRUE(fade.execute(1.0f / 60.0f));
    EXPECT_NEAR(Orvel::SoundManager::getInstancePtr()->mMusicVolume, 0.8f, 1e-6f);
    Orvel::SoundManager::getInstancePtr()->setMusicVolume(0.3f);

    // There is no sound instance behind the pointer; the action has to finish instead of waiting
    // or dereferencing it.
    Dadez::Action_FadeSoundEffect silent(Orvel::SharedPtr<Orvel::SoundEffectInstance>(), 0.0f, 0.0f, true);
    silent.executeSetup(0.0f);
    EXPECT_TRUE(silent.execute(0.1f));
}

TEST(GameActions, SetValueAndSpriteEventWait)
{
    bool flag = false;
    std::string text;
    // The actions keep pointers to the variables they write, so flag and text must outlive them.
    // They finish in a single step, even one of zero length.
    Dadez::Action_SetValue<bool> setFlag(&flag, true);
    Dadez::Action_SetValue<std::string> setText(&text, "done");
    EXPECT_TRUE(setFlag.execute(0.0f));
    EXPECT_TRUE(setText.execute(0.0f));
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, "done");

    Dadez::Action_WaitForSpriteAnimState wait(Orvel::AET_STOPPED, "OPEN");
    Orvel::SharedPtr<Orvel::SpriteAnimation> animation(new Orvel::SpriteAnimation("OPEN", {}, Vector2::One));
    // The same event is sent twice with just its type changed, so the type alone decides whether
    // the wait ends. Invoking the callback by hand plays the part of the sprite, and execute()
    // then reports what was received.
    Orvel::SpriteCallbackParameters event;
    event.animation = animation;
    event.type = 16; // finished, not stopped
    wait.getCallback()->invoke(&event);
    EXPECT_FALSE(wait.execute(0.0f));
    event.type = Orvel::AET_STOPPED;
    wait.getCallback()->invoke(&event);
    EXPECT_TRUE(wait.execute(0.0f));
}

TEST(GameActions, MovieWaitIgnoresAnEarlyMessage)
{
    Dadez::Action_WaitForMovieToComplete wait;
    // The message is refused until execute() has run once, and a refused message is not
    // remembered: the first step still returns false. Only a message that arrives after that step
    // ends the wait.
    Orvel::Message finished(Orvel::kMessageCategoryGame, Dadez::Action_WaitForMovieToComplete::kMovieFinishedMessage);
    EXPECT_FALSE(wait.messageRx(finished)) << "not armed before its first step";
    EXPECT_FALSE(wait.execute(0.0f));
    EXPECT_TRUE(wait.messageRx(finished));
    EXPECT_TRUE(wait.execute(0.0f));
}
