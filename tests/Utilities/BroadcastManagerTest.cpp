/*
 * Pins down how the broadcast manager offers a message to its receivers: by category mask, in
 * registration order, until one handles it, even when receivers come, go or send again during the
 * walk. Journal receivers register when constructed, unregister when destroyed and write their
 * names into one shared journal, so a test can compare the delivery order as a single string. The
 * fixture also checks that the receiver count ends where it began.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

using Orvel::BroadcastManager;
using Orvel::Message;
using Orvel::MessageCategory;
using Orvel::MessageReceiver;

namespace
{

// Receivers other tests leave registered never see these messages: the ids are this file's own.
constexpr int32_t kTestId = 424242;

// Records every offer in a shared journal; its handler can be replaced per test.
class JournalReceiver : public MessageReceiver
{
public:
    JournalReceiver(MessageCategory mask, std::string name, std::vector<std::string>& journal, bool handles = false)
        : MessageReceiver(mask)
        , mName(std::move(name))
        , mJournal(journal)
        , mHandles(handles)
    {
    }

    bool messageRx(const Message& message) override
    {
        if (message.getID() != kTestId)
            return false;
        mJournal.push_back(mName);
        // Copies first: the handler may destroy this receiver.
        const bool handles = mHandles;
        const std::function<void(const Message&)> onMessage = mOnMessage;
        if (onMessage)
            onMessage(message);
        return handles;
    }

    std::string mName;
    // Held by reference, so the journal must outlive the receiver; the fixture owns it and the
    // receivers are locals of the tests.
    std::vector<std::string>& mJournal;
    bool mHandles;
    std::function<void(const Message&)> mOnMessage;
};

// Puts a space after each name, the last one included, which is why the expected strings end in a
// space. An empty journal gives "".
std::string joined(const std::vector<std::string>& journal)
{
    std::string text;
    for (const std::string& entry : journal)
        text += entry + " ";
    return text;
}

class BroadcastManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedMinimum = Orvel::Logger::mMinimalSeverityToLog;
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_WARN; // keep the registration traces quiet
        // Compared with itself rather than with 0, since receivers from elsewhere may already be
        // registered.
        mCountBefore = BroadcastManager::getInstancePtr()->getReceiverCount();
    }
    void TearDown() override
    {
        // The receivers local to the test are destroyed by now, so a different count means that
        // one was left registered or removed twice.
        EXPECT_EQ(BroadcastManager::getInstancePtr()->getReceiverCount(), mCountBefore);
        Orvel::Logger::mMinimalSeverityToLog = mSavedMinimum;
    }

    // Callers read the journal as soon as this returns, so they depend on messageTx delivering
    // before it returns.
    static void send(MessageCategory category)
    {
        Message message(category, kTestId);
        message.setValueForKey("arg", 5);
        BroadcastManager::getInstancePtr()->messageTx(message);
    }

    std::vector<std::string> mJournal;
    int32_t mSavedMinimum = 0;
    size_t mCountBefore = 0;
};

} // namespace

TEST_F(BroadcastManagerTest, MasksSelectReceiversInRegistrationOrder)
{
    // One shared bit between mask and category is enough. 63 covers the bits 1 to 32, so it meets
    // 8 and 16 but not 64, and 8 | 32 meets the category 16 | 32 through the 32.
    JournalReceiver all(63, "all", mJournal);
    JournalReceiver game(16, "game", mJournal);
    JournalReceiver other(8 | 32, "other", mJournal);
    JournalReceiver game2(16, "game2", mJournal);

    struct Case
    {
        MessageCategory category;
        const char* expected;
    } cases[] = {
        {16, "all game game2 "},
        {8, "all other "},
        {64, ""},
        {0, ""}, // category 0 meets no mask
        {16 | 32, "all game other game2 "},
    };
    for (const Case& c : cases)
    {
        mJournal.clear();
        send(c.category);
        EXPECT_EQ(joined(mJournal), c.expected) << "category " << c.category;
    }
}

TEST_F(BroadcastManagerTest, HandledMessageStopsDelivery)
{
    JournalReceiver first(16, "first", mJournal, true);
    JournalReceiver second(16, "second", mJournal);
    // The payload set in send must reach the receiver intact.
    first.mOnMessage = [](const Message& message) { EXPECT_EQ(message["arg"].asInt(), 5); };
    send(16);
    EXPECT_EQ(joined(mJournal), "first ");
}

TEST_F(BroadcastManagerTest, ReceiverRegisteredDuringDeliveryGetsTheSameMessage)
{
    std::unique_ptr<JournalReceiver> late;
    JournalReceiver first(16, "first", mJournal);
    JournalReceiver second(16, "second", mJournal);
    first.mOnMessage = [&](const Message&)
    {
        // Registers the new receiver while the walk is on its first entry. It lands at the end and
        // is still reached, so the walk can't work with an end fixed at the start.
        if (!late)
            late = std::make_unique<JournalReceiver>(16, "late", mJournal);
    };
    send(16);
    EXPECT_EQ(joined(mJournal), "first second late ");
}

// A receiver destroyed during a delivery (a screen popped by a message) must not make the walk skip
// the receiver after it, nor offer anybody the message twice.
TEST_F(BroadcastManagerTest, ReceiverRemovedDuringDeliveryDoesNotDisturbTheWalk)
{
    // doomed has already been visited when killer destroys it, which tests removal behind the
    // current position; self tests removal at the position itself.
    auto doomed = std::make_unique<JournalReceiver>(16, "doomed", mJournal);
    JournalReceiver killer(16, "killer", mJournal);
    JournalReceiver after(16, "after", mJournal);
    auto self = std::make_unique<JournalReceiver>(16, "self", mJournal);
    JournalReceiver last(16, "last", mJournal);
    killer.mOnMessage = [&](const Message&) { doomed.reset(); };
    // Destroys the receiver whose handler is running. The lambda survives because messageRx calls
    // a local copy of it, not the member that dies here.
    self->mOnMessage = [&](const Message&) { self.reset(); };
    send(16);
    EXPECT_EQ(joined(mJournal), "doomed killer after self last ");
}

TEST_F(BroadcastManagerTest, NestedSendFromInsideAReceiver)
{
    JournalReceiver outer(16, "outer", mJournal);
    JournalReceiver inner(16 | 1, "inner", mJournal);
    bool nested = false;
    outer.mOnMessage = [&](const Message&)
    {
        if (nested)
            return;
        nested = true;
        // Category 1 meets inner's mask but not outer's. This delivery finishes before the outer
        // walk goes on, so inner is journaled first for 1 and then for 16.
        send(1);
    };
    send(16);
    EXPECT_EQ(joined(mJournal), "outer inner inner ");
}

TEST_F(BroadcastManagerTest, RemovingAnUnregisteredReceiverLogsAWarning)
{
    JournalReceiver receiver(16, "r", mJournal);
    BroadcastManager* manager = BroadcastManager::getInstancePtr();
    manager->_removeReceiver(&receiver);
    // Taken after the first, successful removal; the second one must leave it unchanged and name
    // it in the warning.
    const size_t count = manager->getReceiverCount();
    // Captures the second removal alone. The fixture's minimum of LS_WARN keeps the traces out, so
    // the warning has to be the entire output.
    testing::internal::CaptureStderr();
    manager->_removeReceiver(&receiver);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[Orvel] WARN:not found!  new count " + std::to_string(count) + "\n");
    EXPECT_EQ(manager->getReceiverCount(), count);
    manager->_addReceiver(&receiver); // so that its destructor finds it
}
