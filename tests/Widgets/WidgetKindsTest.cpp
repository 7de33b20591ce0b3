// Labels, push-button text and labels, groups, progress bars and score counters, without drawing.
#include <gtest/gtest.h>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScoreCounter.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

// ---- labels ----

TEST(LabelWidget, WideTextShrinksToTheBoxBetweenItsPaddings)
{
    // The measuring font gives each letter 10 x 10, so the ten letters below measure 100 x 10.
    WidgetTest::measuringFont();
    Widget_Label label(1, Vector2(200, 100), Vector2(100, 20), SharedPtr<Texture>(), "", "measure10", 0.1f, 0.1f, 0.0f,
                       0.0f, Widget_Label::VA_CENTER, Widget_Label::HA_LEFT);
    label.setText("ABCDEFGHIJ");
    EXPECT_EQ(label.mTextSize, Vector2(100, 10));
    // Paddings of 0.1 on both sides leave 80 of the 100 pixels, and 80 / 100 = 0.8.
    EXPECT_FLOAT_EQ(label.mFittedTextScale, 0.8f);
    // Anchor: left edge plus padding, vertically centred on the fitted text height.
    const Vector2 anchor = label.getWorldPosition2D() - label.mTextOffset;
    EXPECT_FLOAT_EQ(anchor.x, 160.0f);
    EXPECT_FLOAT_EQ(anchor.y, 96.0f);
}

TEST(LabelWidget, RequestedScaleStaysUnlessHeightFitIsForced)
{
    WidgetTest::measuringFont();
    Widget_Label label(1, Vector2(0, 0), Vector2(200, 15));
    label.setFont("measure10");
    label.mTextScale = 2.0f;
    label.setText("AB");
    // At scale 2 the text is 20 high in a box of 15, yet the scale stays, because only the width
    // is fitted by default.
    EXPECT_FLOAT_EQ(label.mFittedTextScale, 2.0f);
    label.mAlwaysFitHeight = true;
    // Setting the flag alone recomputes nothing; the text is set again, though unchanged, to run
    // the fit: 15 / 10 = 1.5.
    label.setText("AB");
    EXPECT_FLOAT_EQ(label.mFittedTextScale, 1.5f);
}

TEST(LabelWidget, AlignmentWordsAndPropertyText)
{
    // The words are matched without regard to case.
    EXPECT_EQ(Widget_Label::stringToVAlign("Bottom"), Widget_Label::VA_BOTTOM);
    EXPECT_EQ(Widget_Label::stringToVAlign("TOP"), Widget_Label::VA_TOP);
    EXPECT_EQ(Widget_Label::stringToVAlign("middle"), Widget_Label::VA_CENTER);
    EXPECT_EQ(Widget_Label::stringToHAlign("Right"), Widget_Label::HA_RIGHT);
    EXPECT_EQ(Widget_Label::stringToHAlign("left"), Widget_Label::HA_LEFT);
    EXPECT_EQ(Widget_Label::stringToHAlign("centre"), Widget_Label::HA_CENTER);

    WidgetTest::measuringFont();
    Widget_Label label(1, Vector2(0, 0), Vector2(200, 20));
    label.setFont("measure10");
    label.setText("AB");
    PropertyList properties;
    properties.setValueForKey("Text", "ABCDEF");
    properties.setValueForKey("TextAlignV", "Bottom");
    properties.setValueForKey("TextPaddingPercent", 0.1f);
    label.setProperties(properties);
    EXPECT_EQ(label.getText(), "ABCDEF");
    // Six letters would measure 60 x 10; the size is still that of AB, so text set through
    // properties leaves the old measurement in place.
    EXPECT_EQ(label.mTextSize, Vector2(20, 10)) << "the property text is not measured";
    EXPECT_EQ(label.mVAlign, Widget_Label::VA_BOTTOM);
    // The one percentage is applied to each axis: 0.1 of the width 200 is 20 and 0.1 of the height
    // 20 is 2.
    EXPECT_FLOAT_EQ(label.mPaddingLeft, 20.0f);
    EXPECT_FLOAT_EQ(label.mPaddingTop, 2.0f);
}

