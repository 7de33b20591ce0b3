// A fill texture over a background texture, the fill's width following a value from 0 to 1.
#pragma once

#include <string>

#include "Widgets/Widget.h"
#include "Math/Color.h"

namespace Orvel
{

class Widget_ProgressBar : public Widget
{
public:
    enum FillMode : int32_t
    {
        FM_STRETCH = 0, // the whole fill texture stretched over the fill quad
        FM_CLAMP = 1,   // the left part of the texture, in proportion to the value
        FM_REPEAT = 2,  // the texture repeats once per repeat step of value
    };

    // Lower-cased: "clamp" 1, "repeat" 2, anything else 0.
    static FillMode stringToFillMode(const std::string& text);

    Widget_ProgressBar(int id, Vector2 position, Vector2 size);
    Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background, SharedPtr<Texture> fill,
                       float padding, FillMode mode);
    Widget_ProgressBar(const Widget_ProgressBar& other) = default;
    Widget_ProgressBar& operator=(const Widget_ProgressBar& other) = default;
    ~Widget_ProgressBar() override = default;

    // Fractions of the widget size left free around the fill.
    void setPadding(float left, float right, float top, float bottom);
    // Stores the value clamped to 0..1; the next update reports it once.
    void updateValue(float value);
    float getValue() const { return mValue; }
    // Centre and size of the fill quad as it is drawn.
    Vector2 getFillCentre() const;
    Vector2 getFillSize() const;

    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    void draw(SpriteBatch* batch) override;

    Vector2 mPaddingOffset;
    Vector2 mFillOffset;
    Vector2 mFillArea;
    float mValue = 0.0f;
    float mRepeatStep = 0.1f;
    FillMode mFillMode = FM_CLAMP;
    bool mValueChanged = false;
    Color mBarColor = Color::White;
};

} // namespace Orvel
