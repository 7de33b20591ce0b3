// Puts the game's user data paths back when it goes. The desktop root points the play state's user
// folder (GameSettings::UserStoreBasePath) at its data folder, and every downloaded-content
// description read or database update step points the content root (ZipUtilities::mUserStoreBasePath)
// at its folder; in a test those are temporary folders, deleted when the test ends. A test that
// makes either point there holds one of these, so no later test in the process finds a deleted
// folder behind the paths (hints saved there, descriptions refused or read from it).
//
//     TestSupport::UserDataPathsGuard userPaths; // first member, or first local
#pragma once

#include <string>

#include "Data/GameSettings.h"
#include "IO/ZipUtilities.h"

namespace TestSupport
{

class UserDataPathsGuard
{
public:
    UserDataPathsGuard()
        : mUserStore(Dadez::GameSettings::UserStoreBasePath)
        , mContentStore(Orvel::ZipUtilities::mUserStoreBasePath)
    {
    }
    ~UserDataPathsGuard()
    {
        Dadez::GameSettings::UserStoreBasePath = mUserStore;
        Orvel::ZipUtilities::mUserStoreBasePath = mContentStore;
    }
    UserDataPathsGuard(const UserDataPathsGuard&) = delete;
    UserDataPathsGuard& operator=(const UserDataPathsGuard&) = delete;

private:
    std::string mUserStore;
    std::string mContentStore;
};

} // namespace TestSupport
