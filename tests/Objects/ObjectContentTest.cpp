// The object definitions of the built content tree: each loads through the object loader as the
// kind it is made for, names sprite files that exist, and their frames name images of the objects
// atlas; the first goal chain level places the objects of its chain.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Animation/MemoryFileHandler.h"
#include "ObjectTestWorld.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Pipe.h"

namespace
{

// The path has no trailing slash because content paths such as "/Dadez/Objects/spout.hs" begin
// with one, so the two are joined by plain concatenation.
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

// Reads a whole file unchanged. A file that cannot be opened gives an empty string rather than an
// error, so callers have to check for empty text before they rely on it.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An absent attribute and an empty one both come back as an empty string. libxml hands over an
// allocated copy of the value, which is why the text is copied into a string before it is freed.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Every element of the given name below a node, depth first.
void collect(xmlNode* node, const char* name, std::vector<xmlNode*>& out)
{
    // The node itself is not tested, only what lies below it. A null node, such as the root of a
    // document that failed to parse, adds nothing to the list.
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            out.push_back(child);
        // The search goes on inside matching elements too, so a nested element of the same name is
        // also found, after its parent.
        collect(child, name, out);
    }
}

// The kind each definition file is made for.
const std::map<std::string, std::string> kKinds = {{"spout.hs", "spout"},
                                                   {"drain.hs", "spout"},
                                                   {"connected_drain.hs", "spout"},
                                                   {"converter.hs", "generator"},
                                                   {"door.hs", "door"},
                                                   {"door_vexler.hs", "door"},
                                                   {"portal.hs", "portal"},
                                                   {"switch.hs", "switch"},
                                                   {"switch_momentary.hs", "switch"},
                                                   {"collectible.hs", "collectible"},
                                                   {"gate.hs", "object"},
                                                   {"toadstool.hs", "toadstool"},
                                                   {"pipe.hs", "pipe"},
                                                   {"pipe_smooth.hs", "pipe"},
                                                   {"obj_tracks.hs", "pipe"},
                                                   {"obj_tracks_smooth.hs", "pipe"},
                                                   {"path_locking_mid.hs", "object"},
                                                   {"path_smooth_mid.hs", "object"},
                                                   {"fan.hs", "windgenerator"},
                                                   {"vacuum.hs", "windgenerator"},
                                                   {"wind_decay_zone.hs", "winddecayzone"},
                                                   {"cloud_attraction_field.hs", "object"},
                                                   {"star.hs", "star"},
                                                   {"star_steam.hs", "star"},
                                                   {"wompel_star.hs", "star"},
                                                   {"plant.hs", "plant"}};

} // namespace

