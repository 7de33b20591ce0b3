/*
 * Reads a flat JSON object into two maps, one of texts and one of truth values, and answers
 * lookups from them. load deals with the folder, the file and its size, and parse sorts the
 * entries by kind. A missing file still counts as readable, while one that is too large or
 * malformed clears mReadable, so a caller can tell "nothing set" from "could not be read".
 */
#include "ServicesSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Utilities/Logger.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "Orvel";
// 1048576 bytes; a file of exactly this size is still read.
constexpr size_t kMaxFileBytes = 1 << 20;
} // namespace

ServicesSettings ServicesSettings::load(const std::string& folder)
{
    // Without a folder the path would point at the root of the file system.
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + kFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().size() > kMaxFileBytes)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] %s is larger than %zu bytes; not read\n",
                              path.c_str(), kMaxFileBytes);
        ServicesSettings unread;
        unread.mReadable = false;
        return unread;
    }
    return parse(text.str(), path);
}

ServicesSettings ServicesSettings::parse(const std::string& text, const std::string& nameForLog)
{
    ServicesSettings settings;
    // This form of parse reports bad text as a discarded value and does not throw.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] %s is not a JSON object; services stay off\n",
                              nameForLog.c_str());
        settings.mReadable = false;
        return settings;
    }
    // Entries are judged one by one, so a number or a nested object is dropped with a log line and
    // the others are kept.
    for (const auto& [key, value] : document.items())
    {
        if (value.is_string())
            settings.mTexts[key] = value.get<std::string>();
        else if (value.is_boolean())
            settings.mFlags[key] = value.get<bool>();
        else
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                                  "[libDRAV] %s: \"%s\" is neither a text nor true/false; ignored\n",
                                  nameForLog.c_str(), key.c_str());
    }
    return settings;
}

std::string ServicesSettings::text(const std::string& key) const
{
    // An absent key and one set to an empty text look the same here; has() tells them apart.
    const auto found = mTexts.find(key);
    return found == mTexts.end() ? std::string() : found->second;
}

bool ServicesSettings::flag(const std::string& key, bool fallback) const
{
    // Only real truth values are found: "true" in quotes was stored as a text, so the fallback is
    // returned for it.
    const auto found = mFlags.find(key);
    return found == mFlags.end() ? fallback : found->second;
}
} // namespace Services
