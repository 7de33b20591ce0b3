// Objects attached under other objects: a child follows its parent's moves, turns and scaling,
// and keeps its place on screen when it is attached or let go.
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

// Null both without a parent and under a parent node that is not an InteractiveObject.
InteractiveObject* InteractiveObject::getParentObject() const
{
    return dynamic_cast<InteractiveObject*>(getParent());
}

bool InteractiveObject::attachToParentObject(InteractiveObject* parent)
{
    // Refuses the object itself and anything below it as parent, since either would close the tree
    // into a ring.
    for (InteractiveObject* up = parent; up != nullptr; up = up->getParentObject())
    {
        if (up == this)
            return false;
    }
    if (parent == nullptr)
        return false;
    const float parentAngle = parent->getWorldAngleZ();
    const Orvel::Vector2 parentScale = parent->getWorldScale2D();
    // A parent of no size cannot carry a child.
    if (parentScale.x == 0.0f || parentScale.y == 0.0f)
        return false;
    // World values are read before detaching and converted to the new parent's frame afterwards; a
    // world scale of 3 under a parent scale of 2 becomes a local 1.5.
    const Orvel::Vector2 position = getWorldPosition2D();
    const float angle = getWorldAngleZ();
    const Orvel::Vector2 scale = getWorldScale2D();
    const Orvel::Vector2 local = parent->inverseTransformPoint(position);
    detachFromParentObject();
    parent->addChild(this);
    setLocalPosition2D(local);
    setLocalScale2D(Orvel::Vector2(scale.x / parentScale.x, scale.y / parentScale.y));
    setLocalAngleZ(angle - parentAngle);
    setAllWorldValuesDirty();
    return true;
}

void InteractiveObject::detachFromParentObject()
{
    InteractiveObject* parent = getParentObject();
    if (parent == nullptr)
        return;
    // Saved before removal, because the world values depend on the parent; without one they serve
    // as the local values.
    const Orvel::Vector2 position = getWorldPosition2D();
    const float angle = getWorldAngleZ();
    const Orvel::Vector2 scale = getWorldScale2D();
    parent->removeChild(this);
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
    setAllWorldValuesDirty();
}

void InteractiveObject::detachChildObjects()
{
    // The children are collected first, since detaching one changes the sibling list that the loop
    // walks.
    std::vector<InteractiveObject*> children;
    for (Orvel::PCSNode* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        if (auto* object = dynamic_cast<InteractiveObject*>(child))
            children.push_back(object);
    }
    for (InteractiveObject* child : children)
        child->detachFromParentObject();
}

} // namespace Dadez
