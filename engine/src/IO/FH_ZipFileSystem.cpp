/*
 * Serves reads and existence checks from a zip archive, whose entry names are listed once at
 * construction. Both requests first turn the name into an entry name, and an empty one is answered
 * as not found.
 */
#include "IO/FH_ZipFileSystem.h"

#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

FH_ZipFileSystem::FH_ZipFileSystem(const std::string& archivePath, const std::string& prefix)
    : mPrefix(prefix)
{
    Logger::printf("Orvel IO", Logger::LS_VERBOSE, "Scanning for APKs in: '%s'", archivePath.c_str());
    mReader = std::make_unique<ZipArchiveReader>(archivePath);
    mEntryNames = mReader->getFilenames();
    Logger::printf("Orvel IO", Logger::LS_DEBUG, "List of APK (%d):", static_cast<int>(mEntryNames.size()));
    for (const std::string& entry : mEntryNames)
        Logger::printf("Orvel IO", Logger::LS_DEBUG, "%s", entry.c_str());
}

// Entry names have no leading slash, so one is dropped. With prefix assets/, the name /a.png is
// tried as a.png and then as assets/a.png; the unprefixed entry wins if both exist.
std::string FH_ZipFileSystem::_matchEntry(const std::string& name) const
{
    const std::string relative = !name.empty() && name[0] == '/' ? name.substr(1) : name;
    if (mReader->hasFile(relative))
        return relative;
    const std::string prefixed = mPrefix + relative;
    if (mReader->hasFile(prefixed))
        return prefixed;
    return std::string();
}

void FH_ZipFileSystem::readFile(const std::string& name, const SharedPtr<Callback>& callback,
                                const PropertyList* userData)
{
    const std::string entry = _matchEntry(name);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = entry.empty() ? nullptr : mReader->readFile(entry, size);
    // release() gives up ownership, so the buffer outlives this call and passes on through the
    // callback parameters.
    _answerRead(name, bytes.release(), size, entry, callback, userData);
}

void FH_ZipFileSystem::fileExists(const std::string& name, const SharedPtr<Callback>& callback,
                                  const PropertyList* userData)
{
    _answerExists(name, _matchEntry(name), callback, userData);
}

} // namespace Orvel
