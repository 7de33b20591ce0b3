#pragma once

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"

namespace Orvel
{

// The thin layer over libxml2 that every XML reader of engine and game shares. Documents are parsed
// from memory (the bytes a file read delivered); the caller frees its own buffer, the parse keeps none.
// External entities and network access are never used: content is read as plain data.
namespace XML
{

// Parses the buffer and checks the root element's name (exactly). Returns the root element and
// stores the document in `document`, or prints the reason, leaves `document` null and returns null.
// The caller frees the document with xmlFreeDoc (a null document is fine).
xmlNodePtr loadDocMemory(const void* buffer, size_t length, const std::string& rootName, xmlDocPtr& document);

// True when the attribute is exactly "true", "True", "TRUE", "yes", "Yes" or "YES".
bool parseBool(xmlNodePtr element, const char* attributeName);

// "w:h" as w / h (each 1 when unreadable), otherwise one float; 0 when missing.
float parseAspectRatio(xmlNodePtr element, const char* attributeName);

// Every direct "Property" child's "name" and "value" attributes, as text properties.
void parsePropertyList(xmlNodePtr element, PropertyList& list);

// Adds a child element holding one "Property" element per entry (the writer's counterpart).
xmlNodePtr newPropertyList(xmlNodePtr parent, const PropertyList& list, const char* elementName);

// The first descendant (not the element itself) named `name`, depth-first in document order.
xmlNodePtr getNode(xmlNodePtr element, const char* name);

// The attribute's text, or empty text when it is missing.
std::string getAttribute(xmlNodePtr element, const char* attributeName);
bool hasAttribute(xmlNodePtr element, const char* attributeName);

// The attribute read as text and converted as a text property would be (0 when missing).
inline int intAttribute(xmlNodePtr element, const char* attributeName)
{
    return Property(getAttribute(element, attributeName)).asInt();
}

// True when the node is an element named exactly `name`.
inline bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Calls `apply` for every direct child element of `element` named `name`, in document order.
template <class Apply>
void forEachChildNamed(xmlNodePtr element, const char* name, Apply apply)
{
    for (xmlNodePtr child = element ? element->children : nullptr; child; child = child->next)
        if (isElement(child, name))
            apply(child);
}

} // namespace XML

// A parsed document with iterators over its elements and attributes.
class XMLDocument
{
public:
    class NamedIterator;

    // Walks sibling elements, skipping the text between them.
    class Iterator
    {
    public:
        explicit Iterator(xmlNodePtr element = nullptr)
            : mCurrentNode(element)
        {
        }

        Iterator& operator++();
        void operator++(int);

        Iterator getChildIterator() const;
        NamedIterator getChildNamedIterator(const char* name) const;
        bool getAttribute(const char* name, Property& value) const;
        std::string getNodeName() const;

        bool isValid() const { return mCurrentNode != nullptr; }
        xmlNodePtr getNode() const { return mCurrentNode; }

        xmlNodePtr mCurrentNode;
    };

    // Walks sibling elements of one name.
    class NamedIterator
    {
    public:
        NamedIterator(xmlNodePtr element, const std::string& name)
            : mCurrentNode(element)
            , mName(name)
        {
        }

        NamedIterator& operator++();
        void operator++(int);

        Iterator getChildIterator() const;
        NamedIterator getChildNamedIterator(const char* name) const;
        bool getAttribute(const char* name, Property& value) const;
        std::string getNodeName() const;

        bool isValid() const { return mCurrentNode != nullptr; }
        xmlNodePtr getNode() const { return mCurrentNode; }

        xmlNodePtr mCurrentNode;
        std::string mName;
    };

    // Walks the attributes of one element.
    class AttributeIterator
    {
    public:
        explicit AttributeIterator(xmlNodePtr element)
            : mCurrentAttribute(element ? element->properties : nullptr)
        {
        }

        AttributeIterator& operator++();
        void operator++(int) { ++*this; }

        std::string getName() const;
        Property getValue() const;
        bool isValid() const { return mCurrentAttribute != nullptr; }

        xmlAttrPtr mCurrentAttribute;
    };

    XMLDocument(const void* buffer, size_t length, const std::string& rootName);
    ~XMLDocument();

    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    bool isValid() const { return mXMLDocument != nullptr; }
    xmlNodePtr getRoot() const { return mRoot; }

    Iterator getRootIterator() const;
    Iterator getIteratorTo(const char* name) const;
    NamedIterator getNamedIteratorTo(const char* name) const;

    xmlDocPtr mXMLDocument = nullptr;
    xmlNodePtr mRoot = nullptr;
};

} // namespace Orvel
