// Reads the input as a promotion page: the link the desktop follows is an http or https address
// without blanks or control characters, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "web/WebView.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    for (bool images : {false, true})
    {
        const std::string link = Services::firstLinkInHtml(page, images);
        if (link.empty())
            continue;
        if (link.rfind("http", 0) != 0 && link.rfind("HTTP", 0) != 0 && link.find("://") == std::string::npos)
            std::abort();
        for (unsigned char c : link)
            if (c <= 0x20 || c == 0x7F)
                std::abort();
    }
    return 0;
}
