/*
 * Looks up properties by key in mPropertyMap, where getValueForKey returns null for a missing key
 * and operator[] requires the key to be present.
 */
#include "Containers/PropertyList.h"

#include <cassert>

namespace Orvel
{

Property* PropertyList::getValueForKey(const std::string& key)
{
    auto it = mPropertyMap.find(key);
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

const Property* PropertyList::getValueForKey(const std::string& key) const
{
    auto it = mPropertyMap.find(key);
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

const Property& PropertyList::operator[](const std::string& key) const
{
    auto it = mPropertyMap.find(key);
    // Use getValueForKey when the key may be absent.
    assert(mPropertyMap.find(key) != mPropertyMap.end());
    return it->second;
}

} // namespace Orvel
