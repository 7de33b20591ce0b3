// The cut-scene and hand-over screens through the screen flow: the puppet show screen ending when
// its show cannot load, the comic strip's panels and taps, the video screen with a movie
// that cannot play, the game transition's frames and release, the gadget transition's phases, and the
// performance test's choice of graphics level from frame times given as the screen manager's dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Animation/MemoryFileHandler.h"
#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "Data/PlayerDatabase.h"
#include "Movie/MoviePlayer.h"
#include "Results/ResultsTestSupport.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Play/PerformanceProbe.h"
#include "Screens/Story/Screen_ComicStrip.h"
#include "Screens/Play/Screen_GameTransition.h"
#include "Screens/Play/Screen_PerformanceTest.h"
#include "Screens/Story/Screen_PuppetShow.h"
#include "Screens/Story/Screen_Video.h"
#include "Screens/Packs/Screen_ZuzozEver.h"
#include "Transitions/Transition_Gadget.h"
#include "Utilities/PlatformManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_FingerCatcher.h"
#include "Widgets/Widget_Label.h"

namespace
{

using Orvel::ScreenManager;

// Registers the screen factory on top of the results fixture, so a test can open a screen by its
// id. The recorder and the in-memory files live as long as the test, which lets a test check which
// messages went out and hand a screen file contents of its choice.
class CutsceneScreensTest : public ResultsTest::ResultsFixture
{
protected:
    void SetUp() override
    {
        ResultsTest::ResultsFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the loader is registered on a half-built fixture.
        if (HasFatalFailure())
            return;
        mLoader.registerWithScreenManager();
    }

