/*
 * Runs parameterised reads and updates against the player database and answers by key name. The
 * named getters and setters for player data and settings choose a table and column, then pass
 * through readInt, readText or update, which hand the statement to the database layer. Nothing is
 * cached here, so each call goes to the database again. An empty optional keeps a missing row
 * apart from a stored 0 or empty text.
 */
#include "Data/PlayerDatabase.h"

#include "Data/DadezConstants.h"

namespace Dadez
{

using namespace DadezConstants;

namespace
{
// Each condition holds a single placeholder, so the key takes exactly one bound value.
const std::string EventNameIs = std::string(PlayerDataColumns[PD_EventName]) + " = ?";
const std::string SettingNameIs = std::string(SettingsColumns[SET_Name]) + " = ?";
} // namespace

std::optional<int64_t> PlayerDatabase::readInt(const std::string& column, const std::string& table,
                                               const std::string& condition, const Orvel::SQLValues& parameters)
{
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(Key, column, table, condition, "", parameters);
    // The iterator has to step onto the first row before a column can be read; further matching
    // rows are ignored.
    if (!it.next())
    {
        return std::nullopt;
    }
    return it.getLongAtIndex(0);
}

std::optional<std::string> PlayerDatabase::readText(const std::string& column, const std::string& table,
                                                    const std::string& condition, const Orvel::SQLValues& parameters)
{
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(Key, column, table, condition, "", parameters);
    if (!it.next())
    {
        return std::nullopt;
    }
    return it.getStringAtIndex(0);
}

bool PlayerDatabase::update(const std::string& table, const std::string& assignments, const std::string& condition,
                            const Orvel::SQLValues& parameters)
{
    return Orvel::DatabaseManager::updateEntry(Key, table, assignments, condition, parameters);
}

std::optional<int64_t> PlayerDatabase::playerDataValue(const std::string& eventName)
{
    return readInt(PlayerDataColumns[PD_EventValue], PlayerDataTable, EventNameIs, {eventName});
}

std::optional<std::string> PlayerDatabase::playerDataString(const std::string& eventName)
{
    return readText(PlayerDataColumns[PD_EventStringValue], PlayerDataTable, EventNameIs, {eventName});
}

bool PlayerDatabase::setPlayerDataValue(const std::string& eventName, int64_t value)
{
    // Values bind left to right through the whole statement: the assignment comes before the
    // condition, so the new value goes first and the event name last. Swapping them would search
    // for the value as a name.
    return update(PlayerDataTable, std::string(PlayerDataColumns[PD_EventValue]) + " = ?", EventNameIs,
                  {value, eventName});
}

bool PlayerDatabase::setPlayerDataString(const std::string& eventName, const std::string& value)
{
    return update(PlayerDataTable, std::string(PlayerDataColumns[PD_EventStringValue]) + " = ?", EventNameIs,
                  {value, eventName});
}

std::optional<int64_t> PlayerDatabase::settingValue(const std::string& name)
{
    return readInt(SettingsColumns[SET_Value], SettingsTable, SettingNameIs, {name});
}

std::optional<std::string> PlayerDatabase::settingText(const std::string& name)
{
    // Reads the same column as settingValue, only through the text getter.
    return readText(SettingsColumns[SET_Value], SettingsTable, SettingNameIs, {name});
}

bool PlayerDatabase::setSettingValue(const std::string& name, int64_t value)
{
    return update(SettingsTable, std::string(SettingsColumns[SET_Value]) + " = ?", SettingNameIs, {value, name});
}

} // namespace Dadez
