#pragma once

#include <string>

namespace Orvel
{

// Plain file operations on absolute paths (no handlers, no device tags).
class FileHelper
{
public:
    // True when the path's status can be read (files and directories alike).
    static bool fileExists(const std::string& path);
    static bool deleteFile(const std::string& path);
    // Copies in 1,024-byte blocks; true when every byte was written. An unreadable source writes nothing.
    static bool copyFile(const std::string& source, const std::string& destination);

    // Replaces the file with the contents as one step: they are written to a new temporary file
    // beside it, flushed to the disk, and renamed over it (then the folder is flushed too). A crash
    // at any point leaves either the old file whole or the new one whole, never a part. False (and
    // the old file untouched, no temporary left) when any step fails; `error` then says which.
    // `mode` is the new file's permission bits (0600 keeps a private file private).
    static bool writeFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* error = nullptr, unsigned mode = 0644);
    // Flushes a written file's data to the disk; false when it cannot be opened or flushed.
    static bool syncFile(const std::string& path);
    // Flushes the folder itself (its entries), so that a rename or a new file in it lasts.
    static bool syncFolder(const std::string& folder);
    // Flushes the folder holding the path, so that a rename in it lasts.
    static bool syncParentFolder(const std::string& path);
    // Flushes every file and folder under the folder (and the folder itself), so that a rename of
    // the folder that follows never shows a file without its bytes. False when any one fails.
    static bool syncFolderTree(const std::string& folder);
};

} // namespace Orvel
