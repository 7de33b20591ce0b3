// A text label on a solid box with a small triangular pointer, kept on screen: the box sits above
// the point it points at (below with pointUp), shifts sideways to stay inside the screen band, and
// the pointer follows its target unless that would take it out of the box.
#pragma once

#include <string>

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

class Widget_ToolTip : public Orvel::Widget_Label
{
public:
    static constexpr const char* kBoxTexture = "/Dadez/Textures/white.png";
    static constexpr const char* kFont = "outlined";

    Widget_ToolTip(int id, const std::string& text, Orvel::Color color);
    ~Widget_ToolTip() override = default;

    void setText(const std::string& text);
    void setArrowPosition(const Orvel::Vector2& target);
    void setToolTipOffset(const Orvel::Vector2& offset) { toolTipOffset = offset; }
    void setArrowPadding(float padding) { arrowPadding = padding; }
    void setPointUp(bool up) { pointUp = up; }

    bool update(float dt, WidgetActionRet& ret) override;
    void draw(Orvel::SpriteBatch* batch) override;

    // The box's size in screen units (text size plus margin).
    Orvel::Vector2 boxSize() const;

    Orvel::SharedPtr<Orvel::Texture> boxTexture;
    Orvel::Color color;
    Orvel::Vector2 arrowPosition{0.0f, 0.0f};
    Orvel::Vector2 arrowSize{10.0f, 10.0f};
    Orvel::Vector2 arrowBaseOffset{0.0f, -10.0f};
    Orvel::Vector2 toolTipOffset{0.0f, 0.0f};
    Orvel::Vector2 boxMargin{16.0f, 5.0f};
    bool pointUp = false;
    float arrowPadding = 10.0f;

private:
    void _updatePosition();
};

} // namespace Dadez
