// Generates the localised text table ("TEXT_ID" header) and the subtitle table
// ("SOUND_FILE_REFERENCE" header with a "character_name" column) from readable sources, and the
// list of voice lines that the sound synthesiser speaks.
//
//   dadez_texttable --root CONTENT --list OUT.list --strings strings.txt --voice voice.txt
//                   --voice-lines voice_lines.tsv [--charsets FOLDER]
//
// Source format (both files): "#" starts a comment line; "languages: en fr de" names the columns
// (first is the reference language); a line without indentation starts an entry, indented
// "xx: text" lines give its text per language ("\n" in a text is a line break). In voice.txt an
// entry line reads "line KEY CHARACTER", and "character NAME voice=V pitch=P speed=S [xx=V ...]"
// says how a character's lines are spoken; an indented "xx spoken: text" line gives what the
// synthesiser reads for that language when the subtitle's script is one it cannot read (kana for
// Japanese, tone-numbered pinyin for Chinese). A text missing in a language falls back to the
// reference language, with a warning.
//
// With --charsets, FOLDER/<language>.chars lists every character that language's texts use
// (strings and subtitles), as comma-separated code points: the fonts of that language are baked
// for exactly those characters.
#include "ToolKit.h"

#include <cstdio>
#include <map>
#include <set>

using namespace DadezTools;

namespace
{

struct Entry
{
    std::string key;
    std::string character; // voice lines only
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> spoken; // voice lines only: what the synthesiser reads
    int line = 0;
};

struct Character
{
    std::map<std::string, std::string> voices; // language -> espeak voice
    std::string pitch = "50";
    std::string speed = "160";
};

struct Source
{
    std::vector<std::string> languages;
    std::vector<Entry> entries;
    std::map<std::string, Character> characters;
};

std::string unescape(const std::string& text, const std::string& file, int line)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\t')
            fail("%s:%d: a tab cannot stand in a text", file.c_str(), line);
        if (text[i] == '\\' && i + 1 < text.size())
        {
            const char next = text[++i];
            if (next == 'n')
                out += '\n';
            else if (next == '\\')
                out += '\\';
            else
                fail("%s:%d: unknown escape \\%c", file.c_str(), line, next);
        }
        else
        {
            out += text[i];
        }
    }
    if (!out.empty() && (out.front() == '\n' || out.front() == '\r'))
    {
        fail("%s:%d: a text cannot begin with a line break (the reader drops it)", file.c_str(), line);
    }
    return out;
}

Source parse(const std::string& file, bool voice)
{
    std::string content;
    if (!readTextFile(file, content))
        fail("cannot read %s", file.c_str());
    Source source;
    std::map<std::string, int> seen;
    int number = 0;
    for (const std::string& raw : splitLines(content))
    {
        ++number;
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#')
            continue;
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        if (startsWith(text, "languages:"))
        {
            source.languages = splitWhitespace(text.substr(10));
            for (const std::string& language : source.languages)
            {
                if (languageColumnName(language).empty())
                    fail("%s:%d: unknown language %s", file.c_str(), number, language.c_str());
            }
        }
        else if (indented)
        {
            if (source.entries.empty())
                fail("%s:%d: a text before any entry", file.c_str(), number);
            const size_t colon = text.find(':');
            if (colon == std::string::npos)
                fail("%s:%d: expected \"xx: text\"", file.c_str(), number);
            std::vector<std::string> label = splitWhitespace(text.substr(0, colon));
            const bool spoken = voice && label.size() == 2 && label[1] == "spoken";
            if (label.size() != 1 && !spoken)
                fail("%s:%d: expected \"xx: text\"", file.c_str(), number);
            const std::string language = label.front();
            bool known = false;
            for (const std::string& l : source.languages)
                known = known || l == language;
            if (!known)
                fail("%s:%d: language %s is not in the languages line", file.c_str(), number, language.c_str());
            Entry& entry = source.entries.back();
            (spoken ? entry.spoken : entry.texts)[language] = unescape(trim(text.substr(colon + 1)), file, number);
        }
        else if (voice && startsWith(text, "character "))
        {
            const std::vector<std::string> words = splitWhitespace(text);
            if (words.size() < 2)
                fail("%s:%d: character without a name", file.c_str(), number);
            Character& character = source.characters[words[1]];
            for (size_t i = 2; i < words.size(); ++i)
            {
                std::string key, value;
                if (!splitKeyValue(words[i], key, value))
                    fail("%s:%d: expected key=value", file.c_str(), number);
                if (key == "pitch")
                    character.pitch = value;
                else if (key == "speed")
                    character.speed = value;
                else if (key == "voice")
                    character.voices["*"] = value;
                else
                    character.voices[key] = value;
            }
        }
        else
        {
            Entry entry;
            entry.line = number;
            const std::vector<std::string> words = splitWhitespace(text);
            if (voice)
            {
                if (words.size() != 3 || words[0] != "line")
                    fail("%s:%d: expected \"line KEY CHARACTER\"", file.c_str(), number);
                entry.key = words[1];
                entry.character = words[2];
                if (!source.characters.count(entry.character))
                    fail("%s:%d: unknown character %s", file.c_str(), number, entry.character.c_str());
            }
            else
            {
                if (words.size() != 1)
                    fail("%s:%d: a text id is one word", file.c_str(), number);
                entry.key = words[0];
            }
            if (seen.count(entry.key))
                fail("%s:%d: %s was already given on line %d", file.c_str(), number, entry.key.c_str(),
                     seen[entry.key]);
            seen[entry.key] = number;
            source.entries.push_back(entry);
        }
    }
    if (source.languages.empty())
        fail("%s: no languages line", file.c_str());
    for (Entry& entry : source.entries)
    {
        const std::string& reference = source.languages.front();
        if (!entry.texts.count(reference))
            fail("%s:%d: %s has no %s text", file.c_str(), entry.line, entry.key.c_str(), reference.c_str());
        for (const std::string& language : source.languages)
        {
            if (entry.texts.count(language))
                continue;
            std::fprintf(stderr, "dadez_texttable: warning: %s has no %s text, using %s\n", entry.key.c_str(),
                         language.c_str(), reference.c_str());
            entry.texts[language] = entry.texts[reference];
        }
    }
    return source;
}

