// Feeds arbitrary text to the guards of values that pack and download screens take from text
// tables, downloads and the database: a format is filled only when it holds its one conversion, a
// date format only when it is plain, a layout name only when it stays in the content tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Screens/Common/PackScreensSupport.h"
#include "Utilities/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace Dadez::PackScreens;
    (void)formatFloat(text, 12.5);
    (void)formatInt(text, 12);
    (void)formatDate(text, 1797768000);
    (void)contentLayoutPath(text, "/Dadez/Data/SN_LevelSelect_Sandbox.xml");
    (void)isSafeUrl(text);
    (void)parseFloatText(text);
    return 0;
}
