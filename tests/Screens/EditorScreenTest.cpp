// The level editor (513) as a level maker meets it: opened through the factory on a level, fingers
// and the mouse on the level and the toolbar through the screen manager, headless frames.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EditorSupport.h"
#include "Flow/MessageID.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/Spout.h"
#include "Objects/WindGenerator.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/LevelSolution.h"
#include "World/GameState.h"

namespace EditorTest
{

namespace
{

using Editor = Dadez::Screen_Editor;

// Reads a file back from the overlay, where the editor writes its saves. Binary mode keeps the
// bytes as written, so two saves can be compared exactly. A file that cannot be opened gives an
// empty string, so callers that search the text also need a check that something was there.
std::string readOverlay(const std::string& contentPath)
{
    std::ifstream in(Dadez::EditorFiles::overlayPathFor(contentPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// getWorldAngleZ answers in radians while the cases below are written in degrees; the factor is
// 180 / pi, so 1.5708 becomes 90.
float degrees(float radians)
{
    return radians * 57.295776f;
}

} // namespace

// Each test starts with the workshop level written afresh and open in the editor, so one test's
// edits do not reach the next through the level it opens.
class EditorScreen : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        writeWorkshop();
        // The level has to be written before it is opened. A fatal failure here in SetUp keeps
        // GoogleTest from running the test body, which is why the tests use editor() without a
        // null check.
        ASSERT_NE(openEditor(kWorkshop), nullptr);
        ASSERT_TRUE(editor()->isReady());
    }
};

// Checks what opening does to each kind of link: a drain's generator becomes a pointer held by the
// spout object, a switch's target becomes a name in its record. In both cases the raw key leaves
// the record's properties, so the link is held in one place.
TEST_F(EditorScreen, OpensTheLevelWithARecordPerObjectAndItsLinks)
{
    const Editor& screen = *editor();
    EXPECT_EQ(screen.objects().size(), screen.world()->mObjects.size() - 0u);
    // The spout's converter link lives in the objects; its key left the record.
    EXPECT_FALSE(record("drain").properties.keyExists("ConnectedGenerator0"));
    // A failed cast gives null, so this also proves that the drain was built as a Spout and not as
    // some plainer object.
    auto* drain = dynamic_cast<Dadez::Spout*>(object("drain"));
    ASSERT_NE(drain, nullptr);
    EXPECT_TRUE(drain->hasGenerator(dynamic_cast<Dadez::Generator*>(object("converter"))));
    // The switch's target became a record connection.
    EXPECT_EQ(record("lever").connectedObjects, std::set<std::string>{"door"});
    EXPECT_FALSE(record("lever").properties.keyExists("ConnectedObject0"));
    // The level's objects' own definitions answered with their defaults.
    EXPECT_TRUE(record("door").defaultProperties.keyExists("DoorFrameIndex"));
    // The vacuum's attraction field is kept, ghosted.
    int ghosts = 0;
    for (const auto& r : screen.objects())
        ghosts += r.visible ? 0 : 1;
    EXPECT_EQ(ghosts, 1);
}

// The number in a new name follows the count of all objects, not of its own kind: with N records
// at the start the four cases give Spout N+1, Door N+2, Seedling N+3 and Object N+4. The base
// comes from the definition's type and not from its file name, as star.hs shows.
TEST_F(EditorScreen, ANewObjectTakesTheNextFreeNameOfItsKindAndIsSelected)
{
    Editor& screen = *editor();
    const size_t before = screen.objects().size();
    const struct
    {
        const char* definition;
        const char* base;
    } cases[] = {
        {"/Dadez/Objects/spout.hs", "Spout"},
        {"/Dadez/Objects/door.hs", "Door"},
        {"/Dadez/Objects/star.hs", "Seedling"},
        {"/Dadez/Objects/path_locking_mid.hs", "Object"}, // no "Type": a plain object
    };
    size_t number = before + 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.definition);
        screen.addObject(c.definition);
        const Editor::ObjectData& made = screen.objects().back();
        EXPECT_EQ(screen.nameOf(made.object), c.base + std::to_string(number));
        EXPECT_EQ(made.properties["Filename"].asString(), c.definition);
        // The new object replaces the selection instead of joining it: the size stays 1 although
        // the previous case left its own object selected.
        ASSERT_EQ(screen.selection().size(), 1u);
        EXPECT_EQ(screen.selection().begin()->first, made.object);
        EXPECT_NEAR(made.object->getWorldPosition2D().x, screen.cameraPosition().x, 1e-4);
        ++number;
    }
    // A name already taken is passed over.
    auto* taken = const_cast<Dadez::WorldObject*>(screen.objects().back().holder);
    taken->mName = "Spout" + std::to_string(number);
    screen.addObject("/Dadez/Objects/spout.hs");
    EXPECT_EQ(screen.nameOf(screen.objects().back().object), "Spout" + std::to_string(number + 1));
    // A definition that cannot be read makes nothing.
    const size_t count = screen.objects().size();
    screen.addObject("/Dadez/Objects/no_such_object.hs");
    EXPECT_EQ(screen.objects().size(), count);
}

