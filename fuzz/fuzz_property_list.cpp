// Reads the input as a property list, XML or binary; what reads is written and read again to the same
// document, in the form it came in, and in the binary form.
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

namespace
{
// Writing, reading back and writing again gives the same bytes.
void expectStable(const Services::PlistValue& value, std::string (*write)(const Services::PlistValue&))
{
    const std::string written = write(value);
    Services::PlistValue again;
    std::string error;
    if (!Services::readPropertyList(written, again, error))
        std::abort();
    if (write(again) != written)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    Services::PlistValue value;
    std::string error;
    if (!Services::readPropertyList(document, value, error))
        return 0;
    if (!Services::isBinaryPropertyList(document))
        expectStable(value, &Services::writePropertyList);
    expectStable(value, &Services::writeBinaryPropertyList);
    return 0;
}