TEST(LabelWidget, TileAnimationScrollsPerUpdate)
{
    Widget_Label label(1, Vector2(0, 0), Vector2(200, 20));
    label.setTileAnimation(Vector2(0.01f, 0));
    Widget::WidgetActionRet ret;
    // Scrolling is not an action, so update returns false each time while the offset grows by
    // 0.01.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(label.update(1.0f, ret));
    EXPECT_NEAR(label.mTileRect.position.x, 0.03f, 1e-6f);
}

// ---- push buttons ----

TEST(PushButtonWidget, TextOnlyEverShrinksToFit)
{
    WidgetTest::measuringFont();
    Widget_PushButton button(1, Vector2(0, 0), Vector2(120, 40), SharedPtr<Texture>(), false, "ABCDEFGHIJKLMNOPQRST",
                             "measure10");
    // Twenty letters are 200 wide, so 0.5 makes them 100 and leaves 20 of the button's 120 free as
    // edge padding.
    EXPECT_FLOAT_EQ(button.mTextScale, 0.5f);
    button.setText("AB");
    // Two letters would fit at a much larger scale, but the scale stops at 1.
    EXPECT_FLOAT_EQ(button.mTextScale, 1.0f);
}

TEST(PushButtonWidget, FlippedTextureRectangle)
{
    Widget_PushButton button(1, Vector2(0, 0), Vector2(10, 10));
    button.mTextureRect = Rect(0, 0, 1, 1);
    button.setTextureFlipped(true, false);
    // Flipping an axis moves the start to the far edge and negates the size, so the same texels
    // are read backwards.
    EXPECT_EQ(button.mTextureRect, Rect(1, 0, -1, 1));
    button.setTextureFlipped(false, true);
    // The flags say which axes to flip now, not the final state: passing false for x leaves the
    // earlier x flip in place.
    EXPECT_EQ(button.mTextureRect, Rect(1, 1, -1, -1));
}

TEST(PushButtonWidget, AttachedLabelsMoveWithTheButtonAndStayWithIt)
{
    WidgetManager manager(nullptr, Vector2(320, 480));
    auto* button = new Widget_PushButton(1, Vector2(100, 100), Vector2(80, 40));
    auto* label = new Widget_Label(2, Vector2(110, 100), Vector2(40, 20));
    manager.addWidget(button, 0);
    manager.addWidget(label, 0);
    button->addLabel(label);
    button->setLocalPosition2D(Vector2(200, 150));
    // The button moved by 100,50, and the label moved by the same amount from 110,100.
    EXPECT_EQ(label->getWorldPosition2D(), Vector2(210, 150));
    button->applyPositionOffset2D(Vector2(-10, 0));
    EXPECT_EQ(label->getWorldPosition2D(), Vector2(200, 150));
    Widget_PushButton copy(*button);
    // A copy starts without labels, so moving it can't drag the original's labels along. It does
    // keep the original's name.
    EXPECT_TRUE(copy.mLabels.empty());
    EXPECT_EQ(copy.mLabelGroup, nullptr);
    EXPECT_EQ(copy.getWidgetNameAsInt(), 1);
}

// ---- groups ----

TEST(GroupWidget, MembersFollowPositionScaleAndVisibility)
{
    WidgetManager manager(nullptr, Vector2(320, 480));
    auto* group = new Widget_Group(1, Vector2(100, 100), Vector2(10, 10));
    auto* a = new Widget_Label(2, Vector2(120, 100), Vector2(10, 10));
    auto* b = new Widget_Label(3, Vector2(100, 80), Vector2(10, 10));
    for (Widget* w : std::initializer_list<Widget*>{group, a, b})
        manager.addWidget(w, 0);
    // The offset from the group is recorded on joining: 20,0 for a and 0,-20 for b.
    group->addWidget(a);
    group->addWidget(b);
    a->setLocalPosition2D(Vector2(130, 100));
    // Adding a member a second time doesn't record its new place.
    group->addWidget(a);
    EXPECT_EQ(group->getMembers().at(a), Vector2(20, 0)) << "the first offset stays";
    group->setLocalPosition2D(Vector2(0, 0));
    // The move is applied as a difference of -100,-100 to where the member is now, so 130,100
    // becomes 30,0.
    EXPECT_EQ(a->getLocalPosition2D(), Vector2(30, 0)) << "moving keeps the present arrangement";
    group->setLocalScale2D(Vector2(2, 2));
    // The recorded 20,0 is doubled and counted from the group at 0,0, so the 10 pixels that a was
    // moved by hand are lost.
    EXPECT_EQ(a->getLocalPosition2D(), Vector2(40, 0)) << "scaling restores the recorded offset, scaled";
    EXPECT_EQ(a->getLocalScale2D(), Vector2(2, 2));
    EXPECT_EQ(b->getLocalPosition2D(), Vector2(0, -40));
    group->applyPositionOffset2D(Vector2(1, 1));
    EXPECT_EQ(b->getLocalPosition2D(), Vector2(1, -39));
    EXPECT_EQ(group->getWidget(3), b);
    // The lookup covers members only, so the group doesn't find itself by its own id.
    EXPECT_EQ(group->getWidget(1), nullptr);

    auto* outer = new Widget_Group(4, Vector2(0, 0), Vector2(1, 1));
    manager.addWidget(outer, 0);
    // With one group inside another, hiding the outer one has to pass through both levels to reach
    // the labels.
    outer->addWidget(group);
    outer->setVisible(false);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(group->isVisible());
}

