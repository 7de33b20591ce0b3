// Portal scene settings read from a fixture with level entries, repeated props and missing entries.
#include <gtest/gtest.h>

#include <string>

#include "Flow/PortalSettings.h"

using Dadez::PortalSettings;

namespace
{

// One parse of this XML, made in the fixture's constructor, feeds each PortalSettingsTest case,
// which then checks look-ups or the messages logged during that load. Complete entries stand
// beside ones that lack a name, id or value, so a single load covers both stored values and
// skipped elements. LP_BETA comes first in the text although it sorts second, so a fallback that
// answers for LP_ALPHA can't be explained by document order.
const char* const kFixture = R"(<?xml version="1.0"?>
<PortalSettings>
  <Comment/>
  <LevelPack name="LP_BETA">
    <Portal><Transitions><Transition id="world"><Time id="to_pos" value="9"/></Transition></Transitions></Portal>
  </LevelPack>
  <LevelPack name="LP_ALPHA">
    <SkeletonActor channel="portal" id="Halvard" skeleton="/Dadez/Skeletons/portal.skeleton"/>
    <AmbientSoundLoop groupID="0"/>
    <InitialSceneProps>
      <Prop name="hat" scenes="a|b" animation="first"/>
      <Prop name="hat" scenes="c" animation="second"/>
      <Prop name="broken" scenes="x"/>
    </InitialSceneProps>
    <Animations>
      <Animation id="idle" name="Idle_Pack"/>
      <Animation id="tapped" name="Tapped_Pack"/>
      <Animation id="nameless"/>
    </Animations>
    <Portal>
      <Transitions>
        <Transition id="payoff">
          <Position id="uv_pos" value="0.5"/>
          <Position id="widget_pos" value="0.25 0.75"/>
          <Scale id="uv_scale" value="2"/>
          <Time id="minimum_to_wait" value="1.5"/>
          <Time id="no_value"/>
          <Unknown id="x" value="1"/>
        </Transition>
        <Transition><Time id="lost" value="1"/></Transition>
      </Transitions>
      <Other/>
    </Portal>
    <Level id="3">
      <Animations><Animation id="tapped" name="Tapped_Level3"/></Animations>
      <InitialSceneProps/>
      <SkeletonActor id="Brenck"/>
    </Level>
    <Level><Animations><Animation id="idle" name="never"/></Animations></Level>
  </LevelPack>
  <LevelPack><Animations><Animation id="idle" name="nameless pack"/></Animations></LevelPack>
</PortalSettings>
)";

class PortalSettingsTest : public ::testing::Test
{
protected:
    PortalSettingsTest()
        : mSettings(nullptr)
    {
        // GoogleTest allows one stderr capture at a time, so this one opens just before the load
        // and is closed in the constructor, leaving test bodies free to start their own.
        testing::internal::CaptureStderr();
        // The length is passed explicitly and leaves out the literal's terminating null.
        mSettings.loadFromBuffer(reinterpret_cast<const unsigned char*>(kFixture), std::string(kFixture).size(),
                                 "fixture");
        mLoadLog = testing::internal::GetCapturedStderr();
    }

    PortalSettings mSettings;
    // The load's messages are written before a test body runs, so they are kept here for the test
    // that checks them.
    std::string mLoadLog;
};

} // namespace

TEST_F(PortalSettingsTest, AnimationsFallFromTheLevelToThePack)
{
    EXPECT_EQ(mSettings.getAnimation("LP_ALPHA", 3, "tapped"), "Tapped_Level3");
    // Level 3 lists only "tapped", so "idle" is looked up in the pack even though the level has
    // its own Animations element.
    EXPECT_EQ(mSettings.getAnimation("LP_ALPHA", 3, "idle"), "Idle_Pack");
    // No Level in the fixture has id 0, so the pack's own entry answers.
    EXPECT_EQ(mSettings.getAnimation("LP_ALPHA", 0, "tapped"), "Tapped_Pack");
    EXPECT_EQ(mSettings.getAnimation("LP_ALPHA", 0, "nameless"), "");
    EXPECT_EQ(mSettings.getAnimation("LP_NONE", 0, "idle"), "");
}

TEST_F(PortalSettingsTest, SceneProps)
{
    const PortalSettings::ScenePropMap* pack = mSettings.getInitialSceneProps("LP_ALPHA", 0);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->size(), 1u) << "a Prop without its animation is skipped";
    const PortalSettings::PropData& hat = pack->at("hat");
    // Two props named "hat" become one entry: the later animation replaces "first", while the
    // scenes accumulate, "a|b" splitting into a and b before c is appended.
    EXPECT_EQ(hat.animation, "second");
    EXPECT_EQ(hat.scenes, (std::vector<std::string>{"a", "b", "c"}));

    const PortalSettings::ScenePropMap* level = mSettings.getInitialSceneProps("LP_ALPHA", 3);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->empty()) << "a level's own empty list wins over the pack's";
    // Null means there is no such pack, which callers can tell apart from the empty map above.
    EXPECT_EQ(mSettings.getInitialSceneProps("LP_NONE", 0), nullptr);
}

