// GameSettings: levels and packs in the player database (lookups, starting play, next level,
// star and level counts, labels and the score).

#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Text/StringHelper.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <algorithm>
#include <cstdlib>

namespace Dadez
{

using namespace DadezConstants;

namespace
{
const char* const LogTag = "KQJ";
const int MessageNotifyLevelStarted = 1101;

// Column names are fixed program text and may be joined into a statement; values from outside go
// in through a question mark and the bound list.
std::string li(LevelInfoField field)
{
    return LevelInfoColumns[field];
}

std::string lpi(LevelPackInfoField field)
{
    return LevelPackInfoColumns[field];
}

// Decided by exact pack name. goPlayLevel relies on it to skip the unlock check.
bool isSecretPack(const std::string& packName)
{
    return packName == "LP_SECRET" || packName == "LP_SECRET_WOMPEL";
}

// PackName of the level packs of a storyline by ascending ID.
std::vector<std::string> packOrder(int storyline)
{
    std::vector<std::string> packs;
    // The position in this list, not the ID, is the pack index used elsewhere. With IDs 0, 2 and
    // 5, the pack with ID 5 has index 2.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, lpi(LPI_PackName), LevelPackInfoTable,
        lpi(LPI_Storyline) + " = ? AND " + lpi(LPI_IsLevelPack) + " = 1 AND " + lpi(LPI_ID) + " >= 0", lpi(LPI_ID),
        {storyline});
    while (it.next())
    {
        packs.push_back(it.getStringAtIndex(0));
    }
    return packs;
}

// Gives the first match counted from 0, or -1 when the name is absent. levelShorthand answers a -1
// with an empty label.
int positionOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// One row of a pack's levels, in level order (ascending ID).
struct LevelRow
{
    std::string name;
    std::string filename;
    int type = 0;
    bool available = false;
    bool unlocked = false;
};

// The position in this list is what currentLevelIndex means, so locked and unavailable levels are
// kept in it; filtering them out would shift the index of each later level. An unknown pack gives
// an empty list.
std::vector<LevelRow> levelsOfPack(const std::string& packName)
{
    std::vector<LevelRow> rows;
    const std::string columns
        = li(LI_Name) + ", " + li(LI_Filename) + ", " + li(LI_Type) + ", " + li(LI_Available) + ", " + li(LI_Unlocked);
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(PlayerDatabase::Key, columns, LevelInfoTable,
                                                                 li(LI_PackName) + " = ?", li(LI_ID), {packName});
    while (it.next())
    {
        // The columns are read by number and fill LevelRow in declaration order, so the column
        // string, these indexes and the struct have to change together.
        rows.push_back({it.getStringAtIndex(0), it.getStringAtIndex(1), it.getIntAtIndex(2), it.getBoolAtIndex(3),
                        it.getBoolAtIndex(4)});
    }
    return rows;
}

// A level that winning its predecessor may open: not of Type 2, and not a Type 1 level that is
// not Available.
bool reachableAsNext(const LevelRow& row)
{
    // A Type 1 level passes when Available is set and fails when it isn't. Type 2 fails either
    // way, and other types pass without a look at Available.
    return row.type != 2 && !(row.type == 1 && !row.available);
}

// The row after the current level of the current pack, or null when the current level is the last.
const LevelRow* nextLevelRow(const std::vector<LevelRow>& rows)
{
    // Index 4 leads to row 5, and -1 leads to row 0. The max keeps lower values from turning into
    // a huge unsigned number. The pointer returned refers into the caller's list, which has to
    // outlive it.
    const size_t next = static_cast<size_t>(std::max(GameSettings::currentLevelIndex, -1) + 1);
    return next < rows.size() ? &rows[next] : nullptr;
}

// The condition selecting the packs counted for a storyline, with its bound values.
struct PackSelection
{
    std::string condition;
    Orvel::SQLValues parameters;
};

// Only the storyline is bound; the remaining conditions are fixed numbers and add no question
// marks. Anything added here with a question mark needs its value pushed in the same order.
PackSelection countedPacks(int storyline, bool includeNegativeIds, bool excludeTotalsPack)
{
    PackSelection selection;
    selection.condition = lpi(LPI_Storyline) + " = ? AND " + lpi(LPI_IsLevelPack) + " = 1";
    selection.parameters.push_back(storyline);
    if (!includeNegativeIds)
    {
        selection.condition += " AND " + lpi(LPI_ID) + " >= 0";
    }
    // The level total asks for this exclusion, while getStarCount does not.
    if (excludeTotalsPack)
    {
        selection.condition += " AND " + lpi(LPI_ID) + " != 9999";
    }
    // On phones the pack with ID 13 is left out, so star and level totals can differ between
    // device types for the same database.
    if (Orvel::PlatformManager::getInstancePtr()->mDeviceType == Orvel::PlatformManager::DT_PHONE)
    {
        selection.condition += " AND " + lpi(LPI_ID) + " != 13";
    }
    return selection;
}

// Levels that count in stars and level totals, of the selected packs; every counted level when
// no pack is selected.
PackSelection countedLevels(const PackSelection& packs)
{
    PackSelection levels;
    levels.condition = li(LI_IgnoreInStarCount) + " = 0";
    // Runs a query of its own first, because an IN over an empty selection would match no level at
    // all instead of falling back to the counted levels of all packs.
    if (Orvel::DatabaseManager::numResults(PlayerDatabase::Key, lpi(LPI_PackName), LevelPackInfoTable, packs.condition,
                                           packs.parameters)
        > 0)
    {
        levels.condition += " AND " + li(LI_PackName) + " IN (SELECT " + lpi(LPI_PackName) + " FROM "
            + LevelPackInfoTable + " WHERE " + packs.condition + ")";
        // The pack condition is pasted in with its question mark, so its values have to come
        // along. The level condition in front of it has none, which keeps the order right.
        levels.parameters = packs.parameters;
    }
    return levels;
}

// Only the last dot ends the name: "/a/b/rock.2.png" gives "rock.2". A path without slash or dot
// comes back whole. The star and hint lookups need this form because they compare with the Name
// column.
std::string fileNameWithoutExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string localized(const std::string& id)
{
    return Orvel::TextManager::getString(id);
}

void startPlayScreen(Orvel::PropertyList properties)
{
    // Without a flow the request is only logged. The current-play members the caller has already
    // set keep their new values.
    if (GameSettings::playFlow)
    {
        GameSettings::playFlow->goGame(properties);
    }
    else
    {
        Orvel::Logger::printf(LogTag, Orvel::Logger::LS_WARN, "no screen flow installed: play screen not started\n");
    }
}

Orvel::PropertyList playScreenProperties(const std::string& levelFile)
{
    Orvel::PropertyList properties;
    // The extension is added here, so pass the level file without one: "/a/rock" becomes
    // "/a/rock.png".
    properties.setValueForKey("Level", Orvel::Property(levelFile + ".png"));
    properties.setValueForKey("CameraSize", Orvel::Property(Orvel::Vector2(64.0f, 96.0f)));
    properties.setValueForKey("CameraPos", Orvel::Property(Orvel::Vector2(0.0f, 0.0f)));
    return properties;
}
} // namespace

