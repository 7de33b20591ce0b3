// The star seed's creature drawn with direct GL on the main thread: its own frame on texture unit 0
// and the fill texture on unit 1, whose combiner lays the fill colour over the creature by the
// fill's alpha while keeping the creature's alpha, so the fluid shows only inside its silhouette.
// The companions drawn over it (second creature sprite, eyes, mouth) are plain quads on unit 0.
#include <cstddef>

#include <GLES/gl.h>

#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Textures/Texture.h"

#include "Objects/Star.h"

namespace Dadez
{

namespace
{

static_assert(sizeof(StarSeed::FillVertex) == 28, "the fill quad is read with a stride of 28 bytes");

constexpr GLsizei kStride = sizeof(StarSeed::FillVertex);

uint32_t textureName(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return texture && texture->name_ != Orvel::NO_TEXTURE ? uint32_t(texture->name_) : 0u;
}

const GLvoid* field(const StarSeed::FillVertex* vertices, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(vertices) + offset;
}

// rgb = fill.rgb x fill.a + previous.rgb x (1 - fill.a); alpha = previous alpha.
void useFillCombiner()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

} // namespace

bool StarSeed::_frameTexture(Orvel::Sprite* sprite, Orvel::SharedPtr<Orvel::Texture>& texture)
{
    if (!sprite || !sprite->isVisible() || !sprite->getCurrentAnimation())
        return false;
    const Orvel::SpriteAnimation::AnimationFrame* frame = sprite->getCurrentAnimation()->getCurrentFrame();
    if (!frame)
        return false;
    texture = frame->texture;
    return true;
}

void StarSeed::_drawFillQuad(const Orvel::SharedPtr<Orvel::Texture>& spriteTexture, bool withFill)
{
    const FillVertex* vertices = mFillQuad.data();
    // The quad is read from client memory, not from whatever buffer was bound last.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const uint32_t sprite = textureName(spriteTexture);
    Orvel::GraphicsGL::setActiveTexture(0);
    Orvel::GraphicsGL::setTextureEnabled(sprite != 0);
    Orvel::GraphicsGL::bindTexture(sprite);
    Orvel::GraphicsGL::setTextureEnvironmentMode(Orvel::VCBM_MODULATE);
    if (sprite != 0)
    {
        glTexCoordPointer(2, GL_FLOAT, kStride, field(vertices, offsetof(FillVertex, u)));
        Orvel::GraphicsGL::enableTextureClientState();
    }
    else
    {
        Orvel::GraphicsGL::disableTextureClientState();
    }
    glVertexPointer(2, GL_FLOAT, kStride, field(vertices, offsetof(FillVertex, x)));
    Orvel::GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, field(vertices, offsetof(FillVertex, r)));
    Orvel::GraphicsGL::enableColorClientState();

    const uint32_t fill = withFill ? textureName(mFillTexture) : 0u;
    if (fill != 0)
    {
        Orvel::GraphicsGL::setActiveTexture(1);
        Orvel::GraphicsGL::setTextureEnabled(true);
        Orvel::GraphicsGL::bindTexture(fill);
        // The fill scrolls sideways without end and stands still above and below its band.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        useFillCombiner();
        glTexCoordPointer(2, GL_FLOAT, kStride, field(vertices, offsetof(FillVertex, fillU)));
        Orvel::GraphicsGL::enableTextureClientState();
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(mFillQuad.size()));
    if (fill != 0)
    {
        // Unit 1 goes back to what the state cache believes of it.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        Orvel::GraphicsGL::disableTextureClientState();
        Orvel::GraphicsGL::setTextureEnabled(false);
        Orvel::GraphicsGL::setActiveTexture(0);
    }
}

void StarSeed::_drawFilledGnome(Orvel::Sprite* gnome)
{
    const Orvel::GraphicsGL::State& state = Orvel::GraphicsGL::getState();
    const bool blending = state.blendingEnabled;
    const uint32_t source = state.blendSrc;
    const uint32_t destination = state.blendDst;
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Orvel::SharedPtr<Orvel::Texture> texture;
    if (_frameTexture(gnome, texture))
    {
        _buildFillQuad(gnome);
        _drawFillQuad(texture, true);
    }
    if (mState == SEED_COLLECTING)
    {
        for (Orvel::Sprite* sprite : {getForegroundSprite(mSecondGnomeSpriteIndex), mMoodSpriteB, mMoodSpriteA})
        {
            if (!_frameTexture(sprite, texture))
                continue;
            _buildFillQuad(sprite);
            _drawFillQuad(texture, false);
        }
    }

    if (source != 0 || destination != 0)
        Orvel::GraphicsGL::setAlphaBlending(true, source, destination);
    Orvel::GraphicsGL::setBlending(blending);
}

} // namespace Dadez
