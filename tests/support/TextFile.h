// The whole text of a file, for tests that read a level's solution or a script beside it; empty
// when the file does not open (the parser that reads it then says what is missing).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport
{
inline std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace TestSupport