// ---- Lookups ----------------------------------------------------------------------------------

bool GameSettings::packAndLevelInfoFromLevelFilename(const std::string& filename, PackAndLevelInfo& info)
{
    // Collected in locals so that the level iterator can close at the end of the block, before the
    // pack query begins.
    std::string packName;
    bool unlocked = false;
    bool isBonus = false;
    {
        Orvel::DatabaseIterator level = Orvel::DatabaseIterator::select(
            PlayerDatabase::Key, li(LI_PackName) + ", " + li(LI_Unlocked) + ", " + li(LI_IsBonus), LevelInfoTable,
            li(LI_Filename) + " = ?", "", {filename});
        if (!level.next())
        {
            return false;
        }
        packName = level.getStringAtIndex(0);
        unlocked = level.getBoolAtIndex(1);
        isBonus = level.getBoolAtIndex(2);
    }
    info.packName = packName;
    info.unlocked = unlocked;
    info.isBonus = isBonus;
    info.isSecret = isSecretPack(packName);

    Orvel::DatabaseIterator pack
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, lpi(LPI_Storyline) + ", " + lpi(LPI_FB_AlbumName),
                                          LevelPackInfoTable, lpi(LPI_PackName) + " = ?", "", {packName});
    if (!pack.next())
    {
        return false;
    }
    info.storyline = pack.getIntAtIndex(0);
    info.albumName = pack.getStringAtIndex(1);
    // Needs the storyline read just above, since positions are counted within one storyline. A
    // pack outside that order gets -1.
    info.packIndex = positionOf(packOrder(info.storyline), packName);

    const std::vector<LevelRow> levels = levelsOfPack(packName);
    const auto found
        = std::find_if(levels.begin(), levels.end(), [&](const LevelRow& row) { return row.filename == filename; });
    info.levelIndex = static_cast<int>(found - levels.begin());
    if (found != levels.end())
    {
        info.levelName = found->name;
    }
    return true;
}

