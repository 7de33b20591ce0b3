// The batched 2-D renderer. A caller opens a batch with start(mode), records quads, circles, lines,
// triangles, vertex strips and strings, and closes it with flush(), which draws everything in an
// order fixed by the mode and empties the batch. Angles are in radians.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/TextMeasureCache.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace Orvel
{

class Texture;
class BitmapFont;

// One vertex as sent to GL: 24 bytes.
struct PositionTextureColorVert
{
    float x, y, z;
    float u, v;
    uint8_t r, g, b, a;
};
static_assert(sizeof(PositionTextureColorVert) == 24, "vertex layout is sent to GL as is");

class SpriteBatch
{
public:
    enum BatchMode : int32_t
    {
        BM_CLOSED = 0,
        BM_IMMEDIATE = 1,
        BM_IMMEDIATE_LAYERED = 2,
        BM_OPTIMAL_LAYERED = 3,
        BM_OPTIMAL = 4,
        BM_DEPTH = 5,
    };

    enum DrawMode : int32_t
    {
        DM_TRIANGLE_STRIP = 1,
        DM_TRIANGLE_FAN = 2,
    };

    enum Justification : int32_t
    {
        JUSTIFICATION_CENTER = 0,
        JUSTIFICATION_RIGHT = 1,
        JUSTIFICATION_LEFT = 2,
    };

    struct BlendSection
    {
        VertexColorBlendMode mode;
        int count;
    };

    struct DrawAction
    {
        uint32_t texture = 0;
        int layer = 0;
        float depth = 0.0f;
        std::vector<PositionTextureColorVert> vertices;
        std::vector<BlendSection> blendSections;
        DrawMode drawMode = DM_TRIANGLE_STRIP;
    };

    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void start(BatchMode mode);
    void flush();
    BatchMode getBatchMode() const { return BatchMode(mBatchMode); }

    // Orthographic projection over the screen (y down) or around a camera centre.
    static void setDefaultProjectionMatrix();
    static void setCameraProjectionMatrix(const Vector2& centre, const Vector2& size);

    void drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                  const Color& color, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& position, float angle,
                  const Vector2& size, const Color& color, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                  const Rect& uvRect, const Color& color, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& position, float angle,
                  const Vector2& size, const Rect& uvRect, const Color& color,
                  VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(const SharedPtr<Texture>& texture, const Vector2& position, float angle, const Vector2& size,
                  const Rect& uvRect, const Color colors[4], VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuadColored(const Vector2& position, float angle, const Vector2& size, const Color& color);
    void drawQuadColored(int layer, const Vector2& position, float angle, const Vector2& size, const Color& color);
    void drawLineColored(int layer, const Vector2& start, const Vector2& end, float width, const Color& color);
    void drawCircle(const SharedPtr<Texture>& texture, const Vector2& centre, float radius, const Rect& uvCentreRadii,
                    const Color& color, int segments, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawSweptCircle(const SharedPtr<Texture>& texture, const Vector2& centre, float radius, const Rect& uvRect,
                         const Color& color, int segments, float sweep, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawCircleColored(const Vector2& centre, float radius, const Color& color);
    void drawTri(const SharedPtr<Texture>& texture, const Vector2 positions[3], const Vector2 uvs[3],
                 const Color* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawVerts(const SharedPtr<Texture>& texture, int count, bool pad, const Vector2* positions, const Vector2* uvs,
                   const Color* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawVerts(int layer, const SharedPtr<Texture>& texture, int count, bool pad, const Vector2* positions,
                   const Vector2* uvs, const Color* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawVertsWithDepth(float depth, int layer, const SharedPtr<Texture>& texture, int count, bool pad,
                            const Vector3* positions, const Vector2* uvs, const Color* colors,
                            VertexColorBlendMode blend = VCBM_MODULATE);

    // Text (UTF-8) in a bitmap font, one quad per glyph.
    void drawString(BitmapFont* font, const std::string& text, const Vector2& position, float angle, float scale,
                    const Color& color, Justification justification);
    void drawString(int layer, BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                    float scale, const Color& color, Justification justification);
    void drawStringClipped(int layer, BitmapFont* font, const std::string& text, const Vector2& position,
                           const Rect& clip, float angle, float scale, const Color& color, Justification justification);

    // Read access for diagnostics and tests.
    int getCurrentLayer() const { return mCurrentLayer; }
    int getNextLayer() const { return mNextLayer; }
    size_t getPoolSize() const { return mPool.size(); }
    // The recorded actions of a layer, in order (empty when the layer has none).
    const std::vector<DrawAction*>& getLayerActions(int layer) const;
    // The depth mode's actions in drawing order.
    const std::vector<DrawAction*>& getDepthList() const;
    // Bytes of storage the batch holds (capacities of every array, pool and layer entries). The
    // arrays only allocate when they grow, so an unchanged footprint across a frame means the frame
    // allocated nothing in the batch.
    size_t getStorageFootprint() const;
    const TextMeasureCache& getTextMeasures() const { return mTextMeasures; }

private:
    enum Routing
    {
        ROUTE_QUAD,
        ROUTE_OTHER
    };

    bool _reject();
    void _openNextLayer();
    void _useLayer(int layer);
    // The given layer when there is one, else the next free one.
    void _selectLayer(bool hasLayer, int layer);
    // Opens the layer text is drawn into for the batch mode; false (after rejecting) when the
    // batch is not open or cannot draw text.
    bool _enterTextLayer(bool hasLayer, int layer);
    DrawAction* _newAction(uint32_t texture, DrawMode drawMode);
    DrawAction* _takeFromPool();
    DrawAction* _lookupAction(int layer, uint32_t texture, DrawMode drawMode);
    DrawAction* _lookupDepth(float depth, uint32_t texture);
    static bool _sortsBefore(const DrawAction& a, const DrawAction& b);
    void _sortDepthList() const;
    DrawAction* _route(Routing routing, bool hasLayer, int layer, uint32_t texture, DrawMode drawMode);
    static void _addSection(DrawAction* action, VertexColorBlendMode mode, int count);
    static void _appendQuad(DrawAction* action, const Vector2& position, float angle, const Vector2& size,
                            const Rect& uv, const Color* colors, bool fourColors, VertexColorBlendMode blend);
    void _appendVerts(DrawAction* action, int count, bool pad, const Vector3* positions3, const Vector2* positions,
                      const Vector2* uvs, const Color* colors, VertexColorBlendMode blend);
    // `vertices` is where the action's first vertex lies for GL: an offset into the bound vertex
    // buffer, or the client-side array when no buffer could be had.
    void _drawAction(const DrawAction& action, uintptr_t vertices);
    // Appends the actions to the draw list, merging runs of one texture and draw mode into one.
    void _collectMerged(const std::vector<DrawAction*>& actions);
    void _drawCollected();
    // Makes the vertex buffer current with room for the given bytes; false when no buffer can be
    // had (then the draws read the client-side arrays).
    bool _bindVertexBuffer(size_t bytes);
    void _releaseVertexBuffer();
    void _reset();

    // Text helpers.
    void _drawStringDispatch(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                             float scale, const Color& color, Justification justification);
    void _drawStringLeft(BitmapFont* font, const std::string& text, const Vector2& position, float angle, float scale,
                         const Color& color);
    void _drawStringCenter(BitmapFont* font, const std::string& text, const Vector2& position, float angle, float scale,
                           const Color& color);
    void _drawStringRight(BitmapFont* font, const std::string& text, const Vector2& position, float angle, float scale,
                          const Color& color);
    void _drawStringLeftClip(BitmapFont* font, const std::string& text, const Vector2& position, const Rect& clip,
                             float angle, float scale, const Color& color);
    void _drawStringCenterClip(BitmapFont* font, const std::string& text, const Vector2& position, const Rect& clip,
                               float angle, float scale, const Color& color);
    void _drawStringRightClip(BitmapFont* font, const std::string& text, const Vector2& position, const Rect& clip,
                              float angle, float scale, const Color& color);

    std::map<int, std::vector<DrawAction*>> mLayers;
    // Depth-mode actions, in recording order until sorted (when read or flushed).
    mutable std::vector<DrawAction*> mDepthList;
    mutable std::vector<DrawAction*> mDepthScratch;
    mutable bool mDepthListSorted = true;
    int mBatchMode = BM_CLOSED;
    int mNextLayer = 0;
    int mCurrentLayer = 0;

    struct LookupCache
    {
        int layer = -1;
        uint32_t texture = 0xFFFFFFFFu;
        DrawMode drawMode = DM_TRIANGLE_STRIP;
        float depth = 0.0f;
        DrawAction* action = nullptr;
    };
    LookupCache mCache;
    LookupCache mDepthCache;

    // Measures of aligned strings, kept with their text across frames.
    TextMeasureCache mTextMeasures;

    // The actions flush draws, in order (storage kept across frames).
    std::vector<DrawAction*> mDrawList;
    // The frame's vertices are streamed through one vertex buffer object, grown when a frame needs
    // more and otherwise only sub-updated, so a steady frame allocates nothing in the driver either.
    // The buffer belongs to the context current when it was made (and to that thread).
    uint32_t mVertexBuffer = 0;
    std::vector<PositionTextureColorVert> mStreamVertices; // the frame's vertices, in draw order
    const void* mVertexBufferContext = nullptr;
    std::thread::id mVertexBufferThread;

    std::vector<std::unique_ptr<DrawAction>> mPool;
    // Indices into the pool; 32-bit so that any number of actions in a frame stays addressable.
    std::vector<uint32_t> mFreeList;
};

} // namespace Orvel
