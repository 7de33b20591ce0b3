// The desktop's stand-in for the phone's share sheet: a share with "capture_screen" reads the game's
// screen as last drawn and saves it as a PNG in the user's pictures folder, then tells the player
// where with the game's one-button dialogue. A share without a picture has nothing to keep and is
// only logged. Runs on the game thread between frames (the frame last drawn is still bound).
#pragma once

#include <functional>
#include <string>

#include "ScreenShot.h"

namespace Dadez
{

class ScreenShare
{
public:
    ScreenShare();

    // Handles a share request; the path of the saved picture, or empty when none was saved.
    std::string share(bool captureScreen);

    // The folder the pictures go to; tests replace it.
    std::function<std::string()> mPicturesFolder;
    // Tells the player where the picture is; tests replace it.
    std::function<void(const std::string& path)> mTellPlayer;

    // The dialogue the game shows: "SCREENSHOT_SAVED" over "SCREENSHOT_SAVED_IN" and the path.
    static void showSavedDialogue(const std::string& path);

private:
    ScreenShot mScreenShot;
};

} // namespace Dadez
