/*
 * Holds the screen, design and physical sizes together with the scale factors that
 * setScreenMeasures derives from them.
 */
#include "Math/ScreenCoord.h"

namespace Orvel
{

Vector2 ScreenCoord::sScreenSize(320.0f, 480.0f);
Vector2 ScreenCoord::sDesignRes(320.0f, 480.0f);
Vector2 ScreenCoord::sResConvert(1.0f, 1.0f);
Vector2 ScreenCoord::sRealScreenSize(0.0f, 0.0f);
Vector2 ScreenCoord::sRealScreenConvert(0.0f, 0.0f);

void ScreenCoord::setScreenMeasures(const Vector2& screenSize, const Vector2& realSizeMillimetres)
{
    sScreenSize = screenSize;
    // A 640 wide screen over a design width of 320 gives 2; a design size that is not positive
    // gives 0 instead of a division by zero.
    sResConvert = Vector2(sDesignRes.x > 0.0f ? screenSize.x / sDesignRes.x : 0.0f,
                          sDesignRes.y > 0.0f ? screenSize.y / sDesignRes.y : 0.0f);
    sRealScreenSize = realSizeMillimetres;
    sRealScreenConvert = Vector2(realSizeMillimetres.x > 0.0f ? screenSize.x / realSizeMillimetres.x : 0.0f,
                                 realSizeMillimetres.y > 0.0f ? screenSize.y / realSizeMillimetres.y : 0.0f);
}

} // namespace Orvel
