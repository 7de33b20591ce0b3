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
};

} // namespace Orvel
