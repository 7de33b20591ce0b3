// The level editor's side screens through the screen factory, with the real platform shell answering
// their listing and copy messages and scripted mouse input (the left button is the first finger, a
// second finger stands where the right button was pressed): the object palette's rows, skipped
// definitions, scrolling and taps; the object-definition editor's gestures, commands, path mode and
// writer; the level browser's folders and levels.
#include "EditorSupport.h"
#include "FactoryScreensSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ContentMount.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/FilesTestSupport.h"
#include "Objects/InteractiveObject.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Screens/Editor/Screen_EditorLevelSelect.h"
#include "Screens/Editor/Screen_EditorObjectEditor.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Widgets/Widget_IconList.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_Toggle.h"

namespace
{

using Dadez::Screen_EditorLevelSelect;
using Dadez::Screen_EditorObjectEditor;
using Dadez::Screen_EditorObjectSelect;
using Orvel::Vector2;

// Builds one Shape element with a Point per entry, in the given order. std::to_string writes six
// decimals, so (2, -2) becomes pos="2.000000 -2.000000". An empty list gives an empty Shape
// element.
std::string shapeXml(const std::vector<Vector2>& points)
{
    std::string xml = "<Shape>";
    for (const Vector2& point : points)
        xml += "<Point pos=\"" + std::to_string(point.x) + " " + std::to_string(point.y) + "\"/>";
    return xml + "</Shape>";
}

// The corners run from (-w, -h) through (w, -h) and (w, h) to (-w, h), with y pointing up. Tests
// that pick points by index rely on this order: in a box of half sizes 2 and 2, point 0 is (-2,
// -2) and point 1 is (2, -2).
std::string boxXml(float halfWidth, float halfHeight)
{
    return shapeXml({{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}});
}

using EditorTest::keepFrame;

// Holds what the tests below share: overlay files, directory listings and scripted fingers. The
// screen manager, game settings and text dictionary are static, so whatever a test changes there
// outlives the fixture object and has to be put back in TearDown.
class EditorSideScreensTest : public FactoryScreensTest::FactoryScreensFixture
{
protected:
    void SetUp() override
    {
        FactoryScreensFixture::SetUp();
        Dadez::DeveloperMode::setOn(true);
        addLevelEditorLoader();
        // The game's texts, as the loading screen reads them.
        mDictionary = Orvel::TextManager::mDictionary;
        // Loading changes the static dictionary, so the copy in mDictionary has to be taken before
        // this call for TearDown to have the earlier texts to restore.
        Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
    }

    // The level editor (513) as it stands, for a factory that does not build it yet; once the factory
    // does, its own is the one built.
    static void buildLevelEditor(void* parameters)
    {
        // The parameter arrives as an untyped pointer to the loader record. The null check matters
        // because the record may already hold a screen from another loader, and overwriting the
        // pointer would lose that screen.
        auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
        if (record->screenId == Dadez::SCREEN_EDITOR && record->screen == nullptr)
            record->screen = new Dadez::Screen_Editor();
    }
    static void addLevelEditorLoader()
    {
        Orvel::ScreenManager::addScreenLoader(Orvel::CreateCallbackPtr(&buildLevelEditor), 0x7fffffff);
    }

    // Undoes the static state before the base fixture shuts down. Index -1 means that no level is
    // current; a left-over index would make the level browser of a later test mark a button as
    // last opened.
    void TearDown() override
    {
        Dadez::GameSettings::currentLevelIndex = -1;
        Dadez::GameSettings::mLevelList.clear();
        Orvel::TextManager::mDictionary = mDictionary;
        FactoryScreensFixture::TearDown();
    }

    // decltype follows the declared type of the static dictionary, so the saved copy keeps
    // matching if that type changes.
    decltype(Orvel::TextManager::mDictionary) mDictionary;

    std::string overlay() const { return mDataHome.dataFolder() + "/editor"; }

    // An empty screen stack, as at the start of a test.
    void restartScreens()
    {
        // Layer count and loaders are set up again after the reset, so that the next open finds
        // them. Screen pointers from before this call must not be used afterwards; the callers
        // assign theirs anew from the next open.
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        mLoader.registerWithScreenManager();
        addLevelEditorLoader();
    }

    // A file of the developer overlay, known to the file system at once.
    void writeOverlay(const std::string& relative, const std::string& contents)
    {
        // The file is written first and announced second, so that it exists with its full contents
        // when the file system learns of it.
        FilesTest::writeFile(overlay() + "/" + relative, contents);
        Dadez::addFileToEditorOverlay(overlay() + "/" + relative);
    }

    // The shapes text goes inside the Shapes element, and rest follows it as sibling elements such
    // as Sprites or DefaultProperties. An empty shapes text still gives a well-formed definition,
    // only one without a shape; malformed XML has to go through writeOverlay instead.
    void writeDefinition(const std::string& name, const std::string& shapes, const std::string& rest = "")
    {
        writeOverlay("Dadez/Objects/" + name,
                     "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes>" + shapes + "</Shapes>" + rest
                         + "</InteractiveObject>\n");
    }

    // The level editor (as it stands) with a screen pushed over it.
    template <class Screen>
    Screen* openOverEditor(unsigned int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        // This is EXPECT and not ASSERT because ASSERT macros return without a value and so cannot
        // be used in a function that returns a pointer. A failure here is recorded and the opening
        // goes on, so callers check the returned screen themselves.
        EXPECT_NE(open<Orvel::GameScreen>(Dadez::SCREEN_EDITOR), nullptr);
        return open<Screen>(id, properties);
    }

    Screen_EditorObjectSelect* openPalette()
    {
        auto* palette = openOverEditor<Screen_EditorObjectSelect>(Dadez::SCREEN_EDITOR_OBJECT_SELECT);
        // The limit of 200 frames turns a palette that never finishes into a failed check instead
        // of a hang. The call in the body is qualified because the loop counter, also named frame,
        // hides the function. The null test comes first since the palette may not have opened.
        for (int frame = 0; palette != nullptr && palette->isBuilding() && frame < 200; ++frame)
            FrontendFixture::frame();
        return palette;
    }

    // Imitates the platform's reply: "count" holds the number of entries, and the keys "0" to
    // count - 1 hold the paths. The paths carry the "/Content" prefix, while the palette's
    // previews are keyed by the path without it.
    static void sendListing(const std::vector<std::string>& entries)
    {
        Orvel::PropertyList listing;
        listing.setValueForKey("count", static_cast<int>(entries.size()));
        for (size_t index = 0; index < entries.size(); ++index)
            listing.setValueForKey(std::to_string(index), entries[index]);
        send(Dadez::MID_NotifyDirectoryListing, listing);
    }