TEST(GroupWidget, ColourReachesEachKindItsOwnWay)
{
    Widget_Group group(1, Vector2(0, 0), Vector2(1, 1));
    Widget_Label plain(2, Vector2(0, 0), Vector2(10, 10));
    Widget_Label textured(3, Vector2(0, 0), Vector2(10, 10), SharedPtr<Texture>(new Texture("bg")));
    Widget_PushButton button(4, Vector2(0, 0), Vector2(10, 10));
    Widget_Group inner(5, Vector2(0, 0), Vector2(1, 1));
    Widget_Label nested(6, Vector2(0, 0), Vector2(10, 10));
    inner.addWidget(&nested);
    for (Widget* w : std::initializer_list<Widget*>{&plain, &textured, &button, &inner})
        group.addWidget(w);
    const Color red(255, 0, 0);
    group.setColor(red);
    EXPECT_EQ(plain.mTextColor, red);
    // A label without a texture takes the colour on its text and keeps its white background; a
    // textured one takes it on the background. A button takes it on both, and an inner group
    // passes it on.
    EXPECT_EQ(plain.mBackgroundColor, Color::White);
    EXPECT_EQ(textured.mBackgroundColor, red);
    EXPECT_EQ(button.mColor, red);
    EXPECT_EQ(button.mTextColor, red);
    EXPECT_EQ(nested.mTextColor, red);
}

// ---- progress bars ----

TEST(ProgressBarWidget, ValuesAreClampedAndReportedOnce)
{
    Widget_ProgressBar bar(3, Vector2(100, 100), Vector2(200, 20));
    Widget::WidgetActionRet ret;
    // A new bar has no change to report.
    EXPECT_FALSE(bar.update(0.1f, ret));
    bar.updateValue(1.5f);
    EXPECT_FLOAT_EQ(bar.getValue(), 1.0f);
    EXPECT_TRUE(bar.update(0.1f, ret));
    EXPECT_FLOAT_EQ(ret.valFloat1, 1.0f);
    EXPECT_FALSE(bar.update(0.1f, ret));
    bar.updateValue(-0.2f);
    // Two changes between updates give one report, which carries the last value.
    bar.updateValue(0.3f);
    EXPECT_TRUE(bar.update(0.1f, ret));
    EXPECT_FLOAT_EQ(ret.valFloat1, 0.3f);
    bar.updateValue(-0.2f);
    EXPECT_TRUE(bar.update(0.1f, ret));
    EXPECT_FLOAT_EQ(ret.valFloat1, 0.0f);
}

TEST(ProgressBarWidget, FillKeepsItsLeftEdgeInsideThePadding)
{
    Widget_ProgressBar bar(3, Vector2(100, 100), Vector2(200, 50));
    bar.setPadding(0.1f, 0.1f, 0.2f, 0.2f);
    bar.updateValue(0.5f);
    // The paddings leave 0.8 of the width and 0.6 of the height: 200 x 0.8 x 0.5 = 80 and 50 x 0.6
    // = 30.
    EXPECT_FLOAT_EQ(bar.getFillSize().x, 80.0f);
    EXPECT_FLOAT_EQ(bar.getFillSize().y, 30.0f);
    // The bar spans x 0 to 200, so the fill has to start at 0.1 x 200 = 20 whatever the value is.
    // Its centre moves as it grows.
    const float leftEdge = bar.getFillCentre().x - bar.getFillSize().x / 2.0f;
    EXPECT_FLOAT_EQ(leftEdge - (100.0f - 100.0f), 20.0f);
    bar.updateValue(1.0f);
    EXPECT_FLOAT_EQ(bar.getFillCentre().x - bar.getFillSize().x / 2.0f, 20.0f);
    EXPECT_FLOAT_EQ(bar.getFillCentre().x + bar.getFillSize().x / 2.0f, 180.0f);

    Widget_ProgressBar uneven(4, Vector2(100, 100), Vector2(200, 50));
    uneven.setPadding(0.2f, 0.0f, 0.0f, 0.0f);
    uneven.updateValue(1.0f);
    // With padding on the left only, the fill starts at 0.2 x 200 = 40, so the sides are not
    // averaged.
    EXPECT_FLOAT_EQ(uneven.getFillCentre().x - uneven.getFillSize().x / 2.0f, 40.0f);
}

