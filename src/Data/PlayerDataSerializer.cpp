/*
 * Reads the player database and fetched cloud text into shared static maps, raises existing
 * database rows to what the cloud adds, and turns the maps back into text for sending. A remote
 * merge splits and parses a whole record first, then applies it entry by entry: the map first,
 * then the matching row if there is one. The serialize methods for levels, packs, achievements,
 * collectibles and challenges read the maps, not the database, so local progress reaches a record
 * once initAndMergeLocalInfo has run after it. The hint count takes its own path through
 * GameSettings::currency.
 */
#include "Data/PlayerDataSerializer.h"

#include "Data/CloudRecordText.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "IO/DatabaseTransaction.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Dadez
{

using namespace DadezConstants;

// By level name. The weekly flag lives here and in the record; no merge writes it to the database.
std::map<std::string, PlayerDataSerializer::LevelInfo> PlayerDataSerializer::mLevelInfo;
std::map<std::string, PlayerDataSerializer::LevelPackInfo> PlayerDataSerializer::mLevelPackInfo;
// Progress by achievement id as a byte 0..255, not as a percentage; progressByte converts from the
// database's percentage.
std::map<std::string, int> PlayerDataSerializer::mAchievementInfo;
std::map<std::string, PlayerDataSerializer::CollectibleInfo> PlayerDataSerializer::mCollectibleInfo;
// Ids are never negative here: the local merge skips negative ones and the remote merge refuses
// them.
std::map<unsigned, bool> PlayerDataSerializer::mChallengeInfo;
std::map<std::string, std::string> PlayerDataSerializer::mCurrencyInfoKept;

namespace
{
const char* const LogTag = "KQJ";

// A record saved before the first pack took its lasting id names it by its former one.
std::string packNameOfToday(const std::string& recorded)
{
    // Applied to remote keys before they reach the map. A record that holds both names therefore
    // ends in one map entry with the flags of the two joined.
    return recorded == "LP_TUTORIAL" ? std::string("LP_LEMONS") : recorded;
}

// The column helpers return std::string so that names can be joined to literals with + when SQL
// text is built. The field is used directly as an array index, with no range check.
std::string li(LevelInfoField field)
{
    return LevelInfoColumns[field];
}
std::string lpi(LevelPackInfoField field)
{
    return LevelPackInfoColumns[field];
}
std::string ci(CollectibleInfoField field)
{
    return CollectibleInfoColumns[field];
}
std::string ach(AchievementsField field)
{
    return AchievementsColumns[field];
}
std::string vci(VexlerChallengeInfoField field)
{
    return VexlerChallengeInfoColumns[field];
}

// Takes the store key and a reason. The refused text itself is not written to the log.
void logRefused(const char* record, const char* why)
{
    Orvel::Logger::printf(LogTag, Orvel::Logger::LS_ERROR, "%s record refused: %s\n", record, why);
}

void logKeptForAnotherDevice(const char* record)
{
    // The key itself is not logged: it is another device's data.
    Orvel::Logger::printf(LogTag, Orvel::Logger::LS_INFO,
                          "%s entry for a key this device does not have: kept and sent on\n", record);
}

// A row of `table` whose `column` equals the key exists.
bool rowExists(const char* table, const std::string& column, const Orvel::SQLValue& key)
{
    // The key is bound to the "?", while table and column are pasted into the SQL text, so these
    // two must come from the program's own constants.
    return Orvel::DatabaseManager::numResults(PlayerDatabase::Key, column, table, column + " = ?", {key}) > 0;
}

// Text that can stand in a record as a key or field without breaking it.
bool fitsInRecord(const std::string& text)
{
    // These three characters structure a record: ";" ends an entry, ":" ends its key and "," parts
    // its fields. Empty text passes, which a level without a collectible relies on.
    return text.find_first_of(";:,") == std::string::npos;
}

bool isWeeklyPack(const std::string& packName)
{
    return packName == "LP_LOTW_DADEZ" || packName == "LP_LOTW_WOMPEL";
}

// Percent 0..100 as a byte 0..255, truncated. The small allowance keeps a byte that went through
// percent = byte x 100 / 255 (and a float column) from reading back one lower, and 100 % from
// reading as 254.
int progressByte(double percent)
{
    // For example 50 % gives 127.501 and so 127. Sent on, 127 becomes about 49.80 %, which gives
    // 127 again, so repeated syncs do not wear the value down.
    return std::clamp(static_cast<int>(percent * 255.0 / 100.0 + 0.001), 0, 255);
}

// Two flag letters ("Up"); the second may be missing and then reads as false.
bool parseFlagPair(const std::string& text, char first, char second, bool& a, bool& b)
{
    // On this early return neither output is written; callers drop the whole record when they get
    // false.
    if (text.empty() || text.size() > 2)
    {
        return false;
    }
    // Set before parsing so that a one-letter text such as "U" yields a = true and b = false
    // instead of leaving b as the caller had it.
    b = false;
    return CloudRecordText::parseFlag(text[0], first, a)
        && (text.size() < 2 || CloudRecordText::parseFlag(text[1], second, b));
}

bool parseSingleFlag(const std::string& text, char letter, bool& value)
{
    // Exactly one letter is accepted; unlike in parseFlagPair, nothing may be missing.
    return text.size() == 1 && CloudRecordText::parseFlag(text[0], letter, value);
}

bool parseCount(const std::string& text, int& value)
{
    int64_t parsed = 0;
    // The upper bound of 100000000 fits an int, so the cast below cannot lose digits. When parsing
    // fails, value keeps what it held.
    if (!CloudRecordText::parseDecimal(text, 0, PlayerDataSerializer::MaxCount, parsed))
    {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Shared loop of the map-based serialize methods. `write` builds the finished entry, its ";"
// included, and returns whether it may be sent. std::map iterates in ascending key order, so equal
// maps give equal text.
template <class Map, class Write>
std::string serializeMap(const Map& map, const char* record, Write write)
{
    std::string text;
    for (const auto& [key, value] : map)
    {
        std::string entry;
        if (!write(key, value, entry))
        {
            // One separator inside a name would make the whole record unreadable for every device,
            // so just this entry is dropped and the rest is still sent. It stays in the map.
            Orvel::Logger::printf(LogTag, Orvel::Logger::LS_ERROR, "%s entry left out: it holds a separator\n", record);
            continue;
        }
        text += entry;
    }
    return text;
}

// Splits a record, logging a refusal.
bool splitRecord(const std::string& text, const char* record, std::vector<CloudRecordEntry>& entries)
{
    if (!CloudRecordText::split(text, entries))
    {
        logRefused(record, "truncated or garbled");
        return false;
    }
    return true;
}

// Holds one parsed level until the whole record has proved readable; nothing is merged before
// that.
struct RemoteLevel
{
    std::string name;
    PlayerDataSerializer::LevelInfo values;
};

// Reads one LevelInfo entry; false when a field is garbled.
bool parseLevelEntry(const CloudRecordEntry& entry, RemoteLevel& level)
{
    level.name = entry.key;
    const std::vector<std::string> fields = CloudRecordText::splitFields(entry.fields);
    // The values keep their defaults of zero, false and empty. Since merging never lowers
    // anything, such an entry can add the name to the map but cannot harm known progress.
    if (fields.size() < 4)
    {
        // An entry of an older, shorter form: known by name only.
        return true;
    }
    PlayerDataSerializer::LevelInfo& values = level.values;
    int stars = 0;
    // The first four fields are required together: stars, unlocked flag, times played, times
    // finished. Their positions must match the order in which serializeLevelInfo writes them.
    if (!parseCount(fields[0], stars) || !parseSingleFlag(fields[1], 'U', values.unlocked)
        || !parseCount(fields[2], values.timesPlayed) || !parseCount(fields[3], values.timesFinished))
    {
        return false;
    }
    // Too many stars do not refuse the record: "5" is read as a count and stored as 3. A negative
    // or non-numeric value has already failed in parseCount.
    values.stars = std::clamp(stars, 0, 3);
    // Fields five to seven are optional, so records of four, five or six fields stay readable, the
    // absent values keeping their defaults. Fields after the seventh are ignored.
    if (fields.size() >= 5)
    {
        values.collectibleFound = fields[4];
    }
    if (fields.size() >= 6 && !parseCount(fields[5], values.hintsUnlocked))
    {
        return false;
    }
    if (fields.size() >= 7 && !parseSingleFlag(fields[6], 'W', values.weekly))
    {
        return false;
    }
    return true;
}

// Keeps the entries of a (well-formed) currency record whose kind this device does not know, so
// that they are sent on; true when one is new or changed.
bool keepCurrencyEntriesOfOtherKinds(const std::string& text)
{
    // Call this after CurrencySystem has accepted the same text, as mergeRemoteInfo does. The
    // record is split a second time because entries of other kinds are wanted here.
    std::vector<CloudRecordEntry> entries;
    if (!CloudRecordText::split(text, entries))
    {
        return false;
    }
    bool changed = false;
    for (const CloudRecordEntry& entry : entries)
    {
        // The hint entry belongs to GameSettings::currency. Keeping it here as well would make
        // serializeCurrencyInfo write it twice.
        if (entry.key == CurrencySystem::CurrencyKeys[CurrencySystem::CT_Hint])
        {
            continue;
        }
        // The fields are opaque here, so there is no larger value to choose: the latest text
        // replaces the kept one. With "5" stored and "3" arriving, "3" is kept and counts as a
        // change.
        auto [stored, added] = PlayerDataSerializer::mCurrencyInfoKept.try_emplace(entry.key, entry.fields);
        if (added || stored->second != entry.fields)
        {
            stored->second = entry.fields;
            changed = true;
        }
    }
    return changed;
}

// Merges a remote level into the map; true when the map gained something.
bool mergeLevelIntoMap(const std::string& name, const PlayerDataSerializer::LevelInfo& values)
{
    // try_emplace leaves an existing entry untouched. A new entry already holds the values, so
    // merge runs just for one that was there before.
    auto [entry, added] = PlayerDataSerializer::mLevelInfo.try_emplace(name, values);
    return added
        || entry->second.merge(values.stars, values.unlocked, values.timesPlayed, values.timesFinished,
                               values.collectibleFound, values.hintsUnlocked, values.weekly);
}

// Joins two flags into a stored pair; true when either newly set.
bool raiseFlags(bool& storedA, bool& storedB, bool a, bool b)
{
    // Must be worked out before the flags are joined; afterwards both stored flags would already
    // cover a and b, and no change would ever be seen.
    const bool changed = (a && !storedA) || (b && !storedB);
    storedA = storedA || a;
    storedB = storedB || b;
    return changed;
}
} // namespace

// ---- LevelInfo record -------------------------------------------------------------------------

bool PlayerDataSerializer::LevelInfo::merge(int newStars, bool newUnlocked, int played, int finished,
                                            const std::string& collectible, int hints, bool newWeekly)
{
    // Stays false when the new values bring nothing, which is how callers learn whether a sync is
    // worthwhile. For example, 2 stars and 10 plays merged with 3 stars and 4 plays give 3 stars,
    // 10 plays and true.
    bool changed = false;
    auto raise = [&changed](int& stored, int value)
    {
        if (value > stored)
        {
            stored = value;
            changed = true;
        }
    };
    auto set = [&changed](bool& stored, bool value)
    {
        if (value && !stored)
        {
            stored = true;
            changed = true;
        }
    };
    raise(stars, newStars);
    set(unlocked, newUnlocked);
    raise(timesPlayed, played);
    raise(timesFinished, finished);
    raise(hintsUnlocked, hints);
    set(weekly, newWeekly);
    // A collectible has no order to compare by, so the last non-empty name merged wins. An empty
    // name means none was reported and must not erase a known one.
    if (!collectible.empty() && collectible != collectibleFound)
    {
        collectibleFound = collectible;
        changed = true;
    }
    return changed;
}

// ---- Local merges -----------------------------------------------------------------------------

bool PlayerDataSerializer::initAndMergeLocalInfo()
{
    bool changed = _mergeLocalLevelPacks();
    // The call stands left of || on purpose. With `changed` first, short-circuiting would skip
    // this merge as soon as an earlier one had found something. The same holds for the lines
    // below.
    changed = _mergeLocalLevels() || changed;
    changed = _mergeLocalAchievements() || changed;
    changed = _mergeLocalCollectibles() || changed;
    changed = _mergeLocalChallenges() || changed;
    // Currency has no map to compare here, so the currency system itself says whether its count
    // needs sending.
    return changed || GameSettings::currency.shouldSync();
}

bool PlayerDataSerializer::_mergeLocalLevelPacks()
{
    bool changed = false;
    // Runs without a condition, so every pack row is visited. Index 0 below is the pack name and
    // index 1 the unlocked flag, in the order selected here.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, lpi(LPI_PackName) + ", " + lpi(LPI_Unlocked), LevelPackInfoTable);
    while (it.next())
    {
        const bool unlocked = it.getBoolAtIndex(1);
        // The database query supplies no second flag, so a new entry starts with it false. It can
        // be set later by a remote record, and an existing entry keeps the one it has.
        auto [entry, added] = mLevelPackInfo.try_emplace(it.getStringAtIndex(0), LevelPackInfo{unlocked, false});
        if (added || (unlocked && !entry->second.unlocked))
        {
            entry->second.unlocked = entry->second.unlocked || unlocked;
            changed = true;
        }
    }
    return changed;
}

bool PlayerDataSerializer::_mergeLocalLevels()
{
    bool changed = false;
    // The getters below read by position, 0 for the name up to 7 for the pack name. A column added
    // or moved here must be matched there.
    const std::string columns = li(LI_Name) + ", " + li(LI_Stars) + ", " + li(LI_Unlocked) + ", " + li(LI_TimesPlayed)
        + ", " + li(LI_TimesFinished) + ", " + li(LI_CollectibleFound) + ", " + li(LI_HintsUnlocked) + ", "
        + li(LI_PackName);
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(PlayerDatabase::Key, columns, LevelInfoTable);
    while (it.next())
    {
        LevelInfo row;
        // Row values are brought into the range that parseLevelEntry accepts: a negative count
        // written to the cloud would make the reading device refuse the whole LevelInfo record.
        row.stars = std::clamp(it.getIntAtIndex(1), 0, 3);
        row.unlocked = it.getBoolAtIndex(2);
        row.timesPlayed = std::max(it.getIntAtIndex(3), 0);
        row.timesFinished = std::max(it.getIntAtIndex(4), 0);
        row.collectibleFound = it.getStringAtIndex(5);
        row.hintsUnlocked = std::max(it.getIntAtIndex(6), 0);
        // Derived from the pack the level belongs to, not read from a flag column. Once true in
        // the map it stays true, even if the row later names another pack.
        row.weekly = isWeeklyPack(it.getStringAtIndex(7));
        // The row is copied in when the name is new; otherwise it is merged, so a row that is
        // behind the map does not pull the map back.
        auto [entry, added] = mLevelInfo.try_emplace(it.getStringAtIndex(0), row);
        if (added
            || entry->second.merge(row.stars, row.unlocked, row.timesPlayed, row.timesFinished, row.collectibleFound,
                                   row.hintsUnlocked, row.weekly))
        {
            changed = true;
        }
    }
    return changed;
}

bool PlayerDataSerializer::_mergeLocalAchievements()
{
    bool changed = false;
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, ach(ACH_ID) + ", " + ach(ACH_PercentComplete), AchievementsTable);
    while (it.next())
    {
        // Compared as bytes, because that is the precision the record carries. A gain too small to
        // reach the next byte is not reported as a change.
        const int byte = progressByte(it.getFloatAtIndex(1));
        auto [entry, added] = mAchievementInfo.try_emplace(it.getStringAtIndex(0), byte);
        if (added || byte > entry->second)
        {
            entry->second = std::max(entry->second, byte);
            changed = true;
        }
    }
    return changed;
}

bool PlayerDataSerializer::_mergeLocalCollectibles()
{
    bool changed = false;
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, ci(CI_BaseName) + ", " + ci(CI_Unlocked) + ", " + ci(CI_HasViewed), CollectibleInfoTable);
    while (it.next())
    {
        const CollectibleInfo row{it.getBoolAtIndex(1), it.getBoolAtIndex(2)};
        auto [entry, added] = mCollectibleInfo.try_emplace(it.getStringAtIndex(0), row);
        CollectibleInfo& stored = entry->second;
        // Either flag alone is enough, for instance an item unlocked earlier and viewed since. A
        // row with both flags clear still adds its name when it is new.
        if (added || (row.unlocked && !stored.unlocked) || (row.viewed && !stored.viewed))
        {
            stored.unlocked = stored.unlocked || row.unlocked;
            stored.viewed = stored.viewed || row.viewed;
            changed = true;
        }
    }
    return changed;
}

bool PlayerDataSerializer::_mergeLocalChallenges()
{
    bool changed = false;
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, vci(VCI_ID) + ", " + vci(VCI_Completed), VexlerChallengeInfoTable);
    while (it.next())
    {
        const int id = it.getIntAtIndex(0);
        // Cast to unsigned, -1 would become 4294967295, an id above INT_MAX that
        // mergeRemoteChallengeInfo refuses together with its whole record.
        if (id < 0)
        {
            continue;
        }
        const bool completed = it.getBoolAtIndex(1);
        auto [entry, added] = mChallengeInfo.try_emplace(static_cast<unsigned>(id), completed);
        // A map entry that is already true is left alone when the row says false, so completion
        // learned from the cloud is not lost.
        if (added || (completed && !entry->second))
        {
            entry->second = entry->second || completed;
            changed = true;
        }
    }
    return changed;
}