    // Queues the push, commits it and runs one frame with no time in it, so the screen has already
    // had its first update when the caller gets it. The result is null when the screen is not on
    // the stack or is of another class, which is why callers assert on it before use.
    template <class Screen>
    Screen* open(unsigned int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        ScreenManager::pushScreen(id, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen*>(ScreenManager::getScreenWithName(id));
    }
    // Steps the manager until the summed time reaches the given seconds. A quarter-second step
    // adds up exactly, so run(1.0f, 0.25f) is four frames; steps such as 1/60 are rounded and the
    // sum may need one frame more, so tests that depend on an exact frame call update themselves.
    static void run(float seconds, float step = 1.0f / 60.0f)
    {
        for (float t = 0.0f; t < seconds; t += step)
            ScreenManager::update(step);
    }

    Dadez::ScreenLoader mLoader;
    FlowTest::MessageRecorder mRecorder;
    TestSupport::MemoryFileHandler mFiles;
};

TEST_F(CutsceneScreensTest, EveryCutsceneScreenIsBuiltByItsId)
{
    for (unsigned int id : {Dadez::SCREEN_PUPPET_SHOW, Dadez::SCREEN_COMIC_STRIP, Dadez::SCREEN_VIDEO,
                            Dadez::SCREEN_GAME_TRANSITION, Dadez::SCREEN_ZUZOZ_EVER, Dadez::SCREEN_PERFORMANCE_TEST})
        EXPECT_EQ(Dadez::ScreenLoader::builtScreens().count(id), 1u) << id;
}

TEST_F(CutsceneScreensTest, APuppetShowThatCannotLoadEndsItsScreenAndReleasesTheTransition)
{
    // Of the three shows, one path is never added, one file is added with contents that cannot be
    // used, and one names curve files that are never added. The last is the case given the load
    // timeout.
    mFiles.addFile("/Test/broken.ps", "<PuppetShow><Elements><Element type=\"sprite\"/></Elements></PuppetShow>");
    mFiles.addFile("/Test/never.ps",
                   "<PuppetShow><Scene><Camera isMainCamera=\"1\" height=\"10\"/>"
                   "<CameraCurves pos_x=\"/none.x\" pos_y=\"/none.y\" height=\"/none.h\"/>"
                   "</Scene></PuppetShow>");
    struct Case
    {
        const char* file;
        // The time budget within which the screen has to finish, not the time it has to take.
        float seconds;
    };
    for (const Case& c : {Case{"/Test/missing.ps", 0.1f}, Case{"/Test/broken.ps", 0.1f},
                          Case{"/Test/never.ps", Dadez::Screen_PuppetShow::kLoadTimeout + 0.5f}})
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("PuppetShowFile", c.file);
        auto* screen = open<Dadez::Screen_PuppetShow>(Dadez::SCREEN_PUPPET_SHOW, properties);
        ASSERT_NE(screen, nullptr);
        // With a budget of 0.1 the loop runs a single quarter-second frame, so a missing or broken
        // show has to end in the opening frame or the one after it. The third case gets the load
        // timeout and half a second more.
        for (float t = 0.0f; t < c.seconds && !screen->isFinished(); t += 0.25f)
            ScreenManager::update(0.25f);
        EXPECT_TRUE(screen->isFinished()) << c.file;
        // Finishing is not enough: the flag must also be raised when no show ever came up, or a
        // transition waiting for this screen would not be let go.
        EXPECT_TRUE(screen->mReadyForTransition) << c.file;
        EXPECT_TRUE(ScreenManager::isScreenInQueue(Dadez::SCREEN_WORLD_SELECT_V2)) << c.file;
        // Each case starts from a reset manager, so that a world select queued by one show does
        // not count for the next. The loader has to be registered again after a reset.
        ScreenManager::reset();
        mLoader.registerWithScreenManager();
    }
}

TEST_F(CutsceneScreensTest, ThePuppetShowPlaysItsShowAndFadesItsTitle)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("PuppetShowFile", "/Dadez/PuppetShows/intro_01.ps");
    properties.setValueForKey("TitleText", "Dry days");
    auto* screen = open<Dadez::Screen_PuppetShow>(Dadez::SCREEN_PUPPET_SHOW, properties);
    ASSERT_NE(screen, nullptr);
    // The frames carry no time, so loading does not use up any of the show and the times below
    // count from its start. Sixty frames is only a cap that turns a show which never loads into a
    // failed assertion.
    for (int i = 0; i < 60 && !screen->getShow().isLoaded(); ++i)
        ScreenManager::update(0.0f); // one section of the file per frame
    ASSERT_TRUE(screen->getShow().isLoaded());
    EXPECT_FALSE(screen->getShow().hasFailed());
    const auto* title = dynamic_cast<const Orvel::Widget_Label*>(screen->mWidgetMgr->getWidget(2));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Dry days");
    // Four quarter-second frames bring the show to one second, where the title is still fully
    // white; the eight frames after that bring it to three, where the title is hidden but the show
    // goes on.
    run(1.0f, 0.25f);
    EXPECT_EQ(title->mTextColor, Orvel::Color::White);
    run(2.0f, 0.25f);
    EXPECT_FALSE(title->isVisible()) << "gone by three seconds";
    EXPECT_FALSE(screen->isFinished());
    // Up to seven seconds on top of the three already played gives ten, enough for a show of nine
    // with a second to spare.
    for (float t = 0.0f; t < 7.0f && !screen->isFinished(); t += 0.25f)
        ScreenManager::update(0.25f);
    EXPECT_TRUE(screen->isFinished()) << "the show's nine seconds are over";
}

