// The screen stack, its queue of operations, updates, drawing and input routing.
#include <gtest/gtest.h>

#include "ActionTimeline.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenTestSupport.h"

using Orvel::ScreenManager;
using ScreenTests::Journal;
using ScreenTests::JournalScreen;

namespace
{

// The fixture base resets the screen manager before and after each test, so no stack or queue
// carries over. Its destructor body runs before mJournal is destroyed, so a screen deleted by that
// last reset can still journal it.
class ScreenStackTest : public ::testing::Test, public ScreenTests::ScreenManagerFixture
{
protected:
    // Index 0 is the bottom of the stack: after pushing 1 and 2, screenAt(1) is screen 2. The cast
    // is unchecked and holds because the screens here are built by the fixture's factory.
    static JournalScreen* screenAt(int index) { return static_cast<JournalScreen*>(ScreenManager::getScreenAt(index)); }

    // Lists the ids from bottom to top, so the last one is the screen on top.
    static std::vector<unsigned int> stackIds()
    {
        std::vector<unsigned int> ids;
        for (Orvel::GameScreen* screen : ScreenManager::mScreenStack)
            ids.push_back(screen->mScreenName);
        return ids;
    }
};

// The screen is built directly and never pushed, so the flags are those its constructor leaves.
TEST_F(ScreenStackTest, NewScreenHasDefaultFlags)
{
    JournalScreen screen(7, mJournal);
    EXPECT_EQ(screen.mScreenName, 7u);
    EXPECT_TRUE(screen.mPopAllowed);
    EXPECT_TRUE(screen.mUpdateScreensBelow);
    EXPECT_FALSE(screen.mIsLeaving);
    EXPECT_FALSE(screen.mPaused);
    EXPECT_FALSE(screen.mHoldTransition);
    EXPECT_FALSE(screen.mReadyForTransition);
    EXPECT_EQ(screen.mWidgetMgr, nullptr);
    EXPECT_FALSE(screen.isStillLoading());
    EXPECT_FALSE(screen.shouldLoadAsync());
    // The qualified call reaches the base class's answer; a plain call would return
    // JournalScreen's own mConsumesInput.
    EXPECT_TRUE(screen.Orvel::GameScreen::consumesInput());
}

// The push is dropped at the call itself, not at the flush: the queue is already empty before
// update() runs.
TEST_F(ScreenStackTest, PushWithoutAnyFactoryQueuesNothing)
{
    ScreenManager::pushScreen(1);
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
    ScreenManager::update(0.0f);
    EXPECT_EQ(ScreenManager::peekTop(), nullptr);
}

// Both pushes wait in the queue, where isScreenInQueue() finds them, and are carried out by one
// update, which then updates the new stack in the same call.
TEST_F(ScreenStackTest, PushesAreEnteredInOrderBeforeTheFramesUpdates)
{
    registerFactory();
    Orvel::PropertyList parameters;
    parameters.setValueForKey("level", Orvel::Property(3));
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2, parameters);
    EXPECT_TRUE(ScreenManager::isScreenInQueue(2));
    EXPECT_FALSE(ScreenManager::isScreenInQueue(3));
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.016f);

    // Each screen gets its parameters before it is entered, and screen 1 hears that it is covered
    // only once screen 2 has entered. Updates then run from the top down.
    EXPECT_EQ(take(),
              (Journal{"1:loadPropertyList", "1:enter", "2:loadPropertyList", "2:enter", "1:beingStacked",
                       "2:update(top)", "1:update"}));
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(screenAt(1)->mParameters["level"].asInt(), 3);
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
    // After the flush the queue is held until the next commit.
    EXPECT_EQ(ScreenManager::mFlushMethod, ScreenManager::SCM_HELD);
    // This pop is queued without a commit, so the next update leaves both screens in place; the
    // commit after it releases the same pop.
    ScreenManager::popScreen(false);
    ScreenManager::update(0.016f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1, 2}));
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.016f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1}));
}

// The factory answers null for 99. The flush passes over that entry and still stacks screen 2,
// which was queued behind it. No commit is needed here, because the first flush after a reset runs
// without one.
TEST_F(ScreenStackTest, UnknownScreenIsLoggedAndTheFlushGoesOn)
{
    registerFactory({1, 2});
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(99);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1, 2}));
}

