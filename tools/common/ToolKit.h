// Shared helpers of the content tools: file and text handling, PNG input and output, XML text
// escaping, and the list of files a tool wrote into the content tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DadezTools
{

// Prints "<tool>: error: <message>" to the standard error stream and ends the program with 1.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setToolName(const std::string& name);

// Runs a tool's body; an exception (such as a number that does not parse) becomes a clear
// error and exit code 1 instead of an abort.
int guardedMain(int argc, char** argv, int (*body)(int, char**));

bool readTextFile(const std::string& path, std::string& out);
bool readBinaryFile(const std::string& path, std::vector<uint8_t>& out);
// Writes the bytes, creating missing parent folders; fails the tool when it can't.
void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void makeParentFolders(const std::string& path);

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top first, 4 bytes a pixel
    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
bool loadImage(const std::string& path, Image& out);
void writePng(const std::string& path, const Image& image);

std::string xmlEscape(const std::string& text);
std::string trim(const std::string& text);
std::vector<std::string> splitWhitespace(const std::string& text);
std::vector<std::string> splitLines(const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
std::string baseName(const std::string& path);       // "a/b/c.png" -> "c.png"
std::string stripExtension(const std::string& name); // "c.png" -> "c"
std::string joinPath(const std::string& a, const std::string& b);

// The text-table column name of a language code ("en" -> "ENGLISH_NTSC", "zh-Hans" ->
// "CHINESE - SIMPLIFIED"); empty when the code is not one of the game's languages.
std::string languageColumnName(const std::string& code);

// A "key=value" word; false when the word has no "=".
bool splitKeyValue(const std::string& word, std::string& key, std::string& value);

// The files a tool wrote, relative to the content root, recorded in a list file that the
// manifest step reads. Paths are recorded in the order written.
class OutputList
{
public:
    OutputList(std::string contentRoot, std::string listPath);
    std::string absolute(const std::string& relative) const;
    void add(const std::string& relative);
    void writeText(const std::string& relative, const std::string& text);
    void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes);
    void writePng(const std::string& relative, const Image& image);
    void save() const;

private:
    std::string mRoot;
    std::string mListPath;
    std::vector<std::string> mFiles;
};

// Parses "--name value" pairs; the remaining words are positional.
struct Arguments
{
    Arguments(int argc, char** argv);
    std::string get(const std::string& name, const std::string& fallback = "") const;
    std::string require(const std::string& name) const;
    bool has(const std::string& name) const;
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> positional;
};

} // namespace DadezTools
