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

} // namespace Dadez
