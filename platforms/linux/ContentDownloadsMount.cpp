// The downloaded content already on disk, mounted when the program starts: a pack or level of the
// week downloaded in an earlier run is found again without a server, and the database rows its
// scripts added point at files the game can open.
#include "ContentDownloads.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "Data/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{
namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Downloads";
constexpr uint32_t kMainContentPriority = 0;
// Below the shipped content's 50: a downloaded file is found first.
constexpr uint32_t kPackContentPriority = 49;
constexpr uint32_t kLevelOfTheWeekPriority = 49;
constexpr uint32_t kVoiceOverPriority = 49;

bool mountFolder(const fs::path& content, uint32_t priority)
{
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    std::error_code error;
    if (files == nullptr || !fs::is_directory(content, error))
        return false;
    files->mFileMapper.discoverFilesOnDisk(content.string());
    files->mDefaultHandler->addBasePath(content.string(), priority);
    Logger::printf(kTag, Logger::LS_INFO, "downloaded content mounted: %s\n", content.c_str());
    return true;
}
} // namespace

void ContentDownloads::mountDownloadedContentOnDisk()
{
    if (!mMainContentMounted)
        mMainContentMounted = mountFolder(mDravFolder / "Content", kMainContentPriority);
    const fs::path pack = mDravFolder / "iapassets";
    if (!mPackContentMounted)
        mPackContentMounted = mountFolder(pack / "Content", kPackContentPriority);
    const fs::path levelOfTheWeek = mDravFolder / "LevelOfTheWeek";
    if (!mLevelOfTheWeekContentMounted)
        mLevelOfTheWeekContentMounted = mountFolder(levelOfTheWeek / "Content", kLevelOfTheWeekPriority);
    // Set whether or not anything was downloaded yet: the first download and every later start
    // look for the week's scripts and text tables in the same two folders.
    if (!mUserDataFolder.empty())
    {
        GameSettings::LOTWDRAVUpdateScriptPath = (levelOfTheWeek / "Content/Dadez/Data/").string();
        GameSettings::LOTWDRAVLanguageTextPath = (levelOfTheWeek / "Content/Dadez/Script/").string();
    }
    mountVoiceOverContent();
    rememberPackUpdateScript();
    if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files != nullptr
        && (mMainContentMounted || mPackContentMounted || mLevelOfTheWeekContentMounted || mVoiceOverContentMounted))
        files->updateFileMapper();
}

void ContentDownloads::mountVoiceOverContent()
{
    if (!mVoiceOverContentMounted)
        mVoiceOverContentMounted = mountFolder(mDravFolder / "Localized_VO/Content", kVoiceOverPriority);
}

bool ContentDownloads::mapDownloadedVoiceOver()
{
    const Orvel::Language language = Orvel::TextManager::mCurrentLanguage;
    std::error_code error;
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    if (sounds == nullptr || language == Orvel::ENGLISH_NTSC || !GameSettings::languageIsSupported(language)
        || !fs::is_directory(mDravFolder / "Localized_VO/Content", error))
        return false;
    mountVoiceOverContent();
    sounds->setLocalizedFolderMapping(language, "Localized");
    Logger::printf(kTag, Logger::LS_INFO, "downloaded voice-over mapped for language %d\n", static_cast<int>(language));
    return true;
}

bool loadDownloadedTextTable(const fs::path& table)
{
    // Read here: the table lies in the download folder, which the file manager may not list.
    std::ifstream in(table, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (!in.good() && !in.eof())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "text table %s cannot be read; not loaded\n", table.c_str());
        return false;
    }
    if (!Orvel::TextManager::parseScriptTable(text.data(), text.size(), {Orvel::TextManager::mCurrentLanguage}))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "text table %s is not a text table; not loaded\n", table.c_str());
        return false;
    }
    return true;
}

void ContentDownloads::rememberPackUpdateScript()
{
    const fs::path script = mDravFolder / "iapassets/Content/Dadez/Data/updateScript.sql";
    std::error_code error;
    if (fs::is_regular_file(script, error))
        GameSettings::IAPDRAVUpdateScriptPath = script.string();
}

void ContentDownloads::unmountDownloadedContent()
{
    // The file system outlives this program's run; a later run over another data folder must not
    // read this one's downloads.
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    if (files == nullptr)
        return;
    if (mMainContentMounted)
        files->mDefaultHandler->removeBasePath((mDravFolder / "Content").string());
    if (mPackContentMounted)
        files->mDefaultHandler->removeBasePath((mDravFolder / "iapassets/Content").string());
    if (mLevelOfTheWeekContentMounted)
        files->mDefaultHandler->removeBasePath((mDravFolder / "LevelOfTheWeek/Content").string());
    if (mVoiceOverContentMounted)
        files->mDefaultHandler->removeBasePath((mDravFolder / "Localized_VO/Content").string());
    mMainContentMounted = mPackContentMounted = mLevelOfTheWeekContentMounted = mVoiceOverContentMounted = false;
    GameSettings::LOTWDRAVUpdateScriptPath.clear();
    GameSettings::LOTWDRAVLanguageTextPath.clear();
    GameSettings::IAPDRAVUpdateScriptPath.clear();
}

} // namespace Dadez
