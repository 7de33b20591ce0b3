/*
 * Records sprites, circles and vertex strips between start and flush, then draws them with few GL
 * calls. A draw call is routed by the batch mode to a DrawAction, which gathers vertices for one
 * texture and primitive plus a list of blend runs. The flush puts the actions in order, merges
 * neighbours where the mode allows, uploads the vertices into one buffer and draws from it, or
 * from client memory if no buffer can be had. It then closes the batch and recycles the actions,
 * so the pool and lists keep their storage for the next frame. GL calls need a current context on
 * the calling thread.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/Textures/Texture.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace Orvel
{

namespace
{

constexpr float kDepthEpsilon = 0.00001f;

// The batch's vertices lie at depth 0 in eye space; near and far are placed around it so that GL
// clipping keeps them (a near plane in front of 0 would discard every vertex).
constexpr float kProjectionNear = -1.0f;
constexpr float kProjectionFar = 1.0f;

// Gives getLayerActions something to return by reference for a layer that has no list.
const std::vector<SpriteBatch::DrawAction*> kNoActions;

// Maps both an empty pointer and a texture without a GL name to 0, which _drawAction takes to mean
// untextured.
uint32_t textureName(const SharedPtr<Texture>& texture)
{
    if (!texture || texture->name_ == NO_TEXTURE)
        return 0;
    return uint32_t(texture->name_);
}

// The texture stores its two UV corners, while the quad code wants a corner and a size: corners
// (0.25, 0) and (0.75, 0.5) become position (0.25, 0) and size (0.5, 0.5).
Rect textureUVExtent(const Texture& texture)
{
    return Rect(texture.minUV_, texture.maxUV_ - texture.minUV_);
}

PositionTextureColorVert makeVert(float x, float y, float z, float u, float v, const Color& c)
{
    return PositionTextureColorVert{x, y, z, u, v, c.r, c.g, c.b, c.a};
}

} // namespace

SpriteBatch::SpriteBatch() = default;
SpriteBatch::~SpriteBatch()
{
    _releaseVertexBuffer();
}

// BM_CLOSED is the state between batches. A second start leaves the open batch and its mode as
// they were; where asserts are compiled out, drawing simply goes on in the first mode.
void SpriteBatch::start(BatchMode mode)
{
    if (mBatchMode != BM_CLOSED)
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "ERROR: start has been called before calling flush after the last call to start\n");
        assert(false && "start called twice");
        return;
    }
    mBatchMode = mode;
    mNextLayer = 0;
}

// Where asserts are compiled out, the rejected draw is logged and dropped, because _route then
// returns null and its callers stop there.
bool SpriteBatch::_reject()
{
    Logger::printf("Orvel", Logger::LS_ERROR, "ERROR: draw has been called before a call to start\n");
    assert(false && "draw outside an open batch");
    return false;
}

void SpriteBatch::setDefaultProjectionMatrix()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the screen height and top is 0, so the origin is the top left corner and y grows
    // downwards, in the units of sScreenSize.
    glOrthof(0.0f, ScreenCoord::sScreenSize.x, ScreenCoord::sScreenSize.y, 0.0f, kProjectionNear, kProjectionFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SpriteBatch::setCameraProjectionMatrix(const Vector2& centre, const Vector2& size)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Here y grows upwards, the opposite of the default projection. A centre of (100, 50) and a
    // size of (200, 100) show x from 0 to 200 and y from 0 to 100.
    glOrthof(centre.x - size.x / 2, centre.x + size.x / 2, centre.y - size.y / 2, centre.y + size.y / 2,
             kProjectionNear, kProjectionFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Closeness within an epsilon is not transitive: of three depths 0.000006 apart, neighbours count
// as equal but the outer two do not. This is therefore no strict weak ordering, which std::sort
// and std::stable_sort require; the merge in _sortDepthList stays within its bounds whatever the
// answers are.
bool SpriteBatch::_sortsBefore(const DrawAction& a, const DrawAction& b)
{
    if (std::fabs(b.depth - a.depth) >= kDepthEpsilon)
        return a.depth < b.depth;
    return a.layer < b.layer;
}

// Sorts on demand, so a const call may reorder the list. The pointers belong to the pool, and
// their actions are recycled after the next flush.
const std::vector<SpriteBatch::DrawAction*>& SpriteBatch::getDepthList() const
{
    _sortDepthList();
    return mDepthList;
}

// Orders the depth list by depth (depths closer than the epsilon count as equal), then layer, then
// recording order: a stable bottom-up merge sort through a scratch list kept across frames, so that
// sorting allocates nothing in a steady frame.
void SpriteBatch::_sortDepthList() const
{
    if (mDepthListSorted)
        return;
    const size_t count = mDepthList.size();
    // Both lists need the same length because they trade places after every pass.
    mDepthScratch.resize(count);
    // Runs of width entries are already sorted and get merged in pairs. Five entries take three
    // passes, with widths 1, 2 and 4.
    for (size_t width = 1; width < count; width *= 2)
    {
        for (size_t low = 0; low < count; low += 2 * width)
        {
            // Clamping handles a short tail: with 5 entries, width 2 and low 4, middle and high
            // are both 5, so the right run is empty and the last entry is just copied across.
            const size_t middle = std::min(low + width, count), high = std::min(low + 2 * width, count);
            size_t left = low, right = middle, out = low;
            while (left < middle && right < high)
            {
                // The right one goes first only when it sorts strictly before: equal ones keep their order.
                if (_sortsBefore(*mDepthList[right], *mDepthList[left]))
                    mDepthScratch[out++] = mDepthList[right++];
                else
                    mDepthScratch[out++] = mDepthList[left++];
            }
            while (left < middle)
                mDepthScratch[out++] = mDepthList[left++];
            while (right < high)
                mDepthScratch[out++] = mDepthList[right++];
        }
        mDepthList.swap(mDepthScratch);
    }
    mDepthListSorted = true;
}

const std::vector<SpriteBatch::DrawAction*>& SpriteBatch::getLayerActions(int layer) const
{
    // Uses find because indexing the map would add an entry for a layer that was merely asked
    // about.
    const auto it = mLayers.find(layer);
    return it == mLayers.end() ? kNoActions : it->second;
}

// Adds up capacities rather than sizes, since cleared vectors hold on to their memory between
// frames. The GL buffer and the map's own bookkeeping are not counted.
size_t SpriteBatch::getStorageFootprint() const
{
    size_t bytes = mPool.capacity() * sizeof(mPool[0]) + mFreeList.capacity() * sizeof(uint32_t)
        + (mDepthList.capacity() + mDepthScratch.capacity() + mDrawList.capacity()) * sizeof(DrawAction*)
        + mStreamVertices.capacity() * sizeof(PositionTextureColorVert);
    for (const auto& action : mPool)
    {
        bytes += sizeof(DrawAction) + action->vertices.capacity() * sizeof(PositionTextureColorVert)
            + action->blendSections.capacity() * sizeof(BlendSection);
    }
    for (const auto& [layer, actions] : mLayers)
        bytes += sizeof(layer) + actions.capacity() * sizeof(DrawAction*);
    return bytes;
}

void SpriteBatch::_openNextLayer()
{
    mCurrentLayer = mNextLayer;
    ++mNextLayer;
}

// A draw that names no layer gets a fresh one above those handed out so far, which keeps such
// draws in call order.
void SpriteBatch::_selectLayer(bool hasLayer, int layer)
{
    if (hasLayer)
        _useLayer(layer);
    else
        _openNextLayer();
}

// Raises the next automatic layer past an explicit one but does not lower it: after layer 5 an
// unlayered draw gets 6, and a later explicit 2 still leaves 7 as the next.
void SpriteBatch::_useLayer(int layer)
{
    mCurrentLayer = layer;
    if (layer >= mNextLayer)
        mNextLayer = layer + 1;
}

// Actions are held through unique_ptr, so the raw pointers in the layer lists, depth list and
// caches stay valid when mPool grows. A new action is not entered in the free list here; _reset
// rebuilds that list from the whole pool.
SpriteBatch::DrawAction* SpriteBatch::_takeFromPool()
{
    if (mFreeList.empty())
    {
        mPool.push_back(std::make_unique<DrawAction>());
        return mPool.back().get();
    }
    DrawAction* action = mPool[mFreeList.back()].get();
    mFreeList.pop_back();
    // Clearing keeps the capacity, so a recycled action usually takes its vertices without
    // allocating.
    action->vertices.clear();
    action->blendSections.clear();
    action->texture = 0;
    action->layer = 0;
    action->depth = 0.0f;
    action->drawMode = DM_TRIANGLE_STRIP;
    return action;
}

// Adds an action for every draw without looking for a match, so recording order survives; flush
// later merges neighbours that share texture and primitive.
SpriteBatch::DrawAction* SpriteBatch::_newAction(uint32_t texture, DrawMode drawMode)
{
    DrawAction* action = _takeFromPool();
    action->texture = texture;
    action->drawMode = drawMode;
    action->layer = mCurrentLayer;
    mLayers[mCurrentLayer].push_back(action);
    return action;
}

// Keeps one action per layer, texture and primitive, which saves GL calls but gives up call order
// inside a layer. Quads with textures A, B, A end up as one action holding both A quads, followed
// by B. Draws that overlap and must keep their order need different layers.
SpriteBatch::DrawAction* SpriteBatch::_lookupAction(int layer, uint32_t texture, DrawMode drawMode)
{
    // Runs of draws with the same key skip the list search. The cached pointer holds only until
    // _reset, which clears it.
    if (mCache.action != nullptr && mCache.layer == layer && mCache.texture == texture && mCache.drawMode == drawMode)
    {
        return mCache.action;
    }
    std::vector<DrawAction*>& list = mLayers[layer];
    DrawAction* found = nullptr;
    for (DrawAction* action : list)
    {
        if (action->texture == texture && action->drawMode == drawMode)
        {
            found = action;
            break;
        }
    }
    if (found == nullptr)
    {
        found = _takeFromPool();
        found->texture = texture;
        found->drawMode = drawMode;
        found->layer = layer;
        list.push_back(found);
    }
    mCache.layer = layer;
    mCache.texture = texture;
    mCache.drawMode = drawMode;
    mCache.action = found;
    return found;
}

// Compares with the latest action only, so returning to an earlier depth or texture makes a new
// action. These actions go into the depth list and not into mLayers.
SpriteBatch::DrawAction* SpriteBatch::_lookupDepth(float depth, uint32_t texture)
{
    // The cached depth is that of the action's first draw, so a series of tiny depth steps cannot
    // drift away from it by more than the epsilon.
    if (mDepthCache.action != nullptr && mDepthCache.texture == texture && mDepthCache.layer == mCurrentLayer
        && std::fabs(mDepthCache.depth - depth) < kDepthEpsilon)
    {
        return mDepthCache.action;
    }
    DrawAction* action = _takeFromPool();
    action->texture = texture;
    action->layer = mCurrentLayer;
    action->depth = depth;
    action->drawMode = DM_TRIANGLE_STRIP;
    mDepthCache.texture = texture;
    mDepthCache.layer = mCurrentLayer;
    mDepthCache.depth = depth;
    mDepthCache.action = action;
    // Recorded in order and sorted when the list is read (drawing front to back keeps it sorted).
    if (mDepthListSorted && !mDepthList.empty() && _sortsBefore(*action, *mDepthList.back()))
        mDepthListSorted = false;
    mDepthList.push_back(action);
    return action;
}

// Chooses the action a draw is added to. The immediate modes take a new one each time and the
// optimal modes share one per key; the layered variants settle the layer first, while the plain
// ones ignore the requested layer. A null result means that the draw must be dropped.
SpriteBatch::DrawAction* SpriteBatch::_route(Routing routing, bool hasLayer, int layer, uint32_t texture,
                                             DrawMode drawMode)
{
    switch (mBatchMode)
    {
    case BM_IMMEDIATE:
        return _newAction(texture, drawMode);
    case BM_IMMEDIATE_LAYERED:
        _selectLayer(hasLayer, layer);
        return _newAction(texture, drawMode);
    case BM_OPTIMAL_LAYERED:
        _selectLayer(hasLayer, layer);
        return _lookupAction(mCurrentLayer, texture, drawMode);
    case BM_OPTIMAL:
        return _lookupAction(mCurrentLayer, texture, drawMode);
    case BM_DEPTH:
        // In depth mode this path takes only plain quads; other geometry with a depth comes in
        // through drawVertsWithDepth.
        if (routing != ROUTE_QUAD)
            break;
        _selectLayer(hasLayer, layer);
        // Quads carry no depth of their own, so they share this one and are ordered among
        // themselves by layer.
        return _lookupDepth(100.0f, texture);
    default:
        break;
    }
    _reject();
    return nullptr;
}

// Run-length encodes the blend modes: 6 and 6 modulated vertices followed by 6 additive ones
// become runs of 12 and 6. The counts have to add up to the action's vertex count, because
// _drawAction finds the start of a run by summing the ones before it.
void SpriteBatch::_addSection(DrawAction* action, VertexColorBlendMode mode, int count)
{
    if (action->blendSections.empty() || action->blendSections.back().mode != mode)
    {
        action->blendSections.push_back(BlendSection{mode, 0});
    }
    action->blendSections.back().count += count;
}

// Turns the corners about p by an angle in radians and appends them as A A B C D D. The doubled
// ends let quads share one strip: between D D and the next A A every triangle has a repeated
// corner and covers no area. With fourColors set, colors holds one entry per corner in the order
// A, B, C, D; otherwise only the first is read.
void SpriteBatch::_appendQuad(DrawAction* action, const Vector2& p, float angle, const Vector2& size, const Rect& uv,
                              const Color* colors, bool fourColors, VertexColorBlendMode blend)
{
    const float hx = size.x / 2, hy = size.y / 2;
    const float c = std::cos(angle), s = std::sin(angle);
    auto corner = [&](float dx, float dy) { return Vector2(p.x + dx * c - dy * s, p.y + dx * s + dy * c); };
    const float u = uv.position.x, v = uv.position.y, w = uv.size.x, h = uv.size.y;
    const Vector2 A = corner(-hx, hy), B = corner(hx, hy), C = corner(-hx, -hy), D = corner(hx, -hy);
    const Color& ca = colors[0];
    const Color& cb = fourColors ? colors[1] : colors[0];
    const Color& cc = fourColors ? colors[2] : colors[0];
    const Color& cd = fourColors ? colors[3] : colors[0];
    auto& out = action->vertices;
    out.push_back(makeVert(A.x, A.y, 0, u, v + h, ca));
    out.push_back(makeVert(A.x, A.y, 0, u, v + h, ca));
    out.push_back(makeVert(B.x, B.y, 0, u + w, v + h, cb));
    out.push_back(makeVert(C.x, C.y, 0, u, v, cc));
    out.push_back(makeVert(D.x, D.y, 0, u + w, v, cd));
    out.push_back(makeVert(D.x, D.y, 0, u + w, v, cd));
    _addSection(action, blend, 6);
}

// An empty texture is accepted only in depth mode, where the quad is drawn untextured. Without an
// explicit rect the UVs cover the texture's own extent.
void SpriteBatch::drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                           const Color& color, VertexColorBlendMode blend)
{
    if (mBatchMode != BM_DEPTH)
        (void)*texture; // an empty texture is a programmer error here
    DrawAction* action = _route(ROUTE_QUAD, false, 0, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    const Rect uv = texture ? textureUVExtent(*texture) : Rect::UnitRect;
    _appendQuad(action, position, angle, size, uv, &color, false, blend);
}

// Same as the overload without a layer, except that the layered and depth modes place the quad in
// the given layer.
void SpriteBatch::drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& position, float angle,
                           const Vector2& size, const Color& color, VertexColorBlendMode blend)
{
    if (mBatchMode != BM_DEPTH)
        (void)*texture;
    DrawAction* action = _route(ROUTE_QUAD, true, layer, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    const Rect uv = texture ? textureUVExtent(*texture) : Rect::UnitRect;
    _appendQuad(action, position, angle, size, uv, &color, false, blend);
}

void SpriteBatch::drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                           const Rect& uvRect, const Color& color, VertexColorBlendMode blend)
{
    if (mBatchMode != BM_DEPTH)
        (void)*texture;
    DrawAction* action = _route(ROUTE_QUAD, false, 0, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendQuad(action, position, angle, size, uvRect, &color, false, blend);
}

void SpriteBatch::drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& position, float angle,
                           const Vector2& size, const Rect& uvRect, const Color& color, VertexColorBlendMode blend)
{
    if (mBatchMode != BM_DEPTH)
        (void)*texture;
    DrawAction* action = _route(ROUTE_QUAD, true, layer, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendQuad(action, position, angle, size, uvRect, &color, false, blend);
}

// Routed as other geometry, so it is rejected in depth mode. The four colours belong to the
// corners in the order (-x, +y), (+x, +y), (-x, -y), (+x, -y) before rotation.
void SpriteBatch::drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                           const Rect& uvRect, const Color colors[4], VertexColorBlendMode blend)
{
    DrawAction* action = _route(ROUTE_OTHER, false, 0, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    (void)*texture;
    _appendQuad(action, position, angle, size, uvRect, colors, true, blend);
}

void SpriteBatch::drawQuadColored(const Vector2& position, float angle, const Vector2& size, const Color& color)
{
    // Texture name 0 makes _drawAction switch texturing off, so the unit rect passed below has no
    // visible effect.
    DrawAction* action = _route(ROUTE_QUAD, false, 0, 0, DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendQuad(action, position, angle, size, Rect::UnitRect, &color, false, VCBM_MODULATE);
}

void SpriteBatch::drawQuadColored(int layer, const Vector2& position, float angle, const Vector2& size,
                                  const Color& color)
{
    DrawAction* action = _route(ROUTE_QUAD, true, layer, 0, DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendQuad(action, position, angle, size, Rect::UnitRect, &color, false, VCBM_MODULATE);
}

// Draws the line as a quad turned around its midpoint. From (0, 0) to (3, 4) the centre is (1.5,
// 2), the length 5 and the angle about 0.93 radians. Equal end points give a length of 0 and cover
// no area.
void SpriteBatch::drawLineColored(int layer, const Vector2& start, const Vector2& end, float width, const Color& color)
{
    const Vector2 d = end - start;
    const Vector2 centre = start + d / 2;
    const float angle = std::atan2(d.y, d.x);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    drawQuadColored(layer, centre, angle, Vector2(length, width), color);
}

void SpriteBatch::drawCircle(const SharedPtr<Texture>& texture, const Vector2& centre, float radius,
                             const Rect& uvCentreRadii, const Color& color, int segments, VertexColorBlendMode blend)
{
    DrawAction* action = _route(ROUTE_OTHER, false, 0, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    // The action may already exist by now; it stays without vertices from this call, and
    // _drawCollected skips an action that is empty.
    if (segments <= 0)
        return;
    const float step = float(2.0 * M_PI) / float(segments);
    // The rect is read as a centre and two radii, not as a corner and a size as in
    // drawSweptCircle.
    const Vector2 uvc = uvCentreRadii.position, uvr = uvCentreRadii.size;
    int low = 0, high = segments;
    for (int i = 0; i < segments; ++i)
    {
        // Takes rim points alternately from both ends, as a strip needs: with 8 segments k runs 8,
        // 0, 7, 1, 6, 2, 5, 3.
        const int k = (i % 2 == 0) ? high-- : low++;
        const float a = float(k) * step;
        const float px = std::sin(a), py = -std::cos(a);
        action->vertices.push_back(
            makeVert(centre.x + px * radius, centre.y + py * radius, 0, uvc.x + px * uvr.x, uvc.y + py * uvr.y, color));
    }
    _addSection(action, blend, segments);
}

void SpriteBatch::drawSweptCircle(const SharedPtr<Texture>& texture, const Vector2& centre, float radius,
                                  const Rect& uvRect, const Color& color, int segments, float sweep,
                                  VertexColorBlendMode blend)
{
    DrawAction* action = _route(ROUTE_OTHER, false, 0, textureName(texture), DM_TRIANGLE_FAN);
    if (action == nullptr)
        return;
    if (segments <= 0)
        return;
    const Vector2 uvc(uvRect.position.x + uvRect.size.x / 2, uvRect.position.y + uvRect.size.y / 2);
    const Vector2 uvr(uvRect.size.x / 2, uvRect.size.y / 2);
    action->vertices.push_back(makeVert(centre.x, centre.y, 0, uvc.x, uvc.y, color));
    for (int i = 0; i <= segments; ++i)
    {
        // The sweep is a fraction of a full turn: 0.25 with 4 segments gives steps of 22.5
        // degrees, from 0 to 90. Angle 0 points towards negative y.
        const double a = double(sweep) * 360.0 / segments * i * M_PI / 180.0;
        const float px = float(std::sin(a)), py = float(-std::cos(a));
        action->vertices.push_back(
            makeVert(centre.x + px * radius, centre.y + py * radius, 0, uvc.x + px * uvr.x, uvc.y + py * uvr.y, color));
    }
    // The centre plus segments + 1 rim points, since a fan needs both ends of its last segment.
    _addSection(action, blend, segments + 2);
}

void SpriteBatch::drawCircleColored(const Vector2& centre, float radius, const Color& color)
{
    DrawAction* action = _route(ROUTE_OTHER, false, 0, 0, DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    const int n = 8;
    const float step = float(2.0 * M_PI) / float(n);
    int low = 0, high = n;
    for (int i = 0; i < n; ++i)
    {
        const int k = (i % 2 == 0) ? high-- : low++;
        const float a = float(k) * step;
        const float px = std::sin(a), py = -std::cos(a);
        action->vertices.push_back(
            makeVert(centre.x + px * radius, centre.y + py * radius, 0, 0.5f + px * 0.5f, 0.5f + py * 0.5f, color));
    }
    _addSection(action, VCBM_MODULATE, n);
}

// Takes positions from positions3 if given and from positions otherwise, so one of them must be
// set; uvs is required, and a null colors means white. Padding repeats the first and last vertex
// so that the strip can join its neighbours: 3 vertices are stored as 0 0 1 2 2.
void SpriteBatch::_appendVerts(DrawAction* action, int count, bool pad, const Vector3* positions3,
                               const Vector2* positions, const Vector2* uvs, const Color* colors,
                               VertexColorBlendMode blend)
{
    if (count <= 0)
        return;
    auto vertexAt = [&](int i)
    {
        const Color c = colors ? colors[i] : Color::White;
        if (positions3)
            return makeVert(positions3[i].x, positions3[i].y, positions3[i].z, uvs[i].x, uvs[i].y, c);
        return makeVert(positions[i].x, positions[i].y, 0.0f, uvs[i].x, uvs[i].y, c);
    };
    if (pad)
        action->vertices.push_back(vertexAt(0));
    for (int i = 0; i < count; ++i)
        action->vertices.push_back(vertexAt(i));
    if (pad)
        action->vertices.push_back(vertexAt(count - 1));
    _addSection(action, blend, pad ? count + 2 : count);
}

void SpriteBatch::drawTri(const SharedPtr<Texture>& texture, const Vector2 positions[3], const Vector2 uvs[3],
                          const Color* colors, VertexColorBlendMode blend)
{
    drawVerts(texture, 3, true, positions, uvs, colors, blend);
}

void SpriteBatch::drawVerts(const SharedPtr<Texture>& texture, int count, bool pad, const Vector2* positions,
                            const Vector2* uvs, const Color* colors, VertexColorBlendMode blend)
{
    DrawAction* action = _route(ROUTE_OTHER, false, 0, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendVerts(action, count, pad, nullptr, positions, uvs, colors, blend);
}

void SpriteBatch::drawVerts(int layer, const SharedPtr<Texture>& texture, int count, bool pad, const Vector2* positions,
                            const Vector2* uvs, const Color* colors, VertexColorBlendMode blend)
{
    DrawAction* action = _route(ROUTE_OTHER, true, layer, textureName(texture), DM_TRIANGLE_STRIP);
    if (action == nullptr)
        return;
    _appendVerts(action, count, pad, nullptr, positions, uvs, colors, blend);
}

void SpriteBatch::drawVertsWithDepth(float depth, int layer, const SharedPtr<Texture>& texture, int count, bool pad,
                                     const Vector3* positions, const Vector2* uvs, const Color* colors,
                                     VertexColorBlendMode blend)
{
    // Set before the lookup because _lookupDepth reads the layer from here. Outside depth mode the
    // depth argument has no effect and the layer alone decides.
    mCurrentLayer = layer;
    DrawAction* action = mBatchMode == BM_DEPTH ? _lookupDepth(depth, textureName(texture))
                                                : _lookupAction(layer, textureName(texture), DM_TRIANGLE_STRIP);
    _appendVerts(action, count, pad, positions, nullptr, uvs, colors, blend);
}

namespace
{

// The context current on this thread, as an opaque key (none for a context not made through EGL:
// the thread then tells contexts apart).
const void* currentContextKey()
{
    return static_cast<const void*>(eglGetCurrentContext());
}

// Smallest buffer made, so that small frames do not regrow it step by step.
constexpr size_t kMinimumVertexBufferBytes = 64 * 1024;

} // namespace

// On true the buffer is bound and holds at least the requested bytes; on false the caller has to
// draw from client memory.
bool SpriteBatch::_bindVertexBuffer(size_t bytes)
{
    const void* context = currentContextKey();
    const std::thread::id thread = std::this_thread::get_id();
    // A buffer made in another context (or in one since destroyed and rebuilt) means nothing here;
    // it is left to its context, which frees it when it goes.
    if (mVertexBuffer != 0
        && (context != mVertexBufferContext || thread != mVertexBufferThread || !glIsBuffer(mVertexBuffer)))
    {
        mVertexBuffer = 0;
    }
    if (mVertexBuffer == 0)
    {
        GLuint name = 0;
        glGenBuffers(1, &name);
        if (name == 0)
            return false;
        mVertexBuffer = name;
        mVertexBufferContext = context;
        mVertexBufferThread = thread;
    }
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    // The size is asked of GL rather than remembered, so a buffer given new storage elsewhere (a
    // rebuilt context reusing the name) is never written past its end.
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    if (size_t(size) >= bytes)
        return true;
    // At least doubling keeps slowly growing frames from reallocating each time: a need of 100000
    // bytes with 65536 present makes 131072. The old contents are lost, which is fine because the
    // caller uploads the whole frame afterwards.
    const size_t grown = std::max({bytes, size_t(size) * 2, kMinimumVertexBufferBytes});
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grown), nullptr, GL_DYNAMIC_DRAW);
    // Reading the size back shows whether the allocation worked.
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    if (size_t(size) >= bytes)
        return true;
    Logger::printf("Orvel", Logger::LS_ERROR,
                   "SpriteBatch: no vertex buffer of %zu bytes; drawing from client memory\n", grown);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return false;
}

void SpriteBatch::_releaseVertexBuffer()
{
    if (mVertexBuffer == 0)
        return;
    // Only the context that made the buffer can free it; in any other it is freed with its context.
    if (currentContextKey() == mVertexBufferContext && std::this_thread::get_id() == mVertexBufferThread
        && glIsBuffer(mVertexBuffer))
    {
        const GLuint name = mVertexBuffer;
        glDeleteBuffers(1, &name);
    }
    mVertexBuffer = 0;
}

namespace
{
// Where a vertex field lies for GL: an address or a buffer offset, formed without pointer arithmetic
// (an offset into a buffer is not a pointer to anything).
const GLvoid* fieldAt(uintptr_t vertices, size_t field)
{
    return reinterpret_cast<const GLvoid*>(vertices + field);
}
} // namespace

// The vertices argument is a byte offset when a buffer is bound and a memory address otherwise. GL
// ties the binding to each pointer call, so the buffer must already be bound here.
void SpriteBatch::_drawAction(const DrawAction& action, uintptr_t vertices)
{
    Logger::printf("Orvel", Logger::LS_VERBOSE, "Drawing with texture name: %d\n", action.texture);
    GraphicsGL::setBlending(true);
    // Additive runs replace the blend factors, so the caller's pair is kept for the other runs and
    // put back at the end.
    const uint32_t src = GraphicsGL::getState().blendSrc;
    const uint32_t dst = GraphicsGL::getState().blendDst;
    const GLsizei stride = sizeof(PositionTextureColorVert);
    if (action.texture != 0)
    {
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(action.texture);
        glTexCoordPointer(2, GL_FLOAT, stride, fieldAt(vertices, offsetof(PositionTextureColorVert, u)));
        GraphicsGL::enableTextureClientState();
    }
    else
    {
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::bindTexture(0);
        GraphicsGL::disableTextureClientState();
    }
    // Only x and y are passed on; the stride steps over z, which therefore does not affect the
    // drawing.
    glVertexPointer(2, GL_FLOAT, stride, fieldAt(vertices, offsetof(PositionTextureColorVert, x)));
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, fieldAt(vertices, offsetof(PositionTextureColorVert, r)));
    GraphicsGL::enableColorClientState();
    const GLenum primitive = action.drawMode == DM_TRIANGLE_FAN ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
    int start = 0;
    for (const BlendSection& section : action.blendSections)
    {
        GraphicsGL::setTextureEnvironmentMode(section.mode);
        if (section.mode == VCBM_ADDITIVE)
            GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            GraphicsGL::setAlphaBlending(true, src, dst);
        glDrawArrays(primitive, start, section.count);
        start += section.count;
    }
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    GraphicsGL::setAlphaBlending(true, src, dst);
}

// Folds each action into the one before it when texture and primitive match, so the order is kept:
// A, A, B, A becomes A, B, A. The head's own vertices grow, so this may run only once per frame.
// In the immediate modes it is called per layer and merges nothing across layers; in depth mode it
// sees the whole sorted list.
void SpriteBatch::_collectMerged(const std::vector<DrawAction*>& actions)
{
    DrawAction* head = nullptr;
    for (DrawAction* action : actions)
    {
        if (head != nullptr && head->texture == action->texture && head->drawMode == action->drawMode)
        {
            head->vertices.insert(head->vertices.end(), action->vertices.begin(), action->vertices.end());
            for (const BlendSection& section : action->blendSections)
                _addSection(head, section.mode, section.count);
            continue;
        }
        if (head != nullptr)
            mDrawList.push_back(head);
        head = action;
    }
    if (head != nullptr)
        mDrawList.push_back(head);
}

void SpriteBatch::_drawCollected()
{
    size_t total = 0;
    for (const DrawAction* action : mDrawList)
        total += action->vertices.size();
    if (total == 0)
        return;
    const size_t vertexSize = sizeof(PositionTextureColorVert);
    const bool buffered = _bindVertexBuffer(total * vertexSize);
    // The frame's vertices go up in one piece before the first draw: one upload, and the driver
    // never waits on this frame's own draws.
    if (buffered)
    {
        // Gathers the actions in draw order, so that the running offset below matches where each
        // one landed in the buffer.
        mStreamVertices.clear();
        for (const DrawAction* action : mDrawList)
            mStreamVertices.insert(mStreamVertices.end(), action->vertices.begin(), action->vertices.end());
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(total * vertexSize), mStreamVertices.data());
    }
    // Counted in vertices: after an action of 6, the next one starts at 6 times the vertex size.
    size_t offset = 0;
    for (const DrawAction* action : mDrawList)
    {
        if (action->vertices.empty())
            continue;
        const uintptr_t vertices
            = buffered ? uintptr_t(offset * vertexSize) : reinterpret_cast<uintptr_t>(action->vertices.data());
        _drawAction(*action, vertices);
        offset += action->vertices.size();
    }
    // Other drawing code hands GL client-side arrays, which a bound buffer would turn into offsets.
    if (buffered)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SpriteBatch::flush()
{
    // Entries left from the previous frame point to actions that have since been recycled.
    mDrawList.clear();
    switch (mBatchMode)
    {
    case BM_IMMEDIATE:
    case BM_IMMEDIATE_LAYERED:
        for (auto& [layer, actions] : mLayers)
            _collectMerged(actions);
        break;
    case BM_OPTIMAL_LAYERED:
    case BM_OPTIMAL:
        for (auto& [layer, actions] : mLayers)
        {
            for (DrawAction* action : actions)
            {
                Logger::printf("Orvel", Logger::LS_VERBOSE, "numVerts in DA: %d blends sections: %d\n",
                               int(action->vertices.size()), int(action->blendSections.size()));
                mDrawList.push_back(action);
            }
        }
        break;
    case BM_DEPTH:
        // Sorting comes first so that merging sees the final neighbours. Smaller depths are drawn
        // first.
        _sortDepthList();
        _collectMerged(mDepthList);
        break;
    default:
        Logger::printf("Orvel", Logger::LS_ERROR, "ERROR: flush has been called before a call to start\n");
        assert(false && "flush without start");
        return;
    }
    _drawCollected();
    _reset();
}

void SpriteBatch::_reset()
{
    mBatchMode = BM_CLOSED;
    mNextLayer = 0;
    mCurrentLayer = 0;
    mFreeList.clear();
    // Filled from the highest index down because _takeFromPool pops from the back: a pool of 3
    // gives 2, 1, 0, and the next frame takes 0 first. Frames of similar content thus tend to meet
    // actions whose vectors are already large enough.
    for (size_t i = mPool.size(); i > 0; --i)
        mFreeList.push_back(uint32_t(i - 1));
    // Layer lists are emptied but kept, so that a steady frame reuses their storage.
    for (auto& [layer, actions] : mLayers)
        actions.clear();
    mDepthList.clear();
    mDepthListSorted = true;
    // Both caches point at actions that are now free, and a stale hit would add vertices to an
    // action that is in no list.
    mCache = LookupCache();
    mDepthCache = LookupCache();
}

} // namespace Orvel
