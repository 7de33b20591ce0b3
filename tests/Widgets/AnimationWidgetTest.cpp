// The animation widget: idle and tap animations, the queue with its callbacks, borrowed actors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Animation/MemoryFileHandler.h"
#include "Animation/SkeletonActor.h"
#include "Widgets/Widget_Animation.h"
#include "Math/ScreenCoord.h"

using namespace Orvel;

namespace
{

// Each animation is one second long: its sprite track's only event lies at 1.0.
std::string animation(const char* name)
{
    return std::string("<Animation name=\"") + name
        + "\" fps=\"30\" forceFPS=\"0\"><SpriteAnimationTrack sprite=\"shoe\">"
          "<SpriteAnimationEvent time=\"1.0\" animationName=\"none\" loops=\"0\" singleFrame=\"0\"/>"
          "</SpriteAnimationTrack></Animation>";
}

// The widget and the tests use the A name, such as idleA, while armatureName must match an
// Animation in hero.ani, here idle_a. Each group has a single member, so the choice from a group
// is predictable; cheer is in no group and has to be asked for by name.
const char* const kList = R"(<AnimationList aniFiles="/AnimWidget/hero.ani">
  <Scenes><Scene name="menu"/></Scenes>
  <Groups><Group name="idle"/><Group name="tap"/></Groups>
  <Animations>
    <A name="idleA" armatureName="idle_a"><Groups><G name="idle"/></Groups></A>
    <A name="tapA" armatureName="tap_a"><Groups><G name="tap"/></Groups></A>
    <A name="cheer" armatureName="cheer"/>
  </Animations>
</AnimationList>)";

class AnimationWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFiles.addFile("/AnimWidget/hero.skel",
                       std::string(R"(<Skeleton name="hero"><Bone name="hip"><Sprite name="shoe" )"
                                   R"(relativePath="/None/s.sprite"/></Bone></Skeleton>)"));
        mFiles.addFile("/AnimWidget/hero.ani",
                       "<Animations>" + animation("idle_a") + animation("tap_a") + animation("cheer")
                           + "</Animations>");
        mFiles.addFile("/AnimWidget/hero.xml", std::string(kList));
        // The list is static and outlives each fixture, so records of an earlier test would
        // otherwise be counted.
        heard.clear();
    }

    // Names the idle and tap groups before loading, because the idle animation is expected to be
    // playing as soon as the load returns. A failed ASSERT_TRUE ends only this helper, not the
    // calling test.
    void loadInto(Widget_Animation& widget)
    {
        widget.setIdleAnimationOrGroup("idle");
        widget.setTappedAnimationOrGroup("tap");
        widget.loadSkeletonActor("/AnimWidget/hero.skel", "/AnimWidget/hero.xml", "menu", "", "");
        ASSERT_TRUE(widget.isActorReady());
    }

    // Needs a widget whose actor is loaded. A negative index means that no animation is current;
    // an index past the names makes at() throw.
    static std::string current(const Widget_Animation& widget)
    {
        const SkeletonActor* actor = widget.getSkeletonActor();
        if (actor->mCurrentAnimation < 0)
            return "";
        return actor->mAnimationNames.at(static_cast<size_t>(actor->mCurrentAnimation));
    }

    // Steps in quarter seconds, which a float holds exactly. For 1.25 that makes five updates:
    // four reach the one-second end of an animation and the fifth goes past it. Each must return
    // false, as playing on is no widget action.
    static void run(Widget_Animation& widget, float seconds)
    {
        Widget::WidgetActionRet ret;
        for (float t = 0; t < seconds; t += 0.25f)
            EXPECT_FALSE(widget.update(0.25f, ret));
    }

    // Writes the tag, the animation and the type's number, such as "first:cheer:16". The cast
    // relies on the actor passing its event parameters as the callback's argument.
    static void record(const char* tag, void* p)
    {
        auto* e = static_cast<SkeletonActor::SkeletonActorEventParameters*>(p);
        heard.push_back(std::string(tag) + ":" + e->animationName + ":" + std::to_string(e->type));
    }
    // The callback receives nothing but the parameters, so each tag needs a function of its own.
    static void recordFirst(void* p) { record("first", p); }
    static void recordSecond(void* p) { record("second", p); }
    static void recordCb(void* p) { record("cb", p); }
    static SharedPtr<Callback> recorder(const std::string& tag)
    {
        if (tag == "first")
            return CreateCallbackPtr(&recordFirst);
        if (tag == "second")
            return CreateCallbackPtr(&recordSecond);
        return CreateCallbackPtr(&recordCb);
    }

    TestSupport::MemoryFileHandler mFiles;
    static std::vector<std::string> heard;
};

std::vector<std::string> AnimationWidgetTest::heard;

} // namespace

