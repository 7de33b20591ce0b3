#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneGraph/Node.h"
#include "SceneGraph/SceneGraph.h"

using namespace Orvel;

namespace
{

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& label)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << label;
}

const float kQuarterTurn = static_cast<float>(M_PI / 2);

} // namespace

// Parent at (10, 0, 0) with a child at local (1, 0, 0): world positions through the parent's pivot,
// scale and rotation. The pivot moves the centre about which children are scaled and turned.
TEST(Node, ChildWorldPositionThroughPivotScaleAndRotation)
{
    struct Case
    {
        const char* label;
        Vector3 parentScale;
        Vector3 parentPivot;
        float parentAngle;
        Vector3 expectedChild;
    } cases[] = {
        {"plain", {1, 1, 1}, {0, 0, 0}, 0, {11, 0, 0}},
        {"scaled", {2, 2, 1}, {0, 0, 0}, 0, {12, 0, 0}},
        {"scaled about pivot under the child", {2, 2, 1}, {1, 0, 0}, 0, {11, 0, 0}},
        {"scaled about pivot beyond the child", {2, 2, 1}, {3, 0, 0}, 0, {9, 0, 0}},
        {"turned", {1, 1, 1}, {0, 0, 0}, kQuarterTurn, {10, 1, 0}},
        {"turned about pivot", {1, 1, 1}, {1, 1, 0}, kQuarterTurn, {12, 1, 0}},
        {"scaled and turned", {3, 2, 1}, {0, 0, 0}, kQuarterTurn, {10, 3, 0}},
    };
    for (const Case& c : cases)
    {
        Node parent("parent", 1);
        Node* child = new Node("child", 2);
        parent.addChild(child);
        parent.setLocalPosition(Vector3(10, 0, 0));
        parent.setLocalScale(c.parentScale);
        parent.setLocalPivot(c.parentPivot);
        parent.setLocalAngleZ(c.parentAngle);
        child->setLocalPosition(Vector3(1, 0, 0));
        expectNear(child->getWorldPosition(), c.expectedChild, c.label);
        parent.removeChild(child);
        delete child;
    }
}

TEST(Node, GrandchildFollowsMovesScalesAndAnglesOfItsAncestors)
{
    SceneGraph graph;
    Node* parent = new Node("parent", 1);
    Node* child = new Node("child", 2);
    Node* grandchild = new Node("grandchild", 3);
    graph.getRoot()->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    child->setLocalPosition(Vector3(1, 0, 0));
    grandchild->setLocalPosition(Vector3(1, 0, 0));
    expectNear(grandchild->getWorldPosition(), Vector3(2, 0, 0), "at rest");

    parent->setLocalPosition2D(Vector2(5, 5));
    expectNear(grandchild->getWorldPosition(), Vector3(7, 5, 0), "grandparent moved");

    parent->setLocalScale2D(Vector2(2, 2));
    expectNear(grandchild->getWorldPosition(), Vector3(9, 5, 0), "grandparent scaled");
    EXPECT_EQ(grandchild->getWorldScale(), Vector3(2, 2, 1));

    parent->applyAngleOffsetZ(kQuarterTurn);
    expectNear(grandchild->getWorldPosition(), Vector3(5, 9, 0), "grandparent turned");
    EXPECT_FLOAT_EQ(grandchild->getWorldAngleZ(), kQuarterTurn);

    // A point in the grandchild's frame and back again.
    const Vector2 world = grandchild->transformPoint(Vector2(1, 0));
    EXPECT_NEAR(world.x, 5, 1e-5f);
    EXPECT_NEAR(world.y, 11, 1e-5f);
    const Vector2 back = grandchild->inverseTransformPoint(world);
    EXPECT_NEAR(back.x, 1, 1e-5f);
    EXPECT_NEAR(back.y, 0, 1e-5f);
    const Vector2 direction = grandchild->transformVector(Vector2(1, 0));
    EXPECT_NEAR(direction.x, 0, 1e-5f);
    EXPECT_NEAR(direction.y, 2, 1e-5f);
}

// Pivot and skew changes are, by design, seen only where they are marked: a pivot change marks
// nothing, a skew change only the node's own transformations.
TEST(Node, PivotAndSkewChangesReachOnlyWhatTheyMark)
{
    Node parent("parent", 1);
    Node* child = new Node("child", 2);
    parent.addChild(child);
    parent.setLocalScale(Vector3(2, 2, 1));
    child->setLocalPosition(Vector3(1, 0, 0));
    expectNear(child->getWorldPosition(), Vector3(2, 0, 0), "before");

    parent.setLocalPivot(Vector3(1, 0, 0));
    expectNear(child->getWorldPosition(), Vector3(2, 0, 0), "pivot change left the cache alone");
    child->setLocalPosition(Vector3(1, 0, 0));
    expectNear(child->getWorldPosition(), Vector3(1, 0, 0), "re-marked");

    const Matrix3 childBefore = child->getWorldTransformation();
    parent.setLocalSkew(kQuarterTurn / 3);
    expectNear(parent.getWorldTransformation().getColumn(1), Vector3(1.0f, std::sqrt(3.0f), 0), "own skew");
    EXPECT_EQ(child->getWorldTransformation(), childBefore);
    parent.removeChild(child);
    delete child;
}

