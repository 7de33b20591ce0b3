/*
 * Compiles a set of engine headers together in one translation unit and runs member callbacks,
 * shared and weak pointers and the ring buffer once with concrete types, so that their templates
 * are really instantiated.
 */
#include <gtest/gtest.h>

#include "Containers/Property.h"
#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/MathTypes.h"
#include "SceneGraph/Node.h"
#include "SceneGraph/PCSNode.h"
#include "SceneGraph/SceneGraph.h"
#include "Text/StringHelper.h"
#include "Text/UTF8Helper.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/ProfileTimer.h"
#include "Utilities/RingBuffer.h"

namespace
{

struct Receiver
{
    int mCalls = 0;
    void _onCall(void*) { ++mCalls; }
};

} // namespace

// Every spine header compiles on its own and together, and the templates instantiate.
TEST(SpineHeaders, InstantiateTemplates)
{
    Receiver receiver;
    Orvel::SharedPtr<Orvel::Callback> callback = Orvel::CreateMemberCallbackPtr(receiver, &Receiver::_onCall);
    callback->invoke(nullptr);
    EXPECT_EQ(receiver.mCalls, 1);
    Orvel::WeakPtr<Orvel::Callback> weak(callback);
    // The lock succeeds because callback still owns the object at this point.
    EXPECT_TRUE(weak.lock());
    Orvel::RingBuffer<int> ring;
    ring.setCapacity(2);
    ring.push(1);
    // One push into room for two: the count is the number of stored items, not the capacity.
    EXPECT_EQ(ring.mCount, 1);
}
