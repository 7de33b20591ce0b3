#pragma once

// Creates level objects by the type name a level file gives them ("spout", "door", ...). Every
// object kind has one row in the table of ObjectRegistry.cpp.

#include <memory>
#include <string>
#include <vector>

#include "Math/Vector2.h"

#include "Objects/InteractiveObject.h"

namespace Dadez
{

// A new object of the named kind (names compared without regard to case), or null for a name no
// kind has. The angle is in radians.
std::unique_ptr<InteractiveObject> createInteractiveObject(const std::string& typeName, const Orvel::Vector2& position,
                                                           float angle, const Orvel::Vector2& scale);

// Whether a kind of that name exists.
bool isInteractiveObjectType(const std::string& typeName);

// Every registered type name, in table order.
std::vector<std::string> interactiveObjectTypeNames();

} // namespace Dadez
