/*
 * Slides a picture of the current screens off while a mask slides on, then slides the mask off
 * while a new picture slides on. The constructor makes an offscreen texture; _goIntro and _goOutro
 * set the two paths and take a fresh picture into it. Once the first half is over, update steps
 * mSlideState from 0 through 1 to 2, and draw places both quads by the eased progress along their
 * paths. The caller gets PHASE_COVERED one update before the second picture is taken, which leaves
 * it time to change the screens.
 */
#include "ScreenManagement/Transition_Slide.h"

#include <cmath>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace Orvel
{
namespace
{
constexpr float kPi = 3.1415927f;

// Smallest power of two not below value, and 1 for anything up to 1: 1080 gives 2048, 1024 stays
// 1024.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

Vector2 lerp(const Vector2& a, const Vector2& b, float e)
{
    return Vector2(a.x + e * (b.x - a.x), a.y + e * (b.y - a.y));
}

Vector2 screenCentre()
{
    return Vector2(ScreenCoord::sScreenSize.x * 0.5f, ScreenCoord::sScreenSize.y * 0.5f);
}
} // namespace

Transition_Slide::Transition_Slide()
    : mMaskColor(0, 0, 0, 255)
{
    _setupRenderTextureBuffer();
}

Transition_Slide::~Transition_Slide()
{
    if (mFramebuffer != 0 && glExt().hasFramebuffers())
        glExt().deleteFramebuffers(1, &mFramebuffer);
    if (mRenderTexture != 0)
    {
        glDeleteTextures(1, &mRenderTexture);
        // The cache may still name the deleted texture as bound.
        GraphicsGL::forgetTextureBindings();
    }
}

void Transition_Slide::_setupRenderTextureBuffer()
{
    const int previousFramebuffer = GraphicsGL::getState().framebuffer;

    const float scale = PlatformManager::getInstancePtr()->mContentScale;
    mTextureWidth = static_cast<int>(static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.x)) * scale);
    mTextureHeight = static_cast<int>(static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.y)) * scale);
    // Plain OpenGL ES 1.x accepts only power-of-two texture sizes, so the storage is rounded up
    // and the picture fills one corner of it.
    const int storageWidth = nextPowerOfTwo(mTextureWidth);
    const int storageHeight = nextPowerOfTwo(mTextureHeight);
    // Share of the storage that the picture fills: 1080 of 2048 is about 0.527. draw uses it to
    // leave out the unused rest.
    mTexCoordMax[0] = static_cast<float>(mTextureWidth) / static_cast<float>(storageWidth);
    mTexCoordMax[1] = static_cast<float>(mTextureHeight) / static_cast<float>(storageHeight);

    if (!glExt().hasFramebuffers())
    {
        Logger::printf("KQJ", Logger::LS_ERROR, "failed to make complete framebuffer object %x", 0u);
        return;
    }
    glExt().genFramebuffers(1, &mFramebuffer);
    GraphicsGL::bindFramebuffer(static_cast<int>(mFramebuffer));

    glGenTextures(1, &mRenderTexture);
    // GL may hand out the name of a deleted texture again, so the remembered bindings are dropped
    // before the new texture is bound.
    GraphicsGL::forgetTextureBindings();
    GraphicsGL::bindTexture(mRenderTexture);
    // The default minifying filter needs mipmaps and only level 0 is supplied, so without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, storageWidth, storageHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                 nullptr);
    glExt().framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mRenderTexture, 0);

    const GLenum status = glExt().checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        Logger::printf("KQJ", Logger::LS_ERROR, "failed to make complete framebuffer object %x", status);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::bindFramebuffer(previousFramebuffer);
}

void Transition_Slide::setup(float length)
{
    mElapsed = 0.0f;
    mLength = length;
    mSlideState = 0;
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mFontDrawColor = Color(0, 0, 0, 0);
    _goIntro();
}

void Transition_Slide::setup(float length, const PropertyList& properties)
{
    Transition::setup(length, properties);
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mFontDrawColor = Color(0, 0, 0, 0);
    if (const Property* mask = properties.getValueForKey(tk_slideMaskTexture))
        mMaskTexture = TextureManager::getManager()->getTexture(mask->asString(), SharedPtr<Callback>(),
                                                                PP_TRY_PLATFORM_VARIANTS, false);
    if (const Property* size = properties.getValueForKey(tk_slideMaskSize))
        mMaskSize = size->asVector2();
    if (const Property* color = properties.getValueForKey(tk_color))
        mMaskColor = color->asColor();
    if (const Property* direction = properties.getValueForKey(tk_slideDirection))
        mDirection = direction->asInt();
    mElapsed = 0.0f;
    mLength = length;
    mSlideState = 0;
    // Has to come last, since _goIntro reads the direction and the mask size set above.
    _goIntro();
}

// Distance from the screen centre at which the mask just touches the screen edge from outside. On
// a screen 320 wide, a mask 400 wide gets 160 + 200 = 360, so coming from the right its centre
// starts at 520 and its left edge at 320.
Vector2 Transition_Slide::_slideOffset() const
{
    switch (mDirection)
    {
    case SLIDE_FROM_RIGHT:
    case SLIDE_FROM_LEFT:
    {
        const float s = mDirection == SLIDE_FROM_RIGHT ? 1.0f : -1.0f;
        return Vector2((ScreenCoord::sScreenSize.x * 0.5f + mMaskSize.x * 0.5f) * s, 0.0f);
    }
    case SLIDE_FROM_BELOW:
    case SLIDE_FROM_ABOVE:
    {
        const float s = mDirection == SLIDE_FROM_BELOW ? 1.0f : -1.0f;
        return Vector2(0.0f, (ScreenCoord::sScreenSize.y * 0.5f + mMaskSize.y * 0.5f) * s);
    }
    default:
        return Vector2(0.0f, 0.0f);
    }
}

