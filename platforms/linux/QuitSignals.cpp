/*
 * Catches SIGINT and SIGTERM by storing the signal's number in a file-wide variable, which the
 * object's methods read. The saved previous handlers are file-wide too, so a second live object
 * would overwrite them.
 */
#include "QuitSignals.h"

#include <cassert>
#include <csignal>

namespace Dadez
{

namespace
{

volatile std::sig_atomic_t gQuitSignal = 0;
bool gInstalled = false;
struct sigaction gPreviousInterrupt;
struct sigaction gPreviousTerminate;

extern "C" void _onQuitSignal(int signalNumber)
{
    gQuitSignal = signalNumber;
}

} // namespace

QuitSignals::QuitSignals()
{
    assert(!gInstalled && "only one QuitSignals at a time");
    gInstalled = true;
    // Cleared before the handlers go in, so a signal that arrives right after installation is not
    // erased.
    gQuitSignal = 0;
    struct sigaction action
    {
    };
    action.sa_handler = _onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &gPreviousInterrupt);
    sigaction(SIGTERM, &action, &gPreviousTerminate);
}

QuitSignals::~QuitSignals()
{
    sigaction(SIGINT, &gPreviousInterrupt, nullptr);
    sigaction(SIGTERM, &gPreviousTerminate, nullptr);
    gInstalled = false;
}

bool QuitSignals::quitRequested() const
{
    return gQuitSignal != 0;
}

int QuitSignals::signalNumber() const
{
    return gQuitSignal;
}

} // namespace Dadez
