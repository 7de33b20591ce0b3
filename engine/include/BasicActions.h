#pragma once

#include "ActionTimeline.h"
#include "Animation/Curve.h"
#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// Waits the given number of seconds.
class Action_Delay : public IAction
{
public:
    explicit Action_Delay(float seconds);
    bool execute(float dt) override;

private:
    float mElapsed = 0.0f;
    float mTimeToDelay;
};

// Calls a callback with the address of its own property list, at its first step.
class Action_Callback : public IAction
{
public:
    Action_Callback(const SharedPtr<Callback>& callback, const PropertyList* properties);
    bool execute(float dt) override;

private:
    SharedPtr<Callback> mCallback;
    PropertyList mProperties;
};

// A delay followed, one step later, by a callback.
class Action_TimedCallback : public ActionSequence
{
public:
    Action_TimedCallback(float seconds, const SharedPtr<Callback>& callback, const PropertyList* properties);
};

// Drives a float from its value at the first step to an end value over a duration.
class Action_FloatLerpTo : public IAction
{
public:
    Action_FloatLerpTo(float* target, float end, float duration);
    void executeSetup(float dt) override;
    bool execute(float dt) override;

protected:
    virtual float _interpolate() const;
    float _fraction() const;

    float* mTarget;
    float mStart = 0.0f;
    float mEnd;
    float mDuration;
    float mElapsed = 0.0f;
};

class Action_FloatSlerpIn : public Action_FloatLerpTo
{
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;

protected:
    float _interpolate() const override;
};

class Action_FloatSlerpOut : public Action_FloatLerpTo
{
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;

protected:
    float _interpolate() const override;
};

class Action_FloatSlerpTo : public Action_FloatLerpTo
{
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;

protected:
    float _interpolate() const override;
};

// Drives a two-component vector from its value at the first step to an end value.
class Action_VectorLerpTo : public IAction
{
public:
    Action_VectorLerpTo(Vector2* target, const Vector2& end, float duration);
    void executeSetup(float dt) override;
    bool execute(float dt) override;

protected:
    virtual Vector2 _interpolate() const;
    float _fraction() const;

    Vector2* mTarget;
    Vector2 mStart;
    Vector2 mEnd;
    float mDuration;
    float mElapsed = 0.0f;
};

class Action_VectorSlerpTo : public Action_VectorLerpTo
{
public:
    using Action_VectorLerpTo::Action_VectorLerpTo;

protected:
    Vector2 _interpolate() const override;
};

// Moves a node to a local position; ends at once when the node has gone.
class Action_NodeLerpTo : public IAction
{
public:
    template <typename NodeT>
    Action_NodeLerpTo(const SharedPtr<NodeT>& node, const Vector2& end, float duration)
        : mNode(static_pointer_cast<Node>(node))
        , mEnd(end)
        , mDuration(duration)
    {
    }
    void executeSetup(float dt) override;
    bool execute(float dt) override;

protected:
    virtual Vector2 _interpolate() const;

    WeakPtr<Node> mNode;
    Vector2 mStart;
    Vector2 mEnd;
    float mDuration;
    float mElapsed = 0.0f;
};

// Scales a node (borrowed; it must outlive the action) to a local scale.
class Action_NodeScaleTo : public IAction
{
public:
    Action_NodeScaleTo(Node* node, const Vector2& end, float duration, bool smooth);
    void executeSetup(float dt) override;
    bool execute(float dt) override;

protected:
    virtual Vector2 _interpolate() const;

    Node* mNode;
    Vector2 mStart;
    Vector2 mEnd;
    float mDuration;
    float mElapsed = 0.0f;
    bool mSmooth;
};

// Squashes and stretches a node by a curve evaluated over 0 to 1 of the duration.
class Action_NodeScaleByCurve : public IAction
{
public:
    Action_NodeScaleByCurve(Node* node, float strength, float duration, const SharedPtr<Curve>& curve);
    bool execute(float dt) override;

private:
    Node* mNode;
    float mStrength;
    float mDuration;
    float mElapsed = 0.0f;
    SharedPtr<Curve> mCurve;
};

} // namespace Orvel