// Taps go through the screen manager to the level, so these checks cover both the picking of an
// object and the rule that a second tap extends the selection.
TEST_F(EditorScreen, TappingSelectsTheTopmostObjectAndEmptySpaceClearsTheSelection)
{
    Editor& screen = *editor();
    tapWorld(position("door"));
    ASSERT_EQ(screen.selection().size(), 1u);
    EXPECT_EQ(screen.selection().begin()->first, object("door"));
    tapWorld(position("converter"));
    EXPECT_EQ(screen.selection().size(), 2u) << "taps add to the selection";
    tapWorld(Orvel::Vector2(0.0f, 10.5f));
    EXPECT_TRUE(screen.selection().empty());
    // A new spout placed over the door is drawn on top and takes the tap.
    screen.addObject("/Dadez/Objects/spout.hs");
    Dadez::InteractiveObject* made = screen.objects().back().object;
    // addObject leaves the new spout selected. Clearing that first makes the final check speak for
    // the tap alone.
    screen.selectObject(nullptr, true);
    made->setLocalPosition2D(position("door"));
    // Moving an object directly is followed by updateShapes before the tap, here and in the other
    // tests that place an object by hand and then tap it.
    made->updateShapes();
    tapWorld(position("door"));
    ASSERT_EQ(screen.selection().size(), 1u);
    EXPECT_EQ(screen.selection().begin()->first, made);
}

TEST_F(EditorScreen, DraggingMovesTheSelectionAndSnapsToHalfCells)
{
    const struct
    {
        bool snap;
        Orvel::Vector2 move;
        Orvel::Vector2 expected; // from the object's start
    } cases[] = {
        {false, {1.23f, -0.77f}, {1.23f, -0.77f}},
        {true, {1.23f, -0.77f}, {1.2f, -0.8f}},
        {true, {-2.05f, 3.13f}, {-2.0f, 3.2f}},
    };
    Editor& screen = *editor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.snap);
        // The button toggles and its state carries over from case to case, so it is clicked just
        // when the case wants the other state.
        if (screen.snapping() != c.snap)
            click(Editor::W_Snap);
        ASSERT_EQ(screen.snapping(), c.snap);
        screen.addObject("/Dadez/Objects/spout.hs"); // at the camera centre, selected
        Dadez::InteractiveObject* made = screen.objects().back().object;
        const Orvel::Vector2 start = made->getWorldPosition2D();
        dragWorld(start, start + c.move);
        EXPECT_NEAR(made->getWorldPosition2D().x, start.x + c.expected.x, 2e-3);
        EXPECT_NEAR(made->getWorldPosition2D().y, start.y + c.expected.y, 2e-3);
    }
    // Nothing selected: the drag pans the camera so the level follows the finger.
    screen.selectObject(nullptr, true);
    // From here the drag is spelled out by hand. Both screen points are worked out before the
    // finger goes down, because the camera moves during the drag and a level position converted
    // later would land elsewhere on the screen.
    const Orvel::Vector2 camera = screen.cameraPosition();
    // The finger moves over the screen by what 3 units of the level spanned when it went down.
    const Orvel::Vector2 from = onScreen(Orvel::Vector2(0.0f, 10.0f));
    const Orvel::Vector2 to = onScreen(Orvel::Vector2(3.0f, 10.0f));
    Orvel::ScreenManager::touchDown(1, from);
    frame();
    Orvel::Vector2 at = from;
    // Six equal moves with a frame after each one, so the pan is built up from several events.
    // Each move hands over the new place and the one before it, which is why at must follow next.
    for (int i = 1; i <= 6; ++i)
    {
        const Orvel::Vector2 next = from + (to - from) * (float(i) / 6.0f);
        Orvel::ScreenManager::touchMoved(1, next, at);
        at = next;
        frame();
    }
    Orvel::ScreenManager::touchUp(1, at);
    frame();
    // The camera goes the opposite way to the finger: 3 units to the right on the level takes 3
    // off the camera's x, and y stays.
    EXPECT_NEAR(screen.cameraPosition().x, camera.x - 3.0f, 2e-2);
    EXPECT_NEAR(screen.cameraPosition().y, camera.y, 2e-2);
}

