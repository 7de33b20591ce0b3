/*
 * Works out the screen's size in pixels and reads that much of the framebuffer into the single
 * image it holds, so a later capture replaces what an earlier reference shows.
 */
#include "ScreenShot.h"

#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"

namespace Dadez
{

void ScreenShot::sizeFor(float widthPoints, float heightPoints, float scale, int& width, int& height)
{
    // The cast drops the fraction: 375.5 points at scale 1.5 give 563.25, so 563.
    width = static_cast<int>(widthPoints * scale);
    height = static_cast<int>(heightPoints * scale);
}

const FrameImage& ScreenShot::capture()
{
    int width = 0;
    int height = 0;
    sizeFor(Orvel::ScreenCoord::sScreenSize.x, Orvel::ScreenCoord::sScreenSize.y,
            Orvel::PlatformManager::getInstancePtr()->mContentScale, width, height);
    mImage = FrameImage();
    // Read from the bottom-left; the image keeps its rows top-down.
    mImage = FrameImage::readFramebuffer(0, 0, width, height);
    return mImage;
}

} // namespace Dadez