    // ---- the mouse (the window reports fingers as shares of its size; positions here are pixels) ----
    static Vector2 share(Vector2 pixels)
    {
        // In the 320 by 480 window that the tests calculate with, pixel (160, 240) becomes (0.5,
        // 0.5). The cast keeps the division in floating point.
        return Vector2(pixels.x / static_cast<float>(FrontendTest::kWidth),
                       pixels.y / static_cast<float>(FrontendTest::kHeight));
    }
    static void fingerDown(int finger, Vector2 at)
    {
        // Each finger helper runs a frame after its event, so a check that follows sees the state
        // after that frame's update. A test that needs the state straight after the touch has to
        // call the screen manager itself.
        Orvel::ScreenManager::touchDown(finger, share(at));
        frame();
    }
    static void fingerMove(int finger, Vector2 from, Vector2 to)
    {
        // touchMoved takes the new position before the old one, the reverse of this helper's
        // parameters.
        Orvel::ScreenManager::touchMoved(finger, share(to), share(from));
        frame();
    }
    static void fingerUp(int finger, Vector2 at)
    {
        Orvel::ScreenManager::touchUp(finger, share(at));
        frame();
    }
    static void click(Vector2 at)
    {
        // Press and release fall in two separate frames at the same position, so no movement is
        // reported between them.
        fingerDown(0, at);
        fingerUp(0, at);
    }
    // A left-button drag in equal steps, one a frame.
    static void drag(Vector2 from, Vector2 to, int steps)
    {
        fingerDown(0, from);
        Vector2 at = from;
        for (int step = 1; step <= steps; ++step)
        {
            // Each position is calculated from the start and not from the previous step, so
            // rounding does not add up and the last step lands on the target. From x = 100 to 140
            // in 4 steps, the finger visits 110, 120, 130 and 140.
            const Vector2 next = from + (to - from) * (static_cast<float>(step) / static_cast<float>(steps));
            fingerMove(0, at, next);
            at = next;
        }
        fingerUp(0, at);
    }
};

// ---------------------------------------------------------------- the object palette

TEST_F(EditorSideScreensTest, ThePaletteBuildsOnePreviewPerDefinitionInRowsWithoutOverlaps)
{
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_FALSE(palette->isBuilding());
    // Every definition of the installed tree.
    std::set<std::string> expected;
    // The previews are keyed by game path, so the file names on disk are given the same prefix
    // before the comparison. The sets must be equal, which holds only while no installed
    // definition is one that the palette skips.
    for (const auto& entry : std::filesystem::directory_iterator(content() + "/Dadez/Objects"))
        if (entry.path().extension() == ".hs")
            expected.insert("/Dadez/Objects/" + entry.path().filename().string());
    std::set<std::string> built;
    for (const auto& [path, preview] : palette->previews())
        built.insert(path);
    EXPECT_EQ(built, expected);

    const Vector2 c = palette->viewCentre();
    const Vector2 s = palette->viewSize();
    EXPECT_FLOAT_EQ(s.x, 64.0f);
    // The height follows from the 320 by 480 window: its ratio is 2/3, and 64 / (2/3) = 96 units.
    EXPECT_FLOAT_EQ(s.y, 64.0f / (320.0f / 480.0f));
    std::vector<Orvel::AABB> boxes;
    // With the view centred on the origin these limits are x = -32 + 4 = -28 and y = 48 - 4 = 44.
    // The right edge is not checked, because a preview wider than the row may overhang it.
    for (const auto& [path, preview] : palette->previews())
    {
        const Orvel::AABB box = preview->getBounds();
        SCOPED_TRACE(path);
        ASSERT_TRUE(box.isValid());
        EXPECT_GE(box.mMin.x, c.x - s.x / 2.0f + 4.0f - 1e-3f) << "rows start 4 units in";
        EXPECT_LE(box.mMax.y, c.y + s.y / 2.0f - 4.0f + 1e-3f) << "below the first row's top";
        boxes.push_back(box);
    }
    // Compares each pair once. Two boxes count as apart when there is a gap along either axis, in
    // either order; 3.99 instead of 4 leaves room for float rounding.
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b)
        {
            const bool apart = boxes[a].mMax.x + 3.99f <= boxes[b].mMin.x || boxes[b].mMax.x + 3.99f <= boxes[a].mMin.x
                || boxes[a].mMax.y + 3.99f <= boxes[b].mMin.y || boxes[b].mMax.y + 3.99f <= boxes[a].mMin.y;
            EXPECT_TRUE(apart) << "previews " << a << " and " << b << " are 4 units apart";
        }
    // The view is drawn: the dark backdrop and the previews on it.
    redraw();
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    keepFrame(frame, "editor_palette");
    // Samples every fourth pixel in both directions from y = 60 down, 80 columns by 105 rows or
    // 8400 samples, and counts those whose red or green is above 60. More than 200 of them must be
    // lit.
    int lit = 0;
    for (int y = 60; y < 480; y += 4)
        for (int x = 0; x < 320; x += 4)
            if (frame.pixel(x, y).r > 60 || frame.pixel(x, y).g > 60)
                ++lit;
    EXPECT_GT(lit, 200) << "previews drawn over the backdrop";
}

