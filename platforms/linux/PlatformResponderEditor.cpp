// The level editor's file messages: listing and copying, confined to the editor's folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "IO/FileHelper.h"
#include "PlatformReplies.h"
#include "PlatformResponder.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace fs = std::filesystem;
using Orvel::Logger;
using Orvel::PropertyList;
using namespace PlatformReplies;

namespace
{

constexpr const char* kTag = "Orvel";

// The path below `root` that a message names (a leading "/" is taken as the root itself); nothing for
// a ".." component, or for a path that a link leads out of the folder.
std::optional<fs::path> confinedPath(const fs::path& root, const std::string& messagePath)
{
    const fs::path relative = fs::path(messagePath).relative_path();
    for (const fs::path& part : relative)
        if (part == "..")
            return std::nullopt;
    std::error_code error;
    const fs::path canonicalRoot = fs::weakly_canonical(root, error);
    if (error)
        return std::nullopt;
    const fs::path full = fs::weakly_canonical(root / relative, error);
    if (error)
        return std::nullopt;
    auto rootPart = canonicalRoot.begin();
    auto fullPart = full.begin();
    for (; rootPart != canonicalRoot.end(); ++rootPart, ++fullPart)
        if (rootPart->empty())
            break;
        else if (fullPart == full.end() || *rootPart != *fullPart)
            return std::nullopt;
    return full;
}

} // namespace

void PlatformResponder::_addEditorHandlers()
{
    setHandler(MID_RequestListDirectory, [this](const Orvel::Message& message) { return _listEditorDirectory(message); });
    setHandler(MID_RequestCopyFile, [this](const Orvel::Message& message) { return _copyEditorFile(message); });
}

bool PlatformResponder::_listEditorDirectory(const Orvel::Message& message)
{
    const std::string dir = textOf(message, "dir");
    const std::optional<fs::path> folder = confinedPath(editorFolder(), dir);
    if (!folder)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "directory listing refused: \"%s\" is outside the editor's folder\n",
                       dir.c_str());
        return true;
    }
    const std::string extension = "." + textOf(message, "extension");
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error) && entry->path().extension() == extension)
            names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    PropertyList properties;
    properties.setValueForKey("count", static_cast<int>(names.size()));
    for (size_t index = 0; index < names.size(); ++index)
        properties.setValueForKey(std::to_string(index), names[index]);
    reply(MID_NotifyDirectoryListing, properties);
    return true;
}

bool PlatformResponder::_copyEditorFile(const Orvel::Message& message)
{
    const std::string source = textOf(message, "src");
    const std::string destination = textOf(message, "dest");
    const std::optional<fs::path> from = confinedPath(editorFolder(), source);
    const std::optional<fs::path> to = confinedPath(editorFolder(), destination);
    if (!from || !to || source.empty() || destination.empty())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "file copy refused: \"%s\" to \"%s\" leaves the editor's folder\n",
                       source.c_str(), destination.c_str());
        return true;
    }
    std::error_code error;
    fs::create_directories(to->parent_path(), error);
    std::string why = error ? error.message() : std::string();
    if (!error)
    {
        // Read whole, then written through a temporary file, so a crash never leaves half a copy.
        std::ifstream in(*from, std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open())
            why = "cannot be opened";
        else if (in.bad())
            why = "cannot be read";
        else
            Orvel::FileHelper::writeFileAtomically(to->string(), contents, &why);
    }
    if (!why.empty())
        Logger::printf(kTag, Logger::LS_ERROR, "file copy \"%s\" to \"%s\" failed: %s\n", source.c_str(),
                       destination.c_str(), why.c_str());
    return true;
}

} // namespace Dadez
