// The scrollable camera: page choice on release, settling, the fractional page position before the
// first page, timed and instant page turns, the pagination dots and the frozen camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Graphics/Camera.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ScrollableCamera.h"
#include "Math/ScreenCoord.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// Drives a camera-based pager by hand: a test edits one shared FingerInfo, passes it to the
// widget's finger calls and then runs updates with a chosen time step. The fixture registers the
// widget with a manager and gives it a camera, two dot textures and four page groups, and the
// tests read offset, state and target straight from its members. Offsets grow negative towards
// later pages, so page n rests at -320 * n, and a camera that is not frozen sits at minus the
// offset. Some tests write offset and state themselves to begin in the middle of a settling.
constexpr float kFrame = 1.0f / 60.0f;
using State = Widget_ScrollableCamera;

// Four pages a screen width (320) apart, each with a dot; half a screen width is 160.
class ScrollableCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen size is a static shared with other tests in the program, so it is saved
        // before being replaced and restored in TearDown.
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320, 480);
        widget = new Widget_ScrollableCamera(1, Vector2(160, 240), Vector2(320, 480));
        manager.addWidget(widget, 0);
        widget->initCamera(&camera);
        widget->setPaginationTextures(on, off);
        for (int i = 0; i < 4; ++i)
        {
            pages.push_back(std::make_unique<Widget_Group>(100 + i, Vector2(320.0f * i, 0), Vector2(320, 480)));
            widget->addGroup(pages.back().get(), true);
        }
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreen; }

    void updates(int count, float dt = kFrame)
    {
        Widget::WidgetActionRet ret;
        for (int i = 0; i < count; ++i)
            widget->update(dt, ret);
    }
    std::vector<bool> dotsOn() const
    {
        std::vector<bool> result;
        for (Widget_Label* dot : widget->mDots)
            result.push_back(dot->getTexture(0) == on);
        return result;
    }
    // Down at x, dragged to x + dx, updated once while held, then lifted.
    void drag(float x, float dx, bool release = true)
    {
        // Both positions start equal, so the touch itself carries no movement.
        finger.curPos = finger.lastPos = Vector2(x, 240);
        widget->acceptNewFingerDown(0, &finger);
        finger.lastPos = finger.curPos;
        finger.curPos = Vector2(x + dx, 240);
        widget->releaseFingerMoved(0, &finger);
        // The widget gets one time step between the move and the lift, so the release finds a
        // velocity and an offset already worked out.
        updates(1);
        if (release)
            widget->releaseFingerUp(0, &finger);
    }

    // Declared before the manager, which takes its address, so that it is destroyed after the
    // manager.
    WidgetTest::RecordingScreen screen;
    WidgetManager manager{&screen, Vector2(320, 480)};
    Camera camera{Vector2(0, 240), Vector2(320, 480)};
    SharedPtr<Texture> on{new Texture("dot-on")};
    SharedPtr<Texture> off{new Texture("dot-off")};
    // The fixture keeps ownership; the widget is handed raw pointers to these groups.
    std::vector<std::unique_ptr<Widget_Group>> pages;
    Widget_ScrollableCamera* widget = nullptr;
    FingerInfo finger;
    Vector2 mSavedScreen;
};

} // namespace

