// What the player sees while a screen loads on the loading thread: the title character's animated
// loading pose over the last drawn frame. The screen manager builds it through the factory on the
// first loading-overlay request (id 508), updates and draws it on its own overlay paths and deletes
// it when the last request is released.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_LoadingOverlay : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_LoadingOverlay.xml";
    static constexpr int kPlaceholderWidgetId = 100;
    static constexpr int kAnimationWidgetId = 101;

    Screen_LoadingOverlay();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;

    void _finishedLoadingWidgets(void* result);

private:
    void _buildUI();
};

} // namespace Dadez
