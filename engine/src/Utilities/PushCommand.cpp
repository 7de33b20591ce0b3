/*
 * Takes command URIs, splits them into command, id, parameters and fragment, and calls the
 * registered handlers that match. While notifications are held, Parse stores the URI instead of
 * running it, in the database if a key is set and in memory otherwise. ResumeNotifications lifts
 * the hold and replays both stores through Parse, the database first. Handlers should therefore be
 * registered before the resume, or the replayed commands find nobody to receive them.
 */
#include "Utilities/PushCommand.h"

#include <vector>

#include "IO/DatabaseManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

PushCommand* PushCommand::sm_pInstance = nullptr;

const char* const PushCommand::kHeldCommandTable = "CommandURI";
const char* const PushCommand::kHeldCommandColumn = "HeldPushCommand";
const char* const PushCommand::kTableSchema = "CREATE TABLE IF NOT EXISTS CommandURI (HeldPushCommand TEXT)";

namespace
{
constexpr const char* kTag = "PushCommand";

// Compares two texts ignoring case, byte by byte.
bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return StringHelper::toLower(a) == StringHelper::toLower(b);
}
} // namespace

PushCommand* PushCommand::Get()
{
    if (!sm_pInstance)
        sm_pInstance = new PushCommand();
    return sm_pInstance;
}

// Returns the shared instance to its holding state with no handlers. Rows already in the database
// are not touched, but they are out of reach until a key is set again.
void PushCommand::reset()
{
    mHandlers.clear();
    mHeldCommands.clear();
    mDatabaseKey = -1;
    mHolding = true;
}

void PushCommand::Register(const SharedPtr<Callback>& callback, const std::string& command, const std::string& id,
                           const std::string& fragment)
{
    mHandlers.push_back(CommandRegister{command, id, fragment, callback});
}

// Returns true only if the URI was parsed and dispatched, even when no handler matched. False
// means that it was held or malformed.
bool PushCommand::Parse(const std::string& uri)
{
    if (mHolding)
    {
        SaveCommand(uri);
        return false;
    }
    CommandData data;
    if (!ParseURI(uri, data))
        return false;
    DoCommand(data);
    return true;
}

bool PushCommand::ParseURI(const std::string& uri, CommandData& data)
{
    const size_t schemeEnd = uri.find("://");
    if (schemeEnd == std::string::npos)
    {
        Logger::printf(kTag, Logger::LS_WARN, "Malformed URI: %s", uri.c_str());
        return false;
    }
    const size_t start = schemeEnd + 3;
    const size_t idSeparator = uri.find(':', start);
    const size_t querySeparator = uri.find('?', start);
    const size_t fragmentSeparator = uri.find('#', start);
    const bool hasId = idSeparator != std::string::npos;
    const bool hasQuery = querySeparator != std::string::npos;
    const bool hasFragment = fragmentSeparator != std::string::npos;
    if (!hasId)
        Logger::printf(kTag, Logger::LS_INFO, "No ID Seperator found, Assuming No ID, URI: %s", uri.c_str());
    if (!hasQuery)
        Logger::printf(kTag, Logger::LS_INFO, "No Key Value pair sperator found, Assuming No Key Values, URI: %s",
                       uri.c_str());
    if (!hasFragment)
        Logger::printf(kTag, Logger::LS_INFO, "No fragment seperator found, Assuming no fragment, URI: %s",
                       uri.c_str());

    // A part runs from `from` to `to`; an end that lies before the start runs to the end of the URI.
    auto part = [&uri](size_t from, size_t to)
    {
        if (to == std::string::npos || to < from)
            return uri.substr(from);
        return uri.substr(from, to - from);
    };

    // The command ends at the first separator present in the order id, query, fragment, or else at
    // the end of the URI.
    const size_t commandEnd = hasId ? idSeparator
        : hasQuery                  ? querySeparator
        : hasFragment               ? fragmentSeparator
                                    : std::string::npos;
    data.command = part(start, commandEnd);
    if (hasId)
        data.id = part(idSeparator + 1,
                       hasQuery          ? querySeparator
                           : hasFragment ? fragmentSeparator
                                         : std::string::npos);
    // The result is not checked: a broken pair does not reject the URI, and the pairs read before
    // it stay in the map.
    if (hasQuery)
        ParseKVpair(part(querySeparator + 1, hasFragment ? fragmentSeparator : std::string::npos), data.parameters);
    if (hasFragment)
        data.fragment = uri.substr(fragmentSeparator + 1);
    return true;
}