TEST_F(EditorSideScreensTest, ThePaletteWrapsWidePreviewsAndSkipsBadDefinitionsWithALogLine)
{
    // The half sizes give previews of 70 x 2, 10 x 10 and 4 x 16 units, the sizes behind the
    // coordinates in the table further down.
    writeDefinition("t_wide.hs", boxXml(35.0f, 1.0f));
    writeDefinition("t_box.hs", boxXml(5.0f, 5.0f));
    writeDefinition("t_tall.hs", boxXml(2.0f, 8.0f));
    writeDefinition("t_ignored.hs", boxXml(1.0f, 1.0f),
                    "<DefaultProperties><Property name=\"IgnoreInEditorObjectSelect\" value=\"1\"/></DefaultProperties>");
    writeDefinition("t_noshape.hs", "");
    // Written without writeDefinition, which would close the elements and make the file readable.
    writeOverlay("Dadez/Objects/t_broken.hs", "<InteractiveObject><Shapes><Shape>");
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->previews().count("/Dadez/Objects/t_ignored.hs"), 0u);
    EXPECT_EQ(palette->previews().count("/Dadez/Objects/t_noshape.hs"), 0u);
    EXPECT_EQ(palette->previews().count("/Dadez/Objects/t_broken.hs"), 0u);
    ASSERT_EQ(palette->previews().count("/Dadez/Objects/t_box.hs"), 1u) << "the overlay's definitions are listed";

    // A listing of our own, in this order, starts the rows again from the top of the view
    // (view 64 x 96 about the origin: rows from x = -28, the first row's top at 44).
    testing::internal::CaptureStderr();
    // The capture begins after the palette's first build, so the log holds only what this listing
    // caused. The skipped entries stand between the good ones, which shows that a skipped
    // definition takes up no place in a row.
    sendListing({"/Content/Dadez/Objects/t_wide.hs", "/Content/Dadez/Objects/t_ignored.hs",
                 "/Content/Dadez/Objects/t_broken.hs", "/Content/Dadez/Objects/t_box.hs",
                 "/Content/Dadez/Objects/t_noshape.hs", "/Content/Dadez/Objects/t_missing.hs",
                 "/Content/Dadez/Objects/t_tall.hs"});
    for (int frame = 0; palette->isBuilding() && frame < 50; ++frame)
        FrontendFixture::frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("invalid AABB!"), std::string::npos) << log;
    EXPECT_NE(log.find("t_broken.hs could not be read; skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("t_missing.hs could not be read; skipped"), std::string::npos) << log;
    EXPECT_EQ(log.find("t_ignored.hs could not"), std::string::npos) << "skipped silently";
    EXPECT_EQ(log.find("(/Dadez/Objects/t_ignored.hs)"), std::string::npos) << "skipped silently";

    // The positions follow from the sizes. From a row's bottom to the top of the next row's
    // preview there are 8 units: 44 to 36 for the wide box, then 34 to 26 for the square one. The
    // tall box begins at -18 + 4 = -14, and its height of 16 takes it from 26 down to 10.
    const struct
    {
        const char* path;
        Vector2 min;
        Vector2 max;
    } placed[] = {
        // Wider than the free 56 units: wraps at once, leaving the first row empty, and overhangs.
        {"/Dadez/Objects/t_wide.hs", {-28.0f, 34.0f}, {42.0f, 36.0f}},
        // Wraps: the row's top is 4 below the last bottom; sits 14 + 4 below it.
        {"/Dadez/Objects/t_box.hs", {-28.0f, 16.0f}, {-18.0f, 26.0f}},
        // Same row, 4 to the right, taller: the row's bottom moves down for it.
        {"/Dadez/Objects/t_tall.hs", {-14.0f, 10.0f}, {-10.0f, 26.0f}},
    };
    for (const auto& p : placed)
    {
        SCOPED_TRACE(p.path);
        // at() throws when the path is missing, so a definition that was wrongly skipped fails the
        // test here and is not compared as an empty box.
        const Orvel::AABB box = palette->previews().at(p.path)->getBounds();
        EXPECT_NEAR(box.mMin.x, p.min.x, 1e-3f);
        EXPECT_NEAR(box.mMin.y, p.min.y, 1e-3f);
        EXPECT_NEAR(box.mMax.x, p.max.x, 1e-3f);
        EXPECT_NEAR(box.mMax.y, p.max.y, 1e-3f);
    }

    // A reply missing an entry is logged and changes nothing.
    const size_t before = palette->previews().size();
    // The count promises three entries but only "0" is present, so entry 1 is the first one
    // missing. The empty list sent after it lacks even the count and takes the other error path.
    Orvel::PropertyList broken;
    broken.setValueForKey("count", 3);
    broken.setValueForKey("0", std::string("/Content/Dadez/Objects/t_box.hs"));
    testing::internal::CaptureStderr();
    send(Dadez::MID_NotifyDirectoryListing, broken);
    send(Dadez::MID_NotifyDirectoryListing, Orvel::PropertyList());
    // A few frames pass before the sizes are compared, so that a build wrongly started by either
    // reply would have time to add previews.
    frames(3);
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("without its entry 1 of 3"), std::string::npos) << missing;
    EXPECT_NE(missing.find("without a valid \"count\""), std::string::npos) << missing;
    EXPECT_EQ(palette->previews().size(), before);
}

TEST_F(EditorSideScreensTest, APaletteDragScrollsWithADecayingVelocityAndATouchStopsIt)
{
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    const float viewHeight = palette->viewSize().y;
    // The finger moves 48 pixels down in one frame: the content follows, the view centre moves up.
    fingerDown(0, {160.0f, 200.0f});
    fingerMove(0, {160.0f, 200.0f}, {160.0f, 248.0f});
    // 48 of 480 pixels are a tenth of the view height, 96 / 10 = 9.6 units. fingerMove runs one
    // frame after the event, so the speed read back is 9.6 * 0.95 = 9.12.
    const float speed = 48.0f / 480.0f * viewHeight;
    EXPECT_NEAR(palette->scrollVelocity().y, speed * 0.95f, 1e-4f) << "set by the drag, then one frame of decay";
    fingerUp(0, {160.0f, 248.0f});
    float centre = palette->viewCentre().y;
    for (int i = 0; i < 5; ++i)
    {
        // The speed is read before the frame, because a frame moves the view by the undecayed
        // value and reduces it only afterwards. Reading it later would compare the movement with a
        // number 5 percent too small.
        const float velocity = palette->scrollVelocity().y;
        frame();
        EXPECT_NEAR(palette->viewCentre().y, centre + velocity, 1e-4f);
        EXPECT_NEAR(palette->scrollVelocity().y, velocity * 0.95f, 1e-5f) << "decays by 5 percent a frame";
        centre = palette->viewCentre().y;
    }
    EXPECT_GT(centre, 0.0f) << "moved up";
    EXPECT_EQ(palette->scrollVelocity().x, 0.0f);
    // A touch stops it at once.
    Orvel::ScreenManager::touchDown(0, share({160.0f, 300.0f}));
    EXPECT_EQ(palette->scrollVelocity().y, 0.0f);
    Orvel::ScreenManager::touchUp(0, share({160.0f, 300.0f}));
    frame();
}

TEST_F(EditorSideScreensTest, APaletteTapPicksTheSmallerPathOnOverlapAndClosesUnlessTheEditorSaysNot)
{
    writeDefinition("B_box.hs", boxXml(3.0f, 3.0f));
    writeDefinition("A_box.hs", boxXml(3.0f, 3.0f));
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    // Both laid at the first place of the view, over each other and over the first listed preview.
    sendListing({"/Content/Dadez/Objects/B_box.hs"});
    frames(3);
    sendListing({"/Content/Dadez/Objects/A_box.hs"});
    frames(3);
    const Orvel::AABB a = palette->previews().at("/Dadez/Objects/A_box.hs")->getBounds();
    const Orvel::AABB b = palette->previews().at("/Dadez/Objects/B_box.hs")->getBounds();
    ASSERT_TRUE(a.intersects(b));
    const Vector2 centre = a.getCenter();
    // Turns a world position into a pixel for a view of 64 by 96 units centred on the origin.
    // World x = -25 becomes 7 / 64 * 320 = 35, and since world y points up, y = 48 is pixel row 0.
    // This holds only while the palette has not been scrolled.
    const Vector2 screenPoint((centre.x + 32.0f) / 64.0f * 320.0f, (48.0f - centre.y) / 96.0f * 480.0f);
    EXPECT_EQ(palette->definitionAt(palette->worldPoint(screenPoint)), "/Dadez/Objects/A_box.hs");

    // A tap on empty view does nothing.
    click({300.0f, 470.0f});
    EXPECT_EQ(palette->definitionAt(palette->worldPoint({300.0f, 470.0f})), "");
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_SELECT), nullptr);
    // Kept open when the editor goes on to a path.
    palette->setCloseAfterChoice(false);
    click(screenPoint);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_SELECT), nullptr);
    // Otherwise the choice goes to the editor below and the palette closes.
    palette->setCloseAfterChoice(true);
    click(screenPoint);
    // click has already run two frames; one more gives the screen manager time to take the palette
    // off the stack before the lookups.
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_SELECT), nullptr);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR), nullptr);
}