// For the Dadez storyline, pack index 4 and level index 2 give the character's name, then 4, the
// dash and 3: the pack index drops to 3 first, then both numbers are shown counting from 1. Unlike
// the overload that takes a filename, it does no database lookup.
std::string GameSettings::levelShorthand(int packIndex, int levelIndex, int storyline, bool isBonus, bool withLevelWord)
{
    if (packIndex == -1 || levelIndex == -1)
    {
        return "";
    }
    // Taken from the current play and not from an argument, so the label also depends on which
    // pack is current.
    const bool extraLarge = currentLevelPackName == "LP_XL";
    std::string prefix;
    if (extraLarge)
    {
        prefix = localized("XL");
    }
    else if (storyline == ST_Wompel)
    {
        prefix = localized("CHARACTER_WOMPEL");
    }
    else if (storyline == ST_Dadez)
    {
        prefix = localized("CHARACTER_DADEZ");
        // Positions after 3 are moved down by one before they are shown, so position 5 is labelled
        // 5 and not 6. The change touches only the local parameter.
        if (packIndex > 3)
        {
            packIndex -= 1;
        }
    }
    std::string label;
    // Tested before the extra-large case, so a bonus level in that pack gets the bonus label. Both
    // forms show the level number alone, without a pack number.
    if (isBonus)
    {
        std::string bonus = localized("BONUS_LEVEL_ABR");
        // The translation may end in blanks; they are cut because one space is added below.
        while (!bonus.empty() && (bonus.back() == ' ' || bonus.back() == '\t'))
        {
            bonus.pop_back();
        }
        label = bonus + " " + std::to_string(levelIndex + 1);
    }
    else if (extraLarge)
    {
        label = prefix + " " + std::to_string(levelIndex + 1);
    }
    else
    {
        label = prefix + " " + std::to_string(packIndex + 1) + localized("DASH") + std::to_string(levelIndex + 1);
    }
    return withLevelWord ? localized("LEVEL") + " " + label : label;
}

std::string GameSettings::levelShorthand(const std::string& filename, bool withLevelWord)
{
    // A level or pack without a row gives "ERR", which tells a failed lookup apart from the empty
    // label of an index of -1.
    const std::optional<std::string> packName
        = PlayerDatabase::readText(li(LI_PackName), LevelInfoTable, li(LI_Filename) + " = ?", {filename});
    if (!packName)
    {
        return "ERR";
    }
    Orvel::DatabaseIterator pack
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, lpi(LPI_Storyline) + ", " + lpi(LPI_ID),
                                          LevelPackInfoTable, lpi(LPI_PackName) + " = ?", "", {*packName});
    if (!pack.next())
    {
        return "ERR";
    }
    const int storyline = pack.getIntAtIndex(0);
    const int packId = pack.getIntAtIndex(1);
    // The level number comes from the position in the pack's full list, so it agrees with the
    // levelIndex that packAndLevelInfoFromLevelFilename finds.
    const std::vector<LevelRow> levels = levelsOfPack(*packName);
    int levelPosition = -1;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        if (levels[i].filename == filename)
        {
            levelPosition = static_cast<int>(i);
            break;
        }
    }
    return levelShorthand(positionOf(packOrder(storyline), *packName), levelPosition, storyline, packId < 0,
                          withLevelWord);
}

