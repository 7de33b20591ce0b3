// Skeleton actors: the animation-list file, scenes and groups, pass events reaching listeners in
// order, follow-up groups drawn by weight, the actor registry and cue tracks.
#include "Animation/Animation.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Animation/SkeletonActorCueAnimationTrack.h"
#include "Animation/SkeletonActorManager.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "MemoryFileHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Orvel;

namespace
{

// Each animation is one second long: its sprite track's only event lies at 1.0.
std::string animation(const char* name)
{
    // The sprite name has to match the one in the fixture's skeleton. The animation name is pasted
    // in without escaping.
    return std::string("<Animation name=\"") + name
        + "\" fps=\"30\" forceFPS=\"0\"><SpriteAnimationTrack sprite=\"shoe\">"
          "<SpriteAnimationEvent time=\"1.0\" animationName=\"none\" loops=\"0\" singleFrame=\"0\"/>"
          "</SpriteAnimationTrack></Animation>";
}

// Mixes usable entries with ones the loader passes over: an unknown follow-up, a group called
// None, an animation without an armature name and an emitter without a path. Identifiers and
// indices follow the order written here (menu 1, shop 2; idle 1, wave 2), and the tests use those
// numbers directly, so reordering entries breaks them. An animation's own name differs from its
// armatureName, which is the name the skeleton's animation has.
const char* const kList = R"(<AnimationList aniFiles="/Actor/hero.ani">
  <Scenes><Scene name="menu"/><Scene name="shop"/></Scenes>
  <Groups>
    <Group name="idle"><NextAnimationGroup name="wave" probability="1"/><NextAnimationGroup name="idle" probability="3"/>
      <NextAnimationGroup name="unknown"/></Group>
    <Group name="wave"/>
    <Group name="stuck"><NextAnimationGroup name="wave" probability="0"/></Group>
    <Group name="None"/>
  </Groups>
  <Animations>
    <A name="idleA" armatureName="idle_a"><Scenes><S name="menu"/></Scenes><Groups><G name="idle"/></Groups></A>
    <A name="idleB" armatureName="idle_b"><Scenes><S name="shop"/></Scenes><Groups><G name="idle"/><G name="stuck"/></Groups></A>
    <A name="waveHand" armatureName="wave" canCrossFade="0"><Groups><G name="wave"/></Groups>
      <Events>
        <E type="Began|marker" time="0.5"><EmitterAction emitterIndex="0" active="1" numParticles="4"/></E>
        <E type="finished"><EmitterAction emitterIndex="7" active="1"/></E>
      </Events></A>
    <A name="noArmature"/>
  </Animations>
  <Emitters><Emitter path="/Actor/none.emitter" baseNode="hip"/><Emitter/></Emitters>
</AnimationList>)";

// One event as a listener got it, copied out so that it can be checked after the updates have
// returned.
struct Heard
{
    std::string name;
    AnimationEventType type;
};

class SkeletonActorTest : public ::testing::Test
{
protected:
    // Puts the three files in place before an actor is made: the skeleton, the animations named
    // after the list's armature names, and the list, whose aniFiles attribute leads to the second
    // one.
    void SetUp() override
    {
        mFiles.addFile(
            "/Actor/hero.skel",
            std::string(
                R"(<Skeleton name="hero"><Bone name="hip"><Sprite name="shoe" relativePath="/None/s.sprite"/></Bone></Skeleton>)"));
        mFiles.addFile("/Actor/hero.ani",
                       "<Animations>" + animation("idle_a") + animation("idle_b") + animation("wave")
                           + "</Animations>");
        mFiles.addFile("/Actor/hero.xml", std::string(kList));
        // The list is static and outlives each fixture, so events from an earlier test have to be
        // dropped.
        sHeard.clear();
    }

    // The checks follow the call directly, so they rely on the files being answered within it. A
    // failing ASSERT leaves only this helper, not the test that called it.
    void load(SkeletonActor& actor)
    {
        actor.loadSkeletonWithAnimationDescriptions("hero", "/Actor/hero.skel", "/Actor/hero.xml");
        ASSERT_NE(actor.mSkeleton, nullptr);
        ASSERT_TRUE(actor.mAnimationDescriptionLoaded);
    }

