/*
 * Turns one sprite frame into a quad: it builds four corners around the frame's offset, carries
 * them through the node's transform and hands them to the batch with matching texture coordinates
 * and one colour.
 */
#include "SpriteDrawing.h"

#include "Graphics/DrawableNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel::SpriteDrawing
{

void drawFrame(const DrawableNode& node, SpriteBatch* batch, const SpriteFrame& frame, const Color& tint)
{
    if (!batch)
        return;
    const Rect uv = SpriteFrames_::frameUVs(frame);
    const Color color = tint * frame.color;
    const Vector2 half = frame.size * 0.5f;
    const Vector2 o = frame.offset;
    // The corners and uvs must keep the same order. A size of (2, 4) at offset (1, 0) gives x from
    // 0 to 2 and y from -2 to 2.
    const Vector3 corners[4] = {Vector3(o.x - half.x, o.y + half.y, 0.0f), Vector3(o.x + half.x, o.y + half.y, 0.0f),
                                Vector3(o.x - half.x, o.y - half.y, 0.0f), Vector3(o.x + half.x, o.y - half.y, 0.0f)};
    Vector3 positions[4];
    for (int i = 0; i < 4; ++i)
        positions[i] = node.transformPoint(corners[i]);
    const float u = uv.position.x;
    const float v = uv.position.y;
    const float w = uv.size.x;
    const float h = uv.size.y;
    const Vector2 uvs[4] = {Vector2(u, v + h), Vector2(u + w, v + h), Vector2(u, v), Vector2(u + w, v)};
    const Color colors[4] = {color, color, color, color};
    batch->drawVertsWithDepth(node.getWorldPosition().z, node.getLayer(), frame.texture, 4, true, positions, uvs,
                              colors, VCBM_MODULATE);
}

} // namespace Orvel::SpriteDrawing
