/*
 * Moves, scales, shows, hides and colours a set of widgets as one. Each member is a raw pointer
 * stored with its offset from the group at the time it was added. Scaling places members from
 * those recorded offsets, whereas moving the group measures where they stand now, so a member
 * moved on its own keeps its new place until the next scaling puts it back.
 */
#include "Widgets/Widget_Group.h"

#include <string>

#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Orvel
{

Widget_Group::Widget_Group(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_GROUP, pos, size, WO_PORTRAIT_UP, 1)
{
}

Widget_Group::~Widget_Group()
{
    // Forgets the pointers without deleting the widgets, which the group does not own.
    mMembers.clear();
}

void Widget_Group::addWidget(Widget* widget)
{
    // A repeated add is ignored, which also keeps the first recorded offset from being
    // overwritten.
    if (!widget || mMembers.count(widget))
        return;
    mMembers[widget] = widget->getLocalPosition2D() - getLocalPosition2D();
}

Widget* Widget_Group::getWidget(int id) const
{
    // The id is compared as decimal text with the members' names, so 7 finds the widget named "7".
    const std::string name = std::to_string(id);
    for (const auto& member : mMembers)
    {
        if (name == member.first->getName())
            return member.first;
    }
    return nullptr;
}

void Widget_Group::setLocalPosition2D(const Vector2& position)
{
    // Members keep their present arrangement: their world offsets are measured before anything moves.
    std::map<Widget*, Vector2> worldOffsets;
    const Vector2 groupWorld = getWorldPosition2D();
    for (const auto& member : mMembers)
        worldOffsets[member.first] = member.first->getWorldPosition2D() - groupWorld;
    for (const auto& member : worldOffsets)
        member.first->setLocalPosition2D(position + member.second);
    Widget::setLocalPosition2D(position);
}

void Widget_Group::applyPositionOffset2D(const Vector2& offset)
{
    for (const auto& member : mMembers)
        member.first->applyPositionOffset2D(offset);
    Widget::applyPositionOffset2D(offset);
}

void Widget_Group::_placeMembersAtRecordedOffsets()
{
    const Vector2 position = getLocalPosition2D();
    const Vector2 scale = getLocalScale2D();
    // With the group at (100, 50), scale (2, 2) and a recorded offset of (10, 20), the member
    // lands at (120, 90).
    for (const auto& member : mMembers)
        member.first->setLocalPosition2D(position + member.second * scale);
}

void Widget_Group::setLocalScale2D(const Vector2& scale)
{
    // The group's own scale has to be set first, because placing the members reads it back.
    Widget::setLocalScale2D(scale);
    _placeMembersAtRecordedOffsets();
    for (const auto& member : mMembers)
        member.first->setLocalScale2D(scale);
}

void Widget_Group::applyScaleOffset2D(const Vector2& offset)
{
    Node::applyScaleOffset2D(offset);
    _placeMembersAtRecordedOffsets();
    for (const auto& member : mMembers)
        member.first->applyScaleOffset2D(offset);
}

void Widget_Group::setVisible(bool visible)
{
    for (const auto& member : mMembers)
        member.first->setVisible(visible);
    mVisible = visible;
}

void Widget_Group::setColor(const Color& color)
{
    for (const auto& member : mMembers)
    {
        Widget* widget = member.first;
        // Nested groups pass the colour on to their own members; types not listed keep their
        // colours.
        switch (widget->getWidgetType())
        {
        case WT_PUSH_BUTTON:
        {
            auto* button = static_cast<Widget_PushButton*>(widget);
            button->mColor = color;
            button->mTextColor = color;
            break;
        }
        case WT_GROUP:
            static_cast<Widget_Group*>(widget)->setColor(color);
            break;
        case WT_LABEL:
        {
            auto* label = static_cast<Widget_Label*>(widget);
            label->mTextColor = color;
            // A label without a texture draws a plain box as soon as its background colour is not
            // white, so tinting it here would make a box appear behind the text.
            if (label->_hasTexture(0))
                label->mBackgroundColor = color;
            break;
        }
        default:
            break;
        }
    }
}

void Widget_Group::draw(SpriteBatch* batch)
{
    (void)batch;
}

bool Widget_Group::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    (void)ret;
    return false;
}

} // namespace Orvel
