/*
 * Evaluates keyed curves at a position and reads and writes them in raw and compressed form.
 * evaluate handles positions outside the keys by the loop types and leaves the rest to the
 * subclass's _evaluateCurve, which finds the segment with findSegment and interpolates in it. That
 * binary search depends on keys in ascending position. In compressed form a number becomes a one-
 * or two-byte code within a range given by a CompressionRecord, so writer and reader must use
 * equal records and flags. The factories pick the subclass and hand back null when its data cannot
 * be read.
 */
#include "Animation/Curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "CurveBinary.h"
#include "CurveLog.h"

namespace Orvel
{

namespace
{

// Code 0 is set aside for the exact value zero, which leaves codes 1 to 255, or 1 to 65535, for
// the range: 254 or 65534 steps between them.
constexpr float kOneByteStepFactor = 1.0f / 254.0f;
constexpr float kTwoByteStepFactor = 1.0f / 65534.0f;

// Inverse of crunchFloat. With a range of -1 to 1 in one byte the step is 2/254: code 1 is -1,
// code 255 is 1, and code 0 is exactly 0 whatever the minimum.
float decodeCode(uint32_t code, float min, float step)
{
    if (code == 0)
        return 0.0f;
    return min + step * static_cast<float>(code - 1);
}

template <typename Code>
bool readCoded(BasicBinaryReader& reader, float min, float step, float& out)
{
    Code code = 0;
    if (!CurveBinary::read(reader, code))
        return false;
    out = decodeCode(code, min, step);
    return true;
}

// Copies bytes instead of storing through a cast pointer, so fields may sit at odd addresses, as
// they do after a one-byte code. Byte order is that of the machine.
template <typename Code>
void writeRaw(uint8_t*& out, Code value)
{
    std::memcpy(out, &value, sizeof(Code));
    out += sizeof(Code);
}

// Indexes of the keys that a loader keeps with a key-difference threshold: a key closer than the
// threshold to the last kept value is held back until a later key is kept. With lastAlwaysAdded
// the last key is added directly (a key held before it is dropped); otherwise a key still held at
// the end is added at the end.
std::vector<uint32_t> selectKeys(const std::vector<float>& values, float threshold, bool lastAlwaysAdded,
                                 std::vector<uint32_t>& skipped)
{
    // Traced with values 0, 0.01, 0.02, 1, 1.5, threshold 0.1 and lastAlwaysAdded: key 0 is kept,
    // 1 and 2 are held in turn, key 3 differs, so 2 is kept in front of it, and 4 is added as the
    // last. The result is 0, 2, 3, 4 with 1 in skipped.
    std::vector<uint32_t> kept;
    bool held = false;
    uint32_t heldIndex = 0;
    float lastValue = 0.0f;
    const uint32_t count = static_cast<uint32_t>(values.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (lastAlwaysAdded && i + 1 == count)
        {
            kept.push_back(i);
            break;
        }
        // The comparison is with the last key kept for its own value, not with the key before, so
        // a slow drift adds up until it reaches the threshold. The first key is kept regardless,
        // and a threshold of 0 holds nothing back.
        if (!kept.empty() && std::fabs(values[i] - lastValue) < threshold)
        {
            Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE,
                           "Keys -> not adding curvekey! value: [%f] last value: [%f] key "
                           "difference to ignore: [%f]\n",
                           values[i], lastValue, threshold);
            held = true;
            heldIndex = i;
            skipped.push_back(i);
            continue;
        }
        if (held)
        {
            // Keeping the last held key preserves where the flat stretch ends; without it the
            // curve would slope from the last kept key all the way to this one. Its index is the
            // newest in skipped, so pop_back removes just that.
            kept.push_back(heldIndex);
            if (!skipped.empty())
                skipped.pop_back();
            held = false;
        }
        kept.push_back(i);
        lastValue = values[i];
    }
    if (held && !lastAlwaysAdded)
    {
        kept.push_back(heldIndex);
        if (!skipped.empty())
            skipped.pop_back();
    }
    return kept;
}

float signedCubeRoot(float value)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the root is taken of
    // the magnitude and the sign put back.
    float root = std::pow(std::fabs(value), 0.33333334f);
    return value < 0.0f ? -root : root;
}

bool inUnitRange(float r)
{
    // NaN fails both comparisons, so a root built from the square root of a negative number is
    // turned down like one out of range.
    return r >= 0.0f && r <= 1.0f;
}

// The smallest and largest of the values valuesOf(key, index) lists for every key, starting from
// the first key's `start` field; {0, 0} for a curve without keys.
template <typename ValuesOf>
Curve::MinMax rangeOverKeys(const DynamicArray<CurveKey>& keys, float CurveKey::*start, ValuesOf valuesOf)
{
    if (keys.empty())
        return {0.0f, 0.0f};
    // Starts from a real key and not from zero, so a curve with values 5 to 8 reports 5 and not 0
    // as its minimum.
    Curve::MinMax range{keys[0].*start, keys[0].*start};
    for (uint32_t i = 0; i < keys.size(); ++i)
    {
        for (float v : valuesOf(keys[i], i))
        {
            range.first = std::min(range.first, v);
            range.second = std::max(range.second, v);
        }
    }
    return range;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Keys

CurveKey CurveKey::bezier(float position, float value, float leftPosition, float leftValue, float rightPosition,
                          float rightValue)
{
    CurveKey key(position, value);
    key.handleLeftPosition = leftPosition;
    key.handleLeftValue = leftValue;
    key.handleRightPosition = rightPosition;
    key.handleRightValue = rightValue;
    return key;
}

CurveContinuity CurveKey::curveContinuityFromString(const std::string& text)
{
    return text == "Step" ? CC_STEP : CC_SMOOTH;
}

// Reads five bytes in the order _writeCompressedStandardKeys writes them, with tangents coded in
// the value range. After a failed read the key may be half filled and the caller must drop it.
bool CurveKey::fillStandardOneByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                              BasicBinaryReader& reader)
{
    uint8_t continuityByte = 0;
    *this = CurveKey();
    if (!readCoded<uint8_t>(reader, positionMin, positionStep, position)
        || !readCoded<uint8_t>(reader, valueMin, valueStep, internalValue)
        || !readCoded<uint8_t>(reader, valueMin, valueStep, tangentIn)
        || !readCoded<uint8_t>(reader, valueMin, valueStep, tangentOut) || !CurveBinary::read(reader, continuityByte))
        return false;
    continuity = continuityByte;
    return true;
}

