/*
 * Reads XML through libxml2: bytes become a document whose root name is checked, and iterators
 * then walk its nodes. loadDocMemory returns a root together with a document that must be freed
 * later, or null for both; XMLDocument keeps the document and frees it in its destructor.
 * Iterators point into that tree, so they must not be used after their XMLDocument is gone.
 * Iterator steps over text nodes, NamedIterator stops only at nodes with its own name, and both
 * end at a null node.
 */
#include "IO/XMLReader.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{
bool nameIs(const xmlChar* nodeName, const char* name)
{
    return nodeName && xmlStrcmp(nodeName, reinterpret_cast<const xmlChar*>(name)) == 0;
}

const char* nameOf(const xmlChar* nodeName)
{
    return nodeName ? reinterpret_cast<const char*>(nodeName) : "";
}

// libxml2 keeps quiet: parse errors surface as a null document and our own message.
void ignoreXmlError(void*, const char*, ...)
{
}

void silenceLibxml()
{
    // The initializer of a local static runs once, even when several threads load their first
    // documents together.
    static const bool silenced = []
    {
        xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
        return true;
    }();
    (void)silenced;
}
// libxml2's reason for the last failure of the parse, with its line ("Premature end of data in
// tag Widgets line 3"); "no document" when it gave none.
std::string parseFailure(xmlParserCtxtPtr parser)
{
    // The error belongs to the parser context, so this must run before xmlFreeParserCtxt.
    const xmlError* error = xmlCtxtGetLastError(parser);
    if (error == nullptr || error->message == nullptr)
        return "no document";
    std::string message = error->message;
    // libxml2 ends its messages with a newline, which would push the line number onto a line of
    // its own in the log.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message + ", line " + std::to_string(error->line);
}
} // namespace

namespace XML
{

xmlNodePtr loadDocMemory(const void* buffer, size_t length, const std::string& rootName, xmlDocPtr& document)
{
    silenceLibxml();
    document = nullptr;
    std::string reason = "it is empty";
    if (buffer && length > 0 && length <= static_cast<size_t>(INT_MAX))
    {
        xmlParserCtxtPtr parser = xmlNewParserCtxt();
        if (parser != nullptr)
        {
            // The document does not depend on the parser context, which can be freed while the
            // document lives on. XML_PARSE_NONET forbids network access during the parse.
            document = xmlCtxtReadMemory(parser, static_cast<const char*>(buffer), static_cast<int>(length), nullptr,
                                         nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            reason = parseFailure(parser);
            xmlFreeParserCtxt(parser);
        }
    }
    // The file whose bytes these are, when they came from a read.
    const std::string& file = FileManager::fileBeingRead();
    const char* name = file.empty() ? "(bytes in memory)" : file.c_str();
    xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root)
    {
        Logger::printf("Orvel IO", Logger::LS_ERROR, "ERROR! no root element in XML: %s cannot be read (%s)\n", name,
                       reason.c_str());
    }
    else if (!nameIs(root->name, rootName.c_str()))
    {
        Logger::printf("Orvel IO", Logger::LS_ERROR, "ERROR! Xml file root(%s) does not match '%s' in XML: %s\n",
                       nameOf(root->name), rootName.c_str(), name);
        root = nullptr;
    }
    // Both outputs end up null together: a root of the wrong name lives inside the document, so
    // the document goes too.
    if (!root)
    {
        xmlFreeDoc(document);
        document = nullptr;
    }
    return root;
}

// A missing attribute and an empty one both give an empty string; hasAttribute tells them apart.
std::string getAttribute(xmlNodePtr element, const char* attributeName)
{
    if (!element)
        return std::string();
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(attributeName));
    if (!value)
        return std::string();
    // xmlGetProp returns its own allocation, so it is copied and then given back with xmlFree.
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool hasAttribute(xmlNodePtr element, const char* attributeName)
{
    return element && xmlHasProp(element, reinterpret_cast<const xmlChar*>(attributeName)) != nullptr;
}

bool parseBool(xmlNodePtr element, const char* attributeName)
{
    // Only these spellings count as true; "1", "on" and a missing attribute all give false.
    static const char* const kTrueTexts[] = {"true", "True", "TRUE", "yes", "Yes", "YES"};
    if (!hasAttribute(element, attributeName))
        return false;
    const std::string text = getAttribute(element, attributeName);
    for (const char* accepted : kTrueTexts)
        if (text == accepted)
            return true;
    return false;
}

float parseAspectRatio(xmlNodePtr element, const char* attributeName)
{
    if (!hasAttribute(element, attributeName))
        return 0.0f;
    const std::string text = getAttribute(element, attributeName);
    // "16:9" gives 16 / 9, about 1.78, while "1.5" takes the plain number path below. A side that
    // cannot be read counts as 1, so "4:" gives 4.
    if (text.find(':') != std::string::npos)
    {
        int width = 1;
        int height = 1;
        const int read = std::sscanf(text.c_str(), "%d:%d", &width, &height);
        if (read < 1)
            width = 1;
        if (read < 2)
            height = 1;
        return static_cast<float>(width) / static_cast<float>(height);
    }
    float value = 0.0f;
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        value = 0.0f;
    return value;
}

void parsePropertyList(xmlNodePtr element, PropertyList& list)
{
    if (!element)
        return;
    // Only direct children are read, and entries already in the list are not cleared.
    for (xmlNodePtr child = element->children; child; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE || !nameIs(child->name, "Property"))
            continue;
        list.setValueForKey(getAttribute(child, "name"), Property(getAttribute(child, "value")));
    }
}

