// One running copy of the game per user: the first copy listens on a Unix socket in the user's
// runtime folder (XDG_RUNTIME_DIR, only the user can reach it); a copy started while one runs hands
// its link (or an empty line) to the running one and ends, so two copies never share the player's
// data. Connections from another user are refused. Without a runtime folder every copy runs alone.
#pragma once

#include <chrono>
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
    // The links handed over since the last call (empty lines are left out). Never waits: it reads
    // only what has already arrived, at most kMaxBytesPerCall bytes a call; a copy that sends its
    // line slowly is read over several frames and dropped after kConnectionTimeout.
    std::vector<std::string> takeLinks();

    static constexpr size_t kMaxBytesPerCall = 16384;
    static constexpr size_t kMaxOpenConnections = 8;
    static constexpr std::chrono::milliseconds kConnectionTimeout{2000};

private:
    // A copy's connection whose line has not all arrived yet.
    struct Connection
    {
        int socket = -1;
        std::string received;
        std::chrono::steady_clock::time_point deadline;
    };

    bool _handOver(const std::string& link);
    bool _listen();
    void _acceptWaiting();
    // Reads what has arrived; true when the connection is finished with (a line, an end, a fault).
    bool _readSome(Connection& connection, size_t& budget, std::vector<std::string>& links);

    std::string mPath;
    int mListener = -1;
    std::vector<Connection> mOpen;
};

} // namespace Dadez