TEST_F(EditorSideScreensTest, WithoutALevelEditorBelowAPaletteTapIsLoggedAndBackCloses)
{
    // Opened with open and not openOverEditor, so the palette is the only screen on the stack and
    // a tapped definition has no level editor to go to.
    auto* palette = open<Screen_EditorObjectSelect>(Dadez::SCREEN_EDITOR_OBJECT_SELECT);
    ASSERT_NE(palette, nullptr);
    frames(30);
    ASSERT_FALSE(palette->previews().empty());
    // The first preview in the palette's order will do for the tap. Its centre is turned into a
    // pixel below in the same way as in the overlap test, again for an unscrolled view.
    const Orvel::AABB box = palette->previews().begin()->second->getBounds();
    const Vector2 centre = box.getCenter();
    testing::internal::CaptureStderr();
    click({(centre.x + 32.0f) / 64.0f * 320.0f, (48.0f - centre.y) / 96.0f * 480.0f});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no level editor below"), std::string::npos);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_SELECT), nullptr);
    // Both presses come before the next frame, so the second one reaches a palette that is already
    // closing and must have no further effect.
    palette->backKeyPressed();
    palette->backKeyPressed();
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_SELECT), nullptr);
    EXPECT_TRUE(Orvel::ScreenManager::mScreenStack.empty()) << "popped once";
}

// ---------------------------------------------------------------- the object-definition editor

class ObjectEditorTest : public EditorSideScreensTest
{
protected:
    // Opens the definition over the level editor, passing its game path as the "Object" property,
    // and runs two frames before the test looks at it. The result may be null and is checked by
    // the callers.
    Screen_EditorObjectEditor* openDefinition(const std::string& name)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("Object", "/Dadez/Objects/" + name);
        auto* editor = openOverEditor<Screen_EditorObjectEditor>(Dadez::SCREEN_EDITOR_OBJECT_EDITOR, properties);
        frames(2);
        return editor;
    }

    // Takes a point from the object's own coordinates through the world to pixels, using the
    // current camera. The result is out of date once the point moves or the camera pans or zooms,
    // so tests ask again before each click. The index must be that of an existing point.
    static Vector2 screenOf(const Screen_EditorObjectEditor& editor, int point)
    {
        return editor.worldToScreen(editor.worldOf(editor.points()[static_cast<size_t>(point)]));
    }

    // An id without a widget counts as disabled, so looking up a button that was not built does
    // not crash the test.
    static bool enabled(Screen_EditorObjectEditor& editor, int id)
    {
        Orvel::Widget* widget = editor.mWidgetMgr->getWidget(id);
        return widget != nullptr && widget->isEnabled();
    }

    // A 4 by 4 square about the origin, with one sprite and two properties. The properties stand
    // as b, then a, which is what lets the save test see that the writer puts them in key order.
    void writeSquare(const std::string& name)
    {
        writeDefinition(name, boxXml(2.0f, 2.0f),
                        "<Sprites><Sprite filename=\"/Dadez/Sprites/obj_fan.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"4 4\"/>"
                        "</Sprites><DefaultProperties><Property name=\"b\" value=\"2\"/><Property name=\"a\" value=\"x\"/>"
                        "</DefaultProperties>");
    }
};

TEST_F(ObjectEditorTest, ADefinitionOpensWithItsFirstShapeAndTheButtonsItAllows)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedShape(), 0);
    ASSERT_EQ(editor->points().size(), 4u);
    ASSERT_EQ(editor->spriteRecords().size(), 1u);
    // A sprite record keeps its attributes as name and value pairs in file order, so filename,
    // written first, is pair 0.
    EXPECT_EQ(editor->spriteRecords()[0][0], std::make_pair(std::string("filename"), std::string("/Dadez/Sprites/obj_fan.xml")));
    EXPECT_FLOAT_EQ(editor->cameraSize().x, 12.0f);
    EXPECT_FLOAT_EQ(editor->cameraSize().y, 18.0f);
    // With a single shape there is nothing to step to and the last shape may not be deleted; with
    // no point selected, inserting and deleting points have nothing to work on.
    for (int id : {Screen_EditorObjectEditor::W_DeleteShape, Screen_EditorObjectEditor::W_NextShape,
                   Screen_EditorObjectEditor::W_InsertPoint, Screen_EditorObjectEditor::W_DeletePoints})
        EXPECT_FALSE(enabled(*editor, id)) << id;
    redraw();
    keepFrame(TestSupport::FrameCapture::read(), "editor_object_editor");

    // No shapes: no selected shape, no points; adding one gives one to edit.
    writeDefinition("t_none.hs", "");
    restartScreens();
    editor = openDefinition("t_none.hs");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedShape(), -1);
    EXPECT_TRUE(editor->points().empty());
    press(*editor, Screen_EditorObjectEditor::W_InsertPoint);
    press(*editor, Screen_EditorObjectEditor::W_SelectAll);
    EXPECT_TRUE(editor->points().empty()) << "commands on no points do nothing";
    press(*editor, Screen_EditorObjectEditor::W_AddShape);
    EXPECT_EQ(editor->selectedShape(), 0);
    // The new shape is a triangle with its tip at the top, inside the same 2-unit range around the
    // origin as the square from writeSquare.
    EXPECT_EQ(editor->points(), (std::vector<Vector2>{{0.0f, 2.0f}, {2.0f, -2.0f}, {-2.0f, -2.0f}}));
}

