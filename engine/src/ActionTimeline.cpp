/*
 * Steps queued actions through time. A timeline runs its tracks side by side; each track is a
 * sequence that steps only its front action, while a concurrent list steps its members in one
 * pass. Both go through runAction, where true means finished and lets the list drop the action.
 * Since an action may clear or refill the list running it, the loops hold their own pointers and
 * check before removing.
 */
#include "ActionTimeline.h"

#include <cassert>

#include "Utilities/Callback.h"

namespace Orvel
{

bool runAction(const ActionPtr& action, float dt)
{
    // The caller's own pointer keeps the action alive even if its list is cleared meanwhile.
    ActionPtr keepAlive = action;
    if (!keepAlive->mSetupDone)
    {
        keepAlive->executeSetup(dt);
        keepAlive->mSetupDone = true;
    }
    return keepAlive->execute(dt);
}

// ---------------------------------------------------------------------------------------------

int ActionList::calculateActionUnits() const
{
    int units = 0;
    for (const ActionPtr& action : mActions)
        units += action->calculateActionUnits();
    return units;
}

ActionList::~ActionList()
{
    clearActions();
}

void ActionList::addActionPtr(const ActionPtr& action)
{
    if (action)
        mActions.push_back(action);
}

void ActionList::clearActions()
{
    // Lets a running concurrent pass notice the clearing. The swap empties the list before any
    // action is destroyed, so a destructor that reaches back here finds it empty.
    ++mClearCount;
    std::list<ActionPtr> released;
    released.swap(mActions);
}

bool ActionSequence::execute(float dt)
{
    if (mActions.empty())
        return true;
    ActionPtr action = mActions.front();
    const bool done = runAction(action, dt);
    // Pops only if the same action is still in front, as it may have cleared or refilled the list.
    // Unused dt is not passed on: three actions that finish at once take three calls.
    if (done && !mActions.empty() && mActions.front().get() == action.get())
        mActions.pop_front();
    return mActions.empty();
}

bool ActionConcurrent::execute(float dt)
{
    auto it = mActions.begin();
    while (it != mActions.end())
    {
        ActionPtr action = *it;
        // A count, not a test for emptiness, also catches a list cleared and refilled, where the
        // iterator would be just as invalid.
        const uint32_t clearCount = mClearCount;
        const bool done = runAction(action, dt);
        if (clearCount != mClearCount)
            break; // the action emptied this list while it ran
        if (done)
            it = mActions.erase(it);
        else
            ++it;
    }
    return mActions.empty();
}

// ---------------------------------------------------------------------------------------------

ActionTimeline::~ActionTimeline()
{
    clearActions();
    mTracks.clear();
}

void ActionTimeline::addTrack()
{
    mTracks.push_back(SharedPtr<ActionSequence>(new ActionSequence()));
}

void ActionTimeline::reserve(int count)
{
    while (static_cast<int>(mTracks.size()) < count)
        addTrack();
}

void ActionTimeline::addActionToTrack(int track, const ActionPtr& action)
{
    if (track < 0 || track >= static_cast<int>(mTracks.size()))
        return;
    mTracks[static_cast<size_t>(track)]->addActionPtr(action);
}

int ActionTimeline::getActionUnitsForTrack(int trackID) const
{
    assert(trackID >= 0 && "trackID >= 0");
    assert(trackID < static_cast<int>(mTracks.size()) && "trackID < mTracks.size()");
    return mTracks[static_cast<size_t>(trackID)]->calculateActionUnits();
}

void ActionTimeline::clearActions()
{
    for (const SharedPtr<ActionSequence>& track : mTracks)
        track->clearActions();
}

void ActionTimeline::clearTrack(int track)
{
    if (track >= 0 && track < static_cast<int>(mTracks.size()))
        mTracks[static_cast<size_t>(track)]->clearActions();
}

bool ActionTimeline::execute(float dt)
{
    // Indexing and the pointer copy stay valid if an action adds tracks and the vector
    // reallocates.
    for (size_t i = 0; i < mTracks.size(); ++i)
    {
        SharedPtr<ActionSequence> track = mTracks[i];
        runAction(static_pointer_cast<IAction>(track), dt);
    }
    // Never finished: emptied tracks stay ready for new actions.
    return false;
}

} // namespace Orvel
