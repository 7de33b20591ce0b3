// Timed actions of the results side: an animation of the portal scene played until it completes,
// and a wait until the play screen's next level has been built.
#pragma once

#include <string>

#include "ActionTimeline.h"
#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"

namespace Orvel
{
class Widget_Animation;
}

namespace Dadez
{

// Plays an animation on the portal scene widget. When it waits, it ends once the scene reports the
// animation finished; it ends at once when the name is empty, the widget is gone or the scene
// cannot play the animation.
class Action_PlaySceneAnimation : public Orvel::IAction
{
public:
    Action_PlaySceneAnimation(const Orvel::SharedPtr<Orvel::Widget_Animation>& scene, const std::string& name,
                              Orvel::AnimationPlaybackMode mode, int count, bool waitForEnd);
    ~Action_PlaySceneAnimation() override;
    void executeSetup(float dt) override;
    bool execute(float dt) override;
    void _finished(void* unused);

private:
    Orvel::WeakPtr<Orvel::Widget_Animation> mScene;
    std::string mName;
    Orvel::AnimationPlaybackMode mMode;
    int mCount;
    bool mWaitForEnd;
    bool mDone = false;
    Orvel::SharedPtr<bool> mAlive;
};

// Ends once the play screen reports its level built, or at once without a play screen.
class Action_WaitForWorldLoad : public Orvel::IAction
{
public:
    bool execute(float dt) override;
};

} // namespace Dadez