TEST_F(ObjectEditorTest, TapsSelectNearPointsAndOneFingerPansOrMovesWithSnapping)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    // A click 60 pixels from every point changes nothing; one on a point selects it, again unselects.
    click(screenOf(*editor, 0) + Vector2(0.0f, 60.0f));
    EXPECT_TRUE(editor->selection().empty());
    // The offset of (5, 3) is just under 6 pixels from the point, so a near miss still selects it.
    click(screenOf(*editor, 0) + Vector2(5.0f, 3.0f));
    EXPECT_EQ(editor->selection(), std::set<int>{0});
    EXPECT_TRUE(enabled(*editor, Screen_EditorObjectEditor::W_InsertPoint));
    EXPECT_TRUE(enabled(*editor, Screen_EditorObjectEditor::W_DeletePoints));
    click(screenOf(*editor, 0));
    EXPECT_TRUE(editor->selection().empty());

    // Nothing selected: a drag pans, the content following the mouse.
    const Vector2 camera = editor->cameraPosition();
    drag({100.0f, 100.0f}, {140.0f, 100.0f}, 4);
    // 40 of 320 pixels are an eighth of the 12-unit width, so the camera moves 1.5 units to the
    // left and the content appears to move right with the mouse. Here the first step counts as
    // well.
    EXPECT_NEAR(editor->cameraPosition().x, camera.x - 40.0f / 320.0f * 12.0f, 1e-4f);
    EXPECT_NEAR(editor->cameraPosition().y, camera.y, 1e-4f);

    // A selected point moves with the mouse; the first drag step only starts the move.
    click(screenOf(*editor, 1));
    const Vector2 before = editor->points()[1];
    // The drag begins 20 pixels beside the point. The selection decides what moves, so the mouse
    // does not have to start on the point itself.
    const Vector2 from = screenOf(*editor, 1) + Vector2(20.0f, 0.0f);
    drag(from, from + Vector2(40.0f, -20.0f), 4);
    const Vector2 moved = editor->points()[1] - before;
    // Each of the four steps is (10, -5) pixels. The first one only starts the move, leaving (30,
    // -15): 30 / 320 * 12 = 1.125 units to the right and 15 / 480 * 18 = 0.5625 units up, as
    // screen y points down.
    EXPECT_NEAR(moved.x, 30.0f / 320.0f * 12.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 15.0f / 480.0f * 18.0f, 1e-3f);
    EXPECT_EQ(editor->gestureMode(), Screen_EditorObjectEditor::GM_None) << "the release ended the move";
    EXPECT_EQ(editor->editedObject()->getGlobalShapes()[0][1], editor->points()[1]) << "world shapes rebuilt";

    // With snap on, moved points land on the 0.1 grid.
    press(*editor, Screen_EditorObjectEditor::W_Snap);
    ASSERT_TRUE(editor->snapOn());
    // The start pixel is the one from before the first move, which still works because the point
    // is selected. The distance of (37, 11) pixels does not come to whole tenths of a unit, so
    // without snapping the checks below would fail.
    drag(from, from + Vector2(37.0f, 11.0f), 3);
    const Vector2 snapped = editor->points()[1];
    EXPECT_NEAR(snapped.x * 10.0f, std::round(snapped.x * 10.0f), 1e-3f);
    EXPECT_NEAR(snapped.y * 10.0f, std::round(snapped.y * 10.0f), 1e-3f);
}

TEST_F(ObjectEditorTest, TwoFingersZoomOrTurnAndScaleTheSelection)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    // Nothing selected: spreading the fingers zooms in.
    const float width = editor->cameraSize().x;
    // The distance between the fingers grows from 40 to 72 pixels. That gain of 32 is a tenth of
    // the window's width, so the camera narrows from 12 to 10.8 units and its height follows at
    // 16.2. The later steps work with this camera.
    fingerDown(0, {160.0f, 240.0f});
    fingerDown(1, {200.0f, 240.0f});
    fingerMove(1, {200.0f, 240.0f}, {232.0f, 240.0f});
    fingerUp(1, {232.0f, 240.0f});
    fingerUp(0, {160.0f, 240.0f});
    EXPECT_NEAR(editor->cameraSize().x, width - (32.0f / 320.0f) * width, 1e-3f);
    EXPECT_NEAR(editor->cameraSize().y, editor->cameraSize().x * 1.5f, 1e-3f);

    // Every point selected, snap on: a turn of the second finger about the first by 32 degrees, in
    // 8 steps, turns the square about its centre by the nearest multiple of 5 degrees (30).
    press(*editor, Screen_EditorObjectEditor::W_Snap);
    press(*editor, Screen_EditorObjectEditor::W_SelectAll);
    const std::vector<Vector2> start = editor->points();
    const Vector2 anchor(160.0f, 240.0f);
    fingerDown(0, anchor);
    Vector2 at = anchor + Vector2(80.0f, 0.0f);
    fingerDown(1, at);
    frame(); // the first two-finger report starts the turn
    for (int step = 1; step <= 8; ++step)
    {
        // Clockwise on screen (y down) is counter-clockwise in the world.
        const float angle = -4.0f * static_cast<float>(step) * 3.14159265f / 180.0f;
        // Every position is taken from the anchor with the full angle so far, so the finger stays
        // on a circle of 80 pixels. Each step is 4 degrees: rounding step by step would give 8
        // times 5, or 40 degrees, while rounding the whole 32 gives the expected 30.
        const Vector2 next = anchor + Vector2(80.0f * std::cos(angle), 80.0f * std::sin(angle));
        fingerMove(1, at, next);
        at = next;
    }
    const float turned = 30.0f * 3.14159265f / 180.0f;
    // The square is centred on the origin, so turning about its own centre is a plain rotation.
    // Point (-2, -2) turned by 30 degrees goes to about (-0.732, -2.732).
    for (size_t k = 0; k < start.size(); ++k)
    {
        const Vector2 expected(std::cos(turned) * start[k].x - std::sin(turned) * start[k].y,
                               std::sin(turned) * start[k].x + std::cos(turned) * start[k].y);
        EXPECT_NEAR(editor->points()[k].x, expected.x, 2e-3f) << k;
        EXPECT_NEAR(editor->points()[k].y, expected.y, 2e-3f) << k;
    }
    fingerUp(1, at);
    fingerUp(0, anchor);

    // The rotation lock: spreading the fingers scales the selection about the object's origin.
    press(*editor, Screen_EditorObjectEditor::W_RotationLock);
    // The second press of the snap button turns snapping off again, so the scaled coordinates are
    // not rounded.
    press(*editor, Screen_EditorObjectEditor::W_Snap);
    const std::vector<Vector2> unscaled = editor->points();
    fingerDown(0, anchor);
    fingerDown(1, anchor + Vector2(40.0f, 0.0f));
    frame();
    fingerMove(1, anchor + Vector2(40.0f, 0.0f), anchor + Vector2(72.0f, 0.0f));
    // The fingers spread by 32 pixels, which is 1.08 units with the camera at 10.8 wide. A tenth
    // of that is added to 1, giving a scale of 1.108.
    const float scale = 1.0f + 0.1f * editor->cameraSize().x * 32.0f / 320.0f;
    for (size_t k = 0; k < unscaled.size(); ++k)
        EXPECT_NEAR(editor->points()[k].x, unscaled[k].x * scale, 2e-3f) << k;
    fingerUp(1, anchor + Vector2(72.0f, 0.0f));
    fingerUp(0, anchor);
}