    void listen(SkeletonActor& actor)
    {
        // Keyed by the fixture's address, so a second call replaces the entry instead of hearing
        // each event twice. The lambda captures nothing and therefore writes to the static list.
        actor.mCallbacks[this] = CreateCallbackPtr(
            [](void* p)
            {
                auto* e = static_cast<SkeletonActor::SkeletonActorEventParameters*>(p);
                sHeard.push_back({e->animationName, e->type});
            });
    }

    // Advances in quarter-second steps, which a float holds exactly, so the times do not drift:
    // 1.5 seconds is six updates, 4.0 is sixteen. A remainder costs a full step.
    static void run(SkeletonActor& actor, float seconds)
    {
        for (float t = 0; t < seconds; t += 0.25f)
            actor.update(0.25f);
    }

    TestSupport::MemoryFileHandler mFiles;
    static std::vector<Heard> sHeard;
};

std::vector<Heard> SkeletonActorTest::sHeard;

} // namespace

// Loads once and reads the actor's tables. Identifiers start at 1, which leaves 0 free to mean
// that there is no group.
TEST_F(SkeletonActorTest, DescriptionRegistersScenesGroupsAndAnimations)
{
    SkeletonActor actor;
    load(actor);
    EXPECT_EQ(actor.mSceneIdentifiers.at("menu"), 1u);
    EXPECT_EQ(actor.mSceneIdentifiers.at("shop"), 2u);
    EXPECT_EQ(actor.mGroupIdentifiers.at("idle"), 1);
    EXPECT_EQ(actor.mGroupIdentifiers.at("wave"), 2);
    EXPECT_EQ(actor.mGroupIdentifiers.count("None"), 0u);
    // The entry without an armature name is left out. Names and armature names run in parallel, so
    // index 2 is waveHand in one and wave in the other.
    EXPECT_EQ(actor.mAnimationNames, (std::vector<std::string>{"idleA", "idleB", "waveHand"}));
    EXPECT_EQ(actor.mArmatureNames[2], "wave");
    // waveHand lists no scenes, which puts it in all of them.
    EXPECT_EQ(actor.mAnimationData.at("waveHand").mScenes, 0xFFFFFFFFu);
    EXPECT_FALSE(actor.mAnimationData.at("waveHand").mCanCrossFade);
    EXPECT_EQ(actor.mGroupAnimations.at(1), (std::vector<std::string>{"idleA", "idleB"}));
    ASSERT_EQ(actor.mNextGroups.at(1).size(), 2u); // the unknown follow-up is dropped
    // Index 0 is wave with weight 1 and index 1 is idle with weight 3; the weighted draw further
    // down counts on these values.
    EXPECT_EQ(actor.mNextGroups.at(1)[1].mProbability, 3);
    EXPECT_EQ(actor.mEmitters.size(), 1u); // an emitter without a path takes no index
    EXPECT_EQ(actor.mEmitters[0]->getParent(), actor.mSkeleton->getBone("hip"));
    EXPECT_NE(actor.mSkeleton->getAnimationManager().getAnimation("wave"), nullptr);
    // One element with the type "Began|marker" files its action under both event types, and the
    // capital letter does not matter.
    ASSERT_EQ(actor.mAnimationData.at("waveHand").mEvents.at(AET_MARKER).size(), 1u);
    EXPECT_EQ(actor.mAnimationData.at("waveHand").mEvents.at(AET_MARKER)[0]->mMarkerId, 0);
}

// An init that comes before the description is remembered and carried out when the description
// arrives.
TEST_F(SkeletonActorTest, InitWaitsForTheDescriptionAndResolvesTheSceneThen)
{
    SkeletonActor actor;
    actor.loadSkeleton("hero", "/Actor/hero.skel");
    // The scene is given by name, and its number is not known until the list has been read; the
    // early call can therefore only keep its arguments.
    actor.init(Vector2(5, 6), std::string("shop"), Vector2(2, 2), false);
    EXPECT_FALSE(actor.mInitialized);
    // Static because the lambda captures nothing.
    static int loadedCalls = 0;
    actor.loadAnimationDescription("/Actor/hero.xml", CreateCallbackPtr([](void*) { ++loadedCalls; }));
    EXPECT_TRUE(actor.mInitialized);
    EXPECT_EQ(actor.mCurrentScene, 2u);
    EXPECT_EQ(actor.mSkeleton->getLocalPosition2D(), Vector2(5, 6));
    EXPECT_EQ(loadedCalls, 1);
    // Released after its one call, so a later load cannot run it again.
    EXPECT_FALSE(actor.mLoadedCallback);
    actor.init(Vector2(), std::string(), Vector2(1, 1), false);
    EXPECT_EQ(actor.mCurrentScene, 0xFFFFFFFFu);
    actor.init(Vector2(), std::string("nowhere"), Vector2(1, 1), false); // logged; all scenes
    EXPECT_EQ(actor.mCurrentScene, 0xFFFFFFFFu);
}

