/*
 * Defines the shared size, 320 by 480 at start, that screenUnitsOf multiplies fractions by.
 */
#include "ScreenManagement/ScreenCoord.h"

namespace Orvel {

Vector2 ScreenCoord::sScreenSize(320.0f, 480.0f);

} // namespace Orvel
