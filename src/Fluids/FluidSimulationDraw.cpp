// Fluid drawing: every particle becomes a tear drop or an octagon in its fluid's vertex buffer;
// the buffers are drawn into an RGBA4444 offscreen target in a body pass and an outline pass that
// only fills where the body left the target empty, with a refraction grid between them, and the
// target is then laid over the level.
#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

#include "Fluids/FluidSimulation.h"
#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace Dadez
{

// Static, so all simulations share one phase. It moves per grid build, not by elapsed time.
float FluidSimulation::mRefractionPhase = 0.0f;

namespace
{

constexpr int kGridColumns = 15;
constexpr int kGridRows = 24;
// The wobble is in texture coordinates, so a vertex samples at most 0.01 away from its own place
// on each axis. The phase is in radians: at 0.05 a build, one full swing takes about 126 builds.
constexpr float kRefractionWobble = 0.01f;
constexpr float kRefractionPhaseStep = 0.05f;

int memoryClass()
{
    return Orvel::PlatformManager::getInstancePtr()->mMemoryClass;
}

bool drawsOffscreen()
{
    return memoryClass() >= Orvel::PlatformManager::MC_128;
}

// The cast is unchecked. It holds because both targets are only ever filled by
// createRenderTexture2D or left empty, and callers test for empty first.
Orvel::RenderTexture2D* asRenderTexture(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return static_cast<Orvel::RenderTexture2D*>(texture.get());
}

// Binds the target and wipes it to the given colour. The fluid passes ask for alpha 0, since the
// outline pass reads the target's alpha as the body's coverage. The clear colour stays set in GL
// afterwards.
void bindTarget(const Orvel::SharedPtr<Orvel::Texture>& texture, float r, float g, float b, float a)
{
    Orvel::RenderTexture2D* target = asRenderTexture(texture);
    target->bind();
    target->setViewport();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Clears with whatever clear colour GL holds at the time, so the result depends on the last
// glClearColor call.
void bindTargetKeepingClearColor(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    Orvel::RenderTexture2D* target = asRenderTexture(texture);
    target->bind();
    target->setViewport();
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

// Leaves both targets empty when the memory class is below MC_128, framebuffers are missing or the
// screen has no size. The draw methods take an empty target as the sign to draw straight to the
// screen.
void FluidSimulation::_createRenderTargets()
{
    mFluidTarget = Orvel::SharedPtr<Orvel::Texture>();
    mRefractionTarget = Orvel::SharedPtr<Orvel::Texture>();
    if (!drawsOffscreen() || !Orvel::glExt().hasFramebuffers())
        return;
    int width = static_cast<int>(Orvel::ScreenCoord::sScreenSize.x);
    int height = static_cast<int>(Orvel::ScreenCoord::sScreenSize.y);
    // Below MC_256 the fluid target has half the screen's width and height. A 1280 x 720 screen
    // gives a 640 x 360 fluid target and a 320 x 180 refraction target; from MC_256 up they are
    // 1280 x 720 and 640 x 360.
    if (memoryClass() < Orvel::PlatformManager::MC_256)
    {
        width /= 2;
        height /= 2;
    }
    if (width <= 0 || height <= 0)
        return;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_DEBUG,
                          "FluidSimulation::setupRenderTexture() - pre gl error check\n");
    Orvel::GraphicsGL::checkForError();
    mFluidTarget = Orvel::createRenderTexture2D(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                Orvel::TIMC_R4G4B4A4);
    mRefractionTarget = Orvel::createRenderTexture2D(static_cast<uint32_t>(width / 2),
                                                     static_cast<uint32_t>(height / 2), Orvel::TIMC_R4G4B4A4);
}

// Runs at the first draw, and again at the first draw after recreateGraphicsContext clears the
// flag. It creates GL objects, so the context must be current by then.
void FluidSimulation::_ensureGraphics()
{
    if (mGraphicsReady)
        return;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_DEBUG, "FluidSimulation::ctor() - pre gl error check\n");
    Orvel::GraphicsGL::checkForError();
    _createRenderTargets();
    _loadDecorTextures();
    for (Fluid& fluid : mFluids)
        fluid.initVertexBuffer();
    // Room for every vertex _buildRefractionGrid pushes: 24 rows of 2 * 16 + 2 = 34 make 816, so
    // the pushes don't reallocate.
    mRefractionGrid.reserve(static_cast<size_t>(kGridRows * (2 * (kGridColumns + 1) + 2)));
    mGraphicsReady = true;
}

// Only drops what belonged to the lost context; nothing is created here. The next draw or
// drawClouds rebuilds it through _ensureGraphics.
void FluidSimulation::recreateGraphicsContext()
{
    // The old context's names are gone with it: forget them rather than delete names that the new
    // context may have handed to something else.
    for (Orvel::SharedPtr<Orvel::Texture>* target : {&mFluidTarget, &mRefractionTarget})
    {
        if (*target)
            (*target)->invalidate();
        *target = Orvel::SharedPtr<Orvel::Texture>();
    }
    for (Fluid& fluid : mFluids)
    {
        fluid.forgetVertexBuffer();
        // The arrays keep their size and only their contents are reset. With the count at zero,
        // renderOffscreenTargets skips the fluid until its next refill.
        std::fill(fluid.mVertices.begin(), fluid.mVertices.end(), PositionTextureColorVert2D());
        fluid.mVertexCount = 0;
    }
    mGraphicsReady = false;
}

// Turns one fluid's live particles into vertices and uploads them. Body and outline share the same
// buffer, so each fill must be drawn before the next one replaces it. The index is not checked
// here; _drawPass skips negative entries.
void FluidSimulation::_updateDrawBufferSubData(int fluidType, float outline, bool secondColor, bool tearDrop)
{
    Fluid& fluid = mFluids[static_cast<size_t>(fluidType)];
    // A fluid without particles uploads nothing, and the zero count keeps its old buffer contents
    // from being drawn again.
    if (fluid.mParticleSet.mLiveCount == 0)
    {
        fluid.mVertexCount = 0;
        return;
    }
    FluidVertexFill fill;
    fill.trailIndex = memoryClass() < Orvel::PlatformManager::MC_128 ? 7 : 3;
    fill.step = 1;
    fill.drawGroup = 0;
    // _drawPass asks for the second colour in the outline pass and the first in the body pass.
    const Orvel::Color& color = secondColor ? fluid.mDescription.particleColor2 : fluid.mDescription.particleColor;
    fill.firstColor = color;
    fill.secondColor = color;
    fill.thirdColor = Orvel::Color(0, 0, 0, 255);
    fill.drawFactorA = fluid.mDescription.drawFactorA;
    fill.drawFactorB = fluid.mDescription.drawFactorB;
    fill.outline = outline;
    PositionTextureColorVert2D* vertices = fluid.mVertices.data();
    fluid.mVertexCount = tearDrop
        ? fluid.mParticleSet.drawIntoVertBuffer(vertices, fluid.mVertexCapacity, 0, fill)
        : fluid.mParticleSet.drawIntoVertBufferNoTearDrop(vertices, fluid.mVertexCapacity, 0, fill);
    // Without a buffer the vertices and count are still up to date in memory, but
    // renderOffscreenTargets tests the same handle and draws nothing.
    if (fluid.mVertexBuffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, fluid.mVertexBuffer);
    // The whole capacity is specified anew, not just the vertices in use, so the size never
    // varies: a capacity of 1000 is 20000 bytes each time. Replacing the store also lets the
    // driver keep the old one for a draw still in progress.
    glBufferData(
        GL_ARRAY_BUFFER,
        static_cast<GLsizeiptr>(static_cast<size_t>(fluid.mVertexCapacity) * sizeof(PositionTextureColorVert2D)),
        vertices, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws one fluid's buffer as a single strip into whatever is bound, which is the screen when
// there is no offscreen target. The blend factors are the caller's to set beforehand. The batch
// and camera arguments are not used.
void FluidSimulation::renderOffscreenTargets(int fluidType, Orvel::SpriteBatch&, const Orvel::Vector2&,
                                             const Orvel::Vector2&)
{
    if (fluidType < 0 || fluidType >= kFluidCount)
        return;
    Fluid& fluid = mFluids[static_cast<size_t>(fluidType)];
    if (fluid.mVertexBuffer == 0 || fluid.mVertexCount <= 0)
        return;
    Orvel::GraphicsGL::setBlending(true);
    const Orvel::SharedPtr<Orvel::Texture>& texture = fluid.mDescription.particleTexture;
    // A fluid without a loaded texture is drawn in its plain vertex colours.
    const bool textured = texture && texture->name_ != Orvel::NO_TEXTURE;
    Orvel::GraphicsGL::setActiveTexture(0);
    Orvel::GraphicsGL::setTextureEnabled(textured);
    if (textured)
        Orvel::GraphicsGL::bindTexture(static_cast<uint32_t>(texture->name_));

    constexpr GLsizei stride = sizeof(PositionTextureColorVert2D);
    const bool vertexArrays = fluid.mVertexArray != 0;
    // With a vertex array no pointers are set here, so the array must already describe the buffer.
    if (vertexArrays)
    {
        Orvel::glExt().bindVertexArray(fluid.mVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, fluid.mVertexBuffer);
    }
    else
    {
        // No vertex-array objects: describe the buffer through the state cache every time.
        glBindBuffer(GL_ARRAY_BUFFER, fluid.mVertexBuffer);
        Orvel::GraphicsGL::enableVertexClientState();
        Orvel::GraphicsGL::enableTextureClientState();
        Orvel::GraphicsGL::enableColorClientState();
        // While a buffer is bound these arguments are byte offsets into it: 0 for position, 8 for
        // texture coordinates and 16 for colour. GL ties each pointer to the buffer bound at the
        // call, so the bind has to come first.
        glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, x)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, u)));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       reinterpret_cast<const void*>(offsetof(PositionTextureColorVert2D, r)));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, fluid.mVertexCount);
    // Unbound so that later client state and pointer calls don't change the fluid's vertex array.
    if (vertexArrays)
        Orvel::glExt().bindVertexArray(0);
    // _drawRefractionGrid passes plain memory addresses, which GL would take for buffer offsets if
    // a buffer were still bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Stretches the finished fluid target over the camera's view. The target must be unbound first, as
