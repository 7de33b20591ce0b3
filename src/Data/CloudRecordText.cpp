/*
 * Takes cloud record text apart in stages: split cuts it into keys and fields, splitFields cuts
 * the fields at commas, and parseDecimal and parseFlag turn single pieces into values, with
 * flagLetter as the way back for flags. The methods share no state, and those that can refuse
 * input say so by returning false.
 */
#include "Data/CloudRecordText.h"

#include <cctype>

namespace Dadez
{

bool CloudRecordText::split(std::string_view text, std::vector<CloudRecordEntry>& entries)
{
    entries.clear();
    if (text.empty())
    {
        return true;
    }
    if (text.back() != ';')
    {
        return false;
    }
    std::vector<CloudRecordEntry> found;
    size_t start = 0;
    while (start < text.size())
    {
        // The text ends with ";" and start lies within it, so end is a real position. "a:1,2;b:;"
        // gives a with "1,2" and b with empty fields, while ";;" is refused because an empty entry
        // has no colon.
        const size_t end = text.find(';', start);
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos || colon == 0 || entry.find(':', colon + 1) != std::string_view::npos)
        {
            return false;
        }
        found.push_back({std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))});
    }
    // Handed over only now, so a bad entry late in the text leaves the caller with an empty list
    // and not with half a record.
    entries = std::move(found);
    return true;
}

// Empty fields are kept: "1,,2" gives three parts, and empty text gives one empty part.
std::vector<std::string> CloudRecordText::splitFields(std::string_view fields)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t end = fields.find(',', start);
        parts.emplace_back(fields.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
        {
            return parts;
        }
        start = end + 1;
    }
}

bool CloudRecordText::parseDecimal(std::string_view text, int64_t min, int64_t max, int64_t& value)
{
    // The largest number of 18 digits is just under 10^18, below the int64_t limit of about 9.2 *
    // 10^18, so the sum below cannot overflow. Leading zeros count towards the 18.
    if (text.empty() || text.size() > 18)
    {
        return false;
    }
    int64_t result = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
        {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    if (result < min || result > max)
    {
        return false;
    }
    value = result;
    return true;
}

// `upper` has to be an upper-case letter, or its two forms would not differ. On refusal `value` is
// left as it was.
bool CloudRecordText::parseFlag(char letter, char upper, bool& value)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(upper)));
    if (letter == upper)
    {
        value = true;
        return true;
    }
    if (letter == lower)
    {
        value = false;
        return true;
    }
    return false;
}

char CloudRecordText::flagLetter(bool value, char upper)
{
    return value ? upper : static_cast<char>(std::tolower(static_cast<unsigned char>(upper)));
}

} // namespace Dadez
