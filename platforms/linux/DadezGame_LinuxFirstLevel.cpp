#include <filesystem>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Orvel";
constexpr int kMostUpdateSteps = 100;
constexpr const char* kInterfaceAtlas = "/Dadez/Textures/ui_atlas.imagelist";
} // namespace

bool DadezGame_Linux::_startFirstLevel()
{
    const int key = DadezConstants::PLAYER_DATABASE_KEY;
    setDatabasePaths(mUserDataFolder + "/", contentFolderBesideExecutable(), "/Dadez/Data/", mUserDataFolder);
    std::error_code error;
    if (!std::filesystem::exists(getUserDatabasePath(), error)
        && !copyDatabaseFromBundle(getBundleDatabasePath(), getUserDatabasePath()))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the seed player database could not be copied\n");
        return false;
    }
    if (openUserDatabase(key) != 1)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the player database could not be opened\n");
        return false;
    }
    for (int step = 0; step < kMostUpdateSteps && getNumberOfDatabaseUpdateSteps(key) > 0; ++step)
        updateDatabase(key);

    std::string level;
    {
        Orvel::DatabaseIterator first(key,
                                      "SELECT LevelInfo.Filename FROM LevelPackInfo JOIN LevelInfo ON "
                                      "LevelInfo.PackName = LevelPackInfo.PackName ORDER BY LevelPackInfo.ID, "
                                      "LevelInfo.ID LIMIT 1");
        if (first.next())
            level = first.getStringAtIndex(0);
    }
    if (level.empty())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the player database holds no level to start\n");
        return false;
    }
    Orvel::TextureManager::getManager()->loadTextureAtlas(kInterfaceAtlas, Orvel::SharedPtr<Orvel::Callback>());
    Logger::printf(kTag, Logger::LS_INFO, "no front end yet: starting the first level %s\n", level.c_str());
    GameSettings::goPlayLevel(level, true, -1, false, false);
    return true;
}

} // namespace Dadez
