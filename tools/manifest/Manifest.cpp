// Writes the content tree's index "fileManifest.txt" (one path relative to the tree a line) from
// the lists of files the content steps wrote. Every listed file must exist; the index is sorted
// so that it does not depend on the order the steps ran in.
//
//   dadez_manifest --root CONTENT --out fileManifest.txt STEP.list...
#include "ToolKit.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

using namespace DadezTools;

static int run(int argc, char** argv)
{
    setToolName("dadez_manifest");
    const Arguments args(argc, argv);
    const std::string root = args.require("root");
    const std::string out = args.get("out", "fileManifest.txt");
    std::set<std::string> files;
    for (const std::string& list : args.positional)
    {
        std::string text;
        if (!readTextFile(list, text))
            fail("cannot read %s", list.c_str());
        for (const std::string& line : splitLines(text))
        {
            const std::string file = trim(line);
            if (file.empty())
                continue;
            struct stat info
            {
            };
            if (stat(joinPath(root, file).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            {
                fail("%s lists %s, which was not built", list.c_str(), file.c_str());
            }
            if (!files.insert(file).second)
                fail("%s is written by two steps", file.c_str());
        }
    }
    std::string text;
    for (const std::string& file : files)
        text += file + "\n";
    writeFile(joinPath(root, out), text);
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