TEST_F(PortalSettingsTest, SkeletonActorAndAmbientLoop)
{
    EXPECT_EQ(mSettings.getAnimationSkeletonActorData("LP_ALPHA", 3).id, "Brenck");
    // The level's actor gives only an id, and the empty channel shows it is taken whole: the
    // pack's "portal" is not merged in.
    EXPECT_EQ(mSettings.getAnimationSkeletonActorData("LP_ALPHA", 3).channel, "");
    EXPECT_EQ(mSettings.getAnimationSkeletonActorData("LP_ALPHA", -1).id, "Halvard");
    EXPECT_EQ(mSettings.getAnimationSkeletonActorData("LP_ALPHA", 1).skeleton, "/Dadez/Skeletons/portal.skeleton");
    EXPECT_EQ(mSettings.getAnimationSkeletonActorData("LP_NONE", 1).id, "");
    EXPECT_EQ(mSettings.getAmbientLoop("LP_ALPHA"), 0);
    // Group 0 is a real value in LP_ALPHA, so a pack without an AmbientSoundLoop answers -1
    // instead.
    EXPECT_EQ(mSettings.getAmbientLoop("LP_BETA"), -1);
}

TEST_F(PortalSettingsTest, TransitionsOfTheNamedPackOrOfTheFirstPack)
{
    EXPECT_TRUE(mSettings.hasTransition("LP_ALPHA", "payoff"));
    EXPECT_FALSE(mSettings.hasTransition("LP_ALPHA", "payoffFail"));
    // "LP_ALPHA" sorts before "LP_BETA": an empty or unknown name answers for it.
    EXPECT_TRUE(mSettings.hasTransition("", "payoff"));
    EXPECT_TRUE(mSettings.hasTransition("LP_UNKNOWN", "payoff"));
    // Only LP_BETA has "world", so this passes only if the named pack is used rather than the
    // first.
    EXPECT_TRUE(mSettings.hasTransition("LP_BETA", "world"));

    // A single number fills x and leaves y at 0.
    EXPECT_EQ(mSettings.getTransitionPosition("LP_ALPHA", "payoff", "uv_pos"), Orvel::Vector2(0.5f, 0.0f));
    EXPECT_EQ(mSettings.getTransitionPosition("LP_ALPHA", "payoff", "widget_pos"), Orvel::Vector2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(mSettings.getTransitionScale("LP_ALPHA", "payoff", "uv_scale"), 2.0f);
    EXPECT_FLOAT_EQ(mSettings.getTransitionTime("", "payoff", "minimum_to_wait"), 1.5f);
}

TEST_F(PortalSettingsTest, MissingTransitionsAndPropertiesAreLoggedWithSafeDefaults)
{
    // The rows miss at different depths: a Time dropped at load for having no value, a transition
    // the pack lacks, and a property its transition lacks.
    struct Case
    {
        const char* pack;
        const char* transition;
        const char* property;
        const char* logged;
    } cases[] = {
        {"LP_ALPHA", "payoff", "no_value", "transition payoff of pack LP_ALPHA has no no_value"},
        {"LP_ALPHA", "intro", "to_pos", "pack LP_ALPHA has no transition intro"},
        {"LP_BETA", "world", "to_scale", "transition world of pack LP_BETA has no to_scale"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(mSettings.getTransitionPosition(c.pack, c.transition, c.property), Orvel::Vector2(0.0f, 0.0f));
        EXPECT_FLOAT_EQ(mSettings.getTransitionTime(c.pack, c.transition, c.property), 0.0f);
        // A missing scale is 1, which leaves a size unchanged, where position and time fall back
        // to zero.
        EXPECT_FLOAT_EQ(mSettings.getTransitionScale(c.pack, c.transition, c.property), 1.0f);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_NE(mLoadLog.find("a LevelPack without a name is skipped"), std::string::npos) << mLoadLog;
    EXPECT_NE(mLoadLog.find("a Level without an id is skipped"), std::string::npos) << mLoadLog;
    EXPECT_NE(mLoadLog.find("a Time without id or value is skipped"), std::string::npos) << mLoadLog;
}

TEST(PortalSettingsWithoutFile, EveryLookUpGivesItsNoneAnswer)
{
    // Empty text, plain text and a bare XML declaration all end without a root element, so the
    // same expectations hold for each.
    for (const std::string text : {"", "not xml at all", "<?xml version=\"1.0\"?>"})
    {
        PortalSettings settings(nullptr);
        testing::internal::CaptureStderr();
        settings.loadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()), text.size(), "broken");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("no root element"), std::string::npos) << log;
        EXPECT_EQ(settings.getInitialSceneProps("LP_ALPHA", 0), nullptr);
        EXPECT_EQ(settings.getAnimation("LP_ALPHA", 0, "idle"), "");
        EXPECT_EQ(settings.getAnimationSkeletonActorData("LP_ALPHA", 0).id, "");
        EXPECT_EQ(settings.getAmbientLoop("LP_ALPHA"), -1);
        // With no packs loaded, the empty name has no first pack to fall back on.
        EXPECT_FALSE(settings.hasTransition("", "payoff"));
        // A fresh capture holds only the message of the scale look-up, apart from the load's.
        testing::internal::CaptureStderr();
        EXPECT_FLOAT_EQ(settings.getTransitionScale("", "payoff", "uv_scale"), 1.0f);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no pack"), std::string::npos);
    }
}