TEST_F(ObjectEditorTest, ShapeAndPointCommandsOnATable)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    using E = Screen_EditorObjectEditor;
    // Shapes: add, step, delete.
    press(*editor, E::W_AddShape);
    EXPECT_EQ(editor->editedObject()->mShapes.size(), 2u);
    EXPECT_EQ(editor->selectedShape(), 1);
    EXPECT_TRUE(enabled(*editor, E::W_DeleteShape));
    EXPECT_TRUE(enabled(*editor, E::W_NextShape));
    // Stepping on from the last shape wraps round to the first, from 1 to 0, which makes the
    // square the one that the delete below removes.
    press(*editor, E::W_NextShape);
    EXPECT_EQ(editor->selectedShape(), 0);
    EXPECT_EQ(editor->points().size(), 4u);
    press(*editor, E::W_DeleteShape);
    EXPECT_EQ(editor->editedObject()->mShapes.size(), 1u);
    EXPECT_EQ(editor->points().size(), 3u) << "the added triangle is left";
    EXPECT_FALSE(enabled(*editor, E::W_DeleteShape));

    // Points: select all refuses deleting; a single point inserts the midpoint after it.
    press(*editor, E::W_SelectAll);
    EXPECT_EQ(editor->selection().size(), 3u);
    EXPECT_FALSE(enabled(*editor, E::W_DeletePoints));
    // Inserting needs exactly one selected point as the place to insert after, so it is off while
    // all three are selected.
    EXPECT_FALSE(enabled(*editor, E::W_InsertPoint));
    press(*editor, E::W_DeletePoints);
    EXPECT_EQ(editor->points().size(), 3u) << "deleting every point is refused";
    // When everything is already selected, the same button clears the selection. The click below
    // needs that, because a click on a selected point would unselect it.
    press(*editor, E::W_SelectAll);
    EXPECT_TRUE(editor->selection().empty());
    // Point 2 is the last one, so its successor is point 0. The middle of (-2, -2) and (0, 2) is
    // (-1, 0), which is added at index 3 and becomes the selection.
    click(screenOf(*editor, 2));
    press(*editor, E::W_InsertPoint);
    EXPECT_EQ(editor->points(), (std::vector<Vector2>{{0.0f, 2.0f}, {2.0f, -2.0f}, {-2.0f, -2.0f}, {-1.0f, 0.0f}}));
    EXPECT_EQ(editor->selection(), std::set<int>{3});
    press(*editor, E::W_DeletePoints);
    EXPECT_EQ(editor->points().size(), 3u);
    EXPECT_TRUE(editor->selection().empty());
    // Down to one point, then an insert puts the next 5 right and 5 up.
    click(screenOf(*editor, 0));
    click(screenOf(*editor, 1));
    press(*editor, E::W_DeletePoints);
    ASSERT_EQ(editor->points(), (std::vector<Vector2>{{-2.0f, -2.0f}}));
    click(screenOf(*editor, 0));
    press(*editor, E::W_InsertPoint);
    // A lone point has no neighbour to take a middle with, so the new point is offset from it: (-2
    // + 5, -2 + 5) = (3, 3).
    EXPECT_EQ(editor->points(), (std::vector<Vector2>{{-2.0f, -2.0f}, {3.0f, 3.0f}}));
}

TEST_F(ObjectEditorTest, PathModeEditsAPathCurvesGrowByThreeAndEmptyPathsChangeNothing)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("PathMode", 1);
    properties.setValueForKey("PathIsCurve", 1);
    properties.setValueForKey("RecalculateCenter", 1);
    properties.setValueForKey("PositionOnlyPath", 1);
    properties.setValueForKey("ObjectName", std::string("missing"));
    properties.setValueForKey("CamPos", Vector2(0.0f, 0.0f));
    properties.setValueForKey("CamSize", Vector2(64.0f, 96.0f));
    // The path comes in as numbered keys from PathPoint0 on. These four give the points (0, 0),
    // (4, 0), (8, 0) and (12, 0).
    for (int i = 0; i < 4; ++i)
        properties.setValueForKey("PathPoint" + std::to_string(i), Vector2(static_cast<float>(4 * i), 0.0f));
    // The capture has to begin before the screen opens, since the missing object is reported while
    // it opens or in the two frames after.
    testing::internal::CaptureStderr();
    auto* editor = openOverEditor<Screen_EditorObjectEditor>(Dadez::SCREEN_EDITOR_OBJECT_EDITOR, properties);
    ASSERT_NE(editor, nullptr);
    frames(2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no object named missing"), std::string::npos);
    EXPECT_TRUE(editor->pathMode());
    EXPECT_TRUE(editor->curveOn());
    EXPECT_EQ(editor->cameraSize().x, 64.0f) << "the camera came with the properties";
    // Path mode edits a single run of points and hands it back on leaving, so the shape commands
    // and the save button are hidden.
    for (int id : {Screen_EditorObjectEditor::W_AddShape, Screen_EditorObjectEditor::W_DeleteShape,
                   Screen_EditorObjectEditor::W_NextShape, Screen_EditorObjectEditor::W_Save})
        EXPECT_FALSE(editor->mWidgetMgr->getWidget(id)->isVisible()) << id;
    // After the last point of a 4-point curve: three points, each 5 right and 2 up from the previous.
    click(screenOf(*editor, 3));
    ASSERT_EQ(editor->selection(), std::set<int>{3});
    // Adding three points at a time takes the curve from 4 to 7 points, which keeps the count one
    // more than a multiple of three. Starting from (12, 0), the new points are (17, 2), (22, 4)
    // and (27, 6), and the last one is selected.
    press(*editor, Screen_EditorObjectEditor::W_InsertPoint);
    EXPECT_EQ(editor->points(), (std::vector<Vector2>{{0, 0}, {4, 0}, {8, 0}, {12, 0}, {17, 2}, {22, 4}, {27, 6}}));
    EXPECT_EQ(editor->selection(), std::set<int>{6});
    // With snap on, path points snap to whole units.
    press(*editor, Screen_EditorObjectEditor::W_Snap);
    const Vector2 from = screenOf(*editor, 6);
    // Of the two steps only the second moves the point, by 6.5 pixels. At 64 units across 320
    // pixels that is 1.3 units, so x would be 28.3 without snapping.
    drag(from, from + Vector2(13.0f, 7.0f), 2);
    EXPECT_EQ(editor->points()[6].x, std::round(editor->points()[6].x));
    redraw();
    // Leaving hands the points on (no object here: nothing to recentre) and pops once.
    editor->backKeyPressed();
    editor->backKeyPressed();
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_EDITOR), nullptr);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR), nullptr);

    // An empty path: nothing to insert, select or recentre.
    Orvel::PropertyList empty;
    // No PathPoint keys are given, so the editor starts with an empty path. RecalculateCenter is
    // set all the same, so that leaving the editor has to cope with having no points to find a
    // centre from.
    empty.setValueForKey("PathMode", 1);
    empty.setValueForKey("RecalculateCenter", 1);
    editor = open<Screen_EditorObjectEditor>(Dadez::SCREEN_EDITOR_OBJECT_EDITOR, empty);
    ASSERT_NE(editor, nullptr);
    for (int id : {Screen_EditorObjectEditor::W_SelectAll, Screen_EditorObjectEditor::W_InsertPoint,
                   Screen_EditorObjectEditor::W_DeletePoints})
        press(*editor, id);
    drag({100.0f, 100.0f}, {120.0f, 100.0f}, 2);
    EXPECT_TRUE(editor->points().empty());
    editor->backKeyPressed();
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_OBJECT_EDITOR), nullptr);
}

