// The settings backdrop (535): the shared background under the settings, reset and credits pages. The
// settings navigation keeps it on the stack while the player moves between those pages. Its widgets
// are drawn in three passes: layer 0 as they are, layer 1 multiplied over what lies below (shadows),
// layer 2 and above with premultiplied alpha.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_SettingsBackground : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_SettingsBackground.xml";

    Screen_SettingsBackground();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
};

} // namespace Dadez
