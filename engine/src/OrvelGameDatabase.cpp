// Player database versioning of the game base class: the player's copy is brought to the seed's
// version one update script per call, and replaced by the seed when it cannot be read.
#include "OrvelGame.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "ContentRefresh.h"
#include "DatabaseCallbackClass.h"
#include "IO/DatabaseManager.h"
#include "IO/DatabaseSalvage.h"
#include "IO/FileHelper.h"
#include "IO/ZipArchiveReader.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{
// The notice of a seed that does not read: the game runs without saving progress.
constexpr const char* kSeedDamagedText = "DATABASE_SEED_DAMAGED";
} // namespace
namespace
{
constexpr const char* kSeedCheckCopyName = "/checked_tmp.db";
// Files SQLite keeps beside a database; they belong to that database and move with it.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool isRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// "20261214-142700" for the local time now.
std::string timestampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
    return text;
}

void moveCompanionFiles(const std::string& from, const std::string& to)
{
    for (const char* suffix : kCompanionSuffixes)
        if (FileHelper::fileExists(from + suffix))
            std::rename((from + suffix).c_str(), (to + suffix).c_str());
}

void deleteCompanionFiles(const std::string& path)
{
    for (const char* suffix : kCompanionSuffixes)
        if (FileHelper::fileExists(path + suffix))
            FileHelper::deleteFile(path + suffix);
}

// Removes what the script run still holds of an answer that never came, so that no callback
// outlives the receiver on the caller's stack.
void forgetScriptCallbacks(const std::string& script, const Callback* completion, const Callback* error)
{
    for (auto* table : {&DatabaseManager::mSqlScriptCallbacks, &DatabaseManager::mSqlScriptErrorCallbacks})
    {
        auto range = table->equal_range(script);
        for (auto it = range.first; it != range.second;)
            it = (it->second.get() == completion || it->second.get() == error) ? table->erase(it) : std::next(it);
    }
}
} // namespace

void OrvelGame::setDatabasePaths(const std::string& userDirectory, const std::string& bundleRoot,
                                 const std::string& databaseSubDirectory, const std::string& userContentBase)
{
    mUserDirectory = userDirectory;
    mBundleRoot = bundleRoot;
    mUserContentBase = userContentBase;
    mUserDatabasePath = mUserDirectory + mDatabaseName;
    mBundleDatabaseDirectory = mBundleRoot + databaseSubDirectory;
    mBundleDatabasePath = mBundleDatabaseDirectory + mDatabaseName;
}

std::string OrvelGame::getUpdateScriptFilename(int version) const
{
    return mBundleDatabaseDirectory + "UpdateScripts/update_db_" + StringHelper::intToStr(version) + "_"
        + StringHelper::intToStr(version + 1) + ".sql";
}

std::string OrvelGame::getDravUpdateScriptFilename(int version) const
{
    return mBundleDatabaseDirectory + "UpdateScripts/drav_update_" + StringHelper::intToStr(version) + "_"
        + StringHelper::intToStr(version + 1) + ".xml";
}

int OrvelGame::openUserDatabase(int databaseKey)
{
    Logger::printf("KQJ_CONTEXT", Logger::LS_VERBOSE, "Database Path: %s", mUserDatabasePath.c_str());
    DatabaseManager::closeDatabase(databaseKey);
    if (isUserDatabaseNewerThanSeed(databaseKey))
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR,
                       "The player database %s was written by a newer version of the game; it is not opened and "
                       "is left untouched\n",
                       mUserDatabasePath.c_str());
        return 0;
    }
    if (!DatabaseManager::openDatabase(mUserDatabasePath, databaseKey))
        return 0;
    // The player's saves go through a write-ahead log: a crash never leaves one half written.
    DatabaseManager::useWriteAheadLog(databaseKey);
    // A table or column the seed has and the player's copy lacks is put back before anything reads.
    std::vector<std::string> restored;
    _withSeedFile([&](const std::string& seed)
                  { restored = DatabaseSalvage::restoreMissingSchema(DatabaseManager::getDatabase(databaseKey), seed); });
    if (!restored.empty())
    {
        std::string list;
        for (const std::string& name : restored)
            list += (list.empty() ? "" : ", ") + name;
        Logger::printf("KQV_INIT", Logger::LS_WARN, "The player database %s lacked what the seed has; restored: %s\n",
                       mUserDatabasePath.c_str(), list.c_str());
    }
    return 1;
}

