// The widget base: ids, texture slots, touch boxes, angles, property lists and kind names.
#include <gtest/gtest.h>

#include <cmath>

#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// The caller owns the returned widget. Tests that keep it to themselves wrap it in a unique_ptr;
// the two that pass the raw pointer to a WidgetManager leave it there and do not delete it.
Widget* plainWidget(int id, Vector2 pos, Vector2 size, WidgetOrientation orientation = WO_PORTRAIT_UP)
{
    return new Widget(id, WT_CANVAS, pos, size, orientation, 1);
}

} // namespace

TEST(WidgetBase, IdIsTheNodeName)
{
    std::unique_ptr<Widget> w25(plainWidget(25, Vector2(), Vector2(1, 1)));
    EXPECT_STREQ(w25->getName(), "25");
    EXPECT_EQ(w25->getWidgetNameAsInt(), 25);
    // getID is separate from the id given to the constructor: it reads -1 here although the name
    // parses to 25.
    EXPECT_EQ(w25->getID(), -1);
    std::unique_ptr<Widget> wMinus(plainWidget(-1, Vector2(), Vector2(1, 1)));
    EXPECT_EQ(wMinus->getWidgetNameAsInt(), -1);
    wMinus->setName("label");
    // A name that is not a number reads as 0, the same answer a widget named "0" would be expected
    // to give, so 0 alone does not prove a numeric name.
    EXPECT_EQ(wMinus->getWidgetNameAsInt(), 0);
}

TEST(WidgetBase, TextureSlotsGrowOnDemand)
{
    std::unique_ptr<Widget> w(plainWidget(1, Vector2(), Vector2(1, 1)));
    EXPECT_EQ(w->getTextureSlotCount(), 4);
    SharedPtr<Texture> texture(new Texture("slot-test"));
    // Writing slot 6 of a four-slot widget grows the list to 6 + 1 = 7; slots 4 and 5 come into
    // being empty.
    w->_setTexture(6, texture);
    EXPECT_EQ(w->getTextureSlotCount(), 7);
    EXPECT_FALSE(w->_hasTexture(4));
    EXPECT_FALSE(w->_hasTexture(5));
    EXPECT_TRUE(w->_hasTexture(6));
    EXPECT_EQ(w->_getTexture(6).get(), texture.get());
    // Reads outside 0..6 give an empty pointer and do not grow the list, unlike writes. Slot 7 is
    // the first index past the end.
    EXPECT_FALSE(w->_getTexture(-1));
    EXPECT_FALSE(w->_getTexture(7));
    EXPECT_FALSE(w->_hasTexture(-3));
}

TEST(WidgetBase, TouchBoxFollowsOrientationAndInteractionRectangle)
{
    struct Case
    {
        WidgetOrientation orientation;
        bool interaction;
        Vector2 min, max;
    };
    // The position is the centre of the box. Portrait takes half of 100 by 40 as it stands: 200 -
    // 50 = 150 to 250 and 300 - 20 = 280 to 320. Landscape swaps the sides, giving 180 to 220 and
    // 250 to 350. The interaction corners are fractions of the size, so a right edge of 0.5 ends
    // at 150 + 0.5 * 100 = 200.
    const Case cases[] = {
        {WO_LANDSCAPE_UP, false, {180, 250}, {220, 350}}, {WO_LANDSCAPE_DOWN, false, {180, 250}, {220, 350}},
        {WO_PORTRAIT_UP, false, {150, 280}, {250, 320}},  {WO_PORTRAIT_DOWN, false, {150, 280}, {250, 320}},
        {WO_PORTRAIT_UP, true, {150, 280}, {200, 320}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Widget> w(plainWidget(1, Vector2(200, 300), Vector2(100, 40), c.orientation));
        if (c.interaction)
        {
            w->setInteractionTopLeft(Vector2(0, 0));
            w->setInteractionBottomRight(Vector2(0.5f, 1));
        }
        w->_updateAABB();
        EXPECT_TRUE(w->getAABB().isValid());
        EXPECT_EQ(w->getAABB().mMin, c.min) << "orientation " << c.orientation;
        EXPECT_EQ(w->getAABB().mMax, c.max) << "orientation " << c.orientation;
    }
    std::unique_ptr<Widget> w(plainWidget(1, Vector2(200, 300), Vector2(100, 40)));
    // No _updateAABB call comes first, so a new widget already has a valid box. Both corners count
    // as inside; 250.01 is just beyond the right edge.
    EXPECT_TRUE(w->getAABB().contains(Vector2(250, 320)));
    EXPECT_TRUE(w->getAABB().contains(Vector2(150, 280)));
    EXPECT_FALSE(w->getAABB().contains(Vector2(250.01f, 300)));
}

TEST(WidgetBase, TouchBoxFollowsMovesScalesAndParents)
{
    std::unique_ptr<Widget> w(plainWidget(1, Vector2(10, 10), Vector2(20, 20)));
    // Scale multiplies the base size around the centre: 20 * 2 = 40 wide, so the left edge is 10 -
    // 20 = -10. The offset then moves the centre to x = 20 and the edge to 0.
    w->setLocalScale2D(Vector2(2, 1));
    EXPECT_EQ(w->getSize(), Vector2(40, 20));
    EXPECT_EQ(w->getAABB().mMin, Vector2(-10, 0));
    w->applyPositionOffset2D(Vector2(10, 0));
    EXPECT_EQ(w->getAABB().mMin, Vector2(0, 0));
    // The scale survives a new base size: 10 by 10 becomes 20 by 10 around (20, 10), so the far
    // corner is (20 + 10, 10 + 5).
    w->setBaseSize(Vector2(10, 10));
    EXPECT_EQ(w->getAABB().mMax, Vector2(30, 15));
}

TEST(WidgetBase, AngleAddsTheOrientationAndWrapsOnce)
{
    std::unique_ptr<Widget> w(plainWidget(1, Vector2(), Vector2(1, 1), WO_LANDSCAPE_UP));
    EXPECT_NEAR(w->_getAngle(), 90.0f * 0.017453292f, 1e-5f);
    // Landscape up contributes 90 degrees, so 90 + 300 = 390 wraps to 30. The factor 0.017453292
    // turns degrees into radians.
    w->setRotation(300.0f);
    EXPECT_NEAR(w->_getAngle(), 30.0f * 0.017453292f, 1e-4f);
    std::unique_ptr<Widget> down(plainWidget(1, Vector2(), Vector2(1, 1), WO_PORTRAIT_DOWN));
    // The wrap works from below zero too: 180 for the upside-down portrait minus 270 is -90, which
    // becomes 270.
    down->setRotation(-270.0f);
    EXPECT_NEAR(down->_getAngle(), 270.0f * 0.017453292f, 1e-4f);
}

TEST(WidgetBase, PropertyListOnlyOneMeansTrue)
{
    std::unique_ptr<Widget> w(plainWidget(1, Vector2(), Vector2(1, 1)));
    PropertyList properties;
    // The value 2 separates a test for exactly 1 from a test for non-zero: it must read as false.
    properties.setValueForKey("Visible", 2);
    properties.setValueForKey("Enabled", 1);
    properties.setValueForKey("AllowCustomize", 0);
    properties.setValueForKey("Orientation", "LandscapeUp");
    properties.setValueForKey("Transparency", 0.25f);
    w->setProperties(properties);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->mAllowCustomize);
    EXPECT_EQ(w->getOrientation(), WO_LANDSCAPE_UP);
    EXPECT_FLOAT_EQ(w->mTransparency, 0.25f);
}

