// Recording a test play's touches into hint steps, and the editor's operations on strokes.
#include <gtest/gtest.h>

#include "Hints/VisualHint.h"

namespace
{

// Makes one touch report. The finger id is the same in each report made here, so a down, its moves
// and the up come from one finger.
Dadez::HintTouchReport report(int kind, Orvel::Vector2 from, Orvel::Vector2 to, bool cut = false, bool rain = false)
{
    Dadez::HintTouchReport r;
    r.fingerId = 7;
    r.kind = kind;
    r.previous = from;
    r.current = to;
    r.cut = cut;
    r.rain = rain;
    return r;
}

class HintEditing : public ::testing::Test
{
protected:
    // The hint is given the addresses of the three vectors. They are declared before it, so they
    // are destroyed after it.
    void SetUp() override { mHint.initHints(&mPosition, &mView, &mReference, "/Dadez/Levels/x.png", true); }

    void feed(Dadez::HintTouchReport r) { mHint.onTouchCallback(&r); }

    Orvel::Vector2 mPosition{0.0f, 0.0f}, mView{64.0f, 96.0f}, mReference{64.0f, 96.0f};
    Dadez::VisualHint mHint;
};

} // namespace

TEST_F(HintEditing, ARainingDownAndACutStrokeAreRecordedAsTheirOwnSteps)
{
    using R = Dadez::HintTouchReport;
    feed(report(R::Moved, {0, 0}, {1, 0}));
    EXPECT_TRUE(mHint.getRecordedSteps().empty()) << "a move without a down is ignored";
    // The rain step is there as soon as the finger goes down, without waiting for the up, and its
    // label stands 5 above the touch at y = 0.
    feed(report(R::Down, {0, 0}, {0, 0}, false, true));
    ASSERT_EQ(mHint.getRecordedSteps().size(), 1u);
    EXPECT_EQ(mHint.getRecordedSteps()[0][0].type, 2) << "rain";
    EXPECT_FLOAT_EQ(mHint.getRecordedSteps()[0][0].labelPos.y, 5.0f);
    feed(report(R::Moved, {0, 0}, {0.05f, 0}));
    feed(report(R::Moved, {0, 0}, {2, 0}, true));
    // The up goes on to x = 3 but adds no touch of its own: the arrow keeps two.
    feed(report(R::Up, {2, 0}, {3, 0}));
    ASSERT_EQ(mHint.getRecordedSteps().size(), 2u) << "the cut stroke ends at the up";
    const Dadez::StrokeInfo& arrow = mHint.getRecordedSteps()[1][0];
    EXPECT_EQ(arrow.type, 0);
    EXPECT_EQ(arrow.touches.size(), 2u) << "the down and the long move; the 0.05 move added nothing";
}

TEST_F(HintEditing, SelectingMovingRemovingAndHalvingTouches)
{
    Dadez::StrokeInfo stroke;
    stroke.type = 0;
    stroke.labelPos = Orvel::Vector2(0.0f, 20.0f);
    // The five touches end at x = 0, 3, 6, 9 and 12, and each starts where the one before it
    // ended. The first starts and ends at 0.
    for (int i = 0; i < 5; ++i)
        stroke.touches.push_back(
            {Orvel::Vector2(float(i > 0 ? (i - 1) * 3 : 0), 0.0f), Orvel::Vector2(float(i * 3), 0.0f)});
    mHint.getSteps() = {Dadez::HintStep{stroke}};

    // The tap is 1 unit above the label at (0, 20). The first tap there selects the stroke as a
    // whole and returns false.
    EXPECT_FALSE(mHint.editorSelectObject(Orvel::Vector2(0.0f, 21.0f)));
    EXPECT_EQ(mHint.selectedStroke(), 0);
    EXPECT_FALSE(mHint.labelSelected());
    mHint.editorSelectObject(Orvel::Vector2(0.0f, 21.0f));
    EXPECT_TRUE(mHint.labelSelected()) << "a second tap on the label picks the label";
    mHint.editorSetSelectedPos(Orvel::Vector2(5.0f, 25.0f));
    EXPECT_FLOAT_EQ(mHint.getSteps()[0][0].labelPos.x, 5.0f);
    EXPECT_FLOAT_EQ(mHint.getSteps()[0][0].touches[0].cur.x, 0.0f) << "only the label moved";

    // One unit from the last touch's end at (12, 0), so the point chosen is index 4.
    mHint.editorSelectObject(Orvel::Vector2(12.0f, 1.0f));
    EXPECT_EQ(mHint.selectedPoint(), 4) << "the arrow's end";
    EXPECT_TRUE(mHint.editorSelectObject(Orvel::Vector2(0.5f, 0.0f)));
    EXPECT_EQ(mHint.selectedPoint(), 0);
    // Removes touch 0. The next touch ran from 0 to 3 and is now first, so its start has to move
    // to 3 as well.
    mHint.editorRemoveCurSelectedPoint();
    const std::vector<Dadez::FingerStamp>& touches = mHint.getSteps()[0][0].touches;
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_FLOAT_EQ(touches[0].prev.x, touches[0].cur.x) << "the new first touch starts at its own end";

    mHint.editorReduceCurve();
    EXPECT_EQ(mHint.getSteps()[0][0].touches.size(), 3u) << "4 touches halve to 3";
    mHint.editorDeselectAll();
    mHint.editorRemoveCurSelectedPoint();
    EXPECT_EQ(mHint.getSteps()[0][0].touches.size(), 3u) << "nothing selected, nothing removed";
}
