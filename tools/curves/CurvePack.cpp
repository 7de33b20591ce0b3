// Packs curve XML files (the engine's "Curve" form or the XNA "XnaContent" form) into one binary
// curve collection, version 1: the magic 0xC081EC54, the curve count, then for every curve its
// counted name, its kind code and its uncompressed record. Each curve is named <prefix><file name>,
// so "ease_in_out.xml" packed with the prefix "/Dadez/Curves/" is found under the same path the
// game asks the curve manager for. Files are packed sorted by name, so the bytes never vary.
//
//   dadez_curvepack --root CONTENT --list OUT.list --out Dadez/Curves/GameCurves.bin
//                   --prefix /Dadez/Curves/ a.xml b.xml ...
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Curve.h"
#include "ToolKit.h"

using namespace DadezTools;

namespace
{

constexpr uint32_t kCollectionMagic = 0xC081EC54u;

void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A counted name: the byte count (text and its terminating zero), the text, the zero.
void appendName(std::vector<uint8_t>& out, const std::string& name)
{
    appendU32(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// The kind code of a parsed curve; the most derived kind is asked first.
uint32_t kindOf(const Orvel::Curve& curve)
{
    if (dynamic_cast<const Orvel::TweenedLinearCurve*>(&curve))
        return Orvel::CT_TWEENED_LINEAR;
    if (dynamic_cast<const Orvel::LinearCurve*>(&curve))
        return Orvel::CT_LINEAR;
    if (dynamic_cast<const Orvel::BezierCurve*>(&curve))
        return Orvel::CT_BEZIER;
    return Orvel::CT_HERMITE;
}

std::unique_ptr<Orvel::Curve> parseCurveFile(const std::string& path)
{
    std::string text;
    if (!readTextFile(path, text))
        fail("can't read %s", path.c_str());
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    std::unique_ptr<Orvel::Curve> curve(root ? Orvel::Curve::loadFromXml(root, 0.0f) : nullptr);
    if (doc)
        xmlFreeDoc(doc);
    if (!curve)
        fail("%s is not a curve (root Curve or XnaContent)", path.c_str());
    if (curve->getKeyCount() == 0)
        fail("%s has no keys", path.c_str());
    return curve;
}

void appendCurve(std::vector<uint8_t>& out, const std::string& name, const Orvel::Curve& curve)
{
    appendName(out, name);
    appendU32(out, kindOf(curve));
    const uint32_t size = curve.getWriteSize(0);
    std::vector<uint8_t> record(size);
    const uint32_t written
        = curve.writeToBuffer(record.data(), 0, Orvel::CompressionRecord{}, Orvel::CompressionRecord{});
    if (written != size)
        fail("%s: the record came out %u bytes long, not %u", name.c_str(), written, size);
    out.insert(out.end(), record.begin(), record.end());
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_curvepack");
    Arguments args(argc, argv);
    OutputList list(args.require("root"), args.require("list"));
    const std::string out = args.require("out");
    const std::string prefix = args.get("prefix", "/Dadez/Curves/");
    std::vector<std::string> files = args.positional;
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return baseName(a) < baseName(b); });
    if (files.empty())
        fail("no curve files given");

    std::vector<uint8_t> bytes;
    appendU32(bytes, kCollectionMagic);
    appendU32(bytes, static_cast<uint32_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (i > 0 && baseName(files[i]) == baseName(files[i - 1]))
            fail("two curves are named %s", baseName(files[i]).c_str());
        appendCurve(bytes, prefix + baseName(files[i]), *parseCurveFile(files[i]));
    }
    writeFile(list.absolute(out), bytes);
    list.add(out);
    list.save();
    return 0;
}

int main(int argc, char** argv)
{
    return guardedMain(argc, argv, run);
}
