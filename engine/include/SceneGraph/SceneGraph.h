#pragma once

#include <string>

#include "SceneGraph/Node.h"

namespace Orvel
{

// Size of a scene graph's name field, terminator included: at most 27 characters.
constexpr int SCENE_GRAPH_NAME_LENGTH = 28;

// One tree under an owned root node named "Root" (id -1).
class SceneGraph
{
public:
    SceneGraph();
    ~SceneGraph();

    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    Node* getRoot() const { return mRoot; }
    Node* getNodeByName(const std::string& name) const;

    // 28 characters or more is a programmer error (assertion).
    void setName(const std::string& name);
    const char* getName() const { return mName; }

private:
    Node* mRoot;
    char mName[SCENE_GRAPH_NAME_LENGTH] = {};
};

} // namespace Orvel