bool OrvelGame::isUserDatabaseNewerThanSeed(int databaseKey)
{
    if (mUserDatabasePath.empty() || !FileHelper::fileExists(mUserDatabasePath))
        return false;
    const int userVersion = getDatabaseVersion(databaseKey, mUserDatabasePath);
    const int seedVersion = _readSeedDatabaseVersion(databaseKey);
    return userVersion != -1 && seedVersion != -1 && userVersion > seedVersion;
}

std::string OrvelGame::takeDatabaseNotice()
{
    DatabaseNotice notice;
    std::swap(notice, mDatabaseNotice);
    if (notice.textId.empty())
        return std::string();
    return databaseNoticeText(notice);
}

// The notice in the player's language when the text table holds it, in English before the table is
// loaded; "%s" is where the kept file's path goes.
std::string OrvelGame::databaseNoticeText(const DatabaseNotice& notice)
{
    std::string text = TextManager::getString(notice.textId);
    if (text.find("*L*") != std::string::npos || text.find("*S*") != std::string::npos)
        text = notice.textId == kDatabaseRecoveredText
            ? "Your saved progress was damaged. Everything that could still be read was recovered; the damaged "
              "file is kept at %s."
            : notice.textId == kSeedDamagedText
            ? "The game's own data file %s is damaged: your progress cannot be saved in this session. Installing "
              "the game again mends it."
            : "Your saved progress was damaged and could not be read; the game starts afresh. The damaged file is "
              "kept at %s.";
    // The kept copy by its file name: it lies beside the player's progress, and a whole path
    // would fill the notice.
    const size_t slot = text.find("%s");
    if (slot != std::string::npos)
        text.replace(slot, 2, std::filesystem::path(notice.keptAt).filename().string());
    return text;
}

bool OrvelGame::_withSeedFile(const std::function<void(const std::string&)>& action)
{
    if (isRegularFile(mBundleRoot))
    {
        ZipArchiveReader bundle(mBundleRoot);
        const std::string entry = _bundleArchiveEntryName(mBundleDatabasePath);
        if (!bundle.isOpen() || entry.empty() || !bundle.hasFile(entry))
            return false;
        const std::string copy = mUserDirectory + kSeedCheckCopyName;
        const bool extracted = bundle.extractFile(entry, copy);
        if (extracted)
            action(copy);
        FileHelper::deleteFile(copy);
        deleteCompanionFiles(copy);
        return extracted;
    }
    if (!isRegularFile(mBundleDatabasePath))
        return false;
    action(mBundleDatabasePath);
    return true;
}

bool OrvelGame::_checkCopiedSeed(int databaseKey, const std::string& path)
{
    std::string damage = DatabaseSalvage::damageOf(path);
    if (damage.empty() && getDatabaseVersion(databaseKey, path) == -1)
        damage = "holds no version";
    if (damage.empty())
        return true;
    Logger::printf("KQV_INIT", Logger::LS_ERROR,
                   "The seed database %s %s: no player database can be made from it; the game runs without saving "
                   "progress\n",
                   mBundleDatabasePath.c_str(), damage.c_str());
    // The player is told too: otherwise every win of the session would seem saved.
    mDatabaseNotice = DatabaseNotice{kSeedDamagedText, mBundleDatabasePath};
    FileHelper::deleteFile(path);
    deleteCompanionFiles(path);
    return false;
}

