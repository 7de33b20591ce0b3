// Transition factories, the phase protocol of each kind, and how the screen manager applies queued
// changes behind a transition.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenTestSupport.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Wipe.h"

using Orvel::Property;
using Orvel::PropertyList;
using Orvel::ScreenManager;
using Orvel::Transition;
using Orvel::TransitionLoader;
using Orvel::Vector2;
using ScreenTests::Journal;

namespace
{

// Steps that are exact in binary, so the phase boundaries fall on known frames.
constexpr float kStep = 0.0625f;

// Transitions work out positions and sizes from the static screen size, so it is set before each
// test. The expected values below, such as a centre of (160, 240), follow from 320 by 480.
class TransitionTest : public ::testing::Test
{
protected:
    void SetUp() override { Orvel::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f); }
};

// A transition kind the game adds with its own factory. Its id is one no factory of the engine or
// the game claims (the game's own factory stays registered once a game root has started).
constexpr unsigned int kGameKind = 60;

// Adds nothing to the base. It exists so that a dynamic_cast can tell which factory built the
// object.
class GameTransition : public Transition
{
};

void gameTransitionFactory(void* parameters)
{
    auto* record = static_cast<TransitionLoader::TransitionLoaderParameters*>(parameters);
    // Writing null for a foreign id marks it as not built here, so registering this factory leaves
    // the ids of the other kinds alone.
    record->transition = record->transitionId == kGameKind ? new GameTransition() : nullptr;
}

TEST_F(TransitionTest, FactoriesAreAskedInListOrder)
{
    // An id that no factory claims gives null, so callers have to check the result. The game's id
    // behaves the same way until its factory is in the list.
    EXPECT_EQ(TransitionLoader::createTransition(99), nullptr);
    EXPECT_EQ(TransitionLoader::createTransition(kGameKind), nullptr);

    TransitionLoader::mTransitionFunctions.push_back(Orvel::CreateCallbackPtr(&gameTransitionFactory));
    std::unique_ptr<Transition> game(TransitionLoader::createTransition(kGameKind));
    std::unique_ptr<Transition> fade(TransitionLoader::createTransition(1));
    // The list is static and shared by all tests. The entry is removed before the checks, so the
    // list is back to its former state however they turn out.
    TransitionLoader::mTransitionFunctions.pop_back();

    EXPECT_NE(dynamic_cast<GameTransition*>(game.get()), nullptr);
    EXPECT_NE(dynamic_cast<Orvel::Transition_Fade*>(fade.get()), nullptr);
}

TEST_F(TransitionTest, DefaultFactoryBuildsEachCoveringKind)
{
    // The ids are written out as numbers, so this test pins which number builds which kind. The
    // returned objects belong to the caller, hence the unique_ptr.
    std::unique_ptr<Transition> wipe(TransitionLoader::createTransition(0));
    std::unique_ptr<Transition> block(TransitionLoader::createTransition(2));
    std::unique_ptr<Transition> iris(TransitionLoader::createTransition(4));
    EXPECT_NE(dynamic_cast<Orvel::Transition_Wipe*>(wipe.get()), nullptr);
    EXPECT_NE(dynamic_cast<Orvel::Transition_Block*>(block.get()), nullptr);
    EXPECT_NE(dynamic_cast<Orvel::Transition_Iris*>(iris.get()), nullptr);
}

TEST_F(TransitionTest, BaseTransitionFinishesOnItsFirstFrame)
{
    Transition transition;
    transition.setup(1.0f, PropertyList());
    // 4 is the phase that means done. The base class returns it even for a zero step and a length
    // of 1 s, so a kind that lasts longer has to bring its own update.
    EXPECT_EQ(transition.update(0.0f), 4u);
}

TEST_F(TransitionTest, FontNameWithoutTextDrawsNoText)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_fontName, Property("outlined"));
    Orvel::Transition_Fade fade;
    fade.setup(0.5f, properties);
    EXPECT_EQ(fade.mFont, nullptr);
}

