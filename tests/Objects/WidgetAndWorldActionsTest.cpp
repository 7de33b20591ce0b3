// The character-widget animation actions (play, play and wait; a widget that is gone or cannot play
// finishes them). The wait for the level in play is tested with the play screen (PlayScreenTest).

#include <gtest/gtest.h>

#include "Animation/SkeletonActor.h"
#include "Containers/SharedPtr.h"
#include "Widgets/Widget_Animation.h"

#include "Objects/GameActions.h"

using namespace Dadez;
using Orvel::Vector2;

namespace
{

// Pairs a widget with an actor that knows a single animation name, so the actions can be driven
// without loading a skeleton. The widget is given the actor's address, so the two must be detached
// before the actor goes.
struct CharacterWidget
{
    CharacterWidget()
        : widget(new Orvel::Widget_Animation(7, Vector2(10, 10), Vector2(40, 40)))
    {
        // Makes "wave" a name the widget can play; "dance" has no entry, which is what ends the
        // unknown-animation case at once.
        actor.mAnimationIndices["wave"] = 0;
        widget->setSkeletonActor(&actor);
    }
    // Runs before the members are destroyed. The check is needed because some tests empty the
    // pointer themselves.
    ~CharacterWidget()
    {
        if (widget)
            widget->setSkeletonActor(nullptr);
    }

    // Hands the widget an event directly, so a test decides when an animation begins or ends and
    // no playback time has to pass. The event lives on the stack, only for the length of the call.
    void report(const std::string& name, Orvel::AnimationEventType type)
    {
        Orvel::SkeletonActor::SkeletonActorEventParameters event;
        event.animationName = name;
        event.type = type;
        widget->_animationEventCallback(&event);
    }

    // Declared before the widget pointer, so it is destroyed after it.
    Orvel::SkeletonActor actor;
    Orvel::SharedPtr<Orvel::Widget_Animation> widget;
};

} // namespace

TEST(WidgetAnimationActions, TheWaitEndsWhenTheWidgetReportsTheAnimationFinished)
{
    CharacterWidget character;
    Action_PlayAnimationOnWidgetAndWaitForCompletion wait(character.widget, "wave", Orvel::APM_ONCE, 1);
    wait.executeSetup(0.1f);
    EXPECT_FALSE(wait.execute(0.1f));
    character.report("wave", Orvel::AET_BEGAN); // the widget passes on only loops and ends
    EXPECT_FALSE(wait.execute(0.1f));
    character.report("wave", Orvel::AET_FINISHED);
    EXPECT_TRUE(wait.execute(0.1f));
}

TEST(WidgetAnimationActions, AWidgetThatIsGoneOrCannotPlayEndsTheActionsAtOnce)
{
    {
        CharacterWidget character;
        Action_PlayAnimationOnWidgetAndWaitForCompletion unknown(character.widget, "dance", Orvel::APM_LOOP, 0);
        unknown.executeSetup(0.0f);
        EXPECT_TRUE(unknown.execute(0.0f)) << "an animation the widget cannot play";
    }
    {
        CharacterWidget character;
        Action_PlayAnimationOnWidget play(character.widget, "wave", Orvel::APM_ONCE, 1);
        Action_PlayAnimationOnWidgetAndWaitForCompletion wait(character.widget, "wave", Orvel::APM_ONCE, 1);
        // Detach first: once the pointer below is empty, the fixture's destructor can no longer do
        // it.
        character.widget->setSkeletonActor(nullptr);
        character.widget = Orvel::SharedPtr<Orvel::Widget_Animation>();
        EXPECT_TRUE(play.execute(0.0f));
        wait.executeSetup(0.0f);
        EXPECT_TRUE(wait.execute(0.0f)) << "the widget was destroyed before the action began";
    }
    {
        CharacterWidget character;
        Action_PlayAnimationOnWidgetAndWaitForCompletion wait(character.widget, "wave", Orvel::APM_ONCE, 1);
        wait.executeSetup(0.0f);
        // Shows the wait was still running, so the later true comes from losing the widget.
        ASSERT_FALSE(wait.execute(0.0f));
        character.widget->setSkeletonActor(nullptr);
        character.widget = Orvel::SharedPtr<Orvel::Widget_Animation>();
        EXPECT_TRUE(wait.execute(0.0f)) << "the widget was destroyed while the animation played";
    }
}

TEST(WidgetAnimationActions, ADestroyedWaitTakesItsCallbackBackFromTheWidget)
{
    CharacterWidget character;
    {
        // Held by pointer in an inner scope so that the action dies while the widget lives on.
        auto wait = std::make_unique<Action_PlayAnimationOnWidgetAndWaitForCompletion>(character.widget, "wave",
                                                                                       Orvel::APM_ONCE, 1);
        wait->executeSetup(0.0f);
        // Without a callback registered here, the check after the scope would prove nothing.
        ASSERT_TRUE(character.widget->mCurrentCallback);
    }
    EXPECT_FALSE(character.widget->mCurrentCallback);
    character.report("wave", Orvel::AET_FINISHED); // must not reach the destroyed action
}