// Same layout with two-byte codes; continuity stays one byte, so a key takes nine.
bool CurveKey::fillStandardTwoByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                              BasicBinaryReader& reader)
{
    uint8_t continuityByte = 0;
    *this = CurveKey();
    if (!readCoded<uint16_t>(reader, positionMin, positionStep, position)
        || !readCoded<uint16_t>(reader, valueMin, valueStep, internalValue)
        || !readCoded<uint16_t>(reader, valueMin, valueStep, tangentIn)
        || !readCoded<uint16_t>(reader, valueMin, valueStep, tangentOut) || !CurveBinary::read(reader, continuityByte))
        return false;
    continuity = continuityByte;
    return true;
}

// Two codes per key; the remaining fields keep their defaults.
bool CurveKey::fillPositionValueOneByteCompression(float positionStep, float positionMin, float valueStep,
                                                   float valueMin, BasicBinaryReader& reader)
{
    *this = CurveKey();
    return readCoded<uint8_t>(reader, positionMin, positionStep, position)
        && readCoded<uint8_t>(reader, valueMin, valueStep, internalValue);
}

bool CurveKey::fillPositionValueTwoByteCompression(float positionStep, float positionMin, float valueStep,
                                                   float valueMin, BasicBinaryReader& reader)
{
    *this = CurveKey();
    return readCoded<uint16_t>(reader, positionMin, positionStep, position)
        && readCoded<uint16_t>(reader, valueMin, valueStep, internalValue);
}

// Handle positions are decoded with the value range, not the position range, which is why
// BezierCurve::getMinMaxNonTimeValue includes them. Changing one side alone would corrupt the
// handles.
bool CurveKey::fillBezierOneByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                            BasicBinaryReader& reader)
{
    *this = CurveKey();
    return readCoded<uint8_t>(reader, positionMin, positionStep, position)
        && readCoded<uint8_t>(reader, valueMin, valueStep, internalValue)
        && readCoded<uint8_t>(reader, valueMin, valueStep, handleLeftPosition)
        && readCoded<uint8_t>(reader, valueMin, valueStep, handleLeftValue)
        && readCoded<uint8_t>(reader, valueMin, valueStep, handleRightPosition)
        && readCoded<uint8_t>(reader, valueMin, valueStep, handleRightValue);
}

bool CurveKey::fillBezierTwoByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                            BasicBinaryReader& reader)
{
    *this = CurveKey();
    return readCoded<uint16_t>(reader, positionMin, positionStep, position)
        && readCoded<uint16_t>(reader, valueMin, valueStep, internalValue)
        && readCoded<uint16_t>(reader, valueMin, valueStep, handleLeftPosition)
        && readCoded<uint16_t>(reader, valueMin, valueStep, handleLeftValue)
        && readCoded<uint16_t>(reader, valueMin, valueStep, handleRightPosition)
        && readCoded<uint16_t>(reader, valueMin, valueStep, handleRightValue);
}

void CurveKey::printStandard(int severity) const
{
    const auto s = static_cast<Logger::Severity>(severity);
    Logger::printf(CurveLog::kTag, s, "position: [ %f ]\n", position);
    Logger::printf(CurveLog::kTag, s, "internalValue: [ %f ]\n", internalValue);
    Logger::printf(CurveLog::kTag, s, "tangentIn: [ %f ]\n", tangentIn);
    Logger::printf(CurveLog::kTag, s, "tangentOut: [ %f ]\n", tangentOut);
    Logger::printf(CurveLog::kTag, s, "continuity: [ %i ]\n", continuity);
}

void CurveKey::printBezier(int severity) const
{
    const auto s = static_cast<Logger::Severity>(severity);
    Logger::printf(CurveLog::kTag, s, "position: [ %f ]\n", position);
    Logger::printf(CurveLog::kTag, s, "internalValue: [ %f ]\n", internalValue);
    Logger::printf(CurveLog::kTag, s, "handleLeftPosition: [ %f ]\n", handleLeftPosition);
    Logger::printf(CurveLog::kTag, s, "handleLeftValue: [ %f ]\n", handleLeftValue);
    Logger::printf(CurveLog::kTag, s, "handleRightPosition: [ %f ]\n", handleRightPosition);
    Logger::printf(CurveLog::kTag, s, "handleRightValue: [ %f ]\n", handleRightValue);
}

// Turns a value into its code: the nearest step above min, plus 1 because 0 means zero. With min
// -1 and step 2/254, 0.25 is 158.75 steps up, rounds to 159 and becomes code 160, which decodes to
// about 0.252.
template <typename Code>
Code crunchFloat(float value, float min, float step)
{
    constexpr double kLargest = static_cast<double>(std::numeric_limits<Code>::max());
    // Values this close to zero take the reserved code, so zero comes back exact even when no step
    // falls on it.
    if (std::fabs(value) < 1e-5f)
        return 0;
    const double q = static_cast<double>((value - min) / step);
    // An empty range makes the step 0 and the quotient 0/0 for a value equal to min. Code 1
    // decodes to min, which is that value.
    if (std::isnan(q))
        return 1;
    const double r = q >= 0.0 ? std::floor(q + 0.5) : std::floor(q - 0.5);
    const double code = r + 1.0;
    if (code < 2.0)
        return 1;
    // Clamped before the cast, since casting a double that does not fit the code type is
    // undefined.
    if (code >= kLargest)
        return std::numeric_limits<Code>::max();
    return static_cast<Code>(code);
}
template uint8_t crunchFloat<uint8_t>(float, float, float);
template uint16_t crunchFloat<uint16_t>(float, float, float);

