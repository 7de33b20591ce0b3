// Small helpers of the platform-message handlers: reading a request's keys and broadcasting replies
// (category 16, at once, on the calling thread).
#pragma once

#include <initializer_list>
#include <string>

#include "Flow/MessageID.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez::PlatformReplies
{

// An optional int key counts as on only when present and 1.
inline bool flagIsOn(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}

inline std::string textOf(const Orvel::Message& message, const char* key)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr ? value->asString() : std::string();
}

inline int intOf(const Orvel::Message& message, const char* key, int missing)
{
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr ? value->asInt() : missing;
}

inline bool hasKeys(const Orvel::Message& message, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (message.getValueForKey(key) == nullptr)
            return false;
    return true;
}

inline void reply(int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
{
    sendPlatformMessage(id, properties);
}

inline void replyFlag(int id, const char* key, bool flag)
{
    Orvel::PropertyList properties;
    properties.setValueForKey(key, flag ? 1 : 0);
    reply(id, properties);
}

// A catalogue answer with nothing to download.
inline void replyUnavailable(int id)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("isDownloadAvailable", 0);
    properties.setValueForKey("downloadSize", 0.0f);
    reply(id, properties);
}

} // namespace Dadez::PlatformReplies
