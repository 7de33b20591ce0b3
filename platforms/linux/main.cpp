// The game's entry point on Linux.
#include "Audio/StandInAudioSystem.h"
#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Host.h"
#include "OrvelGameApp.h"

int main(int argc, char** argv)
{
    Dadez::StandInAudioSystem::registerWithEngine();
    Dadez::mountContentTree(Dadez::contentFolderBesideExecutable());
    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    return Dadez::runHostMain(argc, argv, app);
}