// Phase and alpha of a fade of 0.5 s with a pause of 0.125 s, one row per frame of kStep.
TEST_F(TransitionTest, FadeAlphaRisesHoldsAndFalls)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_pauseLength, Property(0.125f));
    properties.setValueForKey(Transition::tk_color, Property(Orvel::Color(255, 0, 0, 255)));
    Orvel::Transition_Fade fade;
    fade.setup(0.5f, properties);
    EXPECT_EQ(fade.mCurrentColor.a, 0);

    struct Frame
    {
        unsigned int phase;
        int alpha;
    };
    // Half the length is 0.25 s, or four steps, and each adds 255 / 4 = 63.75, cut to 63 on the
    // first row. The falling values are 255 minus the rising ones: 255 - 63 = 192. The pause runs
    // from 0.25 to 0.375 s, so the alpha first drops on frame 7, and 0.5 + 0.125 = 0.625 s is
    // reached on frame 10.
    const Frame expected[] = {
        {1, 63},  {1, 127}, {1, 191}, // covering, linear in time
        {1, 255},                     // the middle: covered, still phase 1
        {2, 255},                     // the next frame announces the covered state
        {3, 255},                     // the pause
        {3, 192}, {3, 128}, {3, 64},  // uncovering
        {4, 0},   {4, 0},             // done from L + P on
    };
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(fade.update(kStep), expected[i].phase);
        EXPECT_EQ(fade.mCurrentColor.a, expected[i].alpha);
        // The fade covers with black whatever "color" says.
        EXPECT_EQ(fade.mCurrentColor.r, 0);
    }
}

TEST_F(TransitionTest, FadeTimingWithTheMiddleOnAnUnevenFrame)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_pauseLength, Property(0.1f));
    Orvel::Transition_Fade fade;
    fade.setup(0.5f, properties);
    // The step passes the middle at 0.25 s by 0.01. The cover is already opaque, yet this call
    // still returns 1, so phase 2 gets a frame of its own on the next call.
    EXPECT_EQ(fade.update(0.26f), 1u);
    EXPECT_EQ(fade.mCurrentColor.a, 255);
    EXPECT_EQ(fade.update(0.01f), 2u);
    EXPECT_EQ(fade.update(0.05f), 3u); // 0.32: inside the pause, still opaque
    EXPECT_EQ(fade.mCurrentColor.a, 255);
    // The pause ends at 0.25 + 0.1 = 0.35 s and the fade at 0.6 s. This one step jumps over the
    // whole uncovering and must still land on alpha 0, not on a value left over from the pause.
    EXPECT_EQ(fade.update(0.29f), 4u); // 0.61
    EXPECT_EQ(fade.mCurrentColor.a, 0);
}

struct WipeCase
{
    // The name also becomes the suffix of the generated test, so it has to be unique among the
    // cases and made of characters gtest accepts there.
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    // Fractions may lie outside 0 to 1, which places the wipe off the screen: 1.5 of a height of
    // 480 is 720.
    Vector2 start; // fractions of the screen
    Vector2 end;
};

// gtest finds this function by argument-dependent lookup and prints the case name with it instead
// of the raw bytes. It has to stay in the namespace of WipeCase.
void PrintTo(const WipeCase& wipeCase, std::ostream* out)
{
    *out << wipeCase.name;
}

// TransitionTest already brings in ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class WipeTest : public TransitionTest, public ::testing::WithParamInterface<WipeCase>
{
};

