// The user's own data folder on this machine: $XDG_DATA_HOME/dadez, else ~/.local/share/dadez.
#pragma once

#include <string>

namespace Dadez
{

// The folder's path (not created).
std::string userDataFolder();
// The folder's path, created with its parents when missing; empty (logged) when it cannot be made.
std::string ensureUserDataFolder();

} // namespace Dadez
