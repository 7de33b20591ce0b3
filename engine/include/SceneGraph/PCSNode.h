#pragma once

#include <cstdint>
#include <string>

namespace Orvel
{

// Size of a node's name field, terminator included: a name holds at most 47 characters.
constexpr int NODE_NAME_LENGTH = 48;

// The bare scene tree: parent, first-child and sibling links (both ways, so that a child is unlinked
// in constant time), a numeric id and a short name.
// The links do not own nodes; only the explicit delete operations free them.
class PCSNode
{
public:
    PCSNode();
    PCSNode(const std::string& name, int32_t id);
    virtual ~PCSNode() = default;

    // Names set by code: 48 characters or more is a programmer error (assertion).
    void setName(const std::string& name);
    // Names that come from content (bones, sprites): a name too long is a data error, so it is cut to
    // 47 characters and a warning is logged. Returns false when the name was cut.
    bool setNameFromContent(const std::string& name);
    const char* getName() const { return mName; }

    int32_t getID() const { return mID; }
    void setID(int32_t id) { mID = id; }

    PCSNode* getParent() const { return mParent; }
    PCSNode* getFirstChild() const { return mFirstChild; }
    PCSNode* getNextSibling() const { return mNextSibling; }

    // The child becomes the first of this node's children; a child still attached to a parent (this
    // one included) is detached first. A scene node's world values are marked stale, as its parent
    // chain changed.
    void addChild(PCSNode* child);
    // Unlinks the child when this node is its parent, in constant time; the child keeps its own
    // children.
    void removeChild(PCSNode* child);

    // Depth-first search from `start` (its later siblings included, children before siblings).
    static PCSNode* getNodeFromTree(PCSNode* start, const std::string& name);
    // Nodes in the subtree, the node included (its siblings are not).
    static int getTreeSize(PCSNode* node);
    // Logs the subtree breadth-first, one line per node with its children (INFO, tag "Orvel").
    static void printTree(PCSNode* node);
    // Removes the node from its parent and deletes it with all its descendants.
    static void deleteNodeAndChildrenFromTree(PCSNode* node);

protected:
    PCSNode* mParent = nullptr;
    PCSNode* mFirstChild = nullptr;
    PCSNode* mNextSibling = nullptr;
    // The sibling before this one (null for a first child). Copies do not take it: a copy is not in
    // its original's sibling list.
    PCSNode* mPrevSibling = nullptr;
    int32_t mID = -1;
    char mName[NODE_NAME_LENGTH] = {};

    void _copyLinksAndID(const PCSNode& other);

private:
    static void _recursiveDelete(PCSNode* node);
    // The sibling before the child in this node's list, or null when it is the first; false when
    // the child is not in the list.
    bool _findPreviousSibling(PCSNode* child, PCSNode*& previous) const;
};

} // namespace Orvel
