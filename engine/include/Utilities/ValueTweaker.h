#pragma once

#include <map>
#include <string>

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Orvel
{

enum ValueDataType
{
    VDT_STRING = 0,
    VDT_INT = 1,
    VDT_FLOAT = 2,
    VDT_VECTOR2 = 3,
    VDT_RECT = 4,
    VDT_COLOR = 5
};

// One named tuning value: its type, its text and the variables bound to it (one per owner).
class TweakableValue
{
public:
    int asInt() const;
    float asFloat() const;
    Vector2 asVector2() const;
    Rect asRect() const;
    // Four integers r g b a; channels missing from the text stay 255.
    Color asColor() const;

    ValueDataType mType = VDT_STRING;
    std::map<const void*, void*> mBindings; // owner -> address of a variable of mType's C++ type
    std::string mValue;
};

// Named tuning values read from a text file ("/Dadez/Data/tweakables.csv": a header line, then one
// name;type;value per line), written straight into the variables that objects bind to them. Loading
// again while the game runs updates every bound variable.
class ValueTweaker
{
public:
    static void loadFromFile(const std::string& path);
    // The same for file contents already in memory.
    static void loadFromText(const std::string& text);

    static void setTweakableValue(const std::string& name, const std::string& value, ValueDataType type);
    // "int", "float", "vector2", "rect", "color" in any case; anything else is a string.
    static ValueDataType typeFromName(const std::string& typeName);

    // Bind a variable under an owner (replacing the owner's earlier binding of that value) and write
    // the current value into it at once. Unknown names are ignored; a type mismatch is reported and
    // binds nothing.
    static void mapTweakableValue(const std::string& name, float& variable, const void* owner);
    static void mapTweakableValue(const std::string& name, Vector2& variable, const void* owner);
    static void mapTweakableValue(const std::string& name, int& variable, const void* owner);
    static void mapTweakableValue(const std::string& name, Rect& variable, const void* owner);
    static void mapTweakableValue(const std::string& name, Color& variable, const void* owner);
    static void mapTweakableValue(const std::string& name, std::string& variable, const void* owner);

    static void removeMappingsForOwner(const void* owner);

    // The value under the name, or null.
    static const TweakableValue* getTweakable(const std::string& name);
    // Forgets every value and binding (tests and hosts that load another tree).
    static void clear() { mTweakables.clear(); }

    static std::map<std::string, TweakableValue> mTweakables;

private:
    static void _map(const std::string& name, void* variable, const void* owner, ValueDataType type);
    static void _fireMappings(TweakableValue& value);
};

} // namespace Orvel
