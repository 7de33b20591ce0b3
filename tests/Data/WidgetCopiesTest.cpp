// Numbered copies of template labels and buttons: name, place, text, and the cases that make none.
#include <gtest/gtest.h>

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Widgets/WidgetTestSupport.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

using namespace Orvel;
using Dadez::GameSettings;

// These tests call the play state's and the navigation's copy functions on a template widget built
// in place, then compare the returned copy with that template. The number passed in becomes the
// copy's name, and its position is the template's position plus the offset multiplied by the
// index. A null result stands for a copy that was refused. Each test calls measuringFont() before
// it builds a widget that names the "measure10" font.
TEST(WidgetCopies, LabelCopiesAreNamedPlacedAndFilled)
{
    WidgetTest::measuringFont();
    Widget_Label label(7, Vector2(10, 20), Vector2(100, 20), SharedPtr<Texture>(), "", "measure10", 0.0f,
                       Widget_Label::VA_CENTER, Widget_Label::HA_LEFT);
    std::unique_ptr<Widget_Label> copy
        = GameSettings::copyAndFormatLabel(label, 10003, 2, Vector2(0, 30), "Row", "", false, false, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "10003");
    EXPECT_EQ(copy->getWidgetNameAsInt(), 10003);
    // The offset is scaled by the index: 2 times (0, 30) moves the copy by (0, 60).
    EXPECT_EQ(copy->getWorldPosition2D(), label.getWorldPosition2D() + Vector2(0, 60));
    EXPECT_EQ(copy->getText(), "Row");
    EXPECT_EQ(label.getText(), "");

    // An image name does not make up for empty text when the first flag asks for text, and text
    // does not make up for an empty image name when the second flag is set.
    EXPECT_EQ(GameSettings::copyAndFormatLabel(label, 1, 0, Vector2(), "", "x.png", true, false, false), nullptr);
    EXPECT_EQ(GameSettings::copyAndFormatLabel(label, 1, 0, Vector2(), "text", "", false, true, false), nullptr);
}

TEST(WidgetCopies, ButtonCopiesNeedTheirTextWhenAsked)
{
    WidgetTest::measuringFont();
    Widget_PushButton button(3, Vector2(50, 50), Vector2(80, 40), SharedPtr<Texture>(), false, "", "measure10");
    EXPECT_EQ(GameSettings::copyAndFormatButton(button, 12, 1, Vector2(10, 0), "", "", "", true, false), nullptr);
    std::unique_ptr<Widget_PushButton> copy
        = GameSettings::copyAndFormatButton(button, 12, 3, Vector2(10, 0), "Go", "", "", true, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidgetNameAsInt(), 12);
    // Index 3 times (10, 0) gives (30, 0).
    EXPECT_EQ(copy->getWorldPosition2D(), button.getWorldPosition2D() + Vector2(30, 0));
}

// Navigation's button copies are the same copies, handed to the caller; the short form moves by its
// offset once.
TEST(WidgetCopies, NavigationButtonCopiesMatchThePlayStateCopies)
{
    WidgetTest::measuringFont();
    Widget_PushButton button(3, Vector2(50, 50), Vector2(80, 40), SharedPtr<Texture>(), false, "Keep", "measure10");
    // A null template yields null instead of being dereferenced, even with text to show.
    EXPECT_EQ(Dadez::ScreenSettings::copyAndFormatButton(nullptr, 12, 1, Vector2(), "Go", "", "", false, false),
              nullptr);
    EXPECT_EQ(Dadez::ScreenSettings::copyAndFormatButton(&button, 12, 1, Vector2(), "", "", "", true, false), nullptr);

    std::unique_ptr<Widget_PushButton> numbered(
        Dadez::ScreenSettings::copyAndFormatButton(&button, 14, 2, Vector2(0, 25), "Go", "", "", true, false));
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->getWidgetNameAsInt(), 14);
    EXPECT_EQ(numbered->getWorldPosition2D(), button.getWorldPosition2D() + Vector2(0, 50));

    // This overload takes no index, so (7, 0) is added as it stands.
    std::unique_ptr<Widget_PushButton> moved(
        Dadez::ScreenSettings::copyAndFormatButton(&button, 15, Vector2(7, 0), "", ""));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getWidgetNameAsInt(), 15);
    EXPECT_EQ(moved->getWorldPosition2D(), button.getWorldPosition2D() + Vector2(7, 0));
}
