#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "IO/FileHandler.h"

namespace Orvel
{

class FileMapper;

// Serves files from directories on disk ("FILE_SYSTEM"). A content path is looked up in the file map
// as given and joined to each base path in priority order (lower first). A path the map does not know
// is opened as given only when it lies inside one of the base paths (the mounted roots): paths outside
// them are never opened, so outside data cannot steer a read anywhere on the disk.
class FH_StandardFileSystem : public FileHandler
{
public:
    explicit FH_StandardFileSystem(FileMapper& fileMapper);

    void fileExists(const std::string& name, const SharedPtr<Callback>& callback,
                    const PropertyList* userData) override;
    void readFile(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData) override;
    const char* getName() const override { return "FILE_SYSTEM"; }

    void addBasePath(const std::string& directory, uint32_t priority);
    // Removes every registration of the directory.
    void removeBasePath(const std::string& directory);
    const std::multimap<uint32_t, std::string>& getBasePaths() const { return mBasePaths; }

    // True when the absolute path lies inside one of the base paths.
    bool isInsideMountedRoot(const std::string& path) const;

private:
    FileMapper& mFileMapper;
    std::multimap<uint32_t, std::string> mBasePaths;
};

} // namespace Orvel
