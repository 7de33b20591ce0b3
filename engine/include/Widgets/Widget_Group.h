// An invisible widget that moves, scales, shows, hides and recolours a set of other widgets as one.
// Its members stay ordinary widgets of their manager; the group only keeps them with their offsets.
#pragma once

#include <map>

#include "Widgets/Widget.h"
#include "Math/Color.h"

namespace Orvel
{

class Widget_Group : public Widget
{
public:
    Widget_Group(int id, Vector2 pos, Vector2 size);
    ~Widget_Group() override;

    // Records the widget with its offset from the group; a member keeps its first offset.
    void addWidget(Widget* widget);
    // The first member (in map order) named with the id; null when none.
    Widget* getWidget(int id) const;
    void setColor(const Color& color);

    void setLocalPosition2D(const Vector2& position) override;
    void setLocalScale2D(const Vector2& scale) override;
    void applyPositionOffset2D(const Vector2& offset) override;
    void applyScaleOffset2D(const Vector2& offset) override;
    void setVisible(bool visible) override;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;

    const std::map<Widget*, Vector2>& getMembers() const { return mMembers; }

    std::map<Widget*, Vector2> mMembers;

private:
    void _placeMembersAtRecordedOffsets();
};

} // namespace Orvel