TEST_F(CutsceneScreensTest, TheComicStripHasItsEightPanelsAndEndsOnce)
{
    auto* screen = open<Dadez::Screen_ComicStrip>(Dadez::SCREEN_COMIC_STRIP);
    ASSERT_NE(screen, nullptr);
    const Orvel::ComicStrip& strip = screen->getStrip();
    ASSERT_EQ(strip.mPanelCount, 8);
    EXPECT_EQ(strip.getPanelOnShow(), 0) << "started in the constructor";
    // Panel 0 is a picture of 320 by 960 seen through a window of 320 by 480. From y 240 to y -240
    // the window travels 480, its own height, which is the whole slack the picture leaves.
    EXPECT_EQ(strip.mPanelSizes[0], Orvel::Vector2(320.0f, 960.0f));
    EXPECT_EQ(strip.mStartRects[0], Orvel::Rect(0.0f, 240.0f, 320.0f, 480.0f));
    EXPECT_EQ(strip.mEndRects[0], Orvel::Rect(0.0f, -240.0f, 320.0f, 480.0f));
    EXPECT_EQ(strip.mTransitionIds[1], 0);
    EXPECT_EQ(strip.mCameraShakes[4], 2);
    // Equal start and end rectangles mean that panel 5 stands still while it is shown.
    EXPECT_EQ(strip.mStartRects[5], strip.mEndRects[5]);
    EXPECT_EQ(strip.mPanelTextures[5], strip.mPanelTextures[7]) << "the last three panels frame one picture";
    // The times add up to 25 seconds for the eight panels, before any time spent in transitions
    // between them.
    const std::vector<float> durations = {5, 4, 3, 2, 3, 2, 2, 4};
    EXPECT_EQ(strip.mDurations, durations);

    // The taps below reach the strip through this widget, so its presence is checked first;
    // otherwise a missing catcher would only show as a strip that does not react.
    Orvel::Widget_FingerCatcher* catcher = dynamic_cast<Orvel::Widget_FingerCatcher*>(screen->mWidgetMgr->getWidget(0));
    ASSERT_NE(catcher, nullptr);
    // Taps go through the finger catcher until the strip ends (the level select may replace the
    // screen, so it is looked up again each time).
    auto live = []
    { return dynamic_cast<Dadez::Screen_ComicStrip*>(ScreenManager::getScreenWithName(Dadez::SCREEN_COMIC_STRIP)); };
    bool ended = false;
    // A round is a tap of 0.1 seconds and a pause of about 0.5, so 400 rounds allow some 240
    // seconds, far beyond the strip's 25. The round number serves as the touch id, which makes
    // every tap a new finger.
    for (int i = 0; i < 400 && !ended; ++i)
    {
        ScreenManager::touchDown(i, Orvel::Vector2(0.5f, 0.5f));
        run(0.1f, 0.05f);
        ScreenManager::touchUp(i, Orvel::Vector2(0.5f, 0.5f));
        run(0.5f, 0.05f);
        // A screen that is gone counts as ended, and the null test comes first so that hasEnded is
        // only asked of a living screen. The pointer from the opening must not be used once the
        // loop has begun, since the screen may have been replaced.
        ended = live() == nullptr || live()->hasEnded();
    }
    EXPECT_TRUE(ended) << "a tap during a panel transition, or the last panel, ends the strip";
}

// Two kinds of failure are told apart. A file that is missing or empty makes play return false and
// sends no message; a file that can be read makes play return true, and the decoder's failure
// comes later as the finished message from update.
TEST_F(CutsceneScreensTest, AMovieThatCannotBeReadOrDecodedEndsAtOnce)
{
    mFiles.addFile("/Test/broken.mp4", "not really a movie");
    mFiles.addFile("/Test/empty.mp4", "");
    Dadez::MoviePlayer movie;
    for (const char* path : {"/Test/missing.mp4", "/Test/empty.mp4"})
    {
        EXPECT_FALSE(movie.play(path)) << path << " ends at once";
        EXPECT_FALSE(movie.hasMovie());
    }
    // This check has to stand before the broken movie is played, because that one does send the
    // message.
    EXPECT_EQ(mRecorder.find(Dadez::MID_NotifyMovieFinished), nullptr) << "the caller reports those";
    ASSERT_TRUE(movie.play("/Test/broken.mp4")) << "read; its decoder finds out";
    // Waiting here takes the decoder's speed out of the test: its failure is known before the
    // single update that has to report it.
    movie.waitForDecoder();
    movie.update(1.0f / 60.0f);
    EXPECT_NE(mRecorder.find(Dadez::MID_NotifyMovieFinished), nullptr) << "the end is reported on the next frame";
    EXPECT_FALSE(movie.hasMovie());
    EXPECT_FALSE(movie.isShown());
}

