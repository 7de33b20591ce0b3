#pragma once
// One formatter per date pattern, built once and shared by every thread (each use under a lock).
// Patterns use the field letters of date patterns (EEE, dd, MMM, yyyy, HH, mm, ss, zzz and literal
// text); names of days and months are the English ones, times are UTC (the form HTTP headers use).

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Services
{
class DateFormatter
{
public:
    explicit DateFormatter(std::string pattern);
    const std::string& pattern() const { return mPattern; }
    std::optional<std::chrono::system_clock::time_point> parse(const std::string& text) const;
    std::string format(std::chrono::system_clock::time_point when) const;

private:
    std::string mPattern;
    // The pattern as strftime/strptime conversions.
    std::string mConversions;
};

class DateFormatterUtil
{
public:
    static DateFormatterUtil& sharedFormatter();
    // The same formatter for the same pattern, every time.
    std::shared_ptr<const DateFormatter> formatterForFormat(const std::string& pattern);
    std::optional<std::chrono::system_clock::time_point> dateFromString(const std::string& text,
                                                                        const std::string& pattern);
    std::string stringFromDate(std::chrono::system_clock::time_point when, const std::string& pattern);
    size_t formatterCount();

private:
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<const DateFormatter>> mFormatters;
};

// The pattern of the dates in HTTP headers.
inline constexpr const char* kHttpDatePattern = "EEE, dd MMM yyyy HH:mm:ss zzz";
} // namespace Services