TEST_P(WipeTest, DirectionKeysSetTheEnds)
{
    const WipeCase& wipeCase = GetParam();
    PropertyList properties;
    for (const auto& [key, value] : wipeCase.keys)
        properties.setValueForKey(key, Property(value));
    Orvel::Transition_Wipe wipe;
    wipe.setup(1.0f, properties);
    EXPECT_FLOAT_EQ(wipe.mCurrentPos.x, wipeCase.start.x * 320.0f);
    EXPECT_FLOAT_EQ(wipe.mCurrentPos.y, wipeCase.start.y * 480.0f);

    unsigned int phase = 0;
    int frames = 0;
    // At a length of 1 s the wipe needs 16 steps. The limit of 100 only keeps a wipe that never
    // returns 4 from hanging the run.
    while (phase != 4 && frames++ < 100)
    {
        phase = wipe.update(kStep);
        // Phase 1 with the middle reached is the frame just before phase 2 is announced. At that
        // point the wipe must sit exactly on the centre of the screen, whichever side it came
        // from.
        if (phase == 1 && wipe.mReachedMiddle)
        {
            EXPECT_FLOAT_EQ(wipe.mCurrentPos.x, 160.0f);
            EXPECT_FLOAT_EQ(wipe.mCurrentPos.y, 240.0f);
        }
    }
    EXPECT_FLOAT_EQ(wipe.mCurrentPos.x, wipeCase.end.x * 320.0f);
    EXPECT_FLOAT_EQ(wipe.mCurrentPos.y, wipeCase.end.y * 480.0f);
}

// RightThenBottom shows the two keys working separately: it starts at (480, 240), crosses the
// centre and ends at (160, 720). With wipeDirection alone, the wipe from below ends at -240, while
// with no key at all it runs on to -720. The value 7 names no direction, so that case expects the
// same ends as NoKey.
INSTANTIATE_TEST_SUITE_P(
    Cases, WipeTest,
    ::testing::Values(
        WipeCase{"NoKey", {}, {0.5f, 1.5f}, {0.5f, -1.5f}},
        WipeCase{"FromBelow", {{"wipeDirection", 2}}, {0.5f, 1.5f}, {0.5f, -0.5f}},
        WipeCase{"RightThenBottom", {{"wipeDirection", 0}, {"wipeDirectionOut", 3}}, {1.5f, 0.5f}, {0.5f, 1.5f}},
        WipeCase{"OutOfRangeChangesNothing", {{"wipeDirection", 7}}, {0.5f, 1.5f}, {0.5f, -1.5f}}),
    [](const ::testing::TestParamInfo<WipeCase>& info) { return std::string(info.param.name); });

TEST_F(TransitionTest, BlockGridSetsEveryBlockAtTheMiddleAndClearsThemAfter)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_blockDimensions, Property(Vector2(4.0f, 2.0f)));
    Orvel::Transition_Block block;
    block.setup(1.0f, properties);
    // Four columns by two rows make 8 blocks, and the screen divided by the grid gives 320 / 4 =
    // 80 by 480 / 2 = 240.
    EXPECT_EQ(block.mBlockCount, 8);
    EXPECT_FLOAT_EQ(block.mBlockSize.x, 80.0f);
    EXPECT_FLOAT_EQ(block.mBlockSize.y, 240.0f);

    EXPECT_EQ(block.update(0.25f), 1u); // half of the first half: 4 blocks
    // Only the number of set blocks is checked, so the test holds whatever order they are picked
    // in.
    EXPECT_EQ(std::count(block.mBlocks.begin(), block.mBlocks.end(), true), 4);
    EXPECT_EQ(block.update(0.25f), 1u);
    EXPECT_EQ(std::count(block.mBlocks.begin(), block.mBlocks.end(), true), 8);
    // No time passes here, yet the phase moves on: reaching the middle and announcing it take two
    // calls. The second half then clears blocks at the rate the first half set them, with 4 left
    // at 0.75 s and none at 1 s.
    EXPECT_EQ(block.update(0.0f), 2u);
    EXPECT_EQ(block.update(0.25f), 3u);
    EXPECT_EQ(std::count(block.mBlocks.begin(), block.mBlocks.end(), true), 4);
    EXPECT_EQ(block.update(0.25f), 4u);
    EXPECT_EQ(std::count(block.mBlocks.begin(), block.mBlocks.end(), true), 0);
}

