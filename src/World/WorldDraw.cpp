// World drawing: one frame of the level in depth-ordered groups. The terrain comes from the
// per-block buffers, shaded on two texture units against the rock mask (a white-on-black
// silhouette of all rock, redrawn only when rock changed); then the background, the objects'
// background layers, the fluids, the algae and coal dots, the objects' draw layers, the clouds and
// the decorative particle sets. GL objects are made here, on the drawing thread, the first time
// the world draws or after a context rebuild.
#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Math/Rect.h"
#include "Objects/InteractiveObject.h"
#include "Utilities/Logger.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

using namespace WorldDefs;

// Draws a frame with fixed-function GL and a sprite batch, starting from World::draw. That method
// prepares GL resources, uploads changed blocks and refreshes the rock mask, and only then issues
// groups of geometry. Each group sits at a z reached by adding small steps to the modelview
// matrix, so the order of calls and the steps between them together decide what covers what. The
// block helpers set the texture combiners directly and have to hand back plain modulation, unit 0
// active and array buffer 0, because the sprite batch draws between them.
constexpr int kDrawTerrain = 1;
constexpr int kDrawFluids = 2;
constexpr int kDrawObjects = 4;
constexpr float kObjectLineWidth = 0.2f;

// Steps accumulate until the matrix is popped: -0.6 followed by -0.2 leaves drawing at -0.8.
// Negative steps move away from the viewer, positive ones towards it.
void depthStep(float d)
{
    glTranslatef(0.0f, 0.0f, d);
}

// One texture unit's combiner: RGB = function of up to two (source, operand) pairs, alpha =
// replace of one (source, operand).
void combine(GLint rgbFunction, GLint source0, GLint operand0, GLint source1, GLint operand1, GLint alphaSource,
             GLint alphaOperand)
{
    // The source and operand settings below take effect only while the unit is in combine mode;
    // modulate() leaves them stored but idle.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgbFunction);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, operand0);
    // GL_REPLACE reads only the first pair, so callers using it just repeat that pair here.
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, operand1);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    // On unit 0, GL_PREVIOUS means the vertex colour; on unit 1 it means the result of unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, alphaSource);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, alphaOperand);
}

void modulate()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Sets the constant of the active unit only, so the unit has to be selected before this call.
void constantColour(float r, float g, float b, float a)
{
    const GLfloat colour[4] = {r, g, b, a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
}

// A missing or not yet created texture becomes name 0, GL's default texture object, so callers can
// bind the result without testing it.
uint32_t nameOf(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return texture && texture->name_ != Orvel::NO_TEXTURE ? uint32_t(texture->name_) : 0u;
}

// Leaves the given unit active even when disabling it. The combine, modulate and constantColour
// calls that follow rely on this to reach the right unit.
void useUnit(int unit, bool enabled, uint32_t texture)
{
    Orvel::GraphicsGL::setActiveTexture(unit);
    Orvel::GraphicsGL::setTextureEnabled(enabled);
    if (enabled)
        Orvel::GraphicsGL::bindTexture(texture);
}

// Binds a block buffer's vertex arrays (its vertex-array object, or the pointers themselves).
void bindArrays(const World::VBOData& data)
{
    if (data.vertexArray != 0)
    {
        Orvel::glExt().bindVertexArray(data.vertexArray);
        return;
    }
    constexpr GLsizei stride = sizeof(World::TerrainVert);
    // The buffer must be bound before the pointer calls: each one records the current array buffer
    // and then reads its last argument as an offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, data.buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(World::TerrainVert, x)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(World::TerrainVert, r)));
    // Unit 1 takes u1, v1, which the fill and outline textures of dirt and rock use; unit 0 takes
    // u0, v0, used for the rock mask. The client unit ends at 0, where code with a single texture
    // expects it.
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(World::TerrainVert, u1)));
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(World::TerrainVert, u0)));
}

