// The main menu as the player meets it: built by the factory over the built content tree and a copy
// of the seed database, run headless frame by frame, touched, and drawn with its pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <GLES/gl.h>

#include "Animation/SkeletonActorManager.h"
#include "ContentMount.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabaseFixture.h"
#include "Flow/MessageID.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "Flow/FlowTestSupport.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Utilities/BroadcastManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableCamera.h"
#include "Widgets/Widget_Toggle.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

namespace
{

using Dadez::Screen_MainMenu_v2;

// DADEZ_BUILD_DIR comes from the build as a macro. The same path is checked for the menu's XML in
// SetUp() and then mounted, so both look at one tree.
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";
constexpr float kWidth = 320.0f;
constexpr float kHeight = 480.0f;
// The context must be at least as large as the largest view drawn below in each direction: 568
// comes from the 568 x 320 view and 480 from the 320 x 480 one. A larger view added to the tests
// needs these raised too.
constexpr int kContextWidth = 568;
constexpr int kContextHeight = 480;

// The GL context lasts for the suite, and the mounted content and the texts for the whole process.
// The screen stack, screen size, game settings and random seed are static state that outlives a
// test, so SetUp() sets them afresh each time.
class MainMenuScreenTest : public PlayerDatabaseFixture
{
protected:
    // One context for the suite: the characters' sprites keep the textures they were built with.
    // Room for the landscape views too: each draw sets its viewport and reads back that much.
    static void SetUpTestSuite()
    {
        // The context comes first, then whatever an earlier one may have left behind is dropped:
        // the cached "mainmenu" characters with their textures, the GL state and the texture
        // manager's record.
        sGL = std::make_unique<TestSupport::GLTestContext>(kContextWidth, kContextHeight);
        Orvel::SkeletonActorManager::getInstancePtr()->clearChannel("mainmenu");
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
    }
    static void TearDownTestSuite()
    {
        // The mirror of SetUpTestSuite(): characters and textures are let go while the context
        // still exists, so a later suite does not pick up sprites whose textures went with it.
        Orvel::SkeletonActorManager::getInstancePtr()->clearChannel("mainmenu");
        Orvel::TextureManager::getManager()->resetForNewContext();
        sGL.reset();
    }

    void SetUp() override
    {
        PlayerDatabaseFixture::SetUp();
        // A fatal failure in SetUp() makes gtest skip the test's body, but TearDown() still runs.
        ASSERT_TRUE(sGL->isValid()) << sGL->error();
        ASSERT_TRUE(std::filesystem::exists(kContent + "/Dadez/Data/SN_MainMenu_v2.xml")) << "build dadez_content";
        // A function-local static mounts the tree once per process, however many tests run. A
        // failed mount is remembered as well, so each later test stops at the next line.
        static const bool mounted = Dadez::mountContentTree(kContent);
        ASSERT_TRUE(mounted);
        // The same once-only trick for the texts: the returned true merely gives the static a
        // value to be initialised with.
        static const bool texts = []
        {
            Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
            return true;
        }();
        (void)texts;
        Orvel::TextureManager::getManager()->loadTextureAtlas("/Dadez/Textures/ui_atlas.imagelist",
                                                              Orvel::SharedPtr<Orvel::Callback>());
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        // Set before a menu is built, because the places the tests expect are fractions of this
        // size. The landscape test changes it, so it must be put back for the next test.
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(kWidth, kHeight);
        // pushScreen() is given only a screen's id, so the factory has to be registered before
        // open() is called.
        mFactory.registerWithScreenManager();
        Dadez::GameSettings::currentScreenIndex = 0;
        Dadez::GameSettings::localeIsUSA = false;
        Dadez::GameSettings::musicOn = false;
        // A fixed seed makes anything drawn from std::rand() come out the same in each run.
        std::srand(1);
    }

    void TearDown() override
    {
        // The pop is followed by a commit and an update of no length, so that the menu is gone
        // before the manager is reset and the base class clears up after the database.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
        Orvel::ScreenManager::reset();
        // Drops the fixed time that the daily visit test installs. The clock is static and would
        // otherwise carry over into the next test.
        Dadez::MainMenuRules::setClock(nullptr);
        PlayerDatabaseFixture::TearDown();
    }

