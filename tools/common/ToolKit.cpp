/*
 * Shared groundwork for the command-line content tools: argument parsing, file and image access,
 * string helpers and a record of the files written. Writers report trouble through fail, which
 * prints a message under the tool's name and ends the process with status 1, so their callers have
 * no result to check; readers return false and leave the decision to the caller. A tool sets its
 * name first, runs its body under guardedMain and writes through OutputList, which checks each
 * path, places it below the content root and lists it on save.
 */
#include "ToolKit.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "World/LevelWriter.h"
#include <sys/stat.h>

namespace DadezTools
{

namespace
{
std::string gToolName = "tool";
}

void setToolName(const std::string& name)
{
    gToolName = name;
}

// Takes printf formats, so strings must be passed with c_str(). It does not return, and std::exit
// does not run the destructors of the callers' local objects.
void fail(const char* format, ...)
{
    std::fprintf(stderr, "%s: error: ", gToolName.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

// Turns a standard exception into the usual error line and status 1: a number option with the
// value "abc" makes std::stoi throw, and ends here.
int guardedMain(int argc, char** argv, int (*body)(int, char**))
{
    try
    {
        return body(argc, argv);
    }
    catch (const std::exception& error)
    {
        fail("%s", error.what());
    }
}

bool readTextFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

bool readBinaryFile(const std::string& path, std::vector<uint8_t>& out)
{
    // The text reader opens files in binary mode, so going through a string changes no bytes.
    std::string text;
    if (!readTextFile(path, text))
        return false;
    out.assign(text.begin(), text.end());
    return true;
}

void makeParentFolders(const std::string& path)
{
    // Searching from position 1 skips the slash of an absolute path, which would give an empty
    // folder name. For a/b/c.png it makes a, then a/b; the part after the last slash is taken as
    // the file.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        // A folder that already exists is fine, so repeated runs and files that share folders
        // pass.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        {
            fail("cannot create folder %s: %s", folder.c_str(), std::strerror(errno));
        }
    }
}

void writeFile(const std::string& path, const std::string& bytes)
{
    makeParentFolders(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers both opening
    // and writing.
    if (!out)
        fail("cannot write %s", path.c_str());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

bool loadImage(const std::string& path, Image& out)
{
    int channels = 0;
    // The 4 asks for RGBA whatever the file holds, so the pixel data is 4 bytes each even for a
    // grey or opaque image.
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data)
        return false;
    out.rgba.assign(data, data + static_cast<size_t>(out.width) * out.height * 4);
    stbi_image_free(data);
    return true;
}

void writePng(const std::string& path, const Image& image)
{
    makeParentFolders(path);
    // The last argument is the length of a row in bytes; rows follow each other without gaps.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
    {
        fail("cannot write PNG %s", path.c_str());
    }
}

std::string xmlEscape(const std::string& text)
{
    return Dadez::LevelWriter::xmlEscape(text);
}

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    // For " a b " the first kept character is at 1 and the last at 3, which gives a length of 3
    // and "a b".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> splitWhitespace(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    // Empty lines are kept, but a final line break adds none: "a\r\n\nb\n" gives "a", "" and "b".
    // Carriage returns are dropped wherever they stand.
    for (char c : text)
    {
        if (c == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (c != '\r')
        {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so it needs no length check.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stripExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder, so v1.2/readme stays whole. Only the last
    // extension goes: a.tar.gz becomes a.tar.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

std::string joinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Exactly one slash ends up at the seam: "a/" and "/b" give "a/b", as do "a" and "b".
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

std::string languageColumnName(const std::string& code)
{
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"en", "ENGLISH_NTSC"},
        {"fr", "FRENCH_NTSC"},
        {"it", "ITALIAN"},
        {"de", "GERMAN"},
        {"es", "SPANISH_NTSC"},
        {"ja", "JAPANESE"},
        {"ko", "KOREAN"},
        {"ru", "RUSSIAN"},
        {"nl", "DUTCH"},
        {"cs", "CZECH"},
        {"pl", "POLISH"},
        {"pt", "PORTUGUESE_BRAZILIAN"},
        {"zh-Hans", "CHINESE - SIMPLIFIED"},
        {"zh-Hant", "CHINESE - TRADITIONAL"},
    };
    for (const auto& [known, name] : names)
    {
        if (known == code)
            return name;
    }
    // Codes match exactly, case included; an empty result tells the caller that the code is
    // unknown.
    return "";
}

bool splitKeyValue(const std::string& word, std::string& key, std::string& value)
{
    // Splits at the first equals sign, so "a=b=c" gives "a" and "b=c". Without one, key and value
    // are left as they were.
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return false;
    key = word.substr(0, equals);
    value = word.substr(equals + 1);
    return true;
}

OutputList::OutputList(std::string contentRoot, std::string listPath)
    : mRoot(std::move(contentRoot))
    , mListPath(std::move(listPath))
{
}

std::string OutputList::absolute(const std::string& relative) const
{
    return joinPath(mRoot, relative);
}

void OutputList::add(const std::string& relative)
{
    // Two dots are refused anywhere in the path, so a file name such as a..b.png is turned down as
    // well.
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos)
    {
        fail("output path %s must stay inside the content tree", relative.c_str());
    }
    mFiles.push_back(relative);
}

void OutputList::writeText(const std::string& relative, const std::string& text)
{
    add(relative);
    writeFile(absolute(relative), text);
}

void OutputList::writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    add(relative);
    writeFile(absolute(relative), bytes);
}

void OutputList::writePng(const std::string& relative, const Image& image)
{
    add(relative);
    // The namespace is needed because the member of the same name hides the free function.
    DadezTools::writePng(absolute(relative), image);
}

void OutputList::save() const
{
    // One path per line, relative to the content root and in the order of writing. The list's own
    // path is not joined to that root.
    std::string text;
    for (const std::string& file : mFiles)
        text += file + "\n";
    writeFile(mListPath, text);
}

Arguments::Arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        // An option takes the next word as its value whatever it looks like, even one that starts
        // with "--". As the last word it has no value and becomes positional.
        if (startsWith(word, "--") && i + 1 < argc)
        {
            named.emplace_back(word.substr(2), argv[++i]);
        }
        else
        {
            positional.push_back(word);
        }
    }
}

std::string Arguments::get(const std::string& name, const std::string& fallback) const
{
    // When an option is given twice, the first one counts.
    for (const auto& [key, value] : named)
    {
        if (key == name)
            return value;
    }
    return fallback;
}

std::string Arguments::require(const std::string& name) const
{
    // Presence is what is tested, so an option given with an empty value passes.
    if (!has(name))
        fail("missing argument --%s", name.c_str());
    return get(name);
}

bool Arguments::has(const std::string& name) const
{
    for (const auto& entry : named)
    {
        if (entry.first == name)
            return true;
    }
    return false;
}

} // namespace DadezTools
