// An on/off switch: a touch flips its state and raises an event with the new state. It shows one of
// two pictures by state and two fixed texts, and can spring back by itself after a delay or after
// the sound it plays on a touch has finished.
#pragma once

#include <string>

#include "ActionTimeline.h"
#include "Containers/SharedPtr.h"
#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_Toggle : public Widget
{
public:
    // Text placement: both texts right of the picture, or on text right and off text left.
    enum Align : int32_t
    {
        ALIGN_LEFT_RIGHT = 0,
        ALIGN_RIGHT = 1
    };

    Widget_Toggle(int id, Vector2 pos, Vector2 size);
    // A copy gets a timeline of its own, so that a pending spring-back never reaches another toggle.
    Widget_Toggle(const Widget_Toggle& other);
    // Copies the state; the target keeps its own timeline.
    Widget_Toggle& operator=(const Widget_Toggle& other);
    ~Widget_Toggle() override;

    void setResetDelay(float delay);
    void setTextureOn(SharedPtr<Texture> texture);
    void setTextureOff(SharedPtr<Texture> texture);
    // The spring-back, run by the timeline.
    void _delayCallback(void* data);
    // True while a spring-back or a sound of an earlier touch is pending.
    bool isPending() const;

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    SharedPtr<Texture> mTextureOn;
    SharedPtr<Texture> mTextureOff;
    Rect mTextureOnRect;
    Rect mTextureOffRect;
    std::string mTextOn;
    std::string mTextOff;
    float mTextScale = 1.0f;
    Color mTextColor = Color::Black;
    int mAlign = ALIGN_RIGHT;
    bool mOn = false;
    bool mChanged = false;
    float mResetDelay = -1.0f;
    int mSound = -1;
    SharedPtr<ActionTimeline> mTimeline;

private:
    static SharedPtr<ActionTimeline> _newTimeline();
    void _copyState(const Widget_Toggle& other);
};

} // namespace Orvel
