/*
 * Converts the remembered window state to and from JSON. load reads the file and leaves the
 * checking to parse, which starts from the defaults and takes over only values that pass, so a bad
 * entry costs no more than itself. save writes what text() builds, under the same keys that parse
 * looks up.
 */
#include "WindowMemory.h"

#include "HostLog.h"
#include "IO/FileHelper.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Dadez
{

namespace
{

bool _sideInRange(const nlohmann::json& value)
{
    // The type is checked first because get would throw on a text. The value is compared as long
    // long before it is narrowed: 4294967776 would become 480 as a 32-bit int and pass.
    return value.is_number_integer() && value.get<long long>() >= WindowMemory::kSmallestSide
        && value.get<long long>() <= WindowMemory::kLargestSide;
}

} // namespace

WindowMemory WindowMemory::parse(const std::string& text, const std::string& nameForLog)
{
    WindowMemory memory;
    // With false as the last argument a syntax error throws nothing and gives a discarded value.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        hostLog(HostLogLevel::Error, "%s is not a JSON object; the window opens at its default size",
                nameForLog.c_str());
        return memory;
    }
    const auto width = document.find("width");
    const auto height = document.find("height");
    // A size needs both sides; one alone is passed over without a log line.
    if (width != document.end() && height != document.end())
    {
        if (_sideInRange(*width) && _sideInRange(*height))
        {
            memory.width = static_cast<int>(width->get<long long>());
            memory.height = static_cast<int>(height->get<long long>());
        }
        else
            hostLog(HostLogLevel::Error, "%s: the window size is not two whole numbers from %d to %d; ignored",
                    nameForLog.c_str(), kSmallestSide, kLargestSide);
    }
    // Judged apart from the size, so a bad width does not lose the fullscreen state.
    const auto fullscreen = document.find("fullscreen");
    if (fullscreen != document.end())
    {
        if (fullscreen->is_boolean())
            memory.fullscreen = fullscreen->get<bool>();
        else
            hostLog(HostLogLevel::Error, "%s: \"fullscreen\" is not true or false; ignored", nameForLog.c_str());
    }
    return memory;
}

WindowMemory WindowMemory::load(const std::string& folder)
{
    const std::string path = folder + "/" + kFileName;
    std::ifstream file(path, std::ios::binary);
    // No file is the normal case on a first run, so nothing is logged.
    if (!file)
        return WindowMemory();
    std::stringstream text;
    text << file.rdbuf();
    return parse(text.str(), path);
}

std::string WindowMemory::text() const
{
    nlohmann::json document = nlohmann::json::object();
    // Without a size the keys are left out; a written 0 would be below kSmallestSide and logged as
    // an error on the next load.
    if (hasSize())
    {
        document["width"] = width;
        document["height"] = height;
    }
    document["fullscreen"] = fullscreen;
    return document.dump() + "\n";
}

bool WindowMemory::save(const std::string& folder) const
{
    // An empty folder would make the path "/window.json", at the root of the file system.
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + kFileName;
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path, text(), &why))
    {
        hostLog(HostLogLevel::Error, "cannot write %s (%s); the window's size is not remembered", path.c_str(),
                why.c_str());
        return false;
    }
    return true;
}

} // namespace Dadez
