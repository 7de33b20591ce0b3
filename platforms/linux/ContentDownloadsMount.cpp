// The downloaded content already on disk, mounted when the program starts: a pack or level of the
// week downloaded in an earlier run is found again without a server, and the database rows its
// scripts added point at files the game can open.
#include "ContentDownloads.h"

#include <system_error>

#include "Data/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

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
    std::error_code error;
    const fs::path lotwData = levelOfTheWeek / "Content/Dadez/Data/";
    if (fs::is_directory(lotwData, error))
    {
        GameSettings::LOTWDRAVUpdateScriptPath = lotwData.string();
        GameSettings::LOTWDRAVLanguageTextPath = (levelOfTheWeek / "Content/Dadez/Script/").string();
    }
    rememberPackUpdateScript();
    if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files != nullptr && (mMainContentMounted || mPackContentMounted || mLevelOfTheWeekContentMounted))
        files->updateFileMapper();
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
    mMainContentMounted = mPackContentMounted = mLevelOfTheWeekContentMounted = false;
    GameSettings::LOTWDRAVUpdateScriptPath.clear();
    GameSettings::LOTWDRAVLanguageTextPath.clear();
    GameSettings::IAPDRAVUpdateScriptPath.clear();
}

} // namespace Dadez
