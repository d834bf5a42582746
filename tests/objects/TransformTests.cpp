// The transform hierarchy: change notifications, scale kinds, the cached
// local-to-world chain, reparenting, sibling order, path search and repairs.
#include "core/log/LogAssert.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace objects_test;
using Velto::GameObject;

namespace
{
// A game object with a transform and a recorder of its messages.
struct Node
{
    // Plain pointers that own nothing. They dangle once the game object is destroyed, so a test
    // must not use a node after DestroyNow on it or on one of its ancestors.
    GameObject* go;
    Transform* t;
    TestRecorder* recorder;
};

// The recorder is added before the parent is set, so building a hierarchy already produces
// messages. Tests that look at the log clear ReceivedMessages after their last MakeNode.
Node MakeNode(const char* name, Transform* parent = nullptr)
{
    GameObject& go = NewGameObject(name);
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    Transform& t = TransformOf(go);
    if (parent != nullptr)
        t.SetParent(parent, kLocalPositionStays);
    return Node{&go, &t, &recorder};
}

// Returns the masks in order of arrival, one entry per message. Comparing with a one-element
// vector therefore checks the bits and also that the message came exactly once.
std::vector<int> ChangeMasks(const Node& node)
{
    std::vector<int> masks;
    for (const Received& r : ReceivedMessages())
    {
        if (r.receiver == node.recorder->GetInstanceID() && r.message == "OnTransformChanged")
            masks.push_back(r.intData);
    }
    return masks;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// q and -q describe the same rotation, so the sign of the dot product is dropped. For (0, 0, 0, 1)
// and (0, 0, 0, -1) the dot product is -1 and its absolute value 1, which counts as equal.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f);
}

// The axis must have unit length and the angle is in radians. A turn of 0.7 about y gives (0, sin
// 0.35, 0, cos 0.35).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
} // namespace

TEST(TransformChanges, SettersNotifyTheSubtreeOnlyWhenTheValueChanges)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.t);
    Node grandChild = MakeNode("GrandChild", child.t);
    ReceivedMessages().clear();

    // Each setter gets back the value it already holds, so none of the three may start a walk.
    root.t->SetLocalPosition(root.t->GetLocalPosition());
    root.t->SetLocalRotation(root.t->GetLocalRotation());
    root.t->SetLocalScale(root.t->GetLocalScale());
    EXPECT_TRUE(ReceivedMessages().empty()) << "equal values send nothing";

    root.t->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // 0x1 is the position bit. The descendants get 0x101: the same bit plus 0x100, which marks a
    // change that came from above. The grandchild gets the same mask as the child, so the mark
    // does not build up with depth.
    EXPECT_EQ(ChangeMasks(root), std::vector<int>{0x1});
    EXPECT_EQ(ChangeMasks(child), std::vector<int>{0x101});
    EXPECT_EQ(ChangeMasks(grandChild), std::vector<int>{0x101});

    ReceivedMessages().clear();
    root.t->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Setting the scale directly reports 0x8 for scale together with 0x1 and 0x2, for position and
    // rotation. The deferred setter in the next test reports 0x8 alone.
    EXPECT_EQ(ChangeMasks(root), std::vector<int>{0xB});
    ReceivedMessages().clear();
    child.t->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(ChangeMasks(child), std::vector<int>{0x2});
    // The angles are in degrees and pass through a quaternion, hence the wider tolerance.
    ExpectNear(child.t->GetLocalEulerAngles(), Vector3f(0.0f, 90.0f, 0.0f), 1e-3f);
    // A change travels down the hierarchy, not up.
    EXPECT_TRUE(ChangeMasks(root).empty());
    DestroyNow(root.go);
}