// The shell answering a movie that cannot play inside the request (as this machine's does).
class InstantMovieEnd : public Orvel::MessageReceiver
{
public:
    InstantMovieEnd()
        : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    {
    }
    bool messageRx(const Orvel::Message& message) override
    {
        // The finished message sent below is in the same category and may come back to this
        // receiver. Its id is a different one, so it stops here and the answer does not set off
        // another.
        if (message.getID() != Dadez::MID_RequestPlayMovie)
            return false;
        Orvel::Message finished(Orvel::kMessageCategoryGame, Dadez::MID_NotifyMovieFinished);
        // Sent from within the handling of the request, so the video screen hears of the end
        // before its own request call has returned.
        Orvel::BroadcastManager::getInstancePtr()->messageTx(finished);
        return false;
    }
};

TEST_F(CutsceneScreensTest, AMovieThatEndsInsideTheRequestStillMovesTheVideoScreenOn)
{
    // Has to exist before the screen is opened, so that it is already listening when the movie is
    // requested.
    InstantMovieEnd shell;
    Orvel::PropertyList properties;
    properties.setValueForKey("MovieURL", "/Dadez/Movies/none.mp4");
    properties.setValueForKey("PackIndex", 2);
    properties.setValueForKey("Intro", 1);
    auto* screen = open<Dadez::Screen_Video>(Dadez::SCREEN_VIDEO, properties);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getAnalyticsLevel(), 0);
    run(0.1f);
    EXPECT_TRUE(screen->hasMovedOn());
    EXPECT_TRUE(ScreenManager::isScreenInQueue(Dadez::SCREEN_WORLD_SELECT_V2));
    const Orvel::Message* shrink = mRecorder.find(Dadez::MID_RequestShrinkView);
    ASSERT_NE(shrink, nullptr);
    EXPECT_FLOAT_EQ(shrink->mProperties["ShrinkHeight"].asFloat(), 1.0f);
}

// Runs the screen once without and once with the request to unload the characters. Opening it
// counts frame 1, the next two updates count 2 and 3, and the release belongs to frame 3; without
// the property the same frames pass with no release.
TEST_F(CutsceneScreensTest, TheGameTransitionDrawsThreeFramesReleasesOnceAndHasAnExit)
{
    for (const bool unload : {false, true})
    {
        // Messages from before this pass are dropped, so that an unload notice found below belongs
        // to it.
        mRecorder.mReceived.clear();
        Orvel::PropertyList properties;
        if (unload)
            properties.setValueForKey("UnloadCharacters", 1);
        auto* screen = open<Dadez::Screen_GameTransition>(Dadez::SCREEN_GAME_TRANSITION, properties);
        ASSERT_NE(screen, nullptr);
        // Pressed at frame 1, this must leave the screen in place; the same key is pressed again
        // after the third frame and then has to lead to the main menu.
        screen->backKeyPressed();
        EXPECT_FALSE(screen->hasLeft()) << "no way out before the hand-over";
        EXPECT_EQ(screen->getFrameCount(), 1);
        ScreenManager::update(1.0f / 60.0f);
        EXPECT_FALSE(screen->hasReleased());
        ScreenManager::update(1.0f / 60.0f);
        EXPECT_EQ(screen->hasReleased(), unload) << "released in the third counted frame";
        // Further frames pass to show that the count stays at 3 and does not run on with each
        // update.
        run(5.0f / 60.0f);
        EXPECT_EQ(mRecorder.find(Dadez::MID_NotifyResourcesUnloaded) != nullptr, unload);
        EXPECT_EQ(screen->getFrameCount(), 3);
        screen->backKeyPressed();
        EXPECT_TRUE(screen->hasLeft());
        EXPECT_TRUE(ScreenManager::isScreenInQueue(Dadez::SCREEN_MAIN_MENU_V2));
        ScreenManager::reset();
        mLoader.registerWithScreenManager();
    }
}

