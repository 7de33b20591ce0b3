#include "Utilities/BroadcastManager.h"

#include <algorithm>

#include "Utilities/Logger.h"

namespace Orvel
{

BroadcastManager* BroadcastManager::mInstancePtr = nullptr;

MessageReceiver::MessageReceiver(MessageCategory categoryMask)
    : mCategoryMask(categoryMask)
{
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

MessageReceiver::~MessageReceiver()
{
    BroadcastManager::getInstancePtr()->_removeReceiver(this);
}

bool MessageReceiver::messageRx(const Message&)
{
    return false;
}

BroadcastManager::BroadcastManager()
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "BroadcastManager::BroadcastManager()\n");
}

BroadcastManager* BroadcastManager::getInstancePtr()
{
    // Created on first use and never destroyed: receivers with static lifetime may still unregister
    // while the process ends.
    if (!mInstancePtr)
        mInstancePtr = new BroadcastManager();
    return mInstancePtr;
}

// Delivery walks the list by position and reads its end again after every receiver, so a receiver
// registered during the delivery (appended at the end) is offered the same message when its turn
// comes. A receiver removed during the delivery moves the walk's position back when it stood at or
// before it, so no remaining receiver is skipped or offered the message twice.
void BroadcastManager::messageTx(const Message& message)
{
    if (message.mCategory == 0)
        return;
    std::ptrdiff_t position = 0;
    mDeliveryPositions.push_back(&position);
    bool handled = false;
    for (; !handled && position < static_cast<std::ptrdiff_t>(mReceivers.size()); ++position)
    {
        MessageReceiver* receiver = mReceivers[static_cast<size_t>(position)];
        if ((message.mCategory & receiver->getCategoryMask()) == 0)
            continue;
        handled = receiver->messageRx(message);
    }
    mDeliveryPositions.pop_back();
}

void BroadcastManager::_addReceiver(MessageReceiver* receiver)
{
    Logger::printf("Orvel", Logger::LS_VERBOSE, "BroadcastManager::_addReceiver( %p ) count %d\n",
                   static_cast<void*>(receiver), static_cast<int>(mReceivers.size()));
    mReceivers.push_back(receiver);
}

void BroadcastManager::_removeReceiver(MessageReceiver* receiver)
{
    Logger::printf("Orvel", Logger::LS_VERBOSE, "BroadcastManager::_removeReceiver( %p )...",
                   static_cast<void*>(receiver));
    auto it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (it == mReceivers.end())
    {
        Logger::printf("Orvel", Logger::LS_WARN, "not found!  new count %d\n", static_cast<int>(mReceivers.size()));
        return;
    }
    const std::ptrdiff_t removedAt = it - mReceivers.begin();
    mReceivers.erase(it);
    // The walk's position is advanced after the current receiver returns; an entry removed at or
    // before it shifts the rest one place down (to -1 for a removal at 0; the increment follows).
    for (std::ptrdiff_t* position : mDeliveryPositions)
        if (removedAt <= *position)
            --*position;
    Logger::printf("Orvel", Logger::LS_VERBOSE, "found.  new count %d\n", static_cast<int>(mReceivers.size()));
}

} // namespace Orvel