// Finds t in 0 to 1 with a*t^3 + b*t^2 + c*t + d = 0, or returns kNoCubicRoot. Near-zero leading
// coefficients are handled first, as the cubic formula divides by a. When several roots qualify,
// the first one tested wins.
float solveCubicZeroToOne(float a, float b, float c, float d)
{
    if (std::fabs(a) < 1e-5f)
    {
        // Without a quadratic term the equation is linear: a Bezier segment whose handles
        // divide it evenly has position p0 + 3 (p1 - p0) t exactly.
        if (std::fabs(b) < 1e-5f)
        {
            const float linearRoot = c != 0.0f ? -d / c : kNoCubicRoot;
            return inUnitRange(linearRoot) ? linearRoot : kNoCubicRoot;
        }
        // Quadratic formula. A negative discriminant gives NaN, which inUnitRange rejects for both
        // roots.
        const float root = std::sqrt(c * c - 4.0f * b * d);
        const float r1 = (root - c) / (2.0f * b);
        if (inUnitRange(r1))
            return r1;
        const float r2 = (-c - root) / (2.0f * b);
        return inUnitRange(r2) ? r2 : kNoCubicRoot;
    }
    if (d == 0.0f)
        return 0.0f;

    // Cardano's method: divide by a, then let the sign of disc tell the case. Positive means one
    // real root, negative three, and near zero a repeated root. e is the shift back from the cubic
    // without a square term.
    const float B = b / a;
    const float C = c / a;
    const float D = d / a;
    const float q = (3.0f * C - B * B) * (1.0f / 9.0f);
    const float r = (-27.0f * D + B * (9.0f * C - 2.0f * B * B)) * (1.0f / 54.0f);
    const float disc = q * q * q + r * r;
    const float e = B * 0.33333334f;

    if (disc > 0.0f)
    {
        const float S = signedCubeRoot(r + std::sqrt(disc));
        const float T = signedCubeRoot(r - std::sqrt(disc));
        const float root = S - e + T;
        return inUnitRange(root) ? root : kNoCubicRoot;
    }
    if (std::fabs(disc) >= 1e-5f)
    {
        // Three real roots come from the cosine form, a third of a turn apart; the constants are 4
        // pi and 2 pi. q is negative here, since disc could not be below zero otherwise, so both
        // square roots are real.
        const float theta = std::acos(r / std::sqrt(-(q * q * q)));
        const float m = 2.0f * std::sqrt(-q);
        const float candidates[3] = {m * std::cos((theta + 12.566371f) / 3.0f) - e, m * std::cos(theta / 3.0f) - e,
                                     m * std::cos((theta + 6.2831855f) / 3.0f) - e};
        for (float candidate : candidates)
        {
            if (inUnitRange(candidate))
                return candidate;
        }
        return kNoCubicRoot;
    }
    // With a repeated root the two cube roots coincide, which leaves one simple root and one
    // double one.
    const float S = signedCubeRoot(r);
    const float root1 = 2.0f * S - e;
    if (inUnitRange(root1))
        return root1;
    const float root2 = -(e + S);
    return inUnitRange(root2) ? root2 : kNoCubicRoot;
}

// ---------------------------------------------------------------------------------------------
// Curve

Curve::Curve() = default;
Curve::~Curve() = default;

// No keys give 0, one key is a constant curve, positions within the keys go straight to the
// subclass, and those outside follow mPreLoop or mPostLoop. The single-key exit also keeps the
// infinite mInvTimeRange of such a curve out of calcCycle.
float Curve::evaluate(float x) const
{
    const uint32_t count = mKeys.size();
    if (count == 0)
        return 0.0f;
    const CurveKey& first = mKeys[0];
    if (count == 1)
        return first.internalValue;
    const CurveKey& last = mKeys[count - 1];
    const float a = first.position;
    const float c = last.position;

    CurveLoopType loop;
    if (x < a)
    {
        loop = mPreLoop;
        if (loop == CLT_LINEAR)
            return first.internalValue + first.tangentIn * (x - a);
        if (loop != CLT_CYCLE && loop != CLT_CYCLE_OFFSET && loop != CLT_OSCILLATE)
            return first.internalValue;
    }
    else if (x <= c)
    {
        return _evaluateCurve(x, 0.0f);
    }
    else
    {
        loop = mPostLoop;
        if (loop == CLT_LINEAR)
            return last.internalValue + last.tangentOut * (x - c);
        if (loop != CLT_CYCLE && loop != CLT_CYCLE_OFFSET && loop != CLT_OSCILLATE)
            return last.internalValue;
    }

    // k is the repetition and f the distance into it. With keys from 0 to 2, x = 5 gives k = 2 and
    // f = 1, and x = -0.5 gives k = -1 and f = 1.5.
    const int32_t k = calcCycle(x);
    const float f = x - (a + static_cast<float>(k) * mTimeRange);
    switch (loop)
    {
    case CLT_CYCLE:
        return _evaluateCurve(a + f, 0.0f);
    case CLT_CYCLE_OFFSET:
        // Each repetition starts where the one before it ended: values going from 0 to 10 add 20
        // when k is 2.
        return _evaluateCurve(a + f, static_cast<float>(k) * (last.internalValue - first.internalValue));
    default: // oscillate: odd repetitions run backwards
        // The unsigned cast makes the parity test work for negative k too. With keys from 0 to 2,
        // x = 2.5 has k = 1 and f = 0.5 and is evaluated at 1.5.
        if ((static_cast<uint32_t>(k) & 1u) != 0)
            return _evaluateCurve(c - f, 0.0f);
        return _evaluateCurve(a + f, 0.0f);
    }
}

int32_t Curve::calcCycle(float x) const
{
    if (mKeys.empty())
        return 0;
    // The cast below truncates toward zero, so negative positions are moved down by one first to
    // get the repetition they lie in. An exact multiple goes one further: with keys from 0 to 2, x
    // = -2 gives k = -2 and evaluate gets f = 2, the end of that cycle and the same point.
    float t = (x - mKeys[0].position) * mInvTimeRange;
    if (t < 0.0f)
        t -= 1.0f;
    // Positions far outside the int range (or not numbers) come only from broken data.
    if (!(t > -2.0e9f && t < 2.0e9f))
        return t > 0.0f ? 2000000000 : (t < 0.0f ? -2000000000 : 0);
    return static_cast<int32_t>(t);
}

