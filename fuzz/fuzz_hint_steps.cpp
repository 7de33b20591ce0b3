// Feeds arbitrary bytes to the hint-stroke file reader (smoothed and raw), writes what was read and
// reads the writing back, then runs the hint editor's operations over the strokes.
#include <cstddef>
#include <cstdint>

#include "FuzzQuiet.h"
#include "Hints/HintSteps.h"
#include "Hints/VisualHint.h"

// The bytes are read twice, smoothed and raw, but only the raw read decides whether the run goes
// on. Its strokes are written, read back, and then copied into a VisualHint whose editor calls run
// in sequence, each starting from the selection and points the previous one left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        fuzzQuiet();
        return true;
    }();
    (void)quiet;
    Dadez::HintSteps smoothed;
    Dadez::HintFile::read(data, size, false, smoothed);
    Dadez::HintSteps raw;
    if (!Dadez::HintFile::read(data, size, true, raw))
        return 0;
    const std::string written = Dadez::HintFile::write(raw.steps);
    Dadez::HintSteps again;
    Dadez::HintFile::read(written.data(), written.size(), true, again);

    Orvel::Vector2 position(0.0f, 0.0f), view(64.0f, 96.0f), reference(64.0f, 96.0f);
    Dadez::VisualHint hint;
    hint.initHints(&position, &view, &reference, "/fuzz/level.png", false);
    hint.getSteps() = raw.steps;
    // Walks raw.steps rather than the hint's own steps, so points added or removed by the editor
    // calls cannot disturb the iteration.
    for (const Dadez::HintStep& step : raw.steps)
        for (const Dadez::StrokeInfo& stroke : step)
        {
            // back() on an empty container is undefined, so strokes without touches are skipped.
            if (stroke.touches.empty())
                continue;
            const Orvel::Vector2 end = stroke.touches.back().cur;
            hint.editorSelectObject(end);
            hint.editorSelectObject(end);
            hint.editorAddPoint(end + Orvel::Vector2(1.0f, 1.0f));
            hint.editorSetSelectedPos(end + Orvel::Vector2(0.5f, 0.0f));
            hint.editorRemoveCurSelectedPoint();
            hint.editorReduceCurve();
            hint.editorSelectObject(stroke.labelPos);
            hint.editorSetSelectedPos(stroke.labelPos);
        }
    return 0;
}
