// Synthesises the game's sounds from a readable recipe file and writes the sound list
// (root "SoundList"): effects as 16-bit mono WAV, music loops as Ogg Vorbis (through sox), and
// voice lines spoken by espeak-ng in every language of the subtitle source.
//
//   dadez_synth --root CONTENT --list OUT.list --recipes sounds.txt --voice-lines voice_lines.tsv
//               --work BUILD_FOLDER
//
// Recipe file, one statement a line ("#" comments; paths are below /Dadez/Audio/):
//   group id=N [loop] [alwaysInMemory] [isMusic] [isVO]
//     sound file=SFX/x.wav [volume=V] | LAYER | LAYER ...
//     voice key=KEY [volume=V]               (a line of the subtitle source, in VO/)
//   music id=N
//     track file=Music/x.ogg tempo=BPM melody="..." bass="..." drums="..."
// A LAYER is key=value words: wave=sine|square|triangle|saw|noise freq=HZ [to=HZ] dur=S
//   [start=S] [vol=V] [attack=S] [curve=C] [cutoff=HZ] [vibrato=HZ] [depth=SEMITONES]
// The sounds of a loop group lose their last 20 ms, cross-faded into their start, so that the
// loop's end runs into its start without a click (filters, glides and vibrato need not line up).
// Music steps are eighth notes: note names such as C4 or F#3, "-" holds, "." rests; drums use
// k (kick), s (snare) and h (hat).
#include "ToolKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace DadezTools;

namespace
{

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A deterministic noise source (the same sound on every build).
class Noise
{
public:
    // The multiplication wraps at 32 bits and spreads neighbouring seeds far apart, which matters
    // because callers simply count their seeds up.
    explicit Noise(uint32_t seed)
        : mState(seed * 2654435761u + 1u)
    {
    }
    double next()
    {
        mState = mState * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat soonest in a generator of this kind. The
        // other 24 give a value from -1 up to just below 1: the state 0x80000000 gives 0.
        return (mState >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }

private:
    uint32_t mState;
};

struct Layer
{
    std::string wave = "sine";
    // Times are in seconds. A "to" that is not positive means no glide, and a cutoff of 0 means no
    // filter.
    double freq = 440, to = -1, dur = 0.1, start = 0, vol = 0.8, attack = 0.005, curve = 2, cutoff = 0;
    double vibrato = 0, depth = 0;
};

// The phase counts cycles, not radians, and just its fraction matters: 2.25 is a quarter of the
// way through a wave. The triangle starts at 1, reaches -1 at half a cycle and returns.
double waveform(const std::string& wave, double phase)
{
    const double p = phase - std::floor(phase);
    if (wave == "sine")
        return std::sin(2 * kPi * p);
    if (wave == "square")
        return p < 0.5 ? 0.6 : -0.6;
    if (wave == "triangle")
        return 4 * std::abs(p - 0.5) - 1;
    if (wave == "saw")
        return (2 * p - 1) * 0.7;
    fail("unknown wave %s", wave.c_str());
}

// Adds one layer into the buffer (growing it as needed); `seed` picks the noise.
void renderLayer(const Layer& layer, std::vector<double>& buffer, uint32_t seed)
{
    // Start and length become sample counts: start 0.5 and dur 0.5 fill samples 11025 to 22049, so
    // the buffer must hold at least 22050.
    const size_t first = static_cast<size_t>(layer.start * kRate);
    const size_t count = static_cast<size_t>(layer.dur * kRate);
    if (buffer.size() < first + count)
        buffer.resize(first + count, 0.0);
    Noise noise(seed);
    double phase = 0;
    double filtered = 0;
    const double target = layer.to > 0 ? layer.to : layer.freq;
    // The share of the way that a one-pole low-pass filter moves towards each new value. A cutoff
    // of 2500 Hz gives about 0.51; without a cutoff it is 1 and the filter passes the input
    // unchanged.
    const double alpha = layer.cutoff > 0 ? 1 - std::exp(-2 * kPi * layer.cutoff / kRate) : 1;
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / count;
        // Glides by equal ratios, as the ear hears pitch: from 150 to 45 Hz the middle is about 82
        // Hz, not 97.5. The division needs a positive freq.
        double frequency = layer.freq * std::pow(target / layer.freq, t);
        // Depth is in semitones to either side, so 12 would swing a full octave up and down.
        if (layer.vibrato > 0)
            frequency *= std::pow(2.0, layer.depth / 12 * std::sin(2 * kPi * layer.vibrato * i / kRate));
        double value = layer.wave == "noise" ? noise.next() : waveform(layer.wave, phase);
        // The phase is summed up step by step instead of being computed from the time, so the wave
        // stays continuous while the frequency changes.
        phase += frequency / kRate;
        filtered += alpha * (value - filtered);
        value = filtered;
        const double seconds = static_cast<double>(i) / kRate;
        const double attack = layer.attack > 0 ? std::min(1.0, seconds / layer.attack) : 1.0;
        // A linear rise over the attack time multiplied by a fall towards zero at the layer's end.
        // With a curve of 2 the fall stands at a quarter halfway through.
        const double envelope = attack * std::pow(1.0 - t, layer.curve);
        // Layers are added without a limit; wavBytes brings the sum back into range.
        buffer[first + i] += value * envelope * layer.vol;
    }
}

// Words that are not given keep the defaults of Layer. A number that cannot be read makes
// std::stod throw.
Layer parseLayer(const std::vector<std::string>& words)
{
    Layer layer;
    for (const std::string& word : words)
    {
        std::string key, value;
        if (!splitKeyValue(word, key, value))
            fail("layer word %s is not key=value", word.c_str());
        if (key == "wave")
            layer.wave = value;
        else if (key == "freq")
            layer.freq = std::stod(value);
        else if (key == "to")
            layer.to = std::stod(value);
        else if (key == "dur")
            layer.dur = std::stod(value);
        else if (key == "start")
            layer.start = std::stod(value);
        else if (key == "vol")
            layer.vol = std::stod(value);
        else if (key == "attack")
            layer.attack = std::stod(value);
        else if (key == "curve")
            layer.curve = std::stod(value);
        else if (key == "cutoff")
            layer.cutoff = std::stod(value);
        else if (key == "vibrato")
            layer.vibrato = std::stod(value);
        else if (key == "depth")
            layer.depth = std::stod(value);
        else
            fail("unknown layer key %s", key.c_str());
    }
    // A layer without length would add no samples, and the glide divides by freq. Noise passes the
    // check with its default freq.
    if (layer.dur <= 0 || layer.freq <= 0)
        fail("a layer needs a positive dur and freq");
    return layer;
}

// Converts samples to a complete 16-bit mono WAV file in memory. The peak is measured first: a
// sound peaking at 1.9 is halved, while one at or below 0.95 keeps its level, so quiet recipes
// stay quiet.
std::string wavBytes(const std::vector<double>& samples)
{
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    const double gain = peak > 0.95 ? 0.95 / peak : 1.0;
    std::string bytes;
    // WAV numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order.
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](uint16_t v)
    {
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>(v >> 8);
    };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36. One second of sound has 44100 data bytes, so 44136 is
    // stored.
    put32(36 + dataSize);
    bytes += "WAVE";
    bytes += "fmt ";
    put32(16);
    // The format is plain PCM with one channel. The byte rate, block size and bit depth below
    // follow from 2 bytes a sample and must change together with it.
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataSize);
    for (double s : samples)
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767))));
    return bytes;
}