// Follows the same playback from two sides: what the skeleton reports and what the actor passes on
// to its own listeners.
TEST_F(SkeletonActorTest, LoopedPassesReachListenersInOrderAndMarkersRunTheirActions)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    listen(actor);
    std::vector<AnimationEventType> skeletonEvents;
    // The lambda captures nothing, so it reaches the local vector through this static pointer,
    // which is set anew on each run.
    static std::vector<AnimationEventType>* sink = nullptr;
    sink = &skeletonEvents;
    // Listeners are called in key order: the null key hears each event before the actor reacts to it.
    actor.mSkeleton->getAnimationManager().mListeners[nullptr]
        = CreateCallbackPtr([](void* p) { sink->push_back(static_cast<AnimationCallbackParameters*>(p)->type); });

    // A loop count of 2 means three passes of one second: two end as looped and the last as
    // finished.
    actor.playAnimation("waveHand", 0.0f, APM_LOOP, 2, true);
    ParticleEmitter* emitter = actor.mEmitters[0];
    EXPECT_TRUE(emitter->mActive); // the began action
    // Cleared so that the next check proves the marker's action and not what is left of the began
    // action.
    emitter->mActive = false;
    // Crosses the marker at 0.5 but stays inside the first pass.
    actor.update(0.75f);
    EXPECT_TRUE(emitter->mActive); // the marker at 0.5
    EXPECT_EQ(emitter->mEmissionsLeft, 4);
    // Brings the total to 4.75 seconds, well beyond the three passes.
    run(actor, 4.0f);

    // The listener was added before playback started, so a count of three also shows that began
    // and marker events are not passed on.
    ASSERT_EQ(sHeard.size(), 3u);
    // The skeleton reports this same pass end as finished; the actor, which keeps the loop count,
    // turns it into looped while passes remain.
    EXPECT_EQ(sHeard[0].type, AET_LOOPED);
    EXPECT_EQ(sHeard[1].type, AET_LOOPED);
    EXPECT_EQ(sHeard[2].type, AET_FINISHED);
    EXPECT_EQ(sHeard[2].name, "waveHand");
    // The skeleton's own order within the first pass: began, marker, finished, then the actor's stop.
    ASSERT_GE(skeletonEvents.size(), 4u);
    EXPECT_EQ(skeletonEvents[0], AET_BEGAN);
    EXPECT_EQ(skeletonEvents[1], AET_MARKER);
    EXPECT_EQ(skeletonEvents[2], AET_FINISHED);
    EXPECT_EQ(skeletonEvents[3], AET_STOPPED);
    // The vector is destroyed before the actor, so an event sent during the actor's teardown would
    // otherwise write into a dead vector.
    actor.mSkeleton->getAnimationManager().mListeners.erase(nullptr);
}

// Predicts the draw for each seed and compares it with the group the actor picks.
TEST_F(SkeletonActorTest, FollowUpGroupIsDrawnByWeightWithTheSeededRandom)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    int chosenFirst = 0, chosenSecond = 0;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        // Seeding twice with the same value makes the actor's draw repeat the one taken here. This
        // holds only while the actor calls rand() once for the choice and nothing else draws in
        // between.
        std::srand(seed);
        const int r = std::rand() % 4; // the draw the actor will make
        std::srand(seed);
        // Sets up by hand the state at the end of an idle pass: group 1 is current, the main
        // animation is over and no prop animation is pending. No playback is needed.
        actor.mCurrentGroup = 1;
        actor.mCurrentPlaybackMode = APM_ONCE;
        actor.mMainAnimationFinished = true;
        actor.mPendingPropAnimations.clear();
        actor._aggregateEvent(AET_FINISHED, -1);
        const int expected = r == 0 ? 2 : 1; // weights 1 (wave) and 3 (idle): r = 0 picks the first
        EXPECT_EQ(actor.mNextGroup, expected) << "seed " << seed;
        (actor.mNextGroup == 2 ? chosenFirst : chosenSecond)++;
        // Each round leaves a chosen group and a queued event behind, and both would carry over
        // into the next seed.
        actor.mNextGroup = 0;
        actor.mCallbackQueue.clear();
    }
    // Weights 1 and 3 suggest about 10 and 30 of the 40 seeds, but the split depends on the
    // library's rand(), so only the order of the two counts is checked.
    EXPECT_GT(chosenFirst, 0);
    EXPECT_GT(chosenSecond, chosenFirst);
}