TEST_F(TransitionTest, BlockGridWithoutCellsStillRunsThroughItsPhases)
{
    // No cells, a negative side, and a side no grid has (a bad property, logged).
    for (Vector2 grid : {Vector2(0.0f, 5.0f), Vector2(-3.0f, 5.0f), Vector2(1e20f, 5.0f), Vector2(70000.0f, 70000.0f)})
    {
        // Each bad grid must end up with no blocks at all. In the last one each side alone fits an
        // int, but 70000 * 70000 is 4,900,000,000, more than a 32-bit count can hold.
        PropertyList properties;
        properties.setValueForKey(Transition::tk_blockDimensions, Property(grid));
        Orvel::Transition_Block block;
        block.setup(1.0f, properties);
        EXPECT_EQ(block.mBlockCount, 0);
        std::vector<unsigned int> phases;
        for (float dt : {0.25f, 0.25f, 0.0f, 0.25f, 0.25f})
            phases.push_back(block.update(dt));
        // These are the same steps and phases as for the grid with 8 blocks. The phases depend on
        // time alone, so a screen change behind an empty grid still goes through.
        EXPECT_EQ(phases, (std::vector<unsigned int>{1, 1, 2, 3, 4}));
    }
}

TEST_F(TransitionTest, IrisStepsAtMostAThirtiethOfASecondAndNeverBackwards)
{
    Orvel::Transition_Iris iris;
    iris.setup(1.0f, PropertyList());
    iris.update(0.1f);
    // The step of 0.1 s is cut to 1/30 s. The zero step and the negative one that follow leave the
    // elapsed time as it is.
    EXPECT_FLOAT_EQ(iris.mElapsed, 1.0f / 30.0f);
    iris.update(0.0f);
    iris.update(-0.5f);
    EXPECT_FLOAT_EQ(iris.mElapsed, 1.0f / 30.0f);
    // A sixtieth of the first half closes the blades by that fraction of the maximum angle.
    EXPECT_NEAR(iris.mAngle, 90.0f / 15.0f, 1e-4f);
    // The first half lasts 0.5 s, so a step of 1/30 s is 1/15 of it. The angle is then 90 / 15 = 6
    // degrees, and the scale has dropped from 1.8 by 0.8 / 15 to about 1.747.
    EXPECT_NEAR(iris.mScale, 1.8f - 0.8f / 15.0f, 1e-5f);
}

TEST_F(TransitionTest, IrisBladesAreAnchoredEvenlyAtHalfTheScreenDiagonal)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_irisBladeCount, Property(4));
    Orvel::Transition_Iris iris;
    iris.setup(1.0f, properties);
    // The loop below indexes four blades, so a wrong count has to stop the test here.
    ASSERT_EQ(iris.mBlades.size(), 4u);
    // Half the diagonal is sqrt(25600 + 57600), about 288.4. Every anchor lies on the circle of
    // that radius around the centre (160, 240), which passes through the corners of the screen.
    const float radius = std::sqrt(160.0f * 160.0f + 240.0f * 240.0f);
    const float expectedAngles[] = {0.0f, 90.0f, 180.0f, -90.0f};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& blade = iris.mBlades[i];
        EXPECT_NEAR(std::hypot(blade.anchor.x - 160.0f, blade.anchor.y - 240.0f), radius, 1e-3f);
        const float degrees = blade.angle * 180.0f / 3.1415927f;
        // Angles that differ by a full turn are the same direction. The remainder folds the
        // difference into -180 to 180, so a blade at 270 degrees matches the expected -90.
        EXPECT_NEAR(std::remainder(degrees - expectedAngles[i], 360.0f), 0.0f, 1e-3f) << "blade " << i;
    }
    properties.setValueForKey(Transition::tk_irisBladeCount, Property(2000000000));
    Orvel::Transition_Iris huge;
    huge.setup(1.0f, properties);
    // The count comes from a property, so it is capped at 256 and a huge value cannot ask for two
    // billion blades.
    EXPECT_EQ(huge.mBlades.size(), 256u);

    EXPECT_EQ(Orvel::Transition_Iris::bladeGrey(0).r, 128);
    EXPECT_EQ(Orvel::Transition_Iris::bladeGrey(1).r, 144);
    EXPECT_EQ(Orvel::Transition_Iris::bladeGrey(7).r, 240);
    // The grey rises by 16 per blade from 128. Blade 8 would be 128 + 128 = 256, which is 0 in a
    // byte, so blade 7 with 240 is the lightest in this run.
    EXPECT_EQ(Orvel::Transition_Iris::bladeGrey(8).r, 0);
}

