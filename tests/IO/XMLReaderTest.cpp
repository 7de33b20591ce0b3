/*
 * Checks the XML helpers on small documents held in memory: loading with a required root name,
 * finding nodes, parsing attributes, reading and writing property lists, and walking a document
 * with iterators. Tests of the free functions go through load, which yields the root node and, by
 * reference, the document that owns it. Nodes stay valid until that document is released, so
 * xmlFreeDoc comes last in the tests that load successfully. The XMLDocument tests use the class
 * on the same kind of text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IO/XMLReader.h"

using namespace Orvel;

namespace
{

// Passes the exact byte count, so a zero byte inside the text reaches the parser. On success the
// caller has to free the document; the root is part of it and must not be freed separately.
xmlNodePtr load(const std::string& text, const std::string& rootName, xmlDocPtr& document)
{
    return XML::loadDocMemory(text.data(), text.size(), rootName, document);
}

// The wrong names differ in case, by an extra letter, by naming a child, or by naming nothing; a
// match by prefix or without case would let some of them through.
TEST(XMLReader, RootNameMustMatchExactly)
{
    const std::string text = "<SoundList><Sound name='a'/></SoundList>";
    const std::string wrongRoots[] = {"soundlist", "SoundLists", "Sound", ""};
    for (const std::string& root : wrongRoots)
    {
        // Starts from a non-null marker that is not a real pointer, so the check below proves that
        // a failed load resets the document to null and leaves nothing to free.
        xmlDocPtr document = reinterpret_cast<xmlDocPtr>(1);
        EXPECT_EQ(load(text, root, document), nullptr) << root;
        EXPECT_EQ(document, nullptr) << root;
    }
    xmlDocPtr document = nullptr;
    xmlNodePtr root = load(text, "SoundList", document);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "SoundList");
    xmlFreeDoc(document);
}

TEST(XMLReader, MalformedInputGivesNoDocument)
{
    // The length 8 is needed for the input with a zero byte: three bytes, the zero, then four
    // more. Without it the string would end at the zero and repeat the "<a>" case. The last input
    // fails because an attribute is repeated.
    const std::string inputs[] = {"", "<a>", "<a></b>", "not xml", std::string("<a>\0</a>", 8), "<a x='1' x='2'/>"};
    for (const std::string& input : inputs)
    {
        xmlDocPtr document = nullptr;
        EXPECT_EQ(load(input, "a", document), nullptr);
        EXPECT_EQ(document, nullptr);
    }
    xmlDocPtr document = nullptr;
    // Null data is turned down even though the length claims ten bytes.
    EXPECT_EQ(XML::loadDocMemory(nullptr, 10, "a", document), nullptr);
}

// The document still loads, but the reference to the external file stays unexpanded, so no file
// text shows up in the content.
TEST(XMLReader, ExternalEntitiesAreNotLoaded)
{
    const std::string text = "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>"
                             "<a v='&amp;'>&x;</a>";
    xmlDocPtr document = nullptr;
    xmlNodePtr root = load(text, "a", document);
    ASSERT_NE(root, nullptr);
    // xmlNodeGetContent returns a new string that the caller releases with xmlFree, apart from the
    // document.
    xmlChar* content = xmlNodeGetContent(root);
    EXPECT_STREQ(reinterpret_cast<const char*>(content), "");
    xmlFree(content);
    xmlFreeDoc(document);
}

// Six exact spellings count as true; "1", "on", a mixed-case "tRue", a trailing blank and a
// missing attribute are all false.
TEST(XMLReader, AttributeParsers)
{
    const std::string text
        = "<r><e t1='true' t2='True' t3='TRUE' t4='yes' t5='Yes' t6='YES' f1='1' f2='on' f3='yes ' f4='tRue' "
          "a1='4:3' a2='1.5' a3=':' a4='16:0' a5='abc' a6='x:2'/></r>";
    xmlDocPtr document = nullptr;
    xmlNodePtr root = load(text, "r", document);
    ASSERT_NE(root, nullptr);
    xmlNodePtr element = XML::getNode(root, "e");
    ASSERT_NE(element, nullptr);
    for (const char* name : {"t1", "t2", "t3", "t4", "t5", "t6"})
        EXPECT_TRUE(XML::parseBool(element, name)) << name;
    for (const char* name : {"f1", "f2", "f3", "f4", "missing"})
        EXPECT_FALSE(XML::parseBool(element, name)) << name;

    // "4:3" is divided out to 1.3333334, while a value without a colon is taken as the ratio
    // itself.
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "a1"), 1.3333334f);
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "a2"), 1.5f);
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "a3"), 1.0f);
    // A zero height is not caught: the float division gives infinity, so callers must be ready for
    // it.
    EXPECT_TRUE(std::isinf(XML::parseAspectRatio(element, "a4")));
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "a5"), 0.0f);
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "a6"), 1.0f); // scanning stops at the x
    EXPECT_FLOAT_EQ(XML::parseAspectRatio(element, "missing"), 0.0f);
    xmlFreeDoc(document);
}

// Elements with another tag are skipped, and for a repeated name the last value wins: "a" is 1
// first and ends as 3.
TEST(XMLReader, PropertyListsReadAndWrite)
{
    const std::string text = "<r><Property name='a' value='1'/><Other name='b' value='2'/>"
                             "<Property name='a' value='3'/><Property value='no name'/><Property name='c'/></r>";
    xmlDocPtr document = nullptr;
    xmlNodePtr root = load(text, "r", document);
    ASSERT_NE(root, nullptr);
    PropertyList list;
    XML::parsePropertyList(root, list);
    EXPECT_EQ(list["a"].asString(), "3");
    EXPECT_FALSE(list.keyExists("b"));
    EXPECT_EQ(list[""].asString(), "no name");
    EXPECT_EQ(list["c"].asString(), "");

    PropertyList written;
    written.setValueForKey("speed", Property(2.5f));
    // Quotes, the ampersand and angle brackets must come back unchanged. The list is read back
    // from the node tree itself, not from saved text.
    written.setValueForKey("name", Property("it's \"quoted\" & <odd>"));
    xmlNodePtr holder = XML::newPropertyList(root, written, "Properties");
    PropertyList readBack;
    XML::parsePropertyList(holder, readBack);
    EXPECT_EQ(readBack["speed"].asString(), "2.5");
    EXPECT_EQ(readBack["name"].asString(), "it's \"quoted\" & <odd>");
    xmlFreeDoc(document);
}

// The starting node is not a candidate, so asking the root for its own name finds the inner
// Widgets. The B inside A comes before the one that is a direct child, and no match or a null
// start gives null.
TEST(XMLReader, GetNodeSearchesDescendantsDepthFirst)
{
    const std::string text = "<Widgets><A><Widgets id='inner'/><B id='deep'/></A><B id='shallow'/></Widgets>";
    xmlDocPtr document = nullptr;
    xmlNodePtr root = load(text, "Widgets", document);
    ASSERT_NE(root, nullptr);
    xmlNodePtr self = XML::getNode(root, "Widgets");
    ASSERT_NE(self, nullptr);
    EXPECT_NE(self, root);
    EXPECT_EQ(XML::getAttribute(self, "id"), "inner");
    EXPECT_EQ(XML::getAttribute(XML::getNode(root, "B"), "id"), "deep");
    EXPECT_EQ(XML::getNode(root, "C"), nullptr);
    EXPECT_EQ(XML::getNode(nullptr, "B"), nullptr);
    xmlFreeDoc(document);
}

// The element named text is passed over together with the blank text between elements, whose nodes
// libxml2 also names "text". The comment is kept and appears under the name "comment".
TEST(XMLDocument, IteratorsWalkElementsCommentsAndAttributes)
{
    const std::string text = "<Emitter>\n  <One a='1' b='2'/>\n  <!-- note -->\n  <text/>\n  <Two/>\n"
                             "  <One a='3'/>\n</Emitter>";
    XMLDocument document(text.data(), text.size(), "Emitter");
    ASSERT_TRUE(document.isValid());

    std::vector<std::string> names;
    for (XMLDocument::Iterator it = document.getRootIterator().getChildIterator(); it.isValid(); ++it)
        names.push_back(it.getNodeName());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "comment", "Two", "One"}));

    std::vector<std::string> values;
    // Steps from one element to the next of the same name, passing Two on the way. A missing
    // attribute returns false and leaves the caller's value alone, so a default can be set
    // beforehand.
    for (XMLDocument::NamedIterator it = document.getNamedIteratorTo("One"); it.isValid(); it++)
    {
        Property value("unset");
        EXPECT_TRUE(it.getAttribute("a", value));
        values.push_back(value.asString());
        Property untouched("kept");
        EXPECT_EQ(it.getAttribute("zzz", untouched), false);
        EXPECT_EQ(untouched.asString(), "kept");
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1", "3"}));

    std::vector<std::string> attributes;
    for (XMLDocument::AttributeIterator it(document.getIteratorTo("One").getNode()); it.isValid(); ++it)
        attributes.push_back(it.getName() + "=" + it.getValue().asString());
    EXPECT_EQ(attributes, (std::vector<std::string>{"a=1", "b=2"}));

    XMLDocument::Iterator end(nullptr);
    end++; // stepping past the end in place does nothing
    EXPECT_FALSE(end.isValid());
}

// The required name is just one letter short of the real one. The constructor still completes, so
// a caller learns of the failure from isValid or a null root.
TEST(XMLDocument, WrongRootMakesAnInvalidDocument)
{
    const std::string text = "<Animations/>";
    XMLDocument document(text.data(), text.size(), "Animation");
    EXPECT_FALSE(document.isValid());
    EXPECT_EQ(document.getRoot(), nullptr);
}

} // namespace
