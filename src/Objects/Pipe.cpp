/*
 * Turns a path of points into a pipe: an outline polygon for collision and pictures laid along it.
 * Reading PathPoints builds the outline first and the pictures second, because a smooth pipe's
 * textured strip is cut from the stored outline. Smooth pipes take the path as cubic Bezier
 * curves, while segmented ones take it as straight pieces with a sprite each, plus corner sprites
 * picked by angle. With a repeat step the straight sprites stay hidden and only lend their place
 * and size to tiled quads. When collision is not generated, _initFinished removes the shapes
 * again.
 */
#include "Objects/Pipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/SpriteBatch.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include "Objects/ObjectMath.h"

namespace Dadez
{

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.2957763671875f;
constexpr float kRadians = 0.017453292f;
constexpr int kMaxSamplesPerCurve = 1000;

// Rotates by a quarter turn: (1, 0) becomes (0, 1). The outline code passes directions that point
// backwards, so a path running along +x gets its normals toward -y.
Orvel::Vector2 perp(const Orvel::Vector2& a)
{
    return Orvel::Vector2(-a.y, a.x);
}

// The unit normal between two directions that both point backwards along the path.
Orvel::Vector2 jointNormal(const Orvel::Vector2& u, const Orvel::Vector2& v)
{
    // The sum of both directions, rotated by a quarter turn, bisects the joint. Where the path
    // doubles straight back the sum is zero, which is why _segmentedOutline tests the length
    // before dividing by it.
    return fastUnit(Orvel::Vector2(-(u.y + v.y), u.x + v.x));
}

// Vectors too short to divide by come back unchanged, so coinciding path points give a near-zero
// direction instead of NaN.
Orvel::Vector2 unitIfLong(const Orvel::Vector2& v)
{
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// acos of a cosine that length estimates may push a hair beyond +-1.
float safeAcos(float cosine)
{
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

// The four weights add up to 1 for every t; at 0.5 they are 1/8, 3/8, 3/8 and 1/8. Values of t
// outside 0..1 simply extend the curve, and _smoothOutline relies on that at the curve ends.
Orvel::Vector2 bezier(const Orvel::Vector2& a, const Orvel::Vector2& b1, const Orvel::Vector2& b2,
                      const Orvel::Vector2& d, float t)
{
    const float s = 1.0f - t;
    return a * (s * s * s) + b1 * (3.0f * t * s * s) + b2 * (3.0f * t * t * s) + d * (t * t * t);
}

// "x y" with numbers that cannot be read taken as 0.
Orvel::Vector2 readPoint(const std::string& text)
{
    float x = 0.0f;
    float y = 0.0f;
    // A lone x is kept, so "12 abc" reads as (12, 0).
    if (std::sscanf(text.c_str(), "%f %f", &x, &y) < 2)
        y = 0.0f;
    // sscanf also accepts words such as "nan" and "inf", which would spread through the whole
    // outline.
    if (!std::isfinite(x))
        x = 0.0f;
    if (!std::isfinite(y))
        y = 0.0f;
    return Orvel::Vector2(x, y);
}

// Exactly 1 switches a flag on; any other number, 2 included, switches it off.
bool onlyOne(const Orvel::Property* p)
{
    return p->asInt() == 1;
}

} // namespace

Pipe::Pipe(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
{
    mInteractiveType = IT_Pipe;
}

Pipe::~Pipe() = default;

Orvel::SharedPtr<Orvel::Texture> Pipe::_texture(const std::string& name)
{
    // Deferred: the level may be built on the loading thread; the first draw loads it.
    return Orvel::TextureManager::getManager()->getTexture(name, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, true);
}

// ---- properties ----

void Pipe::setProperties(const Orvel::PropertyList& properties)
{
    // A key that is absent leaves its field as it was, so a later list may change just a few
    // values.
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("PipeType"))
    {
        // Case does not matter, and an unknown word keeps the current type.
        const std::string word = Orvel::StringHelper::toLower(p->asString());
        if (word == "smooth")
            mPipeType = PT_Smooth;
        else if (word == "segmented")
            mPipeType = PT_Segmented;
    }
    if (const Orvel::Property* p = properties.getValueForKey("PipeWidth"))
        mPipeWidth = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSprite_StraightName"))
        mStraightSpriteName = p->asString();
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSprite_AngleOffset"))
        mSpriteAngleOffset = p->asFloat() * kRadians;
    if (const Orvel::Property* p = properties.getValueForKey("Smooth_SegmentsPerCurve"))
    {
        // The field keeps the number as read; the cap itself is applied in _smoothOutline.
        mSmoothSegmentsPerCurve = p->asInt();
        if (mSmoothSegmentsPerCurve > kMaxSamplesPerCurve)
            Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN, "pipe: %d samples per curve; %d are used\n",
                                  mSmoothSegmentsPerCurve, kMaxSamplesPerCurve);
    }
    if (const Orvel::Property* p = properties.getValueForKey("Smooth_Texture"))
        mSmoothTexture = _texture(p->asString());
    if (const Orvel::Property* p = properties.getValueForKey("PathPoints"))
    {
        mPathPoints.clear();
        for (const std::string& piece : Orvel::StringHelper::split(p->asString(), ','))
            mPathPoints.push_back(readPoint(piece));
        // Collision must come before visuals, since the smooth strip is made from mOutline. Type,
        // width, straight sprite, sample count and smooth texture have to be read above this
        // point, as these two calls already use them.
        updateCollisionByPath(mPathPoints);
        updateVisualsByPath(mPathPoints);
    }
    if (const Orvel::Property* p = properties.getValueForKey("GenerateCollision"))
        mGenerateCollision = onlyOne(p);
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedCorners"))
    {
        // The format is "angle:name,angle:name", for example "90:elbow,135:bend", with names
        // lacking the ".png" that _addCorners appends. Pieces without exactly two parts are
        // skipped. Entries are added to those already held, and a repeated angle replaces the
        // earlier name.
        for (const std::string& piece : Orvel::StringHelper::split(p->asString(), ','))
        {
            const std::vector<std::string> parts = Orvel::StringHelper::split(piece, ':');
            if (parts.size() != 2)
                continue;
            float angle = 0.0f;
            if (std::sscanf(parts[0].c_str(), "%f", &angle) != 1 || !std::isfinite(angle))
                angle = 0.0f;
            mSegmentedCorners[angle] = parts[1];
        }
    }
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSpritesAreForeground"))
        mSpritesAreForeground = onlyOne(p);
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSpritesAddEndcaps"))
        mAddEndcaps = onlyOne(p);
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSprite_StraightRepeatStep"))
        mStraightRepeatStep = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSprite_CornerScaleFactor"))
        mCornerScaleFactor = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SegmentedSprite_EndSegmentMinDistance"))
        mEndSegmentMinDistance = p->asFloat();
}

// The path may have been turned into shapes before GenerateCollision was read, so a pipe without
// collision discards them here. mOutline stays untouched, and so does a strip already built from
// it.
void Pipe::_initFinished()
{
    if (mGenerateCollision)
        return;
    mShapes.clear();
    mGlobalShapes.clear();
    updateShapes();
}

void Pipe::update(float dt)
{
    InteractiveObject::update(dt);
}

// ---- the outline ----

void Pipe::updateCollisionByPath(const std::vector<Orvel::Vector2>& path)
{
    // A smooth pipe needs its outline even without collision, because its picture is cut from it;
    // _setOutline then decides whether a shape is made. A segmented pipe's sprites come straight
    // from the path, so without collision its outline and shapes are emptied.
    if (mPipeType == PT_Smooth)
    {
        _setOutline(_smoothOutline(path));
        return;
    }
    if (mGenerateCollision)
    {
        _setOutline(_segmentedOutline(path));
        return;
    }
    mOutline.clear();
    mShapes.clear();
    mGlobalShapes.clear();
    updateShapes();
}

void Pipe::_setOutline(const Polygon& outline)
{
    mOutline = outline;
    // The outline is the first shape. A pipe whose definition brings no shape gets one while it
    // generates collision; a smooth pipe without collision keeps only its pictures.
    if (mShapes.empty())
    {
        if (!mGenerateCollision)
            return;
        mShapes.emplace_back();
    }
    // Only the first shape is replaced; further shapes from the definition stay as they are.
    mShapes.front() = outline;
    updateShapes();
}

// Walks the path once, placing a point on either side of each path point, then joins one side to
// the reverse of the other to close the ring. For the path (0, 0), (10, 0) and width 2 the result
// is about (0, -1), (10, -1), (10, 1), (0, 1).
Pipe::Polygon Pipe::_segmentedOutline(const std::vector<Orvel::Vector2>& path) const
{
    Polygon positive;
    Polygon negative; // in path order here; reversed at the end
    const size_t n = path.size();
    // A single point has no direction to build an outline along.
    if (n < 2)
        return positive;
    const float halfWidth = mPipeWidth * 0.5f;
    const float splitAngle = mCornerSplitAngle * kRadians;
    for (size_t i = 0; i < n; ++i)
    {
        Orvel::Vector2 u;
        Orvel::Vector2 v;
        // Both directions point back toward the start of the path. An end point has only one
        // neighbour, so only one of them is set there.
        if (i == 0)
            u = fastUnit(path[0] - path[1]);
        else if (i == n - 1)
            v = fastUnit(path[n - 2] - path[n - 1]);
        else
        {
            u = fastUnit(path[i - 1] - path[i]);
            v = fastUnit(path[i] - path[i + 1]);
        }
        const Orvel::Vector2 normal = jointNormal(u, v);
        float w = halfWidth;
        bool splitPositive = false;
        bool splitNegative = false;
        if (i != 0 && i != n - 1)
        {
            const float lengths = sqrtEstimate(normal.lengthSquared()) * sqrtEstimate(v.lengthSquared());
            // This is the angle between the joint normal and the outgoing piece's own normal,
            // which is half the turn of the path: a 90 degree bend gives 45. The split angle is
            // therefore compared with half the turn, too.
            const float theta = lengths > 0.0f ? safeAcos((v.x * normal.y - v.y * normal.x) / lengths) : 0.0f;
            // Moving the corner out by this much keeps the edges half a width from the path. At a
            // 90 degree bend the factor is 1 / cos 45, about 1.41, and it grows without limit as
            // the bend sharpens.
            w = halfWidth / std::cos(theta);
            const float turn = u.y * v.x - u.x * v.y;
            Orvel::Logger::printf("KQJ", Orvel::Logger::LS_DEBUG, "i: %i angle: %f distance: %f dot: %f\n", int(i),
                                  double(theta * kDegrees), double(w), double(turn));
            if (theta > splitAngle)
            {
                // A sharp bend gets two outer points in place of one long spike. Each lies theta /
                // 2 away from its piece's normal, so this distance puts it on that piece's outer
                // edge; at a 90 degree bend the factor is about 1.08. The inner side keeps a
                // single point at the same reduced distance.
                w = halfWidth / std::cos(theta * 0.5f);
                // The sign tells which side is the outer one. Going along +x and then +y gives u =
                // (-1, 0), v = (0, -1) and turn = -1, and the positive side, toward +x and -y, is
                // split.
                splitPositive = turn <= 0.0f;
                splitNegative = turn > 0.0f;
            }
        }
        // Halfway between the joint normal and each piece's normal. The incoming piece's point is
        // added first so that the points stay in path order.
        const Orvel::Vector2 d1 = unitIfLong(normal + perp(u));
        const Orvel::Vector2 d2 = unitIfLong(normal + perp(v));
        if (splitPositive)
        {
            positive.push_back(path[i] + d1 * w);
            positive.push_back(path[i] + d2 * w);
        }
        else
            positive.push_back(path[i] + normal * w);
        if (splitNegative)
        {
            negative.push_back(path[i] - d1 * w);
            negative.push_back(path[i] - d2 * w);
        }
        else
            negative.push_back(path[i] - normal * w);
    }
    // Running back along the negative side makes point k and point count - 1 - k face each other
    // across the pipe when no corner is split. The smooth strip depends on this pairing.
    positive.insert(positive.end(), negative.rbegin(), negative.rend());
    return positive;
}

// Samples each Bezier curve evenly in t and sets a point half a width to either side. The result
// has the same ring order as _segmentedOutline, with equally many points on both sides. Fewer than
// four path points, or a sample count of zero or less, give an empty outline.
Pipe::Polygon Pipe::_smoothOutline(const std::vector<Orvel::Vector2>& path) const
{
    Polygon positive;
    Polygon negative;
    // Neighbouring curves share an end point, so 7 points make (7 - 1) / 3 = 2 curves. Points left
    // over after the last full curve are ignored.
    const int curves = path.size() < 4 ? 0 : int((path.size() - 1) / 3);
    // One sample per curve would divide by zero: a curve is sampled at least at both its ends.
    // A level asking for more samples than any screen shows gets the most that are useful.
    const int samples = std::min(mSmoothSegmentsPerCurve == 1 ? 2 : mSmoothSegmentsPerCurve, kMaxSamplesPerCurve);
    const float halfWidth = mPipeWidth * 0.5f;
    for (int g = 0; g < curves && samples >= 2; ++g)
    {
        const Orvel::Vector2& a = path[size_t(3 * g)];
        const Orvel::Vector2& b1 = path[size_t(3 * g + 1)];
        const Orvel::Vector2& b2 = path[size_t(3 * g + 2)];
        const Orvel::Vector2& d = path[size_t(3 * g + 3)];
        // Dividing by samples - 1 puts the last sample exactly on the curve's end: 5 samples give
        // t = 0, 0.25, 0.5, 0.75 and 1.
        const auto at = [&](int j) { return bezier(a, b1, b2, d, float(j) / float(samples - 1)); };
        for (int j = 0; j < samples; ++j)
        {
            const Orvel::Vector2 here = at(j);
            // At the first and last sample these neighbours lie beyond the curve, at t = -0.25 and
            // 1.25 for 5 samples. The extended cubic thus gives a direction at the ends without
            // special cases. Where two curves meet, the shared point is added twice, each time
            // with its own curve's normal.
            const Orvel::Vector2 ahead = fastUnit(here - at(j + 1));
            const Orvel::Vector2 behind = fastUnit(at(j - 1) - here);
            const Orvel::Vector2 normal = jointNormal(ahead, behind);
            positive.push_back(here + normal * halfWidth);
            negative.push_back(here - normal * halfWidth);
        }
    }
    positive.insert(positive.end(), negative.rbegin(), negative.rend());
    return positive;
}

// ---- pictures ----

void Pipe::updateVisualsByPath(const std::vector<Orvel::Vector2>& path)
{
    // The smooth branch ignores the path and reads mOutline, so updateCollisionByPath has to run
    // first with the same path.
    if (mPipeType == PT_Smooth)
        _updateVisualsByPath_Smooth();
    else
        _updateVisualsByPath_Segmented(path);
}

void Pipe::_updateVisualsByPath_Segmented(const std::vector<Orvel::Vector2>& path)
{
    // Every build starts from nothing, so repeated calls do not pile up sprites; a path of fewer
    // than two points leaves the pipe without any.
    removeAllSprites();
    const size_t n = path.size();
    if (n < 2)
        return;
    Orvel::Vector2 first = path.front();
    Orvel::Vector2 last = path.back();
    const Orvel::SharedPtr<Orvel::Texture> straight = _texture(mStraightSpriteName);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        Orvel::Vector2 p = path[i];
        Orvel::Vector2 q = path[i + 1];
        Orvel::Vector2 d = q - p;
        // The end pieces reach at least the minimum length, the first backwards from its end.
        if ((i == 0 || i == n - 2) && d.length() < mEndSegmentMinDistance)
        {
            // With a minimum of 50, a first piece from (0, 0) to (20, 0) starts at (-30, 0)
            // instead. The moved end is remembered so that an endcap sits on it. A path of one
            // piece is lengthened at its start only.
            d = unitIfLong(d) * mEndSegmentMinDistance;
            if (i == 0)
            {
                p = q - d;
                first = p;
            }
            else
            {
                q = p + d;
                last = q;
            }
        }
        float angle = std::atan2(d.y, d.x);
        float facing = angle + getWorldAngleZ() - kPi * 0.5f;
        // fmod keeps the sign of its input, so negative results are lifted by a full turn to bring
        // the angle into 0..2 pi before the range test.
        facing = std::fmod(facing, kTwoPi);
        if (facing < 0.0f)
            facing += kTwoPi;
        // The texture's upper edge stays on one side of the pipe.
        if (facing < mSegmentAngleMin || facing > mSegmentAngleMax)
            angle += kPi;
        // _drawRepeatingSegments finds the straight pieces by the "PipeSprite" in their names;
        // renaming them would stop the tiled drawing.
        auto* sprite = new Orvel::Sprite("PipeSprite" + std::to_string(i + 1), straight, Orvel::Vector2::Zero,
                                         Orvel::Vector2(1.0f, 1.0f), 0.0f, "IDLE", -1);
        // With a repeat step the sprite itself must not show, or its stretched picture would be
        // drawn along with the tiled one.
        sprite->setVisible(mStraightRepeatStep == 0.0f);
        addSprite(sprite, (p + q) * 0.5f, angle, Orvel::Vector2((q - p).length(), mPipeWidth), mSpritesAreForeground,
                  DL_Default);
    }
    _addCorners(path, first, last);
}

