#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// A parsed command URI: scheme://command[:id][?key=value;key=value][#fragment]. Absent parts stay empty.
struct CommandData
{
    std::string command;
    std::string id;
    std::string fragment;
    std::map<std::string, std::string> parameters;
};

// One registered handler; an empty id or fragment matches any.
struct CommandRegister
{
    std::string command;
    std::string id;
    std::string fragment;
    SharedPtr<Callback> callback;
};

// Turns command URIs (from notifications and links) into calls of registered handlers. While holding,
// URIs are kept (in memory, or in the database table "CommandURI", column "HeldPushCommand") and
// replayed when the game resumes. A handler's callback receives a CommandData*.
class PushCommand
{
public:
    static const char* const kHeldCommandTable;  // "CommandURI"
    static const char* const kHeldCommandColumn; // "HeldPushCommand"
    static const char* const kTableSchema;

    static PushCommand* Get();

    void Register(const SharedPtr<Callback>& callback, const std::string& command, const std::string& id = "",
                  const std::string& fragment = "");
    void SetDataBaseKey(int key) { mDatabaseKey = key; }
    void HoldNotifications() { mHolding = true; }
    void ResumeNotifications();
    void OnGameLoaded() { ResumeNotifications(); }

    // Holding: saves the URI, false. Otherwise parses and dispatches it; false when it does not parse.
    bool Parse(const std::string& uri);
    static bool ParseURI(const std::string& uri, CommandData& data);
    static bool ParseKVpair(const std::string& text, std::map<std::string, std::string>& parameters);
    void DoCommand(CommandData& data);
    void SaveCommand(const std::string& uri);
    void LoadHeldCommands();

    bool isHolding() const { return mHolding; }
    int getDataBaseKey() const { return mDatabaseKey; }
    const std::list<std::string>& getHeldCommands() const { return mHeldCommands; }

    // Back to the state of a fresh dispatcher (hosts and tests).
    void reset();

    std::list<CommandRegister> mHandlers;
    std::list<std::string> mHeldCommands;
    int32_t mDatabaseKey = -1;
    bool mHolding = true;

    static PushCommand* sm_pInstance;

private:
    PushCommand() = default;
};

} // namespace Orvel
