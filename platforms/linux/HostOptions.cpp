/*
 * Turns the command line into a HostOptions value in one pass from left to right, starting from
 * the defaults in the struct. An argument is either a link or an option, and an option's value is
 * found before its name is looked up. The first mistake ends the pass through _failure, and the
 * limit that joins two options is checked after the loop. Nothing is printed here: the caller gets
 * the error text in the result, and the help text from hostUsage.
 */
#include "HostOptions.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace Dadez
{

namespace
{

constexpr int kMaxViewSide = 8192;
constexpr int kMaxScale = 4;

std::optional<int> _parsePositive(std::string_view text, int maximum)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, status] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is not a digit, so "12px" leaves stop short of
    // end. A number too big for int sets status, and "-5" parses but falls below 1. A leading
    // space or plus sign is an error too.
    if (text.empty() || status != std::errc() || stop != end || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

// Splits at the first 'x': "320x480" gives 320 and 480, while "320x480x2" fails because "480x2" is
// no whole number. The outputs are written only when both sides are good, so a failure leaves them
// as they were.
bool _parseSize(std::string_view text, int* width, int* height)
{
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos)
        return false;
    auto w = _parsePositive(text.substr(0, cross), kMaxViewSide);
    auto h = _parsePositive(text.substr(cross + 1), kMaxViewSide);
    if (!w || !h)
        return false;
    *width = *w;
    *height = *h;
    return true;
}

// The result carries default options beside the error, so whatever was read before the mistake is
// dropped.
HostOptionsParse _failure(std::string error)
{
    HostOptionsParse result;
    result.error = std::move(error);
    return result;
}

} // namespace

const char* const kLinkScheme = "dadez://";

HostOptionsParse parseHostOptions(const std::vector<std::string>& arguments)
{
    HostOptionsParse result;
    HostOptions& options = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        // Links are taken out first, since they may hold '=' and match no option name. When
        // several are given, the last one stays.
        if (arguments[i].rfind(kLinkScheme, 0) == 0)
        {
            options.link = arguments[i];
            continue;
        }
        std::string name = arguments[i];
        std::optional<std::string> value;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            // "--frames=3" becomes the name "--frames" and the value "3". "--frames=" yields an
            // empty value that still counts as given, so the next argument is not taken for it.
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // An option whose branch below reads *value must be listed here, because this is what
        // guarantees that value is set by then.
        const bool takesValue = name == "--frames" || name == "--screenshot" || name == "--size" || name == "--scale"
            || name == "--lose-context" || name == "--window";
        if (takesValue && !value)
        {
            if (i + 1 >= arguments.size())
                return _failure(name + " needs a value");
            // The next argument is used whatever it looks like: after "--screenshot", even
            // "--pace" becomes the file name.
            value = arguments[++i];
        }
        if (!takesValue && value)
            return _failure(name + " takes no value");

        if (name == "--help" || name == "-h")
        {
            options.showHelp = true;
        }
        else if (name == "--headless")
        {
            options.headless = true;
        }
        else if (name == "--pace")
        {
            options.pace = true;
        }
        else if (name == "--verbose")
        {
            options.verbose = true;
        }
        else if (name == "--developer")
        {
            options.developer = true;
        }
        else if (name == "--frames")
        {
            auto frames = _parsePositive(*value, 1'000'000'000);
            if (!frames)
                return _failure("--frames needs a whole number of at least 1, not '" + *value + "'");
            options.frames = *frames;
        }
        else if (name == "--lose-context")
        {
            auto frame = _parsePositive(*value, 1'000'000'000);
            if (!frame)
                return _failure("--lose-context needs a frame number of at least 1, not '" + *value + "'");
            options.loseContextAtFrame = *frame;
        }
        else if (name == "--screenshot")
        {
            if (value->empty())
                return _failure("--screenshot needs a file name");
            options.screenshotPath = *value;
        }
        else if (name == "--size")
        {
            if (!_parseSize(*value, &options.viewWidth, &options.viewHeight))
                return _failure("--size needs WIDTHxHEIGHT in points, each 1 to 8192, not '" + *value + "'");
        }
        else if (name == "--window")
        {
            if (!_parseSize(*value, &options.windowWidth, &options.windowHeight))
                return _failure("--window needs WIDTHxHEIGHT in pixels, each 1 to 8192, not '" + *value + "'");
        }
        else if (name == "--scale")
        {
            auto scale = _parsePositive(*value, kMaxScale);
            if (!scale)
                return _failure("--scale needs 1, 2, 3 or 4, not '" + *value + "'");
            options.scale = *scale;
        }
        else
        {
            return _failure("unknown option '" + arguments[i] + "'");
        }
    }
    // Checked after the loop because --size and --scale may come in either order. A side of 4096
    // at scale 2 gives 8192 and passes; 4097 gives 8194 and fails.
    if (static_cast<long>(options.viewWidth) * options.scale > kMaxViewSide
        || static_cast<long>(options.viewHeight) * options.scale > kMaxViewSide)
        return _failure("--size times --scale exceeds 8192 pixels");
    return result;
}

HostOptionsParse parseHostOptions(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parseHostOptions(arguments);
}

// The ranges and defaults in this text are written out by hand, so a change to kMaxScale or to the
// defaults in HostOptions needs one here too.
std::string hostUsage(const std::string& programName)
{
    return "Usage: " + programName
        + " [options]\n"
          "\n"
          "Options:\n"
          "  --help             show this text and quit\n"
          "  --headless         draw offscreen (EGL pbuffer) even when a display exists\n"
          "  --pace             headless too, keep to 60 frames a second as in a window\n"
          "  --frames N         quit after N frames\n"
          "  --screenshot FILE  write the last frame to FILE as PNG\n"
          "  --lose-context N   lose the graphics context before frame N and make it again\n"
          "  --size WxH         view size in points (default 320x480)\n"
          "  --scale N          pixels per point, 1 to 4 (default 1)\n"
          "  --window WxH       window (or headless surface) size in pixels; the view keeps its\n"
          "                     aspect inside it, with bars (default: the view's size, or the size\n"
          "                     the window had when the game was last closed)\n"
          "  --verbose          log everything the engine logs (default: warnings and errors)\n"
          "  --developer        open the developer tools (always open in a debug build)\n"
          "\n"
          "Without a display (no DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=offscreen) the program\n"
          "runs headless. Escape is the back key (on the main menu it asks to quit); F11 or Alt+Enter\n"
          "toggle fullscreen; Space or P pause, R restarts a level, Enter answers a dialogue; closing the\n"
          "window, Ctrl+C or SIGTERM quit.\n";
}

} // namespace Dadez
