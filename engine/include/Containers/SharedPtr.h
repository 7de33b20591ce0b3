#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace Orvel
{

// The count record shared by every shared and weak pointer to one object.
//
// The counts are atomic: the loading thread builds a screen (textures, sounds, callbacks, actions)
// while the main thread keeps running, and both threads copy and release pointers to shared objects
// such as cached textures at the same time. Plain integers would lose updates there and free an
// object twice or never; an atomic increment costs next to nothing on the platforms we ship to.
//
// To let the last strong and the last weak release race safely, the weak count held here carries one
// extra reference on behalf of all strong pointers while the object lives; `weakCount()` reports the
// number of weak pointers alone.
struct SharedPtrCounts
{
    std::atomic<int32_t> mStrongCount{1};
    std::atomic<int32_t> mWeakReferences{1};

    int32_t strongCount() const { return mStrongCount.load(std::memory_order_acquire); }
    int32_t weakCount() const
    {
        const int32_t strong = strongCount();
        return mWeakReferences.load(std::memory_order_acquire) - (strong > 0 ? 1 : 0);
    }

    // Adds a strong reference only while the object still lives (used by WeakPtr::lock).
    bool tryAddStrong()
    {
        int32_t count = mStrongCount.load(std::memory_order_relaxed);
        while (count > 0)
        {
            if (mStrongCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    void addStrong() { mStrongCount.fetch_add(1, std::memory_order_relaxed); }
    void addWeak() { mWeakReferences.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last strong reference.
    bool releaseStrong() { return mStrongCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // True when the record itself is no longer referenced and must be freed.
    bool releaseWeak() { return mWeakReferences.fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

template <class T>
class WeakPtr;

// A reference-counted pointer. The last strong release deletes the object (through its virtual
// destructor where it has one); the count record goes when no shared or weak pointer is left.
template <class T>
class SharedPtr
{
public:
    using element_type = T;

    SharedPtr() = default;
    SharedPtr(std::nullptr_t) { }

    // Adopts the object; a null pointer gives an empty shared pointer without a count record.
    template <class Y, class = std::enable_if_t<std::is_convertible_v<Y*, T*>>>
    explicit SharedPtr(Y* resource)
        : mResource(resource)
        , mCounts(resource ? new SharedPtrCounts() : nullptr)
    {
    }

    SharedPtr(const SharedPtr& other)
        : mResource(other.mResource)
        , mCounts(other.mResource ? other.mCounts : nullptr)
    {
        if (mResource)
            mCounts->addStrong();
    }

    SharedPtr(SharedPtr&& other) noexcept
        : mResource(other.mResource)
        , mCounts(other.mCounts)
    {
        other.mResource = nullptr;
        other.mCounts = nullptr;
    }

    // A pointer to a derived object converts to a pointer to its base, sharing the same counts.
    template <class Y, class = std::enable_if_t<std::is_convertible_v<Y*, T*>>>
    SharedPtr(const SharedPtr<Y>& other)
        : mResource(other.mResource)
        , mCounts(other.mResource ? other.mCounts : nullptr)
    {
        if (mResource)
            mCounts->addStrong();
    }

    ~SharedPtr() { _release(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        if (mResource == other.mResource)
            return *this;
        SharedPtr copy(other);
        swap(copy);
        return *this;
    }

    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            SharedPtr taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    // Exchanges the two pointers; the counts end as they began.
    void swap(SharedPtr& other) noexcept
    {
        std::swap(mResource, other.mResource);
        std::swap(mCounts, other.mCounts);
    }

    // Drops the object held (if any) and leaves the pointer empty.
    void reset()
    {
        SharedPtr empty;
        swap(empty);
    }

    T* operator->() const
    {
        assert(mResource != 0);
        return mResource;
    }

    T& operator*() const
    {
        assert(mResource != 0);
        return *mResource;
    }

    T* get() const { return mResource; }

    explicit operator bool() const { return mResource != nullptr && mCounts && mCounts->strongCount() > 0; }

    int32_t getStrongCount() const { return mCounts ? mCounts->strongCount() : 0; }
    int32_t getWeakCount() const { return mCounts ? mCounts->weakCount() : 0; }
    bool hasCountRecord() const { return mCounts != nullptr; }

private:
    template <class Y>
    friend class SharedPtr;
    template <class Y>
    friend class WeakPtr;
    template <class To, class From>
    friend SharedPtr<To> static_pointer_cast(const SharedPtr<From>& from);
    template <class To, class From>
    friend SharedPtr<To> dynamic_pointer_cast(const SharedPtr<From>& from);

    // Takes one strong reference that the caller already added.
    SharedPtr(T* resource, SharedPtrCounts* counts)
        : mResource(resource)
        , mCounts(counts)
    {
    }

    void _release()
    {
        if (!mResource || !mCounts)
            return;
        if (mCounts->releaseStrong())
        {
            delete mResource;
            if (mCounts->releaseWeak())
                delete mCounts;
        }
        mResource = nullptr;
        mCounts = nullptr;
    }

    T* mResource = nullptr;
    SharedPtrCounts* mCounts = nullptr;
};

template <class T, class U>
bool operator==(const SharedPtr<T>& a, const SharedPtr<U>& b)
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const SharedPtr<T>& a, std::nullptr_t)
{
    return a.get() == nullptr;
}
// Orders by address, so shared pointers can key ordered containers.
template <class T, class U>
bool operator<(const SharedPtr<T>& a, const SharedPtr<U>& b)
{
    return std::less<const void*>()(a.get(), b.get());
}

// The same object seen as another type (a static conversion), sharing the count record.
template <class To, class From>
SharedPtr<To> static_pointer_cast(const SharedPtr<From>& from)
{
    if (!from.mResource)
        return SharedPtr<To>();
    from.mCounts->addStrong();
    return SharedPtr<To>(static_cast<To*>(from.mResource), from.mCounts);
}

// The same object seen as another type when it is one (a dynamic conversion); empty otherwise.
template <class To, class From>
SharedPtr<To> dynamic_pointer_cast(const SharedPtr<From>& from)
{
    To* converted = dynamic_cast<To*>(from.mResource);
    if (!converted)
        return SharedPtr<To>();
    from.mCounts->addStrong();
    return SharedPtr<To>(converted, from.mCounts);
}

// A pointer that watches an object held by shared pointers without keeping it alive.
template <class T>
class WeakPtr
{
public:
    WeakPtr() = default;

    template <class Y, class = std::enable_if_t<std::is_convertible_v<Y*, T*>>>
    WeakPtr(const SharedPtr<Y>& shared)
        : mResource(shared.mResource)
        , mCounts(shared.mResource ? shared.mCounts : nullptr)
    {
        if (mCounts)
            mCounts->addWeak();
    }

    // The copy holds the object only while it still lives.
    WeakPtr(const WeakPtr& other)
        : mResource(other.lock().get())
        , mCounts(other.mCounts)
    {
        if (mCounts)
            mCounts->addWeak();
    }

    ~WeakPtr() { _release(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        if (this != &other)
        {
            WeakPtr copy(other);
            std::swap(mResource, copy.mResource);
            std::swap(mCounts, copy.mCounts);
        }
        return *this;
    }

    // A shared pointer to the object while it lives, otherwise an empty one.
    SharedPtr<T> lock() const
    {
        if (mResource && mCounts && mCounts->tryAddStrong())
            return SharedPtr<T>(mResource, mCounts);
        return SharedPtr<T>();
    }

    bool expired() const { return !mCounts || mCounts->strongCount() == 0; }
    void reset() { *this = WeakPtr(); }

    int32_t getStrongCount() const { return mCounts ? mCounts->strongCount() : 0; }
    int32_t getWeakCount() const { return mCounts ? mCounts->weakCount() : 0; }

private:
    void _release()
    {
        if (mCounts && mCounts->releaseWeak())
            delete mCounts;
        mResource = nullptr;
        mCounts = nullptr;
    }

    T* mResource = nullptr;
    SharedPtrCounts* mCounts = nullptr;
};

} // namespace Orvel