float Curve::findSegment(float x, uint32_t& i0, uint32_t& i1) const
{
    // The segment ends at the first key (after the first) at or beyond x. Keys are kept in
    // ascending order, so a binary search finds it in logarithmic time.
    const uint32_t count = mKeys.size();
    uint32_t low = 1;
    uint32_t high = count;
    // With keys at 0, 1 and 3, x = 2 gives i0 = 1, i1 = 2 and the fraction 0.5. A position exactly
    // on an inner key ends the segment before it, with a fraction of 1.
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        if (mKeys[middle].position >= x)
            high = middle;
        else
            low = middle + 1;
    }
    if (low >= count)
    {
        // Past the last key (float rounding in a repetition): the last key at both ends.
        i0 = i1 = count > 0 ? count - 1 : 0;
        return 1.0f;
    }
    i0 = low - 1;
    i1 = low;
    // Doubles keep the fraction accurate when large positions lie close together. Keys at
    // practically the same position give 0, which avoids a division by zero.
    const double start = mKeys[i0].position;
    const double distance = static_cast<double>(mKeys[i1].position) - start;
    if (distance > 1e-10)
        return static_cast<float>((static_cast<double>(x) - start) / distance);
    return 0.0f;
}

// Refuses a key that is not strictly beyond the last one. The test is written as !(a > b) so that
// a NaN position is refused there as well.
bool Curve::addCurveKey(const CurveKey& key)
{
    if (!mKeys.empty() && !(key.position > mKeys.back().position))
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR,
                       "ERROR!  keys must be added in order! last is [%f] and new is [%f]\n", mKeys.back().position,
                       key.position);
        return false;
    }
    mKeys.push_back(key);
    _updateTimeRange();
    return true;
}

// Does one step of selectKeys for a caller that has keys one at a time. The caller carries
// heldKey, lastValue, held and skipped from call to call, and after the last key has to deal with
// a key still held, since nothing here adds it.
bool Curve::addCurveKeyOptional(const CurveKey& key, float threshold, CurveKey& heldKey, float& lastValue, bool& held,
                                std::vector<uint32_t>& skipped, uint32_t index)
{
    if (!mKeys.empty() && std::fabs(key.internalValue - lastValue) < threshold)
    {
        Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE,
                       "Keys -> not adding curvekey! value: [%f] last value: [%f] key difference "
                       "to ignore: [%f]\n",
                       key.internalValue, lastValue, threshold);
        heldKey = key;
        held = true;
        skipped.push_back(index);
        return false;
    }
    // The held key goes in first to keep the ascending order; its index leaves skipped because it
    // is kept after all.
    if (held)
    {
        addCurveKey(heldKey);
        if (!skipped.empty())
            skipped.pop_back();
        held = false;
    }
    const bool added = addCurveKey(key);
    if (added)
        lastValue = key.internalValue;
    return added;
}

float Curve::getLastTime() const
{
    return mKeys.empty() ? 0.0f : mKeys.back().position;
}

// Needs at least one key. With a single key the range is 0 and its inverse infinite.
void Curve::_updateTimeRange()
{
    mTimeRange = mKeys.back().position - mKeys[0].position;
    mInvTimeRange = 1.0f / mTimeRange;
}

CurveLoopType Curve::curveLoopTypeFromString(const std::string& text)
{
    if (text == "Cycle")
        return CLT_CYCLE;
    if (text == "CycleOffset")
        return CLT_CYCLE_OFFSET;
    if (text == "Oscillate")
        return CLT_OSCILLATE;
    if (text == "Linear")
        return CLT_LINEAR;
    return CLT_CONSTANT;
}

Curve::MinMax Curve::getMinMaxKeyValue() const
{
    return rangeOverKeys(mKeys, &CurveKey::internalValue,
                         [](const CurveKey& key, uint32_t) { return std::array<float, 1>{key.internalValue}; });
}

Curve::MinMax Curve::getMinMaxKeyPosition() const
{
    return rangeOverKeys(mKeys, &CurveKey::position,
                         [](const CurveKey& key, uint32_t) { return std::array<float, 1>{key.position}; });
}

Curve::MinMax Curve::getMinMaxNonTimeValue() const
{
    // Tangents count here because the compressed form codes them in the value range; a range from
    // values alone would clamp them.
    return rangeOverKeys(mKeys, &CurveKey::internalValue,
                         [](const CurveKey& key, uint32_t) {
                             return std::array<float, 3>{key.internalValue, key.tangentIn, key.tangentOut};
                         });
}

// Must agree byte for byte with what writeToBuffer produces. Uncompressed: a 4-byte count, 24
// bytes a key and 16 for loop types and ranges, so 3 keys take 92. Two-byte standard keys take
// four codes of 2 bytes plus a continuity byte, hence 9. 0 means the flags name no known format.
uint32_t Curve::getWriteSize(uint32_t flags) const
{
    const uint32_t n = mKeys.size();
    if (flags == 0)
        return 20 + 24 * n;
    if (flags & CCF_Skeletal_Animation_Collection)
    {
        if (flags & CCF_1_Byte_Compression)
            return 4 + n * 2;
        if (flags & CCF_2_Byte_Compression)
            return 4 + n * 4;
        return 4 + n * 8;
    }
    if (flags & CCF_1_Byte_Compression)
        return 4 + n * 5;
    if (flags & CCF_2_Byte_Compression)
        return 4 + n * 9;
    return 0;
}

// The order here is the order _readKeysAndLoops expects. Keys are copied as they lie in memory, so
// changing the fields of CurveKey changes the stored format. The buffer must hold getWriteSize(0)
// bytes.
uint32_t Curve::writeToBuffer(uint8_t* buffer) const
{
    uint8_t* out = buffer;
    writeRaw<uint32_t>(out, mKeys.size());
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        std::memcpy(out, &mKeys[i], sizeof(CurveKey));
        out += sizeof(CurveKey);
    }
    writeRaw<int32_t>(out, mPreLoop);
    writeRaw<int32_t>(out, mPostLoop);
    writeRaw<float>(out, mTimeRange);
    writeRaw<float>(out, mInvTimeRange);
    return static_cast<uint32_t>(out - buffer);
}

uint32_t Curve::writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                              const CompressionRecord& valueRecord) const
{
    if (flags == 0)
        return writeToBuffer(buffer);
    return _writeCompressedStandardKeys(buffer, flags, positionRecord, valueRecord);
}

