#include "SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
constexpr int kReadWaitMs = 200;

bool addressOf(const std::string& path, sockaddr_un& address)
{
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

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
    if (!addressOf(mPath, address) || link.size() >= kMaxMessageBytes)
        return false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    bool handed = false;
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        const std::string message = link + "\n";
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

std::vector<std::string> SingleInstance::takeLinks()
{
    std::vector<std::string> links;
    if (mListener < 0)
        return links;
    for (int connection; (connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
    {
        if (!peerIsThisUser(connection))
        {
            Logger::printf(kTag, Logger::LS_ERROR, "link from another user refused\n");
            ::close(connection);
            continue;
        }
        std::string message;
        char buffer[512];
        pollfd waiting{connection, POLLIN, 0};
        while (message.size() < kMaxMessageBytes && message.find('\n') == std::string::npos
               && ::poll(&waiting, 1, kReadWaitMs) == 1)
        {
            const ssize_t count = ::read(connection, buffer, sizeof(buffer));
            if (count <= 0)
                break;
            message.append(buffer, static_cast<size_t>(count));
        }
        ::close(connection);
        const size_t end = message.find('\n');
        if (end == std::string::npos)
            continue;
        message.resize(end);
        if (!message.empty())
            links.push_back(std::move(message));
    }
    return links;
}

} // namespace Dadez