TEST(TransformChanges, DeferredSettersNotifyOnceWithTheirBits)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.t);
    ReceivedMessages().clear();
    // The step is 1e-6, a tenth of the threshold.
    child.t->SetLocalPositionDeferred(Vector3f(0.0f, 0.000001f, 0.0f));
    EXPECT_EQ(child.t->GetPendingChanges(), 0) << "moves below 1e-5 are not recorded";
    child.t->SetLocalPositionDeferred(Vector3f(0.0f, 1.0f, 0.0f));
    child.t->SetLocalRotationDeferred(Quaternionf(0.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(child.t->GetPendingChanges(), 0x1) << "q and -q are the same rotation";
    child.t->SetLocalScaleDeferred(Vector3f(3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(ReceivedMessages().empty());
    // Called on the root, which has nothing pending itself: the walk has to find the child's bits
    // on its way down. The result is 0x1 | 0x8 = 0x9, without 0x100 because the change is the
    // child's own.
    root.t->SendPendingChanges();
    EXPECT_EQ(ChangeMasks(child), std::vector<int>{0x9});
    EXPECT_EQ(child.t->GetPendingChanges(), 0);
    DestroyNow(root.go);
}

// Every receiver of one walk reads the same number, a walk started from a
// handler has its own, and the outer walk's comes back when it ends.
namespace
{
struct WalkLog
{
    // The transform to move from inside the first message, which starts a nested walk; null when
    // there is none.
    Transform* nested = nullptr;
    std::vector<std::pair<InstanceID, uint32_t>> seen;
} gWalkLog;

// Runs after each delivered message while it is installed in gAfterMessage. It notes the receiver
// with the current walk number and, the first time, starts the nested walk.
void NoteWalk(Object* receiver)
{
    gWalkLog.seen.push_back({receiver->GetInstanceID(), Transform::GetChangeWalk()});
    // The pointer is cleared before the move. The move delivers a message of its own that comes
    // back into this function, and with the pointer still set it would recurse without end.
    if (Transform* other = std::exchange(gWalkLog.nested, nullptr))
        other->SetLocalPosition(other->GetLocalPosition() + Vector3f(1.0f, 0.0f, 0.0f));
}
} // namespace

TEST(TransformChanges, ReceiversOfOneWalkShareItsNumberAndANestedWalkHasItsOwn)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.t);
    Node grandChild = MakeNode("GrandChild", child.t);
    Node other = MakeNode("Other");
    EXPECT_EQ(Transform::GetChangeWalk(), 0u) << "outside any walk";
    gWalkLog = WalkLog{other.t, {}};
    gAfterMessage = &NoteWalk;
    // Starts the first walk. The root hears it, and its hook moves the other node, whose walk runs
    // to its end before the child and grandchild are reached.
    root.t->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    root.t->SetLocalPositionDeferred(Vector3f(0.0f, 3.0f, 0.0f));
    root.t->SendPendingChanges();
    // Taken out before the nodes are destroyed, so nothing sent by the destruction is noted.
    gAfterMessage = nullptr;
    EXPECT_EQ(Transform::GetChangeWalk(), 0u);

    // Entries 0, 2 and 3 belong to the first walk, entry 1 to the nested one, and entries 4 to 6
    // to the deferred walk.
    const std::vector<InstanceID> order = {root.recorder->GetInstanceID(), other.recorder->GetInstanceID(),
                                           child.recorder->GetInstanceID(), grandChild.recorder->GetInstanceID(),
                                           root.recorder->GetInstanceID(), child.recorder->GetInstanceID(),
                                           grandChild.recorder->GetInstanceID()};
    ASSERT_EQ(gWalkLog.seen.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(gWalkLog.seen[i].first, order[i]) << i;
    // The actual numbers are not fixed anywhere; the checks only ask which ones are equal, which
    // differ, and that the first is not the 0 that means no walk.
    const uint32_t first = gWalkLog.seen[0].second, nested = gWalkLog.seen[1].second,
                   deferred = gWalkLog.seen[4].second;
    EXPECT_NE(first, 0u);
    EXPECT_NE(nested, first);
    EXPECT_NE(deferred, first);
    EXPECT_NE(deferred, nested);
    EXPECT_EQ(gWalkLog.seen[2].second, first) << "after the nested walk";
    EXPECT_EQ(gWalkLog.seen[3].second, first);
    EXPECT_EQ(gWalkLog.seen[5].second, deferred);
    EXPECT_EQ(gWalkLog.seen[6].second, deferred);
    DestroyNow(root.go);
    DestroyNow(other.go);
}

// A change walk over a hierarchy that did not change goes over a flat list
// of its receivers; what they hear must be what the recursive walk sends,
// also when a receiver edits a list in the middle of the walk or a list
// changed since the walk before.
namespace
{
struct Heard
{
    std::string who; // game object name and component index
    int mask;
    uint32_t walk;
    // Lets two whole logs be compared as vectors: name and index, mask and walk number all have to
    // agree, in the same order.
    bool operator==(const Heard&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints readable
// entries instead of raw bytes.
void PrintTo(const Heard& h, std::ostream* os)
{
    *os << h.who << " mask " << h.mask << " walk " << h.walk;
}

struct FlatLog
{
    std::vector<Heard> heard;
    // Runs once, after the first message this receiver's game object gets.
    std::string actAt;
    // A plain function pointer, so the actions cannot capture anything and must find what they
    // edit by starting from the game object they are given.
    void (*action)(GameObject& at) = nullptr;
} gFlatLog;

// Runs straight after a message is recorded, so the last entry of ReceivedMessages is the one this
// receiver just got. The entry is logged before the action runs: an edit can change what later
// receivers hear, but not the entry of the one that triggered it.
void NoteHeard(Object* receiver)
{
    Velto::Component* component = static_cast<Velto::Component*>(receiver);
    // Null if the component no longer belongs to a game object; it is then logged as "?" with
    // index -1.
    GameObject* go = component->GetGameObjectPtr();
    const std::string name = go ? go->GetName() : "?";
    const Received& r = ReceivedMessages().back();
    if (r.message == "OnTransformChanged")
        gFlatLog.heard.push_back({name + "#" + std::to_string(go ? go->GetComponentIndex(component) : -1), r.intData,
                                  Transform::GetChangeWalk()});
    // Disarmed before it is called, because the edit may send messages that end up here again, and
    // a second run would change the hierarchy twice.
    if (go != nullptr && name == gFlatLog.actAt && gFlatLog.action != nullptr)
        std::exchange(gFlatLog.action, nullptr)(*go);
}

// Walk numbers as the order they first appear in: two logs compare equal
// when the same receivers share a walk.
std::vector<Heard> Normalised(std::vector<Heard> heard)
{
    // Holds the walk numbers met so far; the position of a number is its new name. Walks 17, 17,
    // 18, 17 become 0, 0, 1, 0, which can be compared with a run whose walks were 40, 40, 41, 40.
    std::vector<uint32_t> seen;
    for (Heard& h : heard)
    {
        auto it = std::find(seen.begin(), seen.end(), h.walk);
        if (it == seen.end())
            it = seen.insert(seen.end(), h.walk);
        h.walk = static_cast<uint32_t>(it - seen.begin());
    }
    return heard;
}

// Body -> {Visual -> {Face (two recorders), Eye}, Silent (no receiver), Aim -> {Dot}}
struct Body
{
    Node body, visual, face, eye, aim, dot;
    GameObject* silent;
    TestRecorder* faceSecond;
};

Body MakeBody()
{
    Body b;
    b.body = MakeNode("Body");
    b.visual = MakeNode("Visual", b.body.t);
    b.face = MakeNode("Face", b.visual.t);
    // Two recorders on one game object, so that a case can remove or swap receivers within a
    // single component list.
    b.faceSecond = &AddTestComponent<TestRecorder>(*b.face.go);
    b.eye = MakeNode("Eye", b.visual.t);
    // Has a transform but no recorder. It gives the walks a node that nobody listens on, and a
    // case can make it start listening.
    b.silent = &NewGameObject("Silent");
    TransformOf(*b.silent).SetParent(b.body.t, kLocalPositionStays);
    b.aim = MakeNode("Aim", b.body.t);
    b.dot = MakeNode("Dot", b.aim.t);
    return b;
}

// One move of the body, the eye's own deferred scale riding along.
std::vector<Heard> MoveBody(Body& b, float x)
{
    // Null once a case has destroyed the eye.
    if (b.eye.t != nullptr)
        b.eye.t->SetLocalScaleDeferred(Vector3f(x, 1.0f, 1.0f));
    gFlatLog.heard.clear();
    gAfterMessage = &NoteHeard;
    // The position has to differ from the one before, or the setter sends nothing and the log
    // stays empty. That is why the callers pass a new x for each move.
    b.body.t->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    gAfterMessage = nullptr;
    return Normalised(gFlatLog.heard);
}

// A fresh body moved until its walk is flat (or, with recursive, once more
// after an edit count change, which takes the recursive walk), then moved
// with the action armed.
std::vector<Heard> MoveWithAction(bool recursive, const char* at, void (*action)(GameObject&))
{
    Body b = MakeBody();
    // Several moves without an edit in between are needed: the first walk after an edit is
    // recursive, and the flat list is built by a later one.
    for (int i = 1; i <= 3; ++i)
        MoveBody(b, float(i));
    EXPECT_TRUE(b.body.t->HasCurrentFlatWalk());
    // Raises the edit count without changing the hierarchy. The stored list counts as out of date,
    // so the same body takes the recursive way with the same receivers.
    if (recursive)
        GameObject::NoteHierarchyEdit();
    EXPECT_EQ(b.body.t->HasCurrentFlatWalk(), !recursive);
    // Armed after the warm-up moves, otherwise the action would be spent on a walk that nobody
    // compares.
    gFlatLog.actAt = at;
    gFlatLog.action = action;
    std::vector<Heard> heard = MoveBody(b, 10.0f);
    // NoteHeard clears the pointer when it runs the action. If it is still set, the named game
    // object heard nothing and the case has tested nothing.
    EXPECT_EQ(gFlatLog.action, nullptr) << at << ": the action ran";
    gFlatLog.action = nullptr;
    DestroyNow(b.body.go);
    return heard;
}

// Returns null if no child of that name exists. The false makes the search include inactive
// children.
GameObject* FindChildGO(GameObject& go, const char* name)
{
    Transform* t = TransformOf(go).FindRelative(name, false);
    return t ? t->GetGameObjectPtr() : nullptr;
}
} // namespace

TEST(TransformChanges, AFlatWalkSendsWhatTheRecursiveWalkSendsWhenAReceiverEditsMidWalk)
{
    struct Case
    {
        // The game object whose first message sets off the action.
        const char* at;
        void (*action)(GameObject& at);
    };
    const Case cases[] = {
        {"Visual", [](GameObject&) {}},
        // Its own list grows: the new recorder hears this delivery too.
        {"Visual", [](GameObject& go) { AddTestComponent<TestRecorder>(go); }},
        // A later receiver of its own game object goes.
        {"Face", [](GameObject& go) { DestroyNow(&go.GetComponentAtIndex(2)); }},
        // A child appears below a node being walked, and one below a later node.
        {"Visual", [](GameObject& go) { MakeNode("Late", &TransformOf(go)); }},
        {"Eye", [](GameObject& go)
         { MakeNode("Later", TransformOf(go).GetParent()->GetParent()->FindRelative("Aim", false)); }},
        // A later node leaves, and a later game object is destroyed.
        {"Face",
         [](GameObject& go) { TransformOf(go).GetRoot()->FindRelative("Aim/Dot", false)->SetParent(nullptr, 0); }},
        {"Eye",
         [](GameObject& go) { DestroyNow(FindChildGO(*TransformOf(go).GetRoot()->GetGameObjectPtr(), "Silent")); }},
        // Sibling order of later nodes changes.
        {"Face",
         [](GameObject& go) { TransformOf(go).GetRoot()->FindRelative("Aim", false)->SetSiblingIndex(0, true); }},
    };
    for (const Case& c : cases)
    {
        // Each run builds its own body, since the action alters the hierarchy for good. The
        // recursive walk supplies the expected log.
        const std::vector<Heard> recursive = MoveWithAction(true, c.at, c.action);
        const std::vector<Heard> flat = MoveWithAction(false, c.at, c.action);
        // The body has seven recorders, two of them on Face. A case can take at most one away
        // before its turn, so fewer than six entries would mean that a walk broke off early.
        EXPECT_GE(flat.size(), 6u);
        EXPECT_EQ(flat, recursive) << "acting at " << c.at << " (case " << (&c - cases) << ")";
    }
    // Left over from the cases that took a node out.
    for (const char* name : {"Dot"})
    {
        if (Transform* t = FindGameObjectByPath(name))
            DestroyNow(t->GetGameObjectPtr());
    }
}

TEST(TransformChanges, AFlatWalkFollowsEveryEditOfTheHierarchyBetweenWalks)
{
    struct Case
    {
        const char* edit;
        void (*apply)(Body& b);
    };
    const Case cases[] = {
        {"a component added", [](Body& b) { AddTestComponent<TestRecorder>(*b.eye.go); }},
        {"a component removed", [](Body& b) { b.face.go->RemoveComponentAtIndex(2); }},
        {"components reordered through the writable list",
         [](Body& b) { std::swap(b.face.go->GetComponentContainer()[1], b.face.go->GetComponentContainer()[2]); }},
        {"a child added", [](Body& b) { MakeNode("New", b.dot.t); }},
        {"a child moved out", [](Body& b) { b.dot.t->SetParent(b.body.t->GetParent(), 0); }},
        {"siblings reordered", [](Body& b) { b.aim.t->SetSiblingIndex(0, true); }},
        {"a receiver starts listening", [](Body& b) { AddTestComponent<TestRecorder>(*b.silent); }},
        {"a game object destroyed",
         [](Body& b) {
             // The node is emptied along with the object, because MoveBody checks the transform
             // for null before it touches it.
             DestroyNow(b.eye.go);
             b.eye = Node{};
         }},
    };
    for (const Case& c : cases)
    {
        Body b = MakeBody();
        for (int i = 1; i <= 3; ++i)
            MoveBody(b, float(i));
        // Without a current list there would be nothing for the edit to make stale, and the case
        // would pass without testing anything.
        ASSERT_TRUE(b.body.t->HasCurrentFlatWalk());
        c.apply(b);
        // The next two walks (the first after an edit is recursive, the
        // second builds the list anew) against a forced recursive one.
        const std::vector<Heard> next = MoveBody(b, 5.0f);
        // Each of the three moves uses a new x, but the log holds names, masks and walks and no
        // positions, so the logs must still be equal.
        const std::vector<Heard> rebuilt = MoveBody(b, 6.0f);
        EXPECT_TRUE(b.body.t->HasCurrentFlatWalk()) << c.edit;
        // Drops the list that was just rebuilt, so that the last move is a recursive one and can
        // serve as the reference.
        GameObject::NoteHierarchyEdit();
        const std::vector<Heard> recursive = MoveBody(b, 7.0f);
        EXPECT_EQ(next, recursive) << c.edit;
        EXPECT_EQ(rebuilt, recursive) << c.edit;
        DestroyNow(b.body.go);
        // Moving Dot to the body's father, which is null, made it a root. It then survives the
        // destruction of the body and has to be removed before the next case looks for its own
        // Dot.
        if (Transform* t = FindGameObjectByPath("Dot"))
            DestroyNow(t->GetGameObjectPtr());
    }
}

TEST(TransformScale, KindsClassifyScalesAndCombineAlongTheChain)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // 1.00005 is close enough to one to count as no scale. Three equal factors are uniform only
    // when positive: -2 on all axes is non-uniform. The odd-negative flag depends on the number of
    // negative axes, one in the fourth case and three in the last.
    const Case cases[] = {
        {Vector3f(1.00005f, 1.00005f, 1.00005f), kNoScaleTransform},
        {Vector3f(2.0f, 2.0f, 2.0f), kUniformScaleTransform},
        {Vector3f(1.0f, 2.0f, 1.0f), kNonUniformScaleTransform},
        {Vector3f(-1.0f, 2.0f, 1.0f), kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {Vector3f(-2.0f, -2.0f, -2.0f), kNonUniformScaleTransform | kOddNegativeScaleTransform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transform::ClassifyScale(c.scale), c.kind) << c.scale.x << "," << c.scale.y << "," << c.scale.z;

    Node root = MakeNode("Mirror");
    Node child = MakeNode("MirrorAgain", root.t);
    root.t->SetLocalScale(Vector3f(-2.0f, -2.0f, -2.0f));
    child.t->SetLocalScale(Vector3f(-2.0f, -2.0f, -2.0f));
    Matrix4x4f m;
    // Each matrix has three negative factors, six over the chain, so the odd-negative flag
    // cancels. The non-uniform flag does not cancel and stays, although the combined scale is 4 on
    // each axis.
    EXPECT_EQ(child.t->GetLocalToWorldMatrix(m), kNonUniformScaleTransform) << "two mirrors cancel";
    EXPECT_EQ(root.t->GetLocalToWorldMatrix(m), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    DestroyNow(root.go);
}

TEST(TransformScale, NearlyOneScaleIsIgnoredByTheMatrixButNotByTransformPoint)
{
    Node node = MakeNode("AlmostOne");
    node.t->SetLocalScale(Vector3f(1.00005f, 1.00005f, 1.00005f));
    const Vector3f p(10.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(node.t->GetLocalToWorldMatrix().MultiplyPoint3(p).x, 10.0f);
    EXPECT_FLOAT_EQ(node.t->InverseTransformPoint(p).x, 10.0f);
    // The product is 10.0005, hundreds of float steps from 10, so EXPECT_FLOAT_EQ does tell the
    // two apart. At such scales TransformPoint and InverseTransformPoint are therefore not exact
    // inverses.
    EXPECT_FLOAT_EQ(node.t->TransformPoint(p).x, 10.0f * 1.00005f);
    DestroyNow(node.go);
}

TEST(TransformWorld, WorldValuesMatchTheLocalToWorldMatrix)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.t);
    // The father's scale is uniform, so the child's rotation causes no shear and the world scale
    // can be read off per axis: 2 * 1, 2 * 3 and 2 * 1 give the (2, 6, 2) expected below.
    root.t->SetLocalTRS(Vector3f(1.0f, 2.0f, 3.0f), AxisAngle(Vector3f(0, 1, 0), 0.7f), Vector3f(2.0f, 2.0f, 2.0f));
    child.t->SetLocalTRS(Vector3f(0.5f, -1.0f, 4.0f), AxisAngle(Vector3f(1, 0, 0), -0.3f), Vector3f(1.0f, 3.0f, 1.0f));

    // A copy, which stays as it is when the setters further down move the child.
    const Matrix4x4f m = child.t->GetLocalToWorldMatrix();
    ExpectNear(child.t->GetPosition(), m.GetPosition());
    const Vector3f p(0.3f, 0.2f, -0.9f);
    ExpectNear(child.t->TransformPoint(p), m.MultiplyPoint3(p));
    ExpectNear(child.t->InverseTransformPoint(child.t->TransformPoint(p)), p);
    ExpectNear(child.t->GetWorldToLocalMatrix().MultiplyPoint3(m.MultiplyPoint3(p)), p);
    ExpectNear(child.t->GetLossyScale(), Vector3f(2.0f, 6.0f, 2.0f));

    // World setters round-trip.
    const Quaternionf world = AxisAngle(Vector3f(0, 0, 1), 1.1f);
    // The father is moved, turned and scaled, so the setters have to convert the world values into
    // its space. The position is read only after the rotation has been set, which shows that
    // turning the child does not move it.
    child.t->SetPosition(Vector3f(-3.0f, 5.0f, 7.0f));
    child.t->SetRotationSafe(world);
    ExpectNear(child.t->GetPosition(), Vector3f(-3.0f, 5.0f, 7.0f));
    ExpectSameRotation(child.t->GetRotation(), world);
    DestroyNow(root.go);
}

TEST(TransformWorld, TheIterativeCacheMatchesTheProductOfLocalMatricesBeyondThirtyOneLevels)
{
    std::vector<Node> chain;
    chain.push_back(MakeNode("L0"));
    // Gives 40 levels, more than the 31 named in the test, so the chain has to be followed past
    // that depth.
    for (int i = 1; i < 40; ++i)
    {
        chain.push_back(MakeNode("L", chain.back().t));
        // Each third level is stretched by 1.01 in y, which makes the chain non-uniform. There are
        // 13 such levels, and 1.01 to the power of 13 is about 1.14, so the values stay small
        // enough for the fixed tolerance.
        chain.back().t->SetLocalTRS(Vector3f(0.1f * i, 1.0f, -0.2f), AxisAngle(Vector3f(0, 1, 0), 0.05f * i),
                                    Vector3f(1.0f, i % 3 == 0 ? 1.01f : 1.0f, 1.0f));
    }
    // The reference is multiplied from the root down, father times child, without using any cache.
    Matrix4x4f expected = Matrix4x4f::identity;
    for (const Node& n : chain)
    {
        Matrix4x4f local;
        local.MakeTranslationRotationScale(n.t->GetLocalPosition(), n.t->GetLocalRotation(), n.t->GetLocalScale());
        expected = expected * local;
    }
    const Matrix4x4f actual = chain.back().t->GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << i;
    // Only the last matrix was asked for, yet a level in the middle is valid too: the answer is
    // stored for the ancestors on the way.
    EXPECT_TRUE(chain[20].t->IsCacheValid());

    // Moving the root invalidates the whole chain; the next answer follows it.
    chain.front().t->SetLocalPosition(Vector3f(100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(chain.back().t->IsCacheValid());
    // The root has no father and no rotation of its own, so its move of 100 in x reaches the last
    // level unchanged.
    EXPECT_NEAR(chain.back().t->GetLocalToWorldMatrix().GetPosition().x - actual.GetPosition().x, 100.0f, 1e-3f);
    DestroyNow(chain.front().go);
}

TEST(TransformHierarchy, SetParentRefusesCyclesAndNotifiesFathers)
{
    Node a = MakeNode("A");
    Node b = MakeNode("B", a.t);
    Node c = MakeNode("C", b.t);
    ReceivedMessages().clear();

    // C is below B, which is below A, so this link would close a loop. The call returns false and
    // leaves the hierarchy alone.
    EXPECT_FALSE(a.t->SetParent(c.t, kWorldPositionStays)) << "a descendant cannot become the father";
    EXPECT_FALSE(a.t->SetParent(a.t, kWorldPositionStays));
    // Counts as a success, because the wanted state already holds, but nothing is sent.
    EXPECT_TRUE(b.t->SetParent(a.t, kWorldPositionStays)) << "the current father";
    EXPECT_TRUE(ReceivedMessages().empty());

    EXPECT_TRUE(c.t->SetParent(nullptr, kWorldPositionStays));
    EXPECT_EQ(c.t->GetParent(), nullptr);
    EXPECT_EQ(b.t->GetChildrenCount(), 0u);
    EXPECT_EQ(ReceivedNames(b.recorder->GetInstanceID()), std::vector<std::string>{"OnTransformChildrenChanged"});
    // The order is part of the contract: a receiver is warned while the old father is still in
    // place, then hears the change, and is told last that the father is a new one.
    EXPECT_EQ(
        ReceivedNames(c.recorder->GetInstanceID()),
        (std::vector<std::string>{"OnBeforeTransformParentChanged", "OnTransformChanged", "OnTransformParentChanged"}));
    // 0x20 marks the new father. Since the world placement was kept, none of the position,
    // rotation and scale bits are set.
    EXPECT_EQ(ChangeMasks(c), std::vector<int>{0x20});
    DestroyNow(a.go);
    // C is a root by now and is not destroyed along with A.
    DestroyNow(c.go);
}

// Links a damaged load may leave until the checks run: a null entry, a child
// that names no father, and a loop of fathers back to where a walk begins.
// Every walk down ends and reaches each transform of the sound part once.
TEST(TransformHierarchy, WalksDownSkipNullForeignAndLoopingEntries)
{
    Node a = MakeNode("A");
    Node b = MakeNode("B", a.t);
    Node c = MakeNode("C", b.t);
    Node stranger = MakeNode("Stranger");
    // A reference to the live list. Writing to it goes around SetParent and its checks, which is
    // the way to build links that SetParent would refuse.
    Transform::TransformList& aChildren = a.t->GetChildrenInternal();
    aChildren.push_back(nullptr);
    aChildren.push_back(stranger.t);
    // C lists A as a child and A names C as its father, which closes the loop A, B, C, A in both
    // directions.
    c.t->GetChildrenInternal().push_back(a.t);
    a.t->SetFatherInternal(c.t);

    // Counts one message by name for one node, so a node reached twice shows as 2 and a node left
    // out as 0.
    auto countOf = [](const Node& node, const char* message)
    {
        const std::vector<std::string> names = ReceivedNames(node.recorder->GetInstanceID());
        return std::count(names.begin(), names.end(), message);
    };
    ReceivedMessages().clear();
    a.t->SendTransformChanged(kPositionChanged);
    a.t->SendBeforeParentChanged();
    a.t->InvalidateCachedMatrices();
    a.t->SetLocalPositionDeferred(Vector3f(0.0f, 0.0f, 0.0f));
    // Only B gets a real pending change. The walk for it starts at B and reaches C, so both hear
    // two changes in all, while A hears just the one sent directly.
    b.t->SetLocalPositionDeferred(Vector3f(3.0f, 0.0f, 0.0f));
    a.t->SendPendingChanges();
    for (const Node* node : {&a, &b, &c})
    {
        SCOPED_TRACE(node->go->GetName());
        EXPECT_EQ(countOf(*node, "OnBeforeTransformParentChanged"), 1);
        EXPECT_FALSE(node->t->IsCacheValid());
    }
    EXPECT_EQ(ChangeMasks(a).size(), 1u);
    EXPECT_EQ(ChangeMasks(b).size(), 2u) << "the change and the pending one";
    EXPECT_EQ(ChangeMasks(c).size(), 2u);
    // A lists the stranger, but its own father is null. A walk follows a child only if that child
    // names the node as its father.
    EXPECT_TRUE(ChangeMasks(stranger).empty());
    EXPECT_EQ(countOf(stranger, "OnBeforeTransformParentChanged"), 0);

    // The links are put right by hand before anything is destroyed, because the destruction goes
    // through these lists. Cutting the list to one entry keeps B, which was added first, and drops
    // the null and the stranger.
    aChildren.resize_uninitialized(1);
    c.t->GetChildrenInternal().clear();
    a.t->SetFatherInternal(nullptr);
    DestroyNow(a.go);
    DestroyNow(stranger.go);
}

TEST(TransformHierarchy, KeepingWorldOrLocalPlacementWhenReparenting)
{
    Node oldFather = MakeNode("Old");
    Node newFather = MakeNode("New");
    Node child = MakeNode("Child", oldFather.t);
    oldFather.t->SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 0, 1), 0.4f), Vector3f(2, 2, 2));
    newFather.t->SetLocalTRS(Vector3f(-4, 0, 1), AxisAngle(Vector3f(1, 0, 0), 1.2f), Vector3f(0.5f, 0.5f, 0.5f));
    child.t->SetLocalTRS(Vector3f(0.5f, 1, 0), AxisAngle(Vector3f(0, 1, 0), 0.3f), Vector3f(1, 1, 1));

    const Vector3f worldPosition = child.t->GetPosition();
    const Quaternionf worldRotation = child.t->GetRotation();
    // Kept as a value, because the matrix is compared after the child has moved to its new father.
    const Matrix3x3f world3x3 = child.t->GetWorldMatrix3x3();
    ReceivedMessages().clear();
    ASSERT_TRUE(child.t->SetParent(newFather.t, kWorldPositionStays));
    ExpectNear(child.t->GetPosition(), worldPosition);
    ExpectSameRotation(child.t->GetRotation(), worldRotation);
    const Matrix3x3f after = child.t->GetWorldMatrix3x3();
    // The scale has to be made up for as well. The child's world scale is 2 * 1 = 2; under a
    // father scaled by 0.5 its local scale must become 4 for the diagonal to stay the same.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after.Get(i, i), world3x3.Get(i, i), 1e-4f);
    EXPECT_EQ(ChangeMasks(child), std::vector<int>{0x20});

    const Vector3f local = child.t->GetLocalPosition();
    ReceivedMessages().clear();
    ASSERT_TRUE(child.t->SetParent(oldFather.t, kLocalPositionStays));
    // Exact equality is right here, since the local values are kept and not computed anew.
    EXPECT_EQ(child.t->GetLocalPosition(), local);
    // 0x2B is 0x20 for the new father plus 0xB for position, rotation and scale: with the local
    // values kept, the world placement is what changes.
    EXPECT_EQ(ChangeMasks(child), std::vector<int>{0x2B});
    EXPECT_EQ(ReceivedNames(newFather.recorder->GetInstanceID()),
              std::vector<std::string>{"OnTransformChildrenChanged"});
    EXPECT_EQ(ReceivedNames(oldFather.recorder->GetInstanceID()),
              std::vector<std::string>{"OnTransformChildrenChanged"});
    DestroyNow(oldFather.go);
    DestroyNow(newFather.go);
}

namespace
{
// The callback receives just the recorder, so the target has to be passed through a global.
Transform* gReparentTarget = nullptr;
void ReparentDuringWalk(TestRecorder& self)
{
    // Runs while the father is being deactivated. The refusal protects the child list that the
    // deactivation is walking through at that moment.
    EXPECT_FALSE(self.GetTransform().SetParent(gReparentTarget, kWorldPositionStays));
}
} // namespace

TEST(TransformHierarchy, NoReparentingWhileAFatherIsBeingActivated)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.t);
    Node other = MakeNode("Other");
    gReparentTarget = other.t;
    child.recorder->onDeactivate = &ReparentDuringWalk;
    LogCapture log;
    father.go->SetActive(false);
    // The count also proves that the callback ran; if it had not, the log would be empty and the
    // father unchanged all the same.
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(child.t->GetParent(), father.t);
    DestroyNow(father.go);
    DestroyNow(other.go);
}

TEST(TransformHierarchy, SiblingIndexClampsToTheEndAndIgnoresTheCurrentIndex)
{
    Node father = MakeNode("Father");
    Node a = MakeNode("a", father.t);
    Node b = MakeNode("b", father.t);
    Node c = MakeNode("c", father.t);
    // Reads the names from the live child list on each call, so one string shows the whole order.
    auto order = [&]
    {
        std::string s;
        for (size_t i = 0; i < father.t->GetChildrenCount(); ++i)
            s += father.t->GetChild(i).GetName();
        return s;
    };
    ReceivedMessages().clear();
    // b already is at index 1, so neither the order nor the log may change.
    b.t->SetSiblingIndex(1, true);
    EXPECT_TRUE(ReceivedMessages().empty());
    // A negative index means the end: "abc" becomes "bca". The mask 0x80 reports a changed sibling
    // order.
    a.t->SetSiblingIndex(-1, true);
    EXPECT_EQ(order(), "bca");
    EXPECT_EQ(ChangeMasks(a), std::vector<int>{0x80});
    // 99 is past the end and is cut back to the last place: "bca" becomes "bac".
    c.t->SetSiblingIndex(99, false);
    EXPECT_EQ(order(), "bac");
    c.t->SetSiblingIndex(0, true);
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(c.t->GetSiblingIndex(), 0);
    DestroyNow(father.go);
}

TEST(TransformFind, RelativeAbsoluteAndParentPaths)
{
    Node root = MakeNode("root");
    Node a1 = MakeNode("a", root.t);
    // Two siblings share the name and only the second has a child b. A search that settles for the
    // first match would miss it.
    Node a2 = MakeNode("a", root.t);
    Node b = MakeNode("b", a2.t);
    Node x = MakeNode("x", root.t);
    Node loose = MakeNode("b"); // a root named like a child

    EXPECT_EQ(root.t->FindRelative("a/b", false), b.t) << "every child named a is tried";
    EXPECT_EQ(a1.t->FindRelative("../x", false), x.t);
    EXPECT_EQ(a1.t->FindRelative("..", false), root.t);
    EXPECT_EQ(root.t->FindRelative("", false), root.t);
    EXPECT_EQ(root.t->FindRelative("a/c", false), nullptr);
    // Only a whole path part of two dots goes up to the father; a name that merely begins with
    // them is looked up like any other.
    EXPECT_EQ(root.t->FindRelative("..x", false), nullptr) << "'..x' is an ordinary name";
    EXPECT_EQ(FindGameObjectByPath("/root/a/b"), b.t);
    // A node b also exists below the second a, but it is no root and must not be found.
    EXPECT_EQ(FindGameObjectByPath("/b"), loose.t) << "absolute paths start from roots only";
    EXPECT_EQ(FindGameObjectByPath("/"), nullptr);
    // The path leaves out the node it starts from, so for the node itself it is empty.
    EXPECT_EQ(b.t->GetRelativePath(root.t), "a/b");
    EXPECT_EQ(b.t->GetRelativePath(b.t), "");

    x.go->SetActive(false);
    EXPECT_EQ(root.t->FindRelative("x", true), nullptr) << "inactive children are skipped when asked";
    EXPECT_EQ(root.t->FindRelative("x", false), x.t);
    DestroyNow(root.go);
    DestroyNow(loose.go);
}

TEST(TransformConsistency, BrokenChildListsAndNonFiniteValuesAreRepaired)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.t);
    Node stranger = MakeNode("Stranger");
    // Two of the three components are not finite. Just those become 0, and the sound 1.0 in the
    // middle has to survive the check.
    father.t->SetLocalPosition(Vector3f(NAN, 1.0f, INFINITY));
    Transform::TransformList& children = father.t->GetChildrenInternal();
    children.push_back(child.t);    // linked twice
    children.push_back(nullptr);    // could not be loaded
    children.push_back(stranger.t); // has another (no) parent

    LogCapture log;
    father.t->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    // Of the four entries one is left: the second link, the null and the stranger are gone. The
    // assertion protects the GetChild(0) below.
    ASSERT_EQ(father.t->GetChildrenCount(), 1u);
    EXPECT_EQ(&father.t->GetChild(0), child.t);
    EXPECT_EQ(father.t->GetLocalPosition(), Vector3f(0.0f, 1.0f, 0.0f));
    DestroyNow(father.go);
    // No longer in the father's list, so it needs a destruction of its own.
    DestroyNow(stranger.go);
}

