/*
 * Steps action lists and single actions by hand with chosen time steps, then compares the returned
 * flag, true meaning done, with the values and call counts left behind. CallRecorder counts the
 * callbacks that reach it and can empty a timeline in the middle of a step, while SetFloatAction
 * writes at a known moment, so a later action's start value shows when it was read. Lists prepare
 * their actions themselves; where an action runs outside a list and needs a start value, the test
 * calls executeSetup before execute.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "BasicActions.h"
#include "SceneGraph/Node.h"

using namespace Orvel;

namespace
{

// Records the calls it receives and, when asked, clears a timeline from inside its step.
struct CallRecorder
{
    int calls = 0;
    // Null means the recorder only counts.
    ActionTimeline* timelineToClear = nullptr;
    void _called(void*)
    {
        // Counted before the clear, so a call that empties its own timeline still shows in the
        // total.
        ++calls;
        if (timelineToClear)
            timelineToClear->clearActions();
    }
};

// The callback reaches this very recorder, not a copy, so the tests can read calls afterwards; the
// recorder must outlive any step that may run it.
SharedPtr<Callback> recorderCallback(CallRecorder& recorder)
{
    return CreateMemberCallbackPtr(recorder, &CallRecorder::_called);
}

// Sets a float when it starts; done at once.
class SetFloatAction : public IAction
{
public:
    SetFloatAction(float* target, float value)
        : mTarget(target)
        , mValue(value)
    {
    }
    bool execute(float) override
    {
        *mTarget = mValue;
        return true;
    }

private:
    // Borrowed: the float must still exist when the action executes.
    float* mTarget;
    float mValue;
};

} // namespace

TEST(ActionTimeline, SequenceRunsOneActionPerStep)
{
    CallRecorder recorder;
    ActionSequence sequence;
    sequence.addAction(new Action_Delay(0.25f));
    sequence.addAction(new Action_Callback(recorderCallback(recorder), nullptr));
    EXPECT_FALSE(sequence.execute(0.3f)); // the delay ends; the extra 0.05 s is dropped
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_TRUE(sequence.execute(0.3f));
    EXPECT_EQ(recorder.calls, 1);

    // A step of 1.0 would cover both delays, yet each takes a step of its own because leftover
    // time isn't passed on.
    ActionSequence delays;
    delays.addAction(new Action_Delay(0.1f));
    delays.addAction(new Action_Delay(0.1f));
    EXPECT_FALSE(delays.execute(1.0f));
    EXPECT_TRUE(delays.execute(1.0f));

    // Side by side, the same two delays both receive the full step and end together.
    ActionConcurrent together;
    together.addAction(new Action_Delay(0.1f));
    together.addAction(new Action_Delay(0.1f));
    EXPECT_TRUE(together.execute(1.0f));
}

TEST(ActionTimeline, EmptyListsAreDoneAndConcurrentEndsWithItsLastAction)
{
    ActionSequence emptySequence;
    ActionConcurrent emptyConcurrent;
    EXPECT_TRUE(emptySequence.execute(0.1f));
    EXPECT_TRUE(emptyConcurrent.execute(0.1f));

    ActionConcurrent concurrent;
    concurrent.addAction(new Action_Delay(0.1f));
    concurrent.addAction(new Action_Delay(0.3f));
    // After 0.2 s the 0.1 s delay is finished and removed; the other has 0.1 s left, which the
    // next step covers.
    EXPECT_FALSE(concurrent.execute(0.2f));
    EXPECT_EQ(concurrent.getActionCount(), 1u);
    EXPECT_TRUE(concurrent.execute(0.2f));
}

TEST(ActionTimeline, TracksAndActionUnits)
{
    ActionTimeline timeline;
    timeline.reserve(3);
    CallRecorder recorder;
    // With three tracks the valid indices are 0 to 2, so index 3 is just past the end and the
    // action must never run.
    timeline.addActionToTrack(3, new Action_Callback(recorderCallback(recorder), nullptr));
    timeline.execute(0.1f);
    EXPECT_EQ(recorder.calls, 0);

    EXPECT_EQ(timeline.getActionUnitsForTrack(0), 0);
    timeline.addActionToTrack(1, new Action_Delay(1.0f));
    timeline.addActionToTrack(1, new Action_Callback(SharedPtr<Callback>(), nullptr));
    EXPECT_EQ(timeline.getActionUnitsForTrack(1), 2);
    auto* concurrent = new ActionConcurrent();
    concurrent->addAction(new Action_Delay(1.0f));
    concurrent->addAction(new Action_Delay(1.0f));
    timeline.addActionToTrack(2, concurrent);
    // A concurrent counts as its two children, not as one action. Asking twice shows that counting
    // changes nothing.
    EXPECT_EQ(timeline.getActionUnitsForTrack(2), 2);
    EXPECT_EQ(timeline.getActionUnitsForTrack(2), 2);
    // Five seconds end all the delays, but the callback queued behind the one on track 1 has to
    // wait for another step.
    EXPECT_FALSE(timeline.execute(5.0f));

    ActionTimeline five;
    five.reserve(5);
    // Reserving fewer tracks than exist removes none.
    five.reserve(3);
    EXPECT_EQ(five.getTrackCount(), 5);
}

TEST(ActionTimeline, SetupReadsTheStateWhenTheActionStarts)
{
    float value = 0.0f;
    ActionSequence sequence;
    sequence.addAction(new SetFloatAction(&value, 4.0f));
    // Adding the lerp must not capture value, which is still 0 here. Started from 0, half of the
    // way to 8 would give 4 instead of 6.
    sequence.addAction(new Action_FloatLerpTo(&value, 8.0f, 1.0f));
    sequence.execute(0.5f);
    EXPECT_EQ(value, 4.0f);
    sequence.execute(0.5f);
    EXPECT_FLOAT_EQ(value, 6.0f); // from 4, not from 0
}

TEST(ActionTimeline, CallbackThatClearsItsOwnTimeline)
{
    ActionTimeline timeline;
    timeline.reserve(1);
    CallRecorder recorder;
    recorder.timelineToClear = &timeline;
    CallRecorder later;
    timeline.addActionToTrack(0, new Action_Callback(recorderCallback(recorder), nullptr));
    timeline.addActionToTrack(0, new Action_Callback(recorderCallback(later), nullptr));
    timeline.execute(0.1f);
    // The second step runs on the emptied timeline: had the clear left the other callback queued,
    // it would be called here.
    timeline.execute(0.1f);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(later.calls, 0);
    EXPECT_EQ(timeline.getActionUnitsForTrack(0), 0);

    ActionConcurrent concurrent;
    // Empties the list that is executing it. The list pointer has to be set before the first step,
    // since execute uses it unchecked.
    struct Clearer : IAction
    {
        ActionConcurrent* list;
        bool execute(float) override
        {
            list->clearActions();
            return true;
        }
    };
    auto* clearer = new Clearer();
    clearer->list = &concurrent;
    concurrent.addAction(clearer);
    // A concurrent would normally reach this action in the same step, so a count of 0 shows that
    // the pass stops once the list is cleared.
    concurrent.addAction(new Action_Callback(recorderCallback(later), nullptr));
    EXPECT_TRUE(concurrent.execute(0.1f));
    EXPECT_EQ(later.calls, 0);
}

TEST(ActionLibrary, FloatProfiles)
{
    float value = 0.0f;
    Action_FloatLerpTo lerp(&value, 10.0f, 1.0f);
    // Setup takes the start value without using up time: the first execute still gives 3, not 6.
    lerp.executeSetup(0.3f);
    // Four steps of 0.3 add up to 1.2 s, past the 1 s duration, so the last value is held at 10
    // and not 12.
    const float expected[] = {3.0f, 6.0f, 9.0f, 10.0f};
    for (int step = 0; step < 4; ++step)
    {
        const bool done = lerp.execute(0.3f);
        EXPECT_NEAR(value, expected[step], 1e-5f);
        EXPECT_EQ(done, step == 3);
    }

    struct Case
    {
        IAction* action;
        float expected;
    };
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    Action_FloatSlerpTo slerpTo(&a, 10.0f, 1.0f);
    Action_FloatSlerpIn slerpIn(&b, 10.0f, 1.0f);
    Action_FloatSlerpOut slerpOut(&c, 10.0f, 1.0f);
    // Halfway values tell the profiles apart: 5 is the midpoint, 2.93 is 10 * (1 - cos 45°) for a
    // slow start, and 7.07 is 10 * sin 45° for a fast one.
    const Case cases[] = {{&slerpTo, 5.0f}, {&slerpIn, 2.93f}, {&slerpOut, 7.07f}};
    for (const Case& testCase : cases)
    {
        testCase.action->executeSetup(0.5f);
        testCase.action->execute(0.5f);
    }
    EXPECT_NEAR(a, 5.0f, 1e-4f);
    // The wider tolerance allows for expected values rounded to two decimals.
    EXPECT_NEAR(b, 2.93f, 0.01f);
    EXPECT_NEAR(c, 7.07f, 0.01f);
}

TEST(ActionLibrary, NodeActions)
{
    SharedPtr<Node> node(new Node("node", 1));
    node->setLocalPosition2D(Vector2(2.0f, 2.0f));
    ActionSequence moves;
    moves.addAction(new Action_NodeLerpTo(node, Vector2(4.0f, 6.0f), 1.0f));
    // Half of the duration covers half of each axis: x goes from 2 to 3, y from 2 to 4.
    moves.execute(0.5f);
    EXPECT_FLOAT_EQ(node->getLocalPosition2D().x, 3.0f);
    EXPECT_FLOAT_EQ(node->getLocalPosition2D().y, 4.0f);

    SharedPtr<Node> doomed(new Node("doomed", 2));
    ActionSequence orphan;
    orphan.addAction(new Action_NodeLerpTo(doomed, Vector2(4.0f, 6.0f), 1.0f));
    // Drops the test's reference while the action is still queued. The action must not keep the
    // node alive, and reports done at 0.5 s of its 1 s because its target is gone.
    doomed.reset();
    EXPECT_TRUE(orphan.execute(0.5f));

    // Strength 0.25, duration 0.2, a curve of 1.4 at 0.5: 1.1 wide by 0.9 high at 0.1 s.
    SharedPtr<Curve> bump(new LinearCurve());
    bump->addCurveKey(CurveKey(0.0f, 1.0f));
    bump->addCurveKey(CurveKey(0.5f, 1.4f));
    bump->addCurveKey(CurveKey(1.0f, 1.0f));
    Node squashed("squashed", 3);
    // Width is 1 + 0.25 * (1.4 - 1) = 1.1, and height loses the same 0.1. The second 0.1 s reaches
    // the curve's last key, whose value of 1 restores the scale.
    Action_NodeScaleByCurve scaleByCurve(&squashed, 0.25f, 0.2f, bump);
    EXPECT_FALSE(scaleByCurve.execute(0.1f));
    EXPECT_NEAR(squashed.getLocalScale2D().x, 1.1f, 1e-5f);
    EXPECT_NEAR(squashed.getLocalScale2D().y, 0.9f, 1e-5f);
    EXPECT_TRUE(scaleByCurve.execute(0.1f));
    EXPECT_NEAR(squashed.getLocalScale2D().x, 1.0f, 1e-5f);

    Node scaled("scaled", 4);
    Action_NodeScaleTo smooth(&scaled, Vector2(3.0f, 3.0f), 1.0f, true);
    smooth.executeSetup(0.5f);
    smooth.execute(0.5f);
    // Halfway from the initial scale of 1 to 3.
    EXPECT_NEAR(scaled.getLocalScale2D().x, 2.0f, 1e-5f);
}

TEST(ActionLibrary, DelayAndCallbacks)
{
    ActionSequence zero;
    zero.addAction(new Action_Delay(0.0f));
    // A zero delay is done on its first step, even when no time passes.
    EXPECT_TRUE(zero.execute(0.0f));

    CallRecorder recorder;
    ActionSequence timed;
    timed.addAction(new Action_TimedCallback(0.0f, recorderCallback(recorder), nullptr));
    // Even a zero wait takes up a step, so the callback comes on the second one.
    EXPECT_FALSE(timed.execute(0.016f));
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_TRUE(timed.execute(0.016f));
    EXPECT_EQ(recorder.calls, 1);

    ActionSequence empty;
    // An action with a null callback has nothing to call and still finishes, so it can't block a
    // sequence.
    empty.addAction(new Action_Callback(SharedPtr<Callback>(), nullptr));
    EXPECT_TRUE(empty.execute(0.016f));
}
