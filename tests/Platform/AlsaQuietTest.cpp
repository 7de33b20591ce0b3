// Without a sound device the ALSA library prints its own error lines on standard error; once the game
// has quieted it, opening a device that is not there prints nothing. The library is looked up at run
// time as the game does (the test is skipped on a machine without it).
#include "Audio/AlsaQuiet.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);
using PcmOpen = int (*)(void**, const char*, int, int);
using PcmClose = int (*)(void*);

constexpr int kPlayback = 0;

// What the calls write to standard error while the function runs (the descriptor itself is
// redirected, as the library writes there with its own stdio).
template <typename Run>
std::string standardErrorOf(Run run)
{
    char path[] = "/tmp/dadez_alsa_quiet_XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return "cannot capture standard error";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

TEST(AlsaQuiet, OpeningAMissingDeviceAfterQuietingPrintsNoAlsaLine)
{
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        GTEST_SKIP() << "no ALSA library on this machine";
    auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    auto pcmOpen = reinterpret_cast<PcmOpen>(dlsym(library, "snd_pcm_open"));
    auto closePcm = reinterpret_cast<PcmClose>(dlsym(library, "snd_pcm_close"));
    ASSERT_NE(setHandler, nullptr);
    ASSERT_NE(pcmOpen, nullptr);
    ASSERT_NE(closePcm, nullptr);
    auto openMissing = [&]
    {
        void* pcm = nullptr;
        if (pcmOpen(&pcm, "hw:99", kPlayback, 0) == 0 && pcm != nullptr)
            closePcm(pcm);
    };

    // The library's own handler first: the capture sees its lines.
    setHandler(nullptr);
    const std::string loud = standardErrorOf(openMissing);
    EXPECT_NE(loud.find("ALSA lib"), std::string::npos) << "the library printed nothing to quiet: " << loud;

    Dadez::quietAlsaLibraryMessages();
    const std::string quiet = standardErrorOf(openMissing);
    EXPECT_EQ(quiet.find("ALSA lib"), std::string::npos) << quiet;
    dlclose(library);
}

} // namespace
