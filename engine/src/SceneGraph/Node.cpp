/*
 * Keeps a node's local position, pivot, scale, angles and skew, and derives world values and
 * matrices from them on demand. Position, scale and angle changes raise stale flags on this node
 * and its descendants. The const getters rebuild a flagged value from the parent chain, store it
 * and lower the flag, so a read can write to the object. The matrices hold rotation, skew and
 * scale only; position is added separately when points are mapped.
 */
#include "SceneGraph/Node.h"

namespace Orvel
{

Node::Node()
    : PCSNode("defaultNode", -1)
{
}

Node::Node(const std::string& name, int32_t id)
    : PCSNode(name, id)
{
}

Node::Node(const Node& other)
    : PCSNode("defaultNode", -1)
{
    // The copy takes over the source's parent, first child and next sibling pointers, but no
    // sibling list is changed to include the copy. The name is not copied and stays "defaultNode".
    _copyLinksAndID(other);
    _copyTransform(other);
}

Node& Node::operator=(const Node& other)
{
    if (this != &other)
    {
        _copyLinksAndID(other);
        _copyTransform(other);
    }
    return *this;
}

void Node::_copyTransform(const Node& other)
{
    mLocalPosition = other.mLocalPosition;
    mWorldPosition = other.mWorldPosition;
    mLocalPivot = other.mLocalPivot;
    mLocalScale = other.mLocalScale;
    mWorldScale = other.mWorldScale;
    mLocalAngles = other.mLocalAngles;
    mWorldAngles = other.mWorldAngles;
    mLocalTransform = other.mLocalTransform;
    mWorldTransform = other.mWorldTransform;
    mLocalSkew = other.mLocalSkew;
    // The flags travel with the cached values and matrices above, so a value that was stale in the
    // source is still rebuilt on the copy's first read.
    mLocalTransformDirty = other.mLocalTransformDirty;
    mWorldTransformDirty = other.mWorldTransformDirty;
    mWorldPosDirty = other.mWorldPosDirty;
    mWorldScaleDirty = other.mWorldScaleDirty;
    mWorldAngleDirty = other.mWorldAngleDirty;
}

Node* Node::getParentNode() const
{
    // Null without a parent and also for a parent that is not a Node; the world getters then take
    // the local values as world values.
    return dynamic_cast<Node*>(mParent);
}

// ---- setters and offsets ----

void Node::setLocalPosition2D(const Vector2& position)
{
    mLocalPosition.x = position.x;
    mLocalPosition.y = position.y;
    setWorldPosDirty(true);
}

void Node::setLocalPosition(const Vector3& position)
{
    mLocalPosition = position;
    setWorldPosDirty(true);
}

void Node::setLocalPivot(const Vector3& pivot)
{
    mLocalPivot = pivot;
}

void Node::setLocalScale2D(const Vector2& scale)
{
    mLocalScale.x = scale.x;
    mLocalScale.y = scale.y;
    setWorldScaleDirty(true);
    // This node's own world position does not depend on its scale, but its children's positions
    // are mapped through its matrix, and setWorldScaleDirty leaves the position flags alone.
    _markChildrenWorldPosDirty();
}

void Node::setLocalScale(const Vector3& scale)
{
    mLocalScale = scale;
    setWorldScaleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::setLocalAngleZ(float angle)
{
    mLocalAngles.z = angle;
    setWorldAngleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::setLocalAngles(const Vector3& angles)
{
    mLocalAngles = angles;
    setWorldAngleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::setLocalSkew(float skew)
{
    mLocalSkew = skew;
    mLocalTransformDirty = true;
    mWorldTransformDirty = true;
}

void Node::applyPositionOffset2D(const Vector2& offset)
{
    mLocalPosition.x += offset.x;
    mLocalPosition.y += offset.y;
    setWorldPosDirty(true);
}

void Node::applyPositionOffset(const Vector3& offset)
{
    mLocalPosition += offset;
    setWorldPosDirty(true);
}

void Node::applyPivotOffset(const Vector3& offset)
{
    mLocalPivot += offset;
}

void Node::applyScaleOffset2D(const Vector2& offset)
{
    mLocalScale.x += offset.x;
    mLocalScale.y += offset.y;
    setWorldScaleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::applyScaleOffset(const Vector3& offset)
{
    mLocalScale += offset;
    setWorldScaleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::applyAngleOffsetZ(float offset)
{
    mLocalAngles.z += offset;
    setWorldAngleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::applyAnglesOffset(const Vector3& offset)
{
    mLocalAngles += offset;
    setWorldAngleDirty(true);
    _markChildrenWorldPosDirty();
}

void Node::applySkewOffset(float offset)
{
    mLocalSkew += offset;
    mLocalTransformDirty = true;
    mWorldTransformDirty = true;
}

// ---- staleness ----

// Stops at children already carrying the value: a stale node's whole subtree is stale, because
// reading a world position refreshes the parent chain above it as well.
void Node::setWorldPosDirty(bool dirty)
{
    mWorldPosDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling())
    {
        Node* node = dynamic_cast<Node*>(child);
        if (node && node->mWorldPosDirty != dirty)
            node->setWorldPosDirty(dirty);
    }
}

void Node::setWorldScaleDirty(bool dirty)
{
    mWorldScaleDirty = dirty;
    // Scale is part of both matrices, so they go stale too. The walk covers the whole subtree
    // without stopping early.
    mWorldTransformDirty = dirty;
    mLocalTransformDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling())
        if (Node* node = dynamic_cast<Node*>(child))
            node->setWorldScaleDirty(dirty);
}

void Node::setWorldAngleDirty(bool dirty)
{
    mWorldAngleDirty = dirty;
    mWorldTransformDirty = dirty;
    mLocalTransformDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling())
        if (Node* node = dynamic_cast<Node*>(child))
            node->setWorldAngleDirty(dirty);
}

void Node::setAllWorldValuesDirty()
{
    // Run when a node is linked to or unlinked from a parent. The local matrix depends on this
    // node's own values only, so its flag stays as it is.
    mWorldPosDirty = true;
    mWorldScaleDirty = true;
    mWorldAngleDirty = true;
    mWorldTransformDirty = true;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling())
        if (Node* node = dynamic_cast<Node*>(child))
            node->setAllWorldValuesDirty();
}

// Leaves this node's own flag alone. A child that is not a Node is skipped with everything below
// it.
void Node::_markChildrenWorldPosDirty()
{
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling())
        if (Node* node = dynamic_cast<Node*>(child))
            node->setWorldPosDirty(true);
}

// ---- world values ----

const Vector3& Node::getWorldPosition() const
{
    if (mWorldPosDirty)
    {
        const Node* parent = getParentNode();
        // The parent's transformPoint reads the parent's own world position, which refreshes stale
        // ancestors on the way up. With a root parent at x 100, scale 2, pivot 0 and no rotation
        // or skew, a local x of 10 gives 2 * 10 + 100 = 120.
        mWorldPosition = parent ? parent->transformPoint(mLocalPosition) : mLocalPosition;
        mWorldPosDirty = false;
    }
    return mWorldPosition;
}

Vector2 Node::getWorldPosition2D() const
{
    const Vector3& position = getWorldPosition();
    return Vector2(position.x, position.y);
}

const Vector3& Node::getWorldScale() const
{
    if (mWorldScaleDirty)
    {
        const Node* parent = getParentNode();
        mWorldScale = parent ? parent->getWorldScale() * mLocalScale : mLocalScale;
        mWorldScaleDirty = false;
    }
    return mWorldScale;
}

Vector2 Node::getWorldScale2D() const
{
    const Vector3& scale = getWorldScale();
    return Vector2(scale.x, scale.y);
}

const Vector3& Node::getWorldAngles() const
{
    if (mWorldAngleDirty)
    {
        const Node* parent = getParentNode();
        // Angles are a plain sum per axis up the chain, not a rotation composed through the
        // matrices: a parent at 30 and a local 15 give 45.
        mWorldAngles = parent ? parent->getWorldAngles() + mLocalAngles : mLocalAngles;
        mWorldAngleDirty = false;
    }
    return mWorldAngles;
}

float Node::getWorldAngleZ() const
{
    return getWorldAngles().z;
}

const Matrix3& Node::getLocalTransformation() const
{
    if (mLocalTransformDirty)
    {
        Matrix3 rotation, skew, scale;
        rotation.rotationZYX(mLocalAngles);
        skew.skewGradient(mLocalSkew);
        scale.scale(mLocalScale);
        // Read from the right: a point is scaled first, then skewed, then rotated.
        mLocalTransform = rotation * skew * scale;
        mLocalTransformDirty = false;
    }
    return mLocalTransform;
}

const Matrix3& Node::getWorldTransformation() const
{
    if (mWorldTransformDirty)
    {
        const Node* parent = getParentNode();
        mWorldTransform
            = parent ? parent->getWorldTransformation() * getLocalTransformation() : getLocalTransformation();
        mWorldTransformDirty = false;
    }
    return mWorldTransform;
}

// ---- mapping ----

Vector3 Node::transformPoint(const Vector3& point) const
{
    // Scaling and rotating happen about the pivot, which itself stays put: with pivot x 10 and
    // scale 2, a point at x 15 becomes 2 * 5 + 10 = 20 before the position is added.
    const Vector3 aboutPivot = getLocalTransformation() * (point - mLocalPivot) + mLocalPivot;
    const Node* parent = getParentNode();
    // The local matrix has been applied already, so only the parent's world matrix may follow;
    // this node's own would apply it twice.
    if (parent)
        return parent->getWorldTransformation() * aboutPivot + getWorldPosition();
    return aboutPivot + getWorldPosition();
}

Vector2 Node::transformPoint(const Vector2& point) const
{
    const Vector3 world = getWorldTransformation() * Vector3(point.x, point.y, 0.0f) + getWorldPosition();
    return Vector2(world.x, world.y);
}

Vector2 Node::transformVector(const Vector2& vector) const
{
    const Vector3 world = getWorldTransformation() * Vector3(vector.x, vector.y, 0.0f);
    return Vector2(world.x, world.y);
}

Vector2 Node::inverseTransformPoint(const Vector2& point) const
{
    Matrix3 inverse = getWorldTransformation();
    // A node scaled to 0 (content can do that) has no inverse; invert() then leaves the identity.
    inverse.invert();
    const Vector3& position = getWorldPosition();
    // The world point is taken to have z 0, hence the bare -position.z. For a node at (100, 50, 0)
    // with scale 2 and no rotation or skew, (120, 60) becomes (10, 5).
    const Vector3 local = inverse * Vector3(point.x - position.x, point.y - position.y, -position.z);
    return Vector2(local.x, local.y);
}

} // namespace Orvel