TEST_F(ObjectEditorTest, ASavedDefinitionIsWhatTheGameThenLoads)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    click(screenOf(*editor, 0));
    const Vector2 from = screenOf(*editor, 0);
    drag(from, from + Vector2(30.0f, 0.0f), 3);
    const std::vector<Vector2> edited = editor->points();
    press(*editor, Screen_EditorObjectEditor::W_AddShape);
    press(*editor, Screen_EditorObjectEditor::W_Save);
    // Saving writes the definition into the data folder and copies it into the overlay; the two
    // files are compared as whole texts below.
    const std::string saved = FilesTest::readFile(mDataHome.dataFolder() + "/Dadez/Objects/t_square.hs");
    EXPECT_NE(saved.find("<InteractiveObject>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Sprite filename=\"/Dadez/Sprites/obj_fan.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"4 4\"/>"),
              std::string::npos)
        << saved;
    EXPECT_LT(saved.find("name=\"a\""), saved.find("name=\"b\"")) << "properties in key order";
    // This is the first point of the added triangle, (0, 2), so the second shape was written as
    // well, with six decimals for each coordinate.
    EXPECT_NE(saved.find("<Point pos=\"0.000000 2.000000\"/>"), std::string::npos) << saved;
    EXPECT_EQ(FilesTest::readFile(overlay() + "/Dadez/Objects/t_square.hs"), saved) << "copied into the overlay";

    // The game's next load of the definition reads the saved one.
    Dadez::InteractiveObject reloaded(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), true, false);
    // Loads by game path, as a running game would, and not from the path of the saved file.
    // Finding two shapes shows that the saved definition was read, because the one written at the
    // start has only one.
    reloaded.init("/Dadez/Objects/t_square.hs", Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
    ASSERT_EQ(reloaded.mShapes.size(), 2u);
    for (size_t k = 0; k < edited.size(); ++k)
    {
        // The file keeps six decimals, so the points read back may differ from the edited ones in
        // the last digits.
        EXPECT_NEAR(reloaded.mShapes[0][k].x, edited[k].x, 1e-5f);
        EXPECT_NEAR(reloaded.mShapes[0][k].y, edited[k].y, 1e-5f);
    }

    // A definition without shapes is still saved with "Shapes".
    writeDefinition("t_none.hs", "");
    restartScreens();
    editor = openDefinition("t_none.hs");
    ASSERT_NE(editor, nullptr);
    // Calls save directly instead of pressing the button, which makes the result available to the
    // test.
    ASSERT_TRUE(editor->save(editor->savePath()));
    const std::string none = FilesTest::readFile(editor->savePath());
    EXPECT_NE(none.find("<Shapes/>"), std::string::npos) << none;
    EXPECT_EQ(none.find("<Sprites"), std::string::npos) << none;
    // A coordinate longer than a small fixed buffer is written whole.
    editor->editedObject()->mShapes.push_back({Vector2(1e20f, -1e20f)});
    ASSERT_TRUE(editor->save(editor->savePath()));
    EXPECT_NE(FilesTest::readFile(editor->savePath()).find("pos=\"100000002004087734272.000000 -100000002004087734272.000000\""),
              std::string::npos);
    // A file that cannot be written is reported and not copied.
    testing::internal::CaptureStderr();
    // On Linux no folder or file can be created under /proc, whatever rights the test runs with,
    // so the write fails reliably.
    EXPECT_FALSE(editor->save("/proc/not-here/t_none.hs"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be written"), std::string::npos);
}

TEST_F(ObjectEditorTest, ASaveThatFailsPartWayKeepsThePreviousDefinitionWhole)
{
    writeSquare("t_square.hs");
    Screen_EditorObjectEditor* editor = openDefinition("t_square.hs");
    ASSERT_NE(editor, nullptr);
    // The first save creates the file that the failing one must leave alone. Its contents and the
    // folder's list of names are recorded before anything goes wrong.
    ASSERT_TRUE(editor->save(editor->savePath()));
    const std::string previous = FilesTest::readFile(editor->savePath());
    const std::filesystem::path folder = std::filesystem::path(editor->savePath()).parent_path();
    const auto names = [&folder] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        return found;
    };
    const std::vector<std::string> before = names();

    // The disk takes only the first few bytes of the next save.
    editor->editedObject()->mShapes.push_back({Vector2(1.0f, 1.0f), Vector2(2.0f, 1.0f), Vector2(2.0f, 2.0f)});
    {
        // The inner block ends the limit before the file is read back. 16 bytes are fewer than any
        // definition needs, so the write breaks off after it has begun.
        FilesTest::FileSizeLimit limit(16);
        EXPECT_FALSE(editor->save(editor->savePath()));
    }
    EXPECT_EQ(FilesTest::readFile(editor->savePath()), previous);
    EXPECT_EQ(names(), before) << "no partial file beside it";
}

// ---------------------------------------------------------------- the level browser

TEST_F(EditorSideScreensTest, TheBrowserListsFoldersAndLevelsAndOpensOne)
{
    // The browser works from file names here, so the contents need not be real images. The two
    // inner folders, Levels and Mine, exist to be left out of the list one level down.
    writeOverlay("Dadez/Levels/Mine/one.png", "png");
    writeOverlay("Dadez/Levels/Mine/two.png", "png");
    writeOverlay("Dadez/Levels/Mine/Levels/x.png", "png");
    writeOverlay("Dadez/Levels/Mine/Mine/x.png", "png");
    auto* root = open<Screen_EditorLevelSelect>(Dadez::SCREEN_EDITOR_LEVEL_SELECT);
    ASSERT_NE(root, nullptr);
    frames(3);
    EXPECT_EQ(root->subfolders(), std::vector<std::string>{"Mine"});
    ASSERT_FALSE(Dadez::GameSettings::mLevelList.empty()) << "the installed levels";
    // Row buttons are numbered from 401, folders first and levels after them. The root has one
    // folder, so its first level is 402; inside Mine there is no folder and the first level is
    // 401.
    auto* folderButton = dynamic_cast<Orvel::Widget_PushButton*>(root->mWidgetMgr->getWidget(401));
    ASSERT_NE(folderButton, nullptr);
    EXPECT_EQ(folderButton->mText, "Mine");
    EXPECT_TRUE(folderButton->isVisible());
    auto* firstLevel = dynamic_cast<Orvel::Widget_PushButton*>(root->mWidgetMgr->getWidget(402));
    ASSERT_NE(firstLevel, nullptr);
    // The button shows the level's name without folder and extension, so both are put back to
    // compare it with the entry in the level list.
    EXPECT_EQ("/Dadez/Levels/" + firstLevel->mText + ".png", Dadez::GameSettings::mLevelList[0]);
    redraw();
    keepFrame(TestSupport::FrameCapture::read(), "editor_browser");
    // The view switch shows the icon grid of the level images and back.
    press(*root, Screen_EditorLevelSelect::W_ViewSwitch);
    EXPECT_FALSE(root->listShown());
    EXPECT_TRUE(root->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_Icons)->isVisible());
    EXPECT_FALSE(folderButton->isVisible());
    EXPECT_EQ(dynamic_cast<Orvel::Widget_IconList*>(root->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_Icons))
                  ->mIcons.size(),
              Dadez::GameSettings::mLevelList.size());
    press(*root, Screen_EditorLevelSelect::W_ViewSwitch);
    EXPECT_TRUE(root->listShown());
    // The folder button opens a browser one folder down, keeping the editor mode.
    press(*root, 401);
    // Looks at the queued push before any frame runs. The reference taken next points into the
    // queue, so its checks must be finished before frames() lets the screen manager work through
    // it.
    ASSERT_EQ(queuedPushes(Dadez::SCREEN_EDITOR_LEVEL_SELECT), 1);
    const Orvel::PropertyList& down = Orvel::ScreenManager::mPrepList.back().parameters;
    EXPECT_EQ(down.getValueForKey("Folder0")->asString(), "Mine");
    EXPECT_EQ(down.getValueForKey("FolderSize")->asInt(), 1);
    EXPECT_NE(down.getValueForKey("EditMode"), nullptr);
    frames(3);

    // Both browsers share one screen id, so the new one has to be looked up again; root is not
    // used from here on.
    auto* mine = dynamic_cast<Screen_EditorLevelSelect*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_LEVEL_SELECT));
    ASSERT_NE(mine, nullptr);
    frames(3);
    EXPECT_EQ(mine->listedFolder(), "/Content/Dadez/Levels/Mine");
    EXPECT_TRUE(mine->subfolders().empty()) << "neither \"Levels\" nor a folder on the path is listed";
    EXPECT_EQ(Dadez::GameSettings::mLevelList,
              (std::vector<std::string>{"/Dadez/Levels/Mine/one.png", "/Dadez/Levels/Mine/two.png"}));
    EXPECT_EQ(dynamic_cast<Orvel::Widget_Label*>(mine->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_PathLabel))
                  ->getText(),
              "Mine/");
    EXPECT_FALSE(dynamic_cast<Orvel::Widget_Toggle*>(mine->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_PlayToggle))->mOn);

    // A level opens in the level editor on the next frame.
    Orvel::ScreenManager::mPrepList.clear();
    press(*mine, 402);
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 1);
    // Calls the browser's update by hand instead of running a frame, so the push stays in the
    // queue where it can be inspected.
    mine->update(0.0f, true);
    ASSERT_EQ(queuedPushes(Dadez::SCREEN_EDITOR), 1);
    const Orvel::PropertyList& opened = Orvel::ScreenManager::mPrepList.back().parameters;
    EXPECT_EQ(opened.getValueForKey("Level")->asString(), "/Dadez/Levels/Mine/two.png");
    EXPECT_EQ(opened.getValueForKey("CameraSize")->asVector2(), Vector2(64.0f, 96.0f));
    EXPECT_EQ(opened.getValueForKey("Folder0")->asString(), "Mine");
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "NULL");
    // With the play toggle on it is played instead.
    Orvel::ScreenManager::mPrepList.clear();
    // Sets the toggle's state directly; the browser reads it when a level is chosen, so no press
    // on the toggle is needed.
    dynamic_cast<Orvel::Widget_Toggle*>(mine->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_PlayToggle))->mOn = true;
    press(*mine, 401);
    mine->update(0.0f, true);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_GAME_STORY), 1);

    // Back goes up one folder, once; at the root back goes to the main menu.
    Orvel::ScreenManager::mPrepList.clear();
    // The second press must not queue another push. With one folder on the path, going up leaves
    // none, hence FolderSize 0, and the current level is cleared to -1.
    mine->backKeyPressed();
    mine->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_EDITOR_LEVEL_SELECT), 1);
    EXPECT_EQ(Orvel::ScreenManager::mPrepList.back().parameters.getValueForKey("FolderSize")->asInt(), 0);
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, -1);
}

