#include "SceneGraph/PCSNode.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <vector>

#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

void copyName(char (&field)[NODE_NAME_LENGTH], const std::string& name)
{
    const size_t length = name.size() < static_cast<size_t>(NODE_NAME_LENGTH) ? name.size() : NODE_NAME_LENGTH - 1;
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}

void markSubtreeStale(PCSNode* node)
{
    if (Node* sceneNode = dynamic_cast<Node*>(node))
        sceneNode->setAllWorldValuesDirty();
}

} // namespace

PCSNode::PCSNode()
{
    copyName(mName, "defaultNode");
}

PCSNode::PCSNode(const std::string& name, int32_t id)
    : mID(id)
{
    setName(name);
}

void PCSNode::setName(const std::string& name)
{
    assert(name.size() < NODE_NAME_LENGTH);
    copyName(mName, name);
}

bool PCSNode::setNameFromContent(const std::string& name)
{
    copyName(mName, name);
    if (name.size() < static_cast<size_t>(NODE_NAME_LENGTH))
        return true;
    Logger::printf("Orvel", Logger::LS_WARN,
                   "PCSNode: name \"%s\" from content is longer than %d characters, cut to \"%s\"\n", name.c_str(),
                   NODE_NAME_LENGTH - 1, mName);
    return false;
}

void PCSNode::_copyLinksAndID(const PCSNode& other)
{
    mParent = other.mParent;
    mFirstChild = other.mFirstChild;
    mNextSibling = other.mNextSibling;
    mID = other.mID;
}

void PCSNode::addChild(PCSNode* child)
{
    if (!child)
        return;
    assert(child != this && "a node cannot be its own child");
    // A child still linked elsewhere (or already here) would end up in two sibling lists, or in a
    // cycle of one; unlink it first so the lists stay sound.
    if (child->mParent)
        child->mParent->removeChild(child);
    child->mParent = this;
    child->mPrevSibling = nullptr;
    child->mNextSibling = mFirstChild;
    if (mFirstChild)
        mFirstChild->mPrevSibling = child;
    mFirstChild = child;
    markSubtreeStale(child);
}

bool PCSNode::_findPreviousSibling(PCSNode* child, PCSNode*& previous) const
{
    previous = child->mPrevSibling;
    if (previous ? previous->mNextSibling == child : mFirstChild == child)
        return true;
    // Links copied or assigned from another node can be stale: fall back to walking the list.
    previous = nullptr;
    for (PCSNode* node = mFirstChild; node; previous = node, node = node->mNextSibling)
    {
        if (node == child)
            return true;
    }
    return false;
}

void PCSNode::removeChild(PCSNode* child)
{
    if (!child || child->mParent != this)
        return;
    PCSNode* previous = nullptr;
    if (_findPreviousSibling(child, previous))
    {
        PCSNode* next = child->mNextSibling;
        if (previous)
            previous->mNextSibling = next;
        else
            mFirstChild = next;
        if (next)
            next->mPrevSibling = previous;
    }
    child->mParent = nullptr;
    child->mNextSibling = nullptr;
    child->mPrevSibling = nullptr;
    markSubtreeStale(child);
}

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, const std::string& name)
{
    if (!start)
        return nullptr;
    std::vector<PCSNode*> stack{start};
    while (!stack.empty())
    {
        PCSNode* node = stack.back();
        stack.pop_back();
        // Compare as many characters as the longer name has, at most the 47 a node can hold, so a
        // wanted name that is only a prefix of a node's name does not match it.
        size_t compared = std::strlen(node->mName);
        if (name.size() > compared)
            compared = name.size();
        if (compared > static_cast<size_t>(NODE_NAME_LENGTH - 1))
            compared = NODE_NAME_LENGTH - 1;
        if (std::strncmp(node->mName, name.c_str(), compared) == 0)
            return node;
        if (node->mNextSibling)
            stack.push_back(node->mNextSibling);
        if (node->mFirstChild)
            stack.push_back(node->mFirstChild);
    }
    return nullptr;
}

int PCSNode::getTreeSize(PCSNode* node)
{
    if (!node)
        return 0;
    int count = 0;
    std::deque<PCSNode*> queue{node};
    while (!queue.empty())
    {
        PCSNode* current = queue.front();
        queue.pop_front();
        ++count;
        for (PCSNode* child = current->mFirstChild; child; child = child->mNextSibling)
            queue.push_back(child);
    }
    return count;
}

void PCSNode::printTree(PCSNode* node)
{
    if (!node)
        return;
    std::deque<PCSNode*> queue{node};
    while (!queue.empty())
    {
        PCSNode* current = queue.front();
        queue.pop_front();
        std::string line = std::string("Node: [") + current->mName + "] Children: ";
        for (PCSNode* child = current->mFirstChild; child; child = child->mNextSibling)
        {
            line += std::string("Node: [") + child->mName + "], ";
            queue.push_back(child);
        }
        Logger::printf("Orvel", Logger::LS_INFO, "%s\n", line.c_str());
    }
}

void PCSNode::deleteNodeAndChildrenFromTree(PCSNode* node)
{
    if (!node)
        return;
    if (node->mParent)
        node->mParent->removeChild(node);
    _recursiveDelete(node);
}

// Deletes the node's children (each with its own subtree) and then the node. Siblings are walked in a
// loop rather than by recursion so that long child lists cannot exhaust the stack.
void PCSNode::_recursiveDelete(PCSNode* node)
{
    PCSNode* child = node->mFirstChild;
    while (child)
    {
        PCSNode* next = child->mNextSibling;
        _recursiveDelete(child);
        child = next;
    }
    node->mFirstChild = nullptr;
    delete node;
}

} // namespace Orvel
