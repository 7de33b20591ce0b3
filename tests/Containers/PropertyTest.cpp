/*
 * Pins how a Property turns its value into text and how it reads back as another kind, then how
 * PropertyList stores properties under string keys. The conversion tests run tables of labelled
 * rows, so a failure names its row. Reads that do not fit the stored kind are expected to give a
 * neutral value rather than fail, while indexing a list with a missing key is an assertion in
 * debug builds.
 */
#include <gtest/gtest.h>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"

using Orvel::Color;
using Orvel::Property;
using Orvel::PropertyList;
using Orvel::Rect;
using Orvel::Vector2;

namespace
{

// One row: a property, the kind it must report and the exact text it must produce.
struct TextFormCase
{
    const char* label;
    Property property;
    Property::PropertyType type;
    const char* text;
};

} // namespace

TEST(Property, WritesEachKindInItsTextForm)
{
    int local = 0;
    char expectedPointer[32];
    // The address changes from run to run and the look of %p depends on the platform, so the
    // expected text is built here with the same format. A null pointer is expected as a plain 0
    // instead.
    std::snprintf(expectedPointer, sizeof expectedPointer, "%p", static_cast<void*>(&local));
    // Floats are written with six significant digits and no trailing zeros, so 1.0f / 3.0f gives
    // 0.333333 and 1234567 gives 1.23457e+06. Digits beyond the sixth are lost for good once a
    // value is stored as text.
    const TextFormCase cases[] = {
        {"default", Property(), Property::PT_STRING, ""},
        {"string", Property(std::string("abc")), Property::PT_STRING, "abc"},
        {"true", Property(true), Property::PT_BOOL, "1"},
        {"false", Property(false), Property::PT_BOOL, "0"},
        {"negative int", Property(-42), Property::PT_INT, "-42"},
        {"half", Property(0.5f), Property::PT_FLOAT, "0.5"},
        {"tenth", Property(0.1f), Property::PT_FLOAT, "0.1"},
        {"third", Property(1.0f / 3.0f), Property::PT_FLOAT, "0.333333"},
        {"tiny", Property(0.00001f), Property::PT_FLOAT, "1e-05"},
        {"six digits survive", Property(1234567.0f), Property::PT_FLOAT, "1.23457e+06"},
        {"vector", Property(Vector2(1.5f, -2.0f)), Property::PT_VECTOR2, "1.5 -2"},
        {"rect", Property(Rect(1.0f, 2.0f, 3.5f, 4.0f)), Property::PT_RECT, "1 2 3.5 4"},
        {"colour as numbers", Property(Color(255, 0, 0, 128)), Property::PT_COLOR, "255 0 0 128"},
        {"null pointer", Property(static_cast<const void*>(nullptr)), Property::PT_POINTER, "0"},
        {"pointer", Property(static_cast<void*>(&local)), Property::PT_POINTER, expectedPointer},
    };
    for (const TextFormCase& c : cases)
    {
        EXPECT_EQ(c.property.getType(), c.type) << c.label;
        EXPECT_EQ(c.property.asString(), c.text) << c.label;
    }
    EXPECT_EQ(Property(static_cast<void*>(&local)).asPointer(), &local);
}

namespace
{

// One property with the results of all three scalar reads, so a row also shows where the readers
// disagree about the same value.
struct ScalarReadCase
{
    const char* label;
    Property property;
    bool asBool;
    int asInt;
    float asFloat;
};

} // namespace