TEST(ProgressBarWidget, FillModeWords)
{
    EXPECT_EQ(Widget_ProgressBar::stringToFillMode("Repeat"), Widget_ProgressBar::FM_REPEAT);
    EXPECT_EQ(Widget_ProgressBar::stringToFillMode("CLAMP"), Widget_ProgressBar::FM_CLAMP);
    EXPECT_EQ(Widget_ProgressBar::stringToFillMode("stretch"), Widget_ProgressBar::FM_STRETCH);
    EXPECT_EQ(Widget_ProgressBar::stringToFillMode(""), Widget_ProgressBar::FM_STRETCH);
}

// ---- score counters ----

TEST(ScoreCounterWidget, DigitsAndRollOrder)
{
    Widget_ScoreCounter counter(8, Vector2(100, 100), Vector2(90, 30));
    EXPECT_EQ(counter.mDisplayedDigits.size(), 1u) << "fields start defined before init reads them";
    counter.setValue(305);
    // init splits the value into digits, so the value has to be set before it.
    counter.init();
    ASSERT_EQ(counter.mDisplayedDigits.size(), 3u);
    EXPECT_EQ(counter.mDigitStrings.size(), 10u);
    EXPECT_EQ(counter.mDigitStrings[7].text, "7");
    // Index 0 is the leftmost digit, so the units of 305 are at index 2. Count order 1 starts from
    // index 0 instead.
    EXPECT_EQ(counter.mCurrentDigit, 2) << "units first";
    EXPECT_EQ(counter.targetDigit(0), 3);
    EXPECT_EQ(counter.targetDigit(1), 0);
    EXPECT_EQ(counter.targetDigit(2), 5);
    counter.setCountOrder(1);
    counter.init();
    EXPECT_EQ(counter.mCurrentDigit, 0);
}

TEST(ScoreCounterWidget, RollsEveryDigitToItsTarget)
{
    Widget_ScoreCounter counter(8, Vector2(100, 100), Vector2(90, 30));
    counter.setValue(305);
    counter.setRollSpeed(600.0f);
    counter.setSettleTime(0.05f);
    counter.init();
    counter.advanceToNextString();
    Widget::WidgetActionRet ret;
    // 2000 frames are about 33 seconds, a generous limit so that the test checks where the digits
    // end and not how long they take.
    for (int frame = 0; frame < 2000; ++frame)
        counter.update(1.0f / 60.0f, ret);
    EXPECT_EQ(counter.mDisplayedDigits, (std::vector<int>{3, 0, 5}));
}

TEST(ScoreCounterWidget, LiftingAnAcceptedFingerRaisesOneTap)
{
    Widget_ScoreCounter counter(8, Vector2(100, 100), Vector2(90, 30));
    FingerInfo info;
    EXPECT_TRUE(counter.acceptNewFingerDown(2, &info));
    EXPECT_FALSE(counter.acceptNewFingerDown(3, &info));
    // The result is false for the finger the counter holds and true for any other, so 3, refused
    // above, gives true.
    EXPECT_FALSE(counter.releaseFingerStayed(2, &info));
    EXPECT_TRUE(counter.releaseFingerStayed(3, &info));
    counter.releaseFingerUp(2, &info);
    Widget::WidgetActionRet ret;
    // The tap waits for the next update and is reported even when no time passes; the second
    // update finds it cleared.
    EXPECT_TRUE(counter.update(0.0f, ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_FALSE(counter.update(0.0f, ret));
    EXPECT_EQ(counter.mFingerId, -1);
}
