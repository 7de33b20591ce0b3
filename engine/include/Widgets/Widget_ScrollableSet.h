// A row of pages (one group each) side by side at a fixed spacing, dragged horizontally and settling
// on whole pages: a flick turns one page, the row springs back at the first and the last page, an
// animated move ("dolly") goes to a page on request, and a linked slider follows the pages and
// drives them. It draws nothing and raises no events; screens read mIndex and mOffSet.
#pragma once

#include <vector>

#include "Widgets/Widget.h"

namespace Orvel
{

class Widget_Group;
class Widget_Slider;

class Widget_ScrollableSet : public Widget
{
public:
    Widget_ScrollableSet(int id, Vector2 pos, Vector2 size);
    ~Widget_ScrollableSet() override;

    // Places the page one spacing right of the previous one (at the height it already has) and
    // appends it (not owned).
    void addGroup(Widget_Group* page);
    // Goes to the page at once (limited to the pages there are).
    void setIndex(int index);
    // Starts an animated move to the page: a wait of a quarter duration, the eased move, then a hold.
    void dollyTo(int index, float duration);
    // Links the slider (after all pages were added): one step per page.
    void linkSlider(Widget_Slider* slider);
    // Called by the linked slider's update after a drag; the row jumps with it.
    void sliderMoved(Widget_Slider* slider);
    // The offset at which the last page is in place.
    float lastPageOffset() const;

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
    int mIndex = 0;
    int mStartIndex = 0;
    int mPageCount = 0;
    float mOffSet = 0.0f;
    float mLastDelta = 0.0f;
    float mPageSpacing;
    float mTimeSinceRelease = 0.0f;
    float mVelocity = 0.0f;
    float mDamping = 0.9f;
    int mDollyTarget = -1;
    float mDollyProgress = -1.0f;
    float mDollyDuration = -1.0f;
    std::vector<Widget_Group*> mPages;
    std::vector<int> mPageX;
    Widget_Slider* mSlider = nullptr;

private:
    void _updateFinger(bool first);
    void _updateSlider();
    void _placePages();
    void _updateDolly(float dt);
    // Coasting and settling without a finger; answers whether the slider needs a refresh.
    bool _settle(float dt);
    void _release();
    int _limitedPage(int index) const;
    bool mReleasePending = false;
};

} // namespace Orvel
