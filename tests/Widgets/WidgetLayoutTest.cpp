// Layout files: units, sizes and positions on a 320 x 480 screen, the load protocol and its statuses,
// base layouts, overrides and prototypes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Animation/MemoryFileHandler.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_TimedButton.h"
#include "Widgets/Widget_Toggle.h"
#include "Math/ScreenCoord.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// Feeds small layout texts to the widget loader and checks the widgets it builds. This helper
// wraps the elements in a root, the fixture stores the text in a memory file and loads it by path,
// and a member callback records the status and counts its calls. Widgets are then looked up by id
// in the fixture's manager. The loader keeps its prototypes, callbacks and pending files in static
// members, so several tests also check that these are empty after a load.
std::string layout(const std::string& widgets, const std::string& rootAttributes = "")
{
    return "<?xml version=\"1.0\"?>\n<Widgets " + rootAttributes + ">\n" + widgets + "\n</Widgets>\n";
}

class WidgetLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedScreen = ScreenCoord::sScreenSize;
        // 320 pixels over 64 mm, and 480 over 96, make 5 pixels per millimetre, which the sizeMM
        // case relies on.
        ScreenCoord::setScreenMeasures(Vector2(320, 480), Vector2(64, 96));
    }
    void TearDown() override { ScreenCoord::setScreenMeasures(mSavedScreen, Vector2(0, 0)); }

    // Loads the text as a layout file and returns the status the callback received.
    int load(const std::string& text, const std::string& path = "/WidgetTest/SN_Test.xml")
    {
        files.addFile(path, text);
        return loadPath(path);
    }

    int loadPath(const std::string& path)
    {
        // Both fields are cleared so that the status and the count belong to this load alone. The
        // status can be returned at once because the callback runs inside the call.
        mStatus = 0;
        mCalls = 0;
        WidgetHelper::loadWidgetsXML(path, &manager, CreateMemberCallbackPtr(this, &WidgetLayout::_loaded));
        return mStatus;
    }

    void _loaded(void* data)
    {
        mStatus = *static_cast<int32_t*>(data);
        ++mCalls;
    }

    Vector2 positionOf(int id)
    {
        Widget* widget = manager.getWidget(id);
        // A missing widget gives -1,-1, which can't be mistaken for one placed at 0,0.
        return widget ? widget->getLocalPosition2D() : Vector2(-1, -1);
    }
    Vector2 sizeOf(int id)
    {
        Widget* widget = manager.getWidget(id);
        return widget ? widget->getBaseSize() : Vector2(-1, -1);
    }

    TestSupport::MemoryFileHandler files;
    WidgetManager manager{nullptr, Vector2(320, 480)};
    Vector2 mSavedScreen;
    int mStatus = 0;
    // Counted as well as the status, since a callback that ran twice would leave the same status
    // behind.
    int mCalls = 0;
};

} // namespace

TEST_F(WidgetLayout, SizesAndPositionsOnTheDesignScreen)
{
    struct Case
    {
        const char* attributes;
        Vector2 position;
        Vector2 size;
    };
    // Fractions are parts of 320 x 480 and the later numbers are pixels added to them: 0.5 0.5 0
    // -40 gives 160, 240 - 40 = 200. A forced aspect of 2:1 keeps the width and sets the height,
    // 80 x 40, unless the basis is the height, 96 x 48. Justifying 80 x 40 to 1 0 puts the centre
    // at 320 - 40, 20, and pos is added on top. The sizeMM case gives 10 x 5 = 50 by 4 x 5 = 20,
    // ignoring both size and aspect. Unreadable numbers count as 0.
    const Case cases[] = {
        {"pos=\"0.5 0.5 0 -40\"", {160, 200}, {0, 0}},
        {"size=\"0.25 0.1\"", {0, 0}, {80, 48}},
        {"size=\"0.25 0.1\" forceAspect=\"2:1\"", {0, 0}, {80, 40}},
        {"size=\"0.25 0.1\" forceAspect=\"2:1\" aspectBasis=\"Height\"", {0, 0}, {96, 48}},
        {"size=\"0.25 0.1\" forceAspect=\"2\" aspectBasis=\"y\"", {0, 0}, {96, 48}},
        {"size=\"0.5 0.5 10\"", {0, 0}, {170, 240}},
        {"size=\"0.5 0.5\"", {0, 0}, {160, 240}},
        {"size=\"0 0 80 40\" justifyWidget=\"1 0\"", {280, 20}, {80, 40}},
        {"size=\"0 0 80 40\" justifyWidget=\"1 0\" pos=\"0 0 -10 10\"", {270, 30}, {80, 40}},
        {"size=\"0 0 80 40\" justifyWidget=\"0.5 0.5\"", {160, 240}, {80, 40}},
        {"sizeMM=\"10 4\" size=\"0.5 0.5\" forceAspect=\"1:1\"", {0, 0}, {50, 20}},
        {"size=\"abc\" pos=\"x\"", {0, 0}, {0, 0}},
    };
    // The manager is shared by all the cases, so each gets its own id and a lookup can't find a
    // widget from an earlier one.
    int id = 100;
    for (const Case& c : cases)
    {
        const std::string element
            = "<Widget type=\"WT_LABEL\" id=\"" + std::to_string(id) + "\" " + c.attributes + "/>";
        ASSERT_EQ(load(layout(element)), 1) << c.attributes;
        EXPECT_EQ(positionOf(id), c.position) << c.attributes;
        EXPECT_EQ(sizeOf(id), c.size) << c.attributes;
        ++id;
    }
}