    // Gives every level of the first pack three stars: the player is past the first play.
    static void earnStars() { exec("UPDATE LevelInfo SET Stars = 3 WHERE PackName = 'LP_LEMONS'"); }

    // Pushes a new menu, commits the change and runs one frame, so the caller gets a screen that
    // has already been updated once. It does not pop an earlier menu: a test that opens twice
    // calls popAllScreens() in between, and the commit here then carries out both changes.
    static Screen_MainMenu_v2* open(bool firstLoad = false)
    {
        Orvel::PropertyList properties;
        // The key is left out altogether when this is not a first load, rather than set to 0.
        if (firstLoad)
            properties.setValueForKey("FirstLoad", Orvel::Property(1));
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MAIN_MENU_V2, properties);
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
        return menu();
    }
    static Screen_MainMenu_v2* menu()
    {
        // Gives null when no screen has this id, or when the one that has it is of another type,
        // since dynamic_cast passes null through.
        return dynamic_cast<Screen_MainMenu_v2*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
    }
    // At the default step 30 frames are half a second of game time, which is how the waits in the
    // tests are to be read.
    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Orvel::ScreenManager::update(dt);
    }
    // Looks the menu up anew on each call, so it follows a rebuilt menu. There must be a menu on
    // the stack, because the result of menu() is used unchecked.
    static Orvel::Widget* widget(int id) { return menu()->widgets()->getWidget(id); }
    // A widget that does not exist counts as not visible, so a false answer covers both a hidden
    // widget and one that was not built.
    static bool visible(int id) { return widget(id) != nullptr && widget(id)->isVisible(); }

    static std::unique_ptr<TestSupport::GLTestContext> sGL;
    Dadez::ScreenLoader mFactory;
};

std::unique_ptr<TestSupport::GLTestContext> MainMenuScreenTest::sGL;

TEST_F(MainMenuScreenTest, TheHubRowsBuildFourPagesSevenTenthsOfAScreenApart)
{
    earnStars();
    Screen_MainMenu_v2* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->widgetsLoaded());
    EXPECT_EQ(screen->pageCount(), 4) << "the main menu's rows only, not the first-generation hub's";
    const int groups[] = {1902, 1903, 1904, 1905};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(widget(groups[i]), nullptr) << groups[i];
        // The centres on the 320 wide screen are 0.35, 1.05, 1.75 and 2.45 widths, that is x =
        // 112, 336, 560 and 784, each 224 after the one before.
        EXPECT_FLOAT_EQ(widget(groups[i])->getLocalPosition2D().x, (0.35f + 0.7f * static_cast<float>(i)) * kWidth);
    }
    // Story pages: backgrounds, characters, tap areas, play buttons; shorts and cross-promotion art.
    for (int id : {752, 753, 1101, 1102, 1152, 1153, 302, 303, 4350, 4355, 4358, 4352, 4351, 4356, 4357, 4353, 4354})
        EXPECT_NE(widget(id), nullptr) << id;
    for (int id : {751, 1016, 4300, 4302, 4301, 4303})
        EXPECT_FALSE(visible(id)) << "template " << id << " stays hidden";
    auto* character = dynamic_cast<Orvel::Widget_Animation*>(widget(1101));
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->isActorReady()) << "the main character's skeleton and animation groups load";
    auto* second = dynamic_cast<Orvel::Widget_Animation*>(widget(1102));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isActorReady());
}

// The one difference from the other page tests is that earnStars() is not called, so the menu
// meets the seed's stars as they are.
TEST_F(MainMenuScreenTest, AFirstPlayStartsOnTheFirstPageWithoutArrowsOrSwiping)
{
    Screen_MainMenu_v2* screen = open();
    ASSERT_TRUE(screen->widgetsLoaded());
    frames(30);
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_FALSE(visible(30));
    EXPECT_FALSE(visible(31));
    EXPECT_FALSE(screen->scroller()->isEnabled());
    // Asks for null, not merely for hidden: on a first play the dots are not built at all.
    EXPECT_EQ(widget(Orvel::Widget_ScrollableCamera::kDotIdBase), nullptr) << "no pagination dots";
}

