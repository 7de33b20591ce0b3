// A "saveimage" link opened into the running game: once the picture is saved in the pictures
// folder, the game shows its alert (the dialogue with the "Downloaded!" title and one button).
#include <gtest/gtest.h>

#include <filesystem>

#include "Flow/LinuxRootSession.h"
#include "IO/FilesTestSupport.h"
#include "Screens/Story/Screen_Dialogue.h"

namespace
{
class PictureSavedAlertTest : public FlowTest::LinuxRootSession
{
};
} // namespace

TEST_F(PictureSavedAlertTest, ASavedPictureShowsTheAlert)
{
    start();
    auto menuShown = [] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuShown));
    FilesTest::TempDir pictures;
    Dadez::LinkHandler& links = game().responder().links();
    links.mFetcher = [](const std::string&, std::string& bytes, const std::atomic<bool>&) {
        bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
        return true;
    };
    links.mPicturesFolder = [&pictures] { return pictures.path(); };
    ASSERT_TRUE(links.open("dadez://saveimage?img=https://pics.test/a.png"));
    links.finishDownloads();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE), nullptr);
    frame();
    auto* alert = dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE));
    ASSERT_NE(alert, nullptr) << "the picture-saved alert";
    EXPECT_EQ(alert->getDialogueType(), 1) << "one button";
    EXPECT_EQ(alert->getLayoutPath(), "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures.path()), std::filesystem::directory_iterator()),
              1);
}
