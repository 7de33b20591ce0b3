// The play screen of a pack's levels (518): it loads behind the loading overlay (bonus levels load
// at once), shows the level's collectible slot and reports why a level was lost.
#pragma once

#include "Screens/Play/Screen_Game.h"

namespace Dadez
{

class Screen_Game_DadezStory : public Screen_Game
{
public:
    Screen_Game_DadezStory();
    ~Screen_Game_DadezStory() override = default;

    void pause(bool paused) override;
    virtual void _voiceWillPlayCallback(void*) { }

    // The word the failure report gives a lost play.
    std::string failureWord() const;

protected:
    void _finalLoadStep() override;
    void _gameLost() override;
};

} // namespace Dadez
