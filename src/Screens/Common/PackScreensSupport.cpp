/*
 * Gathers helpers for values that come from outside the code: message properties, database text
 * and format strings. Readers turn a missing or unreadable value into a default. Formatters check
 * a format with formatHasOnly before it reaches snprintf or strftime, and log and fall back to a
 * plain form when it does not fit. Layout names and links are checked in the same spirit. The one
 * state kept here is the replaceable clock behind now.
 */
#include "Screens/Common/PackScreensSupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Data/GameSettings.h"
#include "IO/DatabaseManager.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Text/StringHelper.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace PackScreens
{

using Orvel::Logger;

namespace
{

// Built on first use. An empty clock means the system time is used.
Clock& clockSlot()
{
    static Clock clock;
    return clock;
}

bool isConversionOf(char conversion, char kind)
{
    switch (kind)
    {
    case 'f':
        return conversion == 'f' || conversion == 'F' || conversion == 'e' || conversion == 'E' || conversion == 'g'
            || conversion == 'G';
    case 'd':
        // Length letters are not accepted, so "%ld" is refused: the value passed is an int, and a
        // longer conversion would read the wrong size.
        return conversion == 'd' || conversion == 'i';
    case 't':
        // Any letter passes for dates except 'n', which strftime turns into a line break.
        return std::isalpha(static_cast<unsigned char>(conversion)) != 0 && conversion != 'n';
    default:
        return false;
    }
}

} // namespace

bool columnExists(const std::string& table, const std::string& column)
{
    Orvel::DatabaseIterator it(DadezConstants::PLAYER_DATABASE_KEY, "SELECT name FROM pragma_table_info(?)",
                               Orvel::SQLValues{Orvel::SQLValue(table)});
    while (it.next())
        if (it.getStringAtIndex(0) == column)
            return true;
    return false;
}

Orvel::SharedPtr<Orvel::Texture> texture(const std::string& name)
{
    // A name with a leading slash is taken as a full path; "a.png" becomes
    // "/Dadez/Textures/a.png".
    const std::string path = !name.empty() && name[0] == '/' ? name : "/Dadez/Textures/" + name;
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

std::string textureFileName(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return texture ? Orvel::StringHelper::removePath(texture->getFileName()) : std::string();
}

void sendAnalytics(const std::string& name, const Orvel::PropertyList& properties)
{
    if (GameSettings::playFlow != nullptr)
        GameSettings::playFlow->sendAnalyticsEvent(name, properties);
}

int intOf(const Orvel::Message& message, const char* key, int absent)
{
    // The default is for a missing key only; a property that is present is converted whatever its
    // type.
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr ? value->asInt() : absent;
}

int64_t int64Of(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    if (value == nullptr)
        return 0;
    if (value->getType() == Orvel::Property::PT_STRING)
    {
        long long parsed = 0;
        // Reads the leading number and ignores what follows, so "42abc" gives 42; text without a
        // number gives 0.
        return std::sscanf(value->asString().c_str(), "%lld", &parsed) == 1 ? static_cast<int64_t>(parsed) : 0;
    }
    if (value->getType() == Orvel::Property::PT_FLOAT)
    {
        const double number = value->asFloat();
        // Converting a double outside the int64_t range is undefined, so infinities, NaN and sizes
        // from 9.0e18, just under the limit of about 9.22e18, give 0.
        return std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<int64_t>(number) : 0;
    }
    return value->asInt();
}

float parseFloatText(const std::string& text)
{
    float value = 0.0f;
    // As with whole numbers, only the start has to be numeric: "1.5x" gives 1.5.
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

float floatOf(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    if (value == nullptr)
        return 0.0f;
    if (value->getType() == Orvel::Property::PT_STRING)
        return parseFloatText(value->asString());
    return value->asFloat();
}

int64_t now()
{
    return clockSlot() ? clockSlot()() : Orvel::DateTime::getCurrentUnixLocalTime();
}

void setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

void resetClock()
{
    clockSlot() = Clock();
}

// Checks that a format asks for just the argument it will be given. For 'f', "%.1f%%" passes with
// one conversion, while "%s", "%f %f" and a lone "%" at the end fail. "%*d" fails too, since the
// star would take a second argument.
bool formatHasOnly(const std::string& format, char kind)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
            continue;
        // Moves on to the character after '%'. A "%%" pair is literal text and does not count as a
        // conversion.
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        if (kind == 't')
        {
            // strftime: an optional E or O modifier, then the conversion letter.
            if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
                ++i;
        }
        else
        {
            // A width or precision of more than two digits would have the formatter build a text
            // of up to gigabytes before cutting it to the buffer: such a format is refused.
            const auto skipDigits = [&format, &i]
            {
                const size_t first = i;
                while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) != 0)
                    ++i;
                // No digits at all is fine: "%f" and "%10.2f" pass, "%100f" does not.
                return i - first <= 2;
            };
            while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr)
                ++i;
            if (!skipDigits())
                return false;
            if (i < format.size() && format[i] == '.')
            {
                ++i;
                if (!skipDigits())
                    return false;
            }
        }
        if (i >= format.size() || !isConversionOf(format[i], kind))
            return false;
        ++conversions;
    }
    // A date format may hold any number of conversions, even none, because they all read the same
    // broken-down time.
    return kind == 't' || conversions == 1;
}