void Transition_Slide::_goIntro()
{
    // A direction outside this range leaves the paths as they were, but the picture is still
    // taken.
    if (mDirection >= SLIDE_FROM_RIGHT && mDirection <= SLIDE_FROM_ABOVE)
    {
        const Vector2 c = screenCentre();
        const Vector2 d = _slideOffset();
        // Picture and mask both move by -d, so they travel in step and the distance between their
        // centres stays the same.
        mPictureStart = c;
        mPictureEnd = Vector2(c.x - d.x, c.y - d.y);
        mMaskStart = Vector2(c.x + d.x, c.y + d.y);
        mMaskEnd = c;
    }
    _renderGameScreenToTexture();
}

void Transition_Slide::_goOutro()
{
    if (mDirection >= SLIDE_FROM_RIGHT && mDirection <= SLIDE_FROM_ABOVE)
    {
        const Vector2 c = screenCentre();
        const Vector2 d = _slideOffset();
        // The mask goes on in the direction it was already moving, and the new picture follows
        // from the side where the mask came in.
        mMaskStart = c;
        mMaskEnd = Vector2(c.x - d.x, c.y - d.y);
        mPictureStart = Vector2(c.x + d.x, c.y + d.y);
        mPictureEnd = c;
    }
    _renderGameScreenToTexture();
}

void Transition_Slide::_renderGameScreenToTexture()
{
    if (mFramebuffer == 0)
        return;
    const int previousFramebuffer = GraphicsGL::getState().framebuffer;
    const GraphicsGL::State& state = GraphicsGL::getState();
    const int previousViewport[4] = {state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]};

    // While this is set, draw returns at once. If drawing the screens reaches this transition, it
    // therefore does not paint itself into its own picture or read the texture being written.
    mRendering = true;
    GraphicsGL::bindFramebuffer(static_cast<int>(mFramebuffer));
    GraphicsGL::setViewport(0, 0, mTextureWidth, mTextureHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    ScreenManager::draw(ScreenManager::DM_SCREENS);

    GraphicsGL::bindFramebuffer(previousFramebuffer);
    // The picture is taken with the picture's own viewport; the frame goes on with the one it had.
    GraphicsGL::setViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    mRendering = false;
}

unsigned int Transition_Slide::update(float dt)
{
    mElapsed += dt;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    const float quarter = mLength * 0.25f;
    if (t < half)
    {
        if (t > quarter)
            mFontDrawColor = _lerpColor(Color(0, 0, 0, 0), mFontColor, (t - quarter) / quarter);
        return PHASE_COVERING;
    }
    // One state per update, whatever the time: a single long frame past the full length still
    // yields PHASE_COVERED, then the second picture, and only then the end.
    if (mSlideState == 0)
    {
        mSlideState = 1;
        return PHASE_COVERED;
    }
    if (mSlideState == 1)
    {
        mSlideState = 2;
        _goOutro();
        return PHASE_UNCOVERING;
    }
    if (t >= mLength)
        return PHASE_FINISHED;
    mFontDrawColor = _lerpColor(mFontColor, Color(0, 0, 0, 0), (t - half) / quarter);
    return PHASE_UNCOVERING;
}

float Transition_Slide::_easedProgress() const
{
    const float half = mLength * 0.5f;
    // Time restarts for the second half only once _goOutro has set its paths. Before that, an
    // mElapsed just past half keeps the progress near 1; subtracting half already would throw the
    // quads back to the start of the first paths.
    const float tau = (mElapsed >= half && mSlideState == 2) ? mElapsed - half : mElapsed;
    // With length 2, t = 0.25 gives (1 - cos(pi / 4)) / 2, about 0.146, and t = 0.5 gives 0.5.
    return (1.0f - std::cos(kPi * tau / half)) * 0.5f;
}

Vector2 Transition_Slide::currentPictureCentre() const
{
    return lerp(mPictureStart, mPictureEnd, _easedProgress());
}

Vector2 Transition_Slide::currentMaskCentre() const
{
    return lerp(mMaskStart, mMaskEnd, _easedProgress());
}

void Transition_Slide::draw()
{
    if (mRendering)
        return;

    // The batch's screen projection: origin top left, y downwards, depth range around z = 0.
    SpriteBatch::setDefaultProjectionMatrix();

    QuadHelper::drawQuad(mRenderTexture, currentPictureCentre(), 0.0f, ScreenCoord::sScreenSize,
                         Rect(0.0f, 0.0f, mTexCoordMax[0], mTexCoordMax[1]), Color(255, 255, 255, 255));

    const Vector2 maskCentre = currentMaskCentre();
    if (mMaskTexture)
    {
        const Texture& mask = *mMaskTexture;
        // The rectangle is a corner and a size, so the mask's UV maximum is turned into an extent
        // by taking off the minimum.
        QuadHelper::drawQuad(
            static_cast<unsigned int>(mask.name_), maskCentre, 0.0f, Vector2(mMaskSize.x, -mMaskSize.y),
            Rect(mask.minUV_.x, mask.minUV_.y, mask.maxUV_.x - mask.minUV_.x, mask.maxUV_.y - mask.minUV_.y),
            Color(255, 255, 255, 255));
    }
    else
    {
        QuadHelper::drawQuadColored(maskCentre, 0.0f, mMaskSize, mMaskColor);
    }

    if (mFont != nullptr)
    {
        mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        _drawFont();
        mSpriteBatch.flush();
    }
}
} // namespace Orvel