TEST_F(MainMenuScreenTest, TheNextArrowTurnsOnePageAndTheCameraFollows)
{
    earnStars();
    Screen_MainMenu_v2* screen = open();
    frames(2);
    EXPECT_TRUE(visible(31));
    EXPECT_FALSE(visible(30)) << "no previous page on the first one";
    // The arrow's event is handed straight to the screen, without a touch, so the test does not
    // depend on where the arrow stands.
    screen->handleEvent(31, Orvel::Widget::WidgetActionRet(), widget(31));
    // Checked before another frame has run: the event only starts the turn, and the page changes
    // during the frames that follow.
    EXPECT_EQ(screen->snappedPage(), 0);
    frames(30);
    EXPECT_EQ(screen->currentPage(), 1);
    // Page 1 has its centre at 0.35 + 0.7 = 1.05 widths, x = 336, and the camera has to come to
    // rest within a pixel of it.
    EXPECT_NEAR(screen->camera()->getPosition().x, 1.05f * kWidth, 1.0f);
    EXPECT_TRUE(visible(30));
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'Player_Seen_Wompel'"), 1);
}

TEST_F(MainMenuScreenTest, TheFirstLoadSlidesFromTheLogoToTheFirstPage)
{
    earnStars();
    Screen_MainMenu_v2* screen = open(true);
    ASSERT_TRUE(screen->widgetsLoaded());
    EXPECT_TRUE(visible(4000)) << "the cover hides the pages while the slide waits";
    EXPECT_FALSE(visible(30));
    EXPECT_EQ(screen->state(), Screen_MainMenu_v2::MENU_STATE_FIRST_LOAD_SLIDE);
    // The recorder is made before the slide's frames run, so that the connection request sent on
    // the way is caught.
    FlowTest::MessageRecorder recorder;
    // Starts a screen's width left of zero, well below the peak expected, so the maximum comes
    // from the camera's own path.
    float furthest = -kWidth;
    // At most 60 frames of 1/30 second, two seconds in all. A slide that does not end leaves the
    // loop anyway and fails at the state check below instead of hanging.
    for (int i = 0; i < 60 && screen->state() != Screen_MainMenu_v2::MENU_STATE_PAGES; ++i)
    {
        frames(1, 1.0f / 30.0f);
        furthest = std::max(furthest, screen->camera()->getPosition().x);
    }
    EXPECT_EQ(screen->state(), Screen_MainMenu_v2::MENU_STATE_PAGES);
    // The peak should be 112 + 200 = 312. The camera is seen only once a frame and may turn back
    // between two frames, hence the margin of 8.
    EXPECT_NEAR(furthest, 0.35f * kWidth + 200.0f, 8.0f) << "past the page by 200 and back";
    EXPECT_FALSE(visible(4000));
    EXPECT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    frames(30);
    EXPECT_NEAR(screen->camera()->getPosition().x, 0.35f * kWidth, 1.0f);
    EXPECT_EQ(screen->currentPage(), 0);
}