// The texts are fixed and not localized, so one pack reports the same name in all languages. Group
// 0 and pack index 2 in the Dadez storyline give "Dadez1_Episode3". The bonus test comes first, so
// a bonus level with index -1 reports "Bonus".
std::string GameSettings::levelPackNameForAnalytics(int packGroupIndex, int packIndex, int storyline, bool isBonus)
{
    if (isBonus)
    {
        return "Bonus";
    }
    if (packIndex == -1)
    {
        return "Secret";
    }
    const std::string character = storyline == ST_Wompel ? "Wompel" : storyline == ST_Dadez ? "Dadez" : "";
    return character + std::to_string(packGroupIndex + 1) + "_Episode" + std::to_string(packIndex + 1);
}

std::string GameSettings::getChapterTitle(const std::string& packName)
{
    Orvel::DatabaseIterator pack
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, lpi(LPI_TitleText) + ", " + lpi(LPI_SubtitleText),
                                          LevelPackInfoTable, lpi(LPI_PackName) + " = ?", "", {packName});
    // A pack without a row gives an empty title, with no separator left standing alone.
    if (!pack.next())
    {
        return "";
    }
    const std::string separator = Orvel::TextManager::mCurrentLanguage == Orvel::FRENCH_PAL ? " : " : ": ";
    return localized(pack.getStringAtIndex(0)) + separator + localized(pack.getStringAtIndex(1));
}

std::string GameSettings::getChapterTitleShort(const std::string& packName)
{
    // The column holds a text ID, so the value is translated before it is returned; a pack without
    // a row gives an empty string.
    const std::optional<std::string> subtitle
        = PlayerDatabase::readText(lpi(LPI_SubtitleText), LevelPackInfoTable, lpi(LPI_PackName) + " = ?", {packName});
    return subtitle ? localized(*subtitle) : "";
}

bool GameSettings::onLastLevelInPack()
{
    if (currentLevelPackName.empty())
    {
        return false;
    }
    // Compares a count with an index that starts at 0: in a pack of 15 levels, index 14 is the
    // last. Levels of all types are counted, in line with levelsOfPack.
    return Orvel::DatabaseManager::numResults(PlayerDatabase::Key, li(LI_ID), LevelInfoTable, li(LI_PackName) + " = ?",
                                              {currentLevelPackName})
        == currentLevelIndex + 1;
}

int GameSettings::getStarsEarnedForLevel(const std::string& levelFile)
{
    // Matched by Name, so a path with folder and extension works as well as the bare name. No
    // value found counts as 0 stars.
    const std::optional<int64_t> stars = PlayerDatabase::readInt(li(LI_Stars), LevelInfoTable, li(LI_Name) + " = ?",
                                                                 {fileNameWithoutExtension(levelFile)});
    return static_cast<int>(stars.value_or(0));
}

bool GameSettings::hintsUnlockedOnLevel(const std::string& levelFile)
{
    // No value found counts as locked.
    const std::optional<int64_t> hints = PlayerDatabase::readInt(
        li(LI_HintsUnlocked), LevelInfoTable, li(LI_Name) + " = ?", {fileNameWithoutExtension(levelFile)});
    return hints.value_or(0) != 0;
}

// ---- Starting play ----------------------------------------------------------------------------

void GameSettings::goPlayPack(const std::string& packName, int packIndex, bool& wentToLevelList)
{
    currentLevelPackName = packName;
    currentLevelPackIndex = packIndex;
    // Assumes the level list first and is cleared only when a level is started. An index of -1 and
    // a pack without levels both keep it true.
    wentToLevelList = true;
    if (packIndex != -1)
    {
        const std::vector<LevelRow> levels = levelsOfPack(packName);
        if (!levels.empty())
        {
            // The first level is forced open, so a locked row doesn't turn the player away. It is
            // started with the intro allowed, which sends index 0 through goPreoff before play.
            goPlayLevel(levels.front().filename, true, -1, true, false);
            wentToLevelList = false;
            return;
        }
    }
    if (playFlow)
    {
        playFlow->goLevelSelect();
    }
}

