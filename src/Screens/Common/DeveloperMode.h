// Whether the developer tools may be opened: the debug menu, the frame-rate and memory overlay, the
// developer main menu, the animation and achievement test screens and the level editor's screens.
// On in a debug build; in any other build only when the game was started with --developer. The screen
// factory asks `mayBuild` before it builds a screen, so a release game started normally cannot be
// driven into a developer screen by taps, tap codes or messages.
#pragma once

namespace Dadez
{

class DeveloperMode
{
public:
    static constexpr bool kDebugBuild =
#ifdef NDEBUG
        false;
#else
        true;
#endif

    static bool isOn();
    // Set by the host's --developer option (and by tests, which put the value back).
    static void setOn(bool on);

    // The developer screens' ids: 501, 502, 506, 507, 527 and the editor's 513 to 516.
    static bool isDeveloperScreen(unsigned int screenId);
    // False (logged as refused) for a developer screen while the mode is off; true otherwise.
    static bool mayBuild(unsigned int screenId);

private:
    static bool sOn;
};

} // namespace Dadez
