/*
 * Finds the shipped content folder through the running executable and mounts it, and the editor's
 * folder, in the file manager. A mount has two halves: the mapper learns which files exist, and
 * the default handler gets the base path with its priority. The file manager must exist before
 * anything is mounted or unmounted.
 */
#include "ContentMount.h"

#include <filesystem>
#include <system_error>

#include "HostLog.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"

namespace Dadez
{

namespace
{
constexpr unsigned kContentPriority = 50;
}

std::string contentFolderBesideExecutable()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // The fallback is a relative path, so it depends on the working directory.
    if (error)
        return "Content";
    return (executable.parent_path() / "Content").string();
}

bool mountContentTree(const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / "fileManifest.txt", error))
    {
        hostLog(HostLogLevel::Warn, "no content tree at %s\n", folder.c_str());
        return false;
    }
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    files->updatePlatformTags();
    files->mFileMapper.addFilesFromManifest(folder, "fileManifest.txt");
    files->mDefaultHandler->addBasePath(folder, kContentPriority);
    return true;
}

void mountEditorOverlay(const std::string& folder)
{
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    // Removing the path first keeps a repeated mount from registering it twice.
    files->mDefaultHandler->removeBasePath(folder);
    files->mDefaultHandler->addBasePath(folder, kEditorOverlayPriority);
    files->mFileMapper.discoverFilesOnDisk(folder);
}

void addFileToEditorOverlay(const std::string& fullPath)
{
    Orvel::FileManager::getInstancePtr()->mFileMapper.addFile(fullPath);
}

void unmountEditorOverlay(const std::string& folder)
{
    Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(folder);
}

} // namespace Dadez
