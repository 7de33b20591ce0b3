/*
 * Turns screen ids into journalling screens for the manager. registerFactory() keeps a factory in
 * a static list and registers a callback to its _build(), which answers through the record it is
 * handed.
 */
#include "ScreenManagement/ScreenTestSupport.h"

#include <algorithm>
#include <memory>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace ScreenTests
{

namespace
{
// The factory callback: builds a JournalScreen when the id is one of the fixture's.
class JournalScreenFactory
{
public:
    JournalScreenFactory(ScreenManagerFixture& fixture, std::vector<unsigned int> ids)
        : mFixture(fixture)
        , mIds(std::move(ids))
    {
    }

    void _build(void* parameters)
    {
        auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
        record->screen = nullptr;
        // An empty list accepts any id; {1, 2} leaves the answer null for 99.
        if (!mIds.empty() && std::find(mIds.begin(), mIds.end(), record->screenId) == mIds.end())
            return;
        auto* screen = new JournalScreen(record->screenId, mFixture.mJournal);
        // The hook runs before the manager receives the screen, so flags set there already hold
        // when it is entered.
        if (mFixture.mConfigure)
            mFixture.mConfigure(*screen);
        record->screen = screen;
    }

    ScreenManagerFixture& mFixture;
    std::vector<unsigned int> mIds;
};

// Holding pointers keeps each factory's address stable when the vector grows, as the registered
// callbacks need.
std::vector<std::unique_ptr<JournalScreenFactory>>& factories()
{
    static std::vector<std::unique_ptr<JournalScreenFactory>> all;
    return all;
}
} // namespace

void ScreenManagerFixture::registerFactory(std::vector<unsigned int> ids)
{
    factories().push_back(std::make_unique<JournalScreenFactory>(*this, std::move(ids)));
    Orvel::ScreenManager::addScreenLoader(
        Orvel::CreateMemberCallbackPtr(*factories().back(), &JournalScreenFactory::_build), 50);
}

void TestGame::loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties)
{
    // Either hook may be unset; calling an empty std::function would throw.
    if (mBeforeLoad)
        mBeforeLoad();
    loadScreenOnThisThread(screen, properties);
    if (mAfterLoad)
        mAfterLoad();
}

} // namespace ScreenTests
