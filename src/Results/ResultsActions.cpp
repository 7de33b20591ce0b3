/*
 * Starts a scene animation once in executeSetup and then merely polls a done flag, which the
 * scene's completion callback sets; the world-load wait polls the play host instead. The action
 * and its callback share a heap flag that the destructor clears, because the callback holds a raw
 * pointer to the action. The widget is held weakly, so the action does not keep it alive.
 */
#include "Results/ResultsActions.h"

#include "Results/ResultsPlayHost.h"
#include "Widgets/Widget_Animation.h"

namespace Dadez
{

namespace
{
// The completion handed to the scene outlives this action when the track is emptied early; it
// reports only while the action still lives.
struct SceneAnimationFinished : public Orvel::Callback
{
    SceneAnimationFinished(Action_PlaySceneAnimation* action, const Orvel::SharedPtr<bool>& alive)
        : mAction(action)
        , mAlive(alive)
    {
    }
    void invoke(void* parameters) override
    {
        // The flag must be read before mAction is touched, since the pointer dangles once the
        // action is destroyed.
        if (mAlive && *mAlive)
            mAction->_finished(parameters);
    }
    Action_PlaySceneAnimation* mAction;
    Orvel::SharedPtr<bool> mAlive;
};
} // namespace

Action_PlaySceneAnimation::Action_PlaySceneAnimation(const Orvel::SharedPtr<Orvel::Widget_Animation>& scene,
                                                     const std::string& name, Orvel::AnimationPlaybackMode mode,
                                                     int count, bool waitForEnd)
    : mScene(scene)
    , mName(name)
    , mMode(mode)
    , mCount(count)
    , mWaitForEnd(waitForEnd)
    , mAlive(new bool(true))
{
}

Action_PlaySceneAnimation::~Action_PlaySceneAnimation()
{
    *mAlive = false;
}

void Action_PlaySceneAnimation::executeSetup(float)
{
    Orvel::SharedPtr<Orvel::Widget_Animation> scene = mScene.lock();
    if (!scene || mName.empty())
    {
        mDone = true;
        return;
    }
    Orvel::SharedPtr<Orvel::Callback> completion;
    if (mWaitForEnd)
        completion = Orvel::SharedPtr<Orvel::Callback>(new SceneAnimationFinished(this, mAlive));
    // mDone is only ever raised here, never reset, so a completion that fires during playAnimation
    // itself is not lost.
    if (!scene->playAnimation(mName, mMode, mCount, completion) || !mWaitForEnd)
        mDone = true;
}

bool Action_PlaySceneAnimation::execute(float)
{
    return mDone;
}

void Action_PlaySceneAnimation::_finished(void*)
{
    mDone = true;
}

bool Action_WaitForWorldLoad::execute(float)
{
    // The host is looked up on each call, so a play screen that goes away during the wait ends it.
    ResultsPlayHost* host = ResultsPlayHost::find();
    return host == nullptr || host->isWorldLoaded();
}

} // namespace Dadez
