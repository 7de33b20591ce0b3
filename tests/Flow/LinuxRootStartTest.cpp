// The Linux root starts on the start-up loading screen, which opens the player database from the
// user's data folder, runs its load steps one a frame and then opens the paged main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <GLES/gl.h>
#include <libxml/parser.h>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "FlowTestSupport.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/FontManager.h"
#include "support/GameStartLoads.h"
#include "IO/DatabaseManager.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/ScreenManager.h"
#include "Math/ScreenCoord.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "Widgets/WidgetHelper.h"
#include "support/GLTestContext.h"
#include "Flow/MessageID.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ValueTweaker.h"

namespace
{

// The game started headless on a French desktop over the built content, with the player database
// the test put in the data folder; the start is undone on destruction so other tests find nothing of it.
class FrenchStart
{
public:
    // The callback receives the content root and the full path the database must have, and runs
    // inside the constructor, so the file is in place before start() can open it. A fatal gtest
    // assertion cannot be used in a constructor; problems are therefore kept in the members and
    // reported through ready().
    explicit FrenchStart(const std::function<void(const std::string& content, const std::string& database)>& placeDatabase)
        : mContent(std::string(DADEZ_BUILD_DIR) + "/Content")
    {
        mMounted = Dadez::mountContentTree(mContent);
        Dadez::DadezGame_Linux::setContentFolder(mContent);
        // The folder has to exist before the callback runs, because copy_file does not create
        // parent directories.
        std::filesystem::create_directories(mDataHome.dataFolder());
        placeDatabase(mContent, mDataHome.dataFolder() + "/danto.db");
        // A French desktop: the game's texts come from the French column.
        setenv("LANGUAGE", "fr_FR:en", 1);
        mLoading = mGl.createSharedContext();
        // Screens left by an earlier test in the same process would otherwise be found by name and
        // end runToMainMenu() too early.
        Orvel::ScreenManager::reset();
        Orvel::GraphicsGL::resetState();
    }

    // Members are destroyed only after this body, so the GL context still exists while the app
    // stops and the loaded resources are dropped. The app is stopped first, before the tables and
    // managers it uses are emptied.
    ~FrenchStart()
    {
        // A test whose ready() check fails returns before start(), and then there is nothing to
        // stop.
        if (mStarted)
            mApp.stop();
        unsetenv("LANGUAGE");
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
        Orvel::TextManager::mDictionary.clear();
        Orvel::TextManager::mSubtitles.clear();
        // The start loaded the game's fonts, achievements and fluid textures; other tests expect none.
        TestSupport::forgetWhatTheGameStartLoaded();
        Orvel::SoundManager::teardown();
        Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
        Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    }

    bool ready() const { return mMounted && mGl.isValid() && mLoading != nullptr; }
    std::string error() const { return mGl.error(); }
    const FlowTest::TempDataHome& dataHome() const { return mDataHome; }
    Dadez::OrvelGameApp& app() { return mApp; }

    // Call this once ready() is true. View and pixel sizes are equal, so one point is one pixel
    // and the viewport below covers the whole surface.
    void start()
    {
        Dadez::HostEnvironment environment;
        environment.viewWidth = 320;
        environment.viewHeight = 480;
        environment.pixelWidth = 320;
        environment.pixelHeight = 480;
        environment.headless = true;
        // Only a raw pointer is handed over; this fixture keeps ownership, so the context must
        // outlive the app.
        environment.loadingContext = mLoading.get();
        glViewport(0, 0, 320, 480);
        mApp.start(environment);
        mStarted = true;
    }

    // Frames until the main menu is up (at most ten seconds of them); true when the loading screen
    // was seen on the way.
    bool runToMainMenu()
    {
        // Each pass advances the game by a fixed 1/60 s, so 600 passes are ten seconds of game
        // time whatever the real speed. The result tells only about the loading screen: after a
        // timeout it can still be true, so callers that need the menu look it up themselves.
        bool sawLoadingScreen = false;
        for (int frame = 0; frame < 600 && !Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2);
             ++frame)
        {
            mApp.update(1.0f / 60.0f);
            // Looked up after every update until found, then kept, since the loading screen may be
            // gone by the time the loop ends.
            sawLoadingScreen
                = sawLoadingScreen || Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LOADING) != nullptr;
            mApp.draw();
        }
        return sawLoadingScreen;
    }

private:
    std::string mContent;
    bool mMounted = false;
    bool mStarted = false;
    FlowTest::TempDataHome mDataHome;
    TestSupport::GLTestContext mGl{320, 480};
    // The declaration order matters: members are destroyed in reverse, so the app goes first, then
    // this shared context, then the main context it was created from.
    std::unique_ptr<Dadez::GLContext> mLoading;
    Dadez::OrvelGameApp mApp{[] { return std::make_unique<Dadez::DadezGame_Linux>(); }};
};