TEST(GadgetTransition, PhasesAndStillPieces)
{
    // No fixture sets up a screen here, so the size that the pieces are laid out against is set by
    // hand. The expected positions 24, 240 and 456 all depend on the height of 480.
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    Dadez::CustomTransitionLoader::init();
    // The second call is deliberate: setting up twice must leave id 6 making the gadget and the
    // lower ids untouched.
    Dadez::CustomTransitionLoader::init();
    std::unique_ptr<Orvel::Transition> made(Orvel::TransitionLoader::createTransition(6));
    ASSERT_NE(dynamic_cast<Dadez::Transition_Gadget*>(made.get()), nullptr);
    std::unique_ptr<Orvel::Transition> fade(Orvel::TransitionLoader::createTransition(1));
    EXPECT_EQ(dynamic_cast<Dadez::Transition_Gadget*>(fade.get()), nullptr) << "ids 0 to 5 stay the engine's";
    Dadez::CustomTransitionLoader loader;
    Orvel::TransitionLoader::TransitionLoaderParameters other;
    other.transitionId = 7;
    loader.transitionFromName(&other);
    // An id that the loader does not know leaves the result null.
    EXPECT_EQ(other.transition, nullptr);

    Dadez::Transition_Gadget gadget;
    Orvel::PropertyList properties;
    properties.setValueForKey(Orvel::Transition::tk_pauseLength, 0.1f);
    gadget.setup(1.0f, properties);
    std::vector<unsigned int> phases;
    // The step is a power of two, so the sum is exact. Phase 1 lasts through 0.4375, the update
    // that lands on 0.5, half the length, gives 2, and phase 3 runs from 0.5625 to 1.0625. The
    // next update, at 1.125, is past length and pause together, 1.1, and gives 4.
    for (int i = 0; i < 24; ++i)
        phases.push_back(gadget.update(0.0625f)); // 0.0625 .. 1.5 s
    const std::vector<unsigned int> expected = {1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(phases, expected);
    const auto pieces = gadget.getPieces();
    ASSERT_EQ(pieces.size(), 11u);
    // The rows rest 24 from the top and 24 from the bottom: 480 - 24 is 456.
    for (const auto* piece : pieces)
        EXPECT_FLOAT_EQ(piece->centre.y, piece->isUpper ? 24.0f : 456.0f) << "without Open nothing moves";
    EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [](const auto* piece) { return piece->size.x < 0.0f; }), 2)
        << "the right plates are mirrored";

    Dadez::Transition_Gadget opening;
    Orvel::PropertyList open;
    open.setValueForKey("Open", 1);
    opening.setup(1.0f, open);
    ASSERT_TRUE(opening.isOpen());
    // A quarter of the way through the opening, each upper piece must still lie above the middle
    // line at 240 and each lower one on or below it.
    opening.update(0.25f);
    for (const auto* piece : opening.getPieces())
        EXPECT_EQ(piece->centre.y < 240.0f, piece->isUpper) << "the rows part from the middle";
}

