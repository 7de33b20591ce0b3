#pragma once

// Small readers and writers over the player database (key 1000) used by the game's data code.
// Conditions carry "?" for every value that is not a constant of the program; the values are bound.
// A missing row reads as the given default; a write to a missing row changes nothing.

#include "IO/DatabaseManager.h"

#include <optional>
#include <string>

namespace Dadez
{

class PlayerDatabase
{
public:
    PlayerDatabase() = delete;

    static constexpr int Key = 1000;

    // First column of the first row, or nothing when there is no row (or no database).
    static std::optional<int64_t> readInt(const std::string& column, const std::string& table,
                                          const std::string& condition, const Orvel::SQLValues& parameters);
    static std::optional<std::string> readText(const std::string& column, const std::string& table,
                                               const std::string& condition, const Orvel::SQLValues& parameters);
    // Runs an UPDATE; true when it ran (whether or not a row matched).
    static bool update(const std::string& table, const std::string& assignments, const std::string& condition,
                       const Orvel::SQLValues& parameters);

    // PlayerData rows addressed by EventName.
    static std::optional<int64_t> playerDataValue(const std::string& eventName);
    static std::optional<std::string> playerDataString(const std::string& eventName);
    static bool setPlayerDataValue(const std::string& eventName, int64_t value);
    static bool setPlayerDataString(const std::string& eventName, const std::string& value);

    // Settings rows addressed by Name.
    static std::optional<int64_t> settingValue(const std::string& name);
    static std::optional<std::string> settingText(const std::string& name);
    static bool setSettingValue(const std::string& name, int64_t value);
};

} // namespace Dadez