// The snapped case turns 37 degrees in 10 steps of 3.7 and expects 35, the nearest multiple of
// five. Rounding each step by itself would give 5 every time and 50 in all, so the snap has to
// work on the turn gathered so far.
TEST_F(EditorScreen, TwoFingersTurnTheSelectionAndSnapTurnsByFiveDegrees)
{
    const struct
    {
        bool snap;
        float turn;
        int steps;
        float expected;
    } cases[] = {
        {false, 30.0f, 6, 30.0f},
        {true, 37.0f, 10, 35.0f},
        {false, -20.0f, 4, -20.0f},
        {false, 120.0f, 1, 90.0f}, // one event turns at most a quarter turn
    };
    Editor& screen = *editor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turn);
        if (screen.snapping() != c.snap)
            click(Editor::W_Snap);
        screen.addObject("/Dadez/Objects/door.hs");
        Dadez::InteractiveObject* made = screen.objects().back().object;
        turnAbout(made->getWorldPosition2D(), c.turn, c.steps);
        EXPECT_NEAR(degrees(made->getWorldAngleZ()), c.expected, 0.05);
    }
    // Several objects turn rigidly about their centre.
    if (screen.snapping())
        click(Editor::W_Snap);
    // The fingers turn about a point away from both objects, yet the objects must turn about their
    // own midpoint. Nine steps of 10 degrees keep each event well under the quarter turn limit.
    selectOnly({"converter", "door"});
    ASSERT_EQ(screen.selection().size(), 2u);
    const Orvel::Vector2 a = position("converter");
    const Orvel::Vector2 b = position("door");
    turnAbout(Orvel::Vector2(0.0f, -10.0f), 90.0f, 9);
    // A quarter turn takes an offset (x, y) from the centre to (-y, x), for instance (3, 1) to
    // (-1, 3). The two lines below apply this to the door's old offset, and the last check shows
    // that the door itself turned as well as travelled.
    const Orvel::Vector2 centre = (a + b) * 0.5f;
    EXPECT_NEAR(position("door").x, centre.x - (b - centre).y, 2e-2);
    EXPECT_NEAR(position("door").y, centre.y + (b - centre).x, 2e-2);
    EXPECT_NEAR(degrees(object("door")->getWorldAngleZ()), 90.0f, 0.05);
}

