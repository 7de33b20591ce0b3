/*
 * Owns a tree of heap-allocated nodes under one root: the constructor makes the root and the
 * destructor deletes it with everything still linked below it.
 */
#include "SceneGraph/SceneGraph.h"

#include <cassert>
#include <cstring>

namespace Orvel
{

SceneGraph::SceneGraph()
    : mRoot(new Node("Root", -1))
{
    setName("Scene_Graph");
}

SceneGraph::~SceneGraph()
{
    PCSNode::deleteNodeAndChildrenFromTree(mRoot);
}

Node* SceneGraph::getNodeByName(const std::string& name) const
{
    // Also null if the first match is not a Node.
    return dynamic_cast<Node*>(PCSNode::getNodeFromTree(mRoot, name));
}

void SceneGraph::setName(const std::string& name)
{
    assert(name.size() < SCENE_GRAPH_NAME_LENGTH);
    const size_t length
        = name.size() < static_cast<size_t>(SCENE_GRAPH_NAME_LENGTH) ? name.size() : SCENE_GRAPH_NAME_LENGTH - 1;
    std::memcpy(mName, name.data(), length);
    mName[length] = '\0';
}

} // namespace Orvel
