// A picture of the game's screen as last drawn: the screen's size in points times the device's
// content scale, each cut to a whole number of pixels, read from the current framebuffer and kept
// the right way up. The sharing sheet would attach it; it is taken between frames, on the main thread.
#pragma once

#include "FrameImage.h"

namespace Dadez
{

class ScreenShot
{
public:
    // Reads the picture now (a current context is needed); the previous one is released.
    const FrameImage& capture();
    const FrameImage& last() const { return mImage; }
    // The picture's size for a screen of the points and the scale.
    static void sizeFor(float widthPoints, float heightPoints, float scale, int& width, int& height);

private:
    FrameImage mImage;
};

} // namespace Dadez
