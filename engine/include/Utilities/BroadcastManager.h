#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"

namespace Orvel
{

// A receiver's category mask: a message is offered to a receiver when (category AND mask) != 0.
typedef uint32_t MessageCategory;

// The game sends every message with category 16; the game root listens to all six categories (63).
constexpr MessageCategory kMessageCategoryGame = 16;
constexpr MessageCategory kMessageCategoryAll = 63;

// A broadcast message: category bits, an id within the category and a property list of arguments.
// Built on the sender's stack, sent, destroyed by the sender; receivers copy what they keep.
class Message
{
public:
    Message(MessageCategory category, int32_t id)
        : mCategory(category)
        , mID(id)
    {
    }
    virtual ~Message() = default;

    MessageCategory getCategory() const { return mCategory; }
    int32_t getID() const { return mID; }

    void setValueForKey(const std::string& key, const Property& value) { mProperties.setValueForKey(key, value); }
    bool keyExists(const std::string& key) const { return mProperties.keyExists(key); }
    const Property* getValueForKey(const std::string& key) const { return mProperties.getValueForKey(key); }
    const Property& operator[](const std::string& key) const { return mProperties[key]; }

    MessageCategory mCategory;
    int32_t mID;
    PropertyList mProperties;
};

// Base of everything that receives broadcast messages. A receiver is registered with the broadcast
// manager for exactly its lifetime: the constructor appends it, the destructor removes it.
class MessageReceiver
{
public:
    explicit MessageReceiver(MessageCategory categoryMask);
    virtual ~MessageReceiver();

    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // The handler; true means handled, and the message goes to nobody else. The base returns false.
    virtual bool messageRx(const Message& message);

    MessageCategory getCategoryMask() const { return mCategoryMask; }

protected:
    MessageCategory mCategoryMask;
};

// The process-wide message bus. Delivery is synchronous, on the sender's thread, in registration
// order, until a receiver reports the message handled. No lock: receivers are registered and messages
// delivered by one thread at a time.
class BroadcastManager
{
public:
    static BroadcastManager* getInstancePtr();

    // Offers the message to every receiver whose mask meets its category (see the .cpp for the rules
    // about receivers added or removed during the delivery).
    void messageTx(const Message& message);

    size_t getReceiverCount() const { return mReceivers.size(); }

    // Used by MessageReceiver's constructor and destructor.
    void _addReceiver(MessageReceiver* receiver);
    void _removeReceiver(MessageReceiver* receiver);

private:
    BroadcastManager();

    static BroadcastManager* mInstancePtr;

    std::vector<MessageReceiver*> mReceivers;
    // Positions of the deliveries in progress (nested sends), kept right when receivers are removed.
    std::vector<std::ptrdiff_t*> mDeliveryPositions;
};

} // namespace Orvel