// Values read from files arrive as text; values set in code keep their kind, and a reader that does
// not parse a kind gives its neutral value.
TEST(Property, CrossKindScalarReads)
{
    // The kind matters as much as the value: the float 2.5 reads as int 0, but the text 2.5 reads
    // as int 2. Number parsing skips leading spaces and stops at the first character that does not
    // fit, so "  3.7xyz" gives 3 and 3.7. For bool, 1, true and True count as true, while 7 and
    // TRUE do not.
    const ScalarReadCase cases[] = {
        {"bool true", Property(true), true, 1, 0.0f},
        {"int 7 is not true", Property(7), false, 7, 0.0f},
        {"int 1 is true", Property(1), true, 1, 0.0f},
        {"int reads as float 0", Property(2), false, 2, 0.0f},
        {"float reads as int 0", Property(2.5f), false, 0, 2.5f},
        {"text 2.5", Property("2.5"), false, 2, 2.5f},
        {"text true", Property("true"), true, 0, 0.0f},
        {"text True", Property("True"), true, 0, 0.0f},
        {"text TRUE", Property("TRUE"), false, 0, 0.0f},
        {"text yes", Property("yes"), false, 0, 0.0f},
        {"text 3.7", Property("  3.7xyz"), false, 3, 3.7f},
        {"text empty", Property(""), false, 0, 0.0f},
        {"vector", Property(Vector2(1, 1)), false, 0, 0.0f},
        {"huge text int clamps", Property("99999999999"), false, 2147483647, 99999999999.0f},
    };
    for (const ScalarReadCase& c : cases)
    {
        EXPECT_EQ(c.property.asBool(), c.asBool) << c.label;
        EXPECT_EQ(c.property.asInt(), c.asInt) << c.label;
        EXPECT_FLOAT_EQ(c.property.asFloat(), c.asFloat) << c.label;
    }
    // Only six significant digits survive the float text.
    EXPECT_FLOAT_EQ(Property(1234567.0f).asFloat(), 1234570.0f);
}

TEST(Property, CrossKindCompoundReads)
{
    // Channels are clamped to 0..255, so 300 becomes 255 and -4 becomes 0.
    EXPECT_EQ(Property("300 -4 20 255").asColor(), Color(255, 0, 20, 255));
    EXPECT_EQ(Property(Color(1, 2, 3, 4)).asColor(), Color(1, 2, 3, 4));
    // A vector is not parsed as a colour, although its text holds numbers; the neutral colour is
    // white.
    EXPECT_EQ(Property(Vector2(1, 2)).asColor(), Color::White);
    EXPECT_EQ(Property(Color(1, 2, 3, 4)).asVector2(), Vector2(0, 0));
    EXPECT_EQ(Property("3").asVector2(), Vector2(3, 0));
    // Parts missing from the text keep their defaults, which are 0 for a position and 1 for a
    // width or height.
    EXPECT_EQ(Property("5 6").asRect(), Rect(5, 6, 1, 1));
    EXPECT_EQ(Property(Rect(1, 2, 3, 4)).asRect(), Rect(1, 2, 3, 4));
    // An int is not taken as the x of a rectangle; the whole default rectangle comes back.
    EXPECT_EQ(Property(7).asRect(), Rect(0, 0, 1, 1));
    EXPECT_EQ(Property(Vector2(0.25f, -8)).asVector2(), Vector2(0.25f, -8));
    EXPECT_EQ(Property("0x10").asPointer(), nullptr); // only the pointer kind is read as a pointer
}

TEST(PropertyList, KeysAreUniqueOrderedAndCopiedByValue)
{
    PropertyList list;
    list.setValueForKey("b", 1);
    list.setValueForKey("a", "first");
    // Setting an existing key replaces both value and kind: b goes from int 1 to float 2.5 and the
    // size stays 2.
    list.setValueForKey("b", 2.5f);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list["b"].asString(), "2.5");
    // Joining the keys shows that iteration follows key order, as b was inserted before a.
    std::string order;
    for (const auto& entry : list)
        order += entry.first;
    EXPECT_EQ(order, "ab");

    PropertyList copy = list;
    // getValueForKey gives a pointer to the stored property, so setValue changes the list itself.
    // The copy made before keeps its own text.
    list.getValueForKey("a")->setValue(9);
    EXPECT_EQ(copy["a"].asString(), "first");
    EXPECT_EQ(list["a"].asInt(), 9);

    EXPECT_EQ(list.getValueForKey("missing"), nullptr);
    // Removing an absent key must be harmless.
    list.removeValueForKey("missing");
    list.removeValueForKey("a");
    EXPECT_FALSE(list.keyExists("a"));
    // Assignment replaces the old content instead of merging: the copy held a and b, and now holds
    // just b.
    copy = list;
    EXPECT_EQ(copy.size(), 1u);
}

#ifndef NDEBUG
TEST(PropertyListDeathTest, ReadingMissingKeyIsAnAssertion)
{
    const PropertyList list;
    // The pattern is a regular expression matched against the assertion's output, hence the
    // escaped brackets. Rewording the asserted condition or renaming the map breaks this test.
    EXPECT_DEATH((void)list["missing"], "mPropertyMap.find\\(key\\) != mPropertyMap.end\\(\\)");
}
#endif
