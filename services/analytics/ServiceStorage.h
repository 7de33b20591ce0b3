#pragma once
// Where the service library keeps its files, and the small key-value store that stands in for the
// phone's user defaults. The shell sets the folder (the user's data folder plus "services"); without
// one, nothing is written and the values live for the process only.
//
// Every file is written whole to a temporary name in the same folder, flushed, then renamed over the
// old one, so a kill at any moment leaves either the old file or the new one.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "plist/PropertyList.h"

namespace Services
{
class ServiceStorage
{
public:
    static void setFolder(const std::filesystem::path& folder);
    // Empty when none is set.
    static std::filesystem::path folder();
    // The folder's "caches" folder, made when missing; empty without a folder.
    static std::filesystem::path cachesDirectory();
};

// Writes the bytes atomically (temporary file, flush, rename); false (logged) when it cannot.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or nothing when it cannot be read or is larger than the limit.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, uintmax_t limit);
// Moves a file that cannot be read aside (".damaged"), with a log line naming it and why.
void setDamagedFileAside(const std::filesystem::path& path, const std::string& reason);

// The user-defaults stand-in: a property-list dictionary in "defaults.plist" of the service folder,
// read once and written through on every change.
class UserDefaults
{
public:
    static UserDefaults& standard();

    std::optional<PlistValue> value(const std::string& key);
    std::string text(const std::string& key);
    bool boolean(const std::string& key);
    void set(const std::string& key, PlistValue value);
    void remove(const std::string& key);
    // Forgets what was read, so the next use reads the file of the current folder.
    void reload();

private:
    void _load();
    void _save();

    std::mutex mMutex;
    bool mLoaded = false;
    PlistValue mValues = PlistValue::dictionary();
};
} // namespace Services