// Expects at least two path points, which its caller has checked. Without endcaps only inner
// points are visited, so a two-point path gets no corners at all.
void Pipe::_addCorners(const std::vector<Orvel::Vector2>& path, const Orvel::Vector2& first, const Orvel::Vector2& last)
{
    const int n = int(path.size());
    const int from = mAddEndcaps ? 0 : 1;
    const int to = mAddEndcaps ? n - 1 : n - 2;
    for (int g = from; g <= to; ++g)
    {
        const Orvel::Vector2 position = g == 0 ? first : (g == n - 1 ? last : path[size_t(g)]);
        // With endcaps on, these defaults stay for all points, because the first and last lack a
        // neighbour. The turn is then 0 and the picture keyed nearest to 180 is used.
        Orvel::Vector2 in(1.0f, 0.0f);
        Orvel::Vector2 out(1.0f, 0.0f);
        if (!mAddEndcaps)
        {
            in = unitIfLong(path[size_t(g)] - path[size_t(g - 1)]);
            out = unitIfLong(path[size_t(g + 1)] - path[size_t(g)]);
        }
        const float lengths = sqrtEstimate(in.lengthSquared()) * sqrtEstimate(out.lengthSquared());
        const float turn = lengths > 0.0f ? safeAcos(in.dot(out) / lengths) * kDegrees : 0.0f;
        // Keys are interior angles (180 straight); equal distances go to the smaller key.
        const std::string* name = nullptr;
        float best = 360.0f;
        for (const auto& [key, corner] : mSegmentedCorners)
        {
            // A path turning by 60 degrees has an interior angle of 120; with keys 90 and 135 the
            // distances are 30 and 15, and 135 wins.
            const float distance = std::fabs(180.0f - turn - key);
            if (distance < best)
            {
                best = distance;
                name = &corner;
            }
        }
        if (name == nullptr || name->size() < 2)
            continue;
        const float size = mPipeWidth * mCornerScaleFactor;
        // The pictures show one turning sense; the other uses a negative x scale. Going along +x
        // and then -y gives 1 here and is mirrored, while +x and then +y gives -1 and is not.
        const bool mirrored = in.y * out.x - in.x * out.y > 0.0f;
        auto* sprite = new Orvel::Sprite("ElbowSprite" + std::to_string(g + 1), _texture(*name + ".png"),
                                         Orvel::Vector2::Zero, Orvel::Vector2(1.0f, 1.0f), 0.0f, "IDLE", -1);
        addSprite(sprite, position, std::atan2(out.y, out.x) + mSpriteAngleOffset,
                  Orvel::Vector2(mirrored ? -size : size, size), mSpritesAreForeground, DL_Default);
        // Corners lie over the straight pieces.
        (mSpritesAreForeground ? mForegroundSprites : mBackgroundSprites).back().layer = DL_Mid;
    }
}

