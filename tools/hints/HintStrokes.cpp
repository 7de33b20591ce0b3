// Turns a level's solution strokes, written in map cells, into the level's hint file
// "<name>_hints.xml" (root "HintSteps", version 1, numbers in "%f"), which the play screen finds
// beside the level image and the visual hints screen draws step by step.
//
//   dadez_hintstrokes --root CONTENT --list OUT.list --folder Dadez/Levels SOURCE.hints...
//
// SOURCE.hints stands beside SOURCE.level (same name), whose map gives the grid size. Lines:
//   # comment
//   step                                   starts the next hint step
//   TYPE COL,ROW [COL,ROW...] [label=COL,ROW]
// TYPE is arrow, circle, rain, platform or warning. An arrow is a finger stroke through the cells
// in order; the others mark the first cell. Without a label the step number stands 4 world units
// above the first cell. Cells become world positions as the level world lays its grid out: cells
// of 0.8 units, the map centred on the origin, row 0 at the top.
#include "ToolKit.h"

#include <algorithm>
#include <cstdio>

using namespace DadezTools;

namespace
{

constexpr float kCellSize = 0.8f;
constexpr float kLabelRise = 4.0f;
const char* const kTypes[] = {"arrow", "circle", "rain", "platform", "warning"};

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
};

struct MapSize
{
    int columns = 0;
    int rows = 0;
};

MapSize readMapSize(const std::string& levelPath)
{
    std::string text;
    if (!readTextFile(levelPath, text))
        fail("%s: cannot read the level beside the hint source", levelPath.c_str());
    MapSize size;
    bool inMap = false;
    for (const std::string& raw : splitLines(text))
    {
        const std::string line = trim(raw);
        if (line == "map")
            inMap = true;
        else if (line == "end")
            inMap = false;
        else if (inMap && !line.empty())
        {
            size.columns = std::max(size.columns, static_cast<int>(line.size()));
            size.rows += 1;
        }
    }
    if (size.columns == 0 || size.rows == 0)
        fail("%s: the level has no map", levelPath.c_str());
    return size;
}

Point cellToWorld(const std::string& word, const MapSize& map, const std::string& where)
{
    int column = 0;
    int row = 0;
    char tail = 0;
    if (std::sscanf(word.c_str(), "%d,%d%c", &column, &row, &tail) != 2)
        fail("%s: \"%s\" is not a cell COL,ROW", where.c_str(), word.c_str());
    if (column < 0 || row < 0 || column >= map.columns || row >= map.rows)
        fail("%s: cell %s lies outside the %dx%d map", where.c_str(), word.c_str(), map.columns, map.rows);
    Point p;
    p.x = -static_cast<float>(map.columns) * kCellSize / 2.0f + (static_cast<float>(column) + 0.5f) * kCellSize;
    p.y = static_cast<float>(map.rows) * kCellSize / 2.0f - (static_cast<float>(row) + 0.5f) * kCellSize;
    return p;
}

std::string pair(const Point& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "%f %f", static_cast<double>(p.x), static_cast<double>(p.y));
    return text;
}

bool knownType(const std::string& type)
{
    for (const char* name : kTypes)
        if (type == name)
            return true;
    return false;
}

std::string strokeXml(const std::vector<std::string>& words, const MapSize& map, const std::string& where)
{
    std::vector<Point> cells;
    Point label;
    bool hasLabel = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        std::string key, value;
        if (splitKeyValue(words[i], key, value))
        {
            if (key != "label")
                fail("%s: unknown option \"%s\"", where.c_str(), key.c_str());
            label = cellToWorld(value, map, where);
            hasLabel = true;
        }
        else
            cells.push_back(cellToWorld(words[i], map, where));
    }
    if (cells.empty())
        fail("%s: a %s needs at least one cell", where.c_str(), words[0].c_str());
    if (!hasLabel)
        label = Point{cells.front().x, cells.front().y + kLabelRise};
    std::string xml = "    <Action Type=\"" + words[0] + "\" GroupOffset=\"" + pair(Point{}) + "\" LabelPos=\""
        + pair(label) + "\">\n";
    const size_t last = words[0] == "arrow" ? cells.size() : 1;
    for (size_t i = 0; i < last; ++i)
        xml += "      <Touch PrevPos=\"" + pair(cells[i == 0 ? 0 : i - 1]) + "\" CurPos=\"" + pair(cells[i]) + "\"/>\n";
    return xml + "    </Action>\n";
}

void convert(const std::string& source, const std::string& folder, OutputList& outputs)
{
    std::string text;
    if (!readTextFile(source, text))
        fail("%s: cannot read", source.c_str());
    const std::string name = stripExtension(baseName(source));
    const std::string levelPath = source.substr(0, source.size() - baseName(source).size()) + name + ".level";
    const MapSize map = readMapSize(levelPath);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HintSteps>\n  <Meta Version=\"1\"/>\n";
    bool inStep = false;
    int number = 0;
    for (const std::string& raw : splitLines(text))
    {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = source + ":" + std::to_string(number);
        const std::vector<std::string> words = splitWhitespace(line);
        if (words[0] == "step")
        {
            xml += inStep ? "  </Step>\n  <Step>\n" : "  <Step>\n";
            inStep = true;
        }
        else if (knownType(words[0]))
        {
            if (!inStep)
                fail("%s: a stroke before the first \"step\"", where.c_str());
            xml += strokeXml(words, map, where);
        }
        else
            fail("%s: unknown line \"%s\"", where.c_str(), words[0].c_str());
    }
    if (!inStep)
        fail("%s: no step", source.c_str());
    xml += "  </Step>\n</HintSteps>\n";
    outputs.writeText(joinPath(folder, name + "_hints.xml"), xml);
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_hintstrokes");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string folder = args.get("folder", "Dadez/Levels");
    for (const std::string& source : args.positional)
        convert(source, folder, outputs);
    outputs.save();
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