TEST_F(EditorScreen, PinchingAndTheWheelZoomWithTheScreensShape)
{
    Editor& screen = *editor();
    // Two fingers turn a selection, so nothing may be selected when the pinch further down is
    // meant for the camera.
    screen.selectObject(nullptr, true);
    const Orvel::Vector2 before = screen.cameraSize();
    Orvel::Message zoom(Orvel::kMessageCategoryGame, Dadez::MID_NotifyEditorZoom);
    zoom.setValueForKey("zoom", -0.25f);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(zoom);
    // The value is a relative change: -0.25 scales the camera's size by 1 - 0.25 = 0.75, and a
    // smaller size shows less of the level. No frame runs in between, so the message has to take
    // effect at once.
    EXPECT_NEAR(screen.cameraSize().x, before.x * 0.75f, 1e-3);
    EXPECT_NEAR(screen.cameraSize().x / screen.cameraSize().y, 320.0f / 480.0f, 1e-4);
    // A zoom message without its value changes nothing.
    Orvel::Message broken(Orvel::kMessageCategoryGame, Dadez::MID_NotifyEditorZoom);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(broken);
    EXPECT_NEAR(screen.cameraSize().x, before.x * 0.75f, 1e-3);
    // Nor does a visual-hints message without "persist".
    const bool hides = screen.hidesWhenCovered();
    Orvel::Message hints(Orvel::kMessageCategoryGame, Dadez::MID_NotifyVisualHintsClosed);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(hints);
    EXPECT_EQ(screen.hidesWhenCovered(), hides);
    // Spreading two fingers zooms in.
    const Orvel::Vector2 wide = screen.cameraSize();
    // The fingers go down 0.2 of the screen's width apart and end 0.4 apart. The exact zoom is
    // left open; the view must get narrower and keep its 320 to 480 shape.
    Orvel::ScreenManager::touchDown(1, Orvel::Vector2(0.4f, 0.5f));
    Orvel::ScreenManager::touchDown(2, Orvel::Vector2(0.6f, 0.5f));
    frame();
    Orvel::ScreenManager::touchMoved(2, Orvel::Vector2(0.8f, 0.5f), Orvel::Vector2(0.6f, 0.5f));
    frame();
    Orvel::ScreenManager::touchUp(1, Orvel::Vector2(0.4f, 0.5f));
    Orvel::ScreenManager::touchUp(2, Orvel::Vector2(0.8f, 0.5f));
    frame();
    EXPECT_LT(screen.cameraSize().x, wide.x);
    EXPECT_NEAR(screen.cameraSize().x / screen.cameraSize().y, 320.0f / 480.0f, 1e-4);
}

// With n linked spouts each one's probability is 1/n, worked out again whenever a link is made,
// undone or lost by removal: 1, then 0.5 each, then 1 for the one that stays.
TEST_F(EditorScreen, LinkingADrainSharesItsParticlesAmongItsSpouts)
{
    Editor& screen = *editor();
    screen.addObject("/Dadez/Objects/spout.hs");
    const std::string second = screen.nameOf(screen.objects().back().object);
    Dadez::InteractiveObject* made = screen.objects().back().object;
    made->setLocalPosition2D(Orvel::Vector2(-1.0f, 10.0f));
    made->updateShapes();
    // Builds a new map from the drain's record on each call, so a check sees the state after the
    // latest command. Being keyed by name, the comparison does not depend on the order of the
    // connections, and 1.0 and 0.5 are exact as floats.
    auto probabilities = [&]
    {
        std::map<std::string, float> shares;
        for (const auto& connection : record("drain").spoutConnections)
            shares[connection.spoutName] = connection.probability;
        return shares;
    };
    selectOnly({"drain", "pourer"});
    click(Editor::W_Link);
    EXPECT_EQ(probabilities(), (std::map<std::string, float>{{"pourer", 1.0f}}));
    selectOnly({"drain"});
    // The tap adds the second spout to the selected drain, giving the pair that the link button
    // needs.
    tapWorld(made->getWorldPosition2D());
    click(Editor::W_Link);
    EXPECT_EQ(probabilities(), (std::map<std::string, float>{{"pourer", 0.5f}, {second, 0.5f}}));
    // Linking the same pair again unlinks it.
    selectOnly({"drain", "pourer"});
    click(Editor::W_Link);
    EXPECT_EQ(probabilities(), (std::map<std::string, float>{{second, 1.0f}}));
    // Links the first spout again, so that the removal below starts from two spouts at one half
    // each.
    selectOnly({"drain", "pourer"});
    click(Editor::W_Link);
    // Removing one linked spout leaves the other with every particle.
    selectOnly({});
    tapWorld(made->getWorldPosition2D());
    click(Editor::W_Remove);
    EXPECT_EQ(probabilities(), (std::map<std::string, float>{{"pourer", 1.0f}}));
    EXPECT_EQ(screen.getObjectByName(second), nullptr);
    // The link button is offered only for pairs that link.
    selectOnly({"pourer", "converter"});
    // A spout and a generator make no pair for this button, though the drain holds a generator
    // link of another kind. A door and a generator do, which matches the converter's list of
    // doors.
    EXPECT_FALSE(screen.mWidgetMgr->getWidget(Editor::W_Link)->isEnabled());
    selectOnly({"door", "converter"});
    EXPECT_TRUE(screen.mWidgetMgr->getWidget(Editor::W_Link)->isEnabled());
}

