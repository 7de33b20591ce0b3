#pragma once

// Small pieces the world tests share: an open room of rock, and the object definitions the wind
// tests serve (a fan or vacuum, a vacuum's cloud attraction field).
#include <string>
#include <vector>

namespace TestSupport
{

// An open room of the given size with a rock wall around it.
inline std::vector<std::string> room(int columns, int rows)
{
    std::vector<std::string> map(size_t(rows), "r" + std::string(size_t(columns - 2), '.') + "r");
    map.front() = std::string(size_t(columns), 'r');
    map.back() = std::string(size_t(columns), 'r');
    return map;
}

// A body (shape 0) and a slightly larger outline (shape 1), facing local +x.
inline constexpr const char* kFanDefinition
    = "<InteractiveObject><Shapes>"
      "<Shape><Point pos=\"-1.5 -1.5\"/><Point pos=\"1.5 -1.5\"/><Point pos=\"1.5 1.5\"/><Point pos=\"-1.5 "
      "1.5\"/></Shape>"
      "<Shape><Point pos=\"-2 -2\"/><Point pos=\"2 -2\"/><Point pos=\"2 2\"/><Point pos=\"-2 2\"/></Shape>"
      "</Shapes></InteractiveObject>";
// Shape 3 of the field pulls towards the vacuum; the others are placed away from the tests.
inline constexpr const char* kFieldDefinition
    = "<InteractiveObject><Shapes>"
      "<Shape><Point pos=\"-1 -1\"/><Point pos=\"1 -1\"/><Point pos=\"1 1\"/><Point pos=\"-1 1\"/></Shape>"
      "<Shape><Point pos=\"-6 4\"/><Point pos=\"-1 4\"/><Point pos=\"-1 9\"/><Point pos=\"-6 9\"/></Shape>"
      "<Shape><Point pos=\"2 4\"/><Point pos=\"12 4\"/><Point pos=\"12 9\"/><Point pos=\"2 9\"/></Shape>"
      "<Shape><Point pos=\"2 -3\"/><Point pos=\"12 -3\"/><Point pos=\"12 3\"/><Point pos=\"2 3\"/></Shape>"
      "<Shape><Point pos=\"2 -9\"/><Point pos=\"12 -9\"/><Point pos=\"12 -4\"/><Point pos=\"2 -4\"/></Shape>"
      "<Shape><Point pos=\"-6 -9\"/><Point pos=\"-1 -9\"/><Point pos=\"-1 -4\"/><Point pos=\"-6 -4\"/></Shape>"
      "</Shapes><DefaultProperties><Property name=\"FluidsCollide\" value=\"0\"/></DefaultProperties>"
      "</InteractiveObject>";

} // namespace TestSupport
