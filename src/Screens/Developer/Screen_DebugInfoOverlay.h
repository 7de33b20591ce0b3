// The frame-rate and memory overlay (507): free memory, the memory the game uses and the frame rate,
// refreshed once a second. The debug menu installs it as the screen manager's debug overlay (updated
// every frame, drawn after every screen of each layer); it can also be stacked like any screen.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Label;
}

namespace Dadez
{

class Screen_DebugInfoOverlay : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_DebugInfoOverlay.xml";
    static constexpr int W_FreeMemory = 1400;
    static constexpr int W_UsedMemory = 1401;
    static constexpr int W_FPS = 1402;
    static constexpr float kRefreshSeconds = 1.0f;

    Screen_DebugInfoOverlay();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    bool messageRx(const Orvel::Message&) override { return false; }
    // Takes the current screen size and loads the layout again (after the graphic settings changed).
    void reloadWidgets();

    Orvel::Widget_Label* freeMemoryLabel() const { return mFreeMemoryLabel; }
    Orvel::Widget_Label* usedMemoryLabel() const { return mUsedMemoryLabel; }
    Orvel::Widget_Label* fpsLabel() const { return mFPSLabel; }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _refreshTexts();

    Orvel::Widget_Label* mFreeMemoryLabel = nullptr;
    Orvel::Widget_Label* mUsedMemoryLabel = nullptr;
    Orvel::Widget_Label* mFPSLabel = nullptr;
    // Seconds since the last refresh; large at first so that the first update refreshes at once.
    float mRefreshTimer = 100.0f;
};

} // namespace Dadez
