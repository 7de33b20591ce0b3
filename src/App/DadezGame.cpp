/*
 * Keeps the single live root, steps and draws the screens, and answers the database version and
 * reset calls. The first root constructed becomes the instance and installs the play flow; its
 * destructor takes both back. While the loading thread runs, update and draw return at once. The
 * database methods work on the key they are given and share no state with the frame methods.
 */
#include "App/DadezGame.h"

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "App/GamePlayFlow.h"
#include "Flow/NotificationSingleton.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

const std::string& settingsNameColumn()
{
    static const std::string column = DadezConstants::SettingsColumns[DadezConstants::SET_Name];
    return column;
}

const std::string& settingsValueColumn()
{
    static const std::string column = DadezConstants::SettingsColumns[DadezConstants::SET_Value];
    return column;
}

} // namespace

DadezGame* DadezGame::getInstance()
{
    return static_cast<DadezGame*>(mInstance);
}

DadezGame::DadezGame()
{
    if (mInstance == nullptr)
    {
        mInstance = this;
        GameSettings::playFlow = &GamePlayFlow::instance();
    }
    else
        Logger::printf("KQJ", Logger::LS_ERROR, "a second game root was made; the first stays the instance\n");
    // Runs for a second root too, although that one is not made the instance and installs no play
    // flow.
    setDatabaseName(kDatabaseName);
}

DadezGame::~DadezGame()
{
    // A second root leaves the installed one and its notices alone when it goes.
    if (mInstance == this)
    {
        mInstance = nullptr;
        // A flow that someone else has installed since then stays in place.
        if (GameSettings::playFlow == &GamePlayFlow::instance())
            GameSettings::playFlow = nullptr;
        // The notices of this run (the download banners among them, which hear messages) go with it.
        NotificationSingleton::getInstancePtr()->clearNotifications();
    }
}

void DadezGame::update(float dt)
{
    if (mLoadingThreadIsRunning.load(std::memory_order_acquire))
        return;
    // Cut to 0..1/15 s: a clock that steps back (or a frame time that is not a number) advances nothing.
    dt = std::isfinite(dt) ? std::clamp(dt, 0.0f, kLongestFrame) : 0.0f;
    // Takes the cut dt: after a stall of 0.5 s the screens and sounds both move on by about 0.067
    // s, and a dt of -0.2 becomes 0. The test for a finite number is needed because a clamp alone
    // lets NaN through.
    Orvel::ScreenManager::update(dt);
    // A screen stacked in this update may have started the loading thread, which owns the sound
    // manager until it ends.
    if (isLoadingThreadBusy())
        return;
    Orvel::SoundManager::getInstancePtr()->update(dt);
}

void DadezGame::draw()
{
    if (mLoadingThreadIsRunning.load(std::memory_order_acquire))
        return;
    Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
}

int DadezGame::getDatabaseVersion(int databaseKey, const std::string& path) const
{
    // A failed open returns before closeDatabase, so only a key that was opened is closed.
    if (!Orvel::DatabaseManager::openDatabase(path, databaseKey))
        return -1;
    const std::string condition = settingsNameColumn() + "='DatabaseVersion'";
    Logger::printf("KQJ_CONTEXT", Logger::LS_DEBUG, "select %s, where %s\n", settingsValueColumn().c_str(),
                   condition.c_str());
    // Stays -1 when the select yields no row. The inner block ends the row iterator's life before
    // the database under it is closed.
    int version = -1;
    {
        Orvel::DatabaseIterator row = Orvel::DatabaseIterator::select(databaseKey, settingsValueColumn(),
                                                                      DadezConstants::SettingsTable, condition);
        if (row.next())
        {
            version = row.getIntAtIndex(0);
            Logger::printf("KQJ_CONTEXT", Logger::LS_DEBUG, "new val %i\n", version);
        }
    }
    Orvel::DatabaseManager::closeDatabase(databaseKey);
    return version;
}

void DadezGame::onDatabaseUpdatingComplete()
{
}

void DadezGame::revertDatabaseVersion(int databaseKey, int version)
{
    Orvel::DatabaseManager::updateEntry(databaseKey, DadezConstants::SettingsTable,
                                        settingsValueColumn() + " = " + std::to_string(version),
                                        settingsNameColumn() + " = 'DatabaseVersion'");
    Logger::printf("KQV_INIT", Logger::LS_ERROR, "update of databse failed!! breaking out of loop!\n");
}

int DadezGame::resetUserDatabase(int databaseKey)
{
    // The base reset comes first and its result is returned unchanged; sync is switched off
    // whatever that result is.
    const int result = Orvel::OrvelGame::resetUserDatabase(databaseKey);
    // Cloud synchronisation starts off again after a reset.
    GameSettings::setCloudSyncSetting(false);
    return result;
}

} // namespace Dadez