TEST_F(MainMenuScreenTest, DailyVisitsCountAcrossDaysAndTheThirdReportsOnce)
{
    std::tm day{};
    day.tm_year = 2014 - 1900;
    // tm_mon counts from 0, so 3 is April, and tm_year counts from 1900.
    day.tm_mon = 3;
    day.tm_mday = 10; // day 100 of 2014
    // Noon leaves room on both sides: adding whole days in seconds still lands on the intended
    // date if the clocks change by an hour in between. The -1 below lets mktime() work out summer
    // time itself.
    day.tm_hour = 12;
    day.tm_isdst = -1;
    const std::time_t today = std::mktime(&day);
    Dadez::MainMenuRules::setClock([today] { return today; });
    // Puts the last visit on the day before, day 099, with a count of 2, so the visit on day 100
    // carries the streak on to 3.
    exec("UPDATE PlayerData SET EventValue = 2, EventStringValue = '04/09/14:099' WHERE EventName = 'DailyDose'");
    open();
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'DailyDose'"), 3);
    EXPECT_EQ(value("SELECT EventStringValue FROM PlayerData WHERE EventName = 'DailyDose'"), "04/10/14:100");

    // A second build the same day: a streak of three or more counts every build.
    Orvel::ScreenManager::popAllScreens();
    open();
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'DailyDose'"), 4);

    // Three days later a short streak starts again.
    exec("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'DailyDose'");
    // 3 * 86400 seconds take 10 April to 13 April, day 103, while the last visit on record is
    // still that of day 100.
    Dadez::MainMenuRules::setClock([today] { return today + 3 * 86400; });
    Orvel::ScreenManager::popAllScreens();
    open();
    // Had the visit been added to the streak, the count of 1 set above would now be 2. The new
    // date in the next check shows that the visit was recorded all the same.
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'DailyDose'"), 1);
    EXPECT_EQ(value("SELECT EventStringValue FROM PlayerData WHERE EventName = 'DailyDose'"), "04/13/14:103");
}

TEST_F(MainMenuScreenTest, PackPropsShowForPacksFinishedWithEveryStar)
{
    earnStars(); // the first pack, LP_LEMONS, as the seed has it
    // The seed's prop packs, made into the cases: three levels of 3, 3 and 2 stars, a hidden pack
    // with every star, and a pack without level rows.
    exec("DELETE FROM LevelInfo WHERE PackName IN ('LP_FLAMES', 'LP_GOAT', 'LP_GROWING')");
    exec("UPDATE LevelPackInfo SET Hidden = 1 WHERE PackName = 'LP_GOAT'");
    // LP_GROWING gets no rows here, which makes it the pack without levels. LP_GOAT's only level
    // has three stars, so nothing but its Hidden flag can hold its prop back.
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars) VALUES"
         " (211, 'd', '/d', 'LP_FLAMES', 3), (212, 'e', '/e', 'LP_FLAMES', 3), (213, 'f', '/f', 'LP_FLAMES', 2),"
         " (221, 'g', '/g', 'LP_GOAT', 3)");
    // The rows have to be in place before this call, because the props are chosen when the menu is
    // built.
    open();
    EXPECT_TRUE(visible(4401)) << "every level of the pack has three stars";
    EXPECT_FALSE(visible(4411)) << "3, 3 and 2 stars";
    EXPECT_FALSE(visible(4403)) << "a hidden pack shows nothing";
    EXPECT_TRUE(visible(4405)) << "a pack without level rows counts as finished";
}

// The shipped packs behind the props: each is in the seed, shown in the pack list, with levels of its
// own. Finishing one with every star (and no other) shows that pack's prop, and only it, when the menu
// is built, each with its own picture.
struct ShippedProp
{
    const char* pack;
    // The -1 rows are skipped in the visibility checks and tested through the texture of widget
    // 4451 or 4406 instead.
    int widget; // the prop made visible; -1 for the cloud and the trash can, which change their look
};

const ShippedProp kShippedProps[] = {{"LP_FLAMES", 4411}, {"LP_GROWING", 4405}, {"LP_GOAT", 4403},
                                     {"LP_VENICE", 4412}, {"LP_ARTIST", 4410},  {"LP_XL", -1},
                                     {"LP_SHIPWRECK", -1}};

std::string textureFile(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    // A missing texture becomes a readable word, so a failed comparison prints it instead of
    // dereferencing null.
    return texture ? texture->getFileName() : std::string("<none>");
}

