// Turns horizontal drags into camera movement across a row of pages laid out in world space: each
// page is a group whose local x marks where the camera stands to show it (the camera's x is minus
// the offset). It settles on whole pages, turns pages on request (at once or over a time), shows a
// row of pagination dots and keeps movable groups and the dots fixed on screen. It raises no events.
#pragma once

#include <vector>

#include "Widgets/Widget.h"

namespace Orvel
{

class Camera;
class Widget_Group;
class Widget_Label;

class Widget_ScrollableCamera : public Widget
{
public:
    enum ScrollCameraState : int
    {
        SCS_IDLE = 0,
        SCS_DRAGGING = 1,
        SCS_SETTLING = 2,
        SCS_ANIMATING = 3,
        SCS_JUMPING = 4,
    };

    // Ids of the pagination dots: this base plus the page index.
    static constexpr int kDotIdBase = 5000;

    Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size);
    ~Widget_ScrollableCamera() override;

    // The widget's touch box then rides with the camera: fingers are handed over in the camera's
    // world, and a box left where the first page stands would miss every finger on later pages.
    void initCamera(Camera* camera);
    // Call before adding pages with dots.
    void setPaginationTextures(SharedPtr<Texture> on, SharedPtr<Texture> off);
    void addGroup(Widget_Group* page, bool withDot);
    // Makes dot i as a label of this widget's manager.
    void createFakeSliderIndex(int index);
    void addMovableGroup(Widget_Group* group);
    // time 0: jump on the next update (only while idle); otherwise move there at constant speed.
    void setIndex(int index, float time);
    int getCurrentIndex() const { return mCurrentIndex; }
    float getCurrentIndexPercentage() const { return mIndexFraction; }
    void offsetSlider(Vector2 offset);
    void _updateSlider();

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    FingerInfo* mFinger = nullptr;
    int mFingerId = -1;
    int mCurrentIndex = 0;
    float mIndexFraction = 0.0f;
    int mTargetIndex = 0;
    int mState = SCS_IDLE;
    int mPageCount = 0;
    float mOffset = 0.0f;
    float mLastDelta = 0.0f;
    float mVelocity = 0.0f;
    float mDamping = 0.6f;
    bool mCameraFrozen = false;
    int mAnimTarget = 0;
    float mAnimTime = 0.0f;
    float mAnimDuration = 0.0f;
    std::vector<Widget_Group*> mPages;
    std::vector<Widget_Group*> mMovableGroups;
    std::vector<Widget_Label*> mDots;
    std::vector<int> mDotX;
    std::vector<int> mMovableX;
    Camera* mCamera = nullptr;
    SharedPtr<Texture> mDotOffTexture;
    SharedPtr<Texture> mDotOnTexture;
    bool mSlowSettle = false;
    // The finger's last x on the screen: its position less the camera's x when it was taken. The
    // screens hand fingers over in the camera's world, and the camera follows the finger, so
    // world positions alone would take back each frame half of what the finger moved.
    float mLastFingerX = 0.0f;
    Vector2 mDownPosition;
    float mDragThreshold;
    float mBoxOffsetFromCamera = 0.0f;

private:
    float _pageX(int index) const;
    // A finger's x as the screen saw it (its camera-world x less the camera's x).
    float _onScreenX(const Vector2& position) const;
    int _limitedPage(int index) const;
    void _updateFinger(bool first);
    void _choosePageOnRelease();
    void _letGo();
    // Runs the state's step; answers whether the dots need a refresh.
    bool _stateStep(float dt);
    void _updatePagePosition();
    void _keepFixedOnScreen();
};

} // namespace Orvel