// ---- Remote merges ----------------------------------------------------------------------------

bool PlayerDataSerializer::mergeRemoteInfo(const std::string& levelPackText, const std::string& levelText,
                                           const std::string& achievementText, const std::string& collectibleText,
                                           const std::string& challengeText, const std::string& currencyText,
                                           bool* allValid, std::vector<std::string>* refusedKeys)
{
    // The six records of one sync are merged as one transaction.
    Orvel::DatabaseTransaction merge(DadezConstants::PLAYER_DATABASE_KEY);
    // The positions here, in the calls below and in the keys array must stay the same, since
    // refusedKeys is filled by index.
    bool valid[6] = {true, true, true, true, true, true};
    // Each record is judged on its own: a refused one leaves its flag false and the others are
    // still merged. The calls stand left of || so that none is skipped after an earlier change.
    bool changed = mergeRemoteLevelPackInfo(levelPackText, valid[0]);
    changed = mergeRemoteLevelInfo(levelText, valid[1]) || changed;
    changed = mergeRemoteAchievementInfo(achievementText, valid[2]) || changed;
    changed = mergeRemoteCollectibleInfo(collectibleText, valid[3]) || changed;
    changed = mergeRemoteChallengeInfo(challengeText, valid[4]) || changed;
    changed = GameSettings::currency.deserialize(currencyText, &valid[5]) || changed;
    // Entries of other kinds are taken from an accepted record only, so a refused currency record
    // leaves the kept entries unchanged.
    if (valid[5])
    {
        changed = keepCurrencyEntriesOfOtherKinds(currencyText) || changed;
    }
    // Committed even if some records were refused, because those wrote nothing and the accepted
    // ones must be kept.
    merge.commit();
    if (allValid)
    {
        *allValid = std::all_of(std::begin(valid), std::end(valid), [](bool v) { return v; });
    }
    if (refusedKeys)
    {
        const char* const keys[6] = {LevelPackInfoKey,   LevelInfoKey,     AchievementInfoKey,
                                     CollectibleInfoKey, ChallengeInfoKey, CurrencyInfoKey};
        // Cleared first, so a vector reused from an earlier sync does not still name keys that are
        // readable now.
        refusedKeys->clear();
        for (int i = 0; i < 6; ++i)
        {
            if (!valid[i])
            {
                refusedKeys->push_back(keys[i]);
            }
        }
    }
    return changed;
}

