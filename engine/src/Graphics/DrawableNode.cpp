/*
 * Copying takes the layer and visibility along with the Node part; a member added later needs a
 * line in both copy functions.
 */
#include "Graphics/DrawableNode.h"

namespace Orvel
{

DrawableNode::DrawableNode(const std::string& name, int32_t id)
    : Node(name, id)
{
}

DrawableNode::DrawableNode(const DrawableNode& other)
    : Node(other)
    , mLayer(other.mLayer)
    , mVisible(other.mVisible)
{
}

DrawableNode& DrawableNode::operator=(const DrawableNode& other)
{
    Node::operator=(other);
    mLayer = other.mLayer;
    mVisible = other.mVisible;
    return *this;
}

} // namespace Orvel
