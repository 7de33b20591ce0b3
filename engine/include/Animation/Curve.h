#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Animation/DynamicArray.h"
#include "Animation/Tweens.h"

struct _xmlNode;

namespace Orvel
{

class BasicBinaryReader;

enum CurveLoopType : int32_t
{
    CLT_CONSTANT = 0,
    CLT_CYCLE = 1,
    CLT_CYCLE_OFFSET = 2,
    CLT_OSCILLATE = 3,
    CLT_LINEAR = 4
};

enum CurveContinuity : int32_t
{
    CC_SMOOTH = 0,
    CC_STEP = 1
};

// The kind code of a binary curve record.
enum CurveType : uint32_t
{
    CT_HERMITE = 0,
    CT_BEZIER = 1,
    CT_LINEAR = 2,
    CT_TWEENED_LINEAR = 3
};

// Compression flags of binary curve records (0: uncompressed).
enum CurveCompressionFlags : uint32_t
{
    CCF_1_Byte_Compression = 1,
    CCF_2_Byte_Compression = 2,
    CCF_Skeletal_Animation_Collection = 4
};

// The range that the codes of a compressed record cover.
struct CompressionRecord
{
    float min = 0.0f;
    float max = 0.0f;
};

// One key: six 32-bit words, stored in binary records exactly as in memory. Standard keys use
// tangents and continuity; Bezier keys use the same words as two absolute handles.
struct CurveKey
{
    float position = 0.0f;
    float internalValue = 0.0f;
    union
    {
        struct
        {
            float tangentIn;
            float tangentOut;
            int32_t continuity;
            int32_t reserved;
        };
        struct
        {
            float handleLeftPosition;
            float handleLeftValue;
            float handleRightPosition;
            float handleRightValue;
        };
    };

    CurveKey()
        : tangentIn(0.0f)
        , tangentOut(0.0f)
        , continuity(0)
        , reserved(0)
    {
    }
    CurveKey(float position_, float value, float tanIn = 0.0f, float tanOut = 0.0f, int32_t continuity_ = CC_SMOOTH)
        : position(position_)
        , internalValue(value)
        , tangentIn(tanIn)
        , tangentOut(tanOut)
        , continuity(continuity_)
        , reserved(0)
    {
    }
    static CurveKey bezier(float position, float value, float leftPosition, float leftValue, float rightPosition,
                           float rightValue);

    static CurveContinuity curveContinuityFromString(const std::string& text);

    // Decoders of compressed keys; each reads one key and reports false when the record ends early.
    bool fillStandardOneByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                        BasicBinaryReader& reader);
    bool fillStandardTwoByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                        BasicBinaryReader& reader);
    bool fillPositionValueOneByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                             BasicBinaryReader& reader);
    bool fillPositionValueTwoByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                             BasicBinaryReader& reader);
    bool fillBezierOneByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                      BasicBinaryReader& reader);
    bool fillBezierTwoByteCompression(float positionStep, float positionMin, float valueStep, float valueMin,
                                      BasicBinaryReader& reader);

    void printStandard(int severity) const;
    void printBezier(int severity) const;
};
static_assert(sizeof(CurveKey) == 24, "a curve key is six 32-bit words");

// The code of a value for a compressed record: 0 stands for 0.0, codes from 1 span min..max.
template <typename Code>
Code crunchFloat(float value, float min, float step);
extern template uint8_t crunchFloat<uint8_t>(float, float, float);
extern template uint16_t crunchFloat<uint16_t>(float, float, float);

// A root t in [0, 1] of a t^3 + b t^2 + c t + d = 0, or kNoCubicRoot when there is none.
constexpr float kNoCubicRoot = 3.4028235e38f;
float solveCubicZeroToOne(float a, float b, float c, float d);

// A keyed float curve; the kind decides the shape between keys, the loop types beyond them.
class Curve
{
public:
    using MinMax = std::pair<float, float>;

    Curve();
    virtual ~Curve();

    // The value at any position; 0 without keys.
    float evaluate(float position) const;

    // Appends a key after the last one; a key not after the last is logged and refused.
    bool addCurveKey(const CurveKey& key);
    // The loaders' step that may hold back a key closer than threshold to the last value.
    bool addCurveKeyOptional(const CurveKey& key, float threshold, CurveKey& heldKey, float& lastValue, bool& held,
                             std::vector<uint32_t>& skipped, uint32_t index);

    float getLastTime() const;
    uint32_t getKeyCount() const { return mKeys.size(); }
    const CurveKey& getKey(uint32_t index) const { return mKeys[index]; }
    CurveLoopType getPreLoop() const { return mPreLoop; }
    CurveLoopType getPostLoop() const { return mPostLoop; }
    void setPreLoop(CurveLoopType type) { mPreLoop = type; }
    void setPostLoop(CurveLoopType type) { mPostLoop = type; }
    float getTimeRange() const { return mTimeRange; }