std::string formatFloat(const std::string& format, double value)
{
    char text[512];
    if (!formatHasOnly(format, 'f'))
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "text format \"%s\" is not one number conversion; shown bare\n",
                       format.c_str());
        // The bare form keeps six significant digits: 2.50 shows as 2.5 and 1234567 as
        // 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The check above guarantees one floating-point conversion, matching the double passed. Text
    // beyond 511 characters is cut.
    std::snprintf(text, sizeof text, format.c_str(), value);
#pragma GCC diagnostic pop
    return text;
}

std::string formatInt(const std::string& format, int value)
{
    char text[512];
    if (!formatHasOnly(format, 'd'))
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "text format \"%s\" is not one integer conversion; shown bare\n",
                       format.c_str());
        return std::to_string(value);
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format.c_str(), value);
#pragma GCC diagnostic pop
    return text;
}

std::string formatDate(const std::string& format, int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm broken{};
    // gmtime_r applies no time zone, so the seconds are shown as they stand: 86400 is 1970-01-02.
    gmtime_r(&time, &broken);
    char text[512];
    text[0] = '\0';
    std::string used = format;
    if (!formatHasOnly(format, 't'))
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "date format \"%s\" is refused; the plain date is shown\n",
                       format.c_str());
        used = "%Y-%m-%d";
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // strftime returns 0 when the result does not fit and then leaves the buffer's content
    // unspecified, so it is made empty.
    if (std::strftime(text, sizeof text, used.c_str(), &broken) == 0)
        text[0] = '\0';
#pragma GCC diagnostic pop
    return text;
}

bool isSafeUrl(const std::string& url)
{
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    return true;
}

// Accepts only a relative ".xml" path whose parts stay below the data folder. "packs/a.xml"
// becomes "/Dadez/Data/packs/a.xml"; "/a.xml", "../a.xml", "a//b.xml" and a bare ".xml" give the
// fallback, which is returned unchecked.
std::string contentLayoutPath(const std::string& fromDatabase, const std::string& fallback)
{
    if (fromDatabase.empty())
        return fallback;
    bool plain = fromDatabase[0] != '/' && fromDatabase.find('\\') == std::string::npos
        && fromDatabase.find(':') == std::string::npos && fromDatabase.size() > 4
        && fromDatabase.compare(fromDatabase.size() - 4, 4, ".xml") == 0;
    size_t start = 0;
    while (plain && start <= fromDatabase.size())
    {
        // Without a further slash, find returns npos and the minimum makes the part end with the
        // string; start then passes the size and the loop stops.
        const size_t end = std::min(fromDatabase.find('/', start), fromDatabase.size());
        const std::string part = fromDatabase.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            plain = false;
        start = end + 1;
    }
    for (const char c : fromDatabase)
        if (static_cast<unsigned char>(c) < ' ')
            plain = false;
    if (!plain)
    {
        Logger::printf(kLogTag, Logger::LS_ERROR,
                       "layout name \"%s\" from the database leaves the content tree; %s used\n", fromDatabase.c_str(),
                       fallback.c_str());
        return fallback;
    }
    return "/Dadez/Data/" + fromDatabase;
}

float byteShare(int64_t received, int64_t expected)
{
    if (expected <= 0)
        return 0.0f;
    // Divided as doubles to keep precision for large counts. The share is not limited to 1: 150 of
    // 100 gives 1.5.
    return static_cast<float>(static_cast<double>(received) / static_cast<double>(expected));
}

// The result tells whether the widget is the back button, not whether a sound was played: a
// disabled button, or one that reacts on down, returns true in silence.
bool playBackButtonSound(Orvel::Widget* widget, Orvel::FocusEvent event, int backButtonId)
{
    // The type test must come before the static_cast below, which checks nothing itself.
    if (widget == nullptr || widget->getWidgetNameAsInt() != backButtonId
        || widget->getWidgetType() != Orvel::WT_PUSH_BUTTON)
        return false;
    const auto* button = static_cast<const Orvel::Widget_PushButton*>(widget);
    if (!button->isEnabled() || button->mReactOnDown)
        return true;
    if (event == Orvel::FE_ACCEPT_DOWN)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kBackPressSoundGroup, 1.0f, 1.0f);
    else if (event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kBackReleaseSoundGroup, 1.0f, 1.0f);
    return true;
}

} // namespace PackScreens

} // namespace Dadez