TEST_F(WidgetLayout, PositionsRelativeToTheParent)
{
    // The parent is centred on 200,300 and sized 100 x 50, so it covers x 150 to 250 and y 275 to
    // 325.
    ASSERT_EQ(load(layout(R"(
        <Widget type="WT_GROUP" id="1" pos="0 0 200 300" size="0 0 100 50"/>
        <Widget type="WT_LABEL" id="2" parent="1" size="0 0 20 10" justifyWidgetByParent="0 0"/>
        <Widget type="WT_LABEL" id="3" parent="1" size="0 0 20 10" posByParentSize="1 1"/>
        <Widget type="WT_LABEL" id="4" parent="1" size="0 0 20 10" justifyWidgetByParent="1 0.5"/>
        <Widget type="WT_LABEL" id="5" parent="1" size="0 0 20 10" parentSizeOffsetY="true"/>
        <Widget type="WT_LABEL" id="6" parent="1" size="0 0 20 10" parentLineUpX="yes" pos="0 0 1 0"/>
        <Widget type="WT_LABEL" id="7" parent="1" size="0 0 20 10" justifyWidget="0 0"/>
        <Widget type="WT_LABEL" id="8" parent="99" pos="0 0 5 5"/>
    )")),
              1);
    // The child sits inside the parent's top left corner: 150 + 10, 275 + 5.
    EXPECT_EQ(positionOf(2), Vector2(160, 280));
    // Here the child's centre lands on the corner itself, as its own size is not taken into
    // account.
    EXPECT_EQ(positionOf(3), Vector2(250, 325));
    // Flush inside the right edge, 250 - 10 = 240, and level with the parent's centre.
    EXPECT_EQ(positionOf(4), Vector2(240, 300));
    // The offset is the parent's whole height, 300 + 50.
    EXPECT_EQ(positionOf(5), Vector2(200, 350));
    // Lined up beside the parent: 200 + 50 + 10 puts the edges together, and pos adds 1.
    EXPECT_EQ(positionOf(6), Vector2(261, 300));
    EXPECT_EQ(positionOf(7), Vector2(10, 5)) << "justifying by the screen wins";
    EXPECT_EQ(positionOf(8), Vector2(5, 5)) << "a parent not yet loaded counts as none";
    // The parent attribute serves only to work out the position; in the scene graph the widget
    // hangs from the root.
    EXPECT_EQ(manager.getWidget(2)->getParent(), manager.getSceneGraph().getRoot()) << "not attached to it";
}

TEST_F(WidgetLayout, LoadStatuses)
{
    // A file that can't be found gives status 3, and the callback still runs once. Text that isn't
    // XML or has another root element gives 4.
    EXPECT_EQ(loadPath("/WidgetTest/Missing.xml"), 3);
    EXPECT_EQ(mCalls, 1);
    EXPECT_EQ(load("<Other><Widget type=\"WT_LABEL\" id=\"1\"/></Other>"), 4);
    EXPECT_EQ(manager.getWidget(1), nullptr);
    EXPECT_EQ(load("this is not xml <<"), 4);
    EXPECT_EQ(load(""), 4);
    EXPECT_EQ(load(layout("<Widget type=\"WT_LABEL\" id=\"1\"/>")), 1);
    EXPECT_EQ(mCalls, 1);
    EXPECT_NE(manager.getWidget(1), nullptr);
    EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
    EXPECT_TRUE(WidgetHelper::mPrototypes.empty());
}

TEST_F(WidgetLayout, RepeatedRequestFromTheCompletionIsAnsweredWithTheSameStatus)
{
    files.addFile("/WidgetTest/SN_Again.xml", layout("<Widget type=\"WT_LABEL\" id=\"1\"/>"));
    std::vector<int> statuses;
    // Asks for the same file again from inside the completion of the first request, when the
    // loader is still busy answering it.
    struct Again
    {
        WidgetManager* manager;
        std::vector<int>* statuses;
        bool requested = false;
        void inner(void* data) { statuses->push_back(*static_cast<int32_t*>(data)); }
        void outer(void* data)
        {
            statuses->push_back(*static_cast<int32_t*>(data));
            if (requested)
                return;
            // Set before the nested request, which may be answered before it returns.
            requested = true;
            WidgetHelper::loadWidgetsXML("/WidgetTest/SN_Again.xml", manager,
                                         CreateMemberCallbackPtr(this, &Again::inner));
        }
    } again{&manager, &statuses};
    WidgetHelper::loadWidgetsXML("/WidgetTest/SN_Again.xml", &manager, CreateMemberCallbackPtr(&again, &Again::outer));
    // Both callbacks run, and the second gets the status of the finished load.
    EXPECT_EQ(statuses, (std::vector<int>{1, 1}));
    EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
    EXPECT_EQ(files.readsOf("/WidgetTest/SN_Again.xml"), 1) << "read and parsed once, for its bases and to apply";
}

TEST_F(WidgetLayout, BaseLayoutIsAppliedFirstAndOverridden)
{
    files.addFile("/WidgetTest/Base.xml",
                  layout(R"(<Widget type="WT_PUSH_BUTTON" id="5" pos="0.5 0.5" size="0 0 100 40" reactOnDown="true"/>
                            <Widget type="WT_LABEL" id="6" pos="0 0 10 10"/>)"));
    // The override names only visible, so the place, size and reactOnDown checked below must come
    // from the base.
    ASSERT_EQ(load(layout(R"(<Widget type="WT_PUSH_BUTTON" id="5" visible="false"/>
                             <Widget type="WT_TOGGLE" id="6" pos="0 0 50 50"/>)",
                          "baseLayoutFile=\"/WidgetTest/Base.xml\"")),
              1);
    auto* button = dynamic_cast<Widget_PushButton*>(manager.getWidget(5));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getLocalPosition2D(), Vector2(160, 240));
    EXPECT_EQ(button->getBaseSize(), Vector2(100, 40));
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(button->mReactOnDown);
    Widget* label = manager.getWidget(6);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getWidgetType(), WT_LABEL) << "an override of another kind is skipped";
    EXPECT_EQ(label->getLocalPosition2D(), Vector2(10, 10));
    EXPECT_EQ(files.readsOf("/WidgetTest/Base.xml"), 1) << "each file of the chain is read and parsed once";
}

