// Command-line arguments are outside input: any bytes, split at NUL into arguments, must parse to
// either valid options or an error message.
#include "HostOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    const Dadez::HostOptionsParse parse = Dadez::parseHostOptions(arguments);
    if (parse.ok())
    {
        const Dadez::HostOptions& o = parse.options;
        const bool sane = o.frames >= 0 && o.viewWidth >= 1 && o.viewHeight >= 1 && o.scale >= 1
            && o.viewWidth * o.scale <= 8192 && o.viewHeight * o.scale <= 8192;
        if (!sane)
            std::abort();
    }
    return 0;
}
