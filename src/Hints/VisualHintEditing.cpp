// Recording a test play's finger strokes into raw hint steps, and the level editor's operations on a
// hint's strokes: selecting strokes, labels and touches, moving them, adding and removing touches,
// thinning a stroke, and the selection overlay.
#include <GLES/gl.h>

#include "Graphics/SpriteBatch.h"
#include "Hints/VisualHint.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
// Compared with squared distances, which spares a square root: 64 means a reach of 8 world units.
constexpr float kSelectRadiusSquared = 64.0f;
constexpr float kMinimumMove = 0.1f;

// Builds a stroke from a single report, with its label 5 world units above the touch. It serves
// for markers and also for the first stamp of an arrow that is still being recorded.
StrokeInfo markerStroke(int type, const HintTouchReport& report, bool open, int objectType)
{
    StrokeInfo stroke;
    stroke.type = type;
    stroke.labelPos = report.current + Orvel::Vector2(0.0f, 5.0f);
    stroke.groupOffset = Orvel::Vector2(0.0f, 0.0f);
    stroke.open = open;
    stroke.objectType = objectType;
    stroke.touches.push_back(FingerStamp{report.previous, report.current});
    return stroke;
}
} // namespace

// ---- Recording --------------------------------------------------------------------------------

void VisualHint::_recordStep(const StrokeInfo& stroke)
{
    // Each recorded step holds exactly one stroke, stored as a copy, so the caller can go on
    // changing or clearing its own.
    mRecordedSteps.push_back(HintStep{stroke});
}

// Keeps one stroke per finger id in mOpenStrokes. The stroke collects stamps, is marked open when
// a report says it cut something, and is filed as a step at that finger's next Down or Up. The
// entry stays in the map after an Up, so the finger's next Down continues in the lower half of
// this method.
void VisualHint::onTouchCallback(void* parameters)
{
    if (!mRecording || parameters == nullptr)
        return;
    const HintTouchReport& report = *static_cast<const HintTouchReport*>(parameters);
    auto open = mOpenStrokes.find(report.fingerId);
    if (open == mOpenStrokes.end())
    {
        if (report.kind != HintTouchReport::Down)
        {
            Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "unknown stroke not TET_Down and NOT in map! [%d]\n",
                                  report.fingerId);
            return;
        }
        if (report.objectKind >= 0)
        {
            // Touching an object is a complete step by itself. No entry is made for the finger, so
            // its path is not collected.
            _recordStep(markerStroke(1, report, true, report.objectKind));
            return;
        }
        // Unlike an object touch, rain adds its marker and the finger still begins an arrow
        // stroke.
        if (report.rain)
            _recordStep(markerStroke(2, report, true, -1));
        mOpenStrokes.emplace(report.fingerId, markerStroke(HintFile::kArrow, report, false, -1));
        return;
    }
    StrokeInfo& stroke = open->second;
    const bool downOrUp = report.kind == HintTouchReport::Down || report.kind == HintTouchReport::Up;
    // Files the finished run before the current report is added, so this report's stamp becomes
    // the first of the next run. A stroke without a cut is not filed.
    if (downOrUp && stroke.open)
    {
        _recordStep(stroke);
        stroke.open = false;
        stroke.touches.clear();
    }
    // Comes after the filing above, which clears the flag; set earlier, a cut in this report would
    // be lost with it.
    if (report.cut)
        stroke.open = true;
    // Drops tiny moves to keep strokes short: a move of 0.05 is skipped, one of 0.2 is kept. Down
    // and Up are stored whatever their length.
    if (downOrUp || (report.current - report.previous).length() > kMinimumMove)
        stroke.touches.push_back(FingerStamp{report.previous, report.current});
}

// ---- Editing ----------------------------------------------------------------------------------

StrokeInfo* VisualHint::_selectedStroke()
{
    // Indices are checked on each use, so a selection that no longer fits the steps gives null.
    // The pointer leads into the step's vector and must not be kept across changes to it.
    if (mSelectedStep < 0 || mSelectedStep >= static_cast<int>(mSteps.steps.size()))
        return nullptr;
    HintStep& step = mSteps.steps[static_cast<size_t>(mSelectedStep)];
    if (mSelectedStroke < 0 || mSelectedStroke >= static_cast<int>(step.size()))
        return nullptr;
    return &step[static_cast<size_t>(mSelectedStroke)];
}

void VisualHint::editorDeselectAll()
{
    mSelectedStep = -1;
    mSelectedStroke = -1;
    mSelectedPoint = -1;
    mLabelSelected = false;
}