// Each local value on its own may be the one that is not finite; values so
// large that their sum overflows are finite and stay.
TEST(TransformConsistency, EveryNonFiniteLocalValueIsZeroedAndLargeOnesStay)
{
    Node node = MakeNode("Values");
    Transform& t = *node.t;
    const float bad[] = {NAN, INFINITY, -INFINITY};
    // Fields 0 to 3 are the rotation, 4 to 6 the position and 7 to 9 the scale. With three bad
    // values each, that makes 30 rounds.
    for (int field = 0; field < 10; ++field)
    {
        for (float value : bad)
        {
            // Filled afresh in each round, so exactly one value is bad at a time and the others
            // cannot hide it.
            float v[10] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f};
            v[field] = value;
            t.SetLocalPosition(Vector3f(v[4], v[5], v[6]));
            t.SetLocalRotation(Quaternionf(v[0], v[1], v[2], v[3]));
            t.SetLocalScale(Vector3f(v[7], v[8], v[9]));
            t.CheckConsistency();
            const Quaternionf& r = t.GetLocalRotation();
            const Vector3f& p = t.GetLocalPosition();
            const Vector3f& s = t.GetLocalScale();
            const float got[10] = {r.x, r.y, r.z, r.w, p.x, p.y, p.z, s.x, s.y, s.z};
            // All ten values are read back, not only the damaged one, so a repair that spoils a
            // neighbour would show.
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(std::isfinite(got[k])) << "field " << field << " value " << value << " at " << k;
            // For the rotation, finite values are all that is asked; the exact 0 is checked for
            // position and scale.
            if (field >= 4)
            {
                EXPECT_EQ(got[field], 0.0f) << "field " << field << " value " << value;
            }
        }
    }
    // Two of these add up to 6e38, beyond the float maximum of about 3.4e38. A check that adds the
    // values up and tests only the sum would take them for infinite.
    const float big = 3.0e38f;
    t.SetLocalPosition(Vector3f(big, big, big));
    // Puts back a plain rotation, so that nothing from the last bad round is left for this check
    // to repair.
    t.SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    t.SetLocalScale(Vector3f(big, big, 1.0f));
    t.CheckConsistency();
    EXPECT_EQ(t.GetLocalPosition(), Vector3f(big, big, big));
    EXPECT_EQ(t.GetLocalScale(), Vector3f(big, big, 1.0f));
    DestroyNow(node.go);
}

