// The game's entry point on Linux.
#include "EmptyGame.h"
#include "Host.h"
#include "OrvelGameApp.h"

int main(int argc, char** argv)
{
    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::EmptyGame>(); });
    return Dadez::runHostMain(argc, argv, app);
}
