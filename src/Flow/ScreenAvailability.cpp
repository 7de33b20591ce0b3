/*
 * Keeps one replaceable yes-or-no function in a function-local static, built on first use, and
 * answers yes while it is empty.
 */
#include "Flow/ScreenAvailability.h"

#include <utility>

namespace Dadez
{

ScreenAvailability::Query& ScreenAvailability::_query()
{
    static Query query;
    return query;
}

void ScreenAvailability::setQuery(Query query)
{
    _query() = std::move(query);
}

bool ScreenAvailability::isBuilt(unsigned int screenId)
{
    return !_query() || _query()(screenId);
}

} // namespace Dadez