void GameSettings::goPlayLevel(const std::string& filename, bool forceUnlocked, int challengeId, bool playIntroMovie,
                               bool performanceTest)
{
    // Filled with the current play so that a filename without a level row changes as little as
    // possible. Storyline and unlocked are the exceptions: such a level runs as storyline 0 and
    // counts as open.
    PackAndLevelInfo info;
    info.packName = currentLevelPackName;
    info.packIndex = currentLevelPackIndex;
    info.albumName = currentLevelPackFacebookName;
    info.levelName = currentLevelName;
    info.levelIndex = currentLevelIndex;
    info.storyline = 0;
    info.isBonus = currentLevelIsBonus;
    info.isSecret = currentLevelIsSecret;
    info.unlocked = true;
    packAndLevelInfoFromLevelFilename(filename, info);
    currentLevelPackName = info.packName;
    currentLevelPackIndex = info.packIndex;
    currentLevelPackFacebookName = info.albumName;
    currentLevelName = info.levelName;
    currentLevelIndex = info.levelIndex;
    currentLevelIsBonus = info.isBonus;
    currentLevelIsSecret = info.isSecret;
    currentStoryline = info.storyline;
    currentLevelChallengeID = challengeId;

    bool unlocked = info.unlocked;
    // Overrides the values found above, so it has to follow the copying. The -1 also makes the
    // analytics name "Secret" unless the level is a bonus.
    if (currentLevelIsSecret)
    {
        currentLevelPackIndex = -1;
        unlocked = true;
        forceUnlocked = true;
    }
    if (currentLevelIsLOTW)
    {
        unlocked = true;
    }
    else if (!unlocked && !forceUnlocked)
    {
        // By now the current-play members already describe the locked level; only the screen
        // changes, to the chapter selection.
        if (playFlow)
        {
            playFlow->goChapterSelect();
        }
        return;
    }

    // Returns before the speed record, the analytics event and the play screen. Starting the
    // stored level afterwards takes another call with playIntroMovie false, or the first level
    // would end up here again.
    if (currentLevelIndex == 0 && playIntroMovie)
    {
        mAtPreoff = true;
        mLevelAfterPreoff = filename;
        if (playFlow)
        {
            playFlow->goPreoff(currentLevelPackIndex, filename);
        }
        return;
    }

    // A run continues only while the stored pack equals the current one. No stored value, -1 or
    // another pack starts a new run with a fresh time stamp and an empty list of completed levels.
    // With a current index of -1, each start therefore begins a new run.
    const std::optional<int64_t> previousPack = PlayerDatabase::playerDataValue("SpeedDemon_PreviousLevelPack");
    if (!previousPack || *previousPack == -1 || *previousPack != currentLevelPackIndex)
    {
        PlayerDatabase::setPlayerDataString("SpeedDemon_TimeStamp",
                                            std::to_string(Orvel::DateTime::getCurrentUnixLocalTime()));
        PlayerDatabase::setPlayerDataString("SpeedDemon_LevelsCompleted", "");
    }

    if (playFlow)
    {
        Orvel::PropertyList event;
        // Uses the pack index, storyline and bonus flag set above, so it has to come after the
        // lookup. The level is reported counting from 1.
        event.setValueForKey("context",
                             Orvel::Property(levelPackNameForAnalytics(currentIAPPackIndex, currentLevelPackIndex,
                                                                       currentStoryline, currentLevelIsBonus)));
        event.setValueForKey("action", Orvel::Property(std::string("game_start")));
        event.setValueForKey("level", Orvel::Property(currentLevelIndex + 1));
        playFlow->sendAnalyticsEvent("game_action", event);
    }

    Orvel::PropertyList properties = playScreenProperties(filename);
    getChallengeAvailability(-1, filename);
    // The ID comes in as an argument, but the flag doesn't: callers have to set
    // currentLevelIsChallenge before the call, or the play screen gets no requirements.
    if (currentLevelChallengeID > 0 && currentLevelIsChallenge)
    {
        properties.setValueForKey("LevelRequirements", Orvel::Property(getChallengeRequirements(-1, filename)));
    }
    if (performanceTest)
    {
        properties.setValueForKey("PerformanceTest", Orvel::Property(true));
    }
    startPlayScreen(properties);
}