// Lays a zigzag strip over the outline, taking one point from the front and its partner from the
// back in turn. The three arrays are resized together, as draw passes world vertices and UVs with
// a single count.
void Pipe::_updateVisualsByPath_Smooth()
{
    const Polygon& outline = mOutline;
    const size_t count = outline.size();
    if (count != mStripLocalVerts.size())
    {
        mStripLocalVerts.assign(count, Orvel::Vector2::Zero);
        mStripWorldVerts.assign(count, Orvel::Vector2::Zero);
        mStripUVs.assign(count, Orvel::Vector2::Zero);
    }
    if (count < 2)
        return;
    Orvel::Vector2 uvMin(0.0f, 0.0f);
    Orvel::Vector2 uvMax(1.0f, 1.0f);
    if (mSmoothTexture)
    {
        uvMin = mSmoothTexture->minUV_;
        uvMax = mSmoothTexture->maxUV_;
    }
    const float repeat = mSmoothTextureLength > 0.0f ? mSmoothTextureLength : 1.0f;
    float along = 0.0f;
    for (size_t k = 0; k < count / 2; ++k)
    {
        if (k >= 1)
        {
            // The texture advances by the mean length of both sides, so it is not stretched toward
            // either side of a bend. Sides of 30 and 50 with a texture length of 20 add 40 / 20 =
            // 2.
            const float sides
                = (outline[k - 1] - outline[k]).length() + (outline[count - k] - outline[count - 1 - k]).length();
            along += sides * 0.5f / repeat;
        }
        mStripLocalVerts[2 * k] = outline[k];
        mStripLocalVerts[2 * k + 1] = outline[count - 1 - k];
        mStripUVs[2 * k] = Orvel::Vector2(uvMin.x + along, uvMin.y);
        mStripUVs[2 * k + 1] = Orvel::Vector2(uvMin.x + along, uvMax.y);
        mStripWorldVerts[2 * k] = transformPoint(outline[k]);
        mStripWorldVerts[2 * k + 1] = transformPoint(outline[count - 1 - k]);
    }
}

