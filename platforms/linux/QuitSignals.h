// Turns SIGINT and SIGTERM into a quit request that the frame loop checks once per frame, so the
// program always leaves through its normal shutdown.
#pragma once

namespace Dadez
{

class QuitSignals
{
public:
    // Installs the handlers; the previous ones come back on destruction. One instance at a time.
    QuitSignals();
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool quitRequested() const;
    // The signal that asked to quit, or 0.
    int signalNumber() const;
};

} // namespace Dadez
