#pragma once
// Unpacks a downloaded zip archive safely, off the main thread: every entry is first extracted into a
// temporary folder beside the archive (the archive's name followed by "_TMP"), then the temporary
// folder is merged into (or moved to) the target. An entry whose name is absolute, holds "..", or is a
// link is refused, and with it the whole archive: nothing reaches the target, the temporary folder is
// removed and the archive stays. An archive that cannot be opened or read fails the same way.

#include <filesystem>
#include <string>

namespace Services
{
struct UnpackResult
{
    bool succeeded = false;
    std::string error;
};

// isDirectory with extractToSubdirectory: the target is a folder named after the archive; otherwise the
// archive's own folder. On success the archive is deleted. Every removal lies strictly inside
// `homeFolder` (the archive's own folder when none is given).
UnpackResult unpackArchive(const std::filesystem::path& archive, bool isDirectory, bool extractToSubdirectory,
                           const std::filesystem::path& homeFolder = {});

// Names listed in the archive, each checked as the unpacker checks it; false with the reason for the
// first refused one or an unreadable archive.
bool checkArchiveEntries(const std::filesystem::path& archive, std::string& error);
} // namespace Services
