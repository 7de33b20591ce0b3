// Turns a readable level source into the level image (one pixel per grid cell, in the 12 colours
// of the level editor palette) and the level file beside it (root "Objects": "Object", "Region"
// and "Properties" elements).
//
//   dadez_levelimage --root CONTENT --list OUT.list --folder Dadez/Levels SOURCE.level...
//
// Source: "#" comments; "name NAME" (the files are NAME.png and NAME.xml); "map" followed by the
// rows of cells up to "end", one character a cell:
//   . empty   d dirt   r rock   i ice   a algae   c coal   o object fill
//   w water   s steam  k cloud  K cloud holding water   x acid water
// then any number of
//   object NAME (cell=COL,ROW | at="X Y") Key=Value...     (Type, Filename, Angle, ... as properties)
//   region COL,ROW COL,ROW Key=Value...                      (top-left and bottom-right cells)
//   property Key=Value...                                    (level-wide properties)
// Values holding blanks are written in double quotes. The map's symbols, the image and the escaping
// of values are the game's own level writer's (World/LevelWriter), so the tool and the game's tests
// write levels alike.
#include "ToolKit.h"

#include <cstdio>
#include <map>
#include <set>

#include "World/LevelWriter.h"

using namespace DadezTools;

namespace
{

std::vector<std::string> quotedWords(const std::string& line, const std::string& where)
{
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    if (quoted)
        fail("%s: unclosed quote", where.c_str());
    if (!word.empty())
        out.push_back(word);
    return out;
}

std::string propertiesXml(const std::vector<std::string>& words, size_t first, const std::string& indent,
                          const std::string& where)
{
    if (first >= words.size())
        return "";
    std::string xml = indent + "<Properties>\n";
    for (size_t i = first; i < words.size(); ++i)
    {
        std::string key, value;
        if (!splitKeyValue(words[i], key, value) || key.empty())
            fail("%s: %s is not Key=Value", where.c_str(), words[i].c_str());
        xml += indent + "  <Property name=\"" + xmlEscape(key) + "\" value=\"" + xmlEscape(value) + "\"/>\n";
    }
    return xml + indent + "</Properties>\n";
}

bool parseCell(const std::string& text, int columns, int rows, int& column, int& row)
{
    char extra = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &column, &row, &extra) != 2)
        return false;
    return column >= 0 && row >= 0 && column < columns && row < rows;
}

void convert(const std::string& path, const std::string& folder, OutputList& outputs)
{
    std::string text;
    if (!readTextFile(path, text))
        fail("cannot read %s", path.c_str());
    std::string name;
    std::vector<std::string> rows;
    std::string body;
    std::set<std::string> objectNames;
    bool inMap = false;
    bool mapDone = false;
    int number = 0;
    for (const std::string& raw : splitLines(text))
    {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        const std::string line = trim(raw);
        if (inMap)
        {
            if (line == "end")
            {
                inMap = false;
                mapDone = true;
                continue;
            }
            if (!rows.empty() && line.size() != rows.front().size())
                fail("%s: every map row must be %zu cells wide", where.c_str(), rows.front().size());
            for (char c : line)
            {
                if (Dadez::LevelWriter::paletteIndexOfSymbol(c) < 0)
                    fail("%s: unknown cell '%c'", where.c_str(), c);
            }
            rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> words = quotedWords(line, where);
        const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
        const int height = static_cast<int>(rows.size());
        if (words[0] == "name" && words.size() == 2)
        {
            name = words[1];
        }
        else if (words[0] == "map")
        {
            if (mapDone)
                fail("%s: a second map", where.c_str());
            inMap = true;
        }
        else if (words[0] == "object" && words.size() >= 3)
        {
            if (!mapDone)
                fail("%s: objects come after the map", where.c_str());
            if (!objectNames.insert(words[1]).second)
                fail("%s: a second object named %s", where.c_str(), words[1].c_str());
            std::string key, value;
            splitKeyValue(words[2], key, value);
            std::string location;
            int column = 0, row = 0;
            float x = 0, y = 0;
            if (key == "cell" && parseCell(value, columns, height, column, row))
            {
                location = "    <GridLocation value=\"" + std::to_string(column) + "," + std::to_string(row) + "\"/>\n";
            }
            else if (key == "at" && std::sscanf(value.c_str(), "%f %f", &x, &y) == 2)
            {
                location = "    <AbsoluteLocation value=\"" + xmlEscape(value) + "\"/>\n";
            }
            else
            {
                fail("%s: an object's third word is cell=COL,ROW (inside the map) or at=\"X Y\"", where.c_str());
            }
            body += "  <Object name=\"" + xmlEscape(words[1]) + "\">\n" + location
                + propertiesXml(words, 3, "    ", where) + "  </Object>\n";
        }
        else if (words[0] == "region" && words.size() >= 3)
        {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!parseCell(words[1], columns, height, left, top) || !parseCell(words[2], columns, height, right, bottom)
                || right < left || bottom < top)
            {
                fail("%s: a region is \"region COL,ROW COL,ROW\", top-left then bottom-right, inside the map",
                     where.c_str());
            }
            body += "  <Region tlCell=\"" + words[1] + "\" brCell=\"" + words[2] + "\">\n"
                + propertiesXml(words, 3, "    ", where) + "  </Region>\n";
        }
        else if (words[0] == "property" && words.size() >= 2)
        {
            body += propertiesXml(words, 1, "  ", where);
        }
        else
        {
            fail("%s: unknown statement", where.c_str());
        }
    }
    if (inMap)
        fail("%s: the map has no \"end\"", path.c_str());
    if (name.empty() || rows.empty())
        fail("%s: a level needs a name and a map", path.c_str());

    std::vector<uint8_t> png;
    std::string error;
    if (!Dadez::LevelWriter::writeImage(rows, png, error))
        fail("%s: %s", path.c_str(), error.c_str());
    outputs.writeBytes(joinPath(folder, name + ".png"), png);
    outputs.writeText(joinPath(folder, name + ".xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Objects>\n" + body + "</Objects>\n");
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_levelimage");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string folder = args.get("folder", "Dadez/Levels");
    if (args.positional.empty())
        fail("no level sources given");
    for (const std::string& source : args.positional)
        convert(source, folder, outputs);
    outputs.save();
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
