#pragma once
// A binary property list whose root is an array of dictionaries, written straight from maps of
// values (no value tree is built for it), and the exact size such a document takes, so that a caller
// bounded in bytes encodes only what fits, once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plist/PropertyList.h"

namespace Services
{
using PlistMap = std::map<std::string, PlistValue>;

// The index of the oldest map from which the newest maps, up to the last, make a document of at
// most maxBytes (maps.size() when not even the last fits).
size_t firstMapsThatFit(const std::vector<const PlistMap*>& maps, uint64_t maxBytes);

// The document of the maps, in their order: the same bytes writeBinaryPropertyList gives for an
// array of dictionaries holding the maps' entries in key order.
std::string writeBinaryArrayOfMaps(const std::vector<const PlistMap*>& maps);
} // namespace Services