TEST(WidgetBase, OrientationWords)
{
    EXPECT_EQ(stringToWidgetOrientation("PortraitDown"), WO_PORTRAIT_DOWN);
    EXPECT_EQ(stringToWidgetOrientation("landscapedown"), WO_LANDSCAPE_DOWN);
    EXPECT_EQ(stringToWidgetOrientation("LANDSCAPEUP"), WO_LANDSCAPE_UP);
    // Matching ignores case but not punctuation. An unknown or empty word falls back to portrait
    // up without any error, so a misspelt orientation cannot be told from a real "PortraitUp".
    EXPECT_EQ(stringToWidgetOrientation("portrait_down"), WO_PORTRAIT_UP);
    EXPECT_EQ(stringToWidgetOrientation(""), WO_PORTRAIT_UP);
}

TEST(WidgetBase, KindsFromTheirNames)
{
    const std::pair<const char*, WidgetType> known[] = {
        {"WT_CLASSIC_CONTROLS", 0}, {"WT_PUSH_BUTTON", 1}, {"WT_TIMED_BUTTON", 2},  {"WT_MANIPULATOR", 7},
        {"WT_TOGGLE", 8},           {"WT_LABEL", 10},      {"WT_PROGRESS_BAR", 11}, {"WT_GROUP", 16},
        {"WT_SCORE_COUNTER", 18},   {"WT_ANIMATION", 20},
    };
    for (const auto& entry : known)
    {
        // Starting from 99, which no entry expects, shows that the lookup really wrote the result.
        WidgetType type = 99;
        EXPECT_TRUE(Widget::getWidgetTypeFromString(entry.first, type)) << entry.first;
        EXPECT_EQ(type, entry.second) << entry.first;
    }
    // Adding or removing a kind in the map means changing this count as well.
    EXPECT_EQ(Widget::widgetEnumMap.size(), 21u);
    // Unlike the orientation words, kind names must match exactly: lower case, a missing
    // underscore and a trailing space are all refused, and the output keeps its earlier value.
    for (const char* unknown : {"wt_push_button", "WT_PUSHBUTTON", "", "WT_PUSH_BUTTON "})
    {
        WidgetType type = 42;
        EXPECT_FALSE(Widget::getWidgetTypeFromString(unknown, type)) << unknown;
        EXPECT_EQ(type, 42u);
    }
}

TEST(WidgetBase, LayerRaisesTheManagersLayerCount)
{
    WidgetManager manager(nullptr, Vector2(320, 480));
    Widget* w = plainWidget(1, Vector2(), Vector2(1, 1));
    manager.addWidget(w, 0);
    w->setLayer(1);
    EXPECT_EQ(manager.getLayerCount(), 2);
    // Layers count from 0, so layer 4 needs five of them. Moving the widget back down does not
    // shrink the count.
    w->setLayer(4);
    EXPECT_EQ(manager.getLayerCount(), 5);
    w->setLayer(1);
    EXPECT_EQ(manager.getLayerCount(), 5);
}

TEST(WidgetBase, CopyKeepsTheIdButNotTheTreeLinks)
{
    WidgetManager manager(nullptr, Vector2(320, 480));
    Widget* original = plainWidget(12, Vector2(5, 6), Vector2(10, 10));
    manager.addWidget(original, 3);
    // The copy lives on the stack and is never added to the manager, while the original stays in
    // its tree.
    Widget copy(*original);
    EXPECT_EQ(copy.getWidgetNameAsInt(), 12);
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_EQ(copy.getNextSibling(), nullptr);
    EXPECT_EQ(copy.getID(), -1);
    // With no parent, the copy's world position rests on its own copied position.
    EXPECT_EQ(copy.getWorldPosition2D(), Vector2(5, 6));
}