// The cases pin the limits from both sides: 30 frames a second keeps a tier and 20 does not, while
// 40 earns the higher target frame rate and 30 does not. When no tier is good enough the level is
// 0 and no target is chosen.
TEST(PerformanceProbe, ChoosesTheGraphicsLevelFromFrameTimes)
{
    struct Case
    {
        const char* name;
        std::vector<float> frameTimePerTier; // the steady frame time at tiers 4, 2, 1
        int graphics;
        bool targetChosen;
        bool target;
    };
    const Case cases[] = {
        {"fast", {1.0f / 60.0f}, 4, true, true},
        {"thirty", {1.0f / 30.0f}, 4, true, false},
        {"forty at tier 2", {1.0f / 20.0f, 1.0f / 40.0f}, 2, true, true},
        {"slow everywhere", {0.1f, 0.1f, 0.1f}, 0, false, false},
        {"fine only at tier 1", {0.1f, 0.1f, 1.0f / 30.0f}, 1, true, false},
    };
    for (const Case& c : cases)
    {
        Dadez::PerformanceProbe probe;
        int passes = 0;
        for (int frame = 0; frame < 100000 && !probe.isFinished(); ++frame)
        {
            // Each lowering moves on to the next frame time, and the last one repeats when the
            // list is short. For "forty at tier 2", 1/20 is fed until the probe lowers from 4 to
            // 2, then 1/40 until it accepts that tier.
            const float dt = c.frameTimePerTier[std::min<size_t>(passes, c.frameTimePerTier.size() - 1)];
            if (probe.frame(dt) == Dadez::PerformanceProbe::Outcome::Lowered)
                ++passes;
        }
        ASSERT_TRUE(probe.isFinished()) << c.name;
        EXPECT_EQ(probe.graphicsLevel(), c.graphics) << c.name;
        EXPECT_EQ(probe.targetFramerateChosen(), c.targetChosen) << c.name;
        EXPECT_EQ(probe.targetFramerate(), c.target) << c.name;
    }
    EXPECT_EQ(Dadez::PerformanceProbe::memoryClassForTier(4), 512);
    EXPECT_EQ(Dadez::PerformanceProbe::memoryClassForTier(2), 128);
    EXPECT_EQ(Dadez::PerformanceProbe::memoryClassForTier(1), 64);
}

TEST(PerformanceProbe, TwoHitchesDoNotLowerTheTierButThreeDo)
{
    for (const int hitches : {2, 3})
    {
        Dadez::PerformanceProbe probe;
        // 32 frames of 1/32 make exactly one second, after which the probe has to be warmed up.
        // The hitches must come after that to be measured at all.
        for (int i = 0; i < 32; ++i)
            probe.frame(1.0f / 32.0f); // warm-up
        ASSERT_TRUE(probe.isWarmedUp());
        int frame = 0;
        Dadez::PerformanceProbe::Outcome outcome = Dadez::PerformanceProbe::Outcome::Measuring;
        // Hitches fall on frames 5 and 15, and on 25 in the second pass. Two are both left out and
        // tier 4 stands; the third is counted and brings the tier down to 2.
        while (outcome == Dadez::PerformanceProbe::Outcome::Measuring)
        {
            // 32 frames a second with one-second hitches; only the two longest frames are left out.
            const bool hitch = frame % 10 == 5 && frame < 10 * hitches;
            outcome = probe.frame(hitch ? 1.0f : 1.0f / 32.0f);
            ++frame;
        }
        EXPECT_EQ(probe.tier(), hitches == 2 ? 4 : 2) << hitches << " hitches";
        EXPECT_FLOAT_EQ(probe.longestFrame(), 1.0f);
        // Both places hold 1.0, so a second hitch as long as the first is kept beside it and not
        // taken for the same one.
        EXPECT_FLOAT_EQ(probe.secondLongestFrame(), 1.0f);
    }
}

TEST_F(CutsceneScreensTest, ThePerformanceTestStoresItsChoiceWithTheScreenClock)
{
    auto* screen = open<Dadez::Screen_PerformanceTest>(Dadez::SCREEN_PERFORMANCE_TEST);
    ASSERT_NE(screen, nullptr);
    screen->backKeyPressed();
    EXPECT_TRUE(screen->wasBackPressed());
    // About 180 frames at 30 a second, a rate that keeps the top tier without earning the higher
    // target, hence the 0 expected for the target below.
    run(6.0f, 1.0f / 30.0f);
    ASSERT_TRUE(screen->getProbe().isFinished());
    EXPECT_TRUE(screen->hasHandedOver());
    // A missing row reads as -1, which cannot be mistaken for a stored 0.
    auto setting = [](const char* name) { return Dadez::PlayerDatabase::settingValue(name).value_or(-1); };
    EXPECT_EQ(setting("Graphics"), screen->getProbe().tier());
    EXPECT_EQ(setting("TargetFramerate"), 0);
    // Neither the back key nor the hand-over takes the screen off the stack.
    EXPECT_EQ(ScreenManager::getScreenWithName(Dadez::SCREEN_PERFORMANCE_TEST), screen);
}

