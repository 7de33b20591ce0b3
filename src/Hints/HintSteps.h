// The finger strokes of a level's visual hint and their file, "<level>_hints.xml" (root
// "HintSteps"): the records, the reader (versions 0 and 1), the writer (version 1, "%f" numbers),
// the smoothing and thinning passes over a stroke's touches and the user-folder path a hint file
// is saved to. Everything here is plain data and text, so the file can be read and written without
// a screen or a GL context (the fuzz target and the content tests do).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Math/Vector2.h"

namespace Dadez
{

// One segment of a finger path in world units; in a well-formed stroke each touch starts where the
// previous one ended.
struct FingerStamp
{
    Orvel::Vector2 prev;
    Orvel::Vector2 cur;
};

// One stroke or marker of a step.
struct StrokeInfo
{
    int type = 0; // index into kHintStepTypeNames, -1 for a type the table does not name
    Orvel::Vector2 labelPos;
    Orvel::Vector2 groupOffset; // a pending move of the whole stroke, zero once applied
    bool open = true;           // recording flag; true for strokes read from a file
    int objectType = -1;        // interactive-object kind a "circle" marker points at, -1 none
    std::vector<FingerStamp> touches;
};

using HintStep = std::vector<StrokeInfo>;

struct HintSteps
{
    std::vector<HintStep> steps;
    int stepCount = 0; // "Step" elements read, including those left without strokes
};

namespace HintFile
{

inline constexpr std::array<const char*, 5> kHintStepTypeNames = {"arrow", "circle", "rain", "platform", "warning"};
inline constexpr int kArrow = 0;
inline constexpr int kCurrentVersion = 1;
inline constexpr const char* kSuffix = "_hints.xml";

// The index of the name in kHintStepTypeNames (exact match), else -1.
int getHintStepType(const std::string& name);
// The name written for a type: the table's, or "unknown".
const char* typeName(int type);

// The content path of a level's hint file: the level path without its extension + "_hints.xml".
std::string hintFilePathFor(const std::string& levelPath);

// Parses a hint file and appends its steps. Strokes without touches are dropped; the others are
// smoothed (unless `raw`) and have their group offset applied. Returns false (nothing appended)
// when the data is not a "HintSteps" document.
bool read(const void* data, size_t size, bool raw, HintSteps& into);

// The version-1 document of the steps, indented, numbers in "%f".
std::string write(const std::vector<HintStep>& steps);

// Moves the label and every touch by the group offset, then zeroes the offset.
void applyGroupOffset(StrokeInfo& stroke);
// Two subdivision passes: 3 touches become 5 then 9; 1 or 2 pass unchanged.
std::vector<FingerStamp> smoothCurve(const std::vector<FingerStamp>& touches);
std::vector<FingerStamp> subdividePoints(const std::vector<FingerStamp>& touches);
// Roughly halves a stroke's touches (5 leave 3, 4 leave 3).
std::vector<FingerStamp> reduceCurve(const std::vector<FingerStamp>& touches);

// Where a level's hint file is saved: <userBase>/Dadez/Levels/<level file name>_hints.xml. None
// when the user folder is unset, or the level path names a ".." component or has no file name.
std::optional<std::string> userSavePath(const std::string& userBase, const std::string& levelPath);
// The copy destination "Content/Dadez/Levels/<folder>/.../<name>_hints.xml". None when a folder
// is empty, ".", "..", absolute or holds a separator, or the level path is refused as above.
std::optional<std::string> contentCopyPath(const std::vector<std::string>& folders, const std::string& levelPath);

} // namespace HintFile

} // namespace Dadez
