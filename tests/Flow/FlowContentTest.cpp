// The content the game flow reads, from the built content tree: the portal settings of the first
// pack, the four notification layouts and the curves of the notices' pop.
#include <gtest/gtest.h>

#include "Animation/CurveManager.h"
#include "ContentMount.h"
#include "Flow/Notification.h"
#include "Flow/PortalSettings.h"
#include "IO/FileManager.h"

namespace
{

// Checks that the portal settings, notification layouts and curves which the flow looks up by name
// are present in the built content tree. The tree is mounted once for the whole suite and the
// outcome is kept in a static flag. Each test asserts that flag first, so a failed mount is
// reported as such and not as a list of missing keys.
class FlowContentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { mounted = Dadez::mountContentTree(std::string(DADEZ_BUILD_DIR) + "/Content"); }
    static bool mounted;
};
bool FlowContentTest::mounted = false;

} // namespace

TEST_F(FlowContentTest, PortalSettingsServeTheResultsPortalOfTheFirstPack)
{
    ASSERT_TRUE(mounted);
    Dadez::PortalSettings settings(Orvel::FileManager::getInstancePtr());
    for (const char* transition : {"world", "payoff", "payoffFail", "fullscreen", "intro"})
    {
        // Fatal on purpose: the at() lookups below need the pack and the transition to exist.
        ASSERT_TRUE(settings.hasTransition("LP_LEMONS", transition)) << transition;
        const auto& properties = settings.packs().at("LP_LEMONS").transitions.at(transition);
        // Only the presence of each key is checked, not its value.
        for (const char* key :
             {"uv_pos", "widget_pos", "screen_pos", "uv_scale", "widget_scale", "screen_scale", "to_pos", "to_scale",
              "to_uv_pos", "to_uv_scale", "to_widget_pos", "to_widget_scale", "to_delay"})
            EXPECT_EQ(properties.count(key), 1u) << transition << " " << key;
    }
    for (const char* animation : {"intro", "replayIntro", "idle", "tapped", "success", "failWrongLiquid",
                                  "failNoLiquid", "resultsGag", "resultsPostGag", "resultsIdle", "resultsTapped"})
        EXPECT_NE(settings.getAnimation("LP_LEMONS", 0, animation), "") << animation;
    EXPECT_GT(settings.getTransitionTime("LP_LEMONS", "payoff", "minimum_to_wait"), 0.0f);
    EXPECT_GE(settings.getAmbientLoop("LP_LEMONS"), 0);
}

TEST_F(FlowContentTest, NotificationLayoutsHoldOneLabelAndTheirCurvesLastASecond)
{
    ASSERT_TRUE(mounted);
    for (const char* layout :
         {"Standard_Notification", "Results_Notification", "LOTW_Assets_notification", "IAP_Assets_notification"})
    {
        // A new notice for each layout, so a label found here cannot be left over from the layout
        // before.
        Dadez::Notification notice;
        notice.buildUI(std::string("/Dadez/Data/Notifications/") + layout + ".xml");
        EXPECT_NE(notice.getLabel(), nullptr) << layout;
    }
    Dadez::Notification::NotificationTransitionBehavior pop;
    // No completion callback is given; both curves are expected to be set by the time the calls
    // return.
    Orvel::CurveManager::getManager()->getCurve(pop.scaleX, "/Dadez/Curves/zero_to_one_with_bounce.xml",
                                                Orvel::SharedPtr<Orvel::Callback>());
    Orvel::CurveManager::getManager()->getCurve(pop.colour, "/Dadez/Curves/ease_in_out.xml",
                                                Orvel::SharedPtr<Orvel::Callback>());
    ASSERT_TRUE(pop.scaleX);
    ASSERT_TRUE(pop.colour);
    // The length is worked out from the curves, so they must be in place before this call.
    pop.calcTransitionLength();
    EXPECT_FLOAT_EQ(pop.length, 1.0f);
    EXPECT_FLOAT_EQ(pop.scaleX->evaluate(1.0f), 1.0f);
    // Above 1 halfway and exactly 1 at the end: the notice grows past its size and settles back.
    EXPECT_GT(pop.scaleX->evaluate(0.5f), 1.0f) << "it overshoots";
}
