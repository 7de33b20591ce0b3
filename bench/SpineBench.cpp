#include <benchmark/benchmark.h>

#include "Containers/Property.h"
#include "Containers/SharedPtr.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"

namespace
{

struct Payload
{
    int mValue = 0;
};

// Copying a shared pointer is two word copies and one atomic increment (plus the release).
void BM_SharedPtrCopy(benchmark::State& state)
{
    Orvel::SharedPtr<Payload> shared(new Payload());
    for (auto _ : state)
    {
        Orvel::SharedPtr<Payload> copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SharedPtrCopy);

// A call below the minimum severity must format nothing.
void BM_LoggerBelowMinimum(benchmark::State& state)
{
    const int32_t saved = Orvel::Logger::mMinimalSeverityToLog;
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    for (auto _ : state)
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_DEBUG, "value %d %s\n", 42, "text");
    Orvel::Logger::mMinimalSeverityToLog = saved;
}
BENCHMARK(BM_LoggerBelowMinimum);

// The world position of the leaf of a chain of nodes after its root moved.
void BM_NodeChainWorldPosition(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    Orvel::Node root("root", 0);
    Orvel::Node* leaf = &root;
    for (int i = 0; i < depth; ++i)
    {
        Orvel::Node* child = new Orvel::Node("n", i);
        child->setLocalPosition(Orvel::Vector3(1, 0, 0));
        child->setLocalAngleZ(0.1f);
        leaf->addChild(child);
        leaf = child;
    }
    float x = 0;
    for (auto _ : state)
    {
        root.applyPositionOffset2D(Orvel::Vector2(0.001f, 0));
        x += leaf->getWorldPosition().x;
    }
    benchmark::DoNotOptimize(x);
    if (Orvel::PCSNode* first = root.getFirstChild())
        Orvel::PCSNode::deleteNodeAndChildrenFromTree(first);
}
BENCHMARK(BM_NodeChainWorldPosition)->Arg(4)->Arg(16);

void BM_PropertyFloatRoundTrip(benchmark::State& state)
{
    float value = 0.1f;
    for (auto _ : state)
    {
        Orvel::Property property(value);
        value += property.asFloat() * 1e-9f;
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_PropertyFloatRoundTrip);

} // namespace
