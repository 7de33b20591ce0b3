/*
 * Evaluates curves built from keys, from XML and from binary records and compares them with values
 * worked out by hand. Keys are added in rising position, then tangents are computed for linear
 * extrapolation or the keys of a tweened curve are finished, and only then is the curve evaluated
 * or written. The binary tests ask for the size, write into a buffer of that size and read it
 * back, with the same flags and ranges on both sides. Further tests pin down the parts beneath
 * this: segment search, cubic solver and number packing.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Curve.h"
#include "IO/BasicBinaryReader.h"

using namespace Orvel;

namespace
{

// Keys (0, 0) and (1, 2) of a linear curve with the given loop types.
std::unique_ptr<LinearCurve> rampCurve(CurveLoopType pre, CurveLoopType post)
{
    auto curve = std::make_unique<LinearCurve>();
    curve->addCurveKey(CurveKey(0.0f, 0.0f));
    curve->addCurveKey(CurveKey(1.0f, 2.0f));
    // Linear loops extend the curve along its end tangents, so these must exist before it is
    // evaluated outside the keys.
    curve->computeTangents();
    curve->setPreLoop(pre);
    curve->setPostLoop(post);
    return curve;
}

std::unique_ptr<Curve> curveFromXml(const std::string& xml)
{
    // The length is passed along, so the text needs no terminator, and the option keeps the parser
    // from using the network.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "curve.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return nullptr;
    std::unique_ptr<Curve> curve(Curve::loadFromXml(xmlDocGetRootElement(doc), 0.0f));
    // The curve is built before the document is freed and must not refer to it afterwards. This
    // line is also reached when the XML holds no known curve and the pointer is null.
    xmlFreeDoc(doc);
    return curve;
}

} // namespace

TEST(Curve, EmptyAndSingleKeyCurves)
{
    LinearCurve empty;
    LinearCurve one(1.0f);
    // With a single key there is no span to extend or repeat, so both loop types are without
    // effect and the value holds everywhere.
    one.setPreLoop(CLT_LINEAR);
    one.setPostLoop(CLT_CYCLE_OFFSET);
    for (float x : {-100.0f, 0.0f, 0.5f, 7.0f})
    {
        EXPECT_EQ(empty.evaluate(x), 0.0f);
        EXPECT_EQ(one.evaluate(x), 1.0f);
    }
    EXPECT_EQ(empty.getLastTime(), 0.0f);
}

TEST(Curve, LoopTypesBeforeAndAfterTheKeys)
{
    // Both loop types are set in every case, though x falls on one side of the keys or between
    // them and so uses one of them at most.
    struct Case
    {
        CurveLoopType pre;
        CurveLoopType post;
        float x;
        float expected;
    };
    // The curve rises by 2 over a length of 1. With an offset cycle each whole pass adds that
    // rise: 2.5 is two passes and the value at 0.5, so 4 + 1 = 5. Oscillation mirrors every other
    // pass: 1.25 reads the value at 0.75, which is 1.5, while 2.25 runs forward again and reads
    // 0.25.
    const Case cases[] = {
        {CLT_LINEAR, CLT_LINEAR, 2.0f, 4.0f},
        {CLT_LINEAR, CLT_LINEAR, -1.0f, 2.0f}, // first key's tangent in is -2
        {CLT_CONSTANT, CLT_CONSTANT, 5.0f, 2.0f},
        {CLT_CONSTANT, CLT_CONSTANT, -5.0f, 0.0f},
        {CLT_CYCLE, CLT_CYCLE, 0.5f, 1.0f},
        {CLT_CYCLE, CLT_CYCLE, 1.5f, 1.0f},
        {CLT_CYCLE, CLT_CYCLE, 2.5f, 1.0f},
        {CLT_CYCLE_OFFSET, CLT_CYCLE_OFFSET, 1.5f, 3.0f},
        {CLT_CYCLE_OFFSET, CLT_CYCLE_OFFSET, 2.5f, 5.0f},
        {CLT_OSCILLATE, CLT_OSCILLATE, 1.25f, 1.5f},
        {CLT_OSCILLATE, CLT_OSCILLATE, 2.25f, 0.5f},
        {CLT_CYCLE, CLT_CONSTANT, -0.25f, 1.5f},     // the value at 0.75
        {CLT_OSCILLATE, CLT_CONSTANT, -0.25f, 0.5f}, // the value at 0.25
    };
    for (const Case& c : cases)
    {
        auto curve = rampCurve(c.pre, c.post);
        EXPECT_FLOAT_EQ(curve->evaluate(c.x), c.expected) << "loops " << c.pre << "/" << c.post << " at " << c.x;
    }
}

// The segment search against a plain scan over uneven keys: before the first key, on every key,
// between keys and past the last, for key counts on both sides of the search's halving steps.
TEST(Curve, SegmentSearchAgreesWithAScan)
{
    for (uint32_t keyCount : {1u, 2u, 3u, 7u, 8u, 33u})
    {
        LinearCurve curve;
        std::vector<float> positions;
        for (uint32_t k = 0; k < keyCount; ++k)
        {
            // Gives positions 0, 1.5, 4, 7.5 and so on. The gaps start at 1.5 and grow, so a probe
            // 0.25 after a key stays inside the next segment, and these sums are exact in floating
            // point.
            positions.push_back(static_cast<float>(k * k) * 0.5f + static_cast<float>(k));
            curve.addCurveKey(CurveKey(positions.back(), static_cast<float>(k)));
        }
        std::vector<float> probes{-1.0f, positions.back() + 1.0f};
        for (float p : positions)
        {
            probes.push_back(p);
            probes.push_back(p + 0.25f);
        }
        for (float x : probes)
        {
            // Expected right key: the first one, counted from 1, that lies at or after x, or the
            // last key if there is none. Starting at 1 puts an x before the first key into the
            // first segment, where the fraction is negative: -1 / 1.5 for x = -1.
            uint32_t want1 = keyCount > 1 ? keyCount - 1 : 0;
            for (uint32_t k = 1; k < keyCount; ++k)
                if (positions[k] >= x)
                {
                    want1 = k;
                    break;
                }
            // Past the last key both indices name that key and the fraction is 1. A curve with
            // fewer than two keys is treated the same way for any x.
            const bool past = keyCount < 2 || positions.back() < x;
            // No key has index 99, so an output that was not written would be noticed.
            uint32_t i0 = 99;
            uint32_t i1 = 99;
            const float s = curve.findSegment(x, i0, i1);
            EXPECT_EQ(i1, want1) << keyCount << " keys at " << x;
            EXPECT_EQ(i0, past ? want1 : want1 - 1) << keyCount << " keys at " << x;
            if (past)
                EXPECT_EQ(s, 1.0f);
            else
                EXPECT_FLOAT_EQ(s, (x - positions[i0]) / (positions[i1] - positions[i0]));
        }
    }
}

TEST(Curve, InnerKeysAndOrder)
{
    LinearCurve curve;
    curve.addCurveKey(CurveKey(0.0f, 0.0f));
    curve.addCurveKey(CurveKey(1.0f, 5.0f));
    curve.addCurveKey(CurveKey(2.0f, -1.0f));
    EXPECT_EQ(curve.evaluate(1.0f), 5.0f);
    uint32_t i0 = 9;
    uint32_t i1 = 9;
    // A position on an inner key belongs to the segment that ends there, not to the one that
    // starts there, hence fraction 1 between keys 0 and 1.
    EXPECT_EQ(curve.findSegment(1.0f, i0, i1), 1.0f);
    EXPECT_EQ(i0, 0u);
    EXPECT_EQ(i1, 1u);

    // A key at the last key's position is refused and changes nothing.
    EXPECT_FALSE(curve.addCurveKey(CurveKey(2.0f, 100.0f)));
    EXPECT_EQ(curve.getKeyCount(), 3u);
    EXPECT_EQ(curve.getTimeRange(), 2.0f);
    EXPECT_EQ(curve.evaluate(2.0f), -1.0f);
}

TEST(Curve, HermiteStepHoldsTheLeftValue)
{
    HermiteCurve curve;
    // The step flag of the left key governs the segment. Its value holds up to, but not including,
    // the next key's position.
    curve.addCurveKey(CurveKey(0.0f, 1.0f, 0.0f, 0.0f, CC_STEP));
    curve.addCurveKey(CurveKey(1.0f, 3.0f));
    EXPECT_EQ(curve.evaluate(0.0f), 1.0f);
    EXPECT_EQ(curve.evaluate(0.999f), 1.0f);
    EXPECT_EQ(curve.evaluate(1.0f), 3.0f);

    HermiteCurve smooth;
    smooth.addCurveKey(CurveKey(0.0f, 0.0f, 0.0f, 0.0f));
    smooth.addCurveKey(CurveKey(2.0f, 4.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(smooth.evaluate(1.0f), 2.0f); // flat tangents: symmetric smoothstep
}

TEST(Curve, BezierWithHandlesOnTheLineIsLinear)
{
    BezierCurve curve;
    // Handles are given as absolute points, not as offsets from their key. With inner handles at
    // one and two thirds the position runs evenly with the curve parameter. The outer handles,
    // here -1 and 2, play no part between the two keys.
    curve.addCurveKey(CurveKey::bezier(0.0f, 0.0f, -1.0f, -1.0f, 1.0f / 3.0f, 1.0f / 3.0f));
    curve.addCurveKey(CurveKey::bezier(1.0f, 1.0f, 2.0f / 3.0f, 2.0f / 3.0f, 2.0f, 2.0f));
    for (float x : {0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(curve.evaluate(x), x, 1e-4f);
    // Handles on the line but not evenly spaced: a true cubic in position, still a line.
    BezierCurve uneven;
    // The position is no longer proportional to the parameter, so the parameter has to be solved
    // for first. Each control point has a value twice its position, which is why the result is
    // still 2 * x.
    uneven.addCurveKey(CurveKey::bezier(0.0f, 0.0f, -1.0f, -2.0f, 0.25f, 0.5f));
    uneven.addCurveKey(CurveKey::bezier(1.0f, 2.0f, 0.6f, 1.2f, 2.0f, 4.0f));
    for (float x : {0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(uneven.evaluate(x), 2.0f * x, 1e-3f);
    // Within 1e-5 of the ends the end keys' values come back without solving.
    CurveKey k0 = CurveKey::bezier(0.0f, 7.0f, 0.0f, 0.0f, 0.5f, 100.0f);
    CurveKey k1 = CurveKey::bezier(1.0f, 9.0f, 0.5f, -100.0f, 0.0f, 0.0f);
    // The steep handles make a solved result visible: at 0.000005 the cubic would already give
    // about 7.0009, so exact equality shows that the key's own value was returned.
    EXPECT_EQ(BezierCurve::BezierInterpY(k0, k1, 0.000005f), 7.0f);
    EXPECT_EQ(BezierCurve::BezierInterpY(k0, k1, 0.999995f), 9.0f);
}

TEST(Curve, CubicSolver)
{
    // Coefficients come highest power first, so this is t^3 = 0.125.
    EXPECT_NEAR(solveCubicZeroToOne(1.0f, 0.0f, 0.0f, -0.125f), 0.5f, 1e-6f);
    // Without a cubic term this is t^2 = 0.25. The root at -0.5 is outside the range and must not
    // be returned.
    EXPECT_NEAR(solveCubicZeroToOne(0.0f, 1.0f, 0.0f, -0.25f), 0.5f, 1e-6f);
    EXPECT_EQ(solveCubicZeroToOne(1.0f, 0.0f, 0.0f, -8.0f), kNoCubicRoot); // root at 2
    // The marker for no root is the largest finite float, which cannot be mistaken for a root
    // between 0 and 1.
    EXPECT_EQ(kNoCubicRoot, 3.4028235e38f);
    // A root exactly on the edge counts. The remaining factor t^2 + 2t + 3 has no real roots, so 0
    // is the sole answer.
    EXPECT_EQ(solveCubicZeroToOne(1.0f, 2.0f, 3.0f, 0.0f), 0.0f);
    // Linear (no t^3 and no t^2 term): 2 t - 1 = 0.
    EXPECT_NEAR(solveCubicZeroToOne(0.0f, 0.0f, 2.0f, -1.0f), 0.5f, 1e-6f);
    // Three real roots 0.2, 0.5 and 3: (t - 0.2)(t - 0.5)(t - 3).
    const float r = solveCubicZeroToOne(1.0f, -3.7f, 2.2f, -0.3f);
    // Two roots lie within the range and either one is accepted, but the one at 3 is not.
    EXPECT_TRUE(std::fabs(r - 0.2f) < 1e-3f || std::fabs(r - 0.5f) < 1e-3f) << r;
}

TEST(Curve, CrunchFloat)
{
    // The codes 1 to 255 cover the range from 2 to 10, which makes 254 steps. Code 0 is kept apart
    // for values close to zero.
    const float step8 = (10.0f - 2.0f) / 254.0f;
    const float step16 = (10.0f - 2.0f) / 65534.0f;
    // Zero lies outside the range and would otherwise be clamped to code 1, so the near-zero check
    // has to come first.
    EXPECT_EQ(crunchFloat<uint8_t>(0.000001f, 2.0f, step8), 0);
    EXPECT_EQ(crunchFloat<uint8_t>(2.0f, 2.0f, step8), 1);
    EXPECT_EQ(crunchFloat<uint8_t>(10.0f, 2.0f, step8), 255);
    EXPECT_EQ(crunchFloat<uint16_t>(10.0f, 2.0f, step16), 65535);
    // Values outside the range are clamped to its ends. Without that, the conversion to a small
    // integer could wrap around to an unrelated code.
    EXPECT_EQ(crunchFloat<uint8_t>(-50.0f, 2.0f, step8), 1);
    EXPECT_EQ(crunchFloat<uint8_t>(50.0f, 2.0f, step8), 255);
    EXPECT_EQ(crunchFloat<uint16_t>(-50.0f, 2.0f, step16), 1);
}

TEST(Curve, WriteSizes)
{
    TweenedLinearCurve tweened;
    tweened.addTweenedKey(CurveKey(0.0f, 0.0f), &Tweens::cubicEaseIn);
    tweened.addTweenedKey(CurveKey(1.0f, 1.0f), &Tweens::linearTween);
    tweened.finishKeys();
    EXPECT_EQ(tweened.getWriteSize(CCF_1_Byte_Compression), 16u);
    // The uncompressed size comes to 90 bytes for two keys. These sizes belong to the stored
    // format, so a change here would mean that existing data no longer reads back.
    EXPECT_EQ(tweened.getWriteSize(0), 24u + 32u * 2 + 2);
    LinearCurve linear;
    linear.addCurveKey(CurveKey(0.0f, 1.0f));
    EXPECT_EQ(linear.getWriteSize(0), 44u);
    // The skeletal flag makes the same one-key record five bytes shorter than two-byte compression
    // alone, 8 instead of 13.
    EXPECT_EQ(linear.getWriteSize(CCF_Skeletal_Animation_Collection | CCF_2_Byte_Compression), 8u);
    EXPECT_EQ(linear.getWriteSize(CCF_2_Byte_Compression), 13u);
}

TEST(Curve, TweenedCurveWithCycleOffset)
{
    TweenedLinearCurve curve;
    curve.addTweenedKey(CurveKey(0.0f, 0.0f), &Tweens::quadraticEaseIn);
    curve.addTweenedKey(CurveKey(1.0f, 1.0f), &Tweens::linearTween);
    // Must follow the last key and come before the curve is evaluated, sized or written, as in the
    // other tweened tests.
    curve.finishKeys();
    curve.setPostLoop(CLT_CYCLE_OFFSET);
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.25f);
    // The easing acts on the position within the pass: 0.5 squared is 0.25, and each completed
    // pass adds the rise of 1. The last key's easing has no segment to shape.
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 1.25f);
    EXPECT_FLOAT_EQ(curve.evaluate(2.5f), 2.25f);
}

TEST(Curve, XmlForms)
{
    auto linear = curveFromXml(R"(<Curve type="Linear"><PreLoop value="Linear"/>
        <PostLoop value="Oscillate"/><Keys><Key position="0" value="0"/>
        <Key position="1" value="2"/></Keys></Curve>)");
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->getPreLoop(), CLT_LINEAR);
    EXPECT_EQ(linear->getPostLoop(), CLT_OSCILLATE);
    // The test computes no tangents here, so the loader must have done it for the linear loop to
    // work.
    EXPECT_FLOAT_EQ(linear->evaluate(-1.0f), 2.0f);
    EXPECT_FLOAT_EQ(linear->evaluate(1.25f), 1.5f);

    // The type is read whatever its case, as Linear above and bezier below show. The tween value
    // 1.9 selects the ease-out form.
    auto tweened = curveFromXml(R"(<Curve type="TweenedLinear"><Keys>
        <Key position="0" value="0" tween="cubic" tweenValue="1.9"/>
        <Key position="2" value="4"/></Keys></Curve>)");
    ASSERT_TRUE(tweened);
    EXPECT_FLOAT_EQ(tweened->evaluate(1.0f), 3.5f); // cubicEaseOut at half time: 0.875 * 4

    auto bezier = curveFromXml(R"(<Curve type="bezier"><Keys>
        <Key position="0" value="0" handle_left="-1 0" handle_right="0.25 0"/>
        <Key position="1" value="1" handle_left="0.75 1" handle_right="2 1"/></Keys></Curve>)");
    ASSERT_TRUE(bezier);
    // The handles are placed symmetrically about the middle, so the S-shaped curve passes through
    // 0.5 at 0.5.
    EXPECT_NEAR(bezier->evaluate(0.5f), 0.5f, 1e-4f);

    auto xna = curveFromXml(R"(<XnaContent><Asset Type="Framework:Curve">
        <PreLoop>Constant</PreLoop><PostLoop>Cycle</PostLoop>
        <Keys>0 1 0 0 Step 1 3 0 0 Smooth</Keys></Asset></XnaContent>)");
    ASSERT_TRUE(xna);
    EXPECT_EQ(xna->getKeyCount(), 2u);
    EXPECT_EQ(xna->getPostLoop(), CLT_CYCLE);
    EXPECT_EQ(xna->evaluate(0.5f), 1.0f);
    EXPECT_EQ(xna->evaluate(1.5f), 1.0f);

    auto wrongAsset = curveFromXml(R"(<XnaContent><Asset Type="Framework:Other">
        <Keys>0 1 0 0 Smooth</Keys></Asset></XnaContent>)");
    ASSERT_TRUE(wrongAsset);
    // An asset of another type still gives a curve, but one without keys. An unknown root element
    // or curve type below gives no curve at all, so callers have to tell the two apart.
    EXPECT_EQ(wrongAsset->getKeyCount(), 0u);

    EXPECT_FALSE(curveFromXml("<Other/>"));
    EXPECT_FALSE(curveFromXml(R"(<Curve type="spline"/>)"));
}

TEST(Curve, BinaryRecordsRoundTrip)
{
    TweenedLinearCurve source;
    source.addTweenedKey(CurveKey(0.0f, 0.0f), &Tweens::quarticEaseOut);
    source.addTweenedKey(CurveKey(0.5f, 3.0f), &Tweens::cubicEaseIn);
    source.addTweenedKey(CurveKey(2.0f, -1.0f), &Tweens::linearTween);
    source.finishKeys();
    source.setPostLoop(CLT_CYCLE);

    std::vector<uint8_t> plain(source.getWriteSize(0));
    // The number of bytes written must match the size announced, as callers allocate from that
    // size alone.
    ASSERT_EQ(source.writeToBuffer(plain.data()), plain.size());
    BasicBinaryReader plainReader(plain.data(), plain.size());
    std::unique_ptr<Curve> copy(createCurveForTypeFromBuffer(CT_TWEENED_LINEAR, plainReader));
    ASSERT_TRUE(copy);
    // The reader must stop exactly at the end of the record. In a collection, bytes left over
    // would shift the start of the next entry.
    EXPECT_TRUE(plainReader.eob());
    // 3.3 lies beyond the last key at 2, so it also checks that the cycle loop type survived the
    // round trip.
    for (float x : {0.1f, 0.4f, 1.0f, 1.9f, 3.3f})
        EXPECT_FLOAT_EQ(copy->evaluate(x), source.evaluate(x));

    // The ranges have to span the curve's keys, since codes clamp, and the reader needs the same
    // two records to turn codes back into numbers.
    const CompressionRecord positions{0.0f, 2.0f};
    const CompressionRecord values{-1.0f, 3.0f};
    const uint32_t flags = CCF_2_Byte_Compression;
    std::vector<uint8_t> packed(source.getWriteSize(flags));
    ASSERT_EQ(source.writeToBuffer(packed.data(), flags, positions, values), packed.size());
    BasicBinaryReader packedReader(packed.data(), packed.size());
    std::unique_ptr<Curve> unpacked(
        createCurveForTypeFromBuffer(CT_TWEENED_LINEAR, flags, packedReader, positions, values, 0.0f));
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(packedReader.eob());
    for (float x : {0.1f, 0.4f, 1.0f, 1.9f})
        EXPECT_NEAR(unpacked->evaluate(x), source.evaluate(x), 1e-3f);

    // A record that claims more keys than the buffer holds is refused.
    plain[0] = 0xFF;
    BasicBinaryReader lyingReader(plain.data(), plain.size());
    EXPECT_EQ(createCurveForTypeFromBuffer(CT_LINEAR, lyingReader), nullptr);
    // Type 7 matches no curve kind, and the result is null as for a bad record.
    BasicBinaryReader unknownKind(plain.data(), plain.size());
    EXPECT_EQ(createCurveForTypeFromBuffer(7, unknownKind), nullptr);
}

// With a key-difference threshold, keys close to the last kept value are held back; in a
// compressed record the last key is always added and the easing codes of dropped keys skipped.
TEST(Curve, CompressedRecordWithThreshold)
{
    TweenedLinearCurve source;
    source.addTweenedKey(CurveKey(0.0f, 0.0f), &Tweens::quadraticEaseIn);
    // With the threshold of 0.2 used below, 0.05 and 0.1 are both too close to the kept value 0
    // and are dropped. The last key is added, which leaves two of the four.
    source.addTweenedKey(CurveKey(1.0f, 0.05f), &Tweens::cubicEaseIn);
    source.addTweenedKey(CurveKey(2.0f, 0.1f), &Tweens::quarticEaseIn);
    source.addTweenedKey(CurveKey(3.0f, 1.0f), &Tweens::quinticEaseIn);
    source.finishKeys();
    const CompressionRecord positions{0.0f, 3.0f};
    const CompressionRecord values{0.0f, 1.0f};
    std::vector<uint8_t> bytes(source.getWriteSize(CCF_2_Byte_Compression));
    source.writeToBuffer(bytes.data(), CCF_2_Byte_Compression, positions, values);

    BasicBinaryReader reader(bytes.data(), bytes.size());
    std::unique_ptr<Curve> thinned(
        createCurveForTypeFromBuffer(CT_TWEENED_LINEAR, CCF_2_Byte_Compression, reader, positions, values, 0.2f));
    ASSERT_TRUE(thinned);
    // The reader reaches the end although two keys were dropped, so their easing codes were
    // consumed and not left for whatever follows.
    EXPECT_TRUE(reader.eob());
    ASSERT_EQ(thinned->getKeyCount(), 2u);
    EXPECT_NEAR(thinned->getKey(1).position, 3.0f, 1e-4f);
    // The first key kept its own easing (quadratic in) over the whole span 0..3.
    EXPECT_NEAR(thinned->evaluate(1.5f), 0.25f, 1e-3f);
}
