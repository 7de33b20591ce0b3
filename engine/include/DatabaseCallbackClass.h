#pragma once
// Receives the completion and the errors of one SQL script run (update scripts of the player
// database, and of downloaded data). Generic errors of "ALTER" and "CREATE" statements are forgiven
// (a column or table that already exists); every other failure is counted, logged and reported as an
// analytics event, and the script always goes on with its next statement.

#include <cstdint>
#include <string>

namespace Orvel
{
class OrvelGame;

class DatabaseCallbackClass
{
public:
    explicit DatabaseCallbackClass(OrvelGame& game);

    // Takes a ScriptCompletedParameters record: copies its error count.
    void databaseCompletedCallback(void* parameters);
    // Takes a ScriptErrorParameters record: decides whether the failure counts (see the class note).
    void databaseErrorCallback(void* parameters);

    // How a statement appears in the log: whole in debug builds; elsewhere only its first word and
    // length, so that values a script writes do not end up in device logs.
    static std::string statementForLog(const std::string& statement);
    // The text sent with the analytics event: SQLite's fixed description of the result code, never
    // the statement-specific message (which names tables, columns and values).
    static std::string errorTextForReport(int32_t resultCode);

    // Counted failures of the last run; set by the creator (0) and by the completion.
    int32_t mErrorCount = 0;
    // The game that receives the analytics events.
    OrvelGame* mGame;
    // True once the completion arrived.
    bool mCompleted = false;
};
} // namespace Orvel
