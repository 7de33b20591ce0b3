// A test fixture: an empty game on the engine and the Linux root: a home screen that follows the finger and, on a tap,
// changes behind a fade to a screen whose picture is built on the loading thread; a tap or the back key there goes back
// behind a wipe. It shows that screens stack, change, load and take touches on this machine.
#pragma once

#include "DadezGame_Linux.h"

namespace Dadez
{

class EmptyGame : public DadezGame_Linux
{
public:
    enum ScreenId : unsigned int
    {
        SCREEN_HOME = 1,
        SCREEN_PICTURE = 2,
        SCREEN_LOADING_OVERLAY = 508,
    };

    // Registers the screen factory and queues the home screen.
    void initialize() override;
    // Limits dt to 1/15 s and runs the screen manager's frame.
    void update(float dt) override;
    void draw() override;
    void onRelaunch() override { }
    void onActivated() override { }

    // Builds the screens of this game by id; the factory callback of the screen manager.
    void _buildScreen(void* parameters);
};

} // namespace Dadez
