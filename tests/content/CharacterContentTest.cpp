// The built characters hold together: every skeleton parses with its root, names bones once and
// hangs only sprites the tree holds, whose frames are textures of the tree; every animation list
// names an animation file of the tree whose tracks animate bones of the skeleton beside it (by the
// shared name prefix) with curves of the tree, and whose armatures the list refers to exist.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IO/XMLReader.h"

namespace
{

// Content paths begin with a slash, so they are appended to this folder without a separator.
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Null when the file is missing or not well formed. Parser messages are silenced, so callers must
// test the result. Nodes taken from the document belong to it and die with it.
XmlDoc parse(const std::string& contentPath)
{
    const std::string file = kContent + contentPath;
    return XmlDoc(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  &xmlFreeDoc);
}

std::string attribute(xmlNode* node, const char* name)
{
    return Orvel::XML::getAttribute(node, name);
}

// The type is tested first so that text and comments never match. The node must not be null.
bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(node->name)) == name;
}

// Every element below the node (the node included), depth first.
void walk(xmlNode* node, std::vector<xmlNode*>& out)
{
    // Follows the siblings in a loop and the children by recursion, so the list comes out in
    // document order.
    for (; node != nullptr; node = node->next)
    {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        out.push_back(node);
        walk(node->children, out);
    }
}

// The pointers stay valid only as long as the document they were taken from.
std::vector<xmlNode*> elements(const XmlDoc& doc)
{
    std::vector<xmlNode*> all;
    walk(xmlDocGetRootElement(doc.get()), all);
    return all;
}

// Manifest lines have no leading slash; it is added here to match the paths written in the
// content. A missing manifest gives an empty set.
std::set<std::string> manifest()
{
    std::set<std::string> files;
    std::ifstream in(kContent + "/fileManifest.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.insert("/" + line);
    return files;
}

// Keeps the final slash: "/Dadez/Skeletons/a.skeleton" gives "/Dadez/Skeletons/". Without any
// slash, npos + 1 wraps to 0 and the result is empty.
std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// "/Dadez/Skeletons/Snuffet_snuffetwhole.skeleton" gives "Snuffet". A name without an underscore
// comes back whole, extension included.
std::string prefixOf(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.find('_'));
}

// Skeletons are read in a first pass, because the animation lists in the second one look their
// bones up by prefix.
TEST(CharacterContent, SkeletonsAndTheirAnimationsResolveInTheTree)
{
    const std::set<std::string> files = manifest();
    ASSERT_FALSE(files.empty()) << "build dadez_content";
    std::map<std::string, std::set<std::string>> bonesByPrefix;
    int skeletons = 0;
    for (const std::string& file : files)
    {
        // Comparing the whole folder leaves out files in subfolders.
        if (folderOf(file) != "/Dadez/Skeletons/")
            continue;
        ++skeletons;
        XmlDoc doc = parse(file);
        ASSERT_TRUE(doc) << file;
        ASSERT_TRUE(named(xmlDocGetRootElement(doc.get()), "Skeleton")) << file;
        // The entry is created even for a skeleton without bones. Skeletons with the same prefix
        // share one set, so a bone name repeated between them fails as well.
        std::set<std::string>& bones = bonesByPrefix[prefixOf(file)];
        for (xmlNode* node : elements(doc))
        {
            if (named(node, "Bone"))
            {
                EXPECT_TRUE(bones.insert(attribute(node, "name")).second) << file << ": bone named twice";
            }
            if (!named(node, "Sprite"))
                continue;
            const std::string sprite = attribute(node, "relativePath");
            // ASSERT stops the test here, since a sprite the tree lacks cannot be parsed below.
            ASSERT_EQ(files.count(sprite), 1u) << file << " hangs " << sprite;
            XmlDoc frames = parse(sprite);
            ASSERT_TRUE(frames) << sprite;
            for (xmlNode* frame : elements(frames))
                if (named(frame, "Frame"))
                {
                    EXPECT_EQ(files.count("/Dadez/Textures/" + attribute(frame, "name")), 1u)
                        << sprite << " shows " << attribute(frame, "name");
                }
        }
    }
    // A minimum count keeps the test from passing on a tree whose folders are empty.
    EXPECT_GE(skeletons, 3);
    EXPECT_EQ(bonesByPrefix.count("Snuffet"), 1u) << "the shelf dog";

    int lists = 0;
    for (const std::string& file : files)
    {
        // The length is tested before substr, as size() - 4 would wrap around for a shorter path.
        if (folderOf(file) != "/Dadez/Animations/" || file.size() < 4 || file.substr(file.size() - 4) != ".xml")
            continue;
        ++lists;
        XmlDoc list = parse(file);
        ASSERT_TRUE(list) << file;
        xmlNode* root = xmlDocGetRootElement(list.get());
        ASSERT_TRUE(named(root, "AnimationList")) << file;
        const std::string aniFile = attribute(root, "aniFiles");
        ASSERT_EQ(files.count(aniFile), 1u) << file << " names " << aniFile;
        // find() leaves the map as it is, where operator[] would create an empty set and hide the
        // missing skeleton.
        const auto bones = bonesByPrefix.find(prefixOf(file));
        ASSERT_NE(bones, bonesByPrefix.end()) << file << " has no skeleton of its name";

        XmlDoc animations = parse(aniFile);
        ASSERT_TRUE(animations) << aniFile;
        ASSERT_TRUE(named(xmlDocGetRootElement(animations.get()), "Animations")) << aniFile;
        std::set<std::string> armatures;
        for (xmlNode* node : elements(animations))
        {
            if (named(node, "Animation"))
                armatures.insert(attribute(node, "name"));
            if (!named(node, "NodeAnimationTrack"))
                continue;
            EXPECT_EQ(bones->second.count(attribute(node, "node")), 1u)
                << aniFile << " animates " << attribute(node, "node");
            // Any attribute ending in CurvePath names a curve file, so the attributes are matched
            // by their ending and not listed by name.
            for (xmlAttr* a = node->properties; a != nullptr; a = a->next)
            {
                const std::string key(reinterpret_cast<const char*>(a->name));
                // "CurvePath" has nine letters; a key must be longer than that, so the bare word
                // does not count.
                if (key.size() > 9 && key.substr(key.size() - 9) == "CurvePath")
                {
                    EXPECT_EQ(files.count(attribute(node, key.c_str())), 1u) << aniFile << " " << key;
                }
            }
        }
        // Checked only after the whole animation file has been read, when the set of armatures is
        // complete.
        for (xmlNode* node : elements(list))
            if (named(node, "A"))
            {
                EXPECT_EQ(armatures.count(attribute(node, "armatureName")), 1u)
                    << file << " plays " << attribute(node, "armatureName");
            }
    }
    EXPECT_GE(lists, 3);
}

} // namespace
