/*
 * Keeps a map of texts in a JSON file and notices when something else alters that file. Each
 * write() first reads the file and lays the new values over what it found, so keys it was not
 * given survive. read(), write() and changedExternally() share the remembered signature, which is
 * how the object tells its own writes from outside ones.
 */
#include "CloudKeyValueFile.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Orvel";
}

CloudKeyValueFile::CloudKeyValueFile(std::string folder)
    : mFolder(std::move(folder))
{
}

std::string CloudKeyValueFile::path() const
{
    return mFolder + "/" + kFileName;
}

// Size and modification time joined as text, or an empty string when either cannot be had; a file
// that disappears therefore also counts as a change.
std::string CloudKeyValueFile::_signature() const
{
    std::error_code error;
    const auto size = fs::file_size(path(), error);
    if (error)
        return std::string();
    const auto time = fs::last_write_time(path(), error);
    if (error)
        return std::string();
    return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

std::map<std::string, std::string> CloudKeyValueFile::read() const
{
    std::map<std::string, std::string> values;
    if (!isAvailable())
        return values;
    // Taken before the contents are read, so a change landing during the read still differs from
    // it and is reported later.
    mLastSignature = _signature();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path(), error);
    if (error)
        return values;
    if (size > kMaxFileSize)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "%s: cloud records file too large (%ju bytes); not read\n",
                       path().c_str(), size);
        return values;
    }
    std::ifstream file(path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // catches.
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "%s: cloud records file is not a JSON object; not read\n",
                       path().c_str());
        return values;
    }
    for (const auto& [key, value] : document.items())
        if (value.is_string())
            values[key] = value.get<std::string>();
        else
            Logger::printf(kTag, Logger::LS_ERROR, "%s: cloud record \"%s\" is not a text; ignored\n",
                           path().c_str(), key.c_str());
    return values;
}

bool CloudKeyValueFile::write(const std::map<std::string, std::string>& values)
{
    if (!isAvailable())
        return false;
    std::map<std::string, std::string> merged = read();
    for (const auto& [key, value] : values)
        merged[key] = value;
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [key, value] : merged)
        document[key] = value;
    std::error_code error;
    fs::create_directories(mFolder, error);
    // The replace handler substitutes invalid UTF-8 in a value; the default handler would throw
    // from dump().
    const std::string text = document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path(), text, &why))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "%s: cloud records not written: %s\n", path().c_str(), why.c_str());
        return false;
    }
    // Remembers the file as just written, so that changedExternally() does not report this
    // object's own write.
    mLastSignature = _signature();
    return true;
}

bool CloudKeyValueFile::changedExternally()
{
    if (!isAvailable())
        return false;
    const std::string now = _signature();
    if (now == mLastSignature)
        return false;
    // Storing the new signature makes each change reported once. Before any read or write the
    // remembered one is empty, so an existing file counts as changed.
    mLastSignature = now;
    return true;
}

} // namespace Dadez