bool PlayerDataSerializer::mergeRemoteLevelPackInfo(const std::string& text, bool& valid)
{
    // Stays false on both early returns and turns true once every entry has been parsed, before
    // the first one is applied.
    valid = false;
    std::vector<CloudRecordEntry> entries;
    if (!splitRecord(text, LevelPackInfoKey, entries))
    {
        return false;
    }
    // Collected first and applied in a second loop, so a bad last entry cannot leave the earlier
    // ones half merged into the map and database.
    std::vector<std::pair<std::string, LevelPackInfo>> packs;
    for (const CloudRecordEntry& entry : entries)
    {
        LevelPackInfo values;
        if (!parseFlagPair(entry.fields, 'U', 'P', values.unlocked, values.secondFlag))
        {
            logRefused(LevelPackInfoKey, "flags are not U/u P/p");
            return false;
        }
        packs.emplace_back(packNameOfToday(entry.key), values);
    }
    valid = true;

    bool changed = false;
    for (const auto& [name, values] : packs)
    {
        auto [entry, added] = mLevelPackInfo.try_emplace(name, values);
        LevelPackInfo& stored = entry->second;
        // raiseFlags comes first in the expression so that it runs for every pack. For a new entry
        // it finds nothing to raise, the flags being copied already, which is why `added` is
        // tested too.
        changed = raiseFlags(stored.unlocked, stored.secondFlag, values.unlocked, values.secondFlag) || added || changed;
        if (!rowExists(LevelPackInfoTable, lpi(LPI_PackName), name))
        {
            // A pack this device does not have: kept in the map and sent on unchanged.
            logKeptForAnotherDevice(LevelPackInfoKey);
            continue;
        }
        // The second flag is not written to the database; it lives in the map and the record. The
        // "= 0" condition leaves rows that are already unlocked untouched.
        if (values.unlocked)
        {
            PlayerDatabase::update(LevelPackInfoTable, lpi(LPI_Unlocked) + " = 1",
                                   lpi(LPI_PackName) + " = ? AND " + lpi(LPI_Unlocked) + " = 0", {name});
        }
    }
    return changed;
}

