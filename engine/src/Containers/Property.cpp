/*
 * Holds a value as text plus a type tag: the setValue overloads write both, and the readers parse
 * the text again on each call. A reader first checks the tag and returns a fixed default when it
 * cannot use it. Float, vector, rectangle and colour readers take their own tag or PT_STRING, so
 * values that arrive as plain text can be read as well.
 */
#include "Containers/Property.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Orvel
{

namespace
{

// Floats are written by a string stream with its default formatting: six significant digits in the
// general notation, always in the classic locale so texts read back the same everywhere.
std::ostringstream makeStream()
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

} // namespace

void Property::setValue(const std::string& value)
{
    mType = PT_STRING;
    mText = value;
}

void Property::setValue(const char* value)
{
    mType = PT_STRING;
    // Null becomes empty text, because assigning a null char pointer to a std::string is
    // undefined.
    mText = value ? value : "";
}

void Property::setValue(bool value)
{
    mType = PT_BOOL;
    // One character through assign(count, char): the literal form trips a false -Wrestrict of
    // GCC 12 at -O3.
    mText.assign(1, value ? '1' : '0');
}

void Property::setValue(float value)
{
    std::ostringstream stream = makeStream();
    // The text is not exact beyond six digits: 1234567 is stored as 1.23457e+06 and reads back as
    // 1234570.
    stream << static_cast<double>(value);
    mType = PT_FLOAT;
    mText = stream.str();
}

void Property::setValue(const Vector2& value)
{
    std::ostringstream stream = makeStream();
    stream << static_cast<double>(value.x) << ' ' << static_cast<double>(value.y);
    mType = PT_VECTOR2;
    mText = stream.str();
}

void Property::setValue(const Rect& value)
{
    std::ostringstream stream = makeStream();
    stream << static_cast<double>(value.position.x) << ' ' << static_cast<double>(value.position.y) << ' '
           << static_cast<double>(value.size.x) << ' ' << static_cast<double>(value.size.y);
    mType = PT_RECT;
    mText = stream.str();
}

void Property::setValue(const Color& value)
{
    std::ostringstream stream = makeStream();
    // The casts make the channels print as numbers; a character-sized channel would otherwise be
    // written as a letter.
    stream << static_cast<int>(value.r) << ' ' << static_cast<int>(value.g) << ' ' << static_cast<int>(value.b) << ' '
           << static_cast<int>(value.a);
    mType = PT_COLOR;
    mText = stream.str();
}

void Property::setValue(const void* value)
{
    mType = PT_POINTER;
    if (!value)
    {
        mText.assign(1, '0');
        return;
    }
    char buffer[32];
    // The 0x prefix lets strtoull in asPointer, called with base 0, recognise the number as
    // hexadecimal.
    std::snprintf(buffer, sizeof buffer, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(value));
    mText = buffer;
}

bool Property::asBool() const
{
    if (mType != PT_STRING && mType != PT_BOOL && mType != PT_INT)
        return false;
    // The match is exact, so other text such as "TRUE" or "2" reads as false.
    return mText == "1" || mText == "true" || mText == "True";
}

int Property::asInt() const
{
    if (mType != PT_STRING && mType != PT_BOOL && mType != PT_INT)
        return 0;
    // strtol instead of "%d" so that an out-of-range number is clamped rather than undefined.
    const long value = std::strtol(mText.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

float Property::asFloat() const
{
    if (mType != PT_STRING && mType != PT_FLOAT)
        return 0.0f;
    // Stays 0 when sscanf finds no number in the text.
    float value = 0.0f;
    std::sscanf(mText.c_str(), "%f", &value);
    return value;
}

Vector2 Property::asVector2() const
{
    Vector2 value;
    if (mType == PT_STRING || mType == PT_VECTOR2)
        std::sscanf(mText.c_str(), "%f %f", &value.x, &value.y);
    return value;
}

Rect Property::asRect() const
{
    // Numbers missing from the text keep these defaults: "5 6" gives position (5, 6) and size (1,
    // 1).
    Rect value(0.0f, 0.0f, 1.0f, 1.0f);
    if (mType == PT_STRING || mType == PT_RECT)
        std::sscanf(mText.c_str(), "%f %f %f %f", &value.position.x, &value.position.y, &value.size.x, &value.size.y);
    return value;
}

Color Property::asColor() const
{
    if (mType != PT_STRING && mType != PT_COLOR)
        return Color::White;
    // Missing channels stay at 255, so "10 20 30" is fully opaque.
    int r = 255, g = 255, b = 255, a = 255;
    std::sscanf(mText.c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

void* Property::asPointer() const
{
    // Text tagged PT_STRING is refused here, unlike in the other readers. Just the address is
    // stored, so the property does not keep the object alive.
    if (mType != PT_POINTER)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(mText.c_str(), nullptr, 0)));
}

} // namespace Orvel
