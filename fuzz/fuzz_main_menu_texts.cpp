// The main menu's texts from outside: a countdown format (text tables, downloaded ones too) filled
// with its one number, and a stored daily-visit text read against today's date.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string filled = Dadez::MainMenuRules::formatWithOneInteger(text, -2147483647 - 1);
    volatile size_t length = filled.size();
    (void)length;
    const size_t cut = text.find('|');
    const std::string stored = text.substr(0, cut);
    const std::string today = cut == std::string::npos ? std::string("01/01/14") : text.substr(cut + 1);
    for (int count : {0, 2, 3})
    {
        const auto decision = Dadez::MainMenuRules::decideDailyVisit(count, stored, today.substr(0, 8),
                                                                     today.size() > 9 ? today.substr(9) : "001");
        volatile size_t stored_size = decision.stored.size();
        (void)stored_size;
    }
    return 0;
}