// Every cell is followed by a tab and every row by a line end, as the table reader expects.
std::string table(const Source& source, const std::string& firstColumn, bool voice)
{
    std::string text = firstColumn;
    if (voice)
        text += "\tcharacter_name";
    for (const std::string& language : source.languages)
        text += "\t" + languageColumnName(language);
    text += "\n";
    for (const Entry& entry : source.entries)
    {
        text += entry.key + "\t";
        if (voice)
            text += entry.character + "\t";
        for (const std::string& language : source.languages)
            text += entry.texts.at(language) + "\t";
        text += "\n";
    }
    return text;
}

// The espeak-ng voice that reads a language's lines: the language code itself where espeak-ng knows
// it, Brazilian Portuguese for "pt", and Mandarin read from pinyin for both Chinese scripts.
std::string espeakLanguage(const std::string& language)
{
    if (language == "pt")
        return "pt-br";
    if (language == "zh-Hans" || language == "zh-Hant")
        return "cmn-latn-pinyin";
    return language;
}

// Appends the code points of UTF-8 text to the set; refuses bytes that are not UTF-8.
void addCodePoints(const std::string& text, const std::string& where, std::set<uint32_t>& codes)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6          ? 2
            : (lead >> 4) == 0xE          ? 3
            : (lead >> 3) == 0x1E         ? 4
                                          : 0;
        if (length == 0 || i + length > text.size())
            fail("%s: the text is not UTF-8", where.c_str());
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                fail("%s: the text is not UTF-8", where.c_str());
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code != '\n')
            codes.insert(code);
        i += length;
    }
}

// Writes FOLDER/<language>.chars for every language of the strings and the subtitles.
void writeCharacterSets(const std::string& folder, const Source& strings, const Source& voice)
{
    std::map<std::string, std::set<uint32_t>> sets;
    for (const Source* source : {&strings, &voice})
    {
        for (const Entry& entry : source->entries)
        {
            for (const auto& [language, text] : entry.texts)
                addCodePoints(text, entry.key + " (" + language + ")", sets[language]);
        }
    }
    for (const auto& [language, codes] : sets)
    {
        std::string list;
        for (const uint32_t code : codes)
            list += (list.empty() ? "" : ",") + std::to_string(code);
        writeFile(joinPath(folder, language + ".chars"), list + "\n");
    }
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_texttable");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const Source strings = parse(args.require("strings"), false);
    const Source voice = parse(args.require("voice"), true);
    outputs.writeText("Dadez/Script/Qelm.txt", table(strings, "TEXT_ID", false));
    outputs.writeText("Dadez/Script/VO.txt", table(voice, "SOUND_FILE_REFERENCE", true));
    outputs.save();

    // The voice lines for the synthesiser: key, language, espeak voice, pitch, speed, text.
    std::string lines;
    for (const Entry& entry : voice.entries)
    {
        const Character& character = voice.characters.at(entry.character);
        for (const std::string& language : voice.languages)
        {
            std::string speaker = character.voices.count(language) ? character.voices.at(language) : "";
            if (speaker.empty())
            {
                const std::string fallback = character.voices.count("*") ? character.voices.at("*") : "";
                speaker = espeakLanguage(language)
                    + fallback.substr(fallback.find('+') == std::string::npos ? fallback.size() : fallback.find('+'));
            }
            std::string text = entry.spoken.count(language) ? entry.spoken.at(language) : entry.texts.at(language);
            for (char& c : text)
                if (c == '\n')
                    c = ' ';
            lines += entry.key + "\t" + language + "\t" + speaker + "\t" + character.pitch + "\t" + character.speed
                + "\t" + text + "\n";
        }
    }
    writeFile(args.require("voice-lines"), lines);
    if (args.has("charsets"))
        writeCharacterSets(args.get("charsets"), strings, voice);
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
