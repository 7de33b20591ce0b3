// Shared set-up of the developer-screen and first-generation-menu tests: the front-end fixture (a
// headless context, the content tree, a game root over a copy of the seed database, the screen
// factory, a message recorder) with the interface atlas, the game's fonts and its text table (English)
// loaded, the game's two screen layers, and developer mode put back as it was. `shareDrawn` tells whether a widget shows:
// the share of the pixels of its box that change when it is hidden. `tap` puts a finger down on a
// widget and lifts it, through the screen manager's touch entry points and real frames.
#pragma once

#include <GLES/gl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Frontend/FrontendTestSupport.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "Screens/Common/DeveloperMode.h"
#include "Text/TextManager.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"

namespace FactoryScreensTest
{

class FactoryScreensFixture : public FrontendTest::FrontendFixture
{
protected:
    void SetUp() override
    {
        FrontendFixture::SetUp();
        mDeveloperModeBefore = Dadez::DeveloperMode::isOn();
        Orvel::ScreenManager::mLayerCount = 2;
        Orvel::TextureManager::getManager()->loadTextureAtlas("/Dadez/Textures/ui_atlas.imagelist",
                                                              Orvel::SharedPtr<Orvel::Callback>());
        Dadez::GameSettings::reloadGameFonts();
        // The game's texts, as the loading screen reads them: every label shows what a player sees.
        mDictionary = Orvel::TextManager::mDictionary;
        Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    }

    void TearDown() override
    {
        Dadez::DeveloperMode::setOn(mDeveloperModeBefore);
        Dadez::GameSettings::showDebugInfoOverlay = false;
        Dadez::GameSettings::showFingerTexture = false;
        FrontendFixture::TearDown();
        Orvel::TextManager::mDictionary = mDictionary;
    }

    // The texts of every label and button of the screen that a missing text id turned into its
    // id and a marker ("*S*", "*L*").
    static std::vector<std::string> unresolvedTexts(const Orvel::GameScreen& screen)
    {
        std::vector<std::string> unresolved;
        for (Orvel::Widget* widget : screen.mWidgetMgr->getWidgetsInWalkOrder())
        {
            std::string text;
            if (const auto* label = dynamic_cast<const Orvel::Widget_Label*>(widget))
                text = label->getText();
            else if (const auto* button = dynamic_cast<const Orvel::Widget_PushButton*>(widget))
                text = button->mText;
            if (text.find("*S*") != std::string::npos || text.find("*L*") != std::string::npos)
                unresolved.push_back(text);
        }
        return unresolved;
    }

    static void redraw()
    {
        glViewport(0, 0, FrontendTest::kWidth, FrontendTest::kHeight);
        glClearColor(0.18f, 0.49f, 0.65f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
    }

    // Share of the pixels in the widget's box that change when the widget is hidden.
    static double shareDrawn(Orvel::Widget& shown)
    {
        const Orvel::AABB box = shown.getAABB();
        const bool wasVisible = shown.isVisible();
        shown.setVisible(true);
        redraw();
        const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        shown.setVisible(false);
        redraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        shown.setVisible(wasVisible);
        const int x0 = std::max(0, static_cast<int>(box.mMin.x));
        const int y0 = std::max(0, static_cast<int>(box.mMin.y));
        const int x1 = std::min(with.width(), static_cast<int>(box.mMax.x));
        const int y1 = std::min(with.height(), static_cast<int>(box.mMax.y));
        int changed = 0;
        int all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (!(with.pixel(x, y) == without.pixel(x, y)))
                    ++changed;
        return all > 0 ? static_cast<double>(changed) / all : 0.0;
    }

    // A finger down on the middle of the widget's box and up there two frames later. The frames
    // take `dt` seconds each (none by default, so that timed tables stay exact after the tap).
    static void tap(const Orvel::Widget& widget, float dt = 0.0f)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        const Orvel::Vector2 at = (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
        const Orvel::Vector2 fraction(at.x / size.x, at.y / size.y);
        Orvel::ScreenManager::touchDown(0, fraction);
        frame(dt);
        frame(dt);
        Orvel::ScreenManager::touchUp(0, fraction);
        frame(dt);
    }

    static void save(const std::string& name)
    {
        redraw();
        TestSupport::FrameCapture::read().saveForInspection(name);
    }

    bool mDeveloperModeBefore = true;
    std::map<Orvel::Language, std::map<std::string, std::string>> mDictionary;
};

} // namespace FactoryScreensTest
