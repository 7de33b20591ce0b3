// The property-list codec: what it writes reads back the same, and bad documents are refused with a
// reason, never half-read.
#include <gtest/gtest.h>

#include "plist/PropertyList.h"

using namespace Services;

TEST(PropertyListTest, WritesAndReadsBackEveryKindOfValue)
{
    PlistValue root = PlistValue::array();
    PlistValue entry = PlistValue::dictionary();
    entry.set("name", PlistValue::string("Pack <2> & \"friends\""));
    entry.set("count", PlistValue::integer(-42));
    entry.set("big", PlistValue::integer(int64_t(1) << 40));
    entry.set("ratio", PlistValue::real(0.125));
    entry.set("yes", PlistValue::boolean(true));
    entry.set("no", PlistValue::boolean(false));
    entry.set("bytes", PlistValue::data(std::string("\0\x01\xff zero", 8)));
    entry.set("when", PlistValue::date("2026-12-15T12:00:00Z"));
    entry.set("empty", PlistValue::array());
    root.append(entry);
    root.append(PlistValue::dictionary());

    PlistValue back;
    std::string error;
    ASSERT_TRUE(readPropertyList(writePropertyList(root), back, error)) << error;
    ASSERT_EQ(back.items().size(), 2u);
    const PlistValue& read = back.items()[0];
    EXPECT_EQ(read.find("name")->text(), "Pack <2> & \"friends\"");
    EXPECT_EQ(read.find("count")->integerValue(), -42);
    EXPECT_EQ(read.find("big")->integerValue(), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(read.find("ratio")->realValue(), 0.125);
    EXPECT_TRUE(read.find("yes")->booleanValue());
    EXPECT_FALSE(read.find("no")->booleanValue());
    EXPECT_EQ(read.find("bytes")->text(), std::string("\0\x01\xff zero", 8));
    EXPECT_EQ(read.find("when")->text(), "2026-12-15T12:00:00Z");
    EXPECT_TRUE(read.find("empty")->is(PlistValue::Type::Array));
    // Keys stay in document order.
    EXPECT_EQ(read.entries().front().first, "name");
    EXPECT_TRUE(back.items()[1].is(PlistValue::Type::Dictionary));
}

TEST(PropertyListTest, ReadsEntitiesAndCharacterReferences)
{
    PlistValue value;
    std::string error;
    ASSERT_TRUE(readPropertyList("<plist><string>a&amp;b&#65;&#x42;&lt;</string></plist>", value, error)) << error;
    EXPECT_EQ(value.text(), "a&bAB<");
}

TEST(PropertyListTest, RefusesBadDocuments)
{
    const char* documents[] = {
        "",
        "<plist>",
        "<plist></plist>",
        "<plist><string>open</plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><dict><key>k</key></dict></plist>",
        "<plist><array><string>a</string></dict></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a</string></plist>trailing",
        "<notplist><string>a</string></notplist>",
    };
    for (const char* document : documents)
    {
        PlistValue value = PlistValue::string("untouched");
        std::string error;
        EXPECT_FALSE(readPropertyList(document, value, error)) << document;
        EXPECT_FALSE(error.empty()) << document;
        EXPECT_EQ(value.text(), "untouched") << document;
    }
}

TEST(PropertyListTest, LimitsNesting)
{
    std::string deep = "<plist>";
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    deep += "</plist>";
    PlistValue value;
    std::string error;
    EXPECT_FALSE(readPropertyList(deep, value, error));
}

TEST(PropertyListTest, Base64RoundTripsEveryLength)
{
    std::string bytes;
    for (int length = 0; length < 10; ++length)
    {
        std::string back;
        ASSERT_TRUE(decodeBase64(encodeBase64(bytes), back));
        EXPECT_EQ(back, bytes);
        bytes.push_back(static_cast<char>(length * 37));
    }
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
}
