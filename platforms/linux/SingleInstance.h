// One running copy of the game per user: the first copy listens on a Unix socket in the user's
// runtime folder (XDG_RUNTIME_DIR, only the user can reach it); a copy started while one runs hands
// its link (or an empty line) to the running one and ends, so two copies never share the player's
// data. Connections from another user are refused. Without a runtime folder every copy runs alone.
#pragma once

#include <string>
#include <vector>

namespace Dadez
{

class SingleInstance
{
public:
    static constexpr const char* kSocketName = "dadez.sock";
    static constexpr size_t kMaxMessageBytes = 4096;

    // "$XDG_RUNTIME_DIR/dadez.sock"; empty when the variable is unset or not an absolute folder.
    static std::string defaultPath();

    explicit SingleInstance(std::string path);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when a running copy took `link` (this copy should end); otherwise this copy listens.
    bool handOverOrListen(const std::string& link);
    bool isListening() const { return mListener >= 0; }
    // The links handed over since the last call (empty lines are left out); never blocks for long.
    std::vector<std::string> takeLinks();

private:
    bool _handOver(const std::string& link);
    bool _listen();

    std::string mPath;
    int mListener = -1;
};

} // namespace Dadez
