// Shared pieces of the headless widget drawing tests: a screen that loads a layout into its widget
// manager and draws every layer through one sprite batch, and a fixture giving each test a fresh
// GL context the size of a tablet screen, set up the way a game screen draws.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Graphics/GraphicsTestSupport.h"
#include "WidgetTestSupport.h"

namespace WidgetTest
{

inline constexpr int kDrawWidth = 320;
inline constexpr int kDrawHeight = 480;

// What a game screen does with its widgets: loads them, forwards touches, updates and draws them.
class DrawingScreen : public RecordingScreen
{
public:
    DrawingScreen()
        : widgets(this, Orvel::Vector2(kDrawWidth, kDrawHeight))
    {
    }

    int load(const std::string& path)
    {
        Orvel::WidgetHelper::loadWidgetsXML(path, &widgets,
                                            Orvel::CreateMemberCallbackPtr(this, &DrawingScreen::_loaded));
        return mStatus;
    }
    void frame() { widgets.update(1.0f / 60.0f); }
    void drawWidgets()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (int layer = 0; layer < widgets.getLayerCount(); ++layer)
            widgets.drawLayerRange(batch, layer, layer);
        batch.flush();
    }

    Orvel::WidgetManager widgets;
    Orvel::SpriteBatch batch;

private:
    void _loaded(void* data) { mStatus = *static_cast<int32_t*>(data); }
    int mStatus = 0;
};

class DrawFixture : public ::testing::Test
{
protected:
    // Derived fixtures call this first and stop when it failed (HasFatalFailure).
    void SetUp() override
    {
        using namespace Orvel;
        mContext = std::make_unique<TestSupport::GLTestContext>(kDrawWidth, kDrawHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        GraphicsGL::resetState();
        TextureManager::getManager()->resetForNewContext();
        GraphicsTest::useTablet();
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(kDrawWidth, kDrawHeight);
        GraphicsGL::setViewport(0, 0, kDrawWidth, kDrawHeight);
        SpriteBatch::setDefaultProjectionMatrix();
        glClearColor(0, 0, 0, 1);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override
    {
        using namespace Orvel;
        ScreenCoord::sScreenSize = mSavedScreen;
        TextureManager::getManager()->resetForNewContext();
        mContext.reset();
    }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
    Orvel::Vector2 mSavedScreen;
};

} // namespace WidgetTest
