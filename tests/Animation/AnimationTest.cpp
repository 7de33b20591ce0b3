/*
 * Steps animations by hand and compares the resulting times, node poses and event order with
 * numbers worked out beforehand. The fixture ties one manager to one node and one listener, and
 * its usual animation moves the node so that its x equals the applied time, which lets a pose
 * check double as a time check. Playing an animation can already send events, so several tests
 * clear the listener before the update they measure. The later tests leave the fixture out and
 * mostly apply tracks directly, covering numeric targets, angle wrapping, neutral curves and
 * sprite events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/CurveManager.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "MemoryFileHandler.h"
#include "SceneGraph/Node.h"

using namespace Orvel;

namespace
{

// Holds copies taken during the callback, so a test can look at an event after the call that
// delivered it has returned.
struct Heard
{
    AnimationEventType type;
    int value;
};

// Keeps events in the order they arrive, which is what most checks here compare. The cast in the
// callback is unchecked, so it must be registered only where the data is
// AnimationCallbackParameters.
struct Listener
{
    std::vector<Heard> heard;
    void _event(void* data)
    {
        auto* parameters = static_cast<AnimationCallbackParameters*>(data);
        heard.push_back({parameters->type, parameters->value});
    }
    // Drops the values so that a whole sequence of events can be compared with a plain list of
    // types in one check.
    std::vector<int> types() const
    {
        std::vector<int> result;
        for (const Heard& h : heard)
            result.push_back(h.type);
        return result;
    }
};

// The length must be above zero, because a second key at the first key's position is refused.
// Equal end values give a constant curve, as the cross-fade test uses. Tangents are not computed
// here.
SharedPtr<Curve> ramp(float length, float from, float to)
{
    SharedPtr<Curve> curve(new LinearCurve());
    curve->addCurveKey(CurveKey(0.0f, from));
    curve->addCurveKey(CurveKey(length, to));
    return curve;
}

// A node track driving the node's position x and y from one ramp curve each.
NodeAnimationTrack* positionTrack(Node* node, float length, float from, float to)
{
    auto* track = new NodeAnimationTrack(node);
    // z gets the shared empty curve, which evaluates to 0, so x and y follow the ramp while z
    // stays put.
    track->setCurvePosition(ramp(length, from, to), ramp(length, from, to), CurveManager::EmptyCurve);
    return track;
}

class AnimationManagerTest : public ::testing::Test
{
protected:
    // The listener's own address is the key of its entry, so registering the same listener again
    // would replace the callback rather than add a second one.
    AnimationManagerTest() { manager.mListeners[&listener] = CreateMemberCallbackPtr(listener, &Listener::_event); }

    // The ramp rises from 0 to the length over the length, so x equals the time applied: at 0.3
    // seconds the node stands at x 0.3.
    Animation* makeAnimation(const std::string& name, float length)
    {
        Animation* animation = manager.createAnimation(name);
        animation->addNodeTrack(positionTrack(&node, length, 0.0f, length));
        return animation;
    }

    // Members are destroyed in reverse order, so the manager goes first, while the node its tracks
    // point at and the listener its callback calls still exist. Keep the manager last.
    Node node{"node", 1};
    Listener listener;
    AnimationManager manager;
};

} // namespace

TEST_F(AnimationManagerTest, MarkerAtStartIsReportedAfterBegan)
{
    Animation* animation = makeAnimation("a", 1.0f);
    animation->addMarker(0.0f, 7);
    // No update follows: the start alone has to report both the beginning and a marker at time 0,
    // in that order.
    manager.playAnimation("a", APM_ONCE, 0);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0].type, AET_BEGAN);
    EXPECT_EQ(listener.heard[1].type, AET_MARKER);
    EXPECT_EQ(listener.heard[1].value, 7);
}

TEST_F(AnimationManagerTest, LoopCountsPassesThenFinishes)
{
    makeAnimation("a", 1.0f);
    manager.playAnimation("a", APM_LOOP, 2);
    for (int i = 0; i < 6; ++i)
        manager.update(0.6f); // 0.6, 0.2 (looped), 0.8, 0.4 (looped), 1.0, 1.6 (finished)
    // 2 + 1 passes: two wraps, then the end.
    EXPECT_EQ(listener.types(), (std::vector<int>{AET_BEGAN, AET_LOOPED, AET_LOOPED, AET_FINISHED}));
    Animation* animation = manager.getCurrentAnimation();
    EXPECT_FALSE(animation->isPlaying());
    // The finishing step leaves the time beyond the end, at about 1.6, instead of wrapping or
    // clamping it.
    EXPECT_GT(animation->getRealTime(), 1.0f);
    EXPECT_FLOAT_EQ(node.getLocalPosition().x, 1.0f); // the pose just past the end
    // An animation that has finished must stay silent, so a further update adds nothing to the
    // four events.
    manager.update(0.5f);
    EXPECT_EQ(listener.heard.size(), 4u);
}

TEST_F(AnimationManagerTest, EndlessLoopStillCountsPasses)
{
    makeAnimation("a", 1.0f);
    manager.playAnimation("a", APM_LOOP, -1);
    for (int i = 0; i < 20; ++i)
        manager.update(0.5f);
    // Reaching the length exactly does not wrap, only passing it does. The time runs 0.5, 1.0,
    // then 1.5 wrapped to 0.5, so the first wrap is at update 3 and one follows every second
    // update. The ninth falls at update 19, and update 20 ends at exactly 1.0.
    EXPECT_EQ(manager.getCurrentAnimation()->getLoopsDone(), 9);
    EXPECT_TRUE(manager.isCurrentAnimationPlaying());
}

TEST_F(AnimationManagerTest, MarkersAreTestedBeforeTheWrap)
{
    Animation* animation = makeAnimation("a", 1.0f);
    animation->addMarker(0.02f, 1);
    animation->addMarker(0.95f, 2);
    manager.playAnimation("a", 0.9f, APM_LOOP, -1);
    // Drops whatever the start itself reported, so the counts below cover the update alone.
    listener.heard.clear();
    manager.update(0.15f); // 0.9 -> 1.05: marker 0.95, then the wrap to 0.05
    EXPECT_NEAR(manager.getCurrentAnimation()->getRealTime(), 0.05f, 1e-5f);
    ASSERT_EQ(listener.heard.size(), 2u);
    // The marker is found with the unwrapped time 1.05, but its event is delivered after the loop
    // event. A listener therefore hears the loop first although 0.95 lies before the end.
    EXPECT_EQ(listener.heard[0].type, AET_LOOPED);
    EXPECT_EQ(listener.heard[1].type, AET_MARKER);
    EXPECT_EQ(listener.heard[1].value, 2);

    // 0.98 -> 1.03 with a marker at 0.02: the wrap first, the marker at the next update.
    manager.playAnimation("a", 0.98f, APM_LOOP, -1);
    listener.heard.clear();
    manager.update(0.05f);
    EXPECT_NEAR(manager.getCurrentAnimation()->getRealTime(), 0.03f, 1e-5f);
    EXPECT_EQ(listener.types(), std::vector<int>{AET_LOOPED});
    // This step runs from 0.03 to 0.04 and so starts beyond the marker at 0.02, which is still
    // reported. A marker that the wrap jumped over comes late but is not lost.
    manager.update(0.01f);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[1].type, AET_MARKER);
    EXPECT_EQ(listener.heard[1].value, 1);
}

TEST_F(AnimationManagerTest, PingPongWithoutLoopsEndsAtTheStart)
{
    makeAnimation("a", 1.0f);
    // A ping-pong pass is the way out and back, so a loop count of 0 still includes the return to
    // the start.
    manager.playAnimation("a", APM_PINGPONG, 0);
    manager.update(0.75f);
    manager.update(0.5f); // past the far end: turns back, no event
    EXPECT_EQ(listener.types(), std::vector<int>{AET_BEGAN});
    EXPECT_FALSE(manager.getCurrentAnimation()->isForward());
    manager.update(1.0f); // below 0: finished
    EXPECT_EQ(listener.types(), (std::vector<int>{AET_BEGAN, AET_FINISHED}));
}

TEST_F(AnimationManagerTest, CrossFadeBlendsLinearly)
{
    Animation* a = manager.createAnimation("A");
    // Both curves are constant, so the blended position depends on the fade weights alone and not
    // on how far either animation has run.
    a->addNodeTrack(positionTrack(&node, 1.0f, 10.0f, 10.0f));
    Animation* b = manager.createAnimation("B");
    b->addNodeTrack(positionTrack(&node, 1.0f, 20.0f, 20.0f));
    manager.playAnimation("A", APM_LOOP, -1);
    manager.crossFade("B", 0.5f, APM_LOOP, -1);
    manager.update(0.25f);
    // Half of the 0.5 second fade has passed, so both weigh one half: 10 * 0.5 + 20 * 0.5 = 15.
    EXPECT_NEAR(node.getLocalPosition().x, 15.0f, 1e-4f);
    // Moves the node away from any blended value, so that a pose written by the next update would
    // show. That update brings the fade to 0.55 seconds.
    node.setLocalPosition(Vector3(0.0f, 0.0f, 0.0f));
    manager.update(0.3f); // past the duration: nothing applied in this frame
    EXPECT_EQ(node.getLocalPosition().x, 0.0f);
    EXPECT_EQ(manager.getFadingOutAnimation(), nullptr);
    manager.update(0.1f);
    EXPECT_NEAR(node.getLocalPosition().x, 20.0f, 1e-4f);
}

TEST_F(AnimationManagerTest, CrossFadeToItselfRestartsACopy)
{
    Animation* a = makeAnimation("A", 1.0f);
    manager.playAnimation("A", APM_LOOP, -1);
    manager.update(0.6f);
    // One animation cannot hold two times at once, so a copy becomes current and starts over while
    // the registered one fades out from 0.6.
    manager.crossFade("A", 0.2f, APM_LOOP, -1);
    EXPECT_NE(manager.getCurrentAnimation(), a);
    EXPECT_EQ(manager.getFadingOutAnimation(), a);
    // During the fade the current animation is the copy, so a pointer fetched now is not the one
    // found under the name. The registered animation becomes current again once the fade is over.
    manager.update(0.1f);
    manager.update(0.15f); // fade over: the registered animation takes the copy's time
    EXPECT_EQ(manager.getCurrentAnimation(), a);
    // The fade passes its 0.2 seconds at 0.1 + 0.15, and the update that ends it does not move the
    // time on, hence 0.1 and not 0.25.
    EXPECT_NEAR(a->getRealTime(), 0.1f, 1e-5f); // the copy's time: one update of the fade
}

TEST_F(AnimationManagerTest, CrossFadeWithoutCurrentBehavesAsPlay)
{
    makeAnimation("A", 1.0f);
    // With nothing to fade from, no animation is left fading out. The listener hears two began
    // events, and the 0.3 after the duration does not move the start time from 0.
    manager.crossFade("A", 0.5f, 0.3f, APM_ONCE, 0);
    EXPECT_EQ(listener.types(), (std::vector<int>{AET_BEGAN, AET_BEGAN}));
    EXPECT_EQ(manager.getCurrentAnimation()->getRealTime(), 0.0f);
    EXPECT_EQ(manager.getFadingOutAnimation(), nullptr);
}

TEST_F(AnimationManagerTest, ForceFPSAndStop)
{
    Animation* animation = makeAnimation("A", 1.0f);
    animation->setFramesPerSecond(10.0f);
    animation->setForceFPS(true);
    manager.playAnimation("A", APM_ONCE, 0);
    manager.update(0.37f);
    // The applied time is cut down to a whole frame, not rounded: 0.37 seconds at 10 frames per
    // second is 3.7 frames, so frame 3 at 0.3 is shown.
    EXPECT_NEAR(animation->getAppliedTime(), 0.3f, 1e-5f);
    EXPECT_NEAR(node.getLocalPosition().x, 0.3f, 1e-5f);

    manager.stopCurrentAnimation();
    // Stopping resets the real time but leaves the applied time at 0.3, and the next update shows
    // the difference between the two.
    EXPECT_EQ(animation->getRealTime(), 0.0f);
    node.setLocalPosition(Vector3(0.0f, 0.0f, 0.0f));
    manager.update(0.1f); // stopped: the tracks still apply the old applied time
    EXPECT_NEAR(node.getLocalPosition().x, 0.3f, 1e-5f);
    EXPECT_EQ(listener.types().back(), AET_STOPPED);
    manager.playCurrentAnimation();
    manager.update(0.1f);
    // Play resumes from the reset time, so one update of 0.1 gives 0.1 and not 0.37 + 0.1.
    EXPECT_NEAR(animation->getRealTime(), 0.1f, 1e-5f);
}

TEST_F(AnimationManagerTest, MissingNamesAreIgnored)
{
    // The capture has to start before the first bad request and is ended by fetching the text
    // below, or later output would be swallowed too.
    testing::internal::CaptureStderr();
    manager.playAnimation("nope", APM_ONCE, 0);
    manager.crossFade("nope", 0.5f, APM_ONCE, 0);
    EXPECT_EQ(manager.getAnimation("nope"), nullptr);
    manager.addNodeTrackToAnimation("nope", new NodeAnimationTrack(&node));
    EXPECT_EQ(manager.getCurrentAnimation(), nullptr);
    // The request is skipped and play goes on: an error, not a fatal one.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR:Cannot playAnimation. Animation [nope] does not exist!"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------------------------
// Tracks

TEST(AnimationTracks, NumericTargets)
{
    float value = 0.0f;
    int count = 0;
    NumericAnimationTrack floatTrack;
    floatTrack.setCurve(ramp(1.0f, 0.0f, 2.0f));
    floatTrack.mTarget = &value;
    // The ramp gives 1 at time 0.5, and the last argument turns that into -1.
    floatTrack.apply(ABM_SET, 0.5f, 1.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(value, -1.0f); // screen space negates
    // Adding builds on the value left by the call before: -1 + 1 = 0.
    floatTrack.apply(ABM_ADD, 0.5f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(value, 0.0f);

    NumericAnimationTrack intTrack;
    // The three-valued constant curve is used only if it evaluates as expected, otherwise the
    // track gets an empty pointer.
    intTrack.setCurve(LinearCurve(3.0f).evaluate(0.0f) == 3.0f ? SharedPtr<Curve>(new LinearCurve(3.0f))
                                                               : SharedPtr<Curve>());
    // The target accepts a float pointer above and an int pointer here, so the pointer does not
    // tell the type. The kind must match what it points at, and a track left at its default writes
    // a float.
    intTrack.mTargetKind = NumericAnimationTrack::TK_INT;
    intTrack.mTarget = &count;
    intTrack.apply(ABM_SET, 0.0f, 0.5f, 1.0f, false);
    EXPECT_EQ(count, 1); // 1.5 truncated
}

TEST(AnimationTracks, AnglesAreWrappedAndChannelsWritten)
{
    // The result lies above -pi and up to and including pi. So 4.0 becomes about -2.283, and -pi
    // itself comes back as +pi.
    EXPECT_NEAR(NodeAnimationTrack::wrapAngle(4.0f), 4.0f - 6.2831853f, 1e-5f);
    EXPECT_NEAR(NodeAnimationTrack::wrapAngle(-3.1415927f), 3.1415927f, 1e-5f);
    // A million radians is more than 159000 turns, so this checks just the range and not an exact
    // angle.
    const float far = NodeAnimationTrack::wrapAngle(1e6f);
    EXPECT_TRUE(far > -3.1415927f && far <= 3.1415927f) << far;

    Node node("n", 1);
    // A scale other than the neutral 1 shows whether a track without scale curves writes to it.
    node.setLocalScale(Vector3(5.0f, 5.0f, 5.0f));
    NodeAnimationTrack positionOnly(&node);
    positionOnly.setCurvePosition(ramp(1.0f, 0.0f, 4.0f), CurveManager::EmptyCurve, CurveManager::EmptyCurve);
    positionOnly.apply(ABM_SET, 0.5f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(node.getLocalPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(node.getLocalScale().x, 5.0f); // only the position is written
    EXPECT_FLOAT_EQ(positionOnly.getTrackLength(), 1.0f);

    // Empty paths give neutral curves: scale 1, everything else 0.
    NodeAnimationTrack all(&node);
    all.loadCurvesScale("", "", "");
    all.loadCurvesAngle("", "", "");
    all.loadCurveSkewGradient("");
    all.loadCurvesPivot("", "", "");
    // The scale still stands at 5 here, so reading 1 afterwards proves that the neutral curves
    // were really written.
    all.apply(ABM_SET, 0.3f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(node.getLocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(node.getLocalAngles().z, 0.0f);
    EXPECT_FLOAT_EQ(node.getLocalSkew(), 0.0f);
}

TEST(AnimationTracks, NodeTrackLoadsCurvesByPath)
{
    TestSupport::MemoryFileHandler files;
    files.addFile("/anim/px.xml", R"(<Curve type="linear"><Keys><Key position="0" value="0"/>
        <Key position="2" value="8"/></Keys></Curve>)");
    Node node("n", 1);
    AnimationManager manager;
    Animation* animation = manager.createAnimation("walk");
    auto* track = new NodeAnimationTrack(&node);
    track->loadCurvesPosition("/anim/px.xml", "/anim/missing.xml", "");
    animation->addNodeTrack(track);
    // The length comes from the x curve's last key at 2, and the two paths that yield no keys do
    // not shorten it. At 1.0 second x is then half of 8.
    EXPECT_FLOAT_EQ(animation->getLength(), 2.0f);
    manager.playAnimation("walk", APM_ONCE, 0);
    manager.update(1.0f);
    EXPECT_FLOAT_EQ(node.getLocalPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(node.getLocalPosition().y, 0.0f); // unreadable curve: neutral value
}

TEST(AnimationTracks, SpriteEvents)
{
    TestSupport::MemoryFileHandler files;
    files.addFile("/anim/s.sprite",
                  R"(<Sprite><Animation name="idle" playbackMode="once" fps="10" loopCount="0"
                      textureBasePath=""><Frame repeat="9"/></Animation>
                      <Animation name="run" playbackMode="once" fps="10" loopCount="0"
                      textureBasePath=""><Frame repeat="9"/></Animation></Sprite>)");
    SpriteCore core;
    core.loadFromXML("/anim/s.sprite", SharedPtr<Callback>());
    SharedPtr<SpriteInstance> sprite(new SpriteInstance(core));

    SpriteAnimationTrack track(sprite);
    track.addSpriteAnimationEvent(1.0f, "idle", true, 0.2f, false);
    track.addSpriteAnimationEvent(1.02f, "run", false, 0.0f, false);
    track.addSpriteAnimationEvent(3.0f, "idle", false, 0.5f, true);

    // Applied late at 1.05 with offset 0.2: the first event starts at 0.25, then the second
    // (also due) fires in the same call and restores the saved mode.
    track.apply(0.999f);
    EXPECT_EQ(track.getLastFired(), -1);
    // An event counts as due slightly early, which absorbs rounding in summed frame times. Being
    // 0.000005 short is close enough, while 0.001 short in the call above is not. The last fired
    // value is an index into the event list, with -1 for none.
    track.apply(1.0f - 0.000005f);
    EXPECT_EQ(track.getLastFired(), 0);
    EXPECT_NEAR(sprite->getCurrentTime(), 0.2f, 1e-4f);
    // The event's loop flag overrides the sequence's own mode, which the file gives as once.
    EXPECT_EQ(sprite->getCurrentSequence()->getPlaybackMode(), APM_LOOP);

    // A late event starts as far in as it would have been: 0.2 + 0.05.
    sprite = SharedPtr<SpriteInstance>(new SpriteInstance(core));
    SpriteAnimationTrack late(sprite);
    late.addSpriteAnimationEvent(1.0f, "idle", true, 0.2f, false);
    late.addSpriteAnimationEvent(1.1f, "run", false, 0.0f, false);
    late.addSpriteAnimationEvent(1.15f, "idle", false, 0.5f, true);
    // The second event at 1.1 is not due yet, so the looped sequence keeps running and its mode
    // can be read.
    late.apply(1.05f);
    EXPECT_EQ(late.getLastFired(), 0);
    EXPECT_NEAR(sprite->getCurrentTime(), 0.25f, 1e-5f);
    EXPECT_EQ(sprite->getCurrentSequence()->getPlaybackMode(), APM_LOOP);

    // Two events due in one update both fire, in list order; the looped sequence gets its
    // mode back; the single-frame event is played at its offset and paused.
    late.apply(1.2f);
    EXPECT_EQ(late.getLastFired(), 2);
    // The loop event changed the mode of the sequence itself, so it must be put back, or a later
    // play of idle would loop as well.
    EXPECT_EQ(sprite->getCore().getAnimation("idle")->getPlaybackMode(), APM_ONCE);
    EXPECT_EQ(sprite->getCurrentSequence()->getName(), "idle");
    EXPECT_FALSE(sprite->isPlaying());
    // The offset of 0.5 seconds at 10 frames per second is frame 5.
    EXPECT_EQ(sprite->getCurrentFrameIndex(), 5);

    // Events due after the sprite has gone pass without stalling the track.
    SpriteAnimationTrack orphan(sprite);
    orphan.addSpriteAnimationEvent(0.0f, "idle", false, 0.0f, false);
    orphan.addSpriteAnimationEvent(0.5f, "run", false, 0.0f, false);
    sprite.reset();
    orphan.apply(1.0f);
    // Both events are passed in one call, so the index reaches 1 although there is no sprite to
    // play them on.
    EXPECT_EQ(orphan.getLastFired(), 1);
}