// a texture can't be reliably sampled while it is being drawn into.
void FluidSimulation::_drawTargetQuad(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos,
                                      const Orvel::Vector2& cameraSize)
{
    Orvel::Texture& target = *mFluidTarget;
    Orvel::GraphicsGL::setTextureEnabled(true);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Orvel::GraphicsGL::bindTexture(static_cast<uint32_t>(target.name_));
    // Clamping keeps filtering at the quad's border from blending in texels of the opposite edge.
    // The setting applies to the bound texture, hence the bind just before.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const Orvel::Rect uvRect(target.minUV_, target.maxUV_ - target.minUV_);
    // The target's first row is the bottom of the view, as the sprite batch samples a texture
    // under a y-up camera projection, so the quad keeps its height positive.
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawQuad(mFluidTarget, cameraPos, 0.0f, cameraSize, uvRect, Orvel::Color::White);
    batch.flush();
}

// Lays a grid over the view, textured with the background from the refraction target and lit by
// the fluid density under each vertex. Each call also moves the wobble on, so skipping it freezes
// the picture. The cell lists must already hold the current particles.
void FluidSimulation::_buildRefractionGrid(const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize)
{
    mRefractionGrid.clear();
    const float left = cameraPos.x - cameraSize.x * 0.5f;
    const float top = cameraPos.y + cameraSize.y * 0.5f;
    const float columnStep = cameraSize.x / kGridColumns;
    // Rows run downwards in a y-up world, so the step is negative: a view 480 high gives -20. The
    // v step is negative as well, pairing the top row with maxUV.y and the bottom row with 0.
    const float rowStep = -cameraSize.y / kGridRows;
    const Orvel::Vector2 maxUV = mRefractionTarget ? mRefractionTarget->maxUV_ : Orvel::Vector2::One;
    const float uStep = maxUV.x / kGridColumns;
    const float vStep = -maxUV.y / kGridRows;
    const float c = kRefractionWobble * std::cos(mRefractionPhase);
    const float s = kRefractionWobble * std::sin(mRefractionPhase);

    auto vertexAt = [&](int row, int column)
    {
        PositionTextureColorVert2D vertex;
        vertex.x = left + static_cast<float>(column) * columnStep;
        vertex.y = top + static_cast<float>(row) * rowStep;
        // Neighbouring vertices get different shifts, which bends the image instead of sliding it.
        // For k of 0 or 1, u moves by c and v by s; for 2 both move by c; for 3 to 5, u moves by s
        // and v by c. The shift depends only on row and column, so the edge shared by two rows
        // matches.
        const int k = (row + column) % 6;
        vertex.u = static_cast<float>(column) * uStep + (k <= 2 ? c : s);
        vertex.v = maxUV.y + static_cast<float>(row) * vStep + (k <= 1 ? s : c);
        float density = 0.0f;
        for (const FluidParticle* particle : mCellLists.list(mGrid.getCellIndexForPos({vertex.x, vertex.y})))
            density += particle->mDensity;
        // Squaring favours dense cells: a summed density of 2 gives 40, 5 gives 250 and 6 gives
        // 360, held to 255. The limit comes before the cast because converting an out-of-range
        // float is undefined. An empty cell gives black, which adds nothing.
        const float brightness = density * density * 10.0f;
        const int b = brightness >= 255.0f ? 255 : (brightness > 0.0f ? static_cast<int>(brightness) : 0);
        vertex.r = vertex.g = vertex.b = static_cast<uint8_t>(b);
        vertex.a = 0;
        return vertex;
    };

    // All rows go into one strip. Each row repeats its first and last vertex, and the resulting
    // zero-area triangles carry the strip to the start of the next row without drawing anything.
    for (int i = 0; i < kGridRows; ++i)
    {
        for (int j = 0; j <= kGridColumns; ++j)
        {
            const PositionTextureColorVert2D a = vertexAt(i, j);
            const PositionTextureColorVert2D b = vertexAt(i + 1, j);
            if (j == 0)
                mRefractionGrid.push_back(a);
            mRefractionGrid.push_back(a);
            mRefractionGrid.push_back(b);
            if (j == kGridColumns)
                mRefractionGrid.push_back(b);
        }
    }
    mRefractionPhase += kRefractionPhaseStep;
}