// Walks through the cases in which no candidate is left, first for the follow-up and then for the
// animation within a group.
TEST_F(SkeletonActorTest, ZeroWeightsAndEmptyOrUnknownGroupsAreSkipped)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 1u, Vector2(1, 1), false); // "menu"
    // The only follow-up of this group has weight 0, so there is nothing to draw from.
    actor.mCurrentGroup = actor.mGroupIdentifiers.at("stuck");
    actor.mMainAnimationFinished = true;
    actor._aggregateEvent(AET_FINISHED, -1); // weights sum to 0: logged, nothing chosen
    EXPECT_EQ(actor.mNextGroup, 0);
    // Failing to choose a follow-up does not hold back the event: it is still queued for the
    // listeners.
    ASSERT_EQ(actor.mCallbackQueue.size(), 1u);
    EXPECT_EQ(actor.mCallbackQueue.front().type, AET_FINISHED);

    actor.playAnimationFromGroup("nothing", APM_ONCE, 0, false); // identifier 0 has no list: logged
    EXPECT_EQ(actor.mCurrentAnimation, -1);
    actor.playAnimationFromGroup("stuck", APM_ONCE, 0, false); // only a "shop" animation, no current one
    EXPECT_EQ(actor.mCurrentAnimation, -1);
    actor.playAnimationFromGroup("idle", APM_ONCE, 0, false); // only idleA is in "menu"
    EXPECT_EQ(actor.mCurrentAnimation, 0);
    EXPECT_EQ(actor.mCurrentGroup, 1);
    EXPECT_TRUE(actor.isCurrentAnimationMemberOfGroup("idle"));
    // No member of this group is in the current scene, so the current animation is played again
    // and the group stays idle; it does not change to stuck.
    actor.playAnimationFromGroup("stuck", APM_ONCE, 0, false); // replays the current one
    EXPECT_EQ(actor.mCurrentAnimation, 0);
    EXPECT_EQ(actor.mCurrentGroup, 1);
}

// Gets to the end of a group pass through real updates instead of calling _aggregateEvent. The
// group wave holds waveHand alone, at index 2.
TEST_F(SkeletonActorTest, FinishedGroupPassStartsTheChosenFollowUp)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    listen(actor);
    // A fixed seed keeps the run the same each time, whatever is drawn.
    std::srand(3);
    actor.playAnimationFromGroup("wave", APM_ONCE, 0, false);
    EXPECT_EQ(actor.mCurrentAnimation, 2);
    // Six updates go past the one-second length, so a second finished event would show up in the
    // count below.
    run(actor, 1.5f);
    ASSERT_EQ(sHeard.size(), 1u);
    EXPECT_EQ(sHeard[0].type, AET_FINISHED); // "wave" has no follow-ups: nothing next
    EXPECT_EQ(actor.mNextGroup, 0);
}

// Steps through the three animations by index. The returned string is the armature name, not the
// animation's own name.
TEST_F(SkeletonActorTest, BrowsingWrapsBothWays)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    // A step backwards from the start wraps to the last entry, index 2; the step forwards below
    // wraps to index 0.
    EXPECT_EQ(actor.playNextAnimation(false, APM_ONCE, false), "wave");
    EXPECT_EQ(actor.mBrowseIndex, 2);
    EXPECT_EQ(actor.playNextAnimation(true, APM_ONCE, false), "idle_a");
}