// Makes a looping sound seamless: its last kSeamSamples are cross-faded into its first ones and
// dropped, so the sample before the wrap is followed by the one that came after it.
constexpr size_t kSeamSamples = kRate / 50;

void closeLoopSeam(std::vector<double>& samples)
{
    // The limit is 1764 samples, or 0.08 s; it also keeps the faded start and the dropped end from
    // overlapping.
    if (samples.size() < 4 * kSeamSamples)
        fail("a looping sound must be at least %.2f s long", 4.0 * kSeamSamples / kRate);
    const size_t kept = samples.size() - kSeamSamples;
    for (size_t i = 0; i < kSeamSamples; ++i)
    {
        // The weight of the original start climbs from about 0.001 to 0.999. The first sample is
        // thus almost wholly samples[kept], the one that used to follow the new last sample, so
        // the wrap continues the old wave.
        const double head = (i + 0.5) / kSeamSamples;
        samples[i] = samples[i] * head + samples[kept + i] * (1.0 - head);
    }
    samples.resize(kept);
}

// Runs a program with its arguments (no shell), failing the tool when it does not succeed.
void run(const std::vector<std::string>& command)
{
    // The pointers refer to the strings in command, which outlive the call, and execvp needs the
    // null at the end.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execvp(argv[0], argv.data());
        // Reached only when the program cannot be started. _exit skips the exit handlers and
        // output buffers copied from the parent, and 127 makes the parent's check fail.
        _exit(127);
    }
    int status = 0;
    // The order matters: without a child there is nothing to wait for, and the exit code has a
    // meaning only after a normal exit. A program ended by a signal counts as failed.
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::string text;
        for (const std::string& word : command)
            text += word + " ";
        fail("command failed: %s", text.c_str());
    }
}