// The argument of popScreen() decides: false respects mPopAllowed, true pops regardless. Screen 2
// alone refuses, through the hook that runs as it is built.
TEST_F(ScreenStackTest, PlainPopOfAScreenThatRefusesLeavesItOnTop)
{
    registerFactory();
    mConfigure = [](JournalScreen& screen) { screen.mPopAllowed = screen.mScreenName != 2; };
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    take();

    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1, 2}));
    Journal journal = take();
    ASSERT_FALSE(journal.empty());
    // A refused pop is still visible to the screen: it is told it regained the top before anything
    // else happens in that update.
    EXPECT_EQ(journal.front(), "2:regainedTop");

    ScreenManager::popScreen(true);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1}));
    journal = take();
    // Only the first three entries are compared: the old top exits and is deleted before the
    // screen beneath is told. What the same update journals afterwards is left open.
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 3),
              (Journal{"2:exit", "2:deleted", "1:regainedTop"}));
}

TEST_F(ScreenStackTest, PopAllQueuedAfterAPushCountsOnlyTheScreensStackedAtTheCall)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);

    ScreenManager::pushScreen(3);
    ScreenManager::popAllScreens(); // counts the two stacked screens
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // The pop-all removes 3 and 2 (forced pops from the top); screen 1 survives.
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{1}));

    // Queued before the push, the pop-all counts one screen and uses that up on screen 1, so
    // screen 4 arrives afterwards and stays.
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(4);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{4}));
}

// Updates walk from the top down, and mUpdateScreensBelow on a screen decides whether the walk
// continues past it.
TEST_F(ScreenStackTest, UpdateWalkStopsBelowABlockingScreenButNotAtLoadingOrPausedOnes)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::pushScreen(3);
    ScreenManager::pushScreen(4);
    ScreenManager::update(0.0f);
    take();

    screenAt(1)->mUpdateScreensBelow = false; // screen 2 hides screen 1 from updates
    screenAt(3)->pause(true);                 // screen 4 is paused: skipped, the walk goes on
    ScreenManager::update(0.0f);
    // Screen 4 gets no update but is still the top, so screen 3 is updated without the top flag.
    // Screen 2 is updated itself and then ends the walk before screen 1.
    EXPECT_EQ(take(), (Journal{"3:update", "2:update"}));

    screenAt(3)->pause(false);
    screenAt(3)->mUpdateScreensBelow = false;
    ScreenManager::update(0.0f);
    EXPECT_EQ(take(), (Journal{"4:update(top)"}));
}

// The layer is the outer loop and the stack, bottom to top, the inner one, so layer 1 of screen 1
// lies over layer 0 of screen 2. With no layers nothing is drawn.
TEST_F(ScreenStackTest, EveryScreenIsDrawnOncePerLayerLayerByLayer)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    take();
    ScreenManager::mLayerCount = 2;
    ScreenManager::draw(ScreenManager::DM_ALL);
    EXPECT_EQ(take(), (Journal{"1:draw0", "2:draw0", "1:draw1", "2:draw1"}));
    ScreenManager::mLayerCount = 0;
    ScreenManager::draw(ScreenManager::DM_ALL);
    EXPECT_TRUE(take().empty());
}

// The key press is a flag that the next update delivers ahead of the screens' updates. Clearing it
// keeps a later update from delivering the same press again.
TEST_F(ScreenStackTest, BackKeyGoesToTheTopScreenOnce)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    take();
    ScreenManager::mBackKeyPressed = true;
    ScreenManager::update(0.0f);
    Journal journal = take();
    EXPECT_EQ(journal.front(), "2:backKeyPressed");
    EXPECT_FALSE(ScreenManager::mBackKeyPressed);
}

// One routing case: consumes[i] is the answer of screen i + 1, and expected lists the calls in the
// order they arrive, top screen first.
struct TouchCase
{
    const char* name;
    std::vector<bool> consumes; // bottom to top
    Journal expected;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const TouchCase& touchCase, std::ostream* out)
{
    *out << touchCase.name;
}

// Inherits the fixture and its helpers, and runs its tests once per TouchCase.
class TouchRoutingTest : public ScreenStackTest, public ::testing::WithParamInterface<TouchCase>
{
};

