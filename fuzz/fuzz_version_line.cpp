// A version text as the game meets it, from any bytes: as the version file that stands beside a
// downloaded content file (XML "<Version number=...>", read to decide whether a newer download makes
// the file obsolete), as an asset's version in the server's catalogue (its leading number compared
// with the installed one, and kept in the catalogue's one-decimal form), and as the layout text the
// credits screen fills with the game's version (at most one "%s" replaced).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "IO/ZipUtilities.h"
#include "Screens/Common/FrontendHelpers.h"
#include "assets/QLAAsset.h"

namespace
{
// Versions a description may ask for: none, the first, a usual one, the largest.
constexpr int kWantedVersions[] = {0, 1, 7, 2147483647};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The version file: a file that is older than the largest version is never kept by a smaller one.
    bool olderThanLast = false;
    for (int wanted : kWantedVersions)
    {
        const bool older = Orvel::ZipUtilities::versionFileIsOlder(data, size, wanted);
        if (olderThanLast && !older)
            std::abort();
        olderThanLast = older;
    }

    // The catalogue's version: the server's newer one is kept in the one-decimal form it is stored in.
    const float server = Services::versionNumber(text);
    const float installed = Services::versionNumber("1.0");
    if (server > installed)
    {
        char stored[64];
        std::snprintf(stored, sizeof stored, "%0.1f", static_cast<double>(server));
        (void)Services::versionNumber(stored);
    }

    // The credits line: every byte either stays, drops a doubled "%", or the one "%s" grows by the version.
    const std::string version = "1.2.3";
    const std::string out = Dadez::Frontend::formatWithOneString(text, version);
    if (out.size() > text.size() + version.size())
        std::abort();
    return 0;
}