// Writes the count and the keys, but neither loop types nor time range: the loader rebuilds the
// range through addCurveKey, and loop types stay as the reading curve has them. One-byte codes win
// if both sizes are flagged, as in the loader.
uint32_t Curve::_writeCompressedStandardKeys(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                                             const CompressionRecord& valueRecord) const
{
    const bool oneByte = (flags & CCF_1_Byte_Compression) != 0;
    const bool twoByte = !oneByte && (flags & CCF_2_Byte_Compression) != 0;
    const bool positionValue = (flags & CCF_Skeletal_Animation_Collection) != 0;
    if (!oneByte && !twoByte && !positionValue)
        return 0;
    const float factor = oneByte ? kOneByteStepFactor : kTwoByteStepFactor;
    const float positionStep = (positionRecord.max - positionRecord.min) * factor;
    const float valueStep = (valueRecord.max - valueRecord.min) * factor;

    uint8_t* out = buffer;
    writeRaw<uint32_t>(out, mKeys.size());
    auto writePosition = [&](float v)
    {
        if (oneByte)
            writeRaw<uint8_t>(out, crunchFloat<uint8_t>(v, positionRecord.min, positionStep));
        else
            writeRaw<uint16_t>(out, crunchFloat<uint16_t>(v, positionRecord.min, positionStep));
    };
    auto writeValue = [&](float v)
    {
        if (oneByte)
            writeRaw<uint8_t>(out, crunchFloat<uint8_t>(v, valueRecord.min, valueStep));
        else
            writeRaw<uint16_t>(out, crunchFloat<uint16_t>(v, valueRecord.min, valueStep));
    };
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        const CurveKey& key = mKeys[i];
        // Position-value keys without a compression flag are stored as plain floats, 8 bytes a
        // key.
        if (positionValue && !oneByte && !twoByte)
        {
            writeRaw<float>(out, key.position);
            writeRaw<float>(out, key.internalValue);
            continue;
        }
        writePosition(key.position);
        writeValue(key.internalValue);
        if (positionValue)
            continue;
        writeValue(key.tangentIn);
        writeValue(key.tangentOut);
        writeRaw<uint8_t>(out, static_cast<uint8_t>(key.continuity & 0xFF));
    }
    return static_cast<uint32_t>(out - buffer);
}

void Curve::print(int severity) const
{
    const auto s = static_cast<Logger::Severity>(severity);
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        Logger::printf(CurveLog::kTag, s, "Key: [ %i ]\n", static_cast<int>(i));
        mKeys[i].printStandard(severity);
    }
    Logger::printf(CurveLog::kTag, s, "pre-loop:           [ %i ]\n", static_cast<int>(mPreLoop));
    Logger::printf(CurveLog::kTag, s, "post-loop:          [ %i ]\n", static_cast<int>(mPostLoop));
    Logger::printf(CurveLog::kTag, s, "time range:         [ %f ]\n", mTimeRange);
    Logger::printf(CurveLog::kTag, s, "inv time range:     [ %f ]\n", mInvTimeRange);
}

bool Curve::_readKeysAndLoops(BasicBinaryReader& reader)
{
    uint32_t count = 0;
    if (!CurveBinary::read(reader, count))
        return false;
    // The keys and the four words after them must fit in what is left of the buffer.
    if (static_cast<uint64_t>(count) * sizeof(CurveKey) + 16 > CurveBinary::remaining(reader))
        return false;
    mKeys.clear();
    mKeys.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        CurveKey key;
        if (!CurveBinary::read(reader, key))
            return false;
        mKeys.push_back(key);
    }
    int32_t preLoop = 0;
    int32_t postLoop = 0;
    if (!CurveBinary::read(reader, preLoop) || !CurveBinary::read(reader, postLoop)
        || !CurveBinary::read(reader, mTimeRange) || !CurveBinary::read(reader, mInvTimeRange))
        return false;
    mPreLoop = static_cast<CurveLoopType>(preLoop);
    mPostLoop = static_cast<CurveLoopType>(postLoop);
    return true;
}

bool Curve::readUncompressed(BasicBinaryReader& reader)
{
    return _readKeysAndLoops(reader);
}

bool Curve::readCompressed(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                           const CompressionRecord& valueRecord, float threshold)
{
    std::vector<uint32_t> skipped;
    return _loadCompressedKeys(reader, flags, positionRecord, valueRecord, threshold, skipped);
}