TEST(ObjectContent, EveryDefinitionLoadsAsItsKind)
{
    // The right side has no leading slash on purpose: an absolute path there would replace the
    // content directory instead of extending it.
    const std::filesystem::path objects = std::filesystem::path(kContent) / "Dadez/Objects";
    ASSERT_TRUE(std::filesystem::is_directory(objects)) << "build the dadez_content target first";
    // The image list is kept as plain text, since the check at the end of the loop only searches
    // it for quoted names.
    const std::string images = readText(kContent + "/Dadez/Textures/objects.imagelist");
    ASSERT_FALSE(images.empty());
    TestSupport::MemoryFileHandler files;
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(objects))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".hs")
            continue;
        // A definition file missing from the table ends the test here, so the lookups with at()
        // below cannot throw. Someone who adds a definition must add its kind as well.
        ASSERT_TRUE(kKinds.count(name)) << "no kind known for " << name;
        const std::string contentPath = "/Dadez/Objects/" + name;
        // The loader is given the real text from disk, registered in memory under the path that a
        // level would use. This has to happen before init, which asks for that path.
        files.addFile(contentPath, readText(entry.path().string()));

        // Each definition gets its own world and log, so the results hold this object's reports
        // alone. Both are declared before the object and are therefore destroyed after it, while
        // it may still point to them.
        ObjectTest::TestWorld world;
        ObjectTest::LoadLog log;
        auto object
            = Dadez::createInteractiveObject(kKinds.at(name), Orvel::Vector2(20, 20), 0.0f, Orvel::Vector2::One);
        ASSERT_NE(object, nullptr) << name;
        object->setWorld(&world);
        // A pipe is drawn along the path its level gives (a smooth one as a strip, without sprites).
        Orvel::PropertyList level;
        // The path handed to a pipe passes through 0 0, which matters further down, where a
        // colliding pipe must contain the object's own position (20, 20).
        const bool pipe = kKinds.at(name) == "pipe";
        if (pipe)
            level.setValueForKey("PathPoints", std::string("-4 0,0 0,4 0,8 0"));
        object->init(contentPath, level, Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
        // Comparing with a one-element list demands that the load is reported exactly once, and
        // before init returns.
        ASSERT_EQ(log.results, std::vector<int>{Dadez::OLR_Loaded}) << name;
        // Despite its name this is set for any pipe, smooth or not, and null for the other kinds.
        // Whether the pipe is smooth is decided by mPipeType below.
        const auto* smooth = dynamic_cast<const Dadez::Pipe*>(object.get());
        // Tracks are pictures only: fluid passes them.
        const bool collides = !smooth || smooth->mGenerateCollision;
        // An object that does not collide must have no shapes at all, so asking it for shape 0
        // below has to answer false instead of failing.
        EXPECT_EQ(object->getShapes().empty(), !collides) << name;
        if (smooth && smooth->mPipeType == Dadez::Pipe::PT_Smooth)
            EXPECT_FALSE(smooth->getStripLocalVerts().empty()) << name;
        else
            EXPECT_GT(object->getForegroundSpriteCount() + object->getBackgroundSpriteCount(), 0u) << name;
        // A point at the object's origin lies in its first shape.
        EXPECT_EQ(object->shapeContains(Orvel::Vector2(20, 20), 0), collides) << name;

        // Every sprite file exists and its frames are images of the objects atlas.
        std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(xmlReadFile(entry.path().c_str(), nullptr, XML_PARSE_NONET),
                                                       xmlFreeDoc);
        // The list holds pointers into the document, so the document has to stay alive until the
        // sprite loop is done.
        std::vector<xmlNode*> sprites;
        collect(xmlDocGetRootElement(doc.get()), "Sprite", sprites);
        for (xmlNode* sprite : sprites)
        {
            const std::string file = kContent + attribute(sprite, "filename");
            std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> spriteDoc(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET),
                                                                 xmlFreeDoc);
            // A sprite file that is missing or is not well-formed XML yields a null document,
            // which ends the test.
            ASSERT_TRUE(spriteDoc) << name << " names " << file;
            std::vector<xmlNode*> frames;
            collect(xmlDocGetRootElement(spriteDoc.get()), "Frame", frames);
            EXPECT_FALSE(frames.empty()) << file;
            // The quotes are part of the search, so a name that is only a piece of a longer one
            // does not count: "door" is not found in "door_open".
            for (xmlNode* frame : frames)
                EXPECT_NE(images.find("\"" + attribute(frame, "name") + "\""), std::string::npos) << file;
        }
        // A failed assertion leaves the test before this point, so only definitions that got
        // through the whole loop body are counted.
        ++checked;
    }
    // File names are unique and each was found in the table, so equal counts mean that no file
    // listed in the table is absent from the directory.
    EXPECT_EQ(checked, static_cast<int>(kKinds.size()));
}

TEST(ObjectContent, GoalChainLevelPlacesItsChain)
{
    const std::string level = readText(kContent + "/Dadez/Levels/goal_chain.xml");
    // Checked apart from parsing, so that an unreadable level is told from one with broken XML.
    ASSERT_FALSE(level.empty());
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(level.data(), static_cast<int>(level.size()), "goal_chain.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    ASSERT_TRUE(doc);
    std::vector<xmlNode*> objects;
    collect(xmlDocGetRootElement(doc.get()), "Object", objects);
    // A set, because a level may place the same definition several times and only its presence
    // matters here.
    std::set<std::string> definitions;
    for (xmlNode* object : objects)
    {
        std::vector<xmlNode*> properties;
        // Properties are gathered at any depth below the object, not just among its direct
        // children.
        collect(object, "Property", properties);
        for (xmlNode* property : properties)
        {
            if (attribute(property, "name") == "Filename")
                definitions.insert(attribute(property, "value"));
        }
    }
    // These four must be present, spelled exactly like this in the level; further definitions are
    // allowed. Each must also exist as a file in the content tree.
    for (const char* needed : {"/Dadez/Objects/spout.hs", "/Dadez/Objects/connected_drain.hs",
                               "/Dadez/Objects/converter.hs", "/Dadez/Objects/portal.hs"})
    {
        EXPECT_TRUE(definitions.count(needed)) << needed;
        EXPECT_TRUE(std::filesystem::exists(kContent + needed)) << needed;
    }
}
