// The platform's answer to a directory listing request (1004): "count" and the entries "0" to
// count - 1, each a path. The editor's browser and palette read it here; an answer missing any of
// those keys is logged and ignored as a whole rather than taken in part.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Utilities/BroadcastManager.h"

namespace Dadez::DirectoryListing
{

// The entries in index order, or nothing (logged, naming the screen) when a key is missing.
std::optional<std::vector<std::string>> entriesOf(const Orvel::Message& message, const char* receiver);

// The text after the last "/" of an entry.
std::string lastComponent(const std::string& entry);

// Asks the platform for one folder's listing, filtered by extension.
void request(const std::string& folder, const std::string& extension);

} // namespace Dadez::DirectoryListing