bool OrvelGame::_recoverUserDatabase(int databaseKey, const std::string& damage)
{
    DatabaseManager::closeDatabase(databaseKey);
    Logger::printf("KQV_INIT", Logger::LS_ERROR, "The player database %s %s\n", mUserDatabasePath.c_str(),
                   damage.c_str());
    const std::string recovering = mUserDatabasePath + ".recovering";
    FileHelper::deleteFile(recovering);
    deleteCompanionFiles(recovering);
    if (!copyDatabaseFromBundle(mBundleDatabasePath, recovering) || !_checkCopiedSeed(databaseKey, recovering))
        return false;
    const int seedVersion = getDatabaseVersion(databaseKey, recovering);
    const int rows = DatabaseSalvage::copyReadableRows(mUserDatabasePath, recovering);
    // The copy has the seed's tables, so it holds the seed's version whatever the damaged one said.
    if (DatabaseManager::openDatabase(recovering, databaseKey))
    {
        revertDatabaseVersion(databaseKey, seedVersion);
        DatabaseManager::closeDatabase(databaseKey);
    }
    FileHelper::syncFile(recovering);

    const std::string backup = _keepUserDatabaseAsBackup();
    if (backup.empty())
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR,
                       "The player database %s could not be kept as a backup; it stays in place and is not "
                       "recovered\n",
                       mUserDatabasePath.c_str());
        FileHelper::deleteFile(recovering);
        deleteCompanionFiles(recovering);
        return false;
    }
    if (std::rename(recovering.c_str(), mUserDatabasePath.c_str()) != 0)
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR, "The recovered player database %s could not be put in place\n",
                       recovering.c_str());
        return false;
    }
    FileHelper::syncParentFolder(mUserDatabasePath);
    Logger::printf("KQV_INIT", Logger::LS_WARN,
                   "The player database %s is replaced by the seed with the progress that could still be read "
                   "(%d rows); the previous copy is kept at %s\n",
                   mUserDatabasePath.c_str(), rows < 0 ? 0 : rows, backup.c_str());
    mDatabaseNotice = DatabaseNotice{rows > 0 ? kDatabaseRecoveredText : kDatabaseRestartedText, backup};
    return true;
}

std::string OrvelGame::_bundleArchiveEntryName(const std::string& path) const
{
    if (mBundleRoot.empty() || path.compare(0, mBundleRoot.size(), mBundleRoot) != 0)
        return std::string();
    std::string entry = path.substr(mBundleRoot.size());
    if (!entry.empty() && entry.front() == '/')
        entry.erase(0, 1);
    return entry;
}

int OrvelGame::_readSeedDatabaseVersion(int databaseKey)
{
    if (isRegularFile(mBundleRoot))
    {
        ZipArchiveReader bundle(mBundleRoot);
        const std::string entry = _bundleArchiveEntryName(mBundleDatabasePath);
        if (bundle.isOpen() && !entry.empty() && bundle.hasFile(entry))
        {
            const std::string checkCopy = mUserDirectory + kSeedCheckCopyName;
            int version = -1;
            if (bundle.extractFile(entry, checkCopy))
                version = getDatabaseVersion(databaseKey, checkCopy);
            FileHelper::deleteFile(checkCopy);
            deleteCompanionFiles(checkCopy);
            return version;
        }
    }
    return getDatabaseVersion(databaseKey, mBundleDatabasePath);
}

int OrvelGame::getNumberOfDatabaseUpdateSteps(int databaseKey)
{
    // A first run has no player database yet: its one step copies the seed. Opening the missing
    // file to read its version would only log it as an error.
    if (!FileHelper::fileExists(mUserDatabasePath))
        return 1;
    const int userVersion = getDatabaseVersion(databaseKey, mUserDatabasePath);
    const int seedVersion = _readSeedDatabaseVersion(databaseKey);
    int steps = (userVersion == -1 || seedVersion == -1) ? 1 : seedVersion - userVersion;
    // A damaged copy of the current version still takes one step: its recovery.
    if (steps == 0 && !DatabaseSalvage::damageOf(mUserDatabasePath).empty())
        steps = 1;
    Logger::printf("KQJ_CONTEXT", Logger::LS_VERBOSE, "Num Steps Path: %i\n", steps);
    return steps;
}