    // Segment i0..i1 holding position, and the fraction within it.
    float findSegment(float position, uint32_t& i0, uint32_t& i1) const;
    int32_t calcCycle(float position) const;

    // Builds a curve from a "Curve" or "XnaContent" root element (the caller owns it), or null.
    static Curve* loadFromXml(_xmlNode* element, float threshold);
    static CurveLoopType curveLoopTypeFromString(const std::string& text);

    virtual bool loadFromXmlNode(_xmlNode* node, float threshold) = 0;
    virtual uint32_t getWriteSize(uint32_t flags) const;
    virtual MinMax getMinMaxNonTimeValue() const;
    virtual MinMax getMinMaxKeyValue() const;
    virtual MinMax getMinMaxKeyPosition() const;
    virtual uint32_t writeToBuffer(uint8_t* buffer) const;
    virtual uint32_t writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                                   const CompressionRecord& valueRecord) const;
    virtual void computeTangents() { }
    virtual void print(int severity) const;

    // Binary record readers; false when the record is malformed or runs past the buffer.
    virtual bool readUncompressed(BasicBinaryReader& reader);
    virtual bool readCompressed(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                                const CompressionRecord& valueRecord, float threshold);

protected:
    virtual float _evaluateCurve(float position, float offset) const = 0;
    virtual bool _loadCompressedKeys(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                                     const CompressionRecord& valueRecord, float threshold,
                                     std::vector<uint32_t>& skipped);
    bool _readKeysAndLoops(BasicBinaryReader& reader);
    uint32_t _writeCompressedStandardKeys(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                                          const CompressionRecord& valueRecord) const;
    void _updateTimeRange();

    DynamicArray<CurveKey> mKeys;
    CurveLoopType mPreLoop = CLT_CONSTANT;
    CurveLoopType mPostLoop = CLT_CONSTANT;
    float mTimeRange = 0.0f;
    float mInvTimeRange = 0.0f;
};

class HermiteCurve : public Curve
{
public:
    bool loadFromXmlNode(_xmlNode* node, float threshold) override;
    static float Hermite(const CurveKey& key0, const CurveKey& key1, float s);

protected:
    float _evaluateCurve(float position, float offset) const override;
};

class LinearCurve : public Curve
{
public:
    LinearCurve() = default;
    explicit LinearCurve(float value);

    bool loadFromXmlNode(_xmlNode* node, float threshold) override;
    MinMax getMinMaxNonTimeValue() const override;
    void computeTangents() override;

protected:
    bool _loadKeysFromXml(_xmlNode* node, float threshold, bool tweened);
    float _evaluateCurve(float position, float offset) const override;
};

class TweenedLinearCurve : public LinearCurve
{
public:
    struct KeyToKeyDuration
    {
        float valueChange = 0.0f;
        float duration = 0.0f;
    };

    TweenedLinearCurve() = default;

    bool loadFromXmlNode(_xmlNode* node, float threshold) override;
    uint32_t getWriteSize(uint32_t flags) const override;
    uint32_t writeToBuffer(uint8_t* buffer) const override;
    uint32_t writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                           const CompressionRecord& valueRecord) const override;
    bool readUncompressed(BasicBinaryReader& reader) override;
    bool readCompressed(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                        const CompressionRecord& valueRecord, float threshold) override;

    // Appends a key with the easing function that shapes the segment after it.
    bool addTweenedKey(const CurveKey& key, Tweens::EasingFunction easing);
    void finishKeys();

protected:
    float _evaluateCurve(float position, float offset) const override;
    void _computeDurations();

    DynamicArray<KeyToKeyDuration> mDurations;
    DynamicArray<Tweens::EasingFunction> mEasingFunctions;

    friend class LinearCurve;
};

class BezierCurve : public Curve
{
public:
    bool loadFromXmlNode(_xmlNode* node, float threshold) override;
    uint32_t getWriteSize(uint32_t flags) const override;
    MinMax getMinMaxNonTimeValue() const override;
    uint32_t writeToBuffer(uint8_t* buffer, uint32_t flags, const CompressionRecord& positionRecord,
                           const CompressionRecord& valueRecord) const override;
    void print(int severity) const override;
    static float BezierInterpY(const CurveKey& key0, const CurveKey& key1, float s);

protected:
    float _evaluateCurve(float position, float offset) const override;
    bool _loadCompressedKeys(BasicBinaryReader& reader, uint32_t flags, const CompressionRecord& positionRecord,
                             const CompressionRecord& valueRecord, float threshold,
                             std::vector<uint32_t>& skipped) override;
};

// Builds a curve of the kind that type names from an uncompressed, respectively compressed,
// record; null for an unknown kind or a malformed record (the reader then stands anywhere).
Curve* createCurveForTypeFromBuffer(uint32_t type, BasicBinaryReader& reader);
Curve* createCurveForTypeFromBuffer(uint32_t type, uint32_t flags, BasicBinaryReader& reader,
                                    const CompressionRecord& positionRecord, const CompressionRecord& valueRecord,
                                    float threshold);

} // namespace Orvel
