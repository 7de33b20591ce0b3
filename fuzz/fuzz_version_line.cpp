// Fills the input, as a layout or downloaded text, with a version through the front end's
// one-conversion formatter: the result is the text with at most one "%s" replaced, whatever the
// input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "Screens/Common/FrontendHelpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string version = "1.2.3";
    const std::string out = Dadez::Frontend::formatWithOneString(text, version);
    // Every byte either stays, drops a doubled "%", or the one "%s" grows by the version.
    if (out.size() > text.size() + version.size())
        std::abort();
    return 0;
}
