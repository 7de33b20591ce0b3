// The built sound list read as the content checks need it: the files of every effect group and of
// every music group by id, and which effect groups loop.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/ContentXml.h"

namespace ContentXml
{

struct SoundGroups
{
    std::map<int, std::vector<std::string>> effects;
    std::map<int, std::vector<std::string>> music;
    std::set<int> loops;
};

// Reads the sound list (root "SoundList") at that path: effect groups at the top, music groups
// inside its Music element. A missing or broken file gives no groups.
inline SoundGroups readSoundGroups(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    SoundGroups groups;
    XmlDoc doc = parseXml(bytes.str());
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* group : children(root, "Group"))
    {
        const int id = std::stoi(attribute(group, "id"));
        if (attribute(group, "loop") == "true")
            groups.loops.insert(id);
        for (xmlNode* sound : children(group, "Sound"))
            groups.effects[id].push_back(attribute(sound, "filename"));
    }
    for (xmlNode* music : children(root, "Music"))
    {
        for (xmlNode* group : children(music, "Group"))
        {
            for (xmlNode* track : children(group, "Track"))
                groups.music[std::stoi(attribute(group, "id"))].push_back(attribute(track, "filename"));
        }
    }
    return groups;
}

} // namespace ContentXml
