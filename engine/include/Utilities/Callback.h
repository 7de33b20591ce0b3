#pragma once

#include <type_traits>

#include "Containers/SharedPtr.h"

namespace Orvel
{

// An invocable object with one operation: `invoke` with the address of a parameter record that
// belongs to the code firing the callback. This base wraps a plain function (which may be null).
class Callback
{
public:
    typedef void (*CallbackFunctionPtr)(void*);

    explicit Callback(CallbackFunctionPtr function = nullptr)
        : mFunction(function)
    {
    }
    virtual ~Callback() = default;

    // Calls the function with the parameter record; does nothing without a function.
    virtual void invoke(void* parameters)
    {
        if (mFunction)
            mFunction(parameters);
    }

protected:
    CallbackFunctionPtr mFunction;
};

// Names the type of a member function that receives callbacks: one `void*`, nothing returned.
template <class T>
class MemberCallbackPtr
{
public:
    typedef void (T::*MemberCallbackFunctionPtr)(void*);
};

// An object together with one of its member functions. The object is borrowed: the callback keeps no
// count on it, so whoever hands the callback out releases it before the object goes.
template <class T>
class MemberCallback : public Callback
{
public:
    typedef typename MemberCallbackPtr<T>::MemberCallbackFunctionPtr MemberCallbackFunctionPtr;

    MemberCallback(T* object, MemberCallbackFunctionPtr memberFunction)
        : mObject(object)
        , mMemberFunction(memberFunction)
    {
    }

    // Calls the member function on the object; does nothing when either is null.
    void invoke(void* parameters) override
    {
        if (mObject && mMemberFunction)
            (mObject->*mMemberFunction)(parameters);
    }

    T* getObject() const { return mObject; }

private:
    T* mObject;
    MemberCallbackFunctionPtr mMemberFunction;
};

// The member-function type of class T; no type for anything else, so the pointer and reference
// forms of CreateMemberCallbackPtr below never compete.
template <class T, bool = std::is_class_v<T>>
struct MemberCallbackFunctionOf
{
    typedef typename MemberCallbackPtr<T>::MemberCallbackFunctionPtr type;
};
template <class T>
struct MemberCallbackFunctionOf<T, false>
{
};

// A shared callback around a plain function.
inline SharedPtr<Callback> CreateCallbackPtr(Callback::CallbackFunctionPtr function)
{
    return SharedPtr<Callback>(new Callback(function));
}

// A shared callback around an object's member function (which may be declared in a base of T).
template <class T>
SharedPtr<Callback>
CreateMemberCallbackPtr(T& object, typename MemberCallbackFunctionOf<std::type_identity_t<T>>::type memberFunction)
{
    SharedPtr<MemberCallback<T>> callback(new MemberCallback<T>(&object, memberFunction));
    return static_pointer_cast<Callback>(callback);
}

// The same, from a pointer to the object; a null object gives a callback that does nothing.
template <class T>
SharedPtr<Callback>
CreateMemberCallbackPtr(T* object, typename MemberCallbackFunctionOf<std::type_identity_t<T>>::type memberFunction)
{
    SharedPtr<MemberCallback<T>> callback(new MemberCallback<T>(object, memberFunction));
    return static_pointer_cast<Callback>(callback);
}

class IAction;

// Adopts a newly created timed action and hands it out as a shared IAction.
template <class ActionT>
SharedPtr<IAction> CreateActionPtr(ActionT* action)
{
    SharedPtr<ActionT> typed(action);
    return static_pointer_cast<IAction>(typed);
}

} // namespace Orvel
