// Links into the game and notification command URIs are outside input: any bytes must be taken or
// refused without a crash, and whatever is taken must keep the promised shape.
#include "LinkHandler.h"
#include "PushNotifications.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string command;
    std::string query;
    if (Dadez::LinkHandler::split(text, command, query))
    {
        if (text.rfind("dadez://", 0) != 0 || text.size() > Dadez::LinkHandler::kMaxLinkLength)
            std::abort();
        for (char c : text)
            if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
                std::abort();
    }
    const std::string address = Dadez::LinkHandler::imageAddressOfQuery(text);
    if (!address.empty() && address.size() >= text.size())
        std::abort();
    if (Dadez::LinkHandler::isPackId(text))
        for (char c : text)
            if (c == '/' || c == '.' || c == '%' || c == ' ')
                std::abort();
    Dadez::LinkHandler::pictureKind(text);
    if (Dadez::PushNotifications::isAcceptableCommand(text) && text.size() > Dadez::PushNotifications::kMaxCommandLength)
        std::abort();
    return 0;
}
