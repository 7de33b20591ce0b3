#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Orvel
{

// A typed value that is always stored as text. Values written in code carry their kind; values read
// from data files arrive as text (kind 0) and are parsed when read, so every reader accepts the text
// kind as well as its own. Reading a kind that does not parse yields 0, false, (0, 0), the unit
// rectangle or white.
class Property
{
public:
    enum PropertyType : int32_t
    {
        PT_STRING = 0,
        PT_BOOL = 1,
        PT_INT = 2,
        PT_FLOAT = 3,
        PT_VECTOR2 = 4,
        PT_RECT = 5,
        PT_COLOR = 6,
        PT_POINTER = 8,
    };

    Property() = default;
    Property(const std::string& value) { setValue(value); }
    Property(const char* value) { setValue(value); }
    Property(bool value) { setValue(value); }
    template <std::integral I>
    requires(!std::same_as<I, bool>) Property(I value) { setValue(value); }
    template <std::floating_point F>
    Property(F value)
    {
        setValue(value);
    }
    Property(const Vector2& value) { setValue(value); }
    Property(const Rect& value) { setValue(value); }
    Property(const Color& value) { setValue(value); }
    Property(const void* value) { setValue(value); }
    Property(std::nullptr_t) { setValue(static_cast<const void*>(nullptr)); }

    void setValue(const std::string& value);
    void setValue(const char* value);
    // "1" or "0".
    void setValue(bool value);
    // Decimal, with a minus sign when negative.
    template <std::integral I>
    requires(!std::same_as<I, bool>) void setValue(I value)
    {
        mType = PT_INT;
        mText = std::to_string(value);
    }
    // General notation with six significant digits ("0.5", "1e-05", "1.23457e+06").
    void setValue(float value);
    void setValue(double value) { setValue(static_cast<float>(value)); }
    void setValue(long double value) { setValue(static_cast<float>(value)); }
    // Two floats separated by one blank.
    void setValue(const Vector2& value);
    // Position x, y, width, height, single blanks.
    void setValue(const Rect& value);
    // r g b a as decimal integers, single blanks.
    void setValue(const Color& value);
    // Hexadecimal with "0x"; a null pointer is "0".
    void setValue(const void* value);

    PropertyType getType() const { return mType; }
    const std::string& asString() const { return mText; }
    // Kinds 0-2: true exactly for "1", "true" and "True".
    bool asBool() const;
    // Kinds 0-2: one decimal integer as scanf's "%d" reads it; 0 when none.
    int asInt() const;
    // Kinds 0 and 3: one float as scanf's "%f" reads it; 0 when none.
    float asFloat() const;
    // Kinds 0 and 4: "%f %f" over (0, 0).
    Vector2 asVector2() const;
    // Kinds 0 and 5: "%f %f %f %f" over position (0, 0), size (1, 1).
    Rect asRect() const;
    // Kinds 0 and 6: "%d %d %d %d", each clamped to 0..255; channels missing from the text keep the
    // values of white.
    Color asColor() const;
    // Kind 8 only: the pointer written by setValue(const void*).
    void* asPointer() const;

    bool operator==(const Property& o) const { return mType == o.mType && mText == o.mText; }
    bool operator!=(const Property& o) const { return !(*this == o); }

private:
    PropertyType mType = PT_STRING;
    std::string mText;
};

} // namespace Orvel
