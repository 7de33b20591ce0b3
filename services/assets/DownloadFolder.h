#pragma once
// The download folder's guard. File names of downloaded assets come from a catalogue or a server, so
// they are outside input: a name is used only when it stays strictly inside its download folder, and
// every removal the downloads make goes through removeInsideFolder, which refuses (and logs) any path
// that is the folder itself, lies outside it, or reaches it through a link.

#include <filesystem>
#include <optional>
#include <string>

namespace Services
{
// Longest name of one path part, and of a whole relative file name, that a download may use.
inline constexpr size_t kMaxFileNamePart = 255;
inline constexpr size_t kMaxFileNameLength = 1024;

// True when `path` lies strictly below `root` (never the root itself), written without "..", and no
// folder between the root and the path's last part is a link. The last part itself may be a link:
// removing it removes the link, not what it points to. `why` receives the reason of a refusal.
bool liesStrictlyInside(const std::filesystem::path& root, const std::filesystem::path& path,
                        std::string* why = nullptr);

// The path of a downloaded file's name inside `root`: the name must pass isSafeRelativeFileName, no
// existing part of it (the last one included) may be a link, and it must lie strictly inside the root.
std::optional<std::filesystem::path> pathInsideFolder(const std::filesystem::path& root, const std::string& name,
                                                      std::string* why = nullptr);

// The one removal of the downloads: removes the file or folder at `path` when it lies strictly inside
// `root`; otherwise nothing is touched and the refusal is logged with `who` and the reason. True when
// nothing is left at the path afterwards.
bool removeInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path, const char* who);
} // namespace Services
