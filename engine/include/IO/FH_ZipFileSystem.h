#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IO/FileHandler.h"
#include "IO/ZipArchiveReader.h"

namespace Orvel
{

// Serves the entries of one zip archive ("ZIP"). A content path matches an entry by its name without
// the leading "/", or by the handler's prefix followed by that name (exact, case-sensitive).
class FH_ZipFileSystem : public FileHandler
{
public:
    FH_ZipFileSystem(const std::string& archivePath, const std::string& prefix);

    void fileExists(const std::string& name, const SharedPtr<Callback>& callback,
                    const PropertyList* userData) override;
    void readFile(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData) override;
    const char* getName() const override { return "ZIP"; }

    const std::vector<std::string>& getEntryNames() const { return mEntryNames; }

private:
    // The archive entry a content path names, or empty text.
    std::string _matchEntry(const std::string& name) const;

    std::unique_ptr<ZipArchiveReader> mReader;
    std::string mPrefix;
    std::vector<std::string> mEntryNames;
};

} // namespace Orvel