TEST_F(SkeletonActorTest, ActionsAgainstMissingEmittersOrBrokenFilesDoNotStop)
{
    SkeletonActor actor;
    // The elements are never closed, so the text cannot be parsed.
    mFiles.addFile("/Actor/broken.xml", std::string("<AnimationList><Animations>"));
    actor.loadSkeleton("hero", "/Actor/hero.skel");
    actor.loadAnimationDescription("/Actor/broken.xml", SharedPtr<Callback>());
    // The flag says that the loading attempt is over, not that it worked; the name list is what
    // shows that nothing was read.
    EXPECT_TRUE(actor.mAnimationDescriptionLoaded);
    EXPECT_TRUE(actor.mAnimationNames.empty());
    SkeletonActor::EmitterActionData action;
    // No emitter was loaded, so 3 is out of range, just as index 7 is in the finished action of
    // the shared list.
    action.mEmitterIndex = 3;
    actor._doEventAction(action); // logged, skipped
    actor.loadAnimationDescription("/Actor/missing.xml", SharedPtr<Callback>());
    EXPECT_TRUE(actor.mAnimationDescriptionLoaded);
}

// Needs no files, since the actors are only filed under a channel and an id and never loaded.
TEST(SkeletonActorManagerTest, ChannelsFileActorsById)
{
    SkeletonActorManager manager;
    SkeletonActor* a
        = manager.getSkeletonActorWithID("menu", "a", SkeletonActorManager::CCB_REUSE, SkeletonActorManager::CB_ADD);
    EXPECT_EQ(
        manager.getSkeletonActorWithID("menu", "a", SkeletonActorManager::CCB_REUSE, SkeletonActorManager::CB_ADD), a);
    manager.getSkeletonActorWithID("menu", "b", SkeletonActorManager::CCB_REUSE, SkeletonActorManager::CB_ADD);
    EXPECT_EQ(manager.getActorCount("menu"), 2u);
    // The channel is emptied before c is filed, so a and b are gone and the count is 1, not 3.
    manager.getSkeletonActorWithID("menu", "c", SkeletonActorManager::CCB_REUSE,
                                   SkeletonActorManager::CB_CLEAR_CHANNEL);
    EXPECT_EQ(manager.getActorCount("menu"), 1u);
    SkeletonActor* c
        = manager.getSkeletonActorWithID("menu", "c", SkeletonActorManager::CCB_REUSE, SkeletonActorManager::CB_ADD);
    // Serves as a mark that a new actor does not carry. Comparing pointers would prove little,
    // because a new object may be given the old one's address.
    c->mAnimationDescriptionLoaded = true;
    SkeletonActor* replaced
        = manager.getSkeletonActorWithID("menu", "c", SkeletonActorManager::CCB_REPLACE, SkeletonActorManager::CB_ADD);
    EXPECT_FALSE(replaced->mAnimationDescriptionLoaded);
    // The result tells whether there was a channel to clear.
    EXPECT_FALSE(manager.clearChannel("never"));
    EXPECT_TRUE(manager.clearChannel("menu"));
    EXPECT_EQ(manager.getActorCount("menu"), 0u);
}

// Calls the track by hand to show how it moves on: it keeps the index of the last cue fired and
// looks at the next one on each call.
TEST_F(SkeletonActorTest, CueTrackFiresOneCueStrictlyAfterItsTimePerCall)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    SkeletonActorCueAnimationTrack track(&actor);
    // This cue and the next share the time 1.0 and fire in the order they were added.
    track.addAnimationEvent(1.0f, "idleB", APM_ONCE, 0, false, false, SkeletonActor::ASST_SILENT, 0.0f);
    track.addAnimationEvent(1.0f, "waveHand", APM_ONCE, 0, true, false, SkeletonActor::ASST_PLAY, 0.0f);
    track.addAnimationPauseEvent(1.1f);
    EXPECT_FLOAT_EQ(track.getTrackLength(), 1.1f);
    track.apply(1.0f);
    EXPECT_EQ(track.getLastFired(), -1);
    // All three cues are due by now, yet only the first is fired.
    track.apply(1.2f);
    EXPECT_EQ(actor.mCurrentAnimation, 1);
    EXPECT_EQ(actor.mSoundState, SkeletonActor::ASST_SILENT);
    track.apply(1.2f);
    EXPECT_EQ(actor.mCurrentAnimation, 2); // the second cue of the same moment, one call later
    EXPECT_FALSE(actor.mSkeleton->getAnimationManager().isCurrentAnimationPlaying()); // paused after start
    // The third call reaches the pause cue, index 2, and no cue is left.
    track.apply(1.2f);
    EXPECT_EQ(track.getLastFired(), 2);
    // The copy takes the position along, so it does not fire the same cues again.
    SkeletonActorCueAnimationTrack copy(track);
    EXPECT_EQ(copy.getLastFired(), 2);
}