// ---- drawing ----

void Pipe::drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    // The tiled pieces are drawn before the base class draws its sprites, which keeps the corners
    // above them. draw does the same for foreground pipes.
    if (mStraightRepeatStep > 0.0f && !mSpritesAreForeground && layer == DL_Default)
        _drawRepeatingSegments(batch);
    InteractiveObject::drawBackground(batch, layer, debug, lineWidth);
}

void Pipe::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    // Only whole pairs: an odd outline would leave its last strip vertex unset.
    const int stripCount = int(mStripLocalVerts.size() / 2 * 2);
    if (mPipeType == PT_Smooth && layer == DL_Mid)
    {
        if (stripCount > 0)
            batch->drawVerts(mSmoothTexture, stripCount, false, mStripWorldVerts.data(), mStripUVs.data(), nullptr);
    }
    else if (mStraightRepeatStep > 0.0f && mSpritesAreForeground && layer == DL_Default)
        _drawRepeatingSegments(batch);
    InteractiveObject::draw(batch, layer, debug, lineWidth);
}

void Pipe::_drawRepeatingSegments(Orvel::SpriteBatch* batch)
{
    // Flushing first puts out what is already queued, so it stays beneath the tiled quads. The
    // batch is left started again in the layered mode for the drawing that follows.
    batch->flush();
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (const std::vector<SpriteInfo>* list : {&mForegroundSprites, &mBackgroundSprites})
    {
        for (const SpriteInfo& info : *list)
        {
            if (std::string(info.sprite->getName()).find("PipeSprite") != std::string::npos)
                _drawRepeatingSprite(batch, info.sprite.get());
        }
    }
    batch->flush();
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
}