// The posts stand 10 units apart and the pieces lie 2 apart, so four fit between them at 2, 4, 6
// and 8, and the far post closes the row at 10.
TEST_F(EditorScreen, ATrackLaysItsPiecesBetweenTwoEnds)
{
    Editor& screen = *editor();
    const Orvel::Vector2 start = position("postA");
    const Orvel::Vector2 end = position("postB");
    ASSERT_NEAR((end - start).length(), 10.0f, 1e-4);
    const size_t before = screen.objects().size();
    selectOnly({"postA", "postB"});
    click(Editor::W_Track);
    // The batch is carried on by the screen's frames, so the count is checked after they have run.
    frames(2);
    EXPECT_EQ(screen.batchMode(), 0) << "the batch has ended";
    ASSERT_EQ(screen.objects().size(), before + 4);
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        // Pieces are appended to the object list in order from postA towards postB, so the one at
        // before + k belongs k + 1 spacings from the start.
        const Dadez::InteractiveObject* piece = screen.objects()[before + k].object;
        EXPECT_NEAR(piece->getWorldPosition2D().x, start.x + 2.0f * float(k + 1), 1e-3);
        EXPECT_NEAR(piece->getWorldPosition2D().y, start.y, 1e-3);
        EXPECT_NEAR(piece->getWorldAngleZ(), 0.0f, 1e-5);
    }
    EXPECT_NEAR(position("postB").x, start.x + 10.0f, 1e-3);
    EXPECT_NEAR(position("postA").x, start.x, 1e-6);
    // Taps work again once the batch is over.
    tapWorld(Orvel::Vector2(0.0f, 10.5f));
    EXPECT_TRUE(screen.selection().empty());
}

// A removed object is referred to from three places: the converter's door list, the fan's vacuum
// pointer and the lever's record of names. Each must be cleared, or drawing and saving would
// follow a link to something that is gone.
TEST_F(EditorScreen, RemovingALinkedObjectLeavesNoLinkToItInDrawingOrSaving)
{
    Editor& screen = *editor();
    // Both pointers are taken before the removal and stay usable after it, as neither the
    // converter nor the fan is removed.
    auto* converter = dynamic_cast<Dadez::Generator*>(object("converter"));
    auto* fan = dynamic_cast<Dadez::WindGenerator*>(object("fan"));
    ASSERT_NE(converter, nullptr);
    ASSERT_NE(fan, nullptr);
    ASSERT_EQ(converter->mDoors.size(), 1u);
    ASSERT_NE(fan->mConnectedVacuum, nullptr);
    // Select the door, the vacuum and the converter's drain partner so every link kind draws.
    selectOnly({"door", "vacuum"});
    click(Editor::W_Remove);
    EXPECT_TRUE(converter->mDoors.empty());
    EXPECT_EQ(fan->mConnectedVacuum, nullptr);
    EXPECT_TRUE(record("lever").connectedObjects.empty());
    // Selects the partners that remain, so the redraw goes through their link lines now that the
    // other ends are gone.
    selectOnly({"fan", "converter", "lever", "drain"});
    redraw();
    bool written = false;
    screen.saveLevel(screen.savedLevelFilePath(), written);
    const std::string saved = readOverlay(screen.savedLevelFilePath());
    // The quotes make the search match a whole value: a path ending in door.hs does not count as
    // the name door. The search for the converter guards the two before it, which would also pass
    // on an empty file.
    EXPECT_EQ(saved.find("\"door\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"vacuum\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"converter\""), std::string::npos) << saved;
}

TEST_F(EditorScreen, EmptySelectionCommandsDoNothing)
{
    Editor& screen = *editor();
    screen.selectObject(nullptr, true);
    const size_t count = screen.objects().size();
    for (int id : {Editor::W_Duplicate, Editor::W_Track, Editor::W_EditObject, Editor::W_Group, Editor::W_Link,
                   Editor::W_Remove, Editor::W_BringToFront})
    {
        Orvel::Widget::WidgetActionRet ret;
        // The command is given straight to the screen instead of being tapped, so it is tried even
        // if its button is on another toolbar page or disabled. The frame after it gives a wrongly
        // started batch or screen change the chance to show.
        screen.handleEvent(id, ret, screen.mWidgetMgr->getWidget(id));
        frame();
    }
    EXPECT_EQ(screen.objects().size(), count);
    EXPECT_EQ(screen.batchMode(), 0);
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), &screen);
}