bool Curve::_loadCompressedKeys(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                                const CompressionRecord& valueRecord, float threshold, std::vector<uint32_t>& skipped)
{
    const bool oneByte = (flags & CCF_1_Byte_Compression) != 0;
    const bool twoByte = !oneByte && (flags & CCF_2_Byte_Compression) != 0;
    const bool positionValue = (flags & CCF_Skeletal_Animation_Collection) != 0;
    if (!oneByte && !twoByte && !positionValue)
        return false;
    const float factor = oneByte ? kOneByteStepFactor : kTwoByteStepFactor;
    const float positionStep = (positionRecord.max - positionRecord.min) * factor;
    const float valueStep = (valueRecord.max - valueRecord.min) * factor;

    uint32_t count = 0;
    if (!CurveBinary::read(reader, count))
        return false;
    // Bytes per stored key, matching getWriteSize. The product below is taken in 64 bits so a
    // large count cannot wrap around and pass the test.
    uint32_t keyBytes = positionValue ? (oneByte ? 2 : twoByte ? 4 : 8) : (oneByte ? 5 : 9);
    if (static_cast<uint64_t>(count) * keyBytes > CurveBinary::remaining(reader))
        return false;

    // Keys are decoded into a temporary list first, so a failed read leaves mKeys as it was and
    // selectKeys can look at the values as a whole.
    std::vector<CurveKey> keys(count);
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        CurveKey& key = keys[i];
        bool ok;
        if (positionValue)
        {
            if (oneByte)
                ok = key.fillPositionValueOneByteCompression(positionStep, positionRecord.min, valueStep,
                                                             valueRecord.min, reader);
            else if (twoByte)
                ok = key.fillPositionValueTwoByteCompression(positionStep, positionRecord.min, valueStep,
                                                             valueRecord.min, reader);
            else
                ok = CurveBinary::read(reader, key.position) && CurveBinary::read(reader, key.internalValue);
        }
        else if (oneByte)
            ok = key.fillStandardOneByteCompression(positionStep, positionRecord.min, valueStep, valueRecord.min,
                                                    reader);
        else
            ok = key.fillStandardTwoByteCompression(positionStep, positionRecord.min, valueStep, valueRecord.min,
                                                    reader);
        if (!ok)
            return false;
        values[i] = key.internalValue;
    }
    mKeys.clear();
    // addCurveKey also brings the time range up to date. A stored index ends up either in mKeys or
    // in skipped, which TweenedLinearCurve relies on to match its easing codes.
    for (uint32_t index : selectKeys(values, threshold, true, skipped))
    {
        // A key out of order is logged and dropped like a held-back one.
        if (!addCurveKey(keys[index]))
            skipped.push_back(index);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Factories

Curve* createCurveForTypeFromBuffer(uint32_t type, BasicBinaryReader& reader)
{
    // The caller owns the result. An unknown type or a failed read gives null, and a half-read
    // curve is deleted.
    Curve* curve = nullptr;
    switch (type)
    {
    case CT_HERMITE:
        curve = new HermiteCurve();
        break;
    case CT_BEZIER:
        curve = new BezierCurve();
        break;
    case CT_LINEAR:
        curve = new LinearCurve();
        break;
    case CT_TWEENED_LINEAR:
        curve = new TweenedLinearCurve();
        break;
    default:
        return nullptr;
    }
    if (!curve->readUncompressed(reader))
    {
        delete curve;
        return nullptr;
    }
    return curve;
}

Curve* createCurveForTypeFromBuffer(uint32_t type, uint32_t flags, BasicBinaryReader& reader,
                                    const CompressionRecord& positionRecord, const CompressionRecord& valueRecord,
                                    float threshold)
{
    // Without flags the data is in the raw format, where records and threshold have no meaning.
    if (flags == 0)
        return createCurveForTypeFromBuffer(type, reader);
    Curve* curve = nullptr;
    switch (type)
    {
    case CT_HERMITE:
        curve = new HermiteCurve();
        break;
    case CT_BEZIER:
        curve = new BezierCurve();
        break;
    case CT_LINEAR:
        curve = new LinearCurve();
        break;
    case CT_TWEENED_LINEAR:
        curve = new TweenedLinearCurve();
        break;
    default:
        return nullptr;
    }
    if (!curve->readCompressed(reader, flags, positionRecord, valueRecord, threshold))
    {
        delete curve;
        return nullptr;
    }
    return curve;
}

// ---------------------------------------------------------------------------------------------
// Hermite

float HermiteCurve::Hermite(const CurveKey& key0, const CurveKey& key1, float s)
{
    // A step key holds its value until s reaches 1. findSegment puts a position on an inner key at
    // s = 1 of the earlier segment, so the new value applies exactly from that key on.
    if (key0.continuity == CC_STEP)
        return s < 1.0f ? key0.internalValue : key1.internalValue;
    // Hermite basis. At s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so values 0 and 10
    // with tangents 4 and 0 give 5.5. Tangents are taken per segment and not scaled by its length.
    const float s2 = s * s;
    const float s3 = s2 * s;
    return key0.internalValue * (2.0f * s3 - 3.0f * s2 + 1.0f) + key0.tangentOut * (s3 - 2.0f * s2 + s)
        + key1.internalValue * (3.0f * s2 - 2.0f * s3) + key1.tangentIn * (s3 - s2);
}

float HermiteCurve::_evaluateCurve(float x, float offset) const
{
    uint32_t i0 = 0;
    uint32_t i1 = 0;
    const float s = findSegment(x, i0, i1);
    return Hermite(mKeys[i0], mKeys[i1], s) + offset;
}

// ---------------------------------------------------------------------------------------------
// Linear

LinearCurve::LinearCurve(float value)
{
    // One key makes evaluate return the value at any position, and its position of 0 keeps such a
    // curve from lengthening an animation.
    addCurveKey(CurveKey(0.0f, value));
}

float LinearCurve::_evaluateCurve(float x, float offset) const
{
    uint32_t i0 = 0;
    uint32_t i1 = 0;
    const float s = findSegment(x, i0, i1);
    const float y0 = mKeys[i0].internalValue;
    const float y1 = mKeys[i1].internalValue;
    return y0 + s * (y1 - y0) + offset;
}

void LinearCurve::computeTangents()
{
    const uint32_t count = mKeys.size();
    if (count < 2)
        return;
    for (uint32_t i = 1; i < count; ++i)
    {
        // tangentOut holds the slope of the following segment and tangentIn the negated slope of
        // the preceding one. Keys (0, 0) and (2, 10) give 5 and -5.
        const float slope
            = (mKeys[i].internalValue - mKeys[i - 1].internalValue) / (mKeys[i].position - mKeys[i - 1].position);
        mKeys[i - 1].tangentOut = slope;
        mKeys[i].tangentIn = -slope;
    }
    // The outer tangents have no segment of their own and mirror the inner one. The last
    // tangentOut becomes the slope of the last segment, which evaluate follows for a linear
    // post-loop.
    mKeys[0].tangentIn = -mKeys[0].tangentOut;
    mKeys[count - 1].tangentOut = -mKeys[count - 1].tangentIn;
}

Curve::MinMax LinearCurve::getMinMaxNonTimeValue() const
{
    // Interpolation between keys uses no tangents, so they do not widen the range and the key
    // values get finer steps.
    return getMinMaxKeyValue();
}

// ---------------------------------------------------------------------------------------------
// Tweened linear

bool TweenedLinearCurve::addTweenedKey(const CurveKey& key, Tweens::EasingFunction easing)
{
    // The easing is stored only with an accepted key, so mEasingFunctions[i] stays the easing from
    // key i to key i + 1.
    if (!addCurveKey(key))
        return false;
    mEasingFunctions.push_back(easing ? easing : &Tweens::linearTween);
    return true;
}

// To be called once the last key is in. Until then mDurations lacks the new keys, evaluation falls
// back to plain key values there, and an uncompressed write would hold a duration count that the
// reader refuses.
void TweenedLinearCurve::finishKeys()
{
    _computeDurations();
    computeTangents();
}

void TweenedLinearCurve::_computeDurations()
{
    const uint32_t count = mKeys.size();
    mDurations.resize(count);
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        mDurations[i].valueChange = mKeys[i + 1].internalValue - mKeys[i].internalValue;
        mDurations[i].duration = mKeys[i + 1].position - mKeys[i].position;
    }
    // Nothing follows the last key: no change, over a duration of 1 so that an easing dividing by
    // it stays finite.
    if (count > 0)
        mDurations[count - 1] = KeyToKeyDuration{0.0f, 1.0f};
    while (mEasingFunctions.size() < count)
        mEasingFunctions.push_back(&Tweens::linearTween);
}