void Pipe::_drawRepeatingSprite(Orvel::SpriteBatch* batch, Orvel::Sprite* sprite)
{
    const Orvel::Vector2 scale = sprite->getWorldScale2D();
    const Orvel::Vector2 size = sprite->getCurrentSize();
    const Orvel::Vector2 drawn(size.x * scale.x, size.y * scale.y);
    // A piece 300 long with a step of 100 repeats the texture 3 times. Callers make sure that the
    // step is above zero.
    const float repeats = drawn.x / mStraightRepeatStep;
    const auto& animation = sprite->getCurrentAnimation();
    const Orvel::SharedPtr<Orvel::Texture> texture
        = animation ? animation->getTexture() : Orvel::SharedPtr<Orvel::Texture>();
    Orvel::Vector2 uvMin(0.0f, 0.0f);
    Orvel::Vector2 uvMax(1.0f, 1.0f);
    if (texture)
    {
        uvMin = texture->minUV_;
        uvMax = texture->maxUV_;
    }
    // Only u is multiplied, so the texture repeats along the pipe and spans its width once. Beyond
    // one repeat the coordinates leave the texture's range, which needs a wrapping texture.
    const Orvel::Rect uvs(0.0f, 0.0f, repeats * (uvMax.x - uvMin.x), uvMax.y - uvMin.y);
    batch->drawQuad(0, texture, sprite->getWorldPosition2D(), sprite->getWorldAngleZ(), drawn, uvs,
                    Orvel::Color::White);
}

} // namespace Dadez
