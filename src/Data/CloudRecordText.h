#pragma once

// The text form shared by the cloud records: a run of entries, each "key:fields;". Records come
// from other devices through the cloud store, so they are outside input: a record is read whole
// before anything of it is used, and one that is truncated or garbled is refused as a whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dadez
{

struct CloudRecordEntry
{
    std::string key;
    std::string fields;
};

class CloudRecordText
{
public:
    CloudRecordText() = delete;

    // Splits a record into its entries. Empty text is a valid record without entries. Anything
    // else must end with ";" and every entry must be a non-empty key, one ":" and its fields.
    static bool split(std::string_view text, std::vector<CloudRecordEntry>& entries);
    // Splits fields at ",".
    static std::vector<std::string> splitFields(std::string_view fields);
    // A plain decimal number (digits only, leading zeros allowed: "08" is 8) within min..max.
    // No sign, no blanks, no other base.
    static bool parseDecimal(std::string_view text, int64_t min, int64_t max, int64_t& value);
    // One flag letter: `upper` is true, its lower-case form false; anything else is refused.
    static bool parseFlag(char letter, char upper, bool& value);
    static char flagLetter(bool value, char upper);
};

} // namespace Dadez
