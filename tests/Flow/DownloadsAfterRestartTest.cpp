// What a player downloaded stays in use after the game is closed and started again: the level of
// the week, fetched from nginx on loopback, brings its text table in the week's Script folder, and
// the table is read both on arrival and at every later start; a voice-over pack left in the download
// folder by an earlier run is used for the player's language once the sound manager starts.
#include <nlohmann/json.hpp>

#include "Audio/StandInAudioSystem.h"
#include "ContentDownloadClients.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "IO/FileManager.h"
#include "LinuxRootSession.h"
#include "Services/TestServers.h"
#include "Text/TextManager.h"
#include "Utilities/SoundManager.h"
#include "assets/Digests.h"

namespace
{
namespace fs = std::filesystem;
using namespace TestServers;

constexpr const char* kVoiceLine = "/Dadez/Audio/VO/vo_halvard_intro_01.wav";
constexpr const char* kWeekTitle = "LOTW_WEEK_TITLE";

// The bytes the file manager gives for a content path, read the way the game reads its files.
class ContentRead
{
public:
    explicit ContentRead(const std::string& path)
    {
        Orvel::FileManager::getInstancePtr()->readFile(path, Orvel::CreateMemberCallbackPtr(*this, &ContentRead::_read));
    }
    bool found = false;
    std::string bytes;

private:
    void _read(void* parameters)
    {
        auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
        found = read->result == Orvel::ResultCode_Success && read->buffer != nullptr;
        if (found)
            bytes.assign(reinterpret_cast<const char*>(read->buffer), read->length);
        delete[] read->buffer;
        read->buffer = nullptr;
    }
};

class DownloadsAfterRestart : public FlowTest::LinuxRootSession
{
protected:
    void SetUp() override
    {
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        LinuxRootSession::SetUp();
    }
    void TearDown() override
    {
        LinuxRootSession::TearDown();
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    // The game's start of its sound manager, which tells the shell (1118).
    void soundsStarted()
    {
        runUntil([] { return Orvel::SoundManager::getInstancePtr()->isInitialized(); }, 120);
        if (!Orvel::SoundManager::getInstancePtr()->isInitialized())
            Dadez::GameSettings::reinitializeSoundManager();
        ASSERT_TRUE(Orvel::SoundManager::getInstancePtr()->isInitialized());
        frame();
    }

    // The week's archive as the asset server lists and serves it.
    void publishLevelOfTheWeek()
    {
        writeZip(mSite.path() / "lotw_0.zip",
                 {{"Content/Dadez/Levels/lotw_week.level", "level"},
                  {"Content/Dadez/Script/LOTW_Qelm_0.txt",
                   "TEXT_ID\tENGLISH_NTSC\tFRENCH_NTSC\r\nLOTW_WEEK_TITLE\tThe Week's Dig\tLe trou de la semaine\t\r\n"}});
        const std::string bytes = readFile(mSite.path() / "lotw_0.zip");
        const std::string app = Dadez::LevelOfWeekAssetManager::appName();
        writeFile(mSite.path() / "drav/api/downloadasset" / app / "lotw0", bytes);
        const nlohmann::json entry = {{"asset", "lotw0"},          {"assetVersion", "1.0"},
                                      {"archive", true},           {"fileName", "lotw_0.zip"},
                                      {"fileSize", bytes.size()},  {"fileSizeUncompressed", bytes.size()},
                                      {"sha256", Services::sha256Hex(bytes)}};
        writeFile(mSite.path() / "drav/api/listassets" / app,
                  nlohmann::json{{"result", {{"data", nlohmann::json::array({entry})}}}}.dump());
    }

    void pointAtServerInFrench(const std::string& server)
    {
        writeFile(fs::path(dataFolder()) / "settings.json",
                  R"({"contentServer": ")" + server + R"(/drav/api/", "allowLoopbackHttp": true, "language": "fr"})");
    }

    TempFolder mSite;
};

TEST_F(DownloadsAfterRestart, TheWeeksTextsAndADownloadedVoiceOverAreUsedAgainAfterARestart)
{
    NginxServer nginx(mSite.path());
    ASSERT_TRUE(nginx.running());
    publishLevelOfTheWeek();
    pointAtServerInFrench(nginx.baseURL());
    // A voice-over pack for French, left in the download folder by an earlier run.
    const fs::path voice = fs::path(dataFolder()) / "DRAV/Localized_VO/Content/Dadez/Audio/VO/Localized"
        / fs::path(kVoiceLine).filename();
    writeFile(voice, "RIFF-the-french-line");

    start();
    ASSERT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(Dadez::GameSettings::LOTWDRAVLanguageTextPath,
              (fs::path(dataFolder()) / "DRAV/LevelOfTheWeek/Content/Dadez/Script/").string())
        << "the week's text folder is set before anything was downloaded";
    soundsStarted();
    auto frenchMapped = [] {
        const auto& folders = Orvel::SoundManager::getInstancePtr()->getLanguageFolders();
        const auto french = folders.find(Orvel::FRENCH_NTSC);
        return french != folders.end() && french->second == "Localized";
    };
    EXPECT_TRUE(frenchMapped()) << "the sound manager's start (1118) maps the downloaded voice-over";
    EXPECT_EQ(ContentRead("/Dadez/Audio/VO/Localized/vo_halvard_intro_01.wav").bytes, "RIFF-the-french-line")
        << "the localized line is read from the download folder";

    // The week's level arrives: its texts are there at once, from the same folder a restart reads.
    Dadez::sendPlatformMessage(Dadez::MID_RequestLevelOfTheWeekCatalog);
    ASSERT_TRUE(runUntil([] { return Orvel::TextManager::getString(kWeekTitle) == "Le trou de la semaine"; }, 600))
        << Orvel::TextManager::getString(kWeekTitle);
    ASSERT_TRUE(fs::exists(fs::path(dataFolder()) / "DRAV/LevelOfTheWeek/Content/Dadez/Script/LOTW_Qelm_0.txt"));

    // Closed and started again, with no server this time.
    nginx.stop();
    restart();
    EXPECT_EQ(Orvel::TextManager::getString(kWeekTitle), "Le trou de la semaine")
        << "the week's texts are loaded at start";
    soundsStarted();
    EXPECT_TRUE(frenchMapped()) << "the voice-over is mapped again on this start";
    EXPECT_EQ(ContentRead("/Dadez/Audio/VO/Localized/vo_halvard_intro_01.wav").bytes, "RIFF-the-french-line");
    EXPECT_TRUE(fs::is_directory(fs::path(dataFolder()) / "Dadez/Levels"));
    EXPECT_TRUE(fs::is_directory(fs::path(dataFolder()) / "Dadez/Objects"));
    EXPECT_TRUE(fs::is_directory(fs::path(dataFolder()) / "Dadez/Music")) << "the player's own folders are made";
}

} // namespace
