#pragma once

// The hints the player holds. The count lives in the player database's PlayerData row
// "HintCurrency"; the row "HintCurrencySet" holds 1 once this device stored a count. The object
// caches the count, spends one hint at a time, and writes and merges its cloud record
// "CurrencyInfo" ("H:<count>;").
//
// The merge keeps the device's own count once it has one: a cloud value replaces the local count
// only on a device that never stored a count, and only when larger. Otherwise the cloud value only
// updates the last exchanged count, so shouldSync turns true whenever device and cloud disagree.

#include <array>
#include <string>

namespace Dadez
{

class CurrencySystem
{
public:
    enum CurrencyType : int
    {
        CT_Hint = 0,
        CT_Count
    };
    // PlayerData EventName of each type; the set marker is this name followed by "Set".
    static constexpr const char* CurrencyNames[CT_Count] = {"HintCurrency"};
    // Cloud-record key of each type.
    static constexpr const char* CurrencyKeys[CT_Count] = {"H"};
    // Counts beyond this are refused in a cloud record.
    static constexpr int MaxCount = 1000000;

    CurrencySystem() = default;

    // Reads the counts from the database and takes them as the last exchanged counts.
    void init();
    // -1 for an unknown type; otherwise the stored count (0 without a row), also cached.
    int getCountFromDB(int type);
    // The cached count; -1 for an unknown type.
    int getCount(int type) const;
    // True when a cached count differs from the one last exchanged with the cloud.
    bool shouldSync() const;
    // Adds to the stored count and marks this device as having stored one.
    void addCount(int type, int amount);
    // Spends one; false (and nothing changes) when none is left.
    bool decreaseCount(int type);
    // The record text "H:<count>;" from the stored count, which becomes the last exchanged one.
    std::string serialize();
    // Merges a cloud record; true when a last exchanged count changed. A record that is not well
    // formed (truncated, garbled, a number out of range) changes nothing, is logged, and sets
    // `valid` false when given.
    bool deserialize(const std::string& text, bool* valid = nullptr);

    bool hasChanged() const { return mChanged; }

private:
    static bool _isKnownType(int type) { return type >= 0 && type < CT_Count; }

    std::array<int, CT_Count> mCounts{};
    std::array<int, CT_Count> mLastExchanged{};
    bool mChanged = false;
};

} // namespace Dadez
