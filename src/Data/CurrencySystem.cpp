/*
 * Keeps the player's currency counts in the player database, with mCounts as the copy in memory
 * and mLastExchanged as the counts last written to or read from a cloud record. init runs first so
 * that both start equal; later changes move mCounts, and shouldSync is true while the two differ.
 * serialize and deserialize bring mLastExchanged up to date. An unknown type is answered with -1
 * or false, or has no effect.
 */
#include "Data/CurrencySystem.h"

#include "Data/CloudRecordText.h"
#include "Data/PlayerDatabase.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Dadez
{

namespace
{
const char* const LogTag = "KQJ";

std::string setMarkerName(int type)
{
    return std::string(CurrencySystem::CurrencyNames[type]) + "Set";
}

int typeOfKey(const std::string& key)
{
    for (int type = 0; type < CurrencySystem::CT_Count; ++type)
    {
        if (key == CurrencySystem::CurrencyKeys[type])
        {
            return type;
        }
    }
    return -1;
}
} // namespace

void CurrencySystem::init()
{
    for (int type = 0; type < CT_Count; ++type)
    {
        mLastExchanged[type] = getCountFromDB(type);
    }
}

int CurrencySystem::getCountFromDB(int type)
{
    if (!_isKnownType(type))
    {
        return -1;
    }
    // A missing row counts as 0 and a stored value is held to 0..MaxCount; the row itself is not
    // corrected. Callers that change a count start from this fresh value, not from the copy in
    // memory.
    const int64_t stored = PlayerDatabase::playerDataValue(CurrencyNames[type]).value_or(0);
    mCounts[type] = static_cast<int>(std::clamp<int64_t>(stored, 0, MaxCount));
    return mCounts[type];
}

int CurrencySystem::getCount(int type) const
{
    return _isKnownType(type) ? mCounts[type] : -1;
}

bool CurrencySystem::shouldSync() const
{
    return mCounts != mLastExchanged;
}

void CurrencySystem::addCount(int type, int amount)
{
    if (!_isKnownType(type))
    {
        return;
    }
    // Added in 64 bits so that a large amount cannot overflow before the clamp. A negative amount
    // takes away: a count of 3 and an amount of -5 end at 0.
    const int count = static_cast<int>(std::clamp<int64_t>(int64_t(getCountFromDB(type)) + amount, 0, MaxCount));
    PlayerDatabase::setPlayerDataValue(CurrencyNames[type], count);
    mCounts[type] = count;
    // Only a marker stored as 0 is turned to 1; a missing one does not equal 0 and stays missing.
    if (PlayerDatabase::playerDataValue(setMarkerName(type)) == std::optional<int64_t>(0))
    {
        PlayerDatabase::setPlayerDataValue(setMarkerName(type), 1);
    }
    mChanged = true;
}

bool CurrencySystem::decreaseCount(int type)
{
    if (!_isKnownType(type))
    {
        return false;
    }
    const int count = getCountFromDB(type);
    if (count <= 0)
    {
        return false;
    }
    PlayerDatabase::setPlayerDataValue(CurrencyNames[type], count - 1);
    mCounts[type] = count - 1;
    mChanged = true;
    return true;
}

std::string CurrencySystem::serialize()
{
    const int count = getCountFromDB(CT_Hint);
    // Building the record already counts as the exchange, so shouldSync no longer reports this
    // count until it changes again.
    mLastExchanged[CT_Hint] = count;
    mChanged = false;
    return std::string(CurrencyKeys[CT_Hint]) + ":" + std::to_string(count) + ";";
}

bool CurrencySystem::deserialize(const std::string& text, bool* valid)
{
    if (valid)
    {
        *valid = false;
    }
    std::vector<CloudRecordEntry> entries;
    if (!CloudRecordText::split(text, entries))
    {
        Orvel::Logger::printf(LogTag, Orvel::Logger::LS_ERROR,
                              "CurrencyInfo record is truncated or garbled; ignored\n");
        return false;
    }
    struct Value
    {
        int type;
        int count;
    };
    // Values are collected here and applied only after every entry has passed, so a bad count at
    // the end leaves the counts, markers and database as they were.
    std::vector<Value> values;
    for (const CloudRecordEntry& entry : entries)
    {
        const int type = typeOfKey(entry.key);
        if (type < 0)
        {
            // Kept by the cloud records and sent on (PlayerDataSerializer); nothing of it is counted here.
            Orvel::Logger::printf(LogTag, Orvel::Logger::LS_INFO, "CurrencyInfo: an entry of another kind, not counted\n");
            continue;
        }
        int64_t count = 0;
        if (!CloudRecordText::parseDecimal(entry.fields, 0, MaxCount, count))
        {
            Orvel::Logger::printf(LogTag, Orvel::Logger::LS_ERROR,
                                  "CurrencyInfo: count is not a number in range; record ignored\n");
            return false;
        }
        values.push_back({type, static_cast<int>(count)});
    }

    bool changed = false;
    // With a marker of 0 and a count of 3, a received 5 raises the count to 5 and sets the marker
    // to 1. With the marker already 1 the count stays 3 while mLastExchanged becomes 5, so
    // shouldSync then reports a difference. A received count below the player's own does not lower
    // it.
    for (const Value& value : values)
    {
        const std::string marker = setMarkerName(value.type);
        const bool neverStored = PlayerDatabase::playerDataValue(marker) == std::optional<int64_t>(0);
        if (neverStored)
        {
            PlayerDatabase::setPlayerDataValue(marker, 1);
        }
        if (value.count != mLastExchanged[value.type])
        {
            mLastExchanged[value.type] = value.count;
            changed = true;
        }
        if (neverStored && mCounts[value.type] < value.count)
        {
            mCounts[value.type] = value.count;
            PlayerDatabase::setPlayerDataValue(CurrencyNames[value.type], value.count);
        }
    }
    if (valid)
    {
        *valid = true;
    }
    // Tells whether a received count differed from the last exchanged one, not whether the
    // player's count moved. Empty text is valid and gives false.
    return changed;
}

} // namespace Dadez
