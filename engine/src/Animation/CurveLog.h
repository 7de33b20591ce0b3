#pragma once

// Logging helpers shared by the curve and animation sources.
#include "Utilities/Logger.h"

namespace Orvel::CurveLog
{

constexpr const char* kTag = "Orvel";

} // namespace Orvel::CurveLog