// A keyframe animation of its own (a puppet show's, say) drives the actor through its cue tracks.
TEST_F(SkeletonActorTest, KeyframeAnimationCuesTheActorFromItsCueTracks)
{
    SkeletonActor actor;
    load(actor);
    actor.init(Vector2(), 0xFFFFFFFFu, Vector2(1, 1), false);
    // Declared after the actor and so destroyed before it, since its cue tracks are given the
    // actor's address.
    AnimationManager show;
    Animation* scene = show.createAnimation("scene");
    // The animation takes the track over, and the test never deletes it. The pointer is kept to
    // read the position later.
    auto* cues = new SkeletonActorCueAnimationTrack(&actor);
    cues->addAnimationEvent(0.5f, "idleB", APM_LOOP, -1, false, false, SkeletonActor::ASST_SILENT, 0.0f);
    cues->addAnimationPauseEvent(1.0f);
    scene->addSkeletonActorCueTrack(cues);
    EXPECT_FLOAT_EQ(scene->getLength(), 1.0f); // raised to the last cue
    scene->addSkeletonActorCueTrack(new SkeletonActorCueAnimationTrack(&actor));
    EXPECT_FLOAT_EQ(scene->getLength(), 1.0f); // a track without cues adds nothing
    // Has no actor to drive; its pause cue is there to raise the length to 2.0, which sets where
    // the loop wraps further down.
    auto* late = new SkeletonActorCueAnimationTrack(nullptr);
    late->addAnimationPauseEvent(2.0f);
    scene->addSkeletonActorCueTrack(late);
    EXPECT_FLOAT_EQ(scene->getLength(), 2.0f);
    ASSERT_EQ(scene->getSkeletonActorCueTrackCount(), 3u);

    show.playAnimation("scene", APM_LOOP, 1);
    const int before = actor.mCurrentAnimation;
    show.update(0.5f); // exactly at the cue: not yet
    EXPECT_EQ(actor.mCurrentAnimation, before);
    show.update(0.01f);
    EXPECT_EQ(actor.mCurrentAnimation, 1);
    EXPECT_EQ(actor.mSoundState, SkeletonActor::ASST_SILENT);
    EXPECT_TRUE(actor.mSkeleton->getAnimationManager().isCurrentAnimationPlaying());

    // A copy takes the cue tracks with the cues already fired.
    Animation copy(*scene);
    ASSERT_EQ(copy.getSkeletonActorCueTrackCount(), 3u);
    // The copy has track objects of its own, so firing a cue in one does not move the other on.
    EXPECT_NE(copy.getSkeletonActorCueTrack(0), cues);
    EXPECT_EQ(copy.getSkeletonActorCueTrack(0)->getLastFired(), 0);

    show.update(0.6f); // 1.11: the pause cue
    EXPECT_EQ(cues->getLastFired(), 1);
    EXPECT_FALSE(actor.mSkeleton->getAnimationManager().isCurrentAnimationPlaying());
    show.update(1.0f); // 2.11 wraps to 0.11
    EXPECT_EQ(scene->getLoopsDone(), 1);
    show.update(0.5f); // past the play cue again: cues are not rewound, the actor stays paused
    EXPECT_EQ(cues->getLastFired(), 1);
    EXPECT_FALSE(actor.mSkeleton->getAnimationManager().isCurrentAnimationPlaying());
}

// When a cross-fade copy hands its state back to the registered animation, the cues it fired stay
// fired: the registered animation does not cue the actor a second time.
TEST_F(SkeletonActorTest, CueTrackPositionsFollowTheStateOfACrossFadeCopy)
{
    // The tracks in this test have no actor, so only their positions change.
    Animation registered("scene", nullptr);
    auto* cues = new SkeletonActorCueAnimationTrack(nullptr);
    cues->addAnimationEvent(0.2f, "idleA", APM_ONCE, 0, false, true, SkeletonActor::ASST_PLAY, 0.0f);
    cues->addAnimationEvent(0.4f, "idleB", APM_ONCE, 0, false, true, SkeletonActor::ASST_PLAY, 0.0f);
    registered.addSkeletonActorCueTrack(cues);
    Animation copy(registered);
    // 0.3 lies between the two cues, so the copy's track moves to index 0 while the registered one
    // is still at -1.
    copy.getSkeletonActorCueTrack(0)->apply(0.3f);
    Animation other("other", nullptr);
    other.addSkeletonActorCueTrack(new SkeletonActorCueAnimationTrack(nullptr));
    // No other track here reaches 5, so a position wrongly taken from this animation would show in
    // the last check.
    other.getSkeletonActorCueTrack(0)->setLastFired(5);
    registered.copyProperties(copy);
    EXPECT_EQ(cues->getLastFired(), 0);
    registered.copyProperties(other); // a different animation: positions are left
    EXPECT_EQ(cues->getLastFired(), 0);
}