// Damaged scene data can link transforms in a loop, or leave a null child
// in a transform whose game object does not list it yet: the check breaks
// the loop and cleans the lists before the game object walks them.
TEST(TransformConsistency, ALoopOfFathersIsBrokenAndAnUnlistedTransformIsAttachedSafely)
{
    Node a = MakeNode("A");
    Node b = MakeNode("B", a.t);
    // Together with the list entry below, A and B are now each other's father and child.
    a.t->SetFatherInternal(b.t);
    b.t->GetChildrenInternal().push_back(a.t);
    EXPECT_TRUE(a.t->IsInFatherCycle());
    EXPECT_TRUE(b.t->IsInFatherCycle());

    LogCapture log;
    // Only A is checked, and the loop is cut at the node being checked: A loses its father, while
    // B stays A's child.
    a.t->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform is its own ancestor; detached from its parent"), 1u);
    EXPECT_EQ(a.t->GetParent(), nullptr);
    EXPECT_EQ(b.t->GetParent(), a.t);
    EXPECT_FALSE(b.t->IsInFatherCycle());
    // B's list still names A, whose father is now null. The loop is gone, but this entry goes only
    // when B's own list is checked.
    b.t->CheckConsistency();
    ASSERT_EQ(b.t->GetChildrenCount(), 0u);
    ASSERT_EQ(a.t->GetChildrenCount(), 1u);

    // The game object has lost its transform entry; the transform carries a
    // child that could not be loaded.
    Node c = MakeNode("C");
    Velto::GameObject& go = *c.go;
    Transform& t = *c.t;
    // The game object no longer lists the transform, while the transform still refers to its game
    // object; that one-sided link is what lets the check attach it again.
    go.GetComponentContainer().clear();
    // The null has to be gone by the time the transform is attached, because from then on the game
    // object's walks go through this list.
    t.GetChildrenInternal().push_back(nullptr);
    t.CheckConsistency();
    EXPECT_EQ(t.GetChildrenCount(), 0u);
    // A negative index would mean that the game object does not list the transform.
    EXPECT_GE(go.GetComponentIndex(&t), 0) << "attached again";
    DestroyNow(a.go);
    DestroyNow(c.go);
}
