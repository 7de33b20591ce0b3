// The cloud key-value store of this machine: one JSON object of text values in a file of the cloud
// folder the settings name (a folder a file-sync service the player already uses keeps alike on the
// player's machines). Writes go to a temporary file renamed over the old one, so a reader on another
// machine never sees half a file. A change made from outside is noticed by the file's modification
// time and size. The file is outside input: one that is not a JSON object of texts reads as empty,
// with one logged error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace Dadez
{

class CloudKeyValueFile
{
public:
    static constexpr const char* kFileName = "dadez-cloud.json";
    // The largest file read (the records of every level fit in far less).
    static constexpr std::uintmax_t kMaxFileSize = 8u << 20;

    // An empty folder: no store.
    explicit CloudKeyValueFile(std::string folder);

    bool isAvailable() const { return !mFolder.empty(); }
    std::string path() const;

    // Every key's text; empty when the file is missing or unreadable.
    std::map<std::string, std::string> read() const;
    // Sets the given keys (others kept); false when the file cannot be written.
    bool write(const std::map<std::string, std::string>& values);
    // True once after the file changed since the last read or write of this object.
    bool changedExternally();

private:
    std::string _signature() const;

    std::string mFolder;
    mutable std::string mLastSignature;
};

} // namespace Dadez