// ---------------------------------------------------------------------------------------------------
// The screen manager behind a transition.

class CommitWithTransitionTest : public TransitionTest, public ScreenTests::ScreenManagerFixture
{
};

TEST_F(CommitWithTransitionTest, FadeWithPauseAppliesTheQueueAfterPhaseTwo)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    // Empties the journal, so that what is taken later holds only what the screens hear from here
    // on.
    take();

    ScreenManager::pushScreen(2);
    PropertyList properties;
    properties.setValueForKey(Transition::tk_pauseLength, Property(0.125f));
    ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE, 0.5f, properties);
    EXPECT_TRUE(ScreenManager::isTransitioning());
    // Only screen 1 hears phase 0, because the push of screen 2 is still queued and that screen is
    // not on the stack yet.
    EXPECT_EQ(take(), (Journal{"1:phase0"}));

    // What the screens hear, by update number.
    std::map<int, Journal> heard;
    for (int frame = 1; frame <= 12; ++frame)
    {
        ScreenManager::update(kStep);
        for (const std::string& entry : take())
        {
            // The map gets an entry only for frames in which something was kept. Comparing whole
            // maps therefore also proves that the other frames were silent.
            if (entry.find("phase") != std::string::npos || entry.find("enter") != std::string::npos)
                heard[frame].push_back(entry);
        }
    }
    // With a step of 0.0625 s the middle at 0.25 s falls on update 4. From update 6 on both
    // screens are on the stack, and the top one is told first.
    const std::map<int, Journal> expected = {
        {1, {"1:phase1"}},
        {5, {"1:phase2"}},                        // the frame after the middle
        {6, {"2:enter", "2:phase3", "1:phase3"}}, // the queue is applied at the start of the next frame
        {10, {"2:phase4", "1:phase4"}},           // L + P = 0.625 s
    };
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // The phase keeps its last value after the transition has gone, so isTransitioning is the call
    // that tells whether one is running.
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, 4u);
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, 2u);
}

TEST_F(CommitWithTransitionTest, TouchesAreDroppedWhileATransitionRuns)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    ScreenManager::commitScreenChanges(std::vector<unsigned int>{Orvel::TransitionLoader::TRANSITION_WIPE}, 0.5f,
                                       PropertyList());
    // Discards what the commit itself wrote to the journal. No update has run since, so touches
    // are dropped from the commit on and not only from the first frame.
    take();
    ScreenManager::touchDown(0, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(take().empty());
}

TEST_F(CommitWithTransitionTest, OnlyTransitionsThatExistAreSetUp)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    ScreenManager::commitScreenChanges(std::vector<unsigned int>{99, Orvel::TransitionLoader::TRANSITION_BLOCK}, 1.0f,
                                       PropertyList());
    ASSERT_EQ(ScreenManager::mTransitions.size(), 1u);
    // The length is set by setup, so finding 1 here shows that the block transition was set up
    // although the id before it built nothing.
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions.front()->mLength, 1.0f);
}

TEST_F(CommitWithTransitionTest, AHoldingTopScreenStopsTheTransitionUntilReady)
{
    registerFactory();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    ScreenManager::peekTop()->mHoldTransition = true;
    ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE, 0.5f, PropertyList());
    ScreenManager::update(kStep);
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions.front()->mElapsed, 0.0f);
    ScreenManager::peekTop()->mReadyForTransition = true;
    ScreenManager::update(kStep);
    // Exactly one step has passed. The time spent waiting for the screen is not made up
    // afterwards, so the transition plays in full.
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions.front()->mElapsed, kStep);
}

} // namespace

