#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace Orvel
{

// The set of full file paths the standard file handler may open. Filled from the content tree's
// manifest ("fileManifest.txt", one relative path per line) or by scanning a directory; it only grows.
class FileMapper
{
public:
    // Adds basePath joined with every line of the manifest; with an empty manifest name, scans
    // basePath instead. A manifest that can't be opened adds nothing. Lines naming a ".." component
    // are skipped (logged): the manifest must not reach outside its tree.
    void addFilesFromManifest(const std::string& basePath, const std::string& manifestName);

    // Adds every regular file below the directory, recursively, as its full path.
    void discoverFilesOnDisk(const std::string& directory);

    // The regular files directly in the directory, as bare names or as full paths.
    std::vector<std::string> getFilenamesAtPath(const std::string& directory, bool fullPaths) const;

    bool contains(const std::string& path) const { return mFiles.count(path) != 0; }
    void addFile(const std::string& path) { mFiles.insert(path); }
    size_t size() const { return mFiles.size(); }
    // Forgets every path (hosts and tests that mount another tree).
    void clear() { mFiles.clear(); }

private:
    std::unordered_set<std::string> mFiles;
};

} // namespace Orvel
