// Shared set-up of the level editor tests: the factory-screen fixture in developer mode, the user's
// data folder (and so the developer overlay) in a temporary folder, a small workshop level written
// into the overlay, the editor opened through the factory and fingers put on the level or on the
// toolbar through the screen manager's touch entry points, as the mouse and fingers reach it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FactoryScreensSupport.h"
#include "Flow/ScreenTypes.h"
#include "IO/FileManager.h"
#include "Objects/InteractiveObject.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Editor/EditorFiles.h"
#include "Screens/Editor/Screen_Editor.h"
#include "World/LevelWriter.h"
#include "World/World.h"
#include "World/WorldObject.h"
#include "support/UserDataPaths.h"

namespace EditorTest
{

// The workshop level: an empty room of 40 x 30 cells with one object of each kind the editor links.
inline const char* const kWorkshop = "/Dadez/Levels/EditorTest/workshop.png";

// Keeps a drawn frame as a picture in the build folder ("test-frames"), for a look and for the docs.
inline void keepFrame(const TestSupport::FrameCapture& frame, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(DADEZ_BUILD_DIR) / "test-frames";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(frame.writePng((folder / (name + ".png")).string())) << name;
}

class EditorFixture : public FactoryScreensTest::FactoryScreensFixture
{
protected:
    void SetUp() override
    {
        FactoryScreensFixture::SetUp();
        // Without a game root the play screen of a test play loads in place, within the frame,
        // instead of on the loading thread the host's frame protocol drives.
        mRoot.reset();
        Dadez::DeveloperMode::setOn(true);
        Dadez::GameSettings::UserStoreBasePath = mDataHome.dataFolder();
        Dadez::GameSettings::musicOn = false;
    }

    void TearDown() override
    {
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frame(0.0f);
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(Dadez::EditorFiles::overlayFolder());
        FactoryScreensFixture::TearDown();
    }

    // Writes the workshop level (image and level file) into the developer overlay.
    static void writeWorkshop()
    {
        std::vector<std::string> rows(30, "r" + std::string(38, '.') + "r");
        rows.front() = rows.back() = std::string(40, 'r');
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(Dadez::LevelWriter::writeImage(rows, png, error)) << error;
        using Object = Dadez::LevelWriter::Object;
        auto at = [](const char* name, float x, float y, Dadez::LevelWriter::Properties properties)
        {
            Object object;
            object.name = name;
            object.absolute = true;
            object.at = Orvel::Vector2(x, y);
            object.properties = std::move(properties);
            return object;
        };
        const std::vector<Object> objects = {
            at("pourer", -10.0f, 6.0f, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}, {"Angle", "-90"},
                                        {"FluidType", "water"}, {"NumberParticles", "40"}}),
            at("drain", -10.0f, -6.0f, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/connected_drain.hs"},
                                        {"ConnectedGenerator0", "converter"}}),
            at("converter", 0.0f, -6.0f, {{"Type", "generator"}, {"Filename", "/Dadez/Objects/converter.hs"},
                                          {"ConnectedDoor0", "door"}}),
            at("door", 9.0f, -6.0f, {{"Type", "door"}, {"Filename", "/Dadez/Objects/door.hs"}}),
            at("fan", -9.0f, 1.0f, {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/fan.hs"}}),
            at("vacuum", 9.0f, 1.0f, {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/vacuum.hs"},
                                      {"ConnectedFan", "fan"}}),
            at("lever", 0.0f, 6.0f, {{"Type", "switch"}, {"Filename", "/Dadez/Objects/switch.hs"},
                                     {"ConnectedObject0", "door"}}),
            at("postA", -5.0f, 1.0f, {{"Type", "object"}, {"Filename", "/Dadez/Objects/path_locking_mid.hs"}}),
            at("postB", 5.0f, 1.0f, {{"Type", "object"}, {"Filename", "/Dadez/Objects/path_locking_mid.hs"}}),
        };
        const std::string level = Dadez::LevelWriter::writeLevelFile(objects, {}, {{"RandomSeed", "3"}});
        ASSERT_TRUE(Dadez::EditorFiles::writeOverlayFile(kWorkshop, std::string(png.begin(), png.end())));
        ASSERT_TRUE(Dadez::EditorFiles::writeOverlayFile("/Dadez/Levels/EditorTest/workshop.xml", level));
    }