// Turns a name into a semitone number in which A4 is 69, then into equal-tempered hertz. F#3 gives
// (3 + 1) * 12 + 6 = 54, which is 15 semitones below A4 and about 185 Hz. Letters must be
// capitals, and a "b" after one is a flat.
double noteFrequency(const std::string& note)
{
    static const std::map<char, int> semitones
        = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (note.size() < 2 || !semitones.count(note[0]))
        fail("bad note %s", note.c_str());
    int semitone = semitones.at(note[0]);
    size_t i = 1;
    if (note[i] == '#')
    {
        ++semitone;
        ++i;
    }
    else if (note[i] == 'b')
    {
        --semitone;
        ++i;
    }
    const int octave = std::stoi(note.substr(i));
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Renders a seamless music loop: notes that ring past the end wrap around to the start.
std::vector<double> renderMusic(double tempo, const std::vector<std::string>& melody,
                                const std::vector<std::string>& bass, const std::vector<std::string>& drums)
{
    // A step is half a beat: 0.25 s at a tempo of 120.
    const double step = 60.0 / tempo / 2;
    // The longest line sets the loop's length; shorter ones are not repeated but leave silence
    // after their end.
    const size_t steps = std::max({melody.size(), bass.size(), drums.size()});
    const size_t length = static_cast<size_t>(steps * step * kRate);
    // The second half takes the notes that ring past the loop's end, until they are folded back
    // below.
    std::vector<double> buffer(length * 2, 0.0);
    // The seed advances for tones too, which do not use it, so adding a melody note changes the
    // noise of the drums rendered after it.
    uint32_t seed = 1;
    auto notes = [&](const std::vector<std::string>& line, const std::string& wave, double vol, double octaveShift)
    {
        for (size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] == "-" || line[i] == ".")
                continue;
            // Counts the note's own step and the holds after it: "C4 - - ." gives 3. A hold that
            // follows a rest has no note to lengthen and stays silent.
            size_t held = 1;
            while (i + held < line.size() && line[i + held] == "-")
                ++held;
            Layer tone;
            tone.wave = wave;
            tone.freq = noteFrequency(line[i]) * octaveShift;
            tone.start = i * step;
            // Notes ring 60% past their steps and overlap the next: 3 steps of 0.25 s sound for
            // 1.2 s.
            tone.dur = held * step * 1.6;
            tone.vol = vol;
            tone.attack = 0.01;
            tone.curve = 1.6;
            tone.cutoff = 2500;
            renderLayer(tone, buffer, seed++);
            // The same note again as a softer sine, which strengthens its fundamental.
            tone.wave = "sine";
            tone.vol = vol * 0.6;
            renderLayer(tone, buffer, seed++);
        }
    };
    notes(melody, "triangle", 0.32, 1.0);
    notes(bass, "triangle", 0.4, 1.0);
    for (size_t i = 0; i < drums.size(); ++i)
    {
        Layer hit;
        hit.start = i * step;
        if (drums[i] == "k")
        {
            hit.wave = "sine";
            hit.freq = 150;
            hit.to = 45;
            hit.dur = 0.22;
            hit.vol = 0.7;
            hit.curve = 2.5;
        }
        else if (drums[i] == "s")
        {
            hit.wave = "noise";
            hit.freq = 1;
            hit.dur = 0.14;
            hit.vol = 0.28;
            hit.curve = 3;
            hit.cutoff = 5000;
        }
        else if (drums[i] == "h")
        {
            hit.wave = "noise";
            hit.freq = 1;
            hit.dur = 0.04;
            hit.vol = 0.12;
            hit.curve = 2;
        }
        else if (drums[i] == ".")
        {
            // Drums have rests but no holds, so "-" ends in the error below.
            continue;
        }
        else
        {
            fail("unknown drum %s", drums[i].c_str());
        }
        renderLayer(hit, buffer, seed++);
    }
    // Folds the tail onto the start: with a length of 22050, sample 22050 is added to sample 0. On
    // repeat the ringing notes then carry on across the wrap.
    for (size_t i = length; i < buffer.size(); ++i)
        buffer[i - length] += buffer[i];
    buffer.resize(length);
    return buffer;
}

