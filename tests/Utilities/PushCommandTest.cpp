/*
 * Follows command URIs from text to handler: splitting them into command, id, parameters and
 * fragment, calling the registered handlers that match, and holding URIs until the game can take
 * them. Parse returns true if the URI was well formed and processed at once, even with no handler
 * for it, and false if it was held or malformed. Held URIs wait in a list in memory or, in the
 * test that sets a database key, in a table, and are replayed by OnGameLoaded or
 * ResumeNotifications.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"
#include "Utilities/PushCommand.h"

using namespace Orvel;

namespace
{

using Parameters = std::map<std::string, std::string>;

TEST(CommandURIParsing, Grammar)
{
    struct Case
    {
        std::string uri;
        std::string command;
        std::string id;
        Parameters parameters;
        std::string fragment;
    };
    // The first ":" after "://" ends the command, so "a:b:c" gives the id "b:c"; without one, "?"
    // or "#" ends it. Parameters are separated by ";", and a repeated key keeps its last value, as
    // a=1;b=2;a=3 shows with a = 3.
    const Case cases[] = {
        {"SeekDadez://TimedPromotion", "TimedPromotion", "", {}, ""},
        {"app://Open:42?pack=3;level=7#intro", "Open", "42", {{"pack", "3"}, {"level", "7"}}, "intro"},
        {"x://TimedPromotion:5", "TimedPromotion", "5", {}, ""},
        {"x://Cmd?a=1;b=2;a=3", "Cmd", "", {{"a", "3"}, {"b", "2"}}, ""},
        {"x://Cmd#frag", "Cmd", "", {}, "frag"},
        {"x://Cmd:9#f", "Cmd", "9", {}, "f"},
        // Presence decides, not position: a ":" in a value still ends the command.
        {"s://c?u=a:b", "c?u=a", "b", {{"u", "a:b"}}, ""},
        {"x://Cmd?k=", "Cmd", "", {{"k", ""}}, ""},
        {"x://Cmd?a=1;", "Cmd", "", {{"a", "1"}}, ""},
        {"x://Cmd?", "Cmd", "", {}, ""},
        {"x://", "", "", {}, ""},
        {"x://a:b:c", "a", "b:c", {}, ""},
        {"x://it's?q='x';r=\"y\"", "it's", "", {{"q", "'x'"}, {"r", "\"y\""}}, ""},
    };
    for (const Case& c : cases)
    {
        CommandData data;
        // Having "://" is enough for success, even with nothing behind it. An empty query is fine
        // here too, although ParseKVpair on its own returns false for empty text.
        ASSERT_TRUE(PushCommand::ParseURI(c.uri, data)) << c.uri;
        EXPECT_EQ(data.command, c.command) << c.uri;
        EXPECT_EQ(data.id, c.id) << c.uri;
        EXPECT_EQ(data.parameters, c.parameters) << c.uri;
        EXPECT_EQ(data.fragment, c.fragment) << c.uri;
    }
    // Without "://" the parse fails and must leave the caller's data as it was.
    CommandData untouched;
    untouched.command = "kept";
    EXPECT_FALSE(PushCommand::ParseURI("TimedPromotion", untouched));
    EXPECT_EQ(untouched.command, "kept");
}

TEST(CommandURIParsing, KeyValuePairs)
{
    Parameters parameters;
    EXPECT_FALSE(PushCommand::ParseKVpair("", parameters));
    EXPECT_TRUE(parameters.empty());
    // The piece without "=" makes the call fail, but the pair read before it stays in the map.
    EXPECT_FALSE(PushCommand::ParseKVpair("a=1;b", parameters));
    EXPECT_EQ(parameters, (Parameters{{"a", "1"}}));
    parameters.clear();
    EXPECT_TRUE(PushCommand::ParseKVpair("a;b=1", parameters)); // a separator before the "=" stays bounded
    EXPECT_EQ(parameters.at("b"), "1");
}

struct Dispatched
{
    std::vector<CommandData> calls;
    // Copies the command, so the test can inspect it after the dispatcher has finished with its
    // own.
    void _onCommand(void* data) { calls.push_back(*static_cast<CommandData*>(data)); }
};

class PushCommandTest : public ::testing::Test
{
protected:
    // The dispatcher is a singleton and its handlers refer to objects local to one test, so
    // registrations and held URIs must not reach the next.
    void SetUp() override { mDispatcher->reset(); }
    void TearDown() override { mDispatcher->reset(); }

    SharedPtr<Callback> callbackFor(Dispatched& target)
    {
        return CreateMemberCallbackPtr(target, &Dispatched::_onCommand);
    }

    PushCommand* mDispatcher = PushCommand::Get();
};

TEST_F(PushCommandTest, MatchingIgnoresCaseAndEmptyPartsMatchAnything)
{
    Dispatched promotion;
    Dispatched seven;
    Dispatched fragment;
    mDispatcher->Register(callbackFor(promotion), "TimedPromotion");
    mDispatcher->Register(callbackFor(seven), "Cmd", "7");
    // The empty id matches any id, while the fragment has to be "intro" in any case.
    mDispatcher->Register(callbackFor(fragment), "cmd", "", "Intro");
    // Ends the initial hold; until then Parse would store the URIs instead of dispatching them.
    mDispatcher->OnGameLoaded();

    EXPECT_TRUE(mDispatcher->Parse("x://TIMEDPROMOTION"));
    EXPECT_TRUE(mDispatcher->Parse("x://TimedPromotion:5"));
    EXPECT_EQ(promotion.calls.size(), 2u);

    // Neither the id 8 nor a missing id matches the handler registered for 7, and with no fragment
    // the third handler stays silent too.
    EXPECT_TRUE(mDispatcher->Parse("x://Cmd:8"));
    EXPECT_TRUE(mDispatcher->Parse("x://Cmd"));
    EXPECT_TRUE(seven.calls.empty());
    EXPECT_TRUE(mDispatcher->Parse("x://CMD:7#intro"));
    EXPECT_EQ(seven.calls.size(), 1u);
    EXPECT_EQ(fragment.calls.size(), 1u);           // every matching handler is called
    EXPECT_TRUE(mDispatcher->Parse("x://Unknown")); // parsed, dropped silently

    EXPECT_FALSE(mDispatcher->Parse("TimedPromotion"));
    EXPECT_EQ(promotion.calls.size(), 2u);
}

TEST_F(PushCommandTest, HeldInMemoryUntilTheGameIsLoaded)
{
    Dispatched promotion;
    mDispatcher->Register(callbackFor(promotion), "TimedPromotion");
    EXPECT_TRUE(mDispatcher->isHolding());
    // False here means held, not malformed; the call itself comes with OnGameLoaded.
    EXPECT_FALSE(mDispatcher->Parse("SeekDadez://TimedPromotion"));
    EXPECT_FALSE(mDispatcher->Parse("SeekDadez://TimedPromotion:2"));
    EXPECT_FALSE(mDispatcher->Parse("malformed"));
    EXPECT_TRUE(promotion.calls.empty());
    mDispatcher->OnGameLoaded();
    ASSERT_EQ(promotion.calls.size(), 2u);
    // The replay keeps the order of arrival, so the URI with id 2 comes second.
    EXPECT_EQ(promotion.calls[1].id, "2");
    // Both dispatched URIs left the list; the malformed one waits for the next resume.
    EXPECT_EQ(mDispatcher->getHeldCommands(), std::list<std::string>{"malformed"});
}

// Puts the dispatcher back on hold from inside its own replay.
struct Reholder
{
    int calls = 0;
    void _onCommand(void*)
    {
        ++calls;
        PushCommand::Get()->HoldNotifications();
    }
};

TEST_F(PushCommandTest, AHandlerThatHoldsAgainDoesNotLoopTheReplay)
{
    Reholder reholder;
    mDispatcher->Register(CreateMemberCallbackPtr(reholder, &Reholder::_onCommand), "Hold");
    mDispatcher->Parse("x://Hold");
    mDispatcher->Parse("x://Hold");
    mDispatcher->ResumeNotifications();
    // The first URI restores the hold, so the second isn't dispatched and stays held. A replay
    // that ran until the list was empty would never finish.
    EXPECT_EQ(reholder.calls, 1);
    EXPECT_EQ(mDispatcher->getHeldCommands().size(), 1u);
}

TEST_F(PushCommandTest, HeldInTheTableWhileAwayFromTheMenu)
{
    FilesTest::ScratchDatabase database(1000, PushCommand::kTableSchema);
    ASSERT_TRUE(database.isOpen());
    Dispatched received;
    mDispatcher->Register(callbackFor(received), "Open");
    // Ends the initial hold first, so that the hold below is a new one that begins with the
    // database key already set.
    mDispatcher->OnGameLoaded();
    // The rows are looked up under 1000 below, so the first entry has to be the scratch database.
    mDispatcher->SetDataBaseKey(DatabaseManager::firstEntryInMap());
    mDispatcher->HoldNotifications();

    // Pasted into a statement, this text would end the string literal and add commands of its own.
    // It must come back from the table character for character.
    const std::string quoted = "app://Open:it's?name=O'Brien');DROP TABLE CommandURI;--#\"x\"";
    EXPECT_FALSE(mDispatcher->Parse(quoted));
    EXPECT_FALSE(mDispatcher->Parse("not a uri"));
    // The malformed text is stored as well, since a URI isn't rejected while it is being held.
    EXPECT_EQ(DatabaseManager::numResults(1000, "HeldPushCommand", "CommandURI", ""), 2);
    {
        DatabaseIterator rows = DatabaseIterator::select(1000, "HeldPushCommand", "CommandURI", "", "rowid ASC");
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.getStringAtIndex(0), quoted); // stored unchanged
    }
    EXPECT_TRUE(received.calls.empty());

    mDispatcher->ResumeNotifications();
    ASSERT_EQ(received.calls.size(), 1u);
    EXPECT_EQ(received.calls[0].id, "it's");
    // The ";" ends the value after "O'Brien')". The pieces behind it have no "=", yet the handler
    // is still called, and "#" starts the fragment.
    EXPECT_EQ(received.calls[0].parameters.at("name"), "O'Brien')");
    EXPECT_EQ(received.calls[0].fragment, "\"x\"");
    // The table is emptied by the replay, the malformed row included.
    EXPECT_EQ(DatabaseManager::numResults(1000, "HeldPushCommand", "CommandURI", ""), 0);
    EXPECT_TRUE(mDispatcher->getHeldCommands().empty());
}

} // namespace
