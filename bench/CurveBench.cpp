// Evaluating curves: 100,000 samples per iteration for each curve kind, spread over the keys and
// beyond them (so the loop types run too). Evaluation allocates nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include "Animation/Curve.h"

namespace
{

constexpr int kSamples = 100000;
constexpr int kKeys = 16;

std::unique_ptr<Orvel::Curve> makeCurve(int kind)
{
    using namespace Orvel;
    std::unique_ptr<Curve> curve;
    switch (kind)
    {
    case 0:
        curve = std::make_unique<LinearCurve>();
        break;
    case 1:
        curve = std::make_unique<HermiteCurve>();
        break;
    case 2:
        curve = std::make_unique<BezierCurve>();
        break;
    default:
        curve = std::make_unique<TweenedLinearCurve>();
        break;
    }
    // The keys sit at 0, 0.25 and so on up to 3.75, with uneven values (1, -0.5, -1, 1, -2, ...)
    // so that neighbouring segments differ. The Bezier handles reach 0.08 to either side, less
    // than half the 0.25 gap, so those of adjacent keys do not cross.
    for (int i = 0; i < kKeys; ++i)
    {
        const float position = static_cast<float>(i) * 0.25f;
        const float value = (i % 3 == 0) ? 1.0f : -0.5f * static_cast<float>(i % 5);
        CurveKey key = kind == 2 ? CurveKey::bezier(position, value, position - 0.08f, value, position + 0.08f, value)
                                 : CurveKey(position, value, 0.5f, -0.5f);
        // With 16 keys, i % 17 is simply i, so each key gets a different tween type, 0 to 15.
        if (kind == 3)
            static_cast<TweenedLinearCurve*>(curve.get())
                ->addTweenedKey(key, Tweens::getEasingFunctionForTweenType(i % 17));
        else
            curve->addCurveKey(key);
    }
    if (kind == 3)
        static_cast<TweenedLinearCurve*>(curve.get())->finishKeys();
    curve->setPreLoop(CLT_OSCILLATE);
    curve->setPostLoop(CLT_CYCLE_OFFSET);
    return curve;
}

void BM_CurveEvaluate(benchmark::State& state)
{
    const std::unique_ptr<Orvel::Curve> curve = makeCurve(static_cast<int>(state.range(0)));
    // Samples start one curve length before time 0 and cover three lengths: with a last time of
    // 3.75 they run from -3.75 to just under 7.5, a third each before, on and after the keys.
    const float span = curve->getLastTime() * 3.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
            sum += curve->evaluate(-curve->getLastTime() + span * (static_cast<float>(i) / kSamples));
        // Keeps the sum in use; otherwise the optimiser could drop the evaluations.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

} // namespace

// 0 linear, 1 Hermite, 2 Bezier, 3 tweened linear.
BENCHMARK(BM_CurveEvaluate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
