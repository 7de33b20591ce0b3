// The game's own outside pages and its screenshot share, through the running game: on a fresh install
// (no page addresses in the settings) the credits page's links open the pages shipped in the content
// tree in the user's browser (a stand-in opener here); a share with a screenshot keeps the screen as
// drawn in the pictures folder as a PNG and tells the player where, in the game's dialogue.
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "FrameImage.h"
#include "LinuxRootSession.h"
#include "Screens/Menus/Screen_Credits.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Services/TestServers.h"

namespace
{
namespace fs = std::filesystem;

class ShellPagesAndShare : public FlowTest::LinuxRootSession
{
protected:
    // The main menu on a machine the settings call online, so the credits' links are followed.
    void startOnline()
    {
        TestServers::writeFile(fs::path(dataFolder()) / "settings.json", R"({"connectivity": "wifi"})");
        start();
        auto menuReady = [] {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded()
                && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        ASSERT_TRUE(runUntil(menuReady));
    }
};

TEST_F(ShellPagesAndShare, TheCreditsLinksOpenTheShippedPagesOnAFreshInstall)
{
    startOnline();
    std::vector<std::string> opened;
    game().responder().outsidePages().mLauncher = [&opened](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    // What the settings page's credits button does.
    Dadez::ScreenSettings::goCredits(true);
    auto credits = [] {
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        return top != nullptr && top->mScreenName == Dadez::SCREEN_CREDITS && !Orvel::ScreenManager::isTransitioning()
            ? dynamic_cast<Dadez::Screen_Credits*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_CREDITS))
            : nullptr;
    };
    ASSERT_TRUE(runUntil([&credits] { return credits() != nullptr && credits()->mWidgetMgr != nullptr; }));
    const struct
    {
        int widget;
        const char* page;
        const char* words; // what the page says
    } cases[] = {
        {Dadez::Screen_Credits::W_Support, "help.html", "<h1>Help</h1>"},
        {Dadez::Screen_Credits::W_Home, "credits.html", "<h1>Credits</h1>"},
        {Dadez::Screen_Credits::W_Terms, "terms.html", "<h1>Terms of use</h1>"},
        {Dadez::Screen_Credits::W_Privacy, "privacy.html", "<h1>Privacy</h1>"},
    };
    for (const auto& c : cases)
    {
        opened.clear();
        const Orvel::Widget* link = credits()->mWidgetMgr->getWidget(c.widget);
        ASSERT_NE(link, nullptr) << c.page;
        tap(*link, nullptr);
        runUntil([&opened] { return !opened.empty(); }, 30);
        ASSERT_EQ(opened.size(), 1u) << c.page;
        const std::string prefix = "file://";
        ASSERT_EQ(opened[0].compare(0, prefix.size(), prefix), 0) << opened[0];
        const fs::path page = opened[0].substr(prefix.size());
        EXPECT_EQ(page.filename(), c.page);
        EXPECT_EQ(fs::canonical(page.parent_path()), fs::canonical(fs::path(mContent) / "Dadez/Pages"));
        EXPECT_NE(TestServers::readFile(page).find(c.words), std::string::npos) << page;
    }
}

TEST_F(ShellPagesAndShare, AShareKeepsTheScreenAsAPngInThePicturesFolderAndSaysWhere)
{
    startOnline();
    TestServers::TempFolder pictures;
    std::string told;
    Dadez::ScreenShare& share = game().responder().screenShare();
    share.mPicturesFolder = [&pictures] { return (pictures.path() / "Pictures").string(); };
    share.mTellPlayer = [&told](const std::string& path) {
        told = path;
        Dadez::ScreenShare::showSavedDialogue(path);
    };
    runUntil([] { return false; }, 5);
    redraw();
    const Dadez::FrameImage drawn = Dadez::FrameImage::readFramebuffer(kWidth, kHeight);
    // As the level list asks once the player has said to share.
    Orvel::PropertyList tweet;
    tweet.setValueForKey("message", std::string("All the stars!"));
    tweet.setValueForKey("capture_screen", 1);
    Dadez::sendPlatformMessage(Dadez::MID_RequestTweet, tweet);

    ASSERT_FALSE(told.empty()) << "the player is told where the picture is";
    EXPECT_EQ(fs::path(told).parent_path(), pictures.path() / "Pictures");
    EXPECT_EQ(fs::path(told).extension(), ".png");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, told.c_str()));
    png.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(png.width, static_cast<unsigned>(kWidth));
    ASSERT_EQ(png.height, static_cast<unsigned>(kHeight));
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    for (const auto& [x, y] : {std::pair {4, 4}, std::pair {kWidth / 2, kHeight / 2}, std::pair {kWidth - 5, kHeight - 5}})
    {
        const std::uint8_t* saved = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        const Dadez::Rgba8 shown = drawn.pixel(x, y);
        EXPECT_EQ(saved[0], shown.r) << x << "," << y;
        EXPECT_EQ(saved[1], shown.g) << x << "," << y;
        EXPECT_EQ(saved[2], shown.b) << x << "," << y;
    }
    ASSERT_TRUE(runUntil([] {
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        return top != nullptr && top->mScreenName == Dadez::SCREEN_DIALOGUE;
    }, 60)) << "the game's dialogue says where the picture is";
    EXPECT_EQ(Orvel::TextManager::getString("SCREENSHOT_SAVED_IN").find("*S*"), std::string::npos);

    // A share without a picture keeps nothing.
    told.clear();
    Orvel::PropertyList words;
    words.setValueForKey("message", std::string("Just words"));
    Dadez::sendPlatformMessage(Dadez::MID_RequestTweet, words);
    EXPECT_TRUE(told.empty());
}

} // namespace