void GameSettings::goPlayInspiredByLevel(const std::string& packName, const std::string& levelName,
                                         const std::string& levelFile, int storyline)
{
    // Sets the play state straight from the arguments, with no lookup, unlock check or intro. All
    // of it is written before startPlayScreen, so the new screen finds it complete.
    currentLevelPackName = packName;
    mLOTWPobbleFileName = levelFile;
    // goPlayLevel reads this flag to skip its unlock check and doesn't clear it, so it stays on
    // until other code resets it.
    currentLevelIsLOTW = true;
    currentLevelChallengeID = -1;
    currentLevelIsBonus = false;
    currentLevelIsSecret = false;
    // -1 marks a level without a place in a pack; levelStarted then reports level 0.
    currentLevelIndex = -1;
    currentLevelName = levelName;
    currentStoryline = storyline;
    startPlayScreen(playScreenProperties(levelFile));
}

std::vector<std::string> GameSettings::getRewardLevelList()
{
    std::vector<std::string> files;
    // SQLite's strftime with '%s' turns a date into Unix seconds and gives null when it can't read
    // the text, which the loop below tests for.
    const std::string columns
        = li(LI_Filename) + ", strftime('%s', " + li(LI_StartDate) + "), strftime('%s', " + li(LI_EndDate) + ")";
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, columns, LevelInfoTable, li(LI_PackName) + " = ?", "", {std::string("LP_REZIDOZ_REWARD")});
    while (it.next())
    {
        // A window whose dates do not read as dates is closed.
        if (it.isNullAtIndex(1) || it.isNullAtIndex(2))
        {
            continue;
        }
        // The start has to be past and the end still ahead. With a window from 1000 to 2000, the
        // level is listed at 1500 but not at 500 or 2500.
        if (Orvel::DateTime::hasDatePassedUnixTime(it.getLongAtIndex(1))
            && !Orvel::DateTime::hasDatePassedUnixTime(it.getLongAtIndex(2)))
        {
            files.push_back(it.getStringAtIndex(0));
        }
    }
    return files;
}

void GameSettings::goPlayRewardLevel()
{
    const std::vector<std::string> files = getRewardLevelList();
    if (!files.empty())
    {
        // The emptiness test above also keeps the remainder from dividing by zero. Unlocking isn't
        // forced here, so a reward level that is still locked leads to the chapter selection.
        goPlayLevel(files[static_cast<size_t>(std::rand()) % files.size()], false, -1, false, false);
    }
}

