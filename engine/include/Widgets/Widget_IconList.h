// A grid of icons, a fixed number per row, that scrolls vertically inside the widget with a drag,
// coasts after release and springs back at the ends, with a scroll bar at its right edge. Tapping
// an icon selects (highlights) it and raises an event with the icon's id. Icons given by texture
// name are loaded the first time they are drawn.
#pragma once

#include <string>
#include <vector>

#include "Widgets/Widget.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_IconList : public Widget
{
public:
    struct Icon
    {
        SharedPtr<Texture> texture;
        std::string textureName;
        int id = 0;
    };

    Widget_IconList(int id, Vector2 pos, Vector2 size);
    ~Widget_IconList() override;

    // Sizes the widget to the grid width and the given height and stores the grid measures.
    void setIconListSizes(Vector2 iconSize, int iconsPerRow, int height, int edgePadding, int iconPadding);
    void addIcon(SharedPtr<Texture> texture, int id);
    void addIcon(std::string textureName, int id);
    // The icon index under a point of the widget's own (unrotated) frame; -1 when none.
    int _iconFromPos(Vector2 point) const;
    // Centre of icon i in the widget's own frame, with the current scroll.
    Vector2 _iconCentre(int index) const;

    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    std::vector<Icon> mIcons;
    int mIconsPerRow = 1;
    int mEdgePadding = 0;
    int mIconPadding = 0;
    Vector2 mIconSize;
    float mVelocity = 0.0f;
    float mDamping = 0.9f;
    float mScrollOffset = 0.0f;
    float mLastDelta = 0.0f;
    float mMinScroll = 0.0f;
    int mPressedIcon = -1;
    int mSelectedIcon = -1;
    bool mTapped = false;
    FingerInfo* mFinger = nullptr;

private:
    void _applySizes(Vector2 iconSize, int iconsPerRow, int height, int edgePadding, int iconPadding);
    void _updateMinScroll();
    void _updateFinger();
    void _drawIcon(SpriteBatch* batch, size_t index, const Vector2& origin, float angle);
    void _drawScrollBar(SpriteBatch* batch, const Vector2& origin, float angle);
};

} // namespace Orvel