// Picks in two passes. While a touch is selected, the touches of that same stroke are tried first,
// and a hit returns true. Otherwise labels and arrow ends of all strokes compete, the selection is
// replaced and the result is false, even when something was found; callers read the selected
// indices for that.
bool VisualHint::editorSelectObject(const Orvel::Vector2& p)
{
    if (StrokeInfo* stroke = _selectedStroke(); stroke != nullptr && mSelectedPoint >= 0)
    {
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < stroke->touches.size(); ++i)
        {
            const float distance = (stroke->touches[i].cur - p).lengthSquared();
            if (distance <= kSelectRadiusSquared && (best < 0 || distance < bestDistance))
            {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        if (best >= 0)
        {
            mSelectedPoint = best;
            return true;
        }
    }
    const int previousStep = mSelectedStep;
    const int previousStroke = mSelectedStroke;
    const bool previousLabel = mLabelSelected;
    int step = -1, strokeIndex = -1, point = -1;
    bool label = false;
    float best = 0.0f;
    // Runs from the last step to the first and replaces the best only when strictly closer, so at
    // equal distance the later stroke wins.
    for (int i = static_cast<int>(mSteps.steps.size()) - 1; i >= 0; --i)
    {
        const HintStep& candidates = mSteps.steps[static_cast<size_t>(i)];
        for (int s = static_cast<int>(candidates.size()) - 1; s >= 0; --s)
        {
            const StrokeInfo& stroke = candidates[static_cast<size_t>(s)];
            const float toLabel = (stroke.labelPos - p).lengthSquared();
            if (toLabel <= kSelectRadiusSquared && (step < 0 || toLabel < best))
            {
                step = i;
                strokeIndex = s;
                point = -1;
                best = toLabel;
                // The first click on a label selects the whole stroke, a second one the label
                // alone, and a third the stroke again. editorSetSelectedPos uses this flag to
                // decide what moves.
                label = i == previousStep && s == previousStroke && !previousLabel;
            }
            if (stroke.type == HintFile::kArrow && !stroke.touches.empty())
            {
                const float toEnd = (stroke.touches.back().cur - p).lengthSquared();
                if (toEnd <= kSelectRadiusSquared && (step < 0 || toEnd < best))
                {
                    step = i;
                    strokeIndex = s;
                    point = static_cast<int>(stroke.touches.size()) - 1;
                    best = toEnd;
                    label = false;
                }
            }
        }
    }
    // With nothing in reach these are still -1, so a click on empty space clears the selection.
    mSelectedStep = step;
    mSelectedStroke = strokeIndex;
    mSelectedPoint = point;
    mLabelSelected = label;
    return false;
}

void VisualHint::editorSetSelectedPos(const Orvel::Vector2& p)
{
    StrokeInfo* stroke = _selectedStroke();
    if (stroke == nullptr)
        return;
    // No touch is selected, so either the label alone or the whole stroke moves. For the stroke,
    // the offset is measured from its first touch: from (10, 10) to (13, 9) it is (3, -1).
    if (mSelectedPoint < 0 || mSelectedPoint >= static_cast<int>(stroke->touches.size()))
    {
        if (mLabelSelected)
            stroke->labelPos = p;
        else if (!stroke->touches.empty())
        {
            stroke->groupOffset = p - stroke->touches.front().cur;
            HintFile::applyGroupOffset(*stroke);
        }
        return;
    }
    const size_t t = static_cast<size_t>(mSelectedPoint);
    // Keeps the touches chained: each prev equals the cur before it, and the first touch has prev
    // equal to its own cur. Without this the drawn line would break at the moved point.
    stroke->touches[t].cur = p;
    if (t == 0)
        stroke->touches[t].prev = p;
    if (t + 1 < stroke->touches.size())
        stroke->touches[t + 1].prev = p;
}

// Returns a pointer into the stroke, valid until its touches are added to or removed. Writing
// through it does not update the neighbouring prev; editorSetSelectedPos does that.
Orvel::Vector2* VisualHint::editorGetSelectedObjectPos()
{
    StrokeInfo* stroke = _selectedStroke();
    if (stroke == nullptr)
        return nullptr;
    if (mSelectedPoint >= 0 && mSelectedPoint < static_cast<int>(stroke->touches.size()))
        return &stroke->touches[static_cast<size_t>(mSelectedPoint)].cur;
    if (mLabelSelected || stroke->touches.empty())
        return &stroke->labelPos;
    return &stroke->touches.front().cur;
}

void VisualHint::editorRemoveCurSelectedPoint()
{
    StrokeInfo* stroke = _selectedStroke();
    // A stroke keeps at least one touch, so the last one cannot be removed.
    if (stroke == nullptr || stroke->touches.size() < 2 || mSelectedPoint < 0
        || mSelectedPoint >= static_cast<int>(stroke->touches.size()))
        return;
    const size_t t = static_cast<size_t>(mSelectedPoint);
    stroke->touches.erase(stroke->touches.begin() + static_cast<std::ptrdiff_t>(t));
    // The next touch becomes the start of the stroke and has no predecessor, so its prev is set to
    // its own position. The selection stays at index 0 and now means that touch.
    if (t == 0)
    {
        stroke->touches.front().prev = stroke->touches.front().cur;
        return;
    }
    // The selection falls back to the predecessor. After the erase, index t holds the follower:
    // removing 2 of five touches links the old touch 3 to touch 1.
    mSelectedPoint = static_cast<int>(t) - 1;
    if (t < stroke->touches.size())
        stroke->touches[t].prev = stroke->touches[t - 1].cur;
}

// Inserts p next to the nearest touch of the selected stroke, on the side that p lies towards, and
// links the neighbours to it. It needs a selected stroke but no selected touch.
void VisualHint::editorAddPoint(const Orvel::Vector2& p)
{
    StrokeInfo* stroke = _selectedStroke();
    if (stroke == nullptr || stroke->touches.empty())
        return;
    std::vector<FingerStamp>& touches = stroke->touches;
    size_t c = 0;
    for (size_t i = 1; i < touches.size(); ++i)
        if ((touches[i].cur - p).lengthSquared() < (touches[c].cur - p).lengthSquared())
            c = i;
    const Orvel::Vector2 toP = p - touches[c].cur;
    bool after = true;
    if (touches.size() > 1)
    {
        // The sign of the dot product tells the side. For touches at (0, 0), (10, 0), (20, 0) and
        // p at (12, 1), the nearest is the middle one and 2 * 10 is positive, so p goes after it.
        // At the last touch the direction points backwards, so the test is negated and a p beyond
        // the end is appended.
        if (c == 0)
            after = toP.dot(touches[1].cur - touches[0].cur) >= 0.0f;
        else if (c + 1 == touches.size())
            after = !(toP.dot(touches[c - 1].cur - touches[c].cur) >= 0.0f);
        else
            after = toP.dot(touches[c + 1].cur - touches[c].cur) >= 0.0f;
    }
    if (after)
    {
        touches.insert(touches.begin() + static_cast<std::ptrdiff_t>(c + 1), FingerStamp{touches[c].cur, p});
        if (c + 2 < touches.size())
            touches[c + 2].prev = p;
        return;
    }
    // Before the first touch, p becomes the new start and takes itself as prev. The old touch c
    // has moved to c + 1 and now starts from p.
    const Orvel::Vector2 from = c == 0 ? p : touches[c - 1].cur;
    touches.insert(touches.begin() + static_cast<std::ptrdiff_t>(c), FingerStamp{from, p});
    touches[c + 1].prev = p;
}

void VisualHint::editorReduceCurve()
{
    StrokeInfo* stroke = _selectedStroke();
    if (stroke == nullptr || mSelectedPoint < 0)
        return;
    stroke->touches = HintFile::reduceCurve(stroke->touches);
    // The shorter list may end before the selected index, so the selection moves to the last
    // remaining touch.
    if (mSelectedPoint >= static_cast<int>(stroke->touches.size()))
        mSelectedPoint = static_cast<int>(stroke->touches.size()) - 1;
}

void VisualHint::_editorRender(int layer, Orvel::SpriteBatch& batch)
{
    const StrokeInfo* stroke = _selectedStroke();
    if (stroke == nullptr)
        return;
    const Orvel::Vector2 c = cameraPosition();
    const Orvel::Vector2 s = cameraSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Sets the projection itself because the call for layer 0 comes without the one that render
    // sets up for the strokes.
    glOrthof(c.x - s.x / 2.0f, c.x + s.x / 2.0f, c.y - s.y / 2.0f, c.y + s.y / 2.0f, -5.0f, 5.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
    {
        // The marker on the label shows what a drag will move: small for the label alone, large
        // for the whole stroke.
        const float size = mLabelSelected ? 3.0f : 8.0f;
        batch.drawQuad(mEditorTexture, stroke->labelPos, 0.0f, Orvel::Vector2(size, size), Orvel::Color::Green);
    }
    else if (layer == 1 && mSelectedPoint >= 0)
    {
        for (size_t i = 0; i < stroke->touches.size(); ++i)
        {
            // The last touch is drawn twice as large, which makes the direction of the stroke
            // visible.
            const float size = i + 1 == stroke->touches.size() ? 2.0f : 1.0f;
            Orvel::Color colour = static_cast<int>(i) == mSelectedPoint ? Orvel::Color::Green : Orvel::Color::Red;
            colour.a = 128;
            batch.drawQuad(mEditorTexture, stroke->touches[i].cur, 0.0f, Orvel::Vector2(size, size), colour);
        }
    }
    batch.flush();
}

} // namespace Dadez
