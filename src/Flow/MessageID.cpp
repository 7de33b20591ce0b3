/*
 * Packs an id and its properties into one platform message and broadcasts it.
 */
#include "Flow/MessageID.h"

namespace Dadez
{

void sendPlatformMessage(int id, const Orvel::PropertyList& properties)
{
    Orvel::Message message(kPlatformMessageCategory, id);
    message.mProperties = properties;
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Dadez