TEST_F(AnimationWidgetTest, TapPlaysOnceWhileIdleThenIdleReturns)
{
    Widget_Animation widget(5, Vector2(100, 200), Vector2(80, 80));
    loadInto(widget);
    EXPECT_EQ(current(widget), "idleA");
    EXPECT_EQ(widget.getSkeletonActor()->mPosition, Vector2(100, 200));

    FingerInfo finger;
    EXPECT_TRUE(widget.acceptNewFingerDown(0, &finger));
    EXPECT_EQ(current(widget), "tapA");
    // The playing tap is not counted; the one entry is the idle group waiting behind it.
    EXPECT_EQ(widget.getQueueLength(), 1u);
    EXPECT_TRUE(widget.acceptNewFingerDown(1, &finger));
    EXPECT_EQ(widget.getQueueLength(), 1u) << "a second tap during the tap animation is ignored";

    run(widget, 1.25f);
    EXPECT_EQ(current(widget), "idleA") << "the idle group returns when the tap finishes";
    EXPECT_EQ(widget.getQueueLength(), 0u);

    widget.setEnabled(false);
    EXPECT_FALSE(widget.acceptNewFingerDown(2, &finger));
}

TEST_F(AnimationWidgetTest, QueueWaitsForTheCurrentAnimationAndCallsEachCallback)
{
    Widget_Animation widget(5, Vector2(0, 0), Vector2(80, 80));
    loadInto(widget);
    EXPECT_TRUE(widget.playAnimation("cheer", APM_ONCE, 0, recorder("first")));
    widget.enqueueAnimation("tapA", APM_ONCE, 7, recorder("second"));
    EXPECT_EQ(current(widget), "cheer") << "enqueueing starts nothing";
    run(widget, 1.25f);
    EXPECT_EQ(current(widget), "tapA");
    ASSERT_EQ(heard.size(), 1u);
    // The record names the animation that has just ended, although tapA is already current.
    EXPECT_EQ(heard[0], "first:cheer:16");
    run(widget, 1.25f);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], "second:tapA:16");

    // Something must be waiting, or the empty queue checked below would prove nothing. An empty
    // callback is allowed.
    widget.enqueueAnimation("idleA", APM_ONCE, 0, SharedPtr<Callback>());
    EXPECT_FALSE(widget.playAnimation("nothing", APM_ONCE, 0, SharedPtr<Callback>()));
    EXPECT_EQ(widget.getQueueLength(), 0u) << "playing clears the queue, even an unknown name";
}

TEST_F(AnimationWidgetTest, OnlyLoopedAndFinishedEventsAdvanceTheQueue)
{
    Widget_Animation widget(5, Vector2(0, 0), Vector2(80, 80));
    loadInto(widget);
    widget.playAnimation("cheer", APM_ONCE, 0, recorder("cb"));
    widget.enqueueAnimation("tapA", APM_ONCE, 0, SharedPtr<Callback>());
    // The events are handed in directly, so no time has to pass. None of these four may run the
    // callback or start tapA.
    for (AnimationEventType type : {AET_BEGAN, AET_PAUSE, AET_STOPPED, AET_MARKER})
    {
        SkeletonActor::SkeletonActorEventParameters event;
        event.animationName = "cheer";
        event.type = type;
        widget._animationEventCallback(&event);
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(widget.getQueueLength(), 1u);
    SkeletonActor::SkeletonActorEventParameters looped;
    looped.animationName = "cheer";
    // A loop ends the entry just as a finish does: the callback runs once and the next in line
    // starts.
    looped.type = AET_LOOPED;
    widget._animationEventCallback(&looped);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(current(widget), "tapA");
}

TEST_F(AnimationWidgetTest, BorrowedActorIsLoadedButNeverOwned)
{
    // Declared outside the block so that it outlives the widget and can be inspected afterwards.
    SkeletonActor actor;
    {
        Widget_Animation widget(5, Vector2(10, 20), Vector2(80, 80));
        // Must come before the load, which then fills this actor instead of creating one.
        widget.setSkeletonActor(&actor);
        loadInto(widget);
        EXPECT_EQ(widget.getSkeletonActor(), &actor);
        EXPECT_FALSE(widget.mOwnsActor);
        EXPECT_EQ(actor.mCallbacks.count(&widget), 1u);
    }
    EXPECT_TRUE(actor.mCallbacks.empty()) << "the widget's listener leaves with it";
    EXPECT_TRUE(actor.mAnimationDescriptionLoaded) << "the actor is still alive and loaded";
}

TEST_F(AnimationWidgetTest, WithoutActorNothingRunsAndScreenScaleIsGuarded)
{
    Widget_Animation widget(5, Vector2(0, 0), Vector2(80, 80));
    Widget::WidgetActionRet ret;
    // Nothing has been loaded, so there is no actor: update, tap and draw must each return without
    // one, and draw even takes a null batch.
    EXPECT_FALSE(widget.update(0.1f, ret));
    widget.playTapAnimation();
    widget.draw(nullptr);
    EXPECT_FALSE(widget.isActorReady());

    // sDesignRes is global, so the old value must be put back for later tests. The EXPECT check in
    // between does not leave the test early.
    const Vector2 saved = ScreenCoord::sDesignRes;
    ScreenCoord::sDesignRes = Vector2(0, 0);
    Widget_Animation other(6, Vector2(0, 0), Vector2(80, 80));
    loadInto(other);
    EXPECT_EQ(other.getSkeletonActor()->mScale, Vector2(1, -1)) << "no design size: unscaled, never infinite";
    ScreenCoord::sDesignRes = saved;
}
