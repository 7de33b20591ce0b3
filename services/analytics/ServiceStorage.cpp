/*
 * Keeps the service folder's path and a property-list store of named values saved in one file
 * under it. A lookup or change takes the store's mutex, reads the file on first use and works on
 * the dictionary in memory; a change then writes the whole dictionary back. Setting a folder drops
 * that dictionary, so the next use reads from the new place. Without a folder the store works in
 * memory alone.
 */
#include "analytics/ServiceStorage.h"

#include <fstream>
#include <sstream>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

namespace Services
{
namespace fs = std::filesystem;
namespace
{
constexpr const char* kTag = "[libDRAV]";

std::mutex& folderMutex()
{
    static std::mutex mutex;
    return mutex;
}

fs::path& folderPath()
{
    static fs::path path;
    return path;
}
} // namespace

void ServiceStorage::setFolder(const fs::path& folder)
{
    {
        // The inner scope releases this lock before reload() takes the store's mutex. The store
        // locks in the other order, its own mutex first and then this one through folder(), so
        // holding both here could deadlock.
        std::lock_guard<std::mutex> lock(folderMutex());
        folderPath() = folder;
    }
    UserDefaults::standard().reload();
}

fs::path ServiceStorage::folder()
{
    std::lock_guard<std::mutex> lock(folderMutex());
    return folderPath();
}

fs::path ServiceStorage::cachesDirectory()
{
    const fs::path base = folder();
    if (base.empty())
        return {};
    const fs::path caches = base / "caches";
    std::error_code error;
    fs::create_directories(caches, error);
    return caches;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // The service files (the device's identity among them) stay readable by the player only.
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(path.string(), std::string(bytes), &why, 0600))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "cannot write %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const fs::path& path, uintmax_t limit)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // A missing file sets the error and ends here too. A file of exactly limit bytes is still
    // read.
    if (error || size > limit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The rename keeps the next save from overwriting what is left of the file: "defaults.plist"
// becomes "defaults.plist.damaged".
void setDamagedFileAside(const fs::path& path, const std::string& reason)
{
    std::error_code error;
    const fs::path aside = path.string() + ".damaged";
    fs::rename(path, aside, error);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s cannot be read (%s): set aside as %s\n", path.c_str(),
                          reason.c_str(), aside.c_str());
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::reload()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLoaded = false;
    mValues = PlistValue::dictionary();
}

// Runs with mMutex already held, as does _save(); the mutex is not recursive, so neither may lock
// it again.
void UserDefaults::_load()
{
    if (mLoaded)
        return;
    // Set before the attempt, so a missing folder, a missing file or a damaged one counts as
    // loaded and empty, and is not tried again until reload().
    mLoaded = true;
    const fs::path base = ServiceStorage::folder();
    if (base.empty())
        return;
    const fs::path path = base / "defaults.plist";
    if (!fs::exists(path))
        return;
    const std::optional<std::string> bytes = readWholeFile(path, 1 << 20);
    PlistValue root;
    std::string error;
    // Parsing fills a local root, so mValues remains a dictionary whatever the file holds.
    if (!bytes || !readPropertyList(*bytes, root, error) || !root.is(PlistValue::Type::Dictionary))
    {
        setDamagedFileAside(path, bytes ? (error.empty() ? "not a dictionary" : error) : "unreadable or too large");
        return;
    }
    mValues = std::move(root);
}

void UserDefaults::_save()
{
    const fs::path base = ServiceStorage::folder();
    if (!base.empty())
        writeFileAtomically(base / "defaults.plist", writePropertyList(mValues));
}

std::optional<PlistValue> UserDefaults::value(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    _load();
    const PlistValue* found = mValues.find(key);
    if (found == nullptr)
        return std::nullopt;
    // Returned as a copy, because the pointer into mValues is protected only while the lock is
    // held.
    return *found;
}

std::string UserDefaults::text(const std::string& key)
{
    const std::optional<PlistValue> found = value(key);
    return found && found->is(PlistValue::Type::String) ? found->text() : std::string();
}

// An integer counts as true when it is not zero, so 2 is true; a string such as "1" is false, like
// a missing key.
bool UserDefaults::boolean(const std::string& key)
{
    const std::optional<PlistValue> found = value(key);
    if (!found)
        return false;
    if (found->is(PlistValue::Type::Boolean))
        return found->booleanValue();
    return found->is(PlistValue::Type::Integer) && found->integerValue() != 0;
}

void UserDefaults::set(const std::string& key, PlistValue value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    _load();
    mValues.set(key, std::move(value));
    _save();
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    _load();
    auto& entries = mValues.entries();
    std::erase_if(entries, [&key](const auto& entry) { return entry.first == key; });
    _save();
}
} // namespace Services
