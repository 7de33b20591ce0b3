#pragma once

#include <map>
#include <string>

#include "Containers/Property.h"

namespace Orvel
{

// An ordered map from key to property: the argument bag of screens, messages, file requests, sounds,
// transitions and widgets. Iteration visits the keys in ascending byte order.
class PropertyList
{
public:
    typedef std::map<std::string, Property> PropertyMap;
    typedef PropertyMap::const_iterator const_iterator;
    typedef PropertyMap::iterator iterator;

    bool keyExists(const std::string& key) const { return mPropertyMap.find(key) != mPropertyMap.end(); }
    // Inserts the key or replaces the property already stored under it.
    void setValueForKey(const std::string& key, const Property& value) { mPropertyMap[key] = value; }
    // The stored property, or null when the key is absent.
    Property* getValueForKey(const std::string& key);
    const Property* getValueForKey(const std::string& key) const;
    void removeValueForKey(const std::string& key) { mPropertyMap.erase(key); }
    // The stored property; an absent key is a programmer error (assertion).
    const Property& operator[](const std::string& key) const;

    size_t size() const { return mPropertyMap.size(); }
    bool empty() const { return mPropertyMap.empty(); }
    void clear() { mPropertyMap.clear(); }

    const_iterator begin() const { return mPropertyMap.begin(); }
    const_iterator end() const { return mPropertyMap.end(); }
    iterator begin() { return mPropertyMap.begin(); }
    iterator end() { return mPropertyMap.end(); }

    bool operator==(const PropertyList& o) const { return mPropertyMap == o.mPropertyMap; }
    bool operator!=(const PropertyList& o) const { return !(*this == o); }

    PropertyMap mPropertyMap;
};

} // namespace Orvel