// Re-parenting changes every world value of the moved subtree; stale caches from the old place must
// not survive the move.
TEST(Node, AddingToAParentRefreshesCachedWorldValues)
{
    Node parent("parent", 1);
    parent.setLocalPosition(Vector3(10, 0, 0));
    parent.setLocalScale(Vector3(3, 3, 1));
    Node* child = new Node("child", 2);
    child->setLocalPosition(Vector3(1, 0, 0));
    expectNear(child->getWorldPosition(), Vector3(1, 0, 0), "alone");
    parent.addChild(child);
    expectNear(child->getWorldPosition(), Vector3(13, 0, 0), "adopted");
    EXPECT_EQ(child->getWorldScale(), Vector3(3, 3, 1));
    parent.removeChild(child);
    expectNear(child->getWorldPosition(), Vector3(1, 0, 0), "removed");
    delete child;
}

// A node scaled to 0 comes from content (an animation key); mapping a point into it must not stop
// the program.
TEST(Node, InverseMappingThroughZeroScaleStaysUsable)
{
    Node node("flat", 1);
    node.setLocalPosition(Vector3(4, 4, 0));
    node.setLocalScale(Vector3(0, 0, 1));
    testing::internal::CaptureStderr();
    const Vector2 local = node.inverseTransformPoint(Vector2(5, 6));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(local, Vector2(1, 2));
}

TEST(PCSNode, ChildOrderSearchSizeAndDeletion)
{
    static int sDeleted = 0;
    struct Counted : Node
    {
        Counted(const char* name, int id)
            : Node(name, id)
        {
        }
        ~Counted() override { ++sDeleted; }
    };
    sDeleted = 0;
    Counted* root = new Counted("root", 0);
    Counted* a = new Counted("item", 1);
    Counted* b = new Counted("item", 2);
    Counted* c = new Counted("other", 3);
    Counted* deep = new Counted("deep_name", 4);
    root->addChild(a);
    root->addChild(b); // later-added comes first
    root->addChild(c);
    a->addChild(deep);
    EXPECT_EQ(root->getFirstChild(), c);
    EXPECT_EQ(c->getNextSibling(), b);

    EXPECT_EQ(PCSNode::getNodeFromTree(root, "item"), b);
    EXPECT_EQ(PCSNode::getNodeFromTree(root, "deep_name"), deep);
    EXPECT_EQ(PCSNode::getNodeFromTree(root, "deep"), nullptr); // a prefix is not a match
    EXPECT_EQ(PCSNode::getNodeFromTree(root, "deep_name_longer"), nullptr);
    // Started at a node with later siblings, the search covers them; the size does not count them.
    EXPECT_EQ(PCSNode::getNodeFromTree(c, "deep_name"), deep);
    EXPECT_EQ(PCSNode::getTreeSize(c), 1);
    EXPECT_EQ(PCSNode::getTreeSize(a), 2);
    EXPECT_EQ(PCSNode::getTreeSize(root), 5);

    root->removeChild(deep); // not its parent: nothing happens
    EXPECT_EQ(deep->getParent(), a);
    PCSNode::deleteNodeAndChildrenFromTree(a);
    EXPECT_EQ(sDeleted, 2);
    EXPECT_EQ(root->getFirstChild(), c);
    EXPECT_EQ(b->getNextSibling(), nullptr);
    PCSNode::deleteNodeAndChildrenFromTree(root);
    EXPECT_EQ(sDeleted, 5);
}

TEST(PCSNode, NamesSetByCodeAndFromContent)
{
    Node node;
    EXPECT_STREQ(node.getName(), "defaultNode");
    EXPECT_EQ(node.getID(), -1);
    const std::string longest(47, 'n');
    node.setName(longest);
    EXPECT_EQ(node.getName(), longest);

    // A name too long coming from content is cut and logged, not fatal.
    const std::string tooLong = std::string(47, 'b') + "XYZ";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(node.setNameFromContent(tooLong));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(node.getName(), std::string(47, 'b'));
    EXPECT_NE(log.find("[Orvel] WARN:"), std::string::npos) << log;
    EXPECT_TRUE(node.setNameFromContent("bone_01"));
    EXPECT_STREQ(node.getName(), "bone_01");

    // The cut name is still found by the 47 characters a node can hold.
    node.setNameFromContent(tooLong);
    EXPECT_EQ(PCSNode::getNodeFromTree(&node, tooLong), &node);
}

