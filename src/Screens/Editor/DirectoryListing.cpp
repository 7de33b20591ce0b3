/*
 * Sends a folder listing request as a platform message and turns an answering message's numbered
 * keys into a vector, giving up on the whole answer at the first gap.
 */
#include "Screens/Editor/DirectoryListing.h"

#include "Flow/MessageID.h"
#include "Utilities/Logger.h"

namespace Dadez::DirectoryListing
{

std::optional<std::vector<std::string>> entriesOf(const Orvel::Message& message, const char* receiver)
{
    const Orvel::Property* count = message.getValueForKey("count");
    // A count of 0 passes and gives an empty vector, which callers can tell apart from the nullopt
    // of a bad answer.
    if (count == nullptr || count->asInt() < 0)
    {
        Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR, "%s: directory listing without a valid \"count\"; ignored\n",
                              receiver);
        return std::nullopt;
    }
    std::vector<std::string> entries;
    for (int index = 0; index < count->asInt(); ++index)
    {
        const Orvel::Property* entry = message.getValueForKey(std::to_string(index));
        if (entry == nullptr)
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR,
                                  "%s: directory listing without its entry %d of %d; ignored\n", receiver, index,
                                  count->asInt());
            return std::nullopt;
        }
        entries.push_back(entry->asString());
    }
    return entries;
}

std::string lastComponent(const std::string& entry)
{
    // "/Dadez/Levels/a.xml" gives "a.xml"; an entry ending in "/" gives an empty string, and one
    // without a slash comes back whole.
    const size_t slash = entry.rfind('/');
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

void request(const std::string& folder, const std::string& extension)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("dir", folder);
    properties.setValueForKey("extension", extension);
    sendPlatformMessage(MID_RequestListDirectory, properties);
}

} // namespace Dadez::DirectoryListing