// Writes the layout that parsePropertyList reads back when given the returned holder. The new
// nodes belong to the parent's tree and are freed with it.
xmlNodePtr newPropertyList(xmlNodePtr parent, const PropertyList& list, const char* elementName)
{
    xmlNodePtr holder = xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(elementName), nullptr);
    for (const auto& entry : list)
    {
        xmlNodePtr property = xmlNewChild(holder, nullptr, reinterpret_cast<const xmlChar*>("Property"), nullptr);
        xmlNewProp(property, reinterpret_cast<const xmlChar*>("name"),
                   reinterpret_cast<const xmlChar*>(entry.first.c_str()));
        xmlNewProp(property, reinterpret_cast<const xmlChar*>("value"),
                   reinterpret_cast<const xmlChar*>(entry.second.asString().c_str()));
    }
    return holder;
}

// Searches below the element in document order, without testing the element itself, and returns
// the first match.
xmlNodePtr getNode(xmlNodePtr element, const char* name)
{
    if (!element)
        return nullptr;
    std::vector<xmlNodePtr> toVisit;
    if (element->children)
        toVisit.push_back(element->children);
    while (!toVisit.empty())
    {
        xmlNodePtr node = toVisit.back();
        toVisit.pop_back();
        if (nameIs(node->name, name))
            return node;
        // The sibling goes on the stack before the children, so the children come off first: for a
        // node a that holds b and is followed by c, the order is a, b, c.
        if (node->next)
            toVisit.push_back(node->next);
        // The children pointer of an entity reference leads to the entity's declaration, outside
        // this subtree, so only elements are entered.
        if (node->children && node->type == XML_ELEMENT_NODE)
            toVisit.push_back(node->children);
    }
    return nullptr;
}

} // namespace XML

namespace
{
// libxml2 names text nodes "text", and indentation between elements arrives as such nodes.
// Comments are not skipped, so a caller may meet them.
xmlNodePtr nextNonText(xmlNodePtr node)
{
    while (node && nameIs(node->name, "text"))
        node = node->next;
    return node;
}

// Tests the given node first, so callers pass next to advance and children to begin.
xmlNodePtr nextNamed(xmlNodePtr node, const std::string& name)
{
    while (node && !nameIs(node->name, name.c_str()))
        node = node->next;
    return node;
}

bool readAttribute(xmlNodePtr node, const char* name, Property& value)
{
    // A missing attribute leaves value untouched, so a caller can preset a default.
    if (!XML::hasAttribute(node, name))
        return false;
    value.setValue(XML::getAttribute(node, name));
    return true;
}
} // namespace

XMLDocument::Iterator& XMLDocument::Iterator::operator++()
{
    // Stepping past the end stops builds with asserts and does nothing in others.
    assert(mCurrentNode && "mCurrentNode");
    if (mCurrentNode)
        mCurrentNode = nextNonText(mCurrentNode->next);
    return *this;
}

void XMLDocument::Iterator::operator++(int)
{
    if (mCurrentNode)
        mCurrentNode = nextNonText(mCurrentNode->next);
}

