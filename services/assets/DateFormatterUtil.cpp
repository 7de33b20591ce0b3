/*
 * Turns dates into text and back by a field pattern. Each distinct pattern is translated once into
 * strftime/strptime conversions, and the finished formatter stays in a map that nothing here
 * empties. The text functions fetch their formatter from that map under the mutex and then parse
 * or format outside it, which works because both methods are const and keep their results in local
 * variables.
 */
#include "assets/DateFormatterUtil.h"

#include <cstring>
#include <ctime>

namespace Services
{
namespace
{
// Maps runs of pattern letters to conversions; quoted text and other characters stand for themselves.
std::string conversionsFor(const std::string& pattern)
{
    static const std::map<std::string, std::string> fields = {
        {"EEE", "%a"}, {"EEEE", "%A"}, {"dd", "%d"}, {"d", "%d"},   {"MMM", "%b"}, {"MMMM", "%B"},
        {"MM", "%m"},  {"yyyy", "%Y"}, {"yy", "%y"}, {"HH", "%H"}, {"mm", "%M"},  {"ss", "%S"},
        {"zzz", "GMT"}, {"z", "GMT"},
    };
    std::string out;
    for (size_t i = 0; i < pattern.size();)
    {
        const char c = pattern[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            size_t run = i;
            while (run < pattern.size() && pattern[run] == c)
                ++run;
            // The whole run is looked up, so "MMM" gives %b and not %m plus a leftover letter. The
            // HTTP pattern becomes "%a, %d %b %Y %H:%M:%S GMT"; a run that is not in the table is
            // copied as it stands.
            auto found = fields.find(pattern.substr(i, run - i));
            out += found != fields.end() ? found->second : pattern.substr(i, run - i);
            i = run;
        }
        else if (c == '\'')
        {
            // An unclosed quote makes the rest of the pattern literal text.
            const size_t end = pattern.find('\'', i + 1);
            out += pattern.substr(i + 1, (end == std::string::npos ? pattern.size() : end) - i - 1);
            i = end == std::string::npos ? pattern.size() : end + 1;
        }
        else
        {
            out += c == '%' ? "%%" : std::string(1, c);
            ++i;
        }
    }
    return out;
}
} // namespace

// The conversions are built from the member, since the parameter has been moved from by then; this
// needs mPattern to stay declared before mConversions.
DateFormatter::DateFormatter(std::string pattern) : mPattern(std::move(pattern)), mConversions(conversionsFor(mPattern)) {}

std::optional<std::chrono::system_clock::time_point> DateFormatter::parse(const std::string& text) const
{
    std::tm fields{};
    const char* end = strptime(text.c_str(), mConversions.c_str(), &fields);
    // The pattern must use up the whole text: a valid date with anything after it is refused.
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    const time_t seconds = timegm(&fields);
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string DateFormatter::format(std::chrono::system_clock::time_point when) const
{
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char buffer[256];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
    const size_t length = std::strftime(buffer, sizeof buffer, mConversions.c_str(), &fields);
    return std::string(buffer, length);
}

DateFormatterUtil& DateFormatterUtil::sharedFormatter()
{
    static DateFormatterUtil instance;
    return instance;
}

std::shared_ptr<const DateFormatter> DateFormatterUtil::formatterForFormat(const std::string& pattern)
{
    std::lock_guard lock(mMutex);
    // A new pattern gets an empty pointer here, which the check below fills.
    auto& formatter = mFormatters[pattern];
    if (!formatter)
        formatter = std::make_shared<const DateFormatter>(pattern);
    return formatter;
}

std::optional<std::chrono::system_clock::time_point> DateFormatterUtil::dateFromString(const std::string& text,
                                                                                       const std::string& pattern)
{
    return formatterForFormat(pattern)->parse(text);
}

std::string DateFormatterUtil::stringFromDate(std::chrono::system_clock::time_point when, const std::string& pattern)
{
    return formatterForFormat(pattern)->format(when);
}

size_t DateFormatterUtil::formatterCount()
{
    std::lock_guard lock(mMutex);
    return mFormatters.size();
}
} // namespace Services