TEST_P(TouchRoutingTest, TouchesGoFromTheTopDownUntilAScreenConsumesThem)
{
    // Touches come in as fractions of the screen and reach the screens scaled by this size: 0.5 *
    // 320 = 160 and 0.25 * 480 = 120.
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    registerFactory();
    const TouchCase& touchCase = GetParam();
    for (std::size_t i = 0; i < touchCase.consumes.size(); ++i)
        ScreenManager::pushScreen(static_cast<unsigned int>(i + 1));
    // The screens exist only after this flush, so their consume flags can be set only from here
    // on.
    ScreenManager::update(0.0f);
    for (std::size_t i = 0; i < touchCase.consumes.size(); ++i)
        screenAt(static_cast<int>(i))->mConsumesInput = touchCase.consumes[i];
    take();

    ScreenManager::touchDown(5, Orvel::Vector2(0.5f, 0.25f));
    EXPECT_EQ(take(), touchCase.expected);
    // The top screen is asked first in each case, so it has a recorded position whoever consumes
    // the touch.
    JournalScreen* top = screenAt(static_cast<int>(touchCase.consumes.size()) - 1);
    EXPECT_FLOAT_EQ(top->mLastTouch.x, 160.0f);
    EXPECT_FLOAT_EQ(top->mLastTouch.y, 120.0f);
}

// In MiddleConsumes screen 3 lets the touch through and screen 2 takes it, so screen 1 never sees
// it. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchRoutingTest,
    ::testing::Values(TouchCase{"TopConsumes", {true, true, true}, {"3:touchDown"}},
                      TouchCase{"MiddleConsumes", {true, true, false}, {"3:touchDown", "2:touchDown"}},
                      TouchCase{
                          "NobodyConsumes", {false, false, false}, {"3:touchDown", "2:touchDown", "1:touchDown"}}),
    [](const ::testing::TestParamInfo<TouchCase>& info) { return std::string(info.param.name); });

// Stands in for a listener that sees touches before the screens; consume sets the answer it gives.
struct FirstResponder
{
    void _touched(void* parameters)
    {
        auto* touch = static_cast<ScreenManager::TouchCallbackParameters*>(parameters);
        kinds.push_back(touch->kind);
        previous = touch->previousPosition;
        // The answer goes back through the record itself, since the callback returns nothing.
        touch->consumed = consume;
    }
    std::vector<int> kinds;
    Orvel::Vector2 previous;
    bool consume = false;
};

TEST_F(ScreenStackTest, FirstResponderSeesTouchesFirstAndMayConsumeThem)
{
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    take();
    FirstResponder responder;
    ScreenManager::mTouchFirstResponderCallback = Orvel::CreateMemberCallbackPtr(responder, &FirstResponder::_touched);

    ScreenManager::touchMoved(1, Orvel::Vector2(0.5f, 0.5f), Orvel::Vector2(0.25f, 0.5f));
    EXPECT_EQ(take(), (Journal{"1:touchMoved"}));
    // The responder also gets scaled positions: 0.25 * 320 = 80 and 0.5 * 480 = 240.
    EXPECT_FLOAT_EQ(responder.previous.x, 80.0f);
    EXPECT_FLOAT_EQ(responder.previous.y, 240.0f);

    // From here the responder keeps the touch: the screen journals nothing, while kinds shows that
    // the responder saw both touches.
    responder.consume = true;
    ScreenManager::touchUp(1, Orvel::Vector2(0.5f, 0.5f));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(responder.kinds, (std::vector<int>{ScreenManager::TK_MOVED, ScreenManager::TK_UP}));
}

// Screen 2 is told not to consume, so the reading goes on to screen 1 below it.
TEST_F(ScreenStackTest, AccelerometerStopsAtTheFirstConsumingScreen)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    screenAt(1)->mConsumesInput = false;
    take();
    ScreenManager::accelerometerChanged(0.0f, -1.0f, 0.0f);
    EXPECT_EQ(take(), (Journal{"2:accelerometer", "1:accelerometer"}));
}

// An action that is done on its n-th step and counts how often it ran.
class StepsAction : public Orvel::IAction
{
public:
    // Keeps a reference to ran, so the counter must outlive the action.
    StepsAction(int steps, int& ran)
        : mStepsLeft(steps)
        , mRan(ran)
    {
    }
    // Returns true once done. With two steps the first call leaves 1 and returns false, the second
    // leaves 0 and returns true.
    bool execute(float) override
    {
        ++mRan;
        return --mStepsLeft <= 0;
    }

private:
    int mStepsLeft;
    int& mRan;
};