TEST_F(WidgetLayout, MissingBaseIsSkippedAndLoopingBasesEnd)
{
    // A base that can't be found doesn't spoil the load: the status is still 1 and the file's own
    // widgets are built.
    EXPECT_EQ(load(layout("<Widget type=\"WT_LABEL\" id=\"1\"/>", "baseLayoutFile=\"/WidgetTest/Nowhere.xml\"")), 1);
    EXPECT_NE(manager.getWidget(1), nullptr);
    files.addFile("/WidgetTest/LoopA.xml",
                  layout("<Widget type=\"WT_LABEL\" id=\"2\"/>", "baseLayoutFile=\"/WidgetTest/LoopB.xml\""));
    files.addFile("/WidgetTest/LoopB.xml",
                  layout("<Widget type=\"WT_LABEL\" id=\"3\"/>", "baseLayoutFile=\"/WidgetTest/LoopA.xml\""));
    // The files name each other as base, so the loader has to notice one it has already taken;
    // each still adds its widget.
    EXPECT_EQ(loadPath("/WidgetTest/LoopA.xml"), 1);
    EXPECT_NE(manager.getWidget(2), nullptr);
    EXPECT_NE(manager.getWidget(3), nullptr);
    EXPECT_TRUE(WidgetHelper::mFilesToRead.empty());
}