// copy_file throws if the target already exists, so the data folder must not hold a database yet.
// The tests work on the copy and leave the seed unchanged.
void copySeed(const std::string& content, const std::string& database)
{
    std::filesystem::copy_file(content + "/Dadez/Data/danto.db", database);
}

} // namespace

TEST(LinuxRootStart, TheLoadingScreenOpensTheMainMenu)
{
    FrenchStart game(copySeed);
    ASSERT_TRUE(game.ready()) << game.error();
    game.start();
    EXPECT_TRUE(game.runToMainMenu()) << "the game starts on the loading screen";
    ASSERT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr)
        << "then opens the main menu";
    // runToMainMenu() stops as soon as the menu exists, when the loading screen may still be
    // there; half a second of further frames lets it leave.
    for (int frame = 0; frame < 30; ++frame)
    {
        game.app().update(1.0f / 60.0f);
        game.app().draw();
    }
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LOADING), nullptr) << "the loading screen is gone";
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY), nullptr) << "no level is started";
    EXPECT_TRUE(std::filesystem::exists(game.dataHome().dataFolder() + "/danto.db"));
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(Orvel::TextManager::getString("MM_PLAY"), "Jouer");
    // Choosing another language reloads the table with that language's column.
    Orvel::TextManager::mCurrentLanguage = Orvel::GERMAN;
    // No frame runs between this call and the check below, so the handler has to reload the table
    // before it returns. The language must be set first, as the message carries none.
    game.app().game()->messageRx(Orvel::Message(Orvel::kMessageCategoryGame, Dadez::MID_NotifyLanguageChanged));
    EXPECT_EQ(Orvel::TextManager::getString("MM_PLAY"), "Spielen");
}

TEST(LinuxRootStart, TheContentFolderIsKnownToTheGameAndItsSounds)
{
    // Both paths are static or singleton state that an earlier test may have filled; emptied here,
    // they can only match below if this start sets them.
    Dadez::GameSettings::ContentBasePath.clear();
    Orvel::SoundManager::getInstancePtr()->mContentBasePath.clear();
    FrenchStart game(copySeed);
    ASSERT_TRUE(game.ready()) << game.error();
    game.start();
    game.runToMainMenu();
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    EXPECT_EQ(Dadez::GameSettings::ContentBasePath, content);
    EXPECT_EQ(Orvel::SoundManager::getInstancePtr()->mContentBasePath, content) << "the loading screen's sound start";
    EXPECT_TRUE(std::filesystem::is_regular_file(Dadez::GameSettings::ContentBasePath + "/Dadez/Audio/sounds.xml"));
    // A restart of the sounds (back from suspension) hands the folder on again.
    Orvel::SoundManager::getInstancePtr()->mContentBasePath.clear();
    Dadez::GameSettings::reinitializeSoundManager();
    EXPECT_EQ(Orvel::SoundManager::getInstancePtr()->mContentBasePath, content);
}

