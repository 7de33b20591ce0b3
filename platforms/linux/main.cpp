// The game's entry point on Linux.
#include "Host.h"

int main(int argc, char** argv)
{
    return Dadez::runHostMain(argc, argv);
}
