// The level editor's file messages. The listing (1003, answered by 1004) lists one folder of the
// content as the game sees it: the installed tree and the developer overlay above it, folders and
// the files of one extension. The copy (1005) puts a file the editor wrote into the overlay, where
// the game then reads it in place of the installed one. Message paths name the content as
// "/Content/<path>" (or "Content/<path>"); a copy's source may also be a file of the user's store,
// where the editor writes. A ".." component, or any other absolute path, is refused and logged.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "ContentMount.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "Screens/Common/DeveloperMode.h"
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
constexpr const char* kContentPrefix = "Content";

bool hasParentStep(const fs::path& path)
{
    for (const fs::path& part : path)
        if (part == "..")
            return true;
    return false;
}

// The path below `root` that a relative path names; nothing for a ".." component, or for a path that
// a link leads out of the folder.
std::optional<fs::path> confinedPath(const fs::path& root, const fs::path& relative)
{
    if (relative.is_absolute() || hasParentStep(relative))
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

// The content-relative path of a message path "/Content/<path>" or "Content/<path>" ("" for the
// content root itself); nothing for any other path or one with a ".." component.
std::optional<fs::path> contentRelative(const std::string& messagePath)
{
    const fs::path given(messagePath);
    if (hasParentStep(given))
        return std::nullopt;
    const fs::path relative = given.relative_path();
    auto part = relative.begin();
    if (part == relative.end() || *part != kContentPrefix)
        return std::nullopt;
    fs::path rest;
    for (++part; part != relative.end(); ++part)
        if (!part->empty())
            rest /= *part;
    return rest;
}

// The mounted content roots, read first to last (the overlay before the installed tree).
std::vector<fs::path> contentRoots()
{
    std::vector<fs::path> roots;
    for (const auto& base : Orvel::FileManager::getInstancePtr()->mDefaultHandler->getBasePaths())
        roots.emplace_back(base.second);
    return roots;
}

} // namespace

void PlatformResponder::_addEditorHandlers()
{
    setHandler(MID_RequestListDirectory, [this](const Orvel::Message& message) { return _listEditorDirectory(message); });
    setHandler(MID_RequestCopyFile, [this](const Orvel::Message& message) { return _copyEditorFile(message); });
}

void PlatformResponder::_mountEditorOverlay()
{
    // The editor's files stand over the shipped content only where the editor may be used: a game
    // started normally plays the content it shipped with (and what it downloaded).
    if (!DeveloperMode::isOn())
        return;
    mountEditorOverlay(editorFolder());
}

void PlatformResponder::_unmountEditorOverlay()
{
    unmountEditorOverlay(editorFolder());
}

bool PlatformResponder::_listEditorDirectory(const Orvel::Message& message)
{
    if (!hasKeys(message, {"dir", "extension"}))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "directory listing refused: the request names no \"dir\" or \"extension\"\n");
        return true;
    }
    const std::string dir = textOf(message, "dir");
    const std::optional<fs::path> relative = contentRelative(dir);
    if (!relative)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "directory listing refused: \"%s\" is not a folder of the content\n",
                       dir.c_str());
        return true;
    }
    const std::string extension = "." + textOf(message, "extension");
    // Folders (names without a dot) and files of the extension, in every root; a name in both the
    // overlay and the installed tree is listed once.
    std::set<std::string> names;
    for (const fs::path& root : contentRoots())
    {
        const std::optional<fs::path> folder = confinedPath(root, *relative);
        if (!folder)
            continue;
        std::error_code error;
        for (fs::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error))
        {
            const std::string name = entry->path().filename().string();
            std::error_code kindError;
            if (entry->is_directory(kindError) && name.find('.') == std::string::npos)
                names.insert(name);
            else if (entry->is_regular_file(kindError) && entry->path().extension() == extension)
                names.insert(name);
        }
    }
    const std::string prefix = "/" + (fs::path(kContentPrefix) / *relative).generic_string();
    PropertyList properties;
    properties.setValueForKey("count", static_cast<int>(names.size()));
    int index = 0;
    for (const std::string& name : names)
        properties.setValueForKey(std::to_string(index++), prefix + (prefix.back() == '/' ? "" : "/") + name);
    reply(MID_NotifyDirectoryListing, properties);
    return true;
}

std::optional<std::filesystem::path> PlatformResponder::_copySource(const std::string& source) const
{
    if (const std::optional<fs::path> relative = contentRelative(source))
    {
        for (const fs::path& root : contentRoots())
        {
            std::error_code error;
            const std::optional<fs::path> file = confinedPath(root, *relative);
            if (file && fs::is_regular_file(*file, error))
                return file;
        }
        return std::nullopt;
    }
    // A file of the user's store: named below it, or by its full path inside it.
    const fs::path given(source);
    if (hasParentStep(given))
        return std::nullopt;
    const fs::path store(mUserDataFolder);
    const fs::path inside = given.is_absolute() ? given.lexically_relative(store) : given;
    if (inside.empty() || *inside.begin() == ".." || inside == ".")
        return std::nullopt;
    const std::optional<fs::path> file = confinedPath(store, inside);
    std::error_code error;
    if (!file || !fs::is_regular_file(*file, error))
        return std::nullopt;
    return file;
}

bool PlatformResponder::_copyEditorFile(const Orvel::Message& message)
{
    const std::string source = textOf(message, "src");
    const std::string destination = textOf(message, "dest");
    const std::optional<fs::path> from = _copySource(source);
    const std::optional<fs::path> relative = contentRelative(destination);
    const std::optional<fs::path> to =
        relative && !relative->empty() ? confinedPath(editorFolder(), *relative) : std::nullopt;
    if (!from || !to)
    {
        Logger::printf(kTag, Logger::LS_ERROR,
                       "file copy refused: \"%s\" to \"%s\" leaves the user's store, the content or the overlay\n",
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
    {
        Logger::printf(kTag, Logger::LS_ERROR, "file copy \"%s\" to \"%s\" failed: %s\n", source.c_str(),
                       destination.c_str(), why.c_str());
        return true;
    }
    // The overlay's root as mounted (the copy's path may have been made canonical).
    addFileToEditorOverlay((fs::path(editorFolder()) / *relative).string());
    addFileToEditorOverlay(to->string());
    return true;
}

} // namespace Dadez
