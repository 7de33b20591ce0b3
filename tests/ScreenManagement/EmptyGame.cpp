/*
 * Builds three screens on request and lets the screen manager run them. initialize registers
 * _buildScreen as the factory before it asks for the first screen; after that, update and draw
 * only pass the frame on to the manager. Screens change by queueing a push or pop and then
 * committing it with a transition. The picture's texture is made in enter, possibly on the loading
 * thread, and drawn later on the main one, while the overlay fills the wait. Each screen sets the
 * shared projection before it draws, so positions are in units of the screen size.
 */
#include "EmptyGame.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "ScreenManagement/GameScreen.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"

namespace Dadez
{

using Orvel::Color;
using Orvel::GameScreen;
using Orvel::ScreenCoord;
using Orvel::ScreenManager;
using Orvel::Vector2;

namespace
{

constexpr float kChangeLength = 0.5f;

// Screen units with the origin at the top left and y growing downwards.
void loadScreenProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top flips the y axis: on a 320 x 480 screen (0, 0) is
    // the top left corner and (320, 480) the bottom right.
    glOrthof(0.0f, ScreenCoord::sScreenSize.x, ScreenCoord::sScreenSize.y, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL_ONE as source factor expects colours already multiplied by their alpha; the opaque
    // colours used here are the same either way.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

Vector2 screenCentre()
{
    return Vector2(ScreenCoord::sScreenSize.x * 0.5f, ScreenCoord::sScreenSize.y * 0.5f);
}

// Follows the finger with a square; a tap changes to the picture screen behind a fade.
class HomeScreen : public GameScreen
{
public:
    HomeScreen()
        : GameScreen(EmptyGame::SCREEN_HOME)
    {
    }

    void enter() override { mMarker = screenCentre(); }
    void exit() override { }
    // fmod keeps the phase below 1, so 0.99 + 0.02 goes on at 0.01.
    void update(float dt, bool) override { mPulse = std::fmod(mPulse + dt, 1.0f); }
    void draw(int layer) override
    {
        // Everything belongs to layer 0. Drawing on other layers too would paint the full-screen
        // background again over what is already there.
        if (layer != 0)
            return;
        loadScreenProjection();
        Orvel::QuadHelper::drawQuadColored(screenCentre(), 0.0f, ScreenCoord::sScreenSize, Color(30, 60, 90, 255));
        // The side grows from 20 to nearly 25 percent of the screen width, 64 to 80 units at 320,
        // and jumps back when the phase wraps.
        const float side = ScreenCoord::sScreenSize.x * (0.2f + 0.05f * mPulse);
        Orvel::QuadHelper::drawQuadColored(mMarker, 45.0f, Vector2(side, side),
                                           mFingerDown ? Color(250, 200, 40, 255) : Color(240, 240, 240, 255));
    }
    void touchDown(int, Vector2 position) override
    {
        mMarker = position;
        mFingerDown = true;
    }
    void touchMoved(int, Vector2 position, Vector2) override { mMarker = position; }
    void touchUp(int, Vector2 position) override
    {
        mMarker = position;
        mFingerDown = false;
        // The home screen stays on the stack beneath the picture, which is why leaving the picture
        // needs only a pop.
        ScreenManager::pushScreen(EmptyGame::SCREEN_PICTURE);
        ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE, kChangeLength,
                                           Orvel::PropertyList());
    }

private:
    Vector2 mMarker;
    bool mFingerDown = false;
    float mPulse = 0.0f;
};

// A screen whose picture, a checkerboard texture, is made on the loading thread.
class PictureScreen : public GameScreen
{
public:
    explicit PictureScreen(EmptyGame& game)
        : GameScreen(EmptyGame::SCREEN_PICTURE)
        , mGame(game)
    {
    }
    ~PictureScreen() override
    {
        // The delete goes past the state cache, and GL may give the freed name to a new texture.
        // The remembered bindings are dropped so that such a texture isn't taken for one already
        // bound.
        if (mTexture != 0)
            glDeleteTextures(1, &mTexture);
        Orvel::GraphicsGL::forgetTextureBindings();
    }