TEST_F(ScreenStackTest, ScreenWithLoadingActionsGetsLoadingStepsInsteadOfUpdatesAndIsStillDrawn)
{
    registerFactory();
    int ran = 0;
    // The hook adds the action while the screen is being built, so the screen is already loading
    // at its first update.
    mConfigure = [&ran](JournalScreen& screen) { screen.mLoadingActions.addAction(new StepsAction(2, ran)); };
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f); // the first loading step
    ScreenManager::draw(ScreenManager::DM_ALL);
    EXPECT_TRUE(ScreenManager::peekTop()->isStillLoading());
    ScreenManager::update(0.0f); // the second step finishes the loading
    ScreenManager::update(0.0f);
    EXPECT_EQ(ran, 2);
    // The update that finishes the loading still counts as a loading step; the normal update comes
    // only with the third call. The draw falls between the two steps.
    EXPECT_EQ(take(), (Journal{"1:loadPropertyList", "1:enter", "1:loading", "1:draw0", "1:loading", "1:update(top)"}));
}

// The inner scope destroys the screen with one action waiting in its loading queue and one on a
// timeline track. Neither may run during destruction, so the counter stays at 0.
TEST_F(ScreenStackTest, DeletingAScreenDropsItsQueuedActionsUnrun)
{
    int ran = 0;
    {
        JournalScreen screen(1, mJournal);
        screen.mLoadingActions.addAction(new StepsAction(1, ran));
        screen.mActionTimeline.addActionToTrack(2, new StepsAction(1, ran));
    }
    EXPECT_EQ(ran, 0);
}

// Writes to the same journal as the screens, which puts callbacks and screen calls in one order.
struct FrameCallbacks
{
    // The time step arrives as a pointer to float. std::to_string prints six decimals, hence
    // "0.500000" for 0.5.
    void _preUpdate(void* dt) { journal.push_back("preUpdate " + std::to_string(*static_cast<float*>(dt))); }
    void _postUpdate(void*) { journal.push_back("postUpdate"); }
    // An unexpected argument is journalled as "preDraw?", which makes the comparison fail.
    void _preDraw(void* parameters) { journal.push_back(parameters == nullptr ? "preDraw" : "preDraw?"); }
    void _postDraw(void*) { journal.push_back("postDraw"); }
    Journal& journal;
};

TEST_F(ScreenStackTest, FrameCallbacksAndDebugOverlayRunAroundTheScreens)
{
    registerFactory();
    FrameCallbacks callbacks{mJournal};
    ScreenManager::mPreUpdateCallback = Orvel::CreateMemberCallbackPtr(callbacks, &FrameCallbacks::_preUpdate);
    ScreenManager::mPostUpdateCallback = Orvel::CreateMemberCallbackPtr(callbacks, &FrameCallbacks::_postUpdate);
    ScreenManager::mPreDrawCallback = Orvel::CreateMemberCallbackPtr(callbacks, &FrameCallbacks::_preDraw);
    ScreenManager::mPostDrawCallback = Orvel::CreateMemberCallbackPtr(callbacks, &FrameCallbacks::_postDraw);
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    ScreenManager::initDebugInfoOverlay(507);
    ScreenManager::initDebugInfoOverlay(507); // one overlay only
    take();

    ScreenManager::update(0.5f);
    ScreenManager::draw(ScreenManager::DM_ALL);
    // The overlay is updated before the screens but drawn after them, so it lies on top. It is not
    // part of the stack, so screen 1 is still updated as the top. A second overlay would show up
    // here as repeated 507 entries.
    EXPECT_EQ(take(),
              (Journal{"preUpdate 0.500000", "507:update(top)", "1:update(top)", "postUpdate", "preDraw", "1:draw0",
                       "507:draw0", "postDraw"}));
    // This mode leaves out the draw callbacks but still draws the overlay.
    ScreenManager::draw(ScreenManager::DM_SCREENS);
    EXPECT_EQ(take(), (Journal{"1:draw0", "507:draw0"}));

    // Takes effect at once, with no commit or update in between.
    ScreenManager::destroyDebugInfoOverlay();
    EXPECT_EQ(take(), (Journal{"507:exit", "507:deleted"}));
    EXPECT_EQ(ScreenManager::mDebugInfoOverlay, nullptr);
}

// With nothing pushed, lookups answer null, and touches and accelerometer readings must return
// without a screen to receive them.
TEST_F(ScreenStackTest, QueriesAreSafeOnAnEmptyStack)
{
    EXPECT_EQ(ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(ScreenManager::getScreenWithName(1), nullptr);
    ScreenManager::touchDown(0, Orvel::Vector2(0.5f, 0.5f));
    ScreenManager::accelerometerChanged(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
}

} // namespace