// Draws directly from the vector's memory, so no array buffer may be bound and the vector must not
// change before the draw call. If the simulation has been paused since before the first build, the
// grid is empty and nothing is drawn.
void FluidSimulation::_drawRefractionGrid()
{
    if (mRefractionGrid.empty() || !mRefractionTarget)
        return;
    constexpr GLsizei stride = sizeof(PositionTextureColorVert2D);
    const PositionTextureColorVert2D* first = mRefractionGrid.data();
    Orvel::GraphicsGL::setActiveTexture(0);
    Orvel::GraphicsGL::setTextureEnabled(true);
    Orvel::GraphicsGL::bindTexture(static_cast<uint32_t>(mRefractionTarget->name_));
    Orvel::GraphicsGL::enableVertexClientState();
    Orvel::GraphicsGL::enableTextureClientState();
    Orvel::GraphicsGL::enableColorClientState();
    glVertexPointer(2, GL_FLOAT, stride, &first->x);
    glTexCoordPointer(2, GL_FLOAT, stride, &first->u);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &first->r);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mRefractionGrid.size()));
}

// Refills and draws the fluids one after another, in list order, so later ones blend over earlier
// ones. The outline pass widens the shapes by the fluid's drawThreshold; the body pass adds
// nothing.
void FluidSimulation::_drawPass(const FluidList& fluids, bool outline, bool tearDrop, Orvel::SpriteBatch& batch,
                                const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize)
{
    for (int type : fluids)
    {
        // A negative entry is an unused slot and must be skipped before it can index the
        // descriptions.
        if (type < 0)
            continue;
        const float width = outline ? DadezConstants::FluidDescriptions[type].drawThreshold : 0.0f;
        _updateDrawBufferSubData(type, width, outline, tearDrop);
        renderOffscreenTargets(type, batch, cameraPos, cameraSize);
    }
}