bool PlayerDataSerializer::mergeRemoteLevelInfo(const std::string& text, bool& valid)
{
    // Works in the same two steps as the pack merge: parse the whole record, then raise the map
    // and the row for each level.
    valid = false;
    std::vector<CloudRecordEntry> entries;
    if (!splitRecord(text, LevelInfoKey, entries))
    {
        return false;
    }
    std::vector<RemoteLevel> levels;
    for (const CloudRecordEntry& entry : entries)
    {
        RemoteLevel level;
        if (!parseLevelEntry(entry, level))
        {
            logRefused(LevelInfoKey, "a field is garbled or out of range");
            return false;
        }
        levels.push_back(std::move(level));
    }
    valid = true;

    bool changed = false;
    for (RemoteLevel& level : levels)
    {
        // The map keeps the entry whole, so that it is sent on unchanged with the next sync.
        changed = mergeLevelIntoMap(level.name, level.values) || changed;
        // Checked after the map merge, so an unknown level has already been kept for sending when
        // the loop moves on.
        if (!rowExists(LevelInfoTable, li(LI_Name), level.name))
        {
            // Progress on a level this device does not have (made on a device with more content):
            // never written to the database, which would show a level whose content is missing.
            logKeptForAnotherDevice(LevelInfoKey);
            continue;
        }
        LevelInfo& values = level.values;
        // The level's row should not point to a collectible missing from this device's table. An
        // empty name needs no lookup.
        if (!values.collectibleFound.empty()
            && !rowExists(CollectibleInfoTable, ci(CI_BaseName), values.collectibleFound))
        {
            Orvel::Logger::printf(LogTag, Orvel::Logger::LS_WARN,
                                  "LevelInfo entry names a collectible this device does not have; "
                                  "kept for the cloud, not written to the level\n");
            // Clears the local copy, after the map has taken the full name. The CASE below then
            // keeps whatever collectible the row already has, while stars and counts are still
            // raised.
            values.collectibleFound.clear();
        }
        // Raise the row to the entry's values; nothing here can lower what the row holds.
        const std::string assignments = li(LI_Stars) + " = MAX(" + li(LI_Stars) + ", ?), " + li(LI_TimesPlayed)
            + " = MAX(" + li(LI_TimesPlayed) + ", ?), " + li(LI_TimesFinished) + " = MAX(" + li(LI_TimesFinished)
            + ", ?), " + li(LI_HintsUnlocked) + " = MAX(" + li(LI_HintsUnlocked) + ", ?), " + li(LI_Unlocked)
            + " = MAX(" + li(LI_Unlocked) + ", ?), " + li(LI_CollectibleFound) + " = CASE WHEN ? = '' THEN "
            + li(LI_CollectibleFound) + " ELSE ? END";
        // Values are bound in the order of the "?" marks. The collectible appears twice, once for
        // the CASE test and once for its ELSE. A row with 3 stars and 4 plays given 2 stars and 9
        // plays ends with 3 and 9.
        PlayerDatabase::update(LevelInfoTable, assignments, li(LI_Name) + " = ?",
                               {values.stars, values.timesPlayed, values.timesFinished, values.hintsUnlocked,
                                values.unlocked ? 1 : 0, values.collectibleFound, values.collectibleFound, level.name});
    }
    return changed;
}

