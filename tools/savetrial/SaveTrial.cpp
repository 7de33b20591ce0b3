// The save trial: wins saved one after another as the play screen saves them (the level's counters,
// its best score, the next level's unlock and an achievement's progress, in one transaction on the
// write-ahead-logged player database), so that a script can kill the process at any moment and
// check what the database holds afterwards.
//
//   dadez_savetrial run DATABASE      saves wins until killed; prints "saved N" after each commit
//   dadez_savetrial unsafe DATABASE   the same, each statement on its own (how wins were saved
//                                     before): shows that the check finds half-written wins
//   dadez_savetrial check DATABASE N  exit 0 when the database holds whole wins only and at least
//                                     the N reported as saved; 1 (with the reason) otherwise
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Data/DadezConstants.h"
#include "Data/PlayerDatabasePlay.h"
#include "IO/DatabaseManager.h"
#include "IO/DatabaseTransaction.h"
#include "Utilities/Logger.h"

namespace
{

constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
constexpr const char* kPack = "LP_WORKSHOP";
// The achievement whose progress counts the wins.
constexpr const char* kCounter = "ACH_FIRST_DIG";

std::vector<std::string> trialLevels()
{
    std::vector<std::string> levels;
    Orvel::DatabaseIterator rows
        = Orvel::DatabaseIterator::select(kKey, "Filename", "LevelInfo", "PackName = ?", "ID ASC", {kPack});
    while (rows.next())
        levels.push_back(rows.getStringAtIndex(0));
    return levels;
}

int intOf(const std::string& sql, const Orvel::SQLValues& values = {})
{
    Orvel::DatabaseIterator row(kKey, sql, values);
    return row.next() ? row.getIntAtIndex(0) : -1;
}

int run(const std::vector<std::string>& levels, bool oneTransaction)
{
    // Wins go on from those the database holds; "saved N" counts this run's own.
    const int before = intOf("SELECT TOTAL(TimesFinished) FROM LevelInfo WHERE PackName = ?", {kPack});
    for (int saved = 1;; ++saved)
    {
        const int win = before + saved;
        const std::string& level = levels[static_cast<size_t>(win - 1) % levels.size()];
        const std::string& next = levels[static_cast<size_t>(win) % levels.size()];
        std::optional<Orvel::DatabaseTransaction> save;
        if (oneTransaction)
            save.emplace(kKey);
        Dadez::PlayRecords::LevelCounters counters;
        counters.played = 1;
        counters.finished = 1;
        counters.playTime = 1.5f;
        Dadez::PlayRecords::addLevelCounters(level, counters);
        Dadez::PlayRecords::raiseLevelBestScore(level, win);
        Dadez::PlayRecords::unlockLevel(next);
        Dadez::PlayRecords::raiseAchievementProgress(kCounter);
        if (save && !save->commit())
        {
            std::fprintf(stderr, "win %d was not saved\n", win);
            return 1;
        }
        std::printf("saved %d\n", saved);
        std::fflush(stdout);
    }
}

int check(const std::vector<std::string>& levels, int reported)
{
    const int finished = intOf("SELECT TOTAL(TimesFinished) FROM LevelInfo WHERE PackName = ?", {kPack});
    const int played = intOf("SELECT TOTAL(TimesPlayed) FROM LevelInfo WHERE PackName = ?", {kPack});
    const int counted = intOf("SELECT Progress FROM Achievements WHERE ID = ?", {kCounter});
    if (finished != played || finished != counted)
    {
        std::printf("HALF-WRITTEN: %d finished, %d played, %d counted\n", finished, played, counted);
        return 1;
    }
    if (finished < reported)
    {
        std::printf("LOST: %d wins reported saved, %d in the database\n", reported, finished);
        return 1;
    }
    if (finished > 0)
    {
        const std::string& last = levels[static_cast<size_t>(finished - 1) % levels.size()];
        const std::string& next = levels[static_cast<size_t>(finished) % levels.size()];
        if (intOf("SELECT BestScore FROM LevelInfo WHERE Filename = ?", {last}) < finished
            || intOf("SELECT Unlocked FROM LevelInfo WHERE Filename = ?", {next}) != 1)
        {
            std::printf("HALF-WRITTEN: win %d counted without its best score or unlock\n", finished);
            return 1;
        }
    }
    std::printf("ok %d\n", finished);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_ERROR;
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool running = (mode == "run" || mode == "unsafe") && argc == 3;
    if (!running && (mode != "check" || argc != 4))
    {
        std::fprintf(stderr, "usage: %s run|unsafe DATABASE | check DATABASE REPORTED\n", argv[0]);
        return 2;
    }
    if (!Orvel::DatabaseManager::openDatabase(argv[2], kKey) || !Orvel::DatabaseManager::useWriteAheadLog(kKey))
        return 2;
    const std::vector<std::string> levels = trialLevels();
    if (levels.size() < 2)
    {
        std::fprintf(stderr, "the database has no pack %s to play\n", kPack);
        return 2;
    }
    const int status = running ? run(levels, mode == "run") : check(levels, std::atoi(argv[3]));
    Orvel::DatabaseManager::closeDatabase(kKey);
    return status;
}
