/*
 * Answers questions about the machine from uname, /proc, a helper program and fixed tables. The
 * memory methods come in pairs: one reads the /proc file, the other works on the text alone and so
 * needs no real machine state. Failures show as empty texts, zeros or an empty optional.
 */
#include "DeviceHelpers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

extern char** environ;

namespace Dadez
{

namespace
{

std::string readWholeFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first line a program writes, run without a shell; empty when it cannot run.
std::string firstLineOf(const char* program, const char* argument)
{
    // O_CLOEXEC closes the child's copies of both ends when the program starts. The duplicate made
    // on its standard output does not inherit the flag, so that one stays open.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::string name = program;
    std::string value = argument;
    char* arguments[] = {name.data(), value.data(), nullptr};
    pid_t child = 0;
    const bool started = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ) == 0;
    // The parent's write end must be closed before reading, or the read would never see the end of
    // the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[512];
    // The limit is tested before each read of up to 512 bytes, so output can reach 4095 + 512 =
    // 4607 bytes. When the program did not start, nothing is read.
    for (ssize_t count; started && output.size() < 4096 && (count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<size_t>(count));
    ::close(pipeEnds[0]);
    // The read end is already closed, so a program with more to write fails on the broken pipe
    // instead of blocking on a full one while it is waited for. The wait also keeps the child from
    // staying a zombie.
    if (started)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Output of a program that failed or was killed is dropped, even if it wrote a line.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::string();
    }
    const size_t end = output.find('\n');
    return end == std::string::npos ? output : output.substr(0, end);
}

} // namespace

ScreenSizeMM DeviceHelpers::screenDimensionsInMMPortrait(bool tablet)
{
    return tablet ? ScreenSizeMM{147.8f, 197.1f} : ScreenSizeMM{50.8f, 76.2f};
}

std::string DeviceHelpers::platform()
{
    utsname names{};
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::optional<std::string> DeviceHelpers::platformString(const std::string& machine)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4G"},     {"iPhone3,2", "iPhone 4G"},     {"iPod1,1", "iPod touch 1G"},
        {"iPod2,1", "iPod touch 2G"},   {"iPod3,1", "iPod touch 3G"},   {"iPod4,1", "iPod touch 4G"},
        {"iPad1,1", "iPad 1G"},         {"iPad2,1", "iPad 2G"},         {"iPad2,2", "iPad 2G"},
        {"iPad2,3", "iPad 2G"},         {"iPad2,5", "iPad Mini 1G"},    {"iPad2,6", "iPad Mini 1G"},
        {"iPad2,7", "iPad Mini 1G"},    {"iPad3,1", "iPad 3G"},         {"iPad3,2", "iPad 3G"},
        {"iPad3,3", "iPad 3G"},         {"i386", "Simulator"},          {"x86_64", "Simulator"},
    };
    for (const auto& [name, device] : kNames)
        if (machine == name)
            return std::string(device);
    return std::nullopt;
}

std::uint64_t DeviceHelpers::availableMemoryOfMeminfo(const std::string& meminfo)
{
    std::istringstream lines(meminfo);
    std::string name;
    while (lines >> name)
    {
        if (name == "MemAvailable:")
        {
            // The figure is in units of 1024 bytes: "MemAvailable: 2048 kB" gives 2097152.
            std::uint64_t kilobytes = 0;
            return (lines >> kilobytes) ? kilobytes * 1024u : 0u;
        }
        lines.ignore(1 << 16, '\n');
    }
    return 0;
}

std::uint64_t DeviceHelpers::residentBytesOfStatm(const std::string& statm, std::uint64_t pageSize)
{
    std::istringstream fields(statm);
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    // The first field is read only to get past it. "5000 1200" with pages of 4096 bytes gives 1200
    // * 4096 = 4915200.
    return (fields >> size >> resident) ? resident * pageSize : 0u;
}

std::uint64_t DeviceHelpers::freeMemoryBytes()
{
    return availableMemoryOfMeminfo(readWholeFile("/proc/meminfo"));
}

std::uint64_t DeviceHelpers::residentMemoryBytes()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return residentBytesOfStatm(readWholeFile("/proc/self/statm"), pageSize > 0 ? std::uint64_t(pageSize) : 4096u);
}

std::string DeviceHelpers::picturesFolder()
{
    const std::string answered = firstLineOf("xdg-user-dir", "PICTURES");
    // Only an absolute path is accepted; any other answer falls back to the folder under HOME.
    if (!answered.empty() && answered.front() == '/')
        return answered;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/Pictures";
}

} // namespace Dadez
