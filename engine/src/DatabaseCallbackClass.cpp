/*
 * Receives the errors and the final result of a database update script. The error handler answers
 * through the parameter struct, setting ignoreError and continueAfterError for its caller to read.
 * Errors that are not ignored are logged and, when a game is set, sent as an analytics event.
 */
#include "DatabaseCallbackClass.h"

#include <sqlite3.h>

#include "Containers/PropertyList.h"
#include "IO/DatabaseManager.h"
#include "OrvelGame.h"
#include "Utilities/Logger.h"

namespace Orvel
{
DatabaseCallbackClass::DatabaseCallbackClass(OrvelGame& game)
    : mGame(&game)
{
}

void DatabaseCallbackClass::databaseCompletedCallback(void* parameters)
{
    const auto* completed = static_cast<const ScriptCompletedParameters*>(parameters);
    mErrorCount = completed->errorCount;
    mCompleted = true;
}

void DatabaseCallbackClass::databaseErrorCallback(void* parameters)
{
    auto* error = static_cast<ScriptErrorParameters*>(parameters);
    const bool altersSchema
        = error->statement.find("ALTER") != std::string::npos || error->statement.find("CREATE") != std::string::npos;
    // SQLite reports SQLITE_ERROR when, for example, an added column or a created table already
    // exists, so repeating a schema step goes unreported. Other result codes are still reported,
    // even for such statements.
    if (error->resultCode == SQLITE_ERROR && altersSchema)
        error->ignoreError = true;

    if (!error->ignoreError)
    {
        Logger::printf("KQJ", Logger::LS_DEBUG, "Update Script Error -> code: [%i] -> query: [%s] -> desc: [%s] \n",
                       error->resultCode, statementForLog(error->statement).c_str(), error->errorMessage.c_str());
        if (mGame)
        {
            PropertyList properties;
            properties.setValueForKey("context", Property("update_script"));
            properties.setValueForKey("action", Property("error"));
            // The event carries the general text for the result code; the statement and detailed
            // message go to the log alone.
            properties.setValueForKey("message", Property(errorTextForReport(error->resultCode)));
            mGame->sendAnalyticsEvent("game_action", properties);
        }
    }
    // Set for ignored and reported errors alike.
    error->continueAfterError = true;
}

std::string DatabaseCallbackClass::statementForLog(const std::string& statement)
{
    return DatabaseManager::statementForLog(statement);
}

std::string DatabaseCallbackClass::errorTextForReport(int32_t resultCode)
{
    const char* text = sqlite3_errstr(resultCode);
    return text ? text : "unknown error";
}
} // namespace Orvel