    // Without a second context the load can't leave the main thread, so the screen is entered
    // there directly.
    bool shouldLoadAsync() override { return mGame.loadingContext() != nullptr; }
    void beginAsyncEnter(Orvel::PropertyList& parameters) override
    {
        // The overlay comes first, so there is something to show from the moment the thread
        // starts.
        ScreenManager::initLoadingOverlay(EmptyGame::SCREEN_LOADING_OVERLAY);
        mGame.launchLoadingThreadForGameScreen(this, parameters);
    }
    // Runs on the loading thread (or on the main thread when there is no loading context).
    void enter() override
    {
        constexpr int kSize = 64;
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                // Squares are 8 texels wide: (0, 0) sums to 0 and is light, (8, 0) to 1 and is
                // dark, (8, 8) to 2 and is light again.
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                unsigned char* pixel = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
                pixel[0] = light ? 230 : 120;
                pixel[1] = light ? 120 : 40;
                pixel[2] = light ? 60 : 30;
                pixel[3] = 255;
            }
        }
        // Raw GL on purpose: the state cache belongs to the main context.
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        // GL's default minifying filter needs mipmaps, and only level 0 is uploaded; without this
        // line the texture would be incomplete. GL_NEAREST also keeps the two colours unmixed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // GL copies the pixels during the call, so the vector may go when enter returns.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    void exit() override { }
    void update(float, bool) override { }
    void draw(int layer) override
    {
        if (layer != 0 || mTexture == 0)
            return;
        loadScreenProjection();
        Orvel::QuadHelper::drawQuad(mTexture, screenCentre(), 0.0f, ScreenCoord::sScreenSize,
                                    Orvel::Rect(0.0f, 0.0f, 1.0f, 1.0f), Color(255, 255, 255, 255));
    }
    void touchUp(int, Vector2) override { _leave(); }
    void backKeyPressed() override { _leave(); }

private:
    void _leave()
    {
        // A tap and the back key can both arrive while the wipe still runs; a second pop could
        // take the home screen as well.
        if (mIsLeaving)
            return;
        mIsLeaving = true;
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_WIPE, kChangeLength,
                                           Orvel::PropertyList());
    }

    // Held by reference, so the game must outlive this screen.
    EmptyGame& mGame;
    unsigned int mTexture = 0;
};

// Shown alone while the picture screen loads: a turning square.
class LoadingOverlay : public GameScreen
{
public:
    LoadingOverlay()
        : GameScreen(EmptyGame::SCREEN_LOADING_OVERLAY)
    {
    }
    void enter() override { }
    void exit() override { }
    // One full turn per second, or 6 degrees in a frame of 1/60 s.
    void update(float dt, bool) override { mAngle += dt * 360.0f; }
    void draw(int layer) override
    {
        if (layer != 0)
            return;
        loadScreenProjection();
        Orvel::QuadHelper::drawQuadColored(screenCentre(), mAngle, Vector2(40.0f, 40.0f), Color(255, 255, 255, 255));
    }

private:
    float mAngle = 0.0f;
};

} // namespace

void EmptyGame::initialize()
{
    ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &EmptyGame::_buildScreen), 50);
    ScreenManager::pushScreen(SCREEN_HOME);
    // A step of zero time applies the queued push, so the home screen is there before the first
    // real frame.
    ScreenManager::update(0.0f);
}

void EmptyGame::update(float dt)
{
    // After a long stall the screens move on by kLongestFrame at most, so pulses and transitions
    // don't leap.
    ScreenManager::update(std::min(dt, kLongestFrame));
}

void EmptyGame::draw()
{
    ScreenManager::draw(ScreenManager::DM_ALL);
}

void EmptyGame::_buildScreen(void* parameters)
{
    // The manager passes its request as a void pointer; the answer goes back through
    // record->screen, and the new screen is not kept or deleted here.
    auto* record = static_cast<ScreenManager::ScreenLoaderParameters*>(parameters);
    switch (record->screenId)
    {
    case SCREEN_HOME:
        record->screen = new HomeScreen();
        break;
    case SCREEN_PICTURE:
        record->screen = new PictureScreen(*this);
        break;
    case SCREEN_LOADING_OVERLAY:
        record->screen = new LoadingOverlay();
        break;
    default:
        record->screen = nullptr;
        break;
    }
}

} // namespace Dadez
