// The pinch measure shared by the raw-finger widgets.
#pragma once

#include "Widgets/Widget.h"

namespace Orvel
{

// How much two fingers spread apart since the last pass: their present distance minus their
// distance at their previous positions (negative when they close in).
inline float pinchChange(const FingerInfo& first, const FingerInfo& second)
{
    return (first.curPos - second.curPos).length() - (first.lastPos - second.lastPos).length();
}

} // namespace Orvel