#ifndef NDEBUG
TEST(PCSNodeDeathTest, NameTooLongFromCodeIsAnAssertion)
{
    Node node;
    EXPECT_DEATH(node.setName(std::string(48, 'n')), "name.size\\(\\) < NODE_NAME_LENGTH");
    SceneGraph graph;
    EXPECT_DEATH(graph.setName(std::string(28, 'g')), "SCENE_GRAPH_NAME_LENGTH");
}
#endif

TEST(Node, CopyTakesTransformAndIdButNotTheName)
{
    Node source("source", 9);
    source.setLocalPosition(Vector3(1, 2, 3));
    source.setLocalScale(Vector3(2, 2, 2));
    Node copy(source);
    EXPECT_STREQ(copy.getName(), "defaultNode");
    EXPECT_EQ(copy.getID(), 9);
    EXPECT_EQ(copy.getWorldPosition(), Vector3(1, 2, 3));
    Node target("target", 1);
    target = source;
    EXPECT_STREQ(target.getName(), "target");
    EXPECT_EQ(target.getLocalScale(), Vector3(2, 2, 2));
}

TEST(SceneGraph, OwnsItsTreeUnderRoot)
{
    SceneGraph graph;
    EXPECT_STREQ(graph.getName(), "Scene_Graph");
    EXPECT_STREQ(graph.getRoot()->getName(), "Root");
    EXPECT_EQ(graph.getRoot()->getID(), -1);
    Node* child = new Node("child", 1);
    graph.getRoot()->addChild(child);
    child->addChild(new Node("leaf", 2));
    EXPECT_STREQ(graph.getNodeByName("leaf")->getName(), "leaf");
    EXPECT_EQ(graph.getNodeByName("nothing"), nullptr);
    testing::internal::CaptureStderr();
    PCSNode::printTree(graph.getRoot());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Orvel] INFO:Node: [Root] Children: Node: [child], \n"
              "[Orvel] INFO:Node: [child] Children: Node: [leaf], \n"
              "[Orvel] INFO:Node: [leaf] Children: \n");
}

// Adding a node that is still attached elsewhere, or adding it twice, keeps every child list sound.
TEST(PCSNode, AddingAnAttachedChildMovesIt)
{
    Node first("first", 1);
    Node second("second", 2);
    Node* child = new Node("child", 3);
    Node* other = new Node("other", 4);
    first.addChild(other);
    first.addChild(child);
    first.addChild(child);
    EXPECT_EQ(PCSNode::getTreeSize(&first), 3);
    second.addChild(child);
    EXPECT_EQ(child->getParent(), &second);
    EXPECT_EQ(first.getFirstChild(), other);
    EXPECT_EQ(other->getNextSibling(), nullptr);
    EXPECT_EQ(PCSNode::getTreeSize(&second), 2);
    second.removeChild(child);
    first.removeChild(other);
    delete child;
    delete other;
}

namespace
{

std::string childNames(const PCSNode& parent)
{
    std::string names;
    for (PCSNode* child = parent.getFirstChild(); child; child = child->getNextSibling())
        names += child->getName();
    return names;
}

} // namespace

// Children removed in any order (first, last, middle, re-added) leave the others linked in order,
// also after a copy of a linked node that shares its links.
TEST(PCSNode, RemovingChildrenKeepsTheRestInOrder)
{
    struct Case
    {
        const char* removed;
        const char* left;
    };
    const Case cases[] = {{"e", "dcba"}, {"a", "edcb"}, {"c", "edba"}, {"ea", "dcb"},
                          {"bd", "eca"}, {"abcde", ""}, {"edcba", ""}, {"cc", "edba"}};
    for (const Case& c : cases)
    {
        Node parent("parent", 0);
        Node nodes[5];
        for (int i = 0; i < 5; ++i)
        {
            nodes[i].setName(std::string(1, static_cast<char>('a' + i)));
            parent.addChild(&nodes[i]);
        }
        Node stray(nodes[2]); // takes the parent and next links, but is not in the list
        parent.removeChild(&stray);
        for (const char* r = c.removed; *r; ++r)
            parent.removeChild(&nodes[*r - 'a']);
        EXPECT_EQ(childNames(parent), c.left) << "removed " << c.removed;
        // Re-adding a removed child puts it first again.
        parent.addChild(&nodes[c.removed[0] - 'a']);
        EXPECT_EQ(childNames(parent), std::string(1, c.removed[0]) + c.left) << "removed " << c.removed;
        for (Node& node : nodes)
            parent.removeChild(&node);
        EXPECT_EQ(parent.getFirstChild(), nullptr);
    }
}
