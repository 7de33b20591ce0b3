// The results screen as the player meets it: the score revealed over time on the built layout, bonus
// stars rated by time, the short-film link of a level of the week, and one headless frame of the
// portal over the level.
#include "ResultsTestSupport.h"

#include <algorithm>

#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "Screens/Results/FloatingPortal.h"
#include "Screens/Results/ResultsLinks.h"
#include "Objects/Star.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace
{

using Dadez::Screen_ResultsPortal;

// Drives Screen_ResultsPortal directly, without a screen stack. A test sets the static
// GameSettings and any database rows, calls enter(), and for story results hands over the figures
// with updateUI() and asks for the reveal with _showScoreUI(). After that only update() moves
// things on, so run() decides how far the reveal has come when widgets are read by number.
// Settings and rows have to be in place before enter(), which is when the tests expect the layout,
// the bonus rating and the film link to be settled.
class ResultsScreenTest : public ResultsTest::ResultsFixture
{
protected:
    // The properties go in first, so that values such as IsBonus and TimeUsed are there when the
    // screen enters.
    void enter(Screen_ResultsPortal& screen, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        screen.loadPropertyList(properties);
        screen.enter();
    }
    // Steps whole frames, so run(screen, 0.2f) is about 12 updates; calls in a row add up to one
    // continuous timeline.
    void run(Screen_ResultsPortal& screen, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            screen.update(1.0f / 60.0f, true);
    }
    // A widget missing from the current layout reads as hidden, so tests that rely on a hidden
    // result first assert the layout or the widget where it matters.
    static bool visible(const Screen_ResultsPortal& screen, int id)
    {
        const Orvel::Widget* widget = screen.mWidgetMgr->getWidget(id);
        return widget != nullptr && widget->isVisible();
    }
    static std::string text(const Screen_ResultsPortal& screen, int id)
    {
        const auto* label = dynamic_cast<const Orvel::Widget_Label*>(screen.mWidgetMgr->getWidget(id));
        return label != nullptr ? label->getText() : std::string("<none>");
    }
    // The total is given separately and is not the sum of the parts: two stars make 200 + 640 + 50
    // = 890, while the tests pass 1090. Seeing 1090 on screen therefore proves that the given
    // total is shown and not worked out again.
    static Orvel::PropertyList results(int stars, int total)
    {
        Orvel::PropertyList list;
        list.setValueForKey("Stars", stars);
        list.setValueForKey("ScoreStars", stars * 100);
        list.setValueForKey("ScoreTime", 640);
        list.setValueForKey("ScoreOverflow", 50);
        list.setValueForKey("ScoreTotal", total);
        list.setValueForKey("OverflowDropCount", 5);
        list.setValueForKey("TimeUsed", 75);
        return list;
    }
};

TEST_F(ResultsScreenTest, TheScoreIsRevealedStepByStepAndOnlyOnce)
{
    Dadez::GameSettings::currentLevelName = "test.png";
    // The row is called 'test' while the current level is "test.png", so the best score of 900 can
    // only turn up in the message if the lookup leaves out the extension. UPDATE adds no row, so
    // the fixture's database must already hold this one.
    exec("UPDATE LevelInfo SET BestScore = 900 WHERE Name = 'test'");
    Screen_ResultsPortal screen;
    enter(screen);
    ASSERT_EQ(screen.getLayoutPath(), Screen_ResultsPortal::kLayoutPath);
    ASSERT_NE(screen.mWidgetMgr->getWidget(150), nullptr);
    screen.updateUI(results(2, 1090));
    // The 75 seconds from results() are written at once, but the score rows stay hidden until the
    // reveal is asked for.
    EXPECT_EQ(text(screen, 1001), "1:15");
    EXPECT_FALSE(visible(screen, 150));
    EXPECT_TRUE(visible(screen, 1));

    screen._showScoreUI(nullptr);
    // Counts all three star places, including the one that was not earned; only two of them end up
    // white.
    EXPECT_EQ(screen.getStarsShown(), 3);
    EXPECT_FALSE(visible(screen, 1));
    run(screen, 0.2f);
    // The stars light up one after another: earned ones white, the third grey.
    ASSERT_NE(screen.getStar(0), nullptr);
    EXPECT_EQ(screen.getStar(0)->mTint, Orvel::Color::White);
    EXPECT_FALSE(screen.getStar(0)->isBodyHidden());
    // Zero alpha means the third star has not had its turn yet at 0.2 s.
    EXPECT_EQ(screen.getStar(2)->mTint.a, 0);
    EXPECT_FALSE(visible(screen, 150));
    // About 0.9 s into the reveal: the third star is in, and the first score row has just
    // followed.
    run(screen, 0.7f);
    EXPECT_EQ(screen.getStar(2)->getMood(), Dadez::StarSeed::MOOD_Abandoned);
    EXPECT_TRUE(screen.getStar(2)->isBodyHidden());
    EXPECT_EQ(screen.getStar(2)->mTint, Orvel::Color(200, 200, 200, 255));
    EXPECT_TRUE(visible(screen, 182));
    EXPECT_TRUE(visible(screen, 150));
    EXPECT_EQ(text(screen, 150), "640");
    EXPECT_FALSE(visible(screen, 153));
    // At about 1.4 s the remaining rows and the total are up, while the best-score message is
    // still held back.
    run(screen, 0.5f);
    EXPECT_TRUE(visible(screen, 151));
    EXPECT_TRUE(visible(screen, 152));
    EXPECT_TRUE(visible(screen, 153));
    EXPECT_EQ(text(screen, 153), "1090");
    EXPECT_FALSE(visible(screen, 186)); // not every part at its best
    EXPECT_FALSE(visible(screen, 160));
    EXPECT_EQ(screen.getTimeBonusOnClock(), 640);
    // Brings the timeline to about 4.6 s, by which time the message must have appeared as the last
    // part.
    run(screen, 3.2f);
    ASSERT_TRUE(visible(screen, 160));
    EXPECT_NE(text(screen, 160).find("900"), std::string::npos);
    EXPECT_TRUE(screen.isGagFinished()); // the reveal's own post-gag step ran

    // A second reveal (the gag ending later) changes nothing.
    screen.mWidgetMgr->getWidget(150)->setVisible(false);
    screen._showScoreUI(nullptr);
    EXPECT_FALSE(visible(screen, 150));
}

// Score reveal order: a gag shorter than the portal's growth asks for the score before the play
// screen hands the results over; the reveal waits for them instead of showing zeros they then wipe.
TEST_F(ResultsScreenTest, AScoreAskedForBeforeTheResultsArriveIsRevealedWhenTheyDo)
{
    Dadez::GameSettings::currentLevelName = "test.png";
    Screen_ResultsPortal screen;
    enter(screen);
    screen._doPostGagSoundTasks(nullptr); // the gag ended at once
    screen._showScoreUI(nullptr);
    // Both the end of the gag and the request for the score have come, but updateUI() has not, so
    // the request is only remembered.
    EXPECT_FALSE(screen.isScoreShown()) << "nothing to show yet";
    EXPECT_EQ(screen.getStarsShown(), 0);
    run(screen, 1.0f);
    EXPECT_FALSE(visible(screen, 153));

    // Here updateUI() itself starts the reveal, because a request is waiting; no second
    // _showScoreUI() is needed.
    screen.updateUI(results(2, 1090));
    EXPECT_TRUE(screen.isScoreShown());
    EXPECT_TRUE(screen.isGagFinished()) << "the gag's progress stays as it stood";
    EXPECT_FLOAT_EQ(screen.getStars(), 2.0f);
    run(screen, 2.5f);
    EXPECT_TRUE(visible(screen, 153));
    EXPECT_EQ(text(screen, 153), "1090");

    // The next level's results arrive before its gag ends: the reveal waits for the gag again.
    screen._setupScoreUI();
    // The same call revealed the score at once above. After _setupScoreUI() no request is waiting
    // any more, so the new figures are only stored until _showScoreUI() is called.
    screen.updateUI(results(3, 2000));
    EXPECT_FALSE(screen.isScoreShown());
    screen._showScoreUI(nullptr);
    EXPECT_TRUE(screen.isScoreShown());
}

TEST_F(ResultsScreenTest, TheScoreMessageStaysHiddenWithoutABestScoreRow)
{
    Dadez::GameSettings::currentLevelName = "not_a_level";
    Screen_ResultsPortal screen;
    enter(screen);
    screen.updateUI(results(3, 2000));
    screen._showScoreUI(nullptr);
    // Longer than the roughly 4.6 s after which the message is up in the test with a best score,
    // so a late appearance would be noticed.
    run(screen, 5.0f);
    EXPECT_FALSE(visible(screen, 160));
    // The message's row is still counted among the bobbing ones although it is hidden.
    EXPECT_EQ(screen.getBobbingRowCount(), Screen_ResultsPortal::kBobbingRowCount);
}

TEST_F(ResultsScreenTest, EveryBobbingRowIncludingTheScoreMessageBobsOnItsOwnPhase)
{
    Screen_ResultsPortal screen;
    enter(screen);
    screen.updateUI(results(3, 2000));
    screen._showScoreUI(nullptr);
    ASSERT_EQ(screen.getBobbingRowCount(), Screen_ResultsPortal::kBobbingRowCount);
    const Orvel::Widget* message = screen.mWidgetMgr->getWidget(160);
    ASSERT_NE(message, nullptr);
    const float messageBase = message->getLocalPosition2D().y;
    float lowest = messageBase, highest = messageBase;
    // Samples eight seconds of movement, 480 frames, and keeps the extremes. Only the position is
    // read, so it does not matter whether the message is visible.
    for (int frame = 0; frame < 60 * 8; ++frame)
    {
        screen.update(1.0f / 60.0f, true);
        const float y = message->getLocalPosition2D().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // The fifth row has its own phase and moves within the bob's 15-unit reach.
    EXPECT_GT(highest - lowest, 5.0f);
    // The reach is measured from the lowest to the highest point; the small margin allows for
    // float rounding.
    EXPECT_LE(highest - lowest, 15.0f + 1e-3f);
}

TEST_F(ResultsScreenTest, BonusStarsAreRatedFromTheTimeUsed)
{
    struct Case
    {
        // The limit shown is the time needed for one star more, not the one just met: 91 s earns
        // one star and shows 1:30, the limit for two.
        int used;
        int stars;
        std::string nextStarLimit; // empty: no next-star label
    };
    // Limits for 60 s required: three stars to 60 s, two to 90 s, one to 120 s.
    const Case cases[] = {{45, 3, ""},     {60, 3, ""},      {61, 2, "1:00"}, {90, 2, "1:00"},
                          {91, 1, "1:30"}, {120, 1, "1:30"}, {121, 0, "2:00"}};
    // This flag is static and outlives the screens made in the loop, so it is set once here and
    // put back at the end.
    Dadez::GameSettings::currentLevelIsBonus = true;
    for (const Case& c : cases)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("IsBonus", 1);
        properties.setValueForKey("TimeUsed", c.used);
        properties.setValueForKey("TimeRequired", 60);
        properties.setValueForKey("Stars", 3); // replaced by the rating
        Screen_ResultsPortal screen;
        // Bonus results load at once, unlike story results, which ask for asynchronous loading.
        EXPECT_FALSE(screen.shouldLoadAsync());
        enter(screen, properties);
        ASSERT_EQ(screen.getLayoutPath(), Screen_ResultsPortal::kBonusLayoutPath);
        EXPECT_FLOAT_EQ(screen.getStars(), float(c.stars)) << c.used;
        EXPECT_FALSE(visible(screen, 1500));
        run(screen, 1.0f);
        // As in the story reveal, unearned stars are counted too, so this is three even for a
        // rating of zero.
        EXPECT_EQ(screen.getStarsShown(), 3) << c.used;
        // With three stars there is nothing better left to aim for, so the label must stay hidden.
        EXPECT_EQ(visible(screen, 1005), !c.nextStarLimit.empty()) << c.used;
        if (!c.nextStarLimit.empty())
        {
            EXPECT_EQ(text(screen, 1005), c.nextStarLimit) << c.used;
        }
    }
    Dadez::GameSettings::currentLevelIsBonus = false;
}

TEST_F(ResultsScreenTest, TheCollectionOverStoryResultsPausesTheScreenUntilItCloses)
{
    Screen_ResultsPortal screen;
    enter(screen);
    screen.gotCollectibleAfterLevelComplete("shell_spiral");
    // The two collectible widgets are checked only after an update, since that is where the screen
    // takes note of the new collectible.
    screen.update(1.0f / 60.0f, true);
    EXPECT_TRUE(visible(screen, 202));
    EXPECT_TRUE(visible(screen, 310));
    // Pressing 202 opens the collection and pauses the screen, so the update below leaves the
    // widgets as they were.
    screen.handleEvent(202, Orvel::Widget::WidgetActionRet(), nullptr);
    screen.resetAfterLevelSkip(); // the collectible goes, but a paused screen does not notice
    screen.update(1.0f / 60.0f, true);
    EXPECT_TRUE(visible(screen, 202));
    screen.resumeAfterCollection();
    // The first update after the pause catches up with the collectible that was cleared meanwhile,
    // and both widgets go.
    screen.update(1.0f / 60.0f, true);
    EXPECT_FALSE(visible(screen, 202));
    EXPECT_FALSE(visible(screen, 310));
}

TEST_F(ResultsScreenTest, TimesReadAsMinutesAndSecondsWithHoursWhenLong)
{
    // Minutes are padded only once there are hours: 3605 s is 1 h, 0 min and 5 s, so "1:00:05",
    // while 75 s is "1:15". A negative time is written as its positive value with one sign in
    // front.
    Screen_ResultsPortal screen;
    const std::pair<int, const char*> cases[]
        = {{0, "0:00"}, {7, "0:07"}, {75, "1:15"}, {3599, "59:59"}, {3605, "1:00:05"}, {-75, "-1:15"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(screen._getTime(seconds), expected);
}

TEST_F(ResultsScreenTest, OnlyHttpsAddressesAreOpenable)
{
    const std::pair<const char*, bool> cases[] = {{"https://films.example/short", true},
                                                  {"HTTPS://films.example/", true},
                                                  {"http://films.example/short", false},
                                                  {"javascript:alert(1)", false},
                                                  {"file:///etc/passwd", false},
                                                  {"https://", false},
                                                  {"https:///path", false},
                                                  {"https://films.example/a b", false},
                                                  {"", false},
                                                  {"ftp://films.example/", false}};
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(Dadez::ResultsLinks::isOpenableAddress(address), openable) << address;
}

TEST_F(ResultsScreenTest, TheShortFilmLinkOpensOnlyForAnHttpsAddressWhenConnected)
{
    std::vector<std::string> opened;
    // Collects the addresses in a list, so the test can count them without a browser being
    // started.
    Dadez::ResultsLinks::setOpener([&opened](const std::string& address) { opened.push_back(address); });
    Dadez::GameSettings::currentLevelIsLOTW = true;
    Dadez::GameSettings::currentInspiredByShortName = "short_one";
    FlowTest::MessageRecorder recorder;
    const std::pair<const char*, bool> rows[]
        = {{"http://films.example/one", false}, {"https://films.example/one", true}};
    for (const auto& [url, opens] : rows)
    {
        // Both passes use the same name, so the old row has to go first or the lookup could find
        // the other pass's address.
        exec("DELETE FROM InspiredByShortsInfo");
        exec(std::string("INSERT INTO InspiredByShortsInfo (Name, URL, Texture) VALUES ('short_one', '") + url
             + "', 'results_icon_film.png')");
        opened.clear();
        recorder.mReceived.clear();
        Orvel::PropertyList properties;
        properties.setValueForKey("IsLOTWResults", true);
        Screen_ResultsPortal screen;
        enter(screen, properties);
        // The address is loaded as it stands, even the http one; the check is made only when the
        // link is about to be opened.
        ASSERT_EQ(screen.getInspiredByLink(), url);
        // Pressing the link opens nothing yet. It asks for the connection status, and the reply
        // built by hand below decides whether to go on.
        screen.handleEvent(1600, Orvel::Widget::WidgetActionRet(), nullptr);
        EXPECT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
        Orvel::Message reply(Orvel::kMessageCategoryGame, Dadez::MID_NotifyConnectionStatus);
        reply.setValueForKey("IsConnected", 1);
        screen.messageRx(reply);
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << url;
        // The first reply used up the pending request, so an identical one must leave the count as
        // it was, at one or zero.
        screen.messageRx(reply); // no longer pending
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << url;
    }
}

TEST_F(ResultsScreenTest, TheInspiredByRowIsFoundByABoundName)
{
    Dadez::GameSettings::currentLevelIsLOTW = true;
    // Pasted into the query text, the quotes would turn the condition into Name = 'x' OR '1'='1',
    // which matches every row and would return the address of 'other'. Bound as a value, the whole
    // string is just a name that no row has, and the link stays empty.
    Dadez::GameSettings::currentInspiredByShortName = "x' OR '1'='1";
    exec("INSERT INTO InspiredByShortsInfo (Name, URL) VALUES ('other', 'https://films.example/other')");
    Orvel::PropertyList properties;
    properties.setValueForKey("IsLOTWResults", true);
    Screen_ResultsPortal screen;
    enter(screen, properties);
    EXPECT_EQ(screen.getInspiredByLink(), "");
}

TEST_F(ResultsScreenTest, OneFrameShowsThePortalSceneInsideTheDiscOverTheLevel)
{
    Orvel::TextureManager::getManager()->loadTextureAtlas("/Dadez/Textures/ui_atlas.imagelist",
                                                          Orvel::SharedPtr<Orvel::Callback>());
    Screen_ResultsPortal screen;
    EXPECT_TRUE(screen.shouldLoadAsync()); // story results load behind the overlay
    enter(screen);
    ASSERT_TRUE(screen.mWidgetMgr->getWidget(10) != nullptr);
    EXPECT_FALSE(screen.getSceneTexture()); // made on the main thread at the first draw
    Dadez::FloatingPortal& portal = *screen.getPortal();
    // Position and scale are fractions of the screen: the centre falls on pixel 160, 240, and a
    // scale of 0.25 on a 320-pixel width gives the 80-pixel radius used below.
    portal.setPortalScreenPositions(Orvel::Vector2(0.5f, 0.5f), 0.25f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(false);
    screen.update(1.0f / 60.0f, true);

    // The play screen's frame: the level (a plain red here), then the results layers and the portal.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Must come before portal.draw(), because this is where the scene texture that the disc shows
    // gets made.
    screen.draw(1);
    ASSERT_TRUE(screen.getSceneTexture());
    // Viewport and projection are set for the whole screen again before the portal is drawn, so
    // the result doesn't depend on what the scene drawing left behind.
    Orvel::GraphicsGL::setViewport(0, 0, ResultsTest::kScreenWidth, ResultsTest::kScreenHeight);
    ResultsTest::loadScreenProjection();
    Orvel::SpriteBatch batch;
    portal.draw(batch);
    const TestSupport::FrameCapture picture = TestSupport::FrameCapture::read();
    picture.saveForInspection("results_portal_over_level");

    // Uses thresholds instead of an exact colour, so small differences in rendering still count as
    // red.
    const auto isLevelRed = [](Dadez::Rgba8 c) { return c.r > 200 && c.g < 40 && c.b < 40; };
    // Far outside the disc the level shows; the corners of the screen stay red.
    EXPECT_TRUE(isLevelRed(picture.pixel(4, 240))) << ::testing::PrintToString(picture.pixel(4, 240));
    // This point and the one above both lie at least 156 pixels from the centre, about twice the
    // radius. The three points checked next are within 34 pixels of it, so a soft rim can't affect
    // either check.
    EXPECT_TRUE(isLevelRed(picture.pixel(316, 470)));
    // Inside the disc (radius 80 px around 160, 240) the scene shows instead of the level.
    for (const auto& [x, y] : {std::pair{160, 240}, std::pair{130, 230}, std::pair{190, 255}})
        EXPECT_FALSE(isLevelRed(picture.pixel(x, y)))
            << x << "," << y << " " << ::testing::PrintToString(picture.pixel(x, y));
}

} // namespace