bool OrvelGame::copyDatabaseFromBundle(const std::string& fromPath, const std::string& toPath)
{
    // Written under a temporary name first, so that an interrupted copy never looks like a database.
    const std::string partial = toPath + ".partial";
    bool copied = false;
    bool fromArchive = false;
    if (isRegularFile(mBundleRoot))
    {
        ZipArchiveReader bundle(mBundleRoot);
        const std::string entry = _bundleArchiveEntryName(fromPath);
        if (bundle.isOpen() && !entry.empty() && bundle.hasFile(entry))
        {
            fromArchive = true;
            copied = bundle.extractFile(entry, partial);
        }
    }
    if (!fromArchive)
        copied = FileHelper::copyFile(fromPath, partial);
    // Flushed before the rename, so that a crash never leaves a database name on a partial file.
    if (copied && FileHelper::syncFile(partial) && std::rename(partial.c_str(), toPath.c_str()) == 0)
    {
        FileHelper::syncParentFolder(toPath);
        return true;
    }
    FileHelper::deleteFile(partial);
    Logger::printf("KQV_INIT", Logger::LS_ERROR, "The seed database %s could not be copied to %s\n", fromPath.c_str(),
                   toPath.c_str());
    return false;
}

std::string OrvelGame::_keepUserDatabaseAsBackup()
{
    // "danto.db" is kept as "danto.backup-20261214-142700.db" in the same folder.
    const std::filesystem::path original(mUserDatabasePath);
    const std::string dated = (original.parent_path() / original.stem()).string() + ".backup-" + timestampNow();
    const std::string extension = original.extension().string();
    std::string backup;
    for (int attempt = 1; attempt < 100; ++attempt)
    {
        const std::string candidate = dated + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + extension;
        if (!FileHelper::fileExists(candidate))
        {
            backup = candidate;
            break;
        }
    }
    if (backup.empty())
        return std::string();
    if (std::rename(mUserDatabasePath.c_str(), backup.c_str()) == 0)
    {
        moveCompanionFiles(mUserDatabasePath, backup);
        return backup;
    }
    // Renaming can fail where copying does not (another file system); then keep a copy instead,
    // flushed to the disk (with its companions) before the original goes.
    if (!FileHelper::copyFile(mUserDatabasePath, backup) || !FileHelper::syncFile(backup))
    {
        FileHelper::deleteFile(backup);
        return std::string();
    }
    for (const char* suffix : kCompanionSuffixes)
        if (FileHelper::fileExists(mUserDatabasePath + suffix))
        {
            if (!FileHelper::copyFile(mUserDatabasePath + suffix, backup + suffix)
                || !FileHelper::syncFile(backup + suffix))
            {
                // Without its log the copy may lack committed saves: the original stays in place.
                for (const char* written : kCompanionSuffixes)
                    FileHelper::deleteFile(backup + written);
                FileHelper::deleteFile(backup);
                return std::string();
            }
        }
    FileHelper::syncParentFolder(backup);
    if (!FileHelper::deleteFile(mUserDatabasePath))
        Logger::printf("KQV_INIT", Logger::LS_ERROR,
                       "ApplicationContext::updateDatabase() - previous database couldn't be deleted\n");
    deleteCompanionFiles(mUserDatabasePath);
    return backup;
}

bool OrvelGame::_replaceUserDatabaseWithSeed(int databaseKey)
{
    DatabaseManager::closeDatabase(databaseKey);
    if (FileHelper::fileExists(mUserDatabasePath))
    {
        const std::string backup = _keepUserDatabaseAsBackup();
        if (backup.empty())
        {
            Logger::printf("KQV_INIT", Logger::LS_ERROR,
                           "The player database %s could not be kept as a backup; it stays in place and the seed "
                           "is not copied\n",
                           mUserDatabasePath.c_str());
            return false;
        }
        Logger::printf("KQV_INIT", Logger::LS_WARN,
                       "The player database %s is replaced by the seed; the previous copy is kept at %s\n",
                       mUserDatabasePath.c_str(), backup.c_str());
    }
    return copyDatabaseFromBundle(mBundleDatabasePath, mUserDatabasePath);
}

