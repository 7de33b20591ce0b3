// A download asked for while the content server cannot be reached: the game answers the request
// with its failure message and shows the connection-problem alert (one "OK" button), for the
// content pack (1044) and the level of the week (1146).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "Flow/FlowTestSupport.h"
#include "Flow/LinuxRootSession.h"
#include "Flow/MessageID.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "assets/EasyReachability.h"

namespace
{
// Every host and address unreachable, as with the cable pulled.
class NoConnection : public Services::ReachabilityFlagsSource
{
public:
    std::optional<uint32_t> flagsForHost(const std::string&) override { return 0u; }
    std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return 0u; }
};

class ConnectionProblemAlertTest : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        Services::EasyReachability::sharedReachability().setFlagsSource(
            std::make_shared<Services::SystemReachabilityFlags>());
        FlowTest::LinuxRootSession::TearDown();
    }

    // Starts the game pointed at a server it cannot reach, asks for the download and looks for
    // the failure message (0: none to look for) and the alert.
    void requestWithoutAConnection(int request, int failure)
    {
        std::filesystem::create_directories(dataFolder());
        std::ofstream(std::filesystem::path(dataFolder()) / "settings.json")
            << R"({"contentServer": "http://127.0.0.1:9/drav/api/", "allowLoopbackHttp": true})";
        Services::EasyReachability::sharedReachability().setFlagsSource(std::make_shared<NoConnection>());
        start();
        auto menuShown = [] {
            return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        };
        ASSERT_TRUE(runUntil(menuShown));
        EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE), nullptr);
        FlowTest::MessageRecorder recorder;
        Dadez::sendPlatformMessage(request);
        if (failure != 0)
        {
            EXPECT_NE(recorder.find(failure), nullptr);
        }
        frame();
        auto* alert =
            dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE));
        ASSERT_NE(alert, nullptr) << "the connection-problem alert";
        EXPECT_EQ(alert->getDialogueType(), 1) << "one button";
        EXPECT_EQ(alert->getLayoutPath(), "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    }
};
} // namespace

TEST_F(ConnectionProblemAlertTest, APackDownloadWithoutAConnectionShowsTheAlert)
{
    requestWithoutAConnection(Dadez::MID_RequestDownloadPackContent, Dadez::MID_NotifyPackContentDownloadFailed);
}

TEST_F(ConnectionProblemAlertTest, ALevelOfTheWeekDownloadWithoutAConnectionShowsTheAlert)
{
    // Its failure reply (1155) is taken by the main menu before any other receiver hears it.
    requestWithoutAConnection(Dadez::MID_RequestDownloadLevelOfTheWeek, 0);
}