TEST(LinuxRootStart, TheStartDescribesThePortraitScreenInPointsAndMillimetres)
{
    FrenchStart game(copySeed);
    ASSERT_TRUE(game.ready()) << game.error();
    game.start();
    game.runToMainMenu();
    EXPECT_EQ(Dadez::GameSettings::CurrentDeviceOrientation, 0) << "the desktop window stands upright";
    // The default profile is a phone: its screen is 50.8 x 76.2 mm, shown on 320 x 480 points.
    const Dadez::ScreenSizeMM phone = Dadez::DeviceHelpers::screenDimensionsInMMPortrait(false);
    EXPECT_FLOAT_EQ(Orvel::ScreenCoord::sRealScreenSize.x, phone.width);
    EXPECT_FLOAT_EQ(Orvel::ScreenCoord::sRealScreenSize.y, phone.height);
    // A layout size given in millimetres takes its size in points from that screen.
    const std::string layout = R"(<Widget iconSizeMM="10 20"/>)";
    // The length is passed explicitly and "layout.xml" merely names the document in parser
    // messages; no such file is read. The size is taken out as a value before the document is
    // freed.
    xmlDocPtr document
        = xmlReadMemory(layout.data(), static_cast<int>(layout.size()), "layout.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(document, nullptr);
    const Orvel::Vector2 size = Orvel::WidgetHelper::parseMillimetres(xmlDocGetRootElement(document), "iconSizeMM");
    xmlFreeDoc(document);
    // Each axis has its own scale: 10 mm across is 10 * 320 / 50.8, about 63 points, and 20 mm
    // down is 20 * 480 / 76.2, about 126 points.
    EXPECT_FLOAT_EQ(size.x, 10.0f * 320.0f / phone.width);
    EXPECT_FLOAT_EQ(size.y, 20.0f * 480.0f / phone.height);
}

TEST(LinuxRootStart, TheShippedTweakablesAreTheGamesOwnValues)
{
    FrenchStart game(copySeed);
    ASSERT_TRUE(game.ready()) << game.error();
    game.start();
    // No frame has run yet, so the values must be loaded by the time start() returns. The pointers
    // are checked together before any is read.
    const Orvel::TweakableValue* gravity = Orvel::ValueTweaker::getTweakable("GRAVITY");
    const Orvel::TweakableValue* distance = Orvel::ValueTweaker::getTweakable("COLLISION_DISTANCE");
    const Orvel::TweakableValue* densityMin = Orvel::ValueTweaker::getTweakable("PARTICLE_SIZE_DENSITY_MIN");
    const Orvel::TweakableValue* densityMax = Orvel::ValueTweaker::getTweakable("PARTICLE_SIZE_DENSITY_MAX");
    ASSERT_TRUE(gravity != nullptr && distance != nullptr && densityMin != nullptr && densityMax != nullptr)
        << "the start loads the content's tweakables";
    // The fluids play as tuned: the file names the values the simulation starts from.
    EXPECT_EQ(gravity->asVector2(), DadezConstants::GRAVITY);
    EXPECT_FLOAT_EQ(distance->asFloat(), DadezConstants::COLLISION_DISTANCE);
    EXPECT_FLOAT_EQ(densityMin->asFloat(), 0.0f);
    EXPECT_FLOAT_EQ(densityMax->asFloat(), 1.0f);
}

TEST(LinuxRootStart, ADamagedPlayerDatabaseIsToldInThePlayersLanguage)
{
    // The seed with one page in its middle overwritten by bytes no page holds.
    FrenchStart game(
        [](const std::string& content, const std::string& database)
        {
            copySeed(content, database);
            const auto size = std::filesystem::file_size(database);
            // Opening for both reading and writing keeps the existing bytes; writing alone would
            // truncate the file. The stream closes when the lambda ends, so the damage is on disk
            // before the game starts.
            std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
            constexpr std::streamoff kPage = 4096;
            // The integer divisions come first so that the offset falls on a page boundary: 41000
            // bytes give 10 whole pages, half of that is 5, and the write starts at 20480.
            file.seekp((static_cast<std::streamoff>(size) / kPage / 2) * kPage);
            const std::string garbage(static_cast<size_t>(kPage), '\xA5');
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        });
    ASSERT_TRUE(game.ready()) << game.error();
    // The capture begins before start() because the database is opened during the start-up, and it
    // is collected before the first assertion so that no early return leaves stderr captured.
    testing::internal::CaptureStderr();
    game.start();
    game.runToMainMenu();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr) << log;
    const size_t told = log.find("told the player: ");
    ASSERT_NE(told, std::string::npos) << log;
    // Cuts out the single line with the notice, since other log lines may well contain the full
    // path that is ruled out below. Without a newline the count becomes huge and substr stops at
    // the end of the log.
    const std::string notice = log.substr(told, log.find('\n', told) - told);
    EXPECT_NE(notice.find("Votre progression enregistrée était endommagée"), std::string::npos) << notice;
    EXPECT_NE(notice.find("danto.backup-"), std::string::npos) << "names the damaged file that is kept";
    EXPECT_EQ(notice.find(game.dataHome().dataFolder()), std::string::npos) << "by its name, not its whole path";
    // A leftover placeholder would mean that the file name was never filled into the translated
    // text.
    EXPECT_EQ(notice.find("%s"), std::string::npos) << notice;
}

TEST(LinuxRootStart, DesktopLocalesGiveTheGamesLanguageCodes)
{
    struct Case
    {
        const char* language;
        const char* lang;
        const char* code;
    };
    // LANGUAGE wins over LANG and its first entry counts, so "de:en" with a French LANG gives
    // "de". Region matters for Spanish and Chinese: es_ES gives "es-sp" but es_MX plain "es". C,
    // POSIX and empty settings give no code, yet LANGUAGE still counts when LANG is C, as the last
    // row shows.
    const Case cases[] = {
        {"", "fr_FR.UTF-8", "fr"},
        {"de:en", "fr_FR.UTF-8", "de"},
        {"", "es_ES.UTF-8", "es-sp"},
        {"", "es_MX.UTF-8", "es"},
        {"", "zh_TW.UTF-8", "zh-hant"},
        {"", "zh_CN", "zh-hans"},
        {"", "C.UTF-8", ""},
        {"", "POSIX", ""},
        {"", "", ""},
        {"pt_BR", "C", "pt"},
    };
    // In POSIX these two take precedence over LANG, so values from the machine running the test
    // could otherwise decide the result.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases)
    {
        // An empty entry leaves the variable set but empty, which has to be treated like an absent
        // one: the first row then falls through to LANG and gives "fr".
        setenv("LANGUAGE", c.language, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Dadez::DadezGame_Linux::desktopLanguageCode(), c.code) << c.language << " / " << c.lang;
    }
    // The environment belongs to the whole process; the last row's pt_BR would otherwise reach
    // later tests.
    unsetenv("LANGUAGE");
    unsetenv("LANG");
}