void OrvelGame::_runUpdateStep(int databaseKey, int userVersion, int seedVersion)
{
    DatabaseCallbackClass callbacks(*this);
    callbacks.mErrorCount = 0;
    const std::string script = getUpdateScriptFilename(userVersion);
    Logger::printf("KQV_INIT", Logger::LS_INFO, "attempting to run update script: %s\n", script.c_str());
    const SharedPtr<Callback> completion
        = CreateMemberCallbackPtr(callbacks, &DatabaseCallbackClass::databaseCompletedCallback);
    const SharedPtr<Callback> error = CreateMemberCallbackPtr(callbacks, &DatabaseCallbackClass::databaseErrorCallback);
    DatabaseManager::runSQL(databaseKey, script, completion, error);
    if (!callbacks.mCompleted)
    {
        forgetScriptCallbacks(script, completion.get(), error.get());
        Logger::printf("KQV_INIT", Logger::LS_ERROR, "Update script %s did not run\n", script.c_str());
        ++callbacks.mErrorCount;
    }

    ContentRefresh::loadArchiveDescription(getDravUpdateScriptFilename(userVersion), mUserContentBase + "/DRAV/Content",
                                           false);

    if (callbacks.mErrorCount != 0)
    {
        revertDatabaseVersion(databaseKey, userVersion);
        DatabaseManager::closeDatabase(databaseKey);
        return;
    }
    DatabaseManager::closeDatabase(databaseKey);
    if (userVersion + 1 != seedVersion)
        return;
    // A missing script completes without failures but changes nothing: the update is complete only
    // once the database really holds the seed's version.
    if (getDatabaseVersion(databaseKey, mUserDatabasePath) == seedVersion)
        onDatabaseUpdatingComplete();
    else
        Logger::printf("KQV_INIT", Logger::LS_ERROR, "Update script %s did not bring the database to version %i\n",
                       script.c_str(), seedVersion);
}

void OrvelGame::updateDatabase(int databaseKey)
{
    // Without a user folder there is nowhere the player's database may be written.
    if (mUserDirectory.empty())
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR, "no user folder is set: the player database is not made\n");
        return;
    }
    if (!FileHelper::fileExists(mUserDatabasePath))
    {
        if (_replaceUserDatabaseWithSeed(databaseKey))
            _checkCopiedSeed(databaseKey, mUserDatabasePath);
        return;
    }

    const int userVersion = getDatabaseVersion(databaseKey, mUserDatabasePath);
    const int seedVersion = _readSeedDatabaseVersion(databaseKey);
    if (seedVersion == -1)
    {
        // Replacing a player database with a seed that cannot be read would lose it for nothing.
        Logger::printf("KQV_INIT", Logger::LS_ERROR,
                       "The seed database %s cannot be read; the player database is left as it is\n",
                       mBundleDatabasePath.c_str());
        return;
    }
    if (userVersion > seedVersion)
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR,
                       "The player database %s holds version %d, newer than this game's %d; it is left untouched\n",
                       mUserDatabasePath.c_str(), userVersion, seedVersion);
        return;
    }
    const std::string damage
        = userVersion == -1 ? std::string("holds no readable version") : DatabaseSalvage::damageOf(mUserDatabasePath);
    if (!damage.empty())
    {
        _recoverUserDatabase(databaseKey, damage);
        return;
    }
    if (userVersion == seedVersion)
        return;
    if (!DatabaseManager::openDatabase(mUserDatabasePath, databaseKey))
    {
        Logger::printf("KQV_INIT", Logger::LS_ERROR, "The player database %s cannot be opened for an update\n",
                       mUserDatabasePath.c_str());
        _recoverUserDatabase(databaseKey, "cannot be opened");
        return;
    }
    _runUpdateStep(databaseKey, userVersion, seedVersion);
}

int OrvelGame::resetUserDatabase(int databaseKey)
{
    DatabaseManager::closeDatabase(databaseKey);
    if (FileHelper::fileExists(mUserDatabasePath))
    {
        FileHelper::deleteFile(mUserDatabasePath);
        deleteCompanionFiles(mUserDatabasePath);
    }
    updateDatabase(databaseKey);
    return openUserDatabase(databaseKey);
}
} // namespace Orvel
