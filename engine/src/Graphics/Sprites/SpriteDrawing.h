#pragma once

// The one textured quad of a sprite frame, queued in the sprite batch at the node's depth.
#include "Graphics/Sprites/SpriteFrame.h"

namespace Orvel
{

class DrawableNode;
class SpriteBatch;

namespace SpriteDrawing
{

void drawFrame(const DrawableNode& node, SpriteBatch* batch, const SpriteFrame& frame, const Color& tint);

} // namespace SpriteDrawing
} // namespace Orvel
