#pragma once

#include <string>

namespace Dadez
{

// The read-only content tree stands in a folder "Content" beside the executable, in the build and
// in an installed prefix alike. The shell mounts it, with its "fileManifest.txt", at priority 50.
std::string contentFolderBesideExecutable();

// Mounts the content tree; false (and a log line) when the folder or its manifest is missing, so the
// game still starts and shows what it can.
bool mountContentTree(const std::string& folder);

// The developer overlay: a folder of the user's data ("editor") laid out like the content tree and
// mounted above it (priority 40, read first), so a level or object definition the editor saved there
// is what the game loads in place of the installed one. The installed tree is never written.
inline constexpr unsigned kEditorOverlayPriority = 40;
// Mounts the folder (again, if it already is) and makes every file in it known to the file system.
void mountEditorOverlay(const std::string& folder);
// Makes one file written into the mounted overlay known to the file system.
void addFileToEditorOverlay(const std::string& fullPath);
void unmountEditorOverlay(const std::string& folder);

} // namespace Dadez
