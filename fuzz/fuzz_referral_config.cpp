// Reads the input as the referral store's configuration answer (and as an analytics link): what is
// accepted reaches the page as one string literal inside "JSON.parse(...)", with every quote escaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "referral/source/QLNReferralStoreRequestParser.h"

namespace
{
// "JSON.parse(\"" + a literal whose quotes are all escaped + "\")".
bool isOneLiteralCall(const std::string& text)
{
    const std::string head = "JSON.parse(\"";
    if (text.rfind(head, 0) != 0 || text.size() < head.size() + 2 || text.compare(text.size() - 2, 2, "\")") != 0)
        return false;
    for (size_t index = head.size(); index < text.size() - 2; ++index)
    {
        const unsigned char c = static_cast<unsigned char>(text[index]);
        if (c == '\\')
            ++index;
        else if (c == '"' || c == '<' || c < 0x20)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const auto argument = Services::QLNReferralStoreRequestParser::configScriptArgument(input, reason);
    if (argument && !isOneLiteralCall(*argument))
        std::abort();
    if (!argument && reason.empty())
        std::abort();
    for (const auto& [key, value] : Services::QLNReferralStoreRequestParser::analyticsDataDict(input))
        if (value.find('"') != std::string::npos || value.find('<') != std::string::npos)
            std::abort();
    return 0;
}
