/*
 * Tests the reference-counted SharedPtr and WeakPtr, then the Callback objects that are handed out
 * through SharedPtr. The pointer tests hold instances of a counting type, so they can compare the
 * strong and weak counts with the number of objects really alive. Inner blocks end pointer
 * lifetimes at chosen places, and the fixture checks after each of its tests that nothing is left.
 * The callback tests use small listeners that record how often and with what parameter they were
 * called.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

using Orvel::SharedPtr;
using Orvel::WeakPtr;

namespace
{

// Counts live instances so that every test can see exactly when an object is deleted.
struct Tracked
{
    // A plain int is enough even for the threaded test, since the object there is created and
    // deleted on the main thread.
    static int sAlive;
    explicit Tracked(int value = 0)
        : mValue(value)
    {
        ++sAlive;
    }
    // Virtual, so that deleting through a Tracked pointer runs the derived destructor and dynamic
    // casts are possible.
    virtual ~Tracked() { --sAlive; }
    int mValue;
};
int Tracked::sAlive = 0;

struct DerivedTracked : Tracked
{
    // Counts runs of the derived destructor, which sAlive alone could not tell from a deletion
    // that ran just the base part.
    static int sDerivedDestroyed;
    DerivedTracked()
        : Tracked(7)
    {
    }
    ~DerivedTracked() override { ++sDerivedDestroyed; }
};
int DerivedTracked::sDerivedDestroyed = 0;

class SharedPtrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::sAlive = 0;
        DerivedTracked::sDerivedDestroyed = 0;
    }
    // Runs after the locals of the test body are gone, so their pointers have already released. A
    // count above 0 means a leak, one below 0 a double deletion.
    void TearDown() override { EXPECT_EQ(Tracked::sAlive, 0) << "an object leaked or was deleted twice"; }
};

} // namespace

TEST_F(SharedPtrTest, AdoptingNullGivesEmptyPointerWithoutRecord)
{
    SharedPtr<Tracked> empty(static_cast<Tracked*>(nullptr));
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.hasCountRecord());
    SharedPtr<Tracked> copy(empty);
    EXPECT_FALSE(copy);
    // An empty pointer has no count record to ask, and must report 0.
    EXPECT_EQ(copy.getStrongCount(), 0);
}

TEST_F(SharedPtrTest, CopiesCountAndLastReleaseDeletes)
{
    {
        SharedPtr<Tracked> a(new Tracked(3));
        EXPECT_EQ(a.getStrongCount(), 1);
        EXPECT_EQ(a.getWeakCount(), 0);
        {
            SharedPtr<Tracked> b(a);
            SharedPtr<Tracked> c;
            c = b;
            // a, b and c share the object, hence 3; leaving the block drops b and c and brings the
            // count back to 1.
            EXPECT_EQ(a.getStrongCount(), 3);
            EXPECT_EQ(c->mValue, 3);
        }
        EXPECT_EQ(a.getStrongCount(), 1);
        EXPECT_EQ(Tracked::sAlive, 1);
    }
    EXPECT_EQ(Tracked::sAlive, 0);
}

TEST_F(SharedPtrTest, SelfAssignmentAndSameObjectAssignmentChangeNoCount)
{
    SharedPtr<Tracked> a(new Tracked());
    SharedPtr<Tracked> b(a);
    SharedPtr<Tracked>& alias = a;
    // alias is a itself, so this is self-assignment. The count stays 2 for a and b.
    a = alias;
    EXPECT_EQ(a.getStrongCount(), 2);
    // Both sides already share one object, so the release and the new reference must cancel out.
    a = b;
    EXPECT_EQ(a.getStrongCount(), 2);
    EXPECT_EQ(Tracked::sAlive, 1);
}

TEST_F(SharedPtrTest, AssigningAnotherObjectReleasesTheOld)
{
    SharedPtr<Tracked> a(new Tracked(1));
    SharedPtr<Tracked> b(new Tracked(2));
    a = b;
    // The first object lost its sole owner in the assignment and must be gone at once, not at the
    // end of the test.
    EXPECT_EQ(Tracked::sAlive, 1);
    EXPECT_EQ(a->mValue, 2);
    EXPECT_EQ(b.getStrongCount(), 2);
}

TEST_F(SharedPtrTest, SwapWithEmptyMovesObjectKeepingCount)
{
    SharedPtr<Tracked> a(new Tracked(5));
    SharedPtr<Tracked> empty;
    a.swap(empty);
    EXPECT_FALSE(a);
    ASSERT_TRUE(empty);
    // Swapping exchanges the owners without adding one, so the count is still 1.
    EXPECT_EQ(empty.getStrongCount(), 1);
    EXPECT_EQ(empty->mValue, 5);
}

TEST_F(SharedPtrTest, WeakPointerOutlivingObject)
{
    WeakPtr<Tracked> weak;
    {
        SharedPtr<Tracked> strong(new Tracked());
        weak = WeakPtr<Tracked>(strong);
        EXPECT_EQ(strong.getWeakCount(), 1);
        // lock() yields a further strong owner, raising the strong count to 2. Both owners end
        // with this block.
        SharedPtr<Tracked> locked = weak.lock();
        EXPECT_TRUE(locked);
        EXPECT_EQ(strong.getStrongCount(), 2);
    }
    // The last strong release deleted the object at once; the record lives on for the weak pointer.
    EXPECT_EQ(Tracked::sAlive, 0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.getStrongCount(), 0);
    EXPECT_EQ(weak.getWeakCount(), 1);
    EXPECT_FALSE(weak.lock());
    // A weak pointer can still be copied after the object is gone, and the copy counts in the
    // surviving record.
    WeakPtr<Tracked> copy(weak);
    EXPECT_FALSE(copy.lock());
    EXPECT_EQ(weak.getWeakCount(), 2);
}

TEST_F(SharedPtrTest, WeakPointerReleasedFirstLeavesRecordForStrong)
{
    SharedPtr<Tracked> strong(new Tracked());
    {
        WeakPtr<Tracked> weak(strong);
        WeakPtr<Tracked> copy(weak);
        EXPECT_EQ(strong.getWeakCount(), 2);
        // The pointer from lock() is a temporary that dies with this statement, so the strong
        // count is back to 1 below.
        EXPECT_EQ(copy.lock().get(), strong.get());
    }
    EXPECT_EQ(strong.getWeakCount(), 0);
    EXPECT_EQ(strong.getStrongCount(), 1);
    EXPECT_EQ(Tracked::sAlive, 1);
}

TEST_F(SharedPtrTest, CastsShareTheRecordAndDeleteThroughVirtualDestructor)
{
    {
        SharedPtr<DerivedTracked> derived(new DerivedTracked());
        SharedPtr<Tracked> base = Orvel::static_pointer_cast<Tracked>(derived);
        EXPECT_EQ(derived.getStrongCount(), 2);
        SharedPtr<DerivedTracked> back = Orvel::dynamic_pointer_cast<DerivedTracked>(base);
        EXPECT_EQ(back.get(), derived.get());
        EXPECT_EQ(derived.getStrongCount(), 3);
        SharedPtr<Tracked> implicitBase = derived;
        EXPECT_EQ(derived.getStrongCount(), 4);
        // After these three resets base is the last owner. The end of the block then deletes a
        // DerivedTracked through a Tracked pointer, and the destroyed count of 1 proves that the
        // derived destructor ran.
        derived.reset();
        back.reset();
        implicitBase.reset();
        EXPECT_EQ(Tracked::sAlive, 1);
    }
    EXPECT_EQ(DerivedTracked::sDerivedDestroyed, 1);

    SharedPtr<Tracked> empty;
    SharedPtr<DerivedTracked> castEmpty = Orvel::static_pointer_cast<DerivedTracked>(empty);
    EXPECT_FALSE(castEmpty);
    EXPECT_EQ(castEmpty.getStrongCount(), 0);
}

// Two threads copying and releasing pointers to one object (the main thread and the loading thread
// share cached textures) must neither lose nor double a count.
TEST_F(SharedPtrTest, CountsStayExactUnderConcurrentCopies)
{
    SharedPtr<Tracked> shared(new Tracked());
    WeakPtr<Tracked> weak(shared);
    // Each pass takes a strong copy, a weak copy and a locked pointer and drops all three again.
    // shared stays alive throughout, so the strong count never reaches 0 and no worker deletes the
    // object. The captures are references, so the threads must be joined before shared and weak go
    // out of scope.
    auto churn = [&shared, &weak]
    {
        for (int i = 0; i < 20000; ++i)
        {
            SharedPtr<Tracked> copy(shared);
            WeakPtr<Tracked> weakCopy(weak);
            SharedPtr<Tracked> locked = weakCopy.lock();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(churn);
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 20000 passes each have to leave just the two pointers declared above; one
    // lost or doubled update would show here.
    EXPECT_EQ(shared.getStrongCount(), 1);
    EXPECT_EQ(shared.getWeakCount(), 1);
}

#ifndef NDEBUG
TEST(SharedPtrDeathTest, ArrowOnEmptyPointerIsAnAssertion)
{
    SharedPtr<Tracked> empty;
    // The text must match the condition asserted in operator->, so the two have to change
    // together.
    EXPECT_DEATH((void)empty->mValue, "mResource != 0");
}
#endif

namespace
{

struct Listener
{
    int mCalls = 0;
    void* mLastParameters = nullptr;
    virtual ~Listener() = default;
    virtual void _onEvent(void* parameters)
    {
        ++mCalls;
        mLastParameters = parameters;
    }
};

// Adds 10 where the base adds 1, so the total tells which version ran.
struct LoudListener : Listener
{
    void _onEvent(void* parameters) override
    {
        mCalls += 10;
        mLastParameters = parameters;
    }
};

int gPlainCalls = 0;
// The parameter must point to an int, as it is cast and written without a check.
void plainFunction(void* parameters)
{
    *static_cast<int*>(parameters) += 1;
    ++gPlainCalls;
}

} // namespace

TEST(Callback, InvokesFunctionsAndMembersWithTheParameterRecord)
{
    int record = 41;
    Orvel::SharedPtr<Orvel::Callback> plain = Orvel::CreateCallbackPtr(&plainFunction);
    EXPECT_EQ(plain.getStrongCount(), 1);
    EXPECT_EQ(plain.getWeakCount(), 0);
    plain->invoke(&record);
    EXPECT_EQ(record, 42); // results travel back through the record

    LoudListener loud;
    Listener& asBase = loud;
    // Built from a base reference and a base member pointer, while the object is a LoudListener.
    // The callback is declared after loud and therefore destroyed before it.
    Orvel::SharedPtr<Orvel::Callback> member = Orvel::CreateMemberCallbackPtr(asBase, &Listener::_onEvent);
    EXPECT_EQ(member.getStrongCount(), 1);
    EXPECT_EQ(member.getWeakCount(), 0);
    member->invoke(&record);
    EXPECT_EQ(loud.mCalls, 10); // a virtual member dispatches through the object
    EXPECT_EQ(loud.mLastParameters, &record);
}

TEST(Callback, NullFunctionObjectOrMemberDoesNothing)
{
    // The counter is global and other tests raise it, so it is cleared first to keep this test
    // independent of their order.
    gPlainCalls = 0;
    Orvel::CreateCallbackPtr(nullptr)->invoke(nullptr);
    Listener* noObject = nullptr;
    // The object is null here and the member function is null below; in both cases invoke must
    // return without calling anything.
    Orvel::CreateMemberCallbackPtr(noObject, &Listener::_onEvent)->invoke(nullptr);
    Listener listener;
    Orvel::CreateMemberCallbackPtr(listener, static_cast<void (Listener::*)(void*)>(nullptr))->invoke(nullptr);
    EXPECT_EQ(listener.mCalls, 0);
    EXPECT_EQ(gPlainCalls, 0);
}