// The toolbar must end on page 3 with its next button hidden, which is why the loop looks for the
// button before each press and then waits 12 frames for the slide to finish.
TEST_F(EditorScreen, TheToolbarPagesSlideAndStopAtTheLastPage)
{
    Editor& screen = *editor();
    for (int i = 0; i < 4; ++i)
    {
        if (screen.mWidgetMgr->getWidget(Editor::W_NextPage)->isVisible())
            pressWidget(Editor::W_NextPage);
        frames(12);
    }
    EXPECT_EQ(screen.page(), 3);
    EXPECT_FALSE(screen.mWidgetMgr->getWidget(Editor::W_NextPage)->isVisible());
    EXPECT_TRUE(screen.mWidgetMgr->getWidget(Editor::W_SelectAll)->isVisible());
    EXPECT_FALSE(screen.mWidgetMgr->getWidget(Editor::W_AddObject)->isVisible());
    // A press while a slide runs is ignored.
    pressWidget(Editor::W_PreviousPage);
    // Pressed with no wait after the first, so it meets the running slide. Had it counted, the
    // page would be 1 and not 2.
    pressWidget(Editor::W_PreviousPage);
    frames(12);
    EXPECT_EQ(screen.page(), 2);
    EXPECT_TRUE(screen.mWidgetMgr->getWidget(Editor::W_NextPage)->isVisible());
}

