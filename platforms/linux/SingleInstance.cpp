/*
 * A starting copy first tries to connect to the socket path and send its link; if that fails, it
 * replaces the socket file and listens there itself. From then on takeLinks() accepts waiting
 * connections into mOpen and reads each until its line ends, the connection ends or its deadline
 * passes. The accepted sockets and the listener do not block, so this can run between frames. An
 * mListener of -1 means this copy does not listen: takeLinks() then returns nothing.
 */
#include "SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";

bool addressOf(const std::string& path, sockaddr_un& address)
{
    // The path must fit with its closing null: sun_path has 108 bytes on Linux, so 107 characters
    // pass and 108 do not.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel recorded these credentials when the peer connected, so they do not depend on anything
// it sends. If they cannot be read, the peer counts as another user.
bool peerIsThisUser(int connection)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

} // namespace

std::string SingleInstance::defaultPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/" + kSocketName;
}

SingleInstance::SingleInstance(std::string path)
    : mPath(std::move(path))
{
}

SingleInstance::~SingleInstance()
{
    for (Connection& connection : mOpen)
        ::close(connection.socket);
    // Only the listening copy removes the socket file; one that handed its link over must leave
    // the running copy's file in place.
    if (mListener >= 0)
    {
        ::close(mListener);
        ::unlink(mPath.c_str());
    }
}

bool SingleInstance::handOverOrListen(const std::string& link)
{
    if (mPath.empty())
        return false;
    if (_handOver(link))
        return true;
    _listen();
    return false;
}

bool SingleInstance::_handOver(const std::string& link)
{
    sockaddr_un address;
    // A link of 4095 bytes still goes: with its newline it makes 4096.
    if (!addressOf(mPath, address) || link.size() >= kMaxMessageBytes)
        return false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    bool handed = false;
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        const std::string message = link + "\n";
        // Without MSG_NOSIGNAL, a peer that has closed would end this process with SIGPIPE. The
        // kernel holds the bytes, so this side can close before the running copy reads them.
        handed = ::send(connection, message.data(), message.size(), MSG_NOSIGNAL)
            == static_cast<ssize_t>(message.size());
    }
    ::close(connection);
    return handed;
}

bool SingleInstance::_listen()
{
    sockaddr_un address;
    if (!addressOf(mPath, address))
        return false;
    // Nothing answered: a socket file left there belongs to a copy that has ended.
    ::unlink(mPath.c_str());
    mListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind() creates the socket file, and the mask leaves it open to its owner only. The mask
    // belongs to the whole process, so it is put back at once.
    const mode_t previousMask = ::umask(0077);
    const bool bound = mListener >= 0 && ::bind(mListener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(mListener, 8) != 0)
    {
        Logger::printf(kTag, Logger::LS_WARN, "cannot listen for links at %s: %s\n", mPath.c_str(), std::strerror(errno));
        if (mListener >= 0)
            ::close(mListener);
        mListener = -1;
        return false;
    }
    return true;
}

void SingleInstance::_acceptWaiting()
{
    // Further connections wait in the listen queue until an open one is finished.
    while (mOpen.size() < kMaxOpenConnections)
    {
        // Accepted sockets do not inherit these flags from the listener on Linux.
        const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            return;
        if (!peerIsThisUser(socket))
        {
            Logger::printf(kTag, Logger::LS_ERROR, "link from another user refused\n");
            ::close(socket);
            continue;
        }
        mOpen.push_back(Connection{socket, std::string(), std::chrono::steady_clock::now() + kConnectionTimeout});
    }
}

// The budget is shared by the connections read in one takeLinks() call, and each read lowers it.
bool SingleInstance::_readSome(Connection& connection, size_t& budget, std::vector<std::string>& links)
{
    char buffer[512];
    while (budget > 0)
    {
        const ssize_t count = ::recv(connection.socket, buffer, std::min(sizeof(buffer), budget), MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (count <= 0)
            return true; // ended (or failed) before its line was whole
        budget -= static_cast<size_t>(count);
        connection.received.append(buffer, static_cast<size_t>(count));
        const size_t end = connection.received.find('\n');
        if (end != std::string::npos)
        {
            // One connection carries one link: bytes after the first newline are dropped.
            connection.received.resize(end);
            if (!connection.received.empty())
                links.push_back(std::move(connection.received));
            return true;
        }
        // Checked after the search for a newline, so eight reads of 512 bytes without one reach
        // 4096 and are refused.
        if (connection.received.size() >= kMaxMessageBytes)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "handed-over link longer than %zu bytes refused\n", kMaxMessageBytes);
            return true;
        }
    }
    // The budget is spent: what was received stays with the connection, and the next call reads
    // on.
    return false;
}

std::vector<std::string> SingleInstance::takeLinks()
{
    std::vector<std::string> links;
    if (mListener < 0)
        return links;
    _acceptWaiting();
    size_t budget = kMaxBytesPerCall;
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < mOpen.size();)
    {
        bool finished = _readSome(mOpen[i], budget, links);
        // Tested after reading, so a line that is complete by now is kept even when its deadline
        // has passed.
        if (!finished && now >= mOpen[i].deadline)
        {
            Logger::printf(kTag, Logger::LS_WARN, "a copy's link did not arrive in time; dropped\n");
            finished = true;
        }
        if (!finished)
        {
            ++i;
            continue;
        }
        ::close(mOpen[i].socket);
        // The next connection moves into place i, so i does not advance here.
        mOpen.erase(mOpen.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return links;
}

} // namespace Dadez