// Splits a statement into words, keeping quoted values ("...") together without the quotes.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    for (char c : line)
    {
        // A quote may open in the middle of a word, so melody="C4 - D4" becomes the single word
        // melody=C4 - D4. Spaces are what separate words, so the "|" between layers needs one on
        // either side.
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
        fail("unclosed quote in: %s", line.c_str());
    if (!word.empty())
        out.push_back(word);
    return out;
}

// Pitch and speed stay text because they are passed on as arguments of the speech program.
struct VoiceLine
{
    std::string language, voice, pitch, speed, text;
};

} // namespace

// Reads the voice lines first, then goes through the recipe once, making each sound as its
// statement is met and building the XML alongside. The list and its outputs are saved at the end,
// after all statements have succeeded. The overload that starts programs is told apart by its
// argument.
static int run(int argc, char** argv)
{
    setToolName("dadez_synth");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string work = args.require("work");
    std::string recipes;
    if (!readTextFile(args.require("recipes"), recipes))
        fail("cannot read %s", args.get("recipes").c_str());
    std::string voiceText;
    if (!readTextFile(args.require("voice-lines"), voiceText))
        fail("cannot read %s", args.get("voice-lines").c_str());

    std::map<std::string, std::vector<VoiceLine>> voiceLines;
    // Kept in the order of first appearance, because the first language is treated as the default.
    std::vector<std::string> languages;
    for (const std::string& line : splitLines(voiceText))
    {
        std::vector<std::string> cells;
        size_t start = 0;
        // Splits at each tab and keeps empty cells, so the count of 6 means exactly 5 tabs. The
        // order is key, language, voice, pitch, speed, text.
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start))
        {
            cells.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        cells.push_back(line.substr(start));
        if (cells.size() != 6)
            fail("voice-line list: bad line %s", line.c_str());
        voiceLines[cells[0]].push_back({cells[1], cells[2], cells[3], cells[4], cells[5]});
        if (std::find(languages.begin(), languages.end(), cells[1]) == languages.end())
            languages.push_back(cells[1]);
    }

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundList>\n";
    // The first language gets no mapping because its files lie directly in VO/; the others have a
    // folder named after the language.
    if (languages.size() > 1)
    {
        xml += "  <FolderMappings>\n";
        for (size_t i = 1; i < languages.size(); ++i)
        {
            xml += "    <Mapping language=\"" + languageColumnName(languages[i]) + "\" folder=\"" + languages[i]
                + "\"/>\n";
        }
        xml += "  </FolderMappings>\n";
    }
    std::string open; // closing tag of the group in progress
    bool inMusic = false;
    bool groupLoops = false;
    // Music groups are gathered apart because they may stand between sound groups in the recipe,
    // while the XML holds them in one element at the end.
    std::string musicXml;
    // Counts on through all sounds, so a layer inserted in the recipe also changes the noise of
    // the sounds after it.
    uint32_t seed = 1;
    int number = 0;
    for (const std::string& raw : splitLines(recipes))
    {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> pieces = words(line);
        std::map<std::string, std::string> keys;
        std::vector<std::string> flags;
        // The first "|" ends the statement's own words; without one the index is past the end and
        // the sound has no layers.
        size_t bar = pieces.size();
        for (size_t i = 1; i < pieces.size(); ++i)
        {
            if (pieces[i] == "|")
            {
                bar = i;
                break;
            }
            std::string key, value;
            if (splitKeyValue(pieces[i], key, value))
                keys[key] = value;
            else
                flags.push_back(pieces[i]);
        }
        const std::string& what = pieces[0];
        if (what == "group")
        {
            // Closes the group before this one; for the first group the text is empty.
            xml += open;
            if (!keys.count("id"))
                fail("line %d: group without id", number);
            xml += "  <Group id=\"" + keys["id"] + "\"";
            groupLoops = std::find(flags.begin(), flags.end(), "loop") != flags.end();
            for (const std::string& flag : flags)
            {
                if (flag == "loop")
                    xml += " loop=\"true\"";
                else if (flag == "alwaysInMemory" || flag == "isMusic" || flag == "isVO")
                    xml += " " + flag + "=\"1\"";
                else
                    fail("line %d: unknown group flag %s", number, flag.c_str());
            }
            xml += ">\n";
            open = "  </Group>\n";
            inMusic = false;
        }
        else if (what == "music")
        {
            xml += open;
            // An empty closing tag also means that no sound group is open, so a sound or voice
            // after this needs a new group statement.
            open.clear();
            if (!keys.count("id"))
                fail("line %d: music without id", number);
            // Closes the previous music group when there is one. The last is closed when the whole
            // element is added to the XML.
            musicXml
                += (musicXml.empty() ? "" : "    </Group>\n") + std::string("    <Group id=\"") + keys["id"] + "\">\n";
            inMusic = true;
        }
        else if (what == "sound")
        {
            if (open.empty())
                fail("line %d: sound outside a group", number);
            const std::string file = "Dadez/Audio/" + keys["file"];
            // Taking the extension off and adding .wav must give the same name back, which rejects
            // other extensions.
            if (keys["file"].empty() || stripExtension(file) + ".wav" != file)
                fail("line %d: a sound needs file=....wav", number);
            std::vector<double> samples;
            // Each round starts at a "|" and runs to the next one or the end. In "sound file=F | a
            // b | c" the bars are words 2 and 5, so the layers are words 3 to 4 and word 6.
            for (size_t i = bar; i < pieces.size();)
            {
                size_t next = i + 1;
                while (next < pieces.size() && pieces[next] != "|")
                    ++next;
                renderLayer(parseLayer(std::vector<std::string>(pieces.begin() + static_cast<long>(i) + 1,
                                                                pieces.begin() + static_cast<long>(next))),
                            samples, seed++);
                i = next;
            }
            if (samples.empty())
                fail("line %d: a sound needs at least one layer", number);
            // Done after all layers are mixed, so the cross-fade covers the finished sound.
            if (groupLoops)
                closeLoopSeam(samples);
            outputs.add(file);
            writeFile(outputs.absolute(file), wavBytes(samples));
            xml += "    <Sound filename=\"/" + xmlEscape(file) + "\""
                + (keys.count("volume") ? " volume=\"" + keys["volume"] + "\"" : "") + "/>\n";
        }
        else if (what == "voice")
        {
            if (open.empty())
                fail("line %d: voice outside a group", number);
            const std::string key = keys["key"];
            if (!voiceLines.count(key))
                fail("line %d: %s is not a line of the subtitle source", number, key.c_str());
            // A key's first row goes straight into VO/, the others into their language's folder.
            // The rows must therefore start with the language that comes first in the whole list,
            // or the files do not match the folder mappings.
            for (size_t i = 0; i < voiceLines[key].size(); ++i)
            {
                const VoiceLine& voice = voiceLines[key][i];
                const std::string file = i == 0 ? "Dadez/Audio/VO/" + key + ".wav"
                                                : "Dadez/Audio/VO/" + voice.language + "/" + key + ".wav";
                outputs.add(file);
                makeParentFolders(outputs.absolute(file));
                run({"espeak-ng", "-v", voice.voice, "-p", voice.pitch, "-s", voice.speed, "-w", outputs.absolute(file),
                     voice.text});
            }
            // One entry stands for all languages of the line, since the folder mappings cover the
            // others.
            xml += "    <Sound filename=\"/Dadez/Audio/VO/" + xmlEscape(key) + ".wav\""
                + (keys.count("volume") ? " volume=\"" + keys["volume"] + "\"" : "") + "/>\n";
        }
        else if (what == "track")
        {
            if (!inMusic)
                fail("line %d: track outside a music group", number);
            const std::string file = "Dadez/Audio/" + keys["file"];
            if (keys["file"].empty() || stripExtension(file) + ".ogg" != file)
                fail("line %d: a track needs file=....ogg", number);
            const std::vector<double> samples
                = renderMusic(std::stod(keys["tempo"]), splitWhitespace(keys["melody"]), splitWhitespace(keys["bass"]),
                              splitWhitespace(keys["drums"]));
            // The WAV is a work file for the encoder: it goes into the work folder and is not
            // added to the outputs.
            const std::string wav = joinPath(work, baseName(stripExtension(file)) + ".wav");
            writeFile(wav, wavBytes(samples));
            outputs.add(file);
            makeParentFolders(outputs.absolute(file));
            // The -R option makes sox use a fixed random seed, so the same input gives the same
            // file; -C 2 sets the Vorbis quality.
            run({"sox", "-R", "-q", wav, "-C", "2", outputs.absolute(file)});
            musicXml += "      <Track filename=\"/" + xmlEscape(file) + "\"/>\n";
        }
        else
        {
            fail("line %d: unknown statement %s", number, what.c_str());
        }
    }
    // Closes the last sound group, unless a music statement has already done so.
    xml += open;
    if (!musicXml.empty())
        xml += "  <Music>\n" + musicXml + "    </Group>\n  </Music>\n";
    xml += "</SoundList>\n";
    outputs.writeText("Dadez/Audio/sounds.xml", xml);
    outputs.save();
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
