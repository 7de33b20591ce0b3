// The host's own command-line options.
#pragma once

#include <string>
#include <vector>

namespace Dadez
{

struct HostOptions
{
    bool showHelp = false;
    // Draw into an offscreen EGL pbuffer even when a display exists.
    bool headless = false;
    // Pace headless frames at 60 Hz as in a window (headless runs otherwise go as fast as they can).
    bool pace = false;
    // Keep the engine logger at its lowest minimum instead of FATAL.
    bool verbose = false;
    // Open the developer tools (debug menu, overlay, developer main menu, test screens, editor) in a
    // build that is not a debug build.
    bool developer = false;
    // Quit after this many frames; 0 runs until the window closes or a signal arrives.
    int frames = 0;
    // Lose the graphics context and make it again just before this frame (1 is the first); 0 never.
    int loseContextAtFrame = 0;
    // Where to write the last frame as PNG; empty for none.
    std::string screenshotPath;
    // Size of the view in points (the game is designed for 320 x 480) and pixels per point.
    int viewWidth = 320;
    int viewHeight = 480;
    int scale = 1;
    // The window's (or the headless surface's) size in pixels; 0 for the view's size (in a window,
    // the size it was last closed at). The view keeps its aspect inside it, with bars.
    int windowWidth = 0;
    int windowHeight = 0;
    // A link into the game ("dadez://..."), given by the desktop when the player opened one.
    std::string link;
};

// The scheme of links into the game; an argument that starts with it is the link to open.
extern const char* const kLinkScheme;

struct HostOptionsParse
{
    HostOptions options;
    // Empty when the arguments are valid; otherwise what is wrong with them.
    std::string error;

    bool ok() const { return error.empty(); }
};

// Reads the arguments after the program name. Options take their value as the next argument or
// after "=" ("--frames 3" or "--frames=3").
HostOptionsParse parseHostOptions(const std::vector<std::string>& arguments);
HostOptionsParse parseHostOptions(int argc, const char* const* argv);

// The --help text.
std::string hostUsage(const std::string& programName);

} // namespace Dadez