bool PlayerDataSerializer::mergeRemoteAchievementInfo(const std::string& text, bool& valid)
{
    valid = false;
    std::vector<CloudRecordEntry> entries;
    if (!splitRecord(text, AchievementInfoKey, entries))
    {
        return false;
    }
    std::vector<std::pair<std::string, int>> achievements;
    for (const CloudRecordEntry& entry : entries)
    {
        int64_t byte = 0;
        // A value outside 0..255 refuses the whole record instead of being clamped, unlike the
        // star count of a level.
        if (!CloudRecordText::parseDecimal(entry.fields, 0, 255, byte))
        {
            logRefused(AchievementInfoKey, "progress is not a number 0..255");
            return false;
        }
        achievements.emplace_back(entry.key, static_cast<int>(byte));
    }
    valid = true;

    bool changed = false;
    for (const auto& [id, byte] : achievements)
    {
        auto [entry, added] = mAchievementInfo.try_emplace(id, byte);
        if (added || byte > entry->second)
        {
            entry->second = std::max(entry->second, byte);
            changed = true;
        }
        if (!rowExists(AchievementsTable, ach(ACH_ID), id))
        {
            logKeptForAnotherDevice(AchievementInfoKey);
            continue;
        }
        // Taken from the map after merging, so it is the larger of the two. If the map held 200
        // and the record says 128, the row is raised towards 200.
        const int stored = entry->second;
        Orvel::DatabaseIterator row = Orvel::DatabaseIterator::select(
            PlayerDatabase::Key, ach(ACH_PercentComplete), AchievementsTable, ach(ACH_ID) + " = ?", "", {id});
        // Compared as bytes so that rounding is not taken for progress: a row at 50 % is byte 127,
        // and a map value of 127 must not overwrite it with 49.80 %.
        if (row.next() && progressByte(row.getFloatAtIndex(0)) < stored)
        {
            // The byte becomes a percentage again, for example 128 gives about 50.2 and 255 gives
            // 100.
            const float percent = static_cast<float>(stored) * 100.0f / 255.0f;
            PlayerDatabase::update(AchievementsTable, ach(ACH_PercentComplete) + " = ?", ach(ACH_ID) + " = ?",
                                   {percent, id});
            // Reached just when the row was behind. After the update its percentage reads back as
            // the same byte, so merging the same record again does not report it once more.
            Orvel::AchievementManager::getInstancePtr()->reportAchievement(id, -1, percent, true);
        }
    }
    return changed;
}

