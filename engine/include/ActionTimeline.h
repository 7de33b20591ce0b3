#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// A timed action: stepped by its container with the update's time step until it reports done.
class IAction
{
public:
    IAction() = default;
    virtual int calculateActionUnits() const { return 1; }
    virtual ~IAction() = default;
    // Called once, just before the first execute, with the same time step.
    virtual void executeSetup(float dt) { (void)dt; }
    // Advances the action by dt seconds; true when it is done.
    virtual bool execute(float dt) = 0;

    bool mSetupDone = false;
};

using ActionPtr = SharedPtr<IAction>;

// Runs one action for a container step: its setup first if it has not run yet.
bool runAction(const ActionPtr& action, float dt);

// A list of actions in insertion order; the list owns them.
class ActionList : public IAction
{
public:
    int calculateActionUnits() const override;
    ~ActionList() override;

    template <typename T>
    void addAction(T* action)
    {
        addActionPtr(CreateActionPtr(action));
    }
    void addActionPtr(const ActionPtr& action);
    // Drops every action, including one that is running (it lives until its step returns).
    void clearActions();
    bool isEmpty() const { return mActions.empty(); }
    size_t getActionCount() const { return mActions.size(); }

protected:
    std::list<ActionPtr> mActions;
    uint32_t mClearCount = 0;
};

// Runs its first action until it is done, then the next: one action per step.
class ActionSequence : public ActionList
{
public:
    bool execute(float dt) override;
};

// Runs all its actions at every step until each is done.
class ActionConcurrent : public ActionList
{
public:
    bool execute(float dt) override;
};

// Numbered tracks, each a sequence; never done.
class ActionTimeline : public IAction
{
public:
    ActionTimeline() = default;
    ~ActionTimeline() override;

    void addTrack();
    void reserve(int count);
    int getTrackCount() const { return static_cast<int>(mTracks.size()); }

    template <typename T>
    void addActionToTrack(int track, T* action)
    {
        addActionToTrack(track, CreateActionPtr(action));
    }
    void addActionToTrack(int track, const ActionPtr& action);
    int getActionUnitsForTrack(int track) const;
    void clearActions();
    // Empties one track; an id outside the tracks changes nothing.
    void clearTrack(int track);
    bool execute(float dt) override;

private:
    std::vector<SharedPtr<ActionSequence>> mTracks;
};

} // namespace Orvel
