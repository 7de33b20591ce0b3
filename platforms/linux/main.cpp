// The game's entry point on Linux.
#include "Audio/StandInAudioSystem.h"
#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Host.h"
#include "OrvelGameApp.h"
#include "SingleInstance.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // A link the desktop opens the game with, and whether this is a windowed run (headless runs and
    // help requests are scripted: they never hand over to a running copy).
    std::string link;
    bool windowed = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], Dadez::kLinkScheme, std::strlen(Dadez::kLinkScheme)) == 0)
            link = argv[i];
        else if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--help") == 0
                 || std::strcmp(argv[i], "-h") == 0)
            windowed = false;
    }
    Dadez::SingleInstance instance(windowed ? Dadez::SingleInstance::defaultPath() : std::string());
    if (instance.handOverOrListen(link))
    {
        std::fprintf(stderr, "Dadez is already running; %s\n", link.empty() ? "it was asked to continue" : "the link went to it");
        return 0;
    }
    Dadez::StandInAudioSystem::registerWithEngine();
    Dadez::mountContentTree(Dadez::contentFolderBesideExecutable());
    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    app.setStartLink(link);
    app.setSingleInstance(&instance);
    // The chosen log minimum stays until the process has ended: receivers of static lifetime (the
    // notification service) unregister, and log, after main returns.
    return Dadez::runHostMain(argc, argv, app, Dadez::HostLogMinimum::KeepForTheProcess);
}