bool PlayerDataSerializer::mergeRemoteCollectibleInfo(const std::string& text, bool& valid)
{
    valid = false;
    std::vector<CloudRecordEntry> entries;
    if (!splitRecord(text, CollectibleInfoKey, entries))
    {
        return false;
    }
    std::vector<std::pair<std::string, CollectibleInfo>> collectibles;
    for (const CloudRecordEntry& entry : entries)
    {
        CollectibleInfo values;
        // A single letter is accepted too and then leaves viewed false; an unknown letter refuses
        // the record.
        if (!parseFlagPair(entry.fields, 'U', 'V', values.unlocked, values.viewed))
        {
            logRefused(CollectibleInfoKey, "flags are not U/u V/v");
            return false;
        }
        collectibles.emplace_back(entry.key, values);
    }
    valid = true;

    bool changed = false;
    for (const auto& [name, values] : collectibles)
    {
        // Kept even with both flags clear: the entry itself is the other device's record.
        auto [entry, added] = mCollectibleInfo.try_emplace(name, values);
        CollectibleInfo& stored = entry->second;
        // As with packs, `added` counts as a change of its own: a new entry with both flags clear
        // still has to be passed on.
        changed = raiseFlags(stored.unlocked, stored.viewed, values.unlocked, values.viewed) || added || changed;
        if (!rowExists(CollectibleInfoTable, ci(CI_BaseName), name))
        {
            logKeptForAnotherDevice(CollectibleInfoKey);
            continue;
        }
        // The flags are bound as 1 or 0 and joined with MAX, so a 0 from the record cannot clear a
        // 1 in the row.
        const std::string assignments = ci(CI_Unlocked) + " = MAX(" + ci(CI_Unlocked) + ", ?), " + ci(CI_HasViewed)
            + " = MAX(" + ci(CI_HasViewed) + ", ?)";
        PlayerDatabase::update(CollectibleInfoTable, assignments, ci(CI_BaseName) + " = ?",
                               {values.unlocked ? 1 : 0, values.viewed ? 1 : 0, name});
    }
    return changed;
}

