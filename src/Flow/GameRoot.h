// The game root as the screens see it: the engine's game plus the few operations the game's root adds
// (the player database reset, the movie questions), and the one live root. The root itself
// (App/DadezGame) sits above every screen; screens reach it only through this interface.
#pragma once

#include "OrvelGame.h"

namespace Dadez
{

class GameRoot : public Orvel::OrvelGame
{
public:
    // The live root: null before the platform shell makes it and after it is gone.
    static GameRoot* getInstance();

    // The engine's reset (fresh copy of the seed database, opened), then cloud sync off.
    virtual int resetUserDatabase(int databaseKey) = 0;
    virtual bool isVideoPlaying() = 0;
    virtual void resumeMovieImmediate() = 0;

protected:
    static GameRoot* mInstance;
};

} // namespace Dadez
