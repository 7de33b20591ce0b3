// Reads the input as a property list; what reads is written and read again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "plist/PropertyList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Services::PlistValue value;
    std::string error;
    if (!Services::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size), value, error))
        return 0;
    const std::string written = Services::writePropertyList(value);
    Services::PlistValue again;
    if (!Services::readPropertyList(written, again, error))
        std::abort();
    if (Services::writePropertyList(again) != written)
        std::abort();
    return 0;
}