    // Opens the editor on a level through the factory and runs frames until it is ready.
    Dadez::Screen_Editor* openEditor(const std::string& level)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("Level", level);
        auto* editor = open<Dadez::Screen_Editor>(Dadez::SCREEN_EDITOR, properties);
        for (int i = 0; i < 5 && editor != nullptr && !editor->isReady(); ++i)
            frame();
        return editor;
    }

    static Dadez::Screen_Editor* editor()
    {
        return dynamic_cast<Dadez::Screen_Editor*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR));
    }

    static Orvel::Vector2 fraction(const Orvel::Vector2& screenPoint)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        return Orvel::Vector2(screenPoint.x / size.x, screenPoint.y / size.y);
    }
    static Orvel::Vector2 onScreen(const Orvel::Vector2& world)
    {
        return fraction(editor()->worldToScreen(world));
    }

    // A finger down and up again at a world point, a frame between.
    static void tapWorld(const Orvel::Vector2& world)
    {
        Orvel::ScreenManager::touchDown(1, onScreen(world));
        frame();
        Orvel::ScreenManager::touchUp(1, onScreen(world));
        frame();
        frame();
    }

    // One finger from one world point to another in even steps, a frame after each.
    static void dragWorld(const Orvel::Vector2& from, const Orvel::Vector2& to, int steps = 8)
    {
        Orvel::Vector2 at = onScreen(from);
        Orvel::ScreenManager::touchDown(1, at);
        frame();
        for (int i = 1; i <= steps; ++i)
        {
            const Orvel::Vector2 next = onScreen(from + (to - from) * (float(i) / float(steps)));
            Orvel::ScreenManager::touchMoved(1, next, at);
            at = next;
            frame();
        }
        Orvel::ScreenManager::touchUp(1, at);
        frame();
    }

    // A second finger held `radius` points right of the first and turned about it by `degrees`
    // (counter-clockwise as the player sees it) in `steps` moves, a frame after each.
    static void turnAbout(const Orvel::Vector2& world, float degrees, int steps, float radius = 60.0f)
    {
        const Orvel::Vector2 centre = editor()->worldToScreen(world);
        auto second = [&](float turned)
        {
            const float radians = turned * 0.017453292f;
            return fraction(centre + Orvel::Vector2(radius * std::cos(radians), -radius * std::sin(radians)));
        };
        Orvel::ScreenManager::touchDown(1, fraction(centre));
        frame();
        Orvel::Vector2 at = second(0.0f);
        Orvel::ScreenManager::touchDown(2, at);
        frame();
        for (int i = 1; i <= steps; ++i)
        {
            const Orvel::Vector2 next = second(degrees * float(i) / float(steps));
            Orvel::ScreenManager::touchMoved(2, next, at);
            at = next;
            frame();
        }
        Orvel::ScreenManager::touchUp(2, at);
        Orvel::ScreenManager::touchUp(1, fraction(centre));
        frame();
    }

    // Presses a toolbar or top-bar button with a finger, first paging the toolbar to its row.
    static void click(int widgetId)
    {
        Dadez::Screen_Editor* screen = editor();
        ASSERT_NE(screen, nullptr);
        const int page = widgetId >= 10 && widgetId < 40 ? widgetId / 10 : -1;
        for (int guard = 0; page >= 0 && screen->page() != page && guard < 4; ++guard)
        {
            const int pager = screen->page() < page ? Dadez::Screen_Editor::W_NextPage
                                                    : Dadez::Screen_Editor::W_PreviousPage;
            pressWidget(pager);
            frames(12); // the slide takes 0.15 s
        }
        ASSERT_TRUE(page < 0 || screen->page() == page) << "toolbar page of " << widgetId;
        pressWidget(widgetId);
    }

    static void pressWidget(int widgetId)
    {
        Orvel::Widget* widget = editor()->mWidgetMgr->getWidget(widgetId);
        ASSERT_NE(widget, nullptr) << widgetId;
        ASSERT_TRUE(widget->isVisible()) << widgetId;
        const Orvel::AABB box = widget->getAABB();
        const Orvel::Vector2 centre = fraction((box.mMin + box.mMax) * 0.5f);
        Orvel::ScreenManager::touchDown(3, centre);
        frame();
        Orvel::ScreenManager::touchUp(3, centre);
        frame();
    }

    static Dadez::InteractiveObject* object(const std::string& name) { return editor()->getObjectByName(name); }
    static Orvel::Vector2 position(const std::string& name) { return object(name)->getWorldPosition2D(); }
    static const Dadez::Screen_Editor::ObjectData& record(const std::string& name)
    {
        return *editor()->recordOf(object(name));
    }
    static void selectOnly(std::initializer_list<const char*> names)
    {
        editor()->selectObject(nullptr, true);
        for (const char* name : names)
            tapWorld(position(name));
    }

    TestSupport::UserDataPathsGuard mUserPaths;
};

} // namespace EditorTest