bool PlayerDataSerializer::mergeRemoteChallengeInfo(const std::string& text, bool& valid)
{
    valid = false;
    std::vector<CloudRecordEntry> entries;
    if (!splitRecord(text, ChallengeInfoKey, entries))
    {
        return false;
    }
    std::vector<std::pair<unsigned, bool>> challenges;
    for (const CloudRecordEntry& entry : entries)
    {
        int64_t id = 0;
        bool completed = false;
        // INT_MAX as the upper limit keeps the id within what the int read in
        // _mergeLocalChallenges can hold, so both merges find the same map key.
        if (!CloudRecordText::parseDecimal(entry.key, 0, INT_MAX, id) || !parseSingleFlag(entry.fields, 'C', completed))
        {
            logRefused(ChallengeInfoKey, "id is not a number or the flag is not C/c");
            return false;
        }
        challenges.emplace_back(static_cast<unsigned>(id), completed);
    }
    valid = true;

    bool changed = false;
    for (const auto& [id, completed] : challenges)
    {
        auto [entry, added] = mChallengeInfo.try_emplace(id, completed);
        if (added || (completed && !entry->second))
        {
            entry->second = entry->second || completed;
            changed = true;
        }
        // The unsigned id is widened to a signed 64-bit value for binding, which holds every
        // accepted id exactly.
        if (!rowExists(VexlerChallengeInfoTable, vci(VCI_ID), static_cast<int64_t>(id)))
        {
            logKeptForAnotherDevice(ChallengeInfoKey);
            continue;
        }
        // Tests the merged map value, not the record's flag, so a completion the map already knew
        // also reaches a row that still says 0.
        if (entry->second)
        {
            PlayerDatabase::update(VexlerChallengeInfoTable, vci(VCI_Completed) + " = 1",
                                   vci(VCI_ID) + " = ? AND " + vci(VCI_Completed) + " = 0", {static_cast<int64_t>(id)});
        }
    }
    return changed;
}

