// The animation test screen (502): plays the animations of one animated character from a fixed table
// of skeletons. It steps forward and back through the character's animation list (wrapping round),
// replays, pauses and resumes the current animation, with switches for looping and cross-fading, and
// changes the character.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/Camera.h"
#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
class SkeletonActor;
class Widget_Label;
class Widget_Toggle;
} // namespace Orvel

namespace Dadez
{

class Screen_AnimationTest : public QelmScreen
{
public:
    struct ActorEntry
    {
        std::string skeleton;
        std::string animations;
    };
    static const std::vector<ActorEntry> SKELETON_ACTORS;

    static constexpr const char* kLayout = "/Dadez/Data/SN_AnimationTest.xml";
    static constexpr int W_Next = 0;
    static constexpr int W_Previous = 1;
    static constexpr int W_Back = 2;
    static constexpr int W_Loop = 3;
    static constexpr int W_CrossFade = 4;
    static constexpr int W_Name = 5;
    static constexpr int W_Replay = 6;
    static constexpr int W_Pause = 7;
    static constexpr int W_PreviousActor = 8;
    static constexpr int W_NextActor = 9;
    static constexpr int W_Lines = 501;
    static constexpr int W_FirstSkeletonOnly = 502;
    static constexpr int W_LastSkeletonOnly = 505;
    // Skeleton, props and particle emitters.
    static constexpr int kActorDrawParts = 13;
    static constexpr int kReloadedActorLayer = 9;

    Screen_AnimationTest();
    ~Screen_AnimationTest() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;

    Orvel::SkeletonActor* actor() const { return mActor.get(); }
    const Orvel::Camera& camera() const { return mCamera; }
    unsigned int actorIndex() const { return mActorIndex; }
    // The animation playing or paused, as the actor names it; empty without one.
    std::string currentAnimationName() const;
    bool isAnimationPlaying() const;

    void _eventCallback(void* parameters);

private:
    void _finishedLoadingWidgets(void* result);
    void _makeActor();
    void _playAnimation(int which);
    void _pauseOrResume();
    void _reloadCurrentActor(bool next);
    void _startActor(const Orvel::Vector2& position, const Orvel::Vector2& scale);
    // A world size or offset as screen points through the camera.
    Orvel::Vector2 _toScreen(const Orvel::Vector2& world) const;

    unsigned int mActorIndex = 0;
    std::unique_ptr<Orvel::SkeletonActor> mActor;
    Orvel::Camera mCamera{Orvel::Vector2(32.0f, 48.0f), Orvel::Vector2(16.0f, 24.0f)};
    Orvel::CameraController mCameraController;
    Orvel::Widget_Label* mNameLabel = nullptr;
    Orvel::Widget_Toggle* mLoopToggle = nullptr;
    Orvel::Widget_Toggle* mCrossFadeToggle = nullptr;
};

} // namespace Dadez