void FluidSimulation::_drawStraightToScreen(const FluidList& fluids, bool tearDrop, Orvel::SpriteBatch& batch,
                                            const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize)
{
    // Without a target the outline goes first and the body over it.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _drawPass(fluids, true, tearDrop, batch, cameraPos, cameraSize);
    _drawPass(fluids, false, tearDrop, batch, cameraPos, cameraSize);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
}

void FluidSimulation::_drawDecorSets(Orvel::SpriteBatch& batch, std::initializer_list<Orvel::ParticleSet*> sets)
{
    // The source colour is added at full strength and only the destination is scaled by alpha, the
    // blend for premultiplied colours.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (Orvel::ParticleSet* set : sets)
        set->drawParticles(&batch, mDecorTextures, Orvel::Color::White, 0);
    batch.flush();
}

// The background is drawn into the refraction target first because the grid samples it later. The
// fluid target then takes body, grid and outline in that order, since the outline depends on the
// alpha the body left. Bubbles and acid companions go over the result in either path.
void FluidSimulation::draw(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos, const Orvel::Vector2& cameraSize)
{
    _ensureGraphics();
    static constexpr FluidList kBodyFluids
        = {DadezConstants::FT_Water, DadezConstants::FT_Steam, DadezConstants::FT_AcidWater};
    if (mFluidTarget && mRefractionTarget)
    {
        bindTargetKeepingClearColor(mRefractionTarget);
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        if (mBackgroundDrawCallback)
        {
            // The parameters live on the stack, so the callback may use the pointer only during
            // the call.
            FluidBackgroundDrawParameters parameters{&batch, cameraPos.x, cameraPos.y, cameraSize.x, cameraSize.y};
            mBackgroundDrawCallback->invoke(&parameters);
        }
        // Flushed while the refraction target is still bound; otherwise the background quads would
        // land in whatever is bound next.
        batch.flush();
        asRenderTexture(mRefractionTarget)->unbind();

        bindTarget(mFluidTarget, 0.0f, 0.0f, 0.0f, 0.0f);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        _drawPass(kBodyFluids, false, true, batch, cameraPos, cameraSize);

        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
        // The grid adds colour only. The target's alpha must stay as the body left it, because the
        // outline pass and the final quad both use it.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        if (!mPaused)
            _buildRefractionGrid(cameraPos, cameraSize);
        _drawRefractionGrid();
        // Restored before the outline, which has to write alpha to show up in the final quad.
        // glClear obeys the mask too.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        // The outline fills only where the body left the target empty.
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        // The outline is weighted by one minus the target's alpha: at alpha 1 it adds nothing, at
        // 0 it is written in full, and at 0.25 it counts for three quarters.
        _drawPass(kBodyFluids, true, true, batch, cameraPos, cameraSize);

        asRenderTexture(mFluidTarget)->unbind();
        _drawTargetQuad(batch, cameraPos, cameraSize);
    }
    else
    {
        _drawStraightToScreen(kBodyFluids, true, batch, cameraPos, cameraSize);
    }
    _drawDecorSets(batch, {&mBubbleSet, &mAcidCompanionSet});
}

// Reuses draw's fluid target, clearing it first and putting it on screen before returning, so the
// two calls don't mix. Clouds are drawn as octagons, without a refraction grid.
void FluidSimulation::drawClouds(Orvel::SpriteBatch& batch, const Orvel::Vector2& cameraPos,
                                 const Orvel::Vector2& cameraSize)
{
    _ensureGraphics();
    static constexpr FluidList kCloudFluids = {DadezConstants::FT_Cloud, DadezConstants::FT_CloudWater, -1};
    if (mFluidTarget)
    {
        bindTarget(mFluidTarget, 0.0f, 0.0f, 0.0f, 0.0f);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        _drawPass(kCloudFluids, false, false, batch, cameraPos, cameraSize);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        _drawPass(kCloudFluids, true, false, batch, cameraPos, cameraSize);
        asRenderTexture(mFluidTarget)->unbind();
        _drawTargetQuad(batch, cameraPos, cameraSize);
    }
    else
    {
        _drawStraightToScreen(kCloudFluids, false, batch, cameraPos, cameraSize);
    }
    _drawDecorSets(batch, {&mCloudPuffSet});
}

} // namespace Dadez