// ---- Serialization ----------------------------------------------------------------------------

std::string PlayerDataSerializer::serializeLevelPackInfo()
{
    // An unlocked pack without its second flag is written as "LP_LEMONS:Up;". Both letters are
    // always written, even though parseFlagPair accepts one.
    return serializeMap(mLevelPackInfo, LevelPackInfoKey,
                        [](const std::string& name, const LevelPackInfo& pack, std::string& entry)
                        {
                            entry = name + ":" + CloudRecordText::flagLetter(pack.unlocked, 'U')
                                + CloudRecordText::flagLetter(pack.secondFlag, 'P') + ";";
                            return fitsInRecord(name);
                        });
}

std::string PlayerDataSerializer::serializeLevelInfo()
{
    return serializeMap(mLevelInfo, LevelInfoKey,
                        [](const std::string& name, const LevelInfo& level, std::string& entry)
                        {
                            // The field order is a contract with parseLevelEntry, which reads by
                            // position, so new fields belong at the end. Three stars, unlocked, 12
                            // plays, 5 finishes, no collectible and 2 hints give "3,U,12,5,,2,w";
                            // the empty collectible keeps its place between two commas.
                            entry = name + ":" + std::to_string(level.stars) + ","
                                + CloudRecordText::flagLetter(level.unlocked, 'U') + ","
                                + std::to_string(level.timesPlayed) + "," + std::to_string(level.timesFinished) + ","
                                + level.collectibleFound + "," + std::to_string(level.hintsUnlocked) + ","
                                + CloudRecordText::flagLetter(level.weekly, 'W') + ";";
                            // The collectible name is checked as well: a comma in it would shift
                            // the hint count and weekly flag to wrong positions.
                            return fitsInRecord(name) && fitsInRecord(level.collectibleFound);
                        });
}

std::string PlayerDataSerializer::serializeAchievementInfo()
{
    return serializeMap(mAchievementInfo, AchievementInfoKey,
                        [](const std::string& id, int byte, std::string& entry)
                        {
                            // Written as a plain decimal number, which mergeRemoteAchievementInfo
                            // reads back with the same 0..255 limits.
                            entry = id + ":" + std::to_string(byte) + ";";
                            return fitsInRecord(id);
                        });
}

std::string PlayerDataSerializer::serializeCollectibleInfo()
{
    return serializeMap(mCollectibleInfo, CollectibleInfoKey,
                        [](const std::string& name, const CollectibleInfo& item, std::string& entry)
                        {
                            entry = name + ":" + CloudRecordText::flagLetter(item.unlocked, 'U')
                                + CloudRecordText::flagLetter(item.viewed, 'V') + ";";
                            return fitsInRecord(name);
                        });
}

std::string PlayerDataSerializer::serializeChallengeInfo()
{
    return serializeMap(mChallengeInfo, ChallengeInfoKey,
                        [](unsigned id, bool completed, std::string& entry)
                        {
                            entry = std::to_string(id) + ":" + CloudRecordText::flagLetter(completed, 'C') + ";";
                            // The key is made of digits and the field is one letter, so no
                            // separator can slip in.
                            return true;
                        });
}

std::string PlayerDataSerializer::serializeCurrencyInfo()
{
    // The device's own currency text comes first and must end in a complete entry, since the kept
    // ones are appended directly.
    std::string text = GameSettings::currency.serialize();
    for (const auto& [key, fields] : mCurrencyInfoKept)
    {
        // Rebuilt without the separator check, because key and fields came from a record that had
        // already been split successfully.
        text += key + ":" + fields + ";";
    }
    return text;
}

// Without this, the next serialize calls would send the progress from before the reset. The hint
// count is not cleared here, as it is held by GameSettings::currency.
void PlayerDataSerializer::resetAll()
{
    mLevelInfo.clear();
    mLevelPackInfo.clear();
    mAchievementInfo.clear();
    mCollectibleInfo.clear();
    mChallengeInfo.clear();
    mCurrencyInfoKept.clear();
}

} // namespace Dadez
