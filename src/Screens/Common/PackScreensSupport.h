// Small pieces shared by the pack, level, collection and download screens: textures by file name,
// analytics through the play flow, platform messages, a settable wall clock for gift dates, and the
// checks that keep downloaded texts and database values from doing more than they should.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Widgets/Widget.h"

namespace Orvel
{
class Message;
class Texture;
class Widget;
class WidgetManager;
} // namespace Orvel

namespace Dadez
{

namespace PackScreens
{

constexpr const char* kLogTag = "KQJ";
// The content-pack banner's word that the downloaded pack may be opened.
constexpr int kNotifyPackContentReady = 1088;

// Whether the player database's table has the column (older databases lack some).
bool columnExists(const std::string& table, const std::string& column);

// "/Dadez/Textures/" + name unless the name already is a content path.
Orvel::SharedPtr<Orvel::Texture> texture(const std::string& name);
// The file name of a texture's path ("a/b/c.png" gives "c.png"); empty for no texture.
std::string textureFileName(const Orvel::SharedPtr<Orvel::Texture>& texture);

// Hands the event to the game root through the play flow; dropped when none is installed.
void sendAnalytics(const std::string& name, const Orvel::PropertyList& properties);

// Reads a message key as an int (its default when absent).
int intOf(const Orvel::Message& message, const char* key, int absent);
// Reads a message key as a 64-bit count (text is parsed; a float is cut toward zero); 0 when absent.
int64_t int64Of(const Orvel::Message& message, const char* key);
// Reads a message key as a float; text that does not parse as a number gives 0.
float floatOf(const Orvel::Message& message, const char* key);
// A text read as a float the way "%f" reads it: 0 when it does not start with a number.
float parseFloatText(const std::string& text);

// The wall clock of gift dates (device local time as seconds since 1970). Tests set their own.
using Clock = std::function<int64_t()>;
int64_t now();
void setClock(Clock clock);
void resetClock();

// A format from a text table (which may come from a download) is used only when it holds exactly
// one conversion and that conversion is of the expected kind: 'f' (a double: f, F, e, E, g, G),
// 'd' (an int: d, i) or 't' (an strftime format: any conversion letter, but no width or flag that
// could read past the broken-down time). "%%" counts as text. Flags, width and precision are
// allowed for printf formats; length modifiers and '*' are not.
bool formatHasOnly(const std::string& format, char kind);
// The format filled with one value, or the bare value when the format is refused (logged).
std::string formatFloat(const std::string& format, double value);
std::string formatInt(const std::string& format, int value);
// An strftime format applied to the seconds broken down as UTC; a refused format (logged) gives
// the date as "YYYY-MM-DD".
std::string formatDate(const std::string& format, int64_t seconds);

// An address read from the database or a download is opened only when it is https.
bool isSafeUrl(const std::string& url);

// A layout file named by the database: "/Dadez/Data/" + the name, only when the name is a plain
// relative path inside the content tree (no "..", no leading "/", no backslash, no scheme) and
// ends in ".xml"; otherwise the fallback (logged).
std::string contentLayoutPath(const std::string& fromDatabase, const std::string& fallback);

// Widgets looked up by id with their kind, or null.
template <class Kind>
Kind* widgetAs(Orvel::WidgetManager* manager, int id);

constexpr float kPi = 3.14159265358979f;
// Limited to 0..1; anything not above 0 (NaN included) gives 0.
inline float clamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The back button's own click (sound groups 142 on press, 143 on release) in place of the other
// buttons' 140 and 141. True when the widget is that back button, whatever was played.
constexpr unsigned kBackPressSoundGroup = 142;
constexpr unsigned kBackReleaseSoundGroup = 143;
bool playBackButtonSound(Orvel::Widget* widget, Orvel::FocusEvent event, int backButtonId);

// Byte counts of a download: 64-bit, and a share of zero bytes is 0 rather than a division by zero.
float byteShare(int64_t received, int64_t expected);

} // namespace PackScreens

} // namespace Dadez

#include "Widgets/WidgetManager.h"

template <class Kind>
Kind* Dadez::PackScreens::widgetAs(Orvel::WidgetManager* manager, int id)
{
    return manager != nullptr ? dynamic_cast<Kind*>(manager->getWidget(id)) : nullptr;
}