TEST_F(MainMenuScreenTest, EachShippedPackFinishedShowsItsOwnProp)
{
    earnStars();
    for (const ShippedProp& shipped : kShippedProps)
    {
        SCOPED_TRACE(shipped.pack);
        const std::string pack = std::string("'") + shipped.pack + "'";
        // Both conditions matter to what follows: a hidden pack shows no prop even when finished,
        // and a pack without level rows would count as finished from the start.
        ASSERT_EQ(intValue("SELECT Hidden FROM LevelPackInfo WHERE PackName = " + pack), 0);
        ASSERT_GE(intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName = " + pack), 2);
        // Takes back the stars of the pass before, as the database is shared by all passes:
        // LP_FLAMES, finished in the first, must be unfinished again in the second.
        exec("UPDATE LevelInfo SET Stars = 0 WHERE PackName != 'LP_LEMONS'");
        // Two stars on the unlocked levels make the pack played but not perfect, which must not be
        // enough for the prop.
        exec("UPDATE LevelInfo SET Stars = 2 WHERE PackName = " + pack + " AND Unlocked = 1");

        // Not yet finished: no prop of the shipped packs, the plain cloud and trash can.
        Orvel::ScreenManager::popAllScreens();
        open();
        for (const ShippedProp& other : kShippedProps)
        {
            if (other.widget != -1)
            {
                EXPECT_FALSE(visible(other.widget)) << other.pack;
            }
        }
        EXPECT_EQ(textureFile(widget(4451)->getTexture(0)), "/Dadez/Textures/MM_cloud.webp");
        auto* trash = dynamic_cast<Orvel::Widget_Toggle*>(widget(4406));
        ASSERT_NE(trash, nullptr);
        EXPECT_EQ(textureFile(trash->mTextureOn), "/Dadez/Textures/MM_trashCan.webp");

        // Every level with three stars.
        exec("UPDATE LevelInfo SET Stars = 3 WHERE PackName = " + pack);
        Orvel::ScreenManager::popAllScreens();
        open();
        for (const ShippedProp& other : kShippedProps)
        {
            if (other.widget != -1)
            {
                // One comparison checks both sides: the pack's own prop must show and each other
                // one must not. For LP_XL and LP_SHIPWRECK no entry matches -1, so all the props
                // must stay hidden.
                EXPECT_EQ(visible(other.widget), other.widget == shipped.widget) << other.pack;
            }
        }
        const bool spaceship = std::string(shipped.pack) == "LP_XL";
        EXPECT_EQ(textureFile(widget(4451)->getTexture(0)),
                  spaceship ? "/Dadez/Textures/MM_spaceship.webp" : "/Dadez/Textures/MM_cloud.webp");
        // Fetched again because the menu was rebuilt: the earlier pointer belonged to the screen
        // that was popped.
        trash = dynamic_cast<Orvel::Widget_Toggle*>(widget(4406));
        ASSERT_NE(trash, nullptr);
        const bool boy = std::string(shipped.pack) == "LP_SHIPWRECK";
        EXPECT_EQ(textureFile(trash->mTextureOn),
                  boy ? "/Dadez/Textures/MM_trashCan_boy.webp" : "/Dadez/Textures/MM_trashCan.webp");
        if (boy)
        {
            EXPECT_EQ(trash->mSound, 201);
        }
        if (shipped.widget == -1)
            continue;
        auto* prop = dynamic_cast<Orvel::Widget_PushButton*>(widget(shipped.widget));
        ASSERT_NE(prop, nullptr);
        EXPECT_NE(textureFile(prop->mTexture).find("/Dadez/Textures/MM_prop_"), std::string::npos)
            << textureFile(prop->mTexture);
    }
}

TEST_F(MainMenuScreenTest, AConnectedReplyPromptsForARatingAtItsCount)
{
    earnStars();
    exec("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'RateMePromptEligible'");
    exec("UPDATE PlayerData SET EventValue = 20 WHERE EventName = 'RateMePromptNumToPrompt'");
    // Clears the counts of all levels, so that level 1 alone decides the total: 19 stays below the
    // 20 set above, and 25 later passes it.
    exec("UPDATE LevelInfo SET TimesFinished = 0");
    exec("UPDATE LevelInfo SET TimesFinished = 19 WHERE ID = 1");
    Screen_MainMenu_v2* screen = open();
    Orvel::Message reply(Orvel::kMessageCategoryGame, Dadez::MID_NotifyConnectionStatus);
    reply.setValueForKey("IsConnected", 1);
    EXPECT_FALSE(screen->messageRx(reply));
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptNumToPrompt'"), 20);

    exec("UPDATE LevelInfo SET TimesFinished = 25 WHERE ID = 1");
    screen->messageRx(reply);
    // The prompt also moves its own threshold, from 20 to 35, which lies beyond the 25 finishes so
    // far.
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptNumToPrompt'"), 35);
    frames(1);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE), nullptr);

    Orvel::Message declined(Orvel::kMessageCategoryGame, Dadez::MID_NotifyDialogueDeclined);
    // The answer names the dialogue it belongs to. Declining number 4 takes the player's
    // eligibility from 1 to 0.
    declined.setValueForKey("ID", 4);
    EXPECT_TRUE(screen->messageRx(declined));
    EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptEligible'"), 0);
}