float TweenedLinearCurve::_evaluateCurve(float x, float offset) const
{
    uint32_t i0 = 0;
    uint32_t i1 = 0;
    findSegment(x, i0, i1);
    if (i0 >= mDurations.size() || i0 >= mEasingFunctions.size())
        return mKeys[i0].internalValue + offset;
    // The easing gets elapsed position, start value, change and span. With keys (1, 4) and (3,
    // 10), x = 2 passes 1, 4, 6 and 2, and a linear easing gives 7.
    const KeyToKeyDuration& span = mDurations[i0];
    return mEasingFunctions[i0](x - mKeys[i0].position, mKeys[i0].internalValue, span.valueChange, span.duration)
        + offset;
}

uint32_t TweenedLinearCurve::getWriteSize(uint32_t flags) const
{
    const uint32_t base = Curve::getWriteSize(flags);
    // Adds a 4-byte count, 8 bytes of duration data and one easing code per key: 3 keys take 92 +
    // 4 + 24 + 3 = 123.
    if (flags == 0)
        return base + 4 + 8 * mKeys.size() + mKeys.size();
    return base + mKeys.size();
}

// Easing functions are stored as type codes because function addresses mean nothing outside the
// running program.
uint32_t TweenedLinearCurve::writeToBuffer(uint8_t* buffer) const
{
    uint8_t* out = buffer + Curve::writeToBuffer(buffer);
    writeRaw<uint32_t>(out, mDurations.size());
    for (uint32_t i = 0; i < mDurations.size(); ++i)
    {
        writeRaw<float>(out, mDurations[i].valueChange);
        writeRaw<float>(out, mDurations[i].duration);
    }
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        const Tweens::EasingFunction f = i < mEasingFunctions.size() ? mEasingFunctions[i] : &Tweens::linearTween;
        writeRaw<uint8_t>(out, static_cast<uint8_t>(Tweens::getTweenTypeForEasingFunction(f)));
    }
    return static_cast<uint32_t>(out - buffer);
}

uint32_t TweenedLinearCurve::writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                                           const CompressionRecord& valueRecord) const
{
    if (flags == 0)
        return writeToBuffer(buffer);
    // Durations are not stored in compressed form; readCompressed works them out from the keys
    // again.
    const uint32_t written = _writeCompressedStandardKeys(buffer, flags, positionRecord, valueRecord);
    if (written == 0)
        return 0;
    uint8_t* out = buffer + written;
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        const Tweens::EasingFunction f = i < mEasingFunctions.size() ? mEasingFunctions[i] : &Tweens::linearTween;
        writeRaw<uint8_t>(out, static_cast<uint8_t>(Tweens::getTweenTypeForEasingFunction(f)));
    }
    return static_cast<uint32_t>(out - buffer);
}

bool TweenedLinearCurve::readUncompressed(BasicBinaryReader& reader)
{
    if (!_readKeysAndLoops(reader))
        return false;
    uint32_t durationCount = 0;
    if (!CurveBinary::read(reader, durationCount))
        return false;
    // One duration and one easing code per key; a record that says otherwise is broken.
    if (durationCount != mKeys.size() || static_cast<uint64_t>(durationCount) * 9 > CurveBinary::remaining(reader))
        return false;
    mDurations.clear();
    mDurations.reserve(durationCount);
    for (uint32_t i = 0; i < durationCount; ++i)
    {
        KeyToKeyDuration span;
        if (!CurveBinary::read(reader, span.valueChange) || !CurveBinary::read(reader, span.duration))
            return false;
        mDurations.push_back(span);
    }
    mEasingFunctions.clear();
    mEasingFunctions.reserve(mKeys.size());
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        uint8_t code = 0;
        if (!CurveBinary::read(reader, code))
            return false;
        mEasingFunctions.push_back(Tweens::getEasingFunctionForTweenType(code));
    }
    return true;
}

bool TweenedLinearCurve::readCompressed(BasicBinaryReader& reader, uint32_t flags,
                                        const CompressionRecord& positionRecord, const CompressionRecord& valueRecord,
                                        float threshold)
{
    std::vector<uint32_t> skipped;
    if (!_loadCompressedKeys(reader, flags, positionRecord, valueRecord, threshold, skipped))
        return false;
    // One easing code per stored key; the codes of keys held back are skipped.
    const uint32_t stored = mKeys.size() + static_cast<uint32_t>(skipped.size());
    // The codes lie behind all the keys and are read in full, which also leaves the reader at the
    // end of this curve's data.
    std::vector<uint8_t> codes(stored);
    for (uint32_t i = 0; i < stored; ++i)
    {
        if (!CurveBinary::read(reader, codes[i]))
            return false;
    }
    mEasingFunctions.clear();
    uint32_t skippedAt = 0;
    // Keys dropped for their order are appended after the held-back ones, so the list may be out
    // of order, and the walk below needs it ascending. With 4 stored keys and key 1 skipped, codes
    // 0, 2 and 3 are kept, in step with mKeys.
    std::sort(skipped.begin(), skipped.end());
    for (uint32_t i = 0; i < stored; ++i)
    {
        if (skippedAt < skipped.size() && skipped[skippedAt] == i)
        {
            ++skippedAt;
            continue;
        }
        mEasingFunctions.push_back(Tweens::getEasingFunctionForTweenType(codes[i]));
    }
    _computeDurations();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bezier

float BezierCurve::BezierInterpY(const CurveKey& key0, const CurveKey& key1, float s)
{
    // s is the fraction of the segment's length in position, not the Bezier parameter, so the
    // curve first has to be solved for the t whose position matches. Near the ends this is skipped
    // and the key value returned exactly.
    if (std::fabs(s) < 1e-5f)
        return key0.internalValue;
    if (std::fabs(s - 1.0f) < 1e-5f)
        return key1.internalValue;
    const float p0 = key0.position;
    const float p1 = key0.handleRightPosition;
    const float p2 = key1.handleLeftPosition;
    const float p3 = key1.position;
    // Coefficients of position(t) minus the wanted position. With positions 0, 1, 2, 3 and s =
    // 0.5, A and B are 0, C is 3 and D is -1.5, so t is 0.5.
    const float A = p3 + 3.0f * p1 - p0 - 3.0f * p2;
    const float B = 3.0f * p2 - 6.0f * p1 + 3.0f * p0;
    const float C = 3.0f * p1 - 3.0f * p0;
    const float D = s * (p0 - p3);
    const float t = solveCubicZeroToOne(A, B, C, D);
    // Handles that give no usable root hold the first key's value.
    if (t == kNoCubicRoot)
        return key0.internalValue;
    const float u = 1.0f - t;
    return key0.internalValue * u * u * u + key0.handleRightValue * 3.0f * t * u * u
        + key1.handleLeftValue * 3.0f * t * t * u + key1.internalValue * t * t * t;
}

float BezierCurve::_evaluateCurve(float x, float offset) const
{
    uint32_t i0 = 0;
    uint32_t i1 = 0;
    const float s = findSegment(x, i0, i1);
    return BezierInterpY(mKeys[i0], mKeys[i1], s) + offset;
}

// Six numbers per key: position, value, and the position and value of both handles. The 0 for the
// skeletal flag also makes writeToBuffer refuse it.
uint32_t BezierCurve::getWriteSize(uint32_t flags) const
{
    const uint32_t n = mKeys.size();
    if (flags == 0)
        return 20 + 24 * n;
    if (flags & CCF_Skeletal_Animation_Collection)
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR,
                       "You Cannot Use the SKELETAL_ANIMATION_COLLECTION Flag with Bezier "
                       "curves.This flag is deprecated!!\n");
        return 0;
    }
    if (flags & CCF_1_Byte_Compression)
        return 4 + 6 * n;
    if (flags & CCF_2_Byte_Compression)
        return 4 + 12 * n;
    return 0;
}

