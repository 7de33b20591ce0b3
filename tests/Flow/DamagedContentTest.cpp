// Damaged content files at start, as a hostile or broken install would hold them: each is cut to
// half its length in a folder mounted over the content tree. Every one is named in the log with the
// reason, and the game still reaches a usable screen: the main menu, or, when the main menu's own
// layout is the damaged file, the plain layout-error screen that says which file and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Audio/StandInAudioSystem.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "LinuxRootSession.h"
#include "Screens/Common/Screen_LayoutError.h"

namespace
{

struct DamagedFile
{
    const char* path;
    // What the log must say about it.
    std::string named;
};

class DamagedContentSession : public FlowTest::LinuxRootSession
{
protected:
    static constexpr unsigned int kOverPriority = 10;

    void SetUp() override
    {
        FlowTest::LinuxRootSession::SetUp();
        // The sounds load as in the program, into the stand-in audio kit.
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
    }

    // Cuts the content file to half its length in the folder mounted over the content tree.
    void damage(const std::string& path)
    {
        const std::string whole = FilesTest::readFile(mContent + path);
        ASSERT_GT(whole.size(), 16u) << path;
        mDamaged = mOver / path.substr(1);
        FilesTest::writeFile(mDamaged, whole.substr(0, whole.size() / 2));
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mFileMapper.addFile(mDamaged);
        files->mDefaultHandler->addBasePath(mOver.path(), kOverPriority);
    }
    void TearDown() override
    {
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mDefaultHandler->removeBasePath(mOver.path());
        FlowTest::LinuxRootSession::TearDown();
    }

    static bool usableScreen()
    {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
            || Orvel::ScreenManager::getScreenWithName(Dadez::Screen_LayoutError::kScreenId) != nullptr;
    }

    FilesTest::TempDir mOver;
    std::string mDamaged;
};

class DamagedContent : public DamagedContentSession, public ::testing::WithParamInterface<DamagedFile>
{
protected:
    void SetUp() override
    {
        DamagedContentSession::SetUp();
        damage(GetParam().path);
    }
};

TEST_P(DamagedContent, IsNamedAndTheGameReachesAUsableScreen)
{
    testing::internal::CaptureStderr();
    start();
    const bool reached = runUntil([] { return usableScreen(); });
    for (int i = 0; i < 10; ++i)
        frame();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reached) << log;
    EXPECT_NE(log.find(GetParam().named), std::string::npos) << log;
    EXPECT_TRUE(usableScreen()) << "and stays there";
}

// A damaged main-menu layout in a folder mounted over the shipped content (downloaded content, the
// editor's overlay) gives way to the shipped copy: the main menu shows, with a warning naming both,
// and no later start is stuck on the error screen. (A layout with no copy that loads falls back to
// the error screen: LayoutFailureGuardTest.)
TEST_F(DamagedContentSession, ADamagedMainMenuLayoutOverTheShippedOneGivesWayToIt)
{
    damage("/Dadez/Data/SN_MainMenu_v2.xml");
    testing::internal::CaptureStderr();
    start();
    ASSERT_TRUE(runUntil([] { return usableScreen(); }));
    for (int i = 0; i < 10; ++i)
        frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::Screen_LayoutError::kScreenId), nullptr);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr);
    EXPECT_NE(log.find("SN_MainMenu_v2.xml does not load; the copy at " + mContent + "/Dadez/Data/SN_MainMenu_v2.xml"),
              std::string::npos)
        << log.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    AtStart, DamagedContent,
    ::testing::Values(
        DamagedFile{"/Dadez/Data/SN_MainMenu_v2.xml",
                    "no root element in XML: /Dadez/Data/SN_MainMenu_v2.xml cannot be read (Premature end of data"},
        DamagedFile{"/Dadez/Fonts/LeftHook.fnt", "no root element in XML: /Dadez/Fonts/LeftHook.fnt cannot be read ("},
        DamagedFile{"/Dadez/Audio/sounds.xml", "no root element in XML: /Dadez/Audio/sounds.xml cannot be read ("},
        DamagedFile{"/Dadez/Textures/ui_atlas.png",
                    "truncated PNG: a chunk runs past the end of the file\n  --> filename:/Dadez/Textures/ui_atlas.png"},
        DamagedFile{"/Dadez/Textures/ui_atlas.imagelist",
                    "no root element in XML: /Dadez/Textures/ui_atlas.imagelist cannot be read ("},
        // A button's sound, kept in memory from the start: its data chunk runs past the file's end.
        DamagedFile{"/Dadez/Audio/SFX/button_press.wav", "ERROR loading sound {/Dadez/Audio/SFX/button_press.wav}"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info)
    {
        std::string name = std::filesystem::path(info.param.path).filename().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