// The measured class updates the setting's row and adds one only when none exists, also where the
// Settings table does not key its names (as a database made by hand or by an older tool may not).
TEST_F(CutsceneScreensTest, ThePerformanceTestUpdatesItsSettingRowsAndNeverDoublesThem)
{
    struct Case
    {
        const char* name;
        const char* table;
        bool rowsPresent;
    };
    const Case cases[] = {
        {"keyed, rows present", "Name TEXT PRIMARY KEY NOT NULL, Value", true},
        {"keyed, no rows", "Name TEXT PRIMARY KEY NOT NULL, Value", false},
        {"not keyed, rows present", "Name TEXT, Value", true},
        {"not keyed, no rows", "Name TEXT, Value", false},
    };
    // Counts the rows of one name. Where the name is no key, nothing in the table itself stops a
    // second row, so only this count can show one.
    const auto count = [](const char* name)
    {
        return Orvel::DatabaseManager::numResults(kDatabaseKey, "Name", "Settings", "Name = ?",
                                                  {Orvel::SQLValue(std::string(name))});
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kDatabaseKey, "DROP TABLE IF EXISTS Settings"));
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kDatabaseKey,
                                                          std::string("CREATE TABLE Settings (") + c.table + ")"));
        // The old value 9 is neither a tier nor the expected target, so a row left as it was fails
        // the value checks below.
        if (c.rowsPresent)
            ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(
                kDatabaseKey, "INSERT INTO Settings (Name, Value) VALUES ('Graphics', 9), ('TargetFramerate', 9)"));
        auto* screen = open<Dadez::Screen_PerformanceTest>(Dadez::SCREEN_PERFORMANCE_TEST);
        ASSERT_NE(screen, nullptr);
        run(6.0f, 1.0f / 30.0f);
        ASSERT_TRUE(screen->getProbe().isFinished());
        EXPECT_EQ(count("Graphics"), 1);
        EXPECT_EQ(count("TargetFramerate"), 1);
        EXPECT_EQ(Dadez::PlayerDatabase::settingValue("Graphics").value_or(-1), screen->getProbe().tier());
        EXPECT_EQ(Dadez::PlayerDatabase::settingValue("TargetFramerate").value_or(-1), 0);
        // Takes the screen down through the normal queue before the next case drops the table.
        // Unlike a reset, this is not followed by a new registration of the loader.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

// The side is settled first: x 100 is left of the middle at 160 and starts at -40, one width
// outside, and x 200 starts at 320 + 40. The start is left even at y 50, where the top is nearer.
// Only a widget exactly in the middle comes vertically, from 480 + 20 in the lower half or from
// -20 in the upper.
TEST(ZuzozEver, WidgetsSlideInFromTheNearestEdge)
{
    const Orvel::Vector2 screen(320.0f, 480.0f);
    const Orvel::Vector2 size(40.0f, 20.0f);
    EXPECT_EQ(Dadez::Screen_ZuzozEver::slideStart({100.0f, 50.0f}, size, screen), Orvel::Vector2(-40.0f, 50.0f));
    EXPECT_EQ(Dadez::Screen_ZuzozEver::slideStart({200.0f, 50.0f}, size, screen), Orvel::Vector2(360.0f, 50.0f));
    EXPECT_EQ(Dadez::Screen_ZuzozEver::slideStart({160.0f, 300.0f}, size, screen), Orvel::Vector2(160.0f, 500.0f));
    EXPECT_EQ(Dadez::Screen_ZuzozEver::slideStart({160.0f, 100.0f}, size, screen), Orvel::Vector2(160.0f, -20.0f));
}

} // namespace
