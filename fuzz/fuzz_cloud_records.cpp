// Merges the input as the six cloud records (split at line ends: level packs, levels,
// achievements, collectibles, challenges, hint currency) into a small player database, then checks
// that every record written afterwards reads back as well formed. Each input starts from the same
// small database and empty maps, so inputs stay independent and the run does not slow as it goes:
// the database is made once, in memory, and every input runs inside a transaction that is rolled
// back at its end (the merge's own transaction nests inside it), which undoes its writes for far
// less than copying the database back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Data/CloudRecordText.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "FuzzQuiet.h"
#include "IO/DatabaseManager.h"
#include "IO/DatabaseTransaction.h"

namespace
{
constexpr int kDatabaseKey = DadezConstants::PLAYER_DATABASE_KEY;

const char* const kSchema
    = "CREATE TABLE Settings (Name TEXT PRIMARY KEY NOT NULL, Value);"
      "CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT UNIQUE NOT NULL, EventValue INTEGER DEFAULT 0,"
      " EventStringValue TEXT DEFAULT '');"
      "CREATE TABLE LevelPackInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER, PackName TEXT UNIQUE, Unlocked INTEGER"
      " DEFAULT 0, IsLevelPack INTEGER DEFAULT 1);"
      "CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Name TEXT, Filename TEXT, PackName TEXT, Stars INTEGER DEFAULT "
      "0,"
      " Unlocked INTEGER DEFAULT 0, TimesPlayed INTEGER DEFAULT 0, TimesFinished INTEGER DEFAULT 0,"
      " CollectibleFound TEXT DEFAULT '', HintsUnlocked INTEGER DEFAULT 0);"
      "CREATE TABLE CollectibleInfo (ID INTEGER PRIMARY KEY, Unlocked INTEGER DEFAULT 0, HasViewed INTEGER DEFAULT 0,"
      " BaseName TEXT UNIQUE);"
      "CREATE TABLE Achievements (RowID INTEGER PRIMARY KEY, ID TEXT UNIQUE, PercentComplete REAL DEFAULT 0);"
      "CREATE TABLE VexlerChallengeInfo (ID INTEGER PRIMARY KEY, Completed INTEGER DEFAULT 0);"
      "INSERT INTO PlayerData (EventName, EventValue) VALUES ('HintCurrency', 0), ('HintCurrencySet', 0);"
      "INSERT INTO LevelPackInfo (ID, Storyline, PackName) VALUES (1, 1000, 'P'), (2, 1000, 'LP_LOTW_DADEZ');"
      "INSERT INTO LevelInfo (ID, Name, Filename, PackName) VALUES (1, 'a', '/a', 'P'), (2, 'b', '/b', 'P'),"
      " (3, 'w', '/w', 'LP_LOTW_DADEZ');"
      "INSERT INTO CollectibleInfo (ID, BaseName) VALUES (1, 'c'), (2, 'd');"
      "INSERT INTO Achievements (RowID, ID) VALUES (1, 'ACH_A');"
      "INSERT INTO VexlerChallengeInfo (ID) VALUES (1), (2);";

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> parts(6);
    size_t part = 0;
    for (char c : text)
    {
        if (c == '\n' && part + 1 < parts.size())
        {
            ++part;
            continue;
        }
        parts[part] += c;
    }
    return parts;
}

void expectWellFormed(const std::string& record)
{
    std::vector<Dadez::CloudRecordEntry> entries;
    if (!Dadez::CloudRecordText::split(record, entries))
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    // A database in memory: nothing of a merge waits for a disk.
    if (!Orvel::DatabaseManager::openDatabase(":memory:", kDatabaseKey)
        || sqlite3_exec(Orvel::DatabaseManager::getDatabase(kDatabaseKey), kSchema, nullptr, nullptr, nullptr)
               != SQLITE_OK)
    {
        std::abort();
    }
    std::atexit([] { Orvel::DatabaseManager::closeDatabase(kDatabaseKey); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> records = splitLines(std::string(reinterpret_cast<const char*>(data), size));
    // Never committed: whatever the input wrote is rolled back when it ends.
    Orvel::DatabaseTransaction input(kDatabaseKey);
    if (!input.isActive())
        std::abort();
    Dadez::PlayerDataSerializer::resetAll();
    Dadez::PlayerDataSerializer::initAndMergeLocalInfo();
    Dadez::PlayerDataSerializer::mergeRemoteInfo(records[0], records[1], records[2], records[3], records[4],
                                                 records[5]);
    Dadez::CurrencySystem currency;
    currency.init();
    currency.deserialize(records[5]);
    Dadez::PlayerDataSerializer::initAndMergeLocalInfo();
    expectWellFormed(Dadez::PlayerDataSerializer::serializeLevelPackInfo());
    expectWellFormed(Dadez::PlayerDataSerializer::serializeLevelInfo());
    expectWellFormed(Dadez::PlayerDataSerializer::serializeAchievementInfo());
    expectWellFormed(Dadez::PlayerDataSerializer::serializeCollectibleInfo());
    expectWellFormed(Dadez::PlayerDataSerializer::serializeChallengeInfo());
    expectWellFormed(currency.serialize());
    return 0;
}