TEST_F(WidgetLayout, PrototypesAreCopiedWhereverTheyAreDeclared)
{
    // The prototype stands after the widgets that use it, so prototypes must be gathered before
    // any widget is built.
    ASSERT_EQ(load(layout(R"(
        <Widget type="WT_PUSH_BUTTON" id="1" prototype="Red"/>
        <Widget type="WT_PUSH_BUTTON" id="2" prototype="Red" pos="0 0 5 6" size="0 0 7 8"/>
        <Widget type="WT_LABEL" id="3" prototype="Red"/>
        <Widget type="WT_PUSH_BUTTON" id="4" prototype="NONE" pos="0 0 1 1"/>
        <WidgetPrototype type="WT_PUSH_BUTTON" name="Red" pos="0 0 100 120" size="0 0 30 20"
                         hilightColorRGB="255 0 0" reactOnDown="yes" layer="3"/>
    )")),
              1);
    auto* first = dynamic_cast<Widget_PushButton*>(manager.getWidget(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getLocalPosition2D(), Vector2(100, 120));
    EXPECT_EQ(first->getBaseSize(), Vector2(30, 20));
    EXPECT_EQ(first->mHilightColor, Color(255, 0, 0));
    EXPECT_TRUE(first->mReactOnDown);
    EXPECT_EQ(first->getLayer(), 3);
    // The name comes from the widget's own id and not from the prototype.
    EXPECT_EQ(first->getWidgetNameAsInt(), 1);
    // Layers count from 0, so a widget on layer 3 makes four of them.
    EXPECT_EQ(manager.getLayerCount(), 4);
    // Attributes on the widget itself win over those copied from the prototype.
    EXPECT_EQ(positionOf(2), Vector2(5, 6));
    EXPECT_EQ(sizeOf(2), Vector2(7, 8));
    EXPECT_EQ(manager.getWidget(3)->getLocalPosition2D(), Vector2(0, 0))
        << "a prototype of another kind copies nothing";
    EXPECT_FALSE(dynamic_cast<Widget_PushButton*>(manager.getWidget(4))->mReactOnDown);
    EXPECT_TRUE(WidgetHelper::mPrototypes.empty());
}

TEST_F(WidgetLayout, KindsWithoutClassesAndUnknownNamesBuildNothing)
{
    ASSERT_EQ(load(layout(R"(
        <Widget type="WT_MANIPULATOR" id="1"/>
        <Widget type="WT_NOT_A_KIND" id="2"/>
        <Widget id="3"/>
        <Something type="WT_LABEL" id="4"/>
        <Widget type="WT_LABEL" id="5" priority="-4"/>
        <Widget type="WT_LABEL" id="6" priority="7"/>
        <Widget type="WT_LABEL" id="7" layer="-2" enabled="no" orientation="LANDSCAPE_UP"/>
    )")),
              1);
    // Elements that build nothing are passed over without failing the load, whose status is still
    // 1.
    for (int id : {1, 2, 3, 4})
        EXPECT_EQ(manager.getWidget(id), nullptr) << id;
    // getID returns the priority here, not the id from the layout; a negative one is raised to 0.
    EXPECT_EQ(manager.getWidget(5)->getID(), 0);
    EXPECT_EQ(manager.getWidget(6)->getID(), 7);
    // Unlike a negative priority, a negative layer ends up as 1 and not 0.
    EXPECT_EQ(manager.getWidget(7)->getLayer(), 1);
    EXPECT_FALSE(manager.getWidget(7)->isEnabled());
    EXPECT_EQ(manager.getWidget(7)->getOrientation(), WO_LANDSCAPE_UP);
}

TEST_F(WidgetLayout, KindAttributes)
{
    // The font has to be there before the load, since the texts are measured and fitted while the
    // widgets are built.
    WidgetTest::measuringFont();
    ASSERT_EQ(load(layout(R"(
        <Widget type="WT_TOGGLE" id="1" size="0 0 100 40" pos="0 0 200 300" align="LeftRight"
                interactionRectBottomRight="0.5 1" textScale="0" startOn="True" resetDelay="-3" sound="4"
                textOn="On" textOff="Off" textColorRGB="1 2 3"/>
        <Widget type="WT_TOGGLE" id="2" align="right"/>
        <Widget type="WT_TIMED_BUTTON" id="3"/>
        <Widget type="WT_PROGRESS_BAR" id="4" size="0 0 200 50" fillPaddingL="0.1" fillPaddingR="0.1"
                fillPaddingT="0.2"/>
        <Widget type="WT_PROGRESS_BAR" id="5" size="0 0 200 50" fillPadding="0.1" fillMode="repeat" repeatStep="0.25"/>
        <Widget type="WT_PROGRESS_BAR" id="6" fillMode="Stretch"/>
        <Widget type="WT_PUSH_BUTTON" id="7" size="0 0 120 40" font="measure10" textNT="ABCDEFGHIJKLMNOPQRST"
                edgePadding="10" textOffsetRelative="0.5 0.25"/>
        <Widget type="WT_LABEL" id="8" size="0 0 100 20" font="measure10" textNT="ABCDEFGHIJ" paddingH="0.1"
                halign="LEFT" valign="top" bgBlendColorRGBA="1 2 3 4"/>
    )")),
              1);
    auto* toggle = dynamic_cast<Widget_Toggle*>(manager.getWidget(1));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->mAlign, 0);
    // The toggle covers x 150 to 250 and y 280 to 320. The interaction corner 0.5 1 cuts the width
    // in half, so the touch box ends at x 200 and keeps its full height.
    EXPECT_EQ(toggle->getAABB().mMin, Vector2(150, 280));
    EXPECT_EQ(toggle->getAABB().mMax, Vector2(200, 320));
    // A text scale of 0 is replaced by 1, and below any negative reset delay becomes -1.
    EXPECT_FLOAT_EQ(toggle->mTextScale, 1.0f);
    EXPECT_TRUE(toggle->mOn);
    EXPECT_FLOAT_EQ(toggle->mResetDelay, -1.0f);
    EXPECT_EQ(toggle->mSound, 4);
    EXPECT_EQ(toggle->mTextOff, "Off");
    EXPECT_EQ(toggle->mTextColor, Color(1, 2, 3));
    EXPECT_EQ(dynamic_cast<Widget_Toggle*>(manager.getWidget(2))->mAlign, 1);

    auto* timed = dynamic_cast<Widget_TimedButton*>(manager.getWidget(3));
    ASSERT_NE(timed, nullptr);
    EXPECT_FLOAT_EQ(timed->mMaxTime, 0.0f);
    EXPECT_FALSE(timed->mActiveTexture);

    auto* partial = dynamic_cast<Widget_ProgressBar*>(manager.getWidget(4));
    ASSERT_NE(partial, nullptr);
    // What is left after both sides: 1 - 0.1 - 0.1 = 0.8.
    EXPECT_FLOAT_EQ(partial->mFillArea.x, 0.8f);
    EXPECT_FLOAT_EQ(partial->mFillArea.y, 0.8f) << "the missing bottom padding counts as 0";
    // Without a fillMode the loader picks clamp, and the repeat step is 0.1.
    EXPECT_EQ(partial->mFillMode, Widget_ProgressBar::FM_CLAMP);
    EXPECT_FLOAT_EQ(partial->mRepeatStep, 0.1f);
    auto* repeat = dynamic_cast<Widget_ProgressBar*>(manager.getWidget(5));
    EXPECT_EQ(repeat->mFillMode, Widget_ProgressBar::FM_REPEAT);
    EXPECT_FLOAT_EQ(repeat->mRepeatStep, 0.25f);
    // Widget_ProgressBar::stringToFillMode ignores case, but the loader doesn't, so the capital S
    // makes it fall back to clamp.
    EXPECT_EQ(dynamic_cast<Widget_ProgressBar*>(manager.getWidget(6))->mFillMode, Widget_ProgressBar::FM_CLAMP)
        << "the loader's words are case-sensitive";

    auto* button = dynamic_cast<Widget_PushButton*>(manager.getWidget(7));
    ASSERT_NE(button, nullptr);
    // Twenty letters are 200 wide; the padding of 10 is taken once from 120, and 110 / 200 = 0.55.
    EXPECT_FLOAT_EQ(button->mTextScale, 0.55f);
    // Relative offsets are parts of the button's size: 0.5 x 120 and 0.25 x 40.
    EXPECT_EQ(button->mTextOffset, Vector2(60, 10));

    auto* label = dynamic_cast<Widget_Label*>(manager.getWidget(8));
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->mPaddingLeft, 10.0f);
    // paddingH applies to both sides, so 100 - 20 = 80 pixels hold a text 100 wide.
    EXPECT_FLOAT_EQ(label->mFittedTextScale, 0.8f);
    EXPECT_EQ(label->mHAlign, Widget_Label::HA_LEFT);
    // From the anchor to the centre: 50 less the padding of 10 across, and half the height of 20
    // down, because the text is aligned to the top.
    EXPECT_EQ(label->mTextOffset, Vector2(40, 10));
    EXPECT_EQ(label->mBackgroundColor, Color(1, 2, 3, 4));
}