void GameSettings::levelStarted()
{
    Orvel::Message message(Orvel::kMessageCategoryGame, MessageNotifyLevelStarted);
    // Counts from 1, while currentLevelIndex counts from 0. The pack is identified by its album
    // name and not by PackName.
    message.setValueForKey("LevelID", Orvel::Property(currentLevelIndex + 1));
    message.setValueForKey("LevelPackID", Orvel::Property(currentLevelPackFacebookName));
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// ---- Next level -------------------------------------------------------------------------------

void GameSettings::getNextLevelPath(std::string& file)
{
    // Callers can meet three outcomes: the next level's file, an empty string after the last
    // level, or the string they passed in, unchanged, for a bonus level or a next level that can't
    // be reached.
    if (currentLevelIsBonus)
    {
        return;
    }
    const std::vector<LevelRow> levels = levelsOfPack(currentLevelPackName);
    const LevelRow* next = nextLevelRow(levels);
    if (!next)
    {
        file.clear();
        return;
    }
    if (reachableAsNext(*next))
    {
        file = next->filename;
    }
}

bool GameSettings::unlockNextLevel()
{
    // Challenges are turned away here as well, unlike in getNextLevelPath and nextLevelUnlockable,
    // so winning one never opens a level.
    if (currentLevelIsBonus || currentLevelIsChallenge)
    {
        return false;
    }
    const std::vector<LevelRow> levels = levelsOfPack(currentLevelPackName);
    const LevelRow* next = nextLevelRow(levels);
    if (!next || !reachableAsNext(*next))
    {
        return false;
    }
    // Both pack and name are matched, so a level of the same name in another pack stays locked. A
    // level that is already open is simply written again.
    return PlayerDatabase::update(LevelInfoTable, li(LI_Unlocked) + " = 1",
                                  li(LI_PackName) + " = ? AND " + li(LI_Name) + " = ?",
                                  {currentLevelPackName, next->name});
}

bool GameSettings::nextLevelUnlockable()
{
    if (currentLevelIsBonus)
    {
        return false;
    }
    const std::vector<LevelRow> levels = levelsOfPack(currentLevelPackName);
    const LevelRow* next = nextLevelRow(levels);
    // The last level answers true here, whereas unlockNextLevel answers false because there is
    // nothing to open.
    if (!next)
    {
        return true;
    }
    // An open level is enough by itself: a Type 2 level that is already unlocked counts, although
    // winning would not open it. This method only reads and changes no row.
    return next->unlocked || reachableAsNext(*next);
}

// ---- Stars and counts -------------------------------------------------------------------------

int GameSettings::getStarCount(int storyline)
{
    // Packs with negative IDs are left out, as they are in getTotalStarCount.
    const PackSelection levels = countedLevels(countedPacks(storyline, false, false));
    return Orvel::DatabaseManager::sumColAsInt(PlayerDatabase::Key, li(LI_Stars), LevelInfoTable, levels.condition,
                                               levels.parameters);
}

int GameSettings::getTotalLevelCount(int storyline, bool includeNegativeIds)
{
    // The exclusion of pack 9999 is fixed here, so both callers' choices concern negative IDs
    // alone.
    const PackSelection levels = countedLevels(countedPacks(storyline, includeNegativeIds, true));
    return Orvel::DatabaseManager::numResults(PlayerDatabase::Key, li(LI_ID), LevelInfoTable, levels.condition,
                                              levels.parameters);
}

int GameSettings::getTotalStarCount(int storyline)
{
    // Each counted level is worth at most three stars, so 60 levels give 180. calculateScores caps
    // the stars at the same number.
    return 3 * getTotalLevelCount(storyline, false);
}

int GameSettings::getStarCountForChapter(const std::string& packName)
{
    // Selects by pack name alone, so the storyline, ID and phone conditions of countedPacks don't
    // apply. A chapter can therefore show stars that the storyline total leaves out.
    return Orvel::DatabaseManager::sumColAsInt(PlayerDatabase::Key, li(LI_Stars), LevelInfoTable,
                                               li(LI_PackName) + " = ? AND " + li(LI_IgnoreInStarCount) + " = 0",
                                               {packName});
}

int GameSettings::getLevelCountForChapter(const std::string& packName)
{
    // Uses the same condition as the star sum above; keep the two alike, or a chapter could show
    // more stars than its maximum.
    return Orvel::DatabaseManager::numResults(PlayerDatabase::Key, li(LI_ID), LevelInfoTable,
                                              li(LI_PackName) + " = ? AND " + li(LI_IgnoreInStarCount) + " = 0",
                                              {packName});
}

int GameSettings::getTotalStarCountForChapter(const std::string& packName)
{
    return 3 * getLevelCountForChapter(packName);
}

// ---- Score ------------------------------------------------------------------------------------

LevelScores GameSettings::calculateScores(int playSeconds, int parTime, int stars, int overflowDrops)
{
    // Whole-number division, so a remainder is lost: a bonus of 1000 over 60 seconds would give 16
    // a second and at most 960. Change the two constants together.
    const int pointsPerSecond = MAX_SCORE_TIME_BONUS / MAX_SCORE_UNDER_PAR_TIME;
    // Subtracted in 64 bits so that extreme times can't overflow. A par of 60 with 45 seconds
    // played gives 15 seconds, up to the limit; 80 seconds played gives -20, which becomes 0.
    const int64_t underPar = std::clamp<int64_t>(int64_t(parTime) - playSeconds, 0, MAX_SCORE_UNDER_PAR_TIME);
    LevelScores scores;
    scores.time = static_cast<int>(pointsPerSecond * underPar);
    // Two stars give 2000 points; a count of 5 is held at 3 and gives 3000, and a negative count
    // gives 0.
    scores.stars = std::clamp(stars, 0, 3) * 1000;
    scores.overflow = std::clamp(overflowDrops, 0, MAX_SCORE_OVERFLOW_DROPS) * 100;
    // Added from the limited parts, so the total always equals the sum of the three numbers
    // returned beside it.
    scores.total = scores.time + scores.stars + scores.overflow;
    return scores;
}

} // namespace Dadez