TEST_F(ScrollableCameraTest, DotsAreMadeInTheManager)
{
    ASSERT_EQ(widget->mDots.size(), 4u);
    EXPECT_EQ(manager.getWidget(5002), widget->mDots[2]);
    EXPECT_EQ(widget->mDots[0]->getSize(), Vector2(8, 8));
    // Dot positions are whole numbers, so the gaps come out uneven: 11, 9 and 10.
    EXPECT_EQ(widget->mDotX, (std::vector<int>{-17, -6, 3, 13}));
    EXPECT_EQ(dotsOn(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(ScrollableCameraTest, ReleaseAfterMoreThanHalfAPageSettlesOnTheNextPage)
{
    // The drag leaves the offset at -200, and 200 / 320 = 0.625 of a page, which is nearer to page
    // 1 than to page 0.
    drag(250, -200);
    EXPECT_LT(widget->mVelocity, 0.0f);
    EXPECT_FLOAT_EQ(widget->getCurrentIndexPercentage(), 0.625f);
    EXPECT_EQ(widget->mState, State::SCS_SETTLING);
    EXPECT_EQ(widget->mTargetIndex, 1);
    // The cap of 200 updates makes a widget that never settles fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 200 && widget->mState != State::SCS_IDLE; ++i)
        updates(1);
    EXPECT_EQ(widget->mState, State::SCS_IDLE);
    EXPECT_EQ(widget->mOffset, -320.0f);
    EXPECT_EQ(widget->getCurrentIndex(), 1);
    EXPECT_EQ(camera.getPosition().x, 320.0f);
    EXPECT_EQ(dotsOn(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(ScrollableCameraTest, SettlingOnAMiddlePageTakesQuartersAndIdlesOneUpdateAfterArriving)
{
    // Starts 120 short of page 1, so the first update moves 30, to -230, and the second 22.5.
    widget->mOffset = -200.0f;
    widget->mTargetIndex = 1;
    widget->mState = State::SCS_SETTLING;
    float previous = widget->mOffset;
    int arrivedAt = -1;
    for (int i = 0; i < 100 && widget->mState == State::SCS_SETTLING; ++i)
    {
        updates(1);
        const float remaining = -320.0f - previous;
        // The quarter rule is checked only while at least 2 units remain. After fifteen quarter
        // steps about 1.6 is left, and the last stretch to exactly -320 is not a quarter step.
        if (std::fabs(std::trunc(remaining)) > 1.0f)
        {
            EXPECT_NEAR(widget->mOffset - previous, remaining * 0.25f, 1e-4f);
        }
        if (arrivedAt < 0 && widget->mOffset == -320.0f)
            arrivedAt = i;
        previous = widget->mOffset;
        if (widget->mState == State::SCS_IDLE)
        {
            // The arriving update must still report settling; a widget that went idle in that same
            // update would give i equal to arrivedAt and fail.
            EXPECT_EQ(i, arrivedAt + 1);
        }
    }
    EXPECT_EQ(widget->mState, State::SCS_IDLE);
}

TEST_F(ScrollableCameraTest, DraggingBeforeTheFirstPageMovesAtHalfSpeed)
{
    drag(100, 160, false);
    EXPECT_EQ(widget->mOffset, 80.0f);
    // Before page 0 a page counts as half a screen width: -80 / 160 = -0.5, where the full 320
    // would give -0.25.
    EXPECT_FLOAT_EQ(widget->getCurrentIndexPercentage(), -0.5f);
    EXPECT_EQ(widget->getCurrentIndex(), 0);
    EXPECT_EQ(camera.getPosition().x, -80.0f);

    // Written directly while the finger is still held, so the update keeps this offset instead of
    // pulling the row back. 240 / 160 gives -1.5.
    widget->mOffset = 240.0f;
    updates(1);
    EXPECT_FLOAT_EQ(widget->getCurrentIndexPercentage(), -1.5f);
    EXPECT_EQ(widget->getCurrentIndex(), -1);
}

TEST_F(ScrollableCameraTest, TimedTurnWhileDraggingLandsExactly)
{
    drag(200, -40, false);
    widget->setIndex(3, 0.425f);
    EXPECT_EQ(widget->mState, State::SCS_ANIMATING);
    finger.lastPos = finger.curPos;
    finger.curPos = Vector2(100, 240);
    widget->releaseFingerMoved(0, &finger);
    EXPECT_EQ(widget->mOffset, -40.0f) << "the drag no longer follows the finger";
    // Eight steps make 0.2 s. The speed is -920 / 0.425, about -2164.7 units per second, so the
    // offset should be near -472.9.
    updates(8, 0.025f);
    EXPECT_NEAR(widget->mOffset, -40.0f + (-920.0f / 0.425f) * 0.2f, 0.01f) << "constant speed";
    // Eighteen steps make 0.45 s, just past the 0.425 s duration, so the turn has ended and the
    // offset must be exactly -960 with no overshoot.
    updates(10, 0.025f);
    EXPECT_EQ(widget->mState, State::SCS_IDLE);
    EXPECT_EQ(widget->mOffset, -960.0f);
    EXPECT_EQ(widget->getCurrentIndex(), 3);
    EXPECT_EQ(dotsOn(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(ScrollableCameraTest, InstantTurnOnlyWhileIdle)
{
    widget->mOffset = -200.0f;
    widget->mTargetIndex = 2;
    widget->mState = State::SCS_SETTLING;
    widget->setIndex(1, 0.0f);
    EXPECT_EQ(widget->mTargetIndex, 2) << "ignored while settling";
    // Let the pending settling finish on page 2, because an instant turn is accepted only once the
    // widget is idle.
    for (int i = 0; i < 200 && widget->mState != State::SCS_IDLE; ++i)
        updates(1);
    widget->setIndex(1, 0.0f);
    EXPECT_EQ(widget->mState, State::SCS_JUMPING);
    // The call alone only enters the jumping state; the offset changes in the next update.
    updates(1);
    EXPECT_EQ(widget->mOffset, -320.0f);
    EXPECT_EQ(widget->getCurrentIndex(), 1);
    EXPECT_EQ(dotsOn(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(ScrollableCameraTest, FrozenCameraStaysWhileDotsAndMovableGroupsFollow)
{
    Widget_Group header(50, Vector2(160, 20), Vector2(320, 40));
    widget->addMovableGroup(&header);
    widget->mCameraFrozen = true;
    widget->setIndex(2, 0.0f);
    updates(1);
    EXPECT_EQ(widget->mOffset, -640.0f);
    EXPECT_EQ(camera.getPosition().x, 0.0f);
    // A movable group is shifted by minus the offset from its own place: 160 + 640 = 800. The dots
    // below move by the same 640.
    EXPECT_EQ(header.getWorldPosition2D().x, 800.0f);
    EXPECT_EQ(widget->mDots[0]->getWorldPosition2D().x, -17.0f + 640.0f);
}

TEST_F(ScrollableCameraTest, ZeroTimeStepAndCoincidentPagesStayFinite)
{
    pages[2]->setLocalPosition2D(Vector2(320, 0)); // pages 1 and 2 at the same place
    drag(200, -350, false);
    // With no elapsed time, a velocity computed as distance over time would divide by zero.
    updates(1, 0.0f);
    widget->releaseFingerUp(0, &finger);
    updates(50, 0.0f);
    updates(50);
    EXPECT_TRUE(std::isfinite(widget->mOffset));
    EXPECT_TRUE(std::isfinite(widget->mVelocity));
    EXPECT_TRUE(std::isfinite(widget->getCurrentIndexPercentage()));

    // A widget with no pages has nothing to turn to, so the timed turn must leave its offset at 0.
    Widget_ScrollableCamera empty(2, Vector2(0, 0), Vector2(10, 10));
    empty.setIndex(1, 0.5f);
    Widget::WidgetActionRet ret;
    empty.update(kFrame, ret);
    EXPECT_EQ(empty.mOffset, 0.0f);
}
