// What the game does when a screen's layout file cannot be read: the failure is named in the log,
// the player sees a notice, and the screen falls back wherever it stands in the stack: it goes, with
// any screen pushed above it, back to the screen beneath it, or, when it was the bottom screen, the
// plain layout-error screen takes its place. The window never stays
// blank on a screen without widgets.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Orvel
{
class WidgetManager;
}

namespace Dadez
{

class LayoutFailureGuard
{
public:
    // Frames a failure waits for its screen to reach the stack (a screen loading on the loading
    // thread is stacked after its load).
    static constexpr int kFramesToFindTheScreen = 600;
    // The engine's screen-loader key of the error screen, before the game's factory (50).
    static constexpr unsigned int kLoaderKey = 45;

    static LayoutFailureGuard& instance();

    // Hooks the layout loads and registers the error screen; uninstall undoes both.
    void install();
    void uninstall();
    bool isInstalled() const { return mInstalled; }

    // Records a failed load; any thread.
    void layoutFailed(const std::string& path, Orvel::WidgetManager* manager, int32_t status);
    // On the main thread after the screen manager's update: each failed screen on the stack falls back.
    void serviceOnMainThread();

private:
    struct Failure
    {
        std::string path;
        Orvel::WidgetManager* manager = nullptr;
        int32_t status = 0;
        int framesWaited = 0;
    };

    void _fallBack(const Failure& failure, int stackIndex);
    void _buildErrorScreen(void* parameters);

    std::mutex mMutex;
    std::vector<Failure> mPending;
    bool mInstalled = false;
};

} // namespace Dadez
