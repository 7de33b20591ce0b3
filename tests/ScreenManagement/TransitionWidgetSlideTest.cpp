// The widget-slide transition: which widgets it collects, the order and length of their moves in both
// halves, and that degenerate input leaves every value finite.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenTestSupport.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Widget_Slide.h"

using Orvel::Property;
using Orvel::PropertyList;
using Orvel::ScreenManager;
using Orvel::Transition_Widget_Slide;
using Orvel::Vector2;
using Orvel::Widget;
using Orvel::WidgetManager;

namespace
{

// A frame length that is exact in binary: 16 frames make a quarter of a 1 s transition.
constexpr float kStep = 1.0f / 64.0f;

class WidgetSlideTest : public ::testing::Test, public ScreenTests::ScreenManagerFixture
{
protected:
    void SetUp() override { Orvel::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f); }
    void TearDown() override { ScreenManager::reset(); }

    // Pushes a screen onto the stack; with `withManager` it gets a widget manager of its own.
    WidgetManager* pushScreen(unsigned int id, bool withManager = true)
    {
        auto* screen = new ScreenTests::JournalScreen(id, mJournal);
        ScreenManager::mScreenStack.push_back(screen);
        if (!withManager)
            return nullptr;
        mManagers.push_back(std::make_unique<WidgetManager>(nullptr, Vector2(320.0f, 480.0f)));
        screen->mWidgetMgr = mManagers.back().get();
        return screen->mWidgetMgr;
    }

    static Widget* addWidget(WidgetManager* manager, int id, Vector2 pos)
    {
        auto* widget = new Widget(id, Orvel::WT_CANVAS, pos, Vector2(20.0f, 20.0f), Orvel::WO_PORTRAIT_UP, 1);
        manager->addWidget(widget, id);
        return widget;
    }

    // Runs frames until the transition returns 2, tracing the watched widgets' positions each frame.
    static void runToMiddle(Transition_Widget_Slide& slide, std::vector<Vector2>* trace = nullptr,
                            const std::vector<Widget*>& watched = {})
    {
        for (int frame = 0; frame < 1000; ++frame)
        {
            const unsigned int phase = slide.update(kStep);
            if (trace != nullptr)
                for (Widget* widget : watched)
                    trace->push_back(widget->getWorldPosition2D());
            if (phase == 2)
                return;
        }
        FAIL() << "the middle never came";
    }

    static unsigned int runToEnd(Transition_Widget_Slide& slide)
    {
        unsigned int phase = 0;
        for (int frame = 0; frame < 1000 && phase != 4; ++frame)
            phase = slide.update(kStep);
        return phase;
    }

    std::vector<std::unique_ptr<WidgetManager>> mManagers;
};

