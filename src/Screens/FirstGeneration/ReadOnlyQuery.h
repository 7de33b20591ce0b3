// Statements that come from data (a row of the hub table names the queries that count its stars and
// items) are run only when they are one read-only SELECT: SQLite must call the prepared statement
// read-only, and an authorizer admits nothing but reading (no writes, no schema changes, no
// attaching, no pragmas, no transactions). Anything else is refused with a log line and yields no
// row.
#pragma once

#include <optional>
#include <string>

namespace Dadez
{

namespace ReadOnlyQuery
{

// The first column of the first row as text; nothing when the statement is refused, fails or yields
// no row.
std::optional<std::string> firstValue(int databaseKey, const std::string& sql);

// Whether the statement would be accepted (it is prepared and checked, not run).
bool accepted(int databaseKey, const std::string& sql);

} // namespace ReadOnlyQuery

} // namespace Dadez
