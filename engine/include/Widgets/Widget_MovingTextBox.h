// A ticker: one line of text at a time moves across the box in one of four directions at a fixed
// speed, clipped to the box less its paddings. When the line has left the clip rectangle the next
// line enters; after the last line the first comes back. A tap on the box is reported.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_MovingTextBox : public Widget
{
public:
    enum MovementDirection : int
    {
        MD_LEFT = 0,
        MD_RIGHT = 1,
        MD_UP = 2,
        MD_DOWN = 3
    };

    // One line of the ticker with its size as measured when it was added.
    struct TextLineInfo
    {
        std::string text;
        float width = 0.0f;
        float height = 0.0f;
    };

    // Lower-cased "left" 0, "right" 1, "up" 2, "down" 3; anything else 0.
    static int stringToMovementDirection(const std::string& text);

    Widget_MovingTextBox(int id, const Vector2& pos, const Vector2& size);
    Widget_MovingTextBox(const Widget_MovingTextBox& other) = default;
    Widget_MovingTextBox& operator=(const Widget_MovingTextBox& other) = default;
    ~Widget_MovingTextBox() override = default;

    void addString(const std::string& text);
    void clearStrings();
    void setPadding(float left, float right, float top, float bottom);
    void advanceToNextString();
    // The line on show, or null while there is none.
    const TextLineInfo* getCurrentLine() const;
    size_t getCurrentLineIndex() const { return mCurrentLine; }

    void setLocalPosition2D(const Vector2& position) override;
    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void _updateBorders();
    void _setTextStartingPos();

    Color mBGColorBlend = Color::White;
    Rect mClipRect;
    Vector2 mTextOffset;
    std::vector<TextLineInfo> mLines;
    size_t mCurrentLine = 0; // index into mLines; meaningless while it is empty
    Color mTextColor = Color(0, 0, 0, 255);
    float mPaddingLeft = 0.0f;
    float mPaddingRight = 0.0f;
    float mPaddingTop = 0.0f;
    float mPaddingBottom = 0.0f;
    float mTextScale = 1.0f;
    int mMovementDirection = MD_LEFT;
    float mSpeed = 50.0f;
    int mFingerId = -1;
    bool mTapped = false;
};

} // namespace Orvel