// Must receive the same buffer that was given to bindArrays, because the vertexArray field decides
// which kind of binding is undone.
void unbindArrays(const World::VBOData& data)
{
    if (data.vertexArray != 0)
    {
        Orvel::glExt().bindVertexArray(0);
        return;
    }
    // Back to what the state cache believes: the client arrays as the sprite batch left them.
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    const Orvel::GraphicsGL::State& state = Orvel::GraphicsGL::getState();
    // Each array is switched off only if the cache thinks it is off. Disabling one the cache
    // believes enabled would let a later cached enable be skipped, and drawing would lose that
    // array.
    if (!state.textures[0].textureClientStateEnabled)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (!state.vertexArrayEnabled)
        glDisableClientState(GL_VERTEX_ARRAY);
    if (!state.colorArrayEnabled)
        glDisableClientState(GL_COLOR_ARRAY);
    // While a buffer stays bound, pointer calls treat client memory addresses as offsets, so the
    // binding goes back to 0.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace

Orvel::Color World::coalGlowDrawColour(float phase)
{
    // A higher phase gives a fainter glow. At phase 0, int(0.85 x 256) = 217 and e = 39; at 2.5,
    // int(0.95 x 256) = 243 and e = 13.
    const int e = 256 - int((phase * 0.039999988f + 0.85f) * 256.0f);
    // Every channel moves nine tenths of the way from this orange to e. With e = 39, red is 255 -
    // 194 = 61, green 167 - 115 = 52 and blue 35. Alpha starts at e and so stays 39.
    const int a[4] = {255, 167, 0, e};
    Orvel::Color out;
    uint8_t* channels[4] = {&out.r, &out.g, &out.b, &out.a};
    for (int i = 0; i < 4; ++i)
        *channels[i] = uint8_t(std::clamp(a[i] + int(float(e - a[i]) * 0.9f), 0, 255));
    return out;
}

void World::_setupRenderTextureBuffer()
{
    // Without framebuffer support mRockMask stays null; the mask pass is then skipped and the
    // terrain combiners bind name 0 in its place.
    if (!mGrid || !Orvel::glExt().hasFramebuffers())
        return;
    const int width = rockMaskSide(mGrid->mColumns);
    const int height = rockMaskSide(mGrid->mRows);
    const Orvel::TextureSettings settings(Orvel::TSF_LINEAR_FILTER | Orvel::TSF_CLAMP_TO_EDGE);
    mRockMask = Orvel::createRenderTexture2D(uint32_t(width), uint32_t(height), settings, Orvel::TIMC_R4G4B4A4);
    // A new render target has no defined contents, so the mask must be drawn before the terrain
    // samples it.
    mRockMaskDirty = true;
}

// Needs a non-null mRockMask and uploaded block buffers. It replaces both the projection and the
// modelview matrix without saving them, so the caller has to set the camera up again afterwards.
void World::_renderRockRTT()
{
    auto* mask = static_cast<Orvel::RenderTexture2D*>(mRockMask.get());
    mask->bind();
    mask->setViewport();
    // Black stands for no rock. If the rock fill texture is missing, the whole mask keeps this
    // value.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection covers the whole level rather than the camera's view, so one mask serves
    // every camera position until the rock changes.
    glOrthof(mLevelBounds.mMin.x, mLevelBounds.mMax.x, mLevelBounds.mMin.y, mLevelBounds.mMax.y, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The near plane is at 0.1, so geometry at z = 0 would be clipped; -0.11 puts it just inside
    // the visible range.
    depthStep(-0.11f);
    if (mFillTextures.size() >= 2)
    {
        // White wherever rock lies: both units replace with the constant colour.
        const uint32_t rock = nameOf(mFillTextures[1]);
        // The rock texture's colours never reach the mask, but a unit applies its combiner only
        // with texturing enabled and a complete texture bound.
        for (int unit : {0, 1})
        {
            useUnit(unit, true, rock);
            constantColour(1.0f, 1.0f, 1.0f, 1.0f);
            combine(GL_REPLACE, GL_CONSTANT, GL_SRC_COLOR, GL_CONSTANT, GL_SRC_COLOR, GL_CONSTANT, GL_SRC_ALPHA);
        }
        GridCell first(0, 0);
        GridCell last(mVisBlockGrid->mColumns - 1, mVisBlockGrid->mRows - 1);
        // The outline goes first because the fill pass ends by disabling unit 1 and resetting unit
        // 0 to modulation, which would spoil the constant white for anything drawn after it.
        _drawGridMaterialOutline(MT_Rock, first, last, false);
        _drawGridMaterialFill(MT_Rock, first, last, false);
        // Going from unit 1 to unit 0 leaves unit 0 active. The reset is needed here because an
        // untextured pass that finds no rock does not touch the units.
        for (int unit : {1, 0})
        {
            Orvel::GraphicsGL::setActiveTexture(unit);
            modulate();
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    useUnit(1, false, 0);
    useUnit(0, true, 0);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mask->unbind();
    ++mRockMaskRedraws;
}

// Draws one triangle strip per block over an inclusive range of cells; nothing is drawn if first
// lies beyond last. With textured false it leaves the combiners alone, so the mask pass keeps its
// own settings.
void World::_drawGridMaterialOutline(int material, GridCell& first, GridCell& last, bool textured)
{
    if (!mOutlineVBOs)
        return;
    const uint32_t outlineTexture = nameOf(material == MT_Dirt       ? mDirtOutlineTexture
                                               : material == MT_Rock ? mRockOutlineTexture
                                                                     : mIceOutlineTexture);
    for (int row = first.row; row <= last.row; ++row)
    {
        for (int column = first.column; column <= last.column; ++column)
        {
            const VBOData* data = _blockBuffer(false, GridCell(column, row), material);
            // Blocks without this material, or whose buffer has no GL name yet, are passed over.
            if (data == nullptr || data->count == 0 || data->buffer == 0)
                continue;
            if (textured && material == MT_Dirt)
            {
                // Outline colour, darkened towards the constant where the rock mask is white.
                const Orvel::Color& c = mMaterialColor[MT_Dirt];
                useUnit(0, true, nameOf(mRockMask));
                constantColour(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f);
                // The sum is (1 - mask) + colour, clamped to 1. With a colour channel of 0.5, a
                // black mask gives 1.5, clamped to 1, so the outline texture shows unchanged; a
                // white mask gives 0.5, which halves it.
                combine(GL_ADD, GL_TEXTURE, GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT, GL_SRC_COLOR, GL_PREVIOUS,
                        GL_SRC_ALPHA);
                useUnit(1, true, outlineTexture);
                combine(GL_MODULATE, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_ALPHA);
            }
            else if (textured)
            {
                // With unit 0 off and unit 1 replacing, rock and ice outlines show the bare
                // texture, whatever their vertex colours.
                useUnit(0, false, 0);
                useUnit(1, true, outlineTexture);
                combine(GL_REPLACE, GL_TEXTURE, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_ALPHA);
            }
            bindArrays(*data);
            // The cap keeps the draw within the maximum strip length; vertices past it are left
            // out.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, std::min(data->count, MATERIAL_EDGE_MAX_VERTS));
            unbindArrays(*data);
        }
    }
    if (textured)
    {
        for (int unit : {1, 0})
        {
            Orvel::GraphicsGL::setActiveTexture(unit);
            modulate();
        }
    }
}

// Fills the blocks in the same inclusive range as the outline pass. Unlike that pass, it changes
// unit state even when untextured, so nothing depending on the caller's combiners may follow it.
void World::_drawGridMaterialFill(int material, GridCell& first, GridCell& last, bool textured)
{
    if (!mFillVBOs)
        return;
    // Textures are stored at material - 1, which puts rock in slot 1. Material 0 would wrap to a
    // huge index, fail the comparison and get name 0.
    const uint32_t fillTexture
        = size_t(material - 1) < mFillTextures.size() ? nameOf(mFillTextures[size_t(material - 1)]) : 0u;
    bool drew = false;
    for (int row = first.row; row <= last.row; ++row)
    {
        for (int column = first.column; column <= last.column; ++column)
        {
            const VBOData* data = _blockBuffer(true, GridCell(column, row), material);
            if (data == nullptr || data->count == 0 || data->buffer == 0)
                continue;
            if (material != MT_Dirt && material != MT_Rock)
            {
                // Ice ignores the mask: its texture is on unit 0, so it is sampled with u0, v0,
                // and is multiplied by the vertex colour.
                useUnit(0, true, fillTexture);
                modulate();
                useUnit(1, false, 0);
            }
            else if (textured)
            {
                // Rock brightens towards white inside the mask; dirt darkens where the mask is white.
                useUnit(0, true, nameOf(mRockMask));
                // Take a vertex channel of 0.4. For rock, a white mask gives 1.4, clamped to 1, so
                // the texture has full brightness, while a black mask leaves 0.4. For dirt the
                // mask is inverted, so the two results swap.
                combine(GL_ADD, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE,
                        material == MT_Rock ? GL_SRC_COLOR : GL_ONE_MINUS_SRC_COLOR, GL_PREVIOUS, GL_SRC_ALPHA);
                if (material == MT_Dirt)
                    mDirtDrawn = true;
                useUnit(1, true, fillTexture);
                modulate();
            }
            else
            {
                // The previous block switched unit 1 off after drawing, so it is enabled again
                // here. Its combiner is still the one set by the mask pass.
                useUnit(1, true, fillTexture);
            }
            bindArrays(*data);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, std::min(data->count, MATERIAL_FILL_MAX_VERTS));
            // Unit 1 is active here on every path above, so this turns off unit 1 and leaves unit
            // 0 enabled.
            Orvel::GraphicsGL::setTextureEnabled(false);
            Orvel::GraphicsGL::setActiveTexture(0);
            unbindArrays(*data);
            drew = true;
        }
    }
    if (drew || textured)
    {
        useUnit(1, false, 0);
        Orvel::GraphicsGL::setActiveTexture(0);
        modulate();
    }
}

void World::_drawGrid(Orvel::SpriteBatch* batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize)
{
    Orvel::GraphicsGL::setBlending(false);
    // The first cell comes from the upper left corner of the view and the last from the lower
    // right, since block rows increase as y decreases.
    GridCell first = mVisBlockGrid->getCellForPos(
        Orvel::Vector2(cameraPos.x - cameraSize.x / 2.0f, cameraPos.y + cameraSize.y / 2.0f));
    GridCell last = mVisBlockGrid->getCellForPos(
        Orvel::Vector2(cameraPos.x + cameraSize.x / 2.0f, cameraPos.y - cameraSize.y / 2.0f));
    // All three materials share one depth and the test accepts equal values, so later ones
    // overwrite earlier ones: rock covers dirt and ice covers both.
    for (int material : {int(MT_Dirt), int(MT_Rock), int(MT_Ice)})
    {
        if (int(mFillTextures.size()) < material)
            continue;
        Orvel::GraphicsGL::setTextureEnabled(true);
        _drawGridMaterialOutline(material, first, last, true);
        Orvel::GraphicsGL::setTextureEnabled(true);
        _drawGridMaterialFill(material, first, last, true);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    Orvel::GraphicsGL::setTextureEnabled(true);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!mRockFloor || mEditorMode || mFillTextures.size() < 2 || !mFillTextures[1])
        return;
    const float top = mLevelBounds.mMax.y;
    // The band lies above the level's upper bound. With top at 100 and mRockBandTop at 130, the
    // quad is 30 high and centred at y = 115. The negated test also rejects a height that is not a
    // number.
    const float height = mRockBandTop - top;
    if (!(height > 0.0f))
        return;
    const float halfWidth = (mLevelBounds.mMax.x - mLevelBounds.mMin.x) / 2.0f;
    // Taking the corner coordinates from the same function as the terrain vertices makes the rock
    // pattern continue across the join.
    const TerrainVert a = _terrainVertex(MT_Rock, Orvel::Vector2(-halfWidth, top));
    const TerrainVert b = _terrainVertex(MT_Rock, Orvel::Vector2(halfWidth, mRockBandTop));
    batch->drawQuad(mFillTextures[1], Orvel::Vector2(0.0f, (top + mRockBandTop) / 2.0f), 0.0f,
                    Orvel::Vector2(2.0f * halfWidth, height),
                    Orvel::Rect(Orvel::Vector2(a.u1, a.v1), Orvel::Vector2(b.u1 - a.u1, b.v1 - a.v1)),
                    Orvel::Color::White);
}

void World::_drawGridSprites(Orvel::SpriteBatch* batch)
{
    const int layer = WORLD_LAYER_TOP_PARTICLES;
    for (const auto& [cell, dot] : mAlgaeDotInfo)
    {
        // The index was picked when the dot was created, possibly while the texture list was
        // empty, so it is checked against the present list.
        if (size_t(dot.textureIndex) < mAlgaeTextures.size())
            batch->drawQuad(layer, mAlgaeTextures[size_t(dot.textureIndex)], dot.position, dot.angle, dot.size,
                            Orvel::Color::White);
    }
    for (const auto& [cell, dot] : mCoalDotInfo)
    {
        if (size_t(dot.textureIndex) < mCoalTextures.size())
            batch->drawQuad(layer, mCoalTextures[size_t(dot.textureIndex)], dot.position, dot.angle, dot.size,
                            dot.color);
    }
    const Orvel::SharedPtr<Orvel::Texture> glow = effectTexture(EFFECT_TEXTURE_GLOW);
    if (!glow)
        return;
    for (const auto& [cell, dot] : mCoalDotInfo)
    {
        if (!dot.glow)
            continue;
        // A dot of size 2 gets a glow of size 6 centred 1.5 below it. The tint is worked out from
        // the phase here; dot.color applies only to the coal itself.
        batch->drawQuad(layer, glow, Orvel::Vector2(dot.position.x, dot.position.y - 0.75f * dot.size.x), dot.angle,
                        dot.size * 3.0f, coalGlowDrawColour(dot.phase));
    }
}

void World::_drawBackgroundQuad(Orvel::SpriteBatch* batch, const Orvel::SharedPtr<Orvel::Texture>& texture,
                                const Orvel::Vector2& centre, const Orvel::Vector2& size, const Orvel::Vector2& shift,
                                float range)
{
    if (!texture)
        return;
    const float k = mBackgroundScale;
    const Orvel::Vector2 minUV = texture->minUV_;
    const Orvel::Vector2 maxUV = texture->maxUV_;
    // The quad follows the camera while its texture window slides. With coordinates 0 to 1, range
    // 1, scale 0.01 and a width of 60, the window runs from 0.2 to 0.8. A shift of 10 adds 0.07,
    // worth 7 units, so the background scrolls at 0.7 of the level's speed.
    const float u = minUV.x + (maxUV.x - minUV.x) / 2.0f - range * k * size.x / 2.0f + 0.7f * range * k * shift.x;
    // v starts at the larger value and the rectangle's height is negative, which flips the image
    // vertically.
    const float v = minUV.y + (maxUV.y - minUV.y) / 2.0f + range * k * size.y / 2.0f - 0.7f * range * k * shift.y;
    batch->drawQuad(0, texture, centre, 0.0f, size,
                    Orvel::Rect(Orvel::Vector2(u, v), Orvel::Vector2(range * k * size.x, -range * k * size.y)),
                    Orvel::Color::White);
}

// Runs as the fluid simulation's background callback. It queues into the batch named in the record
// and neither starts nor flushes it, so the caller must have a batch open.
void World::_drawWaterBG(void* args)
{
    auto* record = static_cast<FluidBackgroundDrawParameters*>(args);
    if (record == nullptr || record->batch == nullptr)
        return;
    const Orvel::Vector2 position(record->cameraX, record->cameraY);
    const Orvel::Vector2 size(record->cameraWidth, record->cameraHeight);
    if (mBrightTexture)
        _drawBackgroundQuad(record->batch, mBrightTexture, position, size, position,
                            mBrightTexture->maxUV_.x - mBrightTexture->minUV_.x);
    for (int layer = 0; layer < 3; ++layer)
    {
        for (const auto& record2 : mObjects)
        {
            InteractiveObject* object = record2->mObject.get();
            if (object != nullptr && object->getInteractiveType() != IT_WindDecayZone)
                object->drawBackground(record->batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
        }
    }
}

void World::_drawObjectLayers(Orvel::SpriteBatch* batch, bool background, bool plantsOnly)
{
    // Layers form the outer loop, and each is flushed before the next, so one object's front layer
    // is not buried under a later object's back layer.
    for (int layer = 0; layer < 3; ++layer)
    {
        batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (const auto& record : mObjects)
        {
            InteractiveObject* object = record->mObject.get();
            if (object == nullptr)
                continue;
            const int type = object->getInteractiveType();
            if (plantsOnly && type != IT_Plant)
                continue;
            // Wind decay zones appear in the background pass only in the editor.
            if (background && !plantsOnly && type == IT_WindDecayZone && !mEditorMode)
                continue;
            object->drawBackground(batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
        }
        batch->flush();
    }
}

void World::_drawParticleSets(Orvel::SpriteBatch* batch, std::initializer_list<Orvel::ParticleSet*> sets, int layer)
{
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (Orvel::ParticleSet* set : sets)
    {
        if (set != nullptr)
            set->drawParticles(batch, mParticleTextures, Orvel::Color::White, layer);
    }
    batch->flush();
}

void World::draw(Orvel::SpriteBatch* batch, Orvel::Vector2 cameraPos, Orvel::Vector2 cameraStart,
                 Orvel::Vector2 cameraSize, int flags)
{
    // Cleared before the early return, so a skipped frame does not keep the previous frame's
    // answer.
    mDirtDrawn = false;
    if (batch == nullptr || mLoadState != LS_Loaded || !mGrid)
        return;
    // GL objects belong to the drawing thread: made here the first time, or again after a rebuild.
    _releaseStaleTerrainNames();
    if (!mTerrainGraphicsReady)
    {
        _ensureTerrainBuffers();
        _initializeMaterialVBOs();
        if (!mRockMask)
            _setupRenderTextureBuffer();
        _loadEffectTextures();
        if (mFluidSimulation && !mFluidSimulation->mBackgroundDrawCallback)
            mFluidSimulation->mBackgroundDrawCallback = Orvel::CreateMemberCallbackPtr(*this, &World::_drawWaterBG);
    }
    // Has to come before the mask pass, which draws from these same block buffers.
    _uploadPendingBlocks();
    if (mRockMaskDirty && mRockMask)
    {
        _renderRockRTT();
        mRockMaskDirty = false;
        // The mask pass overwrote the camera matrices, so they are rebuilt before anything else is
        // drawn.
        Orvel::SpriteBatch::setCameraProjectionMatrix(cameraPos, cameraSize);
    }
    // Sprites the caller has already queued go out now, before the depth test and the matrix
    // change under them.
    batch->flush();
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Terrain comes first, at -0.6. The background at -0.8 and the fluids near -0.7 are drawn
    // later but lie behind it, so the depth test hides them wherever terrain wrote depth.
    depthStep(-0.6f);
    if ((flags & kDrawTerrain) != 0)
    {
        batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        _drawGrid(batch, cameraPos, cameraSize);
        batch->flush();
        Orvel::GraphicsGL::checkForError();
    }
    depthStep(-0.2f);
    if (mBackgroundTexture)
    {
        batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        // Measuring from cameraStart keeps the texture centred while the camera is at its starting
        // position.
        _drawBackgroundQuad(batch, mBackgroundTexture, cameraPos, cameraSize, cameraPos - cameraStart,
                            mBackgroundTexture->maxUV_.y - mBackgroundTexture->minUV_.y);
        batch->flush();
    }
    depthStep(0.05f);
    if ((flags & kDrawObjects) != 0)
        _drawObjectLayers(batch, true, false);
    if (mRainPuffParticles)
    {
        // A step taken inside a condition moves every later group by the same amount, so their
        // relative order holds whether or not it runs.
        depthStep(0.03f);
        _drawParticleSets(batch, {mRainPuffParticles.get()}, WORLD_LAYER_MIST_PARTICLES);
    }
    depthStep(0.05f);
    if ((flags & kDrawFluids) != 0 && mFluidSimulation)
        mFluidSimulation->draw(*batch, cameraPos, cameraSize);
    // Plants had their background layers drawn before the fluids; this second pass, after the
    // fluids, puts them on top.
    _drawObjectLayers(batch, true, true);
    depthStep(0.1f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawGridSprites(batch);
    batch->flush();
    depthStep(0.01f);
    _drawParticleSets(batch, {mSplashParticles.get()}, WORLD_LAYER_PARTICLES);
    depthStep(0.05f);
    if ((flags & kDrawObjects) != 0)
    {
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (int layer = 0; layer < 3; ++layer)
        {
            // The layer step is outside the push and survives the pop, while the tiny steps per
            // object are discarded. Each layer thus starts exactly 0.1 nearer than the one before.
            depthStep(0.1f);
            glPushMatrix();
            batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
            for (const auto& record : mObjects)
            {
                InteractiveObject* object = record->mObject.get();
                if (object == nullptr || object->getInteractiveType() == IT_WindGenerator)
                    continue;
                // Separates overlapping objects in list order. It would take 10,000 objects to use
                // up the 0.1 between layers.
                depthStep(0.00001f);
                if (object->getInteractiveType() != IT_Star)
                    object->draw(batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
            }
            batch->flush();
            glPopMatrix();
        }
    }
    depthStep(0.05f);
    if (mWindSimulation)
    {
        batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWindSimulation->draw(*batch);
        batch->flush();
    }
    depthStep(0.05f);
    if ((flags & kDrawFluids) != 0 && mFluidSimulation && mCloudTracker.mCloudCount > 0)
        mFluidSimulation->drawClouds(*batch, cameraPos, cameraSize);
    depthStep(0.05f);
    _drawParticleSets(batch, {mCrackleParticles.get()}, WORLD_LAYER_TOP_PARTICLES);
    depthStep(0.05f);
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if ((flags & kDrawObjects) != 0 && !mObjects.empty())
    {
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const auto& record : mObjects)
        {
            InteractiveObject* object = record->mObject.get();
            if (object == nullptr)
                continue;
            // Wind generators and stars were held back from the layer loop so that they appear
            // above the wind, clouds and crackle. Each is drawn in a single layer.
            if (object->getInteractiveType() == IT_WindGenerator)
            {
                depthStep(0.00001f);
                object->draw(batch, InteractiveObject::DL_Mid, false, kObjectLineWidth);
            }
            else if (object->getInteractiveType() == IT_Star)
            {
                object->draw(batch, InteractiveObject::DL_Front, false, kObjectLineWidth);
            }
        }
    }
    batch->flush();
    _drawParticleSets(batch, {mSmokeParticles.get(), mExtraParticlesA.get(), mExtraParticlesB.get()},
                      WORLD_LAYER_TOP_PARTICLES);
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mCloudTracker.draw(batch);
    batch->flush();
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
    // Debug drawing comes after the depth test is off and the matrix is restored, so the depth
    // steps do not affect it.
    if ((flags & kDrawFluids) != 0 && mFluidSimulation)
        mFluidSimulation->drawDebug(*batch, cameraPos, cameraSize);
    // On this path the batch is handed back already started, and the caller can queue sprites
    // straight away. The early return leaves it untouched.
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
}

} // namespace Dadez