XMLDocument::Iterator XMLDocument::Iterator::getChildIterator() const
{
    assert(mCurrentNode && "mCurrentNode");
    return Iterator(mCurrentNode ? nextNonText(mCurrentNode->children) : nullptr);
}

XMLDocument::NamedIterator XMLDocument::Iterator::getChildNamedIterator(const char* name) const
{
    assert(mCurrentNode && "mCurrentNode");
    // The iterator carries the name along, so each increment looks for the next sibling called the
    // same.
    return NamedIterator(mCurrentNode ? nextNamed(mCurrentNode->children, name) : nullptr, name);
}

bool XMLDocument::Iterator::getAttribute(const char* name, Property& value) const
{
    assert(mCurrentNode && "mCurrentNode");
    return readAttribute(mCurrentNode, name, value);
}

std::string XMLDocument::Iterator::getNodeName() const
{
    assert(mCurrentNode && "mCurrentNode");
    return mCurrentNode ? nameOf(mCurrentNode->name) : std::string();
}

XMLDocument::NamedIterator& XMLDocument::NamedIterator::operator++()
{
    if (mCurrentNode)
        mCurrentNode = nextNamed(mCurrentNode->next, mName);
    return *this;
}

void XMLDocument::NamedIterator::operator++(int)
{
    ++*this;
}

XMLDocument::Iterator XMLDocument::NamedIterator::getChildIterator() const
{
    assert(mCurrentNode && "mCurrentNode");
    return Iterator(mCurrentNode ? nextNonText(mCurrentNode->children) : nullptr);
}

XMLDocument::NamedIterator XMLDocument::NamedIterator::getChildNamedIterator(const char* name) const
{
    assert(mCurrentNode && "mCurrentNode");
    return NamedIterator(mCurrentNode ? nextNamed(mCurrentNode->children, name) : nullptr, name);
}

bool XMLDocument::NamedIterator::getAttribute(const char* name, Property& value) const
{
    assert(mCurrentNode && "mCurrentNode");
    return readAttribute(mCurrentNode, name, value);
}

std::string XMLDocument::NamedIterator::getNodeName() const
{
    assert(mCurrentNode && "mCurrentNode");
    return mCurrentNode ? nameOf(mCurrentNode->name) : std::string();
}

XMLDocument::AttributeIterator& XMLDocument::AttributeIterator::operator++()
{
    if (mCurrentAttribute)
        mCurrentAttribute = mCurrentAttribute->next;
    return *this;
}

std::string XMLDocument::AttributeIterator::getName() const
{
    assert(mCurrentAttribute && "mCurrentAttribute");
    return mCurrentAttribute ? nameOf(mCurrentAttribute->name) : std::string();
}

Property XMLDocument::AttributeIterator::getValue() const
{
    assert(mCurrentAttribute && "mCurrentAttribute");
    if (!mCurrentAttribute)
        return Property();
    // Joins the text parts and replaces entities; the result is a fresh allocation and may be null
    // for an empty value, which becomes an empty string.
    xmlChar* text = xmlNodeListGetString(mCurrentAttribute->doc, mCurrentAttribute->children, 1);
    Property value(std::string(text ? reinterpret_cast<const char*>(text) : ""));
    xmlFree(text);
    return value;
}

XMLDocument::XMLDocument(const void* buffer, size_t length, const std::string& rootName)
{
    // Fills both members; after a failed load both are null and the getters below assert.
    mRoot = XML::loadDocMemory(buffer, length, rootName, mXMLDocument);
}

XMLDocument::~XMLDocument()
{
    if (mXMLDocument)
        xmlFreeDoc(mXMLDocument);
}

XMLDocument::Iterator XMLDocument::getRootIterator() const
{
    assert(mXMLDocument && "mXMLDocument");
    return Iterator(mRoot);
}

XMLDocument::Iterator XMLDocument::getIteratorTo(const char* name) const
{
    assert(mXMLDocument && "mXMLDocument");
    return Iterator(XML::getNode(mRoot, name));
}

XMLDocument::NamedIterator XMLDocument::getNamedIteratorTo(const char* name) const
{
    assert(mXMLDocument && "mXMLDocument");
    // The start may lie anywhere below the root, but increments visit only later siblings of that
    // first match.
    return NamedIterator(XML::getNode(mRoot, name), name);
}

} // namespace Orvel