TEST_F(EditorSideScreensTest, TheBrowserIgnoresAReplyMissingKeysAndMarksTheLevelLastOpened)
{
    writeOverlay("Dadez/Levels/Mine/one.png", "png");
    writeOverlay("Dadez/Levels/Mine/two.png", "png");
    // Set before the browser opens, because the buttons get their colour when the list is built.
    // Index 1 is two.png, which is button 402 in a folder without subfolders.
    Dadez::GameSettings::currentLevelIndex = 1;
    Orvel::PropertyList properties;
    properties.setValueForKey("FolderSize", 1);
    properties.setValueForKey("Folder0", std::string("Mine"));
    auto* browser = open<Screen_EditorLevelSelect>(Dadez::SCREEN_EDITOR_LEVEL_SELECT, properties);
    ASSERT_NE(browser, nullptr);
    frames(3);
    auto* chosen = dynamic_cast<Orvel::Widget_PushButton*>(browser->mWidgetMgr->getWidget(402));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->mColor, Orvel::Color(255, 220, 85, 255));
    EXPECT_NE(dynamic_cast<Orvel::Widget_PushButton*>(browser->mWidgetMgr->getWidget(401))->mColor, chosen->mColor);

    Orvel::PropertyList broken;
    // Two entries are promised and one is given. The whole reply has to be dropped: three.png must
    // not replace the list or add to it, so two levels remain and no button 403 appears.
    broken.setValueForKey("count", 2);
    broken.setValueForKey("0", std::string("/Content/Dadez/Levels/Mine/three.png"));
    testing::internal::CaptureStderr();
    send(Dadez::MID_NotifyDirectoryListing, broken);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("level browser: directory listing without its entry 1 of 2"),
              std::string::npos);
    EXPECT_EQ(Dadez::GameSettings::mLevelList.size(), 2u);
    EXPECT_EQ(browser->mWidgetMgr->getWidget(403), nullptr);

    // At the root the back key leads to the main menu.
    restartScreens();
    auto* root = open<Screen_EditorLevelSelect>(Dadez::SCREEN_EDITOR_LEVEL_SELECT);
    ASSERT_NE(root, nullptr);
    Orvel::ScreenManager::mPrepList.clear();
    press(*root, Screen_EditorLevelSelect::W_Back);
    // Nothing lies above the root, so no further browser may be queued, yet some push must be
    // there to lead out of this screen.
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_EDITOR_LEVEL_SELECT), 0);
    EXPECT_FALSE(Orvel::ScreenManager::mPrepList.empty());
}

} // namespace