// Reads "key=value" pairs divided by ';'. For "a=1;b=2" the first round stores a=1 and moves to
// position 4; the second finds no further ';', stores b=2 and returns true. A trailing ';' starts
// a round without '=', so it returns false after the earlier pairs were stored.
bool PushCommand::ParseKVpair(const std::string& text, std::map<std::string, std::string>& parameters)
{
    size_t position = 0;
    for (;;)
    {
        const size_t equals = text.find('=', position);
        if (equals == std::string::npos)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Could not find value for key value pair: %s", text.c_str());
            return false;
        }
        const size_t separator = text.find(';', position);
        const std::string key = text.substr(position, equals - position);
        const size_t valueEnd = separator == std::string::npos || separator < equals ? std::string::npos : separator;
        const std::string value
            = valueEnd == std::string::npos ? text.substr(equals + 1) : text.substr(equals + 1, valueEnd - equals - 1);
        // A repeated key overwrites the earlier value.
        parameters[key] = value;
        if (separator == std::string::npos)
            return true;
        position = separator + 1;
    }
}

// Calls every matching handler in order of registration. All of them get the same CommandData, so
// a change made by one is seen by the next.
void PushCommand::DoCommand(CommandData& data)
{
    // Handlers may register further handlers while they run; walk a snapshot.
    const std::vector<CommandRegister> handlers(mHandlers.begin(), mHandlers.end());
    for (const CommandRegister& handler : handlers)
    {
        if (!sameIgnoringCase(handler.command, data.command))
            continue;
        // An empty id or fragment in the registration matches any value; a filled one must equal
        // the URI's, ignoring case.
        if (!handler.id.empty() && !sameIgnoringCase(handler.id, data.id))
            continue;
        if (!handler.fragment.empty() && !sameIgnoringCase(handler.fragment, data.fragment))
            continue;
        if (handler.callback)
            handler.callback->invoke(&data);
    }
}

void PushCommand::SaveCommand(const std::string& uri)
{
    // A key of -1 means that no database is set, so the URI waits in memory and is lost when the
    // process ends.
    if (mDatabaseKey == -1)
    {
        mHeldCommands.push_back(uri);
        return;
    }
    // The URI comes from outside: it is bound, never pasted into the statement.
    DatabaseManager::insertEntry(mDatabaseKey, kHeldCommandTable, kHeldCommandColumn, SQLValues{SQLValue(uri)});
}

void PushCommand::LoadHeldCommands()
{
    if (mDatabaseKey == -1)
        return;
    // The rows are copied out first, and the inner scope ends the iterator before the table is
    // cleared and handlers run.
    std::vector<std::string> held;
    {
        DatabaseIterator rows = DatabaseIterator::select(mDatabaseKey, kHeldCommandColumn, kHeldCommandTable);
        while (rows.next())
            held.push_back(rows.getStringAtIndex(0));
    }
    // Emptied before the replay, so a command that a handler holds again survives it.
    DatabaseManager::clearTable(mDatabaseKey, kHeldCommandTable);
    for (const std::string& uri : held)
        Parse(uri);
}

void PushCommand::ResumeNotifications()
{
    // Must come before the replay, because Parse would otherwise store each URI again instead of
    // running it.
    mHolding = false;
    LoadHeldCommands();
    // Only the URIs held now are replayed, and the replay stops when a handler holds again: the rest
    // wait, once each, for the next resume.
    size_t remaining = mHeldCommands.size();
    for (auto it = mHeldCommands.begin(); it != mHeldCommands.end() && remaining > 0 && !mHolding; --remaining)
        it = Parse(*it) ? mHeldCommands.erase(it) : std::next(it);
}

} // namespace Orvel
