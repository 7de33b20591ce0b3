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

TEST_F(DamagedContentSession, AMainMenuLayoutThatCannotBeReadShowsTheErrorScreen)
{
    damage("/Dadez/Data/SN_MainMenu_v2.xml");
    start();
    ASSERT_TRUE(runUntil([] { return usableScreen(); }));
    for (int i = 0; i < 10; ++i)
        frame();
    auto* error = dynamic_cast<Dadez::Screen_LayoutError*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::Screen_LayoutError::kScreenId));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), error);
    EXPECT_NE(error->message().find("/Dadez/Data/SN_MainMenu_v2.xml is damaged"), std::string::npos)
        << error->message();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr);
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
