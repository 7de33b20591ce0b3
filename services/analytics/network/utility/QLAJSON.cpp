/*
 * Turns property list values into JSON text in a fixed spacing and formats timestamps. writeValue
 * chooses by type and calls writeDictionary or writeArray, which call it again for their members,
 * so nesting is followed by recursion. All of them append to one output string, and strings and
 * keys pass through quoted.
 */
#include "analytics/network/utility/QLAJSON.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace Services
{
namespace QLAJSON
{
namespace
{
// Declared ahead because the container writers and writeValue call each other.
void writeValue(const PlistValue& value, std::string& out);

void writeDictionary(const PlistValue& value, std::string& out)
{
    out += "{ ";
    const auto& entries = value.entries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        out += quoted(entries[i].first);
        out += " : ";
        writeValue(entries[i].second, out);
        // The last entry adds a blank and the closing text brings its own, so two blanks stand
        // before the brace.
        out += i + 1 < entries.size() ? ", " : " ";
    }
    out += " }";
}

void writeArray(const PlistValue& value, std::string& out)
{
    out += "[ ";
    const auto& items = value.items();
    for (size_t i = 0; i < items.size(); ++i)
    {
        writeValue(items[i], out);
        // Same spacing as for dictionaries: the items 1 and 2 give "[ 1, 2  ]", and no items give
        // "[  ]".
        out += i + 1 < items.size() ? ", " : " ";
    }
    out += " ]";
}

void writeValue(const PlistValue& value, std::string& out)
{
    switch (value.type())
    {
    case PlistValue::Type::Dictionary:
        writeDictionary(value, out);
        break;
    case PlistValue::Type::Array:
        writeArray(value, out);
        break;
    case PlistValue::Type::Integer:
        out += std::to_string(value.integerValue());
        break;
    case PlistValue::Type::Boolean:
        out += value.booleanValue() ? "1" : "0";
        break;
    case PlistValue::Type::Real:
    {
        char buffer[64];
        // Writes the shortest digits that read back as the same number, with a point whatever the
        // locale; 2.0 comes out as "2". No terminator is written, so the text is appended up to
        // result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.realValue());
        out.append(buffer, result.ptr);
        break;
    }
    case PlistValue::Type::String:
    case PlistValue::Type::Date:
    case PlistValue::Type::Data:
        out += quoted(value.text());
        break;
    }
}
} // namespace

// Works byte by byte and passes bytes from 0x80 up unchanged, so UTF-8 text stays as it is.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            }
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

std::string JSONStringFromDictionary(const std::optional<PlistValue>& dictionary)
{
    if (!dictionary)
        return {};
    std::string out;
    writeValue(*dictionary, out);
    return out;
}

std::string JSONStringFromArray(const std::optional<PlistValue>& array)
{
    // The same path serves both, since writeValue goes by the value's own type.
    return JSONStringFromDictionary(array);
}
} // namespace QLAJSON

std::string UTCTimeString(long long unixSeconds)
{
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0. The width of five includes a minus sign: 3600
    // gives "03600", -3600 gives "-3600", and -18000 takes six characters.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %05ld (%s)", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(local.tm_gmtoff), local.tm_zone != nullptr ? local.tm_zone : "");
    return text;
}

std::string UTCTimeString()
{
    return UTCTimeString(static_cast<long long>(std::time(nullptr)));
}
} // namespace Services