TEST_F(MainMenuScreenTest, APendingButtonWaitsForAConnectedReply)
{
    earnStars();
    Screen_MainMenu_v2* screen = open();
    FlowTest::MessageRecorder recorder;
    screen->handleEvent(5, Orvel::Widget::WidgetActionRet(), widget(5));
    // The press only notes the button. The address is asked for when a reply says there is a
    // connection, and -1 then means that no button is waiting.
    EXPECT_EQ(screen->pendingButton(), 5);
    Orvel::Message offline(Orvel::kMessageCategoryGame, Dadez::MID_NotifyConnectionStatus);
    offline.setValueForKey("IsConnected", 0);
    screen->messageRx(offline);
    EXPECT_EQ(screen->pendingButton(), 5) << "kept for the next reply";
    Orvel::Message online(Orvel::kMessageCategoryGame, Dadez::MID_NotifyConnectionStatus);
    online.setValueForKey("IsConnected", 1);
    screen->messageRx(online);
    EXPECT_EQ(screen->pendingButton(), -1);
    // This local hides the fixture's open() for the rest of the test.
    const Orvel::Message* open = recorder.find(Dadez::MID_RequestOpenURL);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getValueForKey("URLName")->asInt(), 1);
}

TEST_F(MainMenuScreenTest, TheMenuDrawsSkyPagesCharacterAndLogo)
{
    earnStars();
    Screen_MainMenu_v2* screen = open();
    frames(20);
    glViewport(0, 0, static_cast<GLsizei>(kWidth), static_cast<GLsizei>(kHeight));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screen->draw(1);
    const TestSupport::FrameCapture frame
        = TestSupport::FrameCapture::read(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
    frame.saveForInspection("main_menu");
    ASSERT_EQ(frame.width(), static_cast<int>(kWidth));
    // The page's sky band at the top, its dirt low down: nothing of the clear colour shows.
    EXPECT_EQ(frame.countPixels(Dadez::Rgba8{0, 0, 0, 255}, 8), 0);
    // Rows count from the top, so 60 is high in the sky and 440 close to the bottom. Comparing two
    // channels instead of exact colours leaves the art free to change in shade.
    const Dadez::Rgba8 sky = frame.pixel(160, 60);
    EXPECT_GT(sky.b, sky.r) << ::testing::PrintToString(sky);
    const Dadez::Rgba8 dirt = frame.pixel(160, 440);
    EXPECT_GT(dirt.r, dirt.b) << ::testing::PrintToString(dirt);
    // The character stands over the page: without it, the middle of the page looks different.
    widget(1101)->setVisible(false);
    // No frame is run between the two draws, so nothing moves and the hidden character is the only
    // difference between the pictures.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screen->draw(1);
    const TestSupport::FrameCapture bare
        = TestSupport::FrameCapture::read(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
    int changed = 0;
    for (int y = 120; y < 340; ++y)
        for (int x = 100; x < 220; ++x)
            changed += TestSupport::colourNear(frame.pixel(x, y), bare.pixel(x, y), 8) ? 0 : 1;
    // The area searched is 120 x 220 = 26400 pixels, so a little over a tenth of it has to differ.
    EXPECT_GT(changed, 3000) << "the main character over the page";
}

// ---- Story pages in landscape views: the title keeps clear of the character ----

struct MenuView
{
    int width;
    int height;
};

// The menu drawn into a view of the given size and read back.
TestSupport::FrameCapture drawMenu(Screen_MainMenu_v2* screen, const MenuView& view)
{
    // Draws without updating, so calls in a row show the same moment and can be compared pixel by
    // pixel. The view has to fit inside the suite's context.
    glViewport(0, 0, view.width, view.height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screen->draw(1);
    return TestSupport::FrameCapture::read(0, 0, view.width, view.height);
}

// A widget's box in the view: the menu's widgets live in the world its camera looks at.
Orvel::AABB boxInView(const Orvel::Widget& shown, const Orvel::Camera& camera)
{
    Orvel::AABB box = shown.getAABB();
    // The camera looks at the middle of the view, so taking half a screen from its position gives
    // the world point at the view's top left corner. With the camera at x = 336 on a 320 wide
    // screen the shift is 176, and a widget at 336 lands at 160. sScreenSize must match the view
    // being drawn.
    const Orvel::Vector2 shift = camera.getPosition() - Orvel::ScreenCoord::sScreenSize * 0.5f;
    box.mMin = box.mMin - shift;
    box.mMax = box.mMax - shift;
    return box;
}

bool insideView(const Orvel::AABB& box, const MenuView& view)
{
    // The edges count as inside, so a box that just touches the border of the view passes.
    return box.mMin.x >= 0.0f && box.mMin.y >= 0.0f && box.mMax.x <= static_cast<float>(view.width)
        && box.mMax.y <= static_cast<float>(view.height);
}

TEST_F(MainMenuScreenTest, EachStoryPageTitleKeepsClearOfItsCharacterInEveryView)
{
    earnStars();
    const MenuView views[] = {{320, 480}, {480, 320}, {568, 320}};
    struct StoryPage
    {
        int index;
        int title;
        int character;
        int play;
    };
    const StoryPage pages[] = {{0, 102, 1101, 302}, {1, 103, 1102, 303}};
    for (const MenuView& view : views)
    {
        // Set before open(), so that the menu is laid out for this view and boxInView() reckons
        // with the same size.
        Orvel::ScreenCoord::sScreenSize
            = Orvel::Vector2(static_cast<float>(view.width), static_cast<float>(view.height));
        Screen_MainMenu_v2* screen = open();
        ASSERT_NE(screen, nullptr);
        for (const StoryPage& page : pages)
        {
            SCOPED_TRACE(::testing::Message() << view.width << "x" << view.height << ", page " << page.index);
            screen->scroller()->setIndex(page.index, 0.0f);
            frames(20);
            Orvel::Widget* title = widget(page.title);
            Orvel::Widget* character = widget(page.character);
            Orvel::Widget* play = widget(page.play);
            ASSERT_TRUE(title != nullptr && character != nullptr && play != nullptr);
            const Orvel::AABB titleBox = boxInView(*title, *screen->camera());
            EXPECT_TRUE(insideView(titleBox, view)) << "the title lies outside the view";
            EXPECT_TRUE(insideView(boxInView(*play, *screen->camera()), view)) << "the play button lies outside";

            const TestSupport::FrameCapture shown = drawMenu(screen, view);
            shown.saveForInspection("main_menu_" + std::to_string(view.width) + "x" + std::to_string(view.height)
                                    + "_page" + std::to_string(page.index));
            // The character's own pixels: the page drawn without the title, with and without it.
            title->setVisible(false);
            // The title is hidden in both pictures, since it could cover the very character pixels
            // that are looked for. What differs between the two is then the character alone.
            const TestSupport::FrameCapture withCharacter = drawMenu(screen, view);
            character->setVisible(false);
            const TestSupport::FrameCapture withoutCharacter = drawMenu(screen, view);
            // Both widgets are shown again, as the same menu goes on to the next page.
            character->setVisible(true);
            title->setVisible(true);
            int characterPixels = 0;
            int underTitle = 0;
            for (int y = 0; y < view.height; ++y)
                for (int x = 0; x < view.width; ++x)
                {
                    if (TestSupport::colourNear(withCharacter.pixel(x, y), withoutCharacter.pixel(x, y), 8))
                        continue;
                    ++characterPixels;
                    // The middle of the pixel is compared with the box: pixel 10 covers 10 to 11
                    // and is tested at 10.5.
                    const float px = static_cast<float>(x) + 0.5f;
                    const float py = static_cast<float>(y) + 0.5f;
                    if (px >= titleBox.mMin.x && px <= titleBox.mMax.x && py >= titleBox.mMin.y
                        && py <= titleBox.mMax.y)
                        ++underTitle;
                }
            EXPECT_GT(characterPixels, 3000) << "the character is drawn";
            // The whole box of the title must be free, not just its letters, so a character pixel
            // in a gap between words fails too.
            EXPECT_EQ(underTitle, 0) << "character pixels under the title";
        }
        // Takes this menu down before the next size is set, so that the next pass builds a new one
        // for its own view.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
}

TEST_F(MainMenuScreenTest, ThePortraitPageKeepsTheLayoutsPlaces)
{
    earnStars();
    open();
    frames(5);
    // Title, character (with its offset) and play button stand where the layout puts them.
    EXPECT_FLOAT_EQ(widget(102)->getWorldPosition2D().y, 0.13f * kHeight);
    // The offset is a fraction of the screen height like the layout's 0.64, so the two are added
    // before scaling.
    EXPECT_NEAR(widget(1101)->getWorldPosition2D().y, (0.64f + Screen_MainMenu_v2::DADEZ_OFFSET.y) * kHeight, 0.01f);
    EXPECT_FLOAT_EQ(widget(302)->getWorldPosition2D().y, 0.86f * kHeight);
}

} // namespace

TEST_F(MainMenuScreenTest, AnInstalledLevelOfTheWeekShowsItsCountdownAndAsksForTheTimeLeft)
{
    earnStars();
    // The storyline 1000 is repeated in the message below, and the expiry date is the text that
    // the request must carry.
    exec("INSERT INTO LOWInfo (ID, Storyline, PackName, LevelName, ExpirationDate) "
         "VALUES (1, 1000, 'LP_LEMONS', 'first_steps', '2030-01-01 00:00:00')");
    Screen_MainMenu_v2* screen = open();
    ASSERT_NE(screen, nullptr);
    // Waits up to 120 frames, two seconds, for the widgets, and stops as soon as they are there.
    // The assertion after it reports a menu that did not load in time.
    for (int frame = 0; frame < 120 && !screen->widgetsLoaded(); ++frame)
        frames(1);
    ASSERT_TRUE(screen->widgetsLoaded());
    auto* label = dynamic_cast<Orvel::Widget_Label*>(widget(Screen_MainMenu_v2::W_LevelOfTheWeekText));
    ASSERT_NE(label, nullptr);
    // Emptied first, so that text found at the end must have been written after this point.
    label->setText("");

    // The download service reports the level installed, as the platform does, on the message bus.
    FlowTest::MessageRecorder recorder;
    Orvel::Message installed(Orvel::kMessageCategoryGame, Dadez::MID_NotifyLevelOfTheWeekInstalled);
    installed.setValueForKey("AssetStoryLine", 1000);
    // Sent over the bus and not handed to the screen directly, so the test also covers the menu
    // listening there.
    Orvel::BroadcastManager::getInstancePtr()->messageTx(installed);
    frames(1);

    const Orvel::Message* ask = recorder.find(Dadez::MID_RequestTimeUntilDate);
    ASSERT_NE(ask, nullptr) << "the menu asks the platform for the time left on the level";
    // The date has to reach the platform exactly as it stands in the database row.
    EXPECT_EQ(ask->getValueForKey("bogwickTime")->asString(), "2030-01-01 00:00:00");
    EXPECT_FALSE(label->getText().empty()) << "the countdown shows";
}