void expectNear(const Vector2& actual, const Vector2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(WidgetSlideTest, DefaultFactoryBuildsIdFive)
{
    std::unique_ptr<Orvel::Transition> slide(
        Orvel::TransitionLoader::createTransition(Orvel::TransitionLoader::TRANSITION_WIDGET_SLIDE));
    EXPECT_NE(dynamic_cast<Transition_Widget_Slide*>(slide.get()), nullptr);
}

// Length 1 s, upwards, staggered, no second half: each old widget moves up by the content height over
// 0.25 s, the topmost first, all done by 0.5 s; the new screen's widgets stay where they are.
TEST_F(WidgetSlideTest, StaggeredSlideMovesOldWidgetsUpTopmostFirst)
{
    WidgetManager* oldManager = pushScreen(1);
    // Listed bottom to top, so the order of the moves comes from the sweep and not the ids.
    const std::vector<Vector2> homes = {Vector2(200.0f, 420.0f), Vector2(100.0f, 300.0f), Vector2(60.0f, 100.0f)};
    std::vector<Widget*> widgets;
    for (int id = 0; id < 3; ++id)
        widgets.push_back(addWidget(oldManager, id, homes[static_cast<size_t>(id)]));

    PropertyList properties;
    properties.setValueForKey(Transition_Widget_Slide::tk_slideDirection, Property(Vector2(0.0f, -1.0f)));
    properties.setValueForKey(Transition_Widget_Slide::tk_slideStagger, Property(1));
    properties.setValueForKey(Transition_Widget_Slide::tk_widgetSlideOut, Property(0));
    Transition_Widget_Slide slide;
    slide.setup(1.0f, properties);
    ASSERT_EQ(slide.mWidgets.size(), 3u);
    expectNear(slide.mMiddlePos, Vector2(160.0f, 240.0f));

    std::vector<Vector2> trace; // per frame, one position per widget
    runToMiddle(slide, &trace, widgets);
    const size_t frames = trace.size() / widgets.size();

    std::vector<int> firstMove(widgets.size(), -1);
    std::vector<int> lastMove(widgets.size(), -1);
    for (size_t w = 0; w < widgets.size(); ++w)
    {
        Vector2 previous = homes[w];
        for (size_t f = 0; f < frames; ++f)
        {
            const Vector2 now = trace[f * widgets.size() + w];
            if (std::fabs(now.y - previous.y) > 1e-4f || now.x != previous.x)
            {
                if (firstMove[w] < 0)
                    firstMove[w] = static_cast<int>(f);
                lastMove[w] = static_cast<int>(f);
            }
            previous = now;
        }
        expectNear(widgets[w]->getWorldPosition2D(), homes[w] + Vector2(0.0f, -480.0f));
        EXPECT_EQ(lastMove[w] - firstMove[w] + 1, 16) << "widget " << w; // 0.25 s
        EXPECT_LT(lastMove[w], 32) << "widget " << w;                    // done by 0.5 s
    }
    EXPECT_LT(firstMove[2], firstMove[1]);
    EXPECT_LT(firstMove[1], firstMove[0]);

    WidgetManager* newManager = pushScreen(2);
    Widget* incoming = addWidget(newManager, 0, Vector2(160.0f, 240.0f));
    EXPECT_EQ(runToEnd(slide), 4u);
    EXPECT_EQ(incoming->getWorldPosition2D(), Vector2(160.0f, 240.0f));
}

TEST_F(WidgetSlideTest, GroupIsNotMovedButItsMembersAre)
{
    WidgetManager* manager = pushScreen(1);
    auto* group = new Orvel::Widget_Group(3, Vector2(100.0f, 100.0f), Vector2(40.0f, 40.0f));
    manager->addWidget(group, 3);
    Widget* member = addWidget(manager, 4, Vector2(110.0f, 110.0f));
    group->addWidget(member);

    PropertyList properties;
    properties.setValueForKey(Transition_Widget_Slide::tk_slideDirection, Property(Vector2(0.0f, -1.0f)));
    properties.setValueForKey(Transition_Widget_Slide::tk_widgetSlideOut, Property(0));
    Transition_Widget_Slide slide;
    slide.setup(1.0f, properties);
    EXPECT_EQ(slide.mWidgets.count(group), 0u);
    EXPECT_EQ(slide.mWidgets.count(member), 1u);

    runToMiddle(slide);
    EXPECT_EQ(group->getWorldPosition2D(), Vector2(100.0f, 100.0f));
    expectNear(member->getWorldPosition2D(), Vector2(110.0f, 110.0f - 480.0f));
}

// "startPos" sets both halves: the old widgets leave to the right, the new ones start one content
// width to the right and come back home.
TEST_F(WidgetSlideTest, StartPosRunsBothHalvesRightwards)
{
    Widget* outgoing = addWidget(pushScreen(1), 0, Vector2(80.0f, 200.0f));
    PropertyList properties;
    properties.setValueForKey(Transition_Widget_Slide::tk_slideDirectionIn, Property(Vector2(1.0f, 0.0f)));
    Transition_Widget_Slide slide;
    slide.setup(1.0f, properties);
    expectNear(slide.mDirectionIn, Vector2(1.0f, 0.0f));
    expectNear(slide.mDirectionOut, Vector2(1.0f, 0.0f));

    runToMiddle(slide);
    expectNear(outgoing->getWorldPosition2D(), Vector2(80.0f + 320.0f, 200.0f));

    Widget* incoming = addWidget(pushScreen(2), 0, Vector2(240.0f, 300.0f));
    EXPECT_EQ(slide.update(kStep), 3u);
    EXPECT_GT(incoming->getWorldPosition2D().x, 240.0f + 300.0f);
    float previousX = incoming->getWorldPosition2D().x;
    unsigned int phase = 3;
    while (phase == 3)
    {
        phase = slide.update(kStep);
        EXPECT_LE(incoming->getWorldPosition2D().x, previousX + 1e-4f); // only ever leftwards, home
        previousX = incoming->getWorldPosition2D().x;
    }
    EXPECT_EQ(phase, 4u);
    expectNear(incoming->getWorldPosition2D(), Vector2(240.0f, 300.0f));
    expectNear(outgoing->getWorldPosition2D(), Vector2(400.0f, 200.0f)); // the old screen's stays off
}

TEST_F(WidgetSlideTest, NoSlideInMovesNothingInTheFirstHalf)
{
    Widget* widget = addWidget(pushScreen(1), 0, Vector2(80.0f, 200.0f));
    PropertyList properties;
    properties.setValueForKey(Transition_Widget_Slide::tk_widgetSlideIn, Property(0));
    Transition_Widget_Slide slide;
    slide.setup(1.0f, properties);
    EXPECT_TRUE(slide.mWidgets.empty());
    runToMiddle(slide);
    EXPECT_EQ(widget->getWorldPosition2D(), Vector2(80.0f, 200.0f));
}

TEST_F(WidgetSlideTest, ScreenWithoutWidgetManagerGivesTheScreenRectangle)
{
    pushScreen(1, false);
    Transition_Widget_Slide slide;
    slide.setup(1.0f, PropertyList());
    EXPECT_TRUE(slide.mWidgets.empty());
    expectNear(slide.mMiddlePos, Vector2(160.0f, 240.0f));
    expectNear(slide.mStartPos, Vector2(160.0f, 240.0f + 480.0f));
    expectNear(slide.mEndPos, Vector2(160.0f, 240.0f - 480.0f));
    expectNear(slide.mSweepBox.getSize(), Vector2(320.0f, 480.0f));
    EXPECT_EQ(runToEnd(slide), 4u);
}

bool finite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Length 0, with and without a pause: no division by zero reaches a position, and the new screen's
// widgets end at home.
TEST_F(WidgetSlideTest, ZeroLengthKeepsEveryValueFinite)
{
    for (const float pause : {0.0f, 0.125f})
    {
        ScreenManager::reset();
        Widget* outgoing = addWidget(pushScreen(1), 0, Vector2(80.0f, 200.0f));
        PropertyList properties;
        properties.setValueForKey(Transition_Widget_Slide::tk_pauseLength, Property(pause));
        Transition_Widget_Slide slide;
        slide.setup(0.0f, properties);
        runToMiddle(slide);
        EXPECT_TRUE(finite(outgoing->getWorldPosition2D()));
        Widget* incoming = addWidget(pushScreen(2), 0, Vector2(240.0f, 300.0f));
        EXPECT_EQ(runToEnd(slide), 4u);
        EXPECT_TRUE(finite(slide.mSweepPos));
        EXPECT_TRUE(finite(slide.mSweepBox.mMin) && finite(slide.mSweepBox.mMax));
        expectNear(incoming->getWorldPosition2D(), Vector2(240.0f, 300.0f));
    }
}

} // namespace
