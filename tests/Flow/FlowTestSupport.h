// Shared pieces of the game-flow tests: a temporary user data folder ($XDG_DATA_HOME for the test),
// and a receiver that records every category-16 message that reaches it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IO/FilesTestSupport.h"
#include "support/UserDataPaths.h"
#include "Utilities/BroadcastManager.h"

namespace FlowTest
{

// Points XDG_DATA_HOME at a fresh temporary folder for the object's lifetime; the game's user data
// paths (which the desktop root built meanwhile points at that folder) come back with the variable.
class TempDataHome
{
public:
    TempDataHome()
    {
        const char* previous = std::getenv("XDG_DATA_HOME");
        mHadPrevious = previous != nullptr;
        if (mHadPrevious)
            mPrevious = previous;
        ::setenv("XDG_DATA_HOME", mFolder.path().c_str(), 1);
    }
    ~TempDataHome()
    {
        if (mHadPrevious)
            ::setenv("XDG_DATA_HOME", mPrevious.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    TempDataHome(const TempDataHome&) = delete;
    TempDataHome& operator=(const TempDataHome&) = delete;

    const std::string& path() const { return mFolder.path(); }
    std::string dataFolder() const { return mFolder / "dadez"; }

private:
    TestSupport::UserDataPathsGuard mUserPaths;
    FilesTest::TempDir mFolder;
    std::string mPrevious;
    bool mHadPrevious = false;
};

// Records every message of category 16 that reaches it; consumes none.
class MessageRecorder : public Orvel::MessageReceiver
{
public:
    MessageRecorder()
        : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    {
    }
    bool messageRx(const Orvel::Message& message) override
    {
        Orvel::Message copy(message.getCategory(), message.getID());
        copy.mProperties = message.mProperties;
        mReceived.push_back(copy);
        return false;
    }
    std::vector<int> ids() const
    {
        std::vector<int> list;
        for (const Orvel::Message& message : mReceived)
            list.push_back(message.getID());
        return list;
    }
    const Orvel::Message* find(int id) const
    {
        for (const Orvel::Message& message : mReceived)
            if (message.getID() == id)
                return &message;
        return nullptr;
    }
    std::vector<Orvel::Message> mReceived;
};

} // namespace FlowTest
