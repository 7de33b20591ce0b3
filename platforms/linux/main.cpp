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
    // The chosen log minimum stays until the process has ended: receivers of static lifetime (the
    // notification service) unregister, and log, after main returns.
    return Dadez::runHostMain(argc, argv, app, Dadez::HostLogMinimum::KeepForTheProcess);
}
