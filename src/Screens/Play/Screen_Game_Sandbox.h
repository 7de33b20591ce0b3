// The play screen behind a pack's level list (built for 519, reporting 518): the pack's background
// level runs and takes touches, but there is no goal, no results and no top bar. The level spans
// the view's width at its playing scale, its floor on the view's foot, with its backdrop picture
// above it. It loads on the main thread and pushes the level list over itself.
#pragma once

#include "Screens/Play/Screen_Game.h"

namespace Dadez
{

class Screen_Game_Sandbox : public Screen_Game
{
public:
    Screen_Game_Sandbox();
    ~Screen_Game_Sandbox() override = default;

    void enter() override;
    void loadPropertyList(const Orvel::PropertyList& parameters) override;
    void draw(int layer) override;
    void hideGameUI();

    Orvel::PropertyList mSandboxProperties;

protected:
    void _finalLoadStep() override;

private:
    void _showLevelAcrossView();
};

} // namespace Dadez