Curve::MinMax BezierCurve::getMinMaxNonTimeValue() const
{
    return rangeOverKeys(
        mKeys, &CurveKey::internalValue,
        [](const CurveKey& k, uint32_t i)
        {
            Logger::printf(CurveLog::kTag, Logger::LS_DEBUG, "key: [%i] pos: [%f] val: [%f] tanIn: [%f] tanOut: [%f]\n",
                           static_cast<int>(i), k.position, k.internalValue, k.tangentIn, k.tangentOut);
            return std::array<float, 5>{k.internalValue, k.handleLeftPosition, k.handleLeftValue, k.handleRightPosition,
                                        k.handleRightValue};
        });
}

uint32_t BezierCurve::writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                                    const CompressionRecord& valueRecord) const
{
    if (flags == 0)
        return Curve::writeToBuffer(buffer);
    if (getWriteSize(flags) == 0)
        return 0;
    const bool oneByte = (flags & CCF_1_Byte_Compression) != 0;
    const float factor = oneByte ? kOneByteStepFactor : kTwoByteStepFactor;
    const float positionStep = (positionRecord.max - positionRecord.min) * factor;
    const float valueStep = (valueRecord.max - valueRecord.min) * factor;
    uint8_t* out = buffer;
    writeRaw<uint32_t>(out, mKeys.size());
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        const CurveKey& k = mKeys[i];
        // The order must match the fillBezier methods. Unlike standard keys, no continuity byte
        // follows.
        const float values[5]
            = {k.internalValue, k.handleLeftPosition, k.handleLeftValue, k.handleRightPosition, k.handleRightValue};
        if (oneByte)
        {
            writeRaw<uint8_t>(out, crunchFloat<uint8_t>(k.position, positionRecord.min, positionStep));
            for (float v : values)
                writeRaw<uint8_t>(out, crunchFloat<uint8_t>(v, valueRecord.min, valueStep));
        }
        else
        {
            writeRaw<uint16_t>(out, crunchFloat<uint16_t>(k.position, positionRecord.min, positionStep));
            for (float v : values)
                writeRaw<uint16_t>(out, crunchFloat<uint16_t>(v, valueRecord.min, valueStep));
        }
    }
    return static_cast<uint32_t>(out - buffer);
}

void BezierCurve::print(int severity) const
{
    const auto s = static_cast<Logger::Severity>(severity);
    for (uint32_t i = 0; i < mKeys.size(); ++i)
    {
        Logger::printf(CurveLog::kTag, s, "Key: [ %i ]\n", static_cast<int>(i));
        mKeys[i].printBezier(severity);
    }
    Logger::printf(CurveLog::kTag, s, "pre-loop:           [ %i ]\n", static_cast<int>(mPreLoop));
    Logger::printf(CurveLog::kTag, s, "post-loop:          [ %i ]\n", static_cast<int>(mPostLoop));
    Logger::printf(CurveLog::kTag, s, "time range:         [ %f ]\n", mTimeRange);
    Logger::printf(CurveLog::kTag, s, "inv time range:     [ %f ]\n", mInvTimeRange);
}

bool BezierCurve::_loadCompressedKeys(BasicBinaryReader& reader, uint32_t flags,
                                      const CompressionRecord& positionRecord, const CompressionRecord& valueRecord,
                                      float threshold, std::vector<uint32_t>& skipped)
{
    const bool oneByte = (flags & CCF_1_Byte_Compression) != 0;
    const bool twoByte
        = !oneByte && (flags & CCF_2_Byte_Compression) != 0 && (flags & CCF_Skeletal_Animation_Collection) == 0;
    if (!oneByte && !twoByte)
        return false;
    const float factor = oneByte ? kOneByteStepFactor : kTwoByteStepFactor;
    const float positionStep = (positionRecord.max - positionRecord.min) * factor;
    const float valueStep = (valueRecord.max - valueRecord.min) * factor;
    uint32_t count = 0;
    if (!CurveBinary::read(reader, count))
        return false;
    if (static_cast<uint64_t>(count) * (oneByte ? 6 : 12) > CurveBinary::remaining(reader))
        return false;
    std::vector<CurveKey> keys(count);
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool ok = oneByte
            ? keys[i].fillBezierOneByteCompression(positionStep, positionRecord.min, valueStep, valueRecord.min, reader)
            : keys[i].fillBezierTwoByteCompression(positionStep, positionRecord.min, valueStep, valueRecord.min,
                                                   reader);
        if (!ok)
            return false;
        values[i] = keys[i].internalValue;
    }
    // Cleared only after the whole record was decoded, so a failed read leaves the old keys in
    // place. selectKeys picks the last key whatever its value, so that thinning does not shorten
    // the curve.
    mKeys.clear();
    for (uint32_t index : selectKeys(values, threshold, true, skipped))
    {
        // A key out of order is logged and dropped like a held-back one.
        if (!addCurveKey(keys[index]))
            skipped.push_back(index);
    }
    return true;
}

} // namespace Orvel