// Of five listed props three are created. The first is named by no action and belongs to no scene,
// and the last has neither a sprite nor a skeleton.
TEST_F(SkeletonActorTest, PropsAreCreatedOnlyWhenNamedOrShownByARequestedScene)
{
    // The tags of the scene entries differ from those in the shared list, S here and Scene there:
    // the loader goes by the enclosing element.
    mFiles.addFile("/Actor/props.xml", std::string(R"(<AnimationList aniFiles="/Actor/hero.ani">
      <Scenes><S name="menu"/><S name="shop"/></Scenes>
      <Animations><A name="hold" armatureName="wave"><Events><E type="began">
        <PropAction propName="hat" visible="0"/><PropAction propName="cup_1"/></E></Events></A></Animations>
      <Props>
        <Prop sprite="/Props/skipped.sprite"/>
        <Prop name="hat" sprite="/Props/hat.sprite" relativeScale="2 3" type="skeleton" bone="hip"/>
        <Prop sprite="/Props/cup.sprite" relativePos="4 5"/>
        <Prop name="sign" skeleton="/Props/sign.skel" type="scene" scenes="shop" startAnimation="swing"/>
        <Prop name="nothing"/>
      </Props></AnimationList>)"));
    SkeletonActor actor;
    actor.loadSkeleton("hero", "/Actor/hero.skel");
    // Has to come before the list is read, because the cup takes the skeleton's position when it
    // is created: 100 + 4 gives the 104 checked below.
    actor.mSkeleton->setLocalPosition2D(Vector2(100, 0));
    // Asking for shop is what gets the sign created, as no action names it.
    actor.loadAnimationDescription("/Actor/props.xml", "", "shop", SharedPtr<Callback>());
    ASSERT_EQ(actor.mProps.size(), 3u);
    SkeletonActor::Prop* hat = actor.mProps.at("hat");
    // The kind follows from which attribute gives the path, sprite or skeleton. The type attribute
    // "skeleton" on the hat says what it is attached to.
    EXPECT_EQ(hat->mType, SkeletonActor::PropType_Sprite);
    EXPECT_EQ(hat->mPropObject->getParent(), actor.mSkeleton->getBone("hip"));
    EXPECT_EQ(hat->mPropObject->getLocalScale2D(), Vector2(2, -3)); // a sprite prop's y scale is negated
    // The cup is the second prop created (the first listed was passed over): "cup_1". With no flags
    // it is placed relative to the skeleton's world position.
    ASSERT_EQ(actor.mProps.count("cup_1"), 1u);
    EXPECT_EQ(actor.mProps.at("cup_1")->mPropObject->getLocalPosition2D(), Vector2(104, 5));
    SkeletonActor::Prop* sign = actor.mProps.at("sign");
    EXPECT_EQ(sign->mType, SkeletonActor::PropType_Skeleton);
    EXPECT_EQ(sign->mScenes, actor.mSceneIdentifiers.at("shop"));
    EXPECT_EQ(sign->mFlags, uint32_t(SkeletonActor::PF_SCENE_PROP));

    // Entering the scene activates its own props; the hat stays out until an action calls for it.
    actor.init(Vector2(), std::string("shop"), Vector2(1, 1), false);
    EXPECT_EQ(actor.mActiveProps.count("sign"), 1u);
    EXPECT_EQ(actor.mActiveProps.count("hat"), 0u);
    actor.playAnimation("hold", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(actor.mActiveProps.count("hat"), 1u); // the began prop action shows it
    // Being active and being visible are separate: the action adds the hat to the active props and
    // hides it with visible="0".
    EXPECT_FALSE(hat->mPropObject->isVisible());
    // Removes only what the scene brought in, so a prop activated by an animation stays.
    actor.clearSceneProps();
    EXPECT_EQ(actor.mActiveProps.count("sign"), 0u);
    EXPECT_EQ(actor.mActiveProps.count("hat"), 1u);
}
