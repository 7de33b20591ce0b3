// The user's own data folder on this machine: $XDG_DATA_HOME/dadez, else ~/.local/share/dadez.
#pragma once

#include <string>

namespace Dadez
{

// The folder's path (not created); empty when neither an absolute XDG_DATA_HOME nor HOME is set,
// as there is then no folder of the user's to write in.
std::string userDataFolder();

// The folder made (with its parents) when missing and checked to take new files.
struct UserDataFolderResult
{
    std::string folder;
    // Empty when the folder is usable; else where and why it is not, for the player to read.
    std::string problem;
    bool usable() const { return problem.empty(); }
};
UserDataFolderResult makeUserDataFolder();

// The folder's path, made when missing; empty (logged) when it cannot be made or written.
std::string ensureUserDataFolder();

// Why a new file cannot be made in the folder ("does not exist", "is not writable: ..."), found by
// making and removing a small file there; empty when it can.
std::string folderWritableProblem(const std::string& folder);
// The player's own folders inside the data folder: "Dadez" and in it "Levels", "Objects" and
// "Music", each made only when no folder of that name exists. A folder that cannot be made is
// reported ("ERROR!  could not create directory [name] -- full path is [path]") and skipped.
// Nothing is made when `dataFolder` is empty.
void createUserFolders(const std::string& dataFolder);

// The folder part of a file path ("." for a bare name).
std::string parentFolder(const std::string& path);

} // namespace Dadez
