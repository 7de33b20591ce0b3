#pragma once

#include <string>

#include "Math/Matrix3.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "SceneGraph/PCSNode.h"

namespace Orvel
{

// A scene node with a transform: local position, pivot, scale, angles (radians) and skew, and world
// values computed through the parent chain on demand and cached until a change marks them stale.
// Every node in a tree of Nodes must be a Node (or derive from it).
class Node : public PCSNode
{
public:
    // Named "defaultNode", id -1.
    Node();
    Node(const std::string& name, int32_t id);
    // Copies the links, id, transform values, matrices and stale flags; the copy is named
    // "defaultNode" (assignment keeps the target's own name).
    Node(const Node& other);
    Node& operator=(const Node& other);
    ~Node() override = default;

    // Setters (virtual so that subclasses can react); the 2-D forms set x and y only.
    virtual void setLocalPosition2D(const Vector2& position);
    virtual void setLocalPosition(const Vector3& position);
    virtual void setLocalPivot(const Vector3& pivot);
    virtual void setLocalScale2D(const Vector2& scale);
    virtual void setLocalScale(const Vector3& scale);
    virtual void setLocalAngleZ(float angle);
    virtual void setLocalAngles(const Vector3& angles);
    virtual void setLocalSkew(float skew);

    // Offsets add their argument to the member, componentwise (scale offsets too).
    virtual void applyPositionOffset2D(const Vector2& offset);
    virtual void applyPositionOffset(const Vector3& offset);
    virtual void applyPivotOffset(const Vector3& offset);
    virtual void applyScaleOffset2D(const Vector2& offset);
    virtual void applyScaleOffset(const Vector3& offset);
    virtual void applyAngleOffsetZ(float offset);
    virtual void applyAnglesOffset(const Vector3& offset);
    virtual void applySkewOffset(float offset);

    void setLocalPivot2D(const Vector2& pivot) { setLocalPivot(Vector3(pivot.x, pivot.y, mLocalPivot.z)); }

    const Vector3& getLocalPosition() const { return mLocalPosition; }
    Vector2 getLocalPosition2D() const { return Vector2(mLocalPosition.x, mLocalPosition.y); }
    const Vector3& getLocalPivot() const { return mLocalPivot; }
    const Vector3& getLocalScale() const { return mLocalScale; }
    Vector2 getLocalScale2D() const { return Vector2(mLocalScale.x, mLocalScale.y); }
    const Vector3& getLocalAngles() const { return mLocalAngles; }
    float getLocalAngleZ() const { return mLocalAngles.z; }
    float getLocalSkew() const { return mLocalSkew; }

    // Stale marking (see the .cpp for how far each reaches).
    void setWorldPosDirty(bool dirty);
    void setWorldScaleDirty(bool dirty);
    void setWorldAngleDirty(bool dirty);
    // Marks every world value of this node and its subtree stale (used when the node is re-parented).
    void setAllWorldValuesDirty();

    // World values, recomputed through the parent chain when stale (reading fills caches).
    const Vector3& getWorldPosition() const;
    Vector2 getWorldPosition2D() const;
    const Vector3& getWorldScale() const;
    Vector2 getWorldScale2D() const;
    const Vector3& getWorldAngles() const;
    float getWorldAngleZ() const;
    // Rotation * skew * scale; no translation.
    const Matrix3& getLocalTransformation() const;
    // The parent's world transformation times the local one; no translation.
    const Matrix3& getWorldTransformation() const;

    // A point of this node's frame into the world, turned about the pivot.
    Vector3 transformPoint(const Vector3& point) const;
    // A point of this node's frame into the world, without the pivot.
    Vector2 transformPoint(const Vector2& point) const;
    // A direction of this node's frame into the world (no translation).
    Vector2 transformVector(const Vector2& vector) const;
    // A world point into this node's frame (without the pivot).
    Vector2 inverseTransformPoint(const Vector2& point) const;

    // The parent as a scene node, or null for a root.
    Node* getParentNode() const;

protected:
    Vector3 mLocalPosition;
    mutable Vector3 mWorldPosition;
    Vector3 mLocalPivot;
    Vector3 mLocalScale{1.0f, 1.0f, 1.0f};
    mutable Vector3 mWorldScale{1.0f, 1.0f, 1.0f};
    Vector3 mLocalAngles;
    mutable Vector3 mWorldAngles;
    mutable Matrix3 mLocalTransform;
    mutable Matrix3 mWorldTransform;
    float mLocalSkew = 0.0f;
    mutable bool mLocalTransformDirty = true;
    mutable bool mWorldTransformDirty = true;
    mutable bool mWorldPosDirty = true;
    mutable bool mWorldScaleDirty = true;
    mutable bool mWorldAngleDirty = true;

private:
    void _markChildrenWorldPosDirty();
    void _copyTransform(const Node& other);
};

} // namespace Orvel
