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

std::string DadezGame_Linux::sContentFolder = contentFolderBesideExecutable();

bool DadezGame_Linux::_startFirstLevel()
{
    const int key = DadezConstants::PLAYER_DATABASE_KEY;
    setDatabasePaths(mUserDataFolder + "/", sContentFolder, "/Dadez/Data/", mUserDataFolder);
    std::error_code error;
    if (!std::filesystem::exists(getUserDatabasePath(), error)
        && !copyDatabaseFromBundle(getBundleDatabasePath(), getUserDatabasePath()))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the seed player database could not be copied\n");
        return false;
    }
    // Brings an older player database up to the seed's version, one script a step, while the steps make progress;
    // an unreadable seed leaves it as it is. The version checks open and close databases, so the
    // player database is opened afterwards.
    if (std::filesystem::exists(getBundleDatabasePath(), error))
    {
        for (int step = 0, left = getNumberOfDatabaseUpdateSteps(key); step < kMostUpdateSteps && left > 0; ++step)
        {
            updateDatabase(key);
            const int now = getNumberOfDatabaseUpdateSteps(key);
            if (now >= left)
                break;
            left = now;
        }
    }

    if (openUserDatabase(key) != 1)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the player database could not be opened\n");
        return false;
    }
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
        Logger::printf(kTag, Logger::LS_ERROR, "the player database %s holds no level to start\n",
                       getUserDatabasePath().c_str());
        return false;
    }
    // What the start-up loading screen will load: the interface atlas, the fonts, the fluid textures.
    Orvel::TextureManager::getManager()->loadTextureAtlas(kInterfaceAtlas, Orvel::SharedPtr<Orvel::Callback>());
    GameSettings::reloadGameFonts();
    GameSettings::loadFluidTextures();
    Logger::printf(kTag, Logger::LS_INFO, "no front end yet: starting the first level %s\n", level.c_str());
    GameSettings::goPlayLevel(level, true, -1, false, false);
    return true;
}

} // namespace Dadez