// A duplicate whose definition can no longer be read skips that copy and ends: taps work again.
TEST_F(EditorScreen, ADuplicateGoesOnWithoutADefinitionThatCannotBeRead)
{
    // The definition is a copy of the spout's under a temporary name, so that it can be deleted
    // without touching the real one. The order matters: the object is made while the file exists,
    // and the file goes before the duplicate has to read it.
    Editor& screen = *editor();
    std::ifstream spout(std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Objects/spout.hs");
    std::stringstream text;
    text << spout.rdbuf();
    const std::string temporary = "/Dadez/Objects/EditorTest/short_lived.hs";
    ASSERT_TRUE(Dadez::EditorFiles::writeOverlayFile(temporary, text.str()));
    screen.addObject(temporary);
    Dadez::InteractiveObject* doomed = screen.objects().back().object;
    doomed->setLocalPosition2D(Orvel::Vector2(-1.0f, 10.0f));
    doomed->updateShapes();
    std::filesystem::remove(Dadez::EditorFiles::overlayPathFor(temporary));

    selectOnly({"door"});
    // The object's name was made up by the editor, so it joins the door in the selection by a tap
    // at its place.
    tapWorld(doomed->getWorldPosition2D());
    ASSERT_EQ(screen.selection().size(), 2u);
    const size_t before = screen.objects().size();
    click(Editor::W_Duplicate);
    frames(2);
    EXPECT_EQ(screen.batchMode(), 0);
    ASSERT_EQ(screen.objects().size(), before + 1) << "the door is copied, the unreadable one is not";
    const Dadez::InteractiveObject* copy = screen.objects().back().object;
    // A copy is set 4 units right and 4 down from its original, which also proves that the one new
    // object came from the door and not from the doomed spout at (-1, 10).
    EXPECT_NEAR(copy->getWorldPosition2D().x, position("door").x + 4.0f, 1e-4);
    EXPECT_NEAR(copy->getWorldPosition2D().y, position("door").y - 4.0f, 1e-4);
    tapWorld(Orvel::Vector2(12.0f, 10.5f));
    EXPECT_TRUE(screen.selection().empty());
}

// Save then open again: the same level file and metafile, every kind of object in its place.
TEST_F(EditorScreen, SavingThenOpeningAgainGivesTheSameFiles)
{
    // The groups, the plant and the toadstool are added first so that the saved files hold more
    // than the workshop started with.
    Editor& screen = *editor();
    selectOnly({"fan", "vacuum"});
    click(Editor::W_Group);
    selectOnly({"pourer", "drain", "lever"});
    click(Editor::W_Group);
    ASSERT_EQ(screen.groups().size(), 2u);
    screen.addObject("/Dadez/Objects/plant.hs");
    screen.addObject("/Dadez/Objects/toadstool.hs");
    click(Editor::W_Save);
    // Both files are read now because the second save goes to the same paths and would replace
    // them.
    const std::string level = readOverlay(screen.savedLevelFilePath());
    const std::string meta = readOverlay("/Dadez/Levels/EditorTest/workshop.editordata");
    ASSERT_FALSE(level.empty());
    ASSERT_FALSE(meta.empty());

    struct Placed
    {
        int kind;
        Orvel::Vector2 position;
        float angle;
    };
    // Keyed by name, since the objects are built anew on the second opening and pointers could not
    // be compared. It is filled before the screens are popped, after which the first editor must
    // not be used.
    std::map<std::string, Placed> first;
    for (const auto& r : screen.objects())
        first[r.holder->mName] = {r.holder->mKind, r.object->getWorldPosition2D(), r.object->getWorldAngleZ()};

    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::commitScreenChanges();
    frame();
    Editor* again = openEditor(kWorkshop);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->isReady());
    EXPECT_EQ(again->groups().size(), 2u);
    for (const auto& r : again->objects())
    {
        SCOPED_TRACE(r.holder->mName);
        const auto found = first.find(r.holder->mName);
        // Finds an object that the second opening added or renamed. One that went missing would
        // not show in this loop, but it would in the comparison of the saved files below.
        ASSERT_NE(found, first.end());
        EXPECT_EQ(r.holder->mKind, found->second.kind);
        EXPECT_NEAR(r.object->getWorldPosition2D().x, found->second.position.x, 1e-4);
        EXPECT_NEAR(r.object->getWorldPosition2D().y, found->second.position.y, 1e-4);
        EXPECT_NEAR(r.object->getWorldAngleZ(), found->second.angle, 1e-5);
    }
    bool written = false;
    again->saveLevel(again->savedLevelFilePath(), written);
    EXPECT_TRUE(written);
    // Byte for byte equality means that a trip through saving and loading changes neither the
    // order, the names nor the way numbers are written, so repeated saves do not drift.
    EXPECT_EQ(readOverlay(again->savedLevelFilePath()), level);
    EXPECT_EQ(readOverlay("/Dadez/Levels/EditorTest/workshop.editordata"), meta);

    // The game's play screen loads the saved level, new objects and all.
    Orvel::ScreenManager::popAllScreens();
    Orvel::PropertyList play;
    play.setValueForKey("Level", std::string(kWorkshop));
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_GAME_STORY, play);
    Orvel::ScreenManager::commitScreenChanges();
    frames(3);
    auto* game = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getWorld(), nullptr);
    // Counts exactly one plant, the one added in the editor, so the play screen reads the saved
    // overlay level and keeps the object's kind.
    int plants = 0;
    for (const auto& holder : game->getWorld()->mObjects)
        plants += holder->mKind == Dadez::OK_Plant ? 1 : 0;
    EXPECT_EQ(plants, 1);
}

// The level as the level maker sees it with linked objects selected: their boxes and link lines are
// drawn over the level, and the frame is kept for the level editor's guide (editor_level.png).
TEST_F(EditorScreen, SelectedObjectsShowTheirBoxesAndLinksOverTheLevel)
{
    editor()->selectObject(nullptr, true);
    redraw();
    // The frame without a selection is the reference. The camera is not moved between the two
    // captures, so the pixels that differ come from what the selection adds.
    const TestSupport::FrameCapture plain = TestSupport::FrameCapture::read();
    selectOnly({"drain", "converter", "lever", "vacuum"});
    ASSERT_EQ(editor()->selection().size(), 4u);
    redraw();
    const TestSupport::FrameCapture selected = TestSupport::FrameCapture::read();
    int changed = 0;
    for (int y = 0; y < selected.height(); ++y)
        for (int x = 0; x < selected.width(); ++x)
            changed += selected.pixel(x, y) == plain.pixel(x, y) ? 0 : 1;
    // A count of changed pixels and not an exact picture, so small differences in how lines are
    // drawn do not matter as long as clearly more than a few stray pixels change.
    EXPECT_GT(changed, 200) << "the selection's boxes and links are drawn";
    keepFrame(selected, "editor_level");
}

} // namespace EditorTest
