/*
 * Keeps a program-wide table of named text values and copies each value into the program variables
 * bound to its name. Text passes from loadFromText to setTweakableValue, which creates an entry or
 * updates one of the same type. The mapTweakableValue overloads all go through _map, which stores
 * a variable's address and writes the current value to it at once. A name must be loaded before it
 * is mapped, because mapping an unknown name does nothing. The table holds raw addresses, so an
 * owner has to call removeMappingsForOwner before its variables go away.
 */
#include "Utilities/ValueTweaker.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

std::map<std::string, TweakableValue> ValueTweaker::mTweakables;

int TweakableValue::asInt() const
{
    // A type mismatch or text that does not start with a number leaves this 0, which the caller
    // cannot tell from a stored 0.
    int value = 0;
    if (mType == VDT_INT)
        std::sscanf(mValue.c_str(), "%d", &value);
    return value;
}

float TweakableValue::asFloat() const
{
    float value = 0.0f;
    if (mType == VDT_FLOAT)
        std::sscanf(mValue.c_str(), "%f", &value);
    return value;
}

Vector2 TweakableValue::asVector2() const
{
    // The components are scanned in order, so the text "7" gives x = 7 and leaves y at its
    // starting value.
    Vector2 value = Vector2::Zero;
    if (mType == VDT_VECTOR2)
        std::sscanf(mValue.c_str(), "%f %f", &value.x, &value.y);
    return value;
}

Rect TweakableValue::asRect() const
{
    // Numbers missing from the text keep these starting values: "3 4" moves the position to (3, 4)
    // and leaves the size at Vector2::One.
    Rect value(Vector2::Zero, Vector2::One);
    if (mType == VDT_RECT)
        std::sscanf(mValue.c_str(), "%f %f %f %f", &value.position.x, &value.position.y, &value.size.x, &value.size.y);
    return value;
}

Color TweakableValue::asColor() const
{
    if (mType != VDT_COLOR)
        return Color::White;
    // Channels missing from the text stay at 255, so "255 0 0" reads as opaque red.
    int channels[4] = {255, 255, 255, 255};
    std::sscanf(mValue.c_str(), "%d %d %d %d", &channels[0], &channels[1], &channels[2], &channels[3]);
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

ValueDataType ValueTweaker::typeFromName(const std::string& typeName)
{
    const std::string lower = StringHelper::toLower(typeName);
    if (lower == "int")
        return VDT_INT;
    if (lower == "float")
        return VDT_FLOAT;
    if (lower == "vector2")
        return VDT_VECTOR2;
    if (lower == "rect")
        return VDT_RECT;
    if (lower == "color")
        return VDT_COLOR;
    // An unknown type name is not an error: the value is kept as plain text.
    return VDT_STRING;
}

void ValueTweaker::loadFromFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened leaves the table as it was, with no message.
    if (!file)
        return;
    std::stringstream contents;
    contents << file.rdbuf();
    loadFromText(contents.str());
}

void ValueTweaker::loadFromText(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    // The first line is taken as column titles and dropped whatever it holds, so data placed there
    // is lost.
    bool header = true;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        if (header)
        {
            header = false;
            continue;
        }
        // The file is read in binary mode, so a blank line with a CRLF ending arrives here as a
        // lone carriage return.
        if (line.empty() || line == "\r")
            continue;
        const std::vector<std::string> fields = StringHelper::split(line, ';');
        if (fields.size() != 3)
        {
            // A garbled line is named, not taken silently: the value keeps its built-in default.
            Logger::printf("Orvel", Logger::LS_ERROR, "tweakable values: line %d is not \"name;type;value\"; skipped\n",
                           lineNumber);
            continue;
        }
        Logger::printf("Orvel", Logger::LS_VERBOSE, "got elements! name[%s]  datatype[%s]  value[%s]\n",
                       fields[0].c_str(), fields[1].c_str(), fields[2].c_str());
        setTweakableValue(fields[0], fields[2], typeFromName(fields[1]));
    }
}

void ValueTweaker::setTweakableValue(const std::string& name, const std::string& value, ValueDataType type)
{
    const auto found = mTweakables.find(name);
    if (found == mTweakables.end())
    {
        TweakableValue tweakable;
        tweakable.mType = type;
        tweakable.mValue = value;
        // A new entry has no bindings yet, so there is nothing to notify.
        mTweakables.emplace(name, tweakable);
        return;
    }
    // The first type given to a name is final. The bound addresses are cast according to it in
    // _fireMappings, so a value of another type is dropped.
    if (found->second.mType != type)
        return;
    found->second.mValue = value;
    _fireMappings(found->second);
}

void ValueTweaker::_fireMappings(TweakableValue& value)
{
    for (const auto& binding : value.mBindings)
    {
        // The address carries no type of its own. The casts below hold because _map admits only
        // variables whose type equals the entry's.
        void* variable = binding.second;
        switch (value.mType)
        {
        case VDT_STRING:
            *static_cast<std::string*>(variable) = value.mValue;
            break;
        case VDT_INT:
            *static_cast<int*>(variable) = value.asInt();
            break;
        case VDT_FLOAT:
            *static_cast<float*>(variable) = value.asFloat();
            break;
        case VDT_VECTOR2:
            *static_cast<Vector2*>(variable) = value.asVector2();
            break;
        case VDT_RECT:
            *static_cast<Rect*>(variable) = value.asRect();
            break;
        case VDT_COLOR:
            *static_cast<Color*>(variable) = value.asColor();
            break;
        }
    }
}

void ValueTweaker::_map(const std::string& name, void* variable, const void* owner, ValueDataType type)
{
    // Indexed by ValueDataType, so the names must stay in the order of that enum.
    static const char* const kTypeNames[] = {"string", "int", "float", "Vector2", "Rect", "Color"};
    const auto found = mTweakables.find(name);
    if (found == mTweakables.end())
        return;
    if (found->second.mType != type)
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "Error!  trying to map a %s to a tweakable (%s) with mismatched type: %d\n", kTypeNames[type],
                       name.c_str(), static_cast<int>(found->second.mType));
        return;
    }
    // Bindings are keyed by owner, so an owner has one variable per name; mapping a second one
    // replaces the first.
    found->second.mBindings[owner] = variable;
    // This rewrites every variable bound to the name, not just the new one, so local changes to
    // the others are overwritten.
    _fireMappings(found->second);
}

void ValueTweaker::mapTweakableValue(const std::string& name, float& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_FLOAT);
}

void ValueTweaker::mapTweakableValue(const std::string& name, Vector2& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_VECTOR2);
}

void ValueTweaker::mapTweakableValue(const std::string& name, int& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_INT);
}

void ValueTweaker::mapTweakableValue(const std::string& name, Rect& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_RECT);
}

void ValueTweaker::mapTweakableValue(const std::string& name, Color& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_COLOR);
}

void ValueTweaker::mapTweakableValue(const std::string& name, std::string& variable, const void* owner)
{
    _map(name, &variable, owner, VDT_STRING);
}

void ValueTweaker::removeMappingsForOwner(const void* owner)
{
    // Owners are not indexed, so each entry is visited; erasing an owner that has no binding there
    // does nothing.
    for (auto& entry : mTweakables)
        entry.second.mBindings.erase(owner);
}

const TweakableValue* ValueTweaker::getTweakable(const std::string& name)
{
    const auto found = mTweakables.find(name);
    // std::map does not move its elements, so the pointer stays good when further values are
    // loaded. Unknown names give null.
    return found == mTweakables.end() ? nullptr : &found->second;
}

} // namespace Orvel