namespace
{

TEST_F(TransitionTest, TextOverlayDefaultsWithFontNameAndTextOnly)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_fontName, Property("nofont"));
    properties.setValueForKey(Transition::tk_fontText, Property("LOADING"));
    Orvel::Transition_Fade fade;
    fade.setup(0.5f, properties);
    EXPECT_EQ(fade.mFont, nullptr); // an unknown font: no text is drawn
    EXPECT_EQ(fade.mFontText, "LOADING");
    // Without a position key the text goes to the centre of the screen, half of 320 by 480.
    EXPECT_FLOAT_EQ(fade.mFontPosition.x, 160.0f);
    EXPECT_FLOAT_EQ(fade.mFontPosition.y, 240.0f);
    EXPECT_FLOAT_EQ(fade.mFontScale, 1.0f);
    EXPECT_EQ(fade.mFontJustification, 0);
    EXPECT_EQ(fade.mFontColor.r, 255);
    EXPECT_EQ(fade.mFontColor.a, 255);
    EXPECT_EQ(fade.mFontStartColor.a, 0);
    EXPECT_EQ(fade.mFontDrawColor.a, 0);
    fade.update(0.125f);
    // The text colour starts at alpha 0 and moves towards its own alpha of 255. Half of the 0.25 s
    // cover gives 127, the same value as the cover.
    EXPECT_EQ(fade.mFontDrawColor.a, 127); // the fade brings the text in with the cover
}

TEST_F(TransitionTest, TextOverlayKeys)
{
    struct Case
    {
        const char* justification;
        int expected;
    };
    // The words come in different letter cases on purpose: matching ignores case. "Centre" gives
    // 0, which is also the value when the key is left out.
    for (const Case& c : {Case{"LEFT", 2}, Case{"right", 1}, Case{"Centre", 0}})
    {
        PropertyList properties;
        properties.setValueForKey(Transition::tk_fontName, Property("nofont"));
        properties.setValueForKey(Transition::tk_fontText, Property("text"));
        properties.setValueForKey(Transition::tk_fontJustification, Property(c.justification));
        properties.setValueForKey(Transition::tk_fontPos, Property(Vector2(0.5f, 0.8f)));
        properties.setValueForKey(Transition::tk_fontScale, Property(0.5f));
        properties.setValueForKey(Transition::tk_fontColor, Property(Orvel::Color(10, 20, 30, 40)));
        Orvel::Transition_Iris iris;
        iris.setup(1.0f, properties);
        EXPECT_EQ(iris.mFontJustification, c.expected) << c.justification;
        // The position key holds fractions of the screen, so 0.8 of 480 is 384.
        EXPECT_FLOAT_EQ(iris.mFontPosition.y, 384.0f);
        EXPECT_FLOAT_EQ(iris.mFontScale, 0.5f);
        EXPECT_EQ(iris.mFontColor.b, 30);
    }
}

} // namespace

namespace
{

TEST_F(TransitionTest, BlocksSurviveTimeRunningBackwardsOverTheMiddle)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_blockDimensions, Property(Vector2(4.0f, 2.0f)));
    Orvel::Transition_Block block;
    block.setup(1.0f, properties);
    block.update(0.5f);
    block.update(0.0f);                  // phase 2: the second half starts with every block set
    // The elapsed time falls from 0.5 to 0.25 s, where a forward run would have 4 blocks set. The
    // first half only sets blocks and never clears them, so all 8 stay set. The iris, by contrast,
    // ignores a negative step.
    EXPECT_EQ(block.update(-0.25f), 1u); // back in the first half: nothing left to set
    EXPECT_EQ(std::count(block.mBlocks.begin(), block.mBlocks.end(), true), 8);
}

} // namespace
