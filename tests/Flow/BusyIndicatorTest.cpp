// The busy indicator while main content downloads, as a player sees it: the game starts against a
// server whose catalogue lists a small new asset; the check the main menu makes downloads it without
// a word, and while the server holds the file back the indicator turns in the top-right corner of
// real frames; once the file has arrived it slides away.
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/DadezGame.h"
#include "Flow/NotificationSingleton.h"
#include "LinuxRootSession.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Services/TestServers.h"
#include "assets/Digests.h"
#include "support/FrameCapture.h"

namespace
{
namespace fs = std::filesystem;

// The busy texture's teal, as drawn.
const Dadez::Rgba8 kBusyTeal{46, 196, 182, 255};

// Teal pixels in the top-right corner of the frame (a quarter of the width, an eighth of the height).
int tealInTheTopRightCorner(const TestSupport::FrameCapture& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height() / 8; ++y)
        for (int x = frame.width() * 3 / 4; x < frame.width(); ++x)
            count += TestSupport::colourNear(frame.pixel(x, y), kBusyTeal, 24) ? 1 : 0;
    return count;
}

// Pixels of the top-right corner (where the indicator turns) that differ between two frames.
int changedInTheCorner(const TestSupport::FrameCapture& a, const TestSupport::FrameCapture& b)
{
    int count = 0;
    for (int y = 0; y < 56; ++y)
        for (int x = a.width() - 56; x < a.width(); ++x)
            count += TestSupport::colourNear(a.pixel(x, y), b.pixel(x, y), 24) ? 0 : 1;
    return count;
}

// The pixels where the indicator turns (its box at this view size, with a little room).
std::vector<Dadez::Rgba8> indicatorBox(const TestSupport::FrameCapture& frame)
{
    std::vector<Dadez::Rgba8> pixels;
    for (int y = 8; y < 44; ++y)
        for (int x = frame.width() - 44; x < frame.width() - 4; ++x)
            pixels.push_back(frame.pixel(x, y));
    return pixels;
}

class BusyIndicator : public FlowTest::LinuxRootSession
{
};
} // namespace

TEST_F(BusyIndicator, TurnsInTheCornerWhileMainContentDownloadsAndLeavesWhenItArrives)
{
    // The fault server holds the asset (its name ends in "held") until the test lets it go.
    TestServers::FaultServer server;
    const std::string body = "held";
    const nlohmann::json entry = {{"asset", "held"},          {"assetVersion", "1.0"},
                                  {"archive", false},         {"fileName", "held.bin"},
                                  {"fileSize", body.size()}, {"fileSizeUncompressed", body.size()},
                                  {"sha256", Services::sha256Hex(body)}};
    server.serve("/drav/api/listassets/kqz-full",
                 nlohmann::json{{"result", {{"data", nlohmann::json::array({entry})}}}}.dump());
    fs::create_directories(dataFolder());
    std::ofstream(fs::path(dataFolder()) / "settings.json")
        << R"({"contentServer": ")" << server.baseURL()
        << R"(/drav/api/", "allowLoopbackHttp": true, "connectivity": "wifi"})";

    start();
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    ASSERT_TRUE(runUntilWithin([&] { return server.heldNow() == 1; }))
        << "the main menu's check asks for the catalogue and the small asset downloads at once";
    // Before the download starts nothing is drawn there.
    redraw();
    const TestSupport::FrameCapture before = TestSupport::FrameCapture::read();
    ASSERT_TRUE(runUntil([&] { return notices->busyIndicatorShown() && notices->busyIndicatorSlide() == 1.0f; }))
        << "the download's start switches the indicator on and it slides in";
    const TestSupport::FrameCapture busy = TestSupport::FrameCapture::read();
    EXPECT_GT(tealInTheTopRightCorner(busy), tealInTheTopRightCorner(before) + 6)
        << "the indicator's teal is drawn in the top-right corner";
    EXPECT_GT(changedInTheCorner(before, busy), 150) << "over what was there";

    // It turns once a second: half a second on, the same corner is drawn at another angle.
    runUntil([] { return false; }, 30);
    const TestSupport::FrameCapture turned = TestSupport::FrameCapture::read();
    EXPECT_NE(indicatorBox(busy), indicatorBox(turned));

    server.releaseHeld(1);
    const fs::path arrived = fs::path(dataFolder()) / "DRAV/held.bin";
    ASSERT_TRUE(runUntilWithin([&] { return !notices->busyIndicatorShown() && notices->busyIndicatorSlide() == 0.0f; }))
        << "the download's end switches the indicator off and it slides out";
    std::ifstream file(arrived, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), body);
    redraw();
    const TestSupport::FrameCapture after = TestSupport::FrameCapture::read();
    EXPECT_EQ(tealInTheTopRightCorner(after), tealInTheTopRightCorner(before));
    EXPECT_EQ(changedInTheCorner(before, after), 0) << "the corner is as it was";
}

TEST_F(BusyIndicator, SwitchesItselfOffAfterAMinute)
{
    start();
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr; }));
    runUntil([] { return false; }, 10);
    const TestSupport::FrameCapture before = TestSupport::FrameCapture::read();
    const int without = tealInTheTopRightCorner(before);
    notices->showBusyIndicator();
    runUntil([] { return false; }, 60);
    EXPECT_TRUE(notices->busyIndicatorShown());
    const TestSupport::FrameCapture shown = TestSupport::FrameCapture::read();
    EXPECT_GT(tealInTheTopRightCorner(shown), without + 6);
    EXPECT_GT(changedInTheCorner(before, shown), 150);
    // A minute of game time (the game's longest step, a fifteenth of a second, at a time), then
    // frames while it slides out.
    for (int step = 0; step < 61 * 15 && notices->busyIndicatorShown(); ++step)
        app().update(Dadez::DadezGame::kLongestFrame);
    EXPECT_FALSE(notices->busyIndicatorShown());
    EXPECT_GT(notices->busyIndicatorElapsed(), Dadez::NotificationSingleton::kBusyIndicatorLifetime);
    ASSERT_TRUE(runUntil([&] { return notices->busyIndicatorSlide() == 0.0f; }, 120));
    // (A minute on, the menu behind has moved on: only the indicator's teal is looked for.)
    redraw();
    EXPECT_LE(tealInTheTopRightCorner(TestSupport::FrameCapture::read()), without);
}
