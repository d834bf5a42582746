// The physics manager's settings and the colliders' shapes: layer matrix,
// contact offset, filter words and shape flags, sphere sizes and bounds,
// the filter shader's pair flags.
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>

using namespace physics3d_test;
using namespace physx;
using velto::test::ScopedLogCapture;

namespace
{
// Adds nothing to the base fixture. It gives the manager's tests their own suite name, while
// manager(), Make, Step and the running scene come from Physics3DTest.
class PhysicsManagerTest : public Physics3DTest
{
};

// The matrix holds one 32-bit word per layer, and bit j of word i set means that layers i and j
// collide. The test starts from a matrix with every sampled bit set, clears one bit and then asks
// outside the range.
TEST_F(PhysicsManagerTest, LayerMatrixReadsOneWordPerLayerAndRefusesBadLayers)
{
    // Stepping j by 7 samples bits 0, 7, 14, 21 and 28 of every word, which makes 160 pairs. The
    // ASSERT stops at the first pair already ignored, since the checks below would then prove
    // nothing.
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; j += 7)
            ASSERT_FALSE(manager().GetIgnoreLayerCollision(i, j)) << i << "," << j;
    // Clears bit 8 of word 3 alone. A lookup of (3, 8) reads that cleared bit, while (8, 3) reads
    // bit 3 of word 8, which is still set. Setting a word does not mirror it, so a caller who
    // wants both orders to agree has to write both words.
    manager().SetLayerCollisionWord(3, ~(1u << 8));
    EXPECT_TRUE(manager().GetIgnoreLayerCollision(3, 8));
    EXPECT_FALSE(manager().GetIgnoreLayerCollision(8, 3)) << "(8, 3) reads word 8";

    // One past the top in either position, and a negative first layer. Both arguments need the
    // range test: the first picks the word and the second picks the bit.
    const struct
    {
        int a, b;
    } bad[] = {{32, 0}, {-1, 0}, {0, 32}};
    for (const auto& c : bad)
    {
        // A capture for each pair lets the count of one below show that every refused lookup logs
        // once by itself, rather than three messages in total.
        ScopedLogCapture log;
        // A refused lookup answers "not ignored", the same answer as for layers that collide.
        EXPECT_FALSE(manager().GetIgnoreLayerCollision(c.a, c.b));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("layer numbers must be between 0 and 31"), std::string::npos);
    }
}

TEST_F(PhysicsManagerTest, ContactOffsetMustBePositive)
{
    // The capture opens before the accepted value is set, so the count of two at the end also
    // shows that a valid offset is stored without a message.
    ScopedLogCapture log;
    manager().SetDefaultContactOffset(0.05f);
    EXPECT_FLOAT_EQ(manager().GetDefaultContactOffset(), 0.05f);
    // Zero is refused just like a negative number. Each refused call leaves 0.05 in place and logs
    // once, which gives the two messages counted below.
    manager().SetDefaultContactOffset(0);
    manager().SetDefaultContactOffset(-1);
    EXPECT_FLOAT_EQ(manager().GetDefaultContactOffset(), 0.05f);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_NE(log.Messages()[0].find("The default contact offset must be greater than zero"), std::string::npos);
}

// Every value written here differs from its default, so each check can tell a restored setting
// from an untouched one. Gravity and the iteration count come back; the trigger setting and the
// layer words do not.
TEST_F(PhysicsManagerTest, ResetRestoresDefaultsButKeepsOtherSettings)
{
    manager().m_Gravity = Vector3f(0, -1, 0);
    manager().m_SolverIterationCount = 50;
    manager().m_QueriesHitTriggers = false;
    // Word 2 becomes 0, so layer 2 would collide with nothing. Reset brings the matrix to 32 words
    // without rewriting the ones present, and because all 32 are there the zero survives.
    manager().SetLayerCollisionWord(2, 0);
    manager().Reset();
    EXPECT_EQ(manager().m_Gravity.y, -9.81f);
    EXPECT_EQ(manager().m_SolverIterationCount, 6);
    EXPECT_FALSE(manager().m_QueriesHitTriggers) << "not one of the reset settings";
    EXPECT_EQ(manager().m_LayerCollisionMatrix[2], 0u) << "existing words keep their values";
}

// Calls the shader directly with made-up attributes and filter words, so no scene or contact is
// needed. Word 0 carries the layer in its low byte and the report request above it, word 2 the
// actor kind, and words 1 and 3 a collider's address.
TEST_F(PhysicsManagerTest, FilterShaderSuppressesIgnoredLayersAndSetsReportAndCcdFlags)
{
    manager().SetLayerCollisionWord(4, ~(1u << 5));
    // kContinuousDynamic is 12, that is 8 and 4, so such a body also carries the kContinuous bit.
    // A test for bit 4 alone therefore matches both kinds of body.
    const PxU32 kStatic = 1, kDynamic = 2, kContinuous = 4, kContinuousDynamic = 12, kNoCollision = 0x10;
    const PxFilterFlags kSuppress = 2; // the filter word a suppressed pair gets, as a number
    struct Case
    {
        // In these cases 0x20 in an attribute marks a trigger. The request bits of word 0 reappear
        // in the pair flags shifted down by eight: 0x21C00 gives 0x21C for a trigger. A solid pair
        // adds them to its own 0x401, so 0x21400 gives 0x214 | 0x401 = 0x615. The Continuous cases
        // that expect 0xC01 have 0x800 on top of 0x401, which two Continuous bodies do not get.
        const char* what;
        PxU32 attr0, w00, w20, attr1, w01, w21;
        PxFilterFlags filter;
        PxPairFlags flags;
    } cases[] = {
        {"ignored layers, even as a trigger", 0x20, 4, kStatic, 0, 5, kDynamic, kSuppress, 0},
        {"a body without collisions", 0, 0, kDynamic | kNoCollision, 0, 0, kStatic, kSuppress, 0},
        {"trigger with a stay request", 0x20, 0x21C00, kStatic, 0, 0, kDynamic, 0, 0x21C},
        {"trigger without requests", 0, 0, kStatic, 0x20, 0, kDynamic, 0, 0x14},
        {"static and a Continuous body", 0, 0, kStatic, 0, 0, kDynamic | kContinuous, 0, 0xC01},
        {"two Continuous bodies", 0, 0, kDynamic | kContinuous, 0, 0, kDynamic | kContinuous, 0, 0x401},
        {"ContinuousDynamic against a body", 0, 0, kDynamic | kContinuousDynamic, 0, 0, kDynamic, 0, 0xC01},
        {"enter/exit request on a solid pair", 0, 0x21400, kStatic, 0, 0, kDynamic, 0, 0x615},
    };
    for (const Case& c : cases)
    {
        // The shader hands its pair flags back through this reference. Starting from zero in each
        // case keeps one case's flags out of the next and lets the suppressed pairs be checked for
        // flags of 0.
        PxPairFlags flags = 0;
        // Words 1 and 3 are zero on both sides, so these pairs name no collider and the ignore
        // lists play no part. Only attributes, layers, requests and actor kinds decide the result.
        const PxFilterFlags filter = ColliderFilterShader(c.attr0, PxFilterData(c.w00, 0, c.w20, 0), c.attr1,
                                                          PxFilterData(c.w01, 0, c.w21, 0), flags, nullptr, 0);
        EXPECT_EQ(filter, c.filter) << c.what;
        EXPECT_EQ(flags, c.flags) << c.what;
    }
    // Filter words name their colliders: a pair the first collider ignores
    // is suppressed, the same pair the other way round is not.
    SphereCollider& x = Get<SphereCollider>(Make("X", Vector3f(0, 0, 0), {kClassSphereCollider}));
    SphereCollider& y = Get<SphereCollider>(Make("Y", Vector3f(3, 0, 0), {kClassSphereCollider}));
    // Splits a collider's address over two 32-bit words, the low half in word 1 and the high half
    // in word 3: 0x7F1200345678 becomes 0x00345678 and 0x7F12. Going through uint64_t keeps the
    // shift by 32 defined where pointers have 32 bits. Words 0 and 2 stay zero, so only the ignore
    // list can suppress these pairs.
    auto naming = [](const Collider& c) {
        const uint64_t address = reinterpret_cast<uintptr_t>(&c);
        return PxFilterData(0, static_cast<PxU32>(address), 0, static_cast<PxU32>(address >> 32));
    };
    // Only x lists y, and y's list stays empty. That is why swapping the two arguments below
    // changes the answer.
    IgnoreListAccess::Of(x) = {&y};
    PxPairFlags flags = 0;
    EXPECT_EQ(ColliderFilterShader(0, naming(x), 0, naming(y), flags, nullptr, 0), kSuppress);
    EXPECT_EQ(ColliderFilterShader(0, naming(y), 0, naming(x), flags, nullptr, 0), PxFilterFlags(0));
    // Emptied before the test ends, so that x's list does not keep pointing at y while the objects
    // are taken down.
    IgnoreListAccess::Of(x).clear();
}

// Builds the type tree of the manager and compares names, types and flags in stored order. Moving,
// renaming or retyping a setting changes the stored form, and it fails here.
TEST_F(PhysicsManagerTest, TheStoredFormNamesEachSettingWithItsTypeAndFlags)
{
    TypeTree tree;
    {
        // The braces end the transfer's life before the tree it writes into is read.
        TypeTreeBuildTransfer t(tree, 0);
        manager().TransferTypeTreeBuild(t);
    }
    constexpr uint32_t kAlign = 0x4000; // set by the alignment after the two bools
    struct Node
    {
        std::string name, type;
        uint32_t flags;
        bool operator==(const Node&) const = default;
    };
    // The version belongs to the root node, not to a single field, so it is checked once for the
    // whole manager.
    EXPECT_EQ(tree.Root()->m_Version, 2) << "transfer version";
    std::vector<Node> nodes;
    // Walks the direct children of the root only; the parts of a Vector3f or of the matrix are not
    // visited. The alignment bit is masked off so that the expected flags describe the settings
    // and not where the padding falls.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        nodes.push_back({it.Name(), it.Type(), it->m_MetaFlag & ~kAlign});
    // The flags are written as plain numbers instead of the engine's names for them, so a changed
    // value behind such a name would be noticed too.
    const std::vector<Node> expected = {
        {"m_Gravity", "Vector3f", 0x800 | 0x200000}, {"m_DefaultMaterial", "PPtr<PhysicMaterial>", 0x800},
        {"m_BounceThreshold", "float", 0x800},       {"m_SleepThreshold", "float", 0},
        {"m_DefaultContactOffset", "float", 0},      {"m_SolverIterationCount", "int", 0},
        {"m_QueriesHitTriggers", "bool", 0},         {"m_EnableAdaptiveForce", "bool", 0},
        {"m_LayerCollisionMatrix", "vector", 0x1},
    };
    ASSERT_GE(nodes.size(), expected.size());
    // Whatever fields come ahead of the manager's own, only the last nine nodes are compared. The
    // check for enough nodes has to come first, because stepping back further than the vector
    // reaches is undefined.
    const std::vector<Node> tail(nodes.end() - long(expected.size()), nodes.end());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(tail[i].name, expected[i].name);
        EXPECT_EQ(tail[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(tail[i].flags, expected[i].flags) << expected[i].name;
    }
    // Relies on the matrix being the last setting, which the ASSERT confirms before going deeper.
    // Below it lies one "Array" node, whose last child describes a single element: here an
    // unsigned int for each layer's word.
    TypeTreeIterator matrix = tree.Root().Children().Last();
    ASSERT_EQ(std::string(matrix.Name()), "m_LayerCollisionMatrix");
    TypeTreeIterator array = matrix.Children();
    ASSERT_FALSE(array.IsNull());
    EXPECT_EQ(std::string(array.Name()), "Array");
    TypeTreeIterator data = array.Children().Last();
    EXPECT_EQ(std::string(data.Name()), "data");
    EXPECT_EQ(std::string(data.Type()), "unsigned int");
}

// The query filter's rules in order: the ignored actor, triggers by the
// trigger mode, bodies that detect no collisions, then the layer mask; hits
// from inside a shape are dropped afterwards. A query made while no physics
// manager object exists is filtered by the same rules.
TEST_F(PhysicsManagerTest, TheQueryFilterAppliesItsRulesWithOrWithoutAManager)
{
    // Three targets, each failing a different rule: a solid sphere on layer 3, a trigger, and a
    // sphere on a body that detects no collisions. They stand 5 apart, but their positions do not
    // matter, since the filter is called directly and no ray is cast.
    Velto::GameObject& solidObject = Make("Solid", Vector3f(0, 0, 0), {kClassSphereCollider});
    solidObject.SetLayer(3);
    SphereCollider& solid = Get<SphereCollider>(solidObject);
    solid.PostLoad(0);
    Velto::GameObject& zoneObject = Make("Zone", Vector3f(5, 0, 0), {kClassSphereCollider});
    SphereCollider& zone = Get<SphereCollider>(zoneObject);
    zone.PostLoad(0);
    zone.SetIsTrigger(true);
    Velto::GameObject& ghostObject = Make("Ghost", Vector3f(10, 0, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(ghostObject).PostLoad(0);
    Get<Rigidbody>(ghostObject).SetDetectCollisions(false);
    SphereCollider& ghost = Get<SphereCollider>(ghostObject);
    // The loop below goes through each shape to its actor without a null check, so a target that
    // got no shape has to stop the test here.
    for (SphereCollider* c : {&solid, &zone, &ghost})
        ASSERT_NE(c->GetShape(), nullptr) << c->GetGameObject().GetName();
    // A query may name a collider in its filter words; one that ignores the
    // shape's collider does not hit it.
    Velto::GameObject& askerObject = Make("Asker", Vector3f(0, 20, 0), {kClassSphereCollider});
    SphereCollider& asker = Get<SphereCollider>(askerObject);
    // Only the solid sphere is on the asker's list. The same naming query must therefore miss that
    // one and still hit the zone.
    IgnoreListAccess::Of(asker) = {&solid};
    const uintptr_t address = reinterpret_cast<uintptr_t>(&asker);
    // Names the asker as a collider's own filter words would: the low half of the address in word
    // 1, the high half in word 3. Words 0 and 2 are zero and say nothing about layer or actor
    // kind.
    const PxFilterData naming(0, static_cast<PxU32>(address), 0, static_cast<PxU32>(static_cast<uint64_t>(address) >> 32));
    // A layer mask of -1 has every bit set. 1 << 3 is 8 and lets only layer 3 through, and ~(1 <<
    // 3) lets through every layer except it. Each case fails at most one rule, so an unexpected
    // result points to the rule that caused it.
    const struct
    {
        const char* what;
        SphereCollider* collider;
        bool ignoreItsActor;
        int triggerMode;
        int32_t layerMask;
        bool named; // the query names the asker
        PxQueryHitType::Enum expected; // for a touch query
    } cases[] = {
        {"a solid shape", &solid, false, kQueryTriggerIgnore, -1, false, PxQueryHitType::eTOUCH},
        {"the ignored actor", &solid, true, kQueryTriggerIgnore, -1, false, PxQueryHitType::eNONE},
        {"outside the layer mask", &solid, false, kQueryTriggerIgnore, ~(1 << 3), false, PxQueryHitType::eNONE},
        {"only its layer", &solid, false, kQueryTriggerIgnore, 1 << 3, false, PxQueryHitType::eTOUCH},
        {"a trigger, triggers ignored", &zone, false, kQueryTriggerIgnore, -1, false, PxQueryHitType::eNONE},
        {"a trigger, triggers hit", &zone, false, kQueryTriggerCollide, -1, false, PxQueryHitType::eTOUCH},
        // The global rule: the manager's setting (true when new), or a new
        // manager's without one.
        {"a trigger, the global rule", &zone, false, kQueryTriggerUseGlobal, -1, false, PxQueryHitType::eTOUCH},
        // A mode outside the three a script may still pass: no trigger is hit.
        {"a trigger, an unknown mode", &zone, false, 3, -1, false, PxQueryHitType::eNONE},
        {"a solid shape, an unknown mode", &solid, false, 3, -1, false, PxQueryHitType::eTOUCH},
        {"a body detecting nothing", &ghost, false, kQueryTriggerCollide, -1, false, PxQueryHitType::eNONE},
        {"asked by a collider ignoring it", &solid, false, kQueryTriggerIgnore, -1, true, PxQueryHitType::eNONE},
        {"asked by a collider ignoring another", &zone, false, kQueryTriggerCollide, -1, true, PxQueryHitType::eTOUCH},
    };
    for (bool withManager : {true, false})
    {
        // Emptying the slot makes the filter run without a manager to ask, although the manager
        // object itself lives on. The checks inside the loop are EXPECTs, which do not leave the
        // test, so the slot is filled again after the loop even when one fails.
        SetManagerSlot(kPhysicsManagerSlot, withManager ? &manager() : nullptr);
        for (const auto& c : cases)
        {
            if (c.named && !withManager)
                continue; // the ignore lists are the manager's to ask
            PxShape* shape = c.collider->GetShape();
            PxRigidActor* actor = shape->getActor();
            for (bool block : {false, true})
            {
                // The actor to ignore is given when the filter is made, and null means that none
                // is ignored. Mode and mask are fixed at the same time, so every combination needs
                // a filter of its own.
                CastFilter filter(c.ignoreItsActor ? actor : nullptr, block, c.layerMask, c.triggerMode);
                PxHitFlags flags = PxHitFlags(0);
                PxQueryHitType::Enum want = c.expected;
                // The table states what a touch query gets. A blocking query gets eBLOCK in the
                // place of eTOUCH, while a shape that is filtered out stays eNONE for both.
                if (block && want == PxQueryHitType::eTOUCH)
                    want = PxQueryHitType::eBLOCK;
                EXPECT_EQ(filter.preFilter(c.named ? naming : PxFilterData(), shape, actor, flags), want)
                    << c.what << (block ? ", block" : ", touch") << (withManager ? "" : ", no manager");
            }
        }
        // The trigger mode and mask given here do not matter to what follows: the post-filter
        // looks at the finished hit. A distance of 0 means the ray began inside the shape and the
        // hit is dropped; at 0.25 it stands as a block, the kind this filter was made for.
        CastFilter filter(nullptr, true, -1, kQueryTriggerIgnore);
        PxRaycastHit hit;
        hit.distance = 0;
        EXPECT_EQ(filter.postFilter(PxFilterData(), hit), PxQueryHitType::eNONE) << "started inside";
        hit.distance = 0.25f;
        EXPECT_EQ(filter.postFilter(PxFilterData(), hit), PxQueryHitType::eBLOCK);
    }
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    IgnoreListAccess::Of(asker).clear();
}

// Calls the wheel pre-filter directly with a query word set and a shape word set. Each row changes
// one thing from a plain hit on the ground, so it shows which part of the words turns the hit
// away.
TEST_F(PhysicsManagerTest, WheelRaysSkipTheirVehicleTriggersAndIgnoredShapes)
{
    // Layer 4 ignores layer 5. The case for ignored layers puts 4 in the wheel's word 0 and 5 in
    // the shape's, which is the order this word covers.
    manager().SetLayerCollisionWord(4, ~(1u << 5));
    Velto::GameObject& go = Make("Trigger", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& trigger = Get<SphereCollider>(go);
    trigger.SetIsTrigger(true);
    // The filter finds the shape's collider through its words, so the trigger case has to carry
    // the address of a real collider whose trigger state can be read.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&trigger);
    const PxU32 low = static_cast<PxU32>(address), high = static_cast<PxU32>(static_cast<uint64_t>(address) >> 32);
    // The wheel's ray names the wheel's own collider.
    Velto::GameObject& wheelObject = Make("Wheel", Vector3f(5, 0, 0), {kClassSphereCollider});
    const uintptr_t wheelAddress = reinterpret_cast<uintptr_t>(&Get<SphereCollider>(wheelObject));
    const PxU32 kWheel = static_cast<PxU32>(wheelAddress);
    const PxU32 kWheelHigh = static_cast<PxU32>(static_cast<uint64_t>(wheelAddress) >> 32);
    // Word 2 holds the vehicle tag. Equal tags other than zero (0x20000 on both) are the wheel's
    // own vehicle and are skipped, 0x30000 is another vehicle and is hit, and zero on both sides
    // is no match, so an untagged wheel still finds the ground. The value 16 in word 2 turns the
    // hit away from either side, and so does a query whose words 1 and 3 name no collider.
    const struct
    {
        const char* what;
        PxFilterData query, shape;
        PxQueryHitType::Enum expected;
    } cases[] = {
        {"ground", PxFilterData(0, kWheel, 0x20000, kWheelHigh), PxFilterData(0, 0, 0, 0), PxQueryHitType::eBLOCK},
        {"its own vehicle", PxFilterData(0, kWheel, 0x20000, kWheelHigh), PxFilterData(0, 0, 0x20000, 0),
         PxQueryHitType::eNONE},
        {"another vehicle", PxFilterData(0, kWheel, 0x20000, kWheelHigh), PxFilterData(0, 0, 0x30000, 0),
         PxQueryHitType::eBLOCK},
        {"untagged wheel on an untagged shape", PxFilterData(0, kWheel, 0, kWheelHigh), PxFilterData(0, 0, 0, 0),
         PxQueryHitType::eBLOCK},
        {"a wheel naming no collider", PxFilterData(0, 0, 0x20000, 0), PxFilterData(0, 0, 0, 0), PxQueryHitType::eNONE},
        {"a trigger", PxFilterData(0, kWheel, 0, kWheelHigh), PxFilterData(0, low, 0, high), PxQueryHitType::eNONE},
        {"ignored layers", PxFilterData(4, kWheel, 0, kWheelHigh), PxFilterData(5, 0, 0, 0), PxQueryHitType::eNONE},
        {"a shape without collisions", PxFilterData(0, kWheel, 0, kWheelHigh), PxFilterData(0, 0, 16, 0),
         PxQueryHitType::eNONE},
        {"a wheel without collisions", PxFilterData(0, kWheel, 16, kWheelHigh), PxFilterData(0, 0, 0, 0),
         PxQueryHitType::eNONE},
    };
    for (const auto& c : cases)
    {
        PxHitFlags flags = 0;
        // The null and the 0 stand where the platform would hand over its constant block. The
        // filter has to decide from the two word sets and the colliders they name.
        EXPECT_EQ(VehicleWheelPreFilter(c.query, c.shape, nullptr, 0, flags), c.expected) << c.what;
    }
    // The shape words below equal those of the trigger case above, yet the answer turns from eNONE
    // to eBLOCK. The filter reads the trigger state from the named collider at the time of the
    // query, not from a bit in the words.
    trigger.SetIsTrigger(false);
    const PxFilterData wheel(0, kWheel, 0, kWheelHigh), shape(0, low, 0, high);
    PxHitFlags flags = 0;
    EXPECT_EQ(VehicleWheelPreFilter(wheel, shape, nullptr, 0, flags), PxQueryHitType::eBLOCK) << "a solid collider";
}

// Adds nothing to the base fixture either. It keeps the tests of the colliders and their shapes in
// a suite apart from the manager's.
class ColliderTest : public Physics3DTest
{
};

// A collider has a shape only while it is enabled and its game object is active. The test takes
// the inactive object first, then switches an active one off and on again.
TEST_F(ColliderTest, ShapeFollowsActiveAndEnabled)
{
    // The last argument makes the object inactive. Its collider is enabled, so the missing shape
    // after PostLoad is due to the object alone.
    Velto::GameObject& inactive = Make("Inactive", Vector3f(0, 0, 0), {kClassSphereCollider}, false);
    SphereCollider& a = Get<SphereCollider>(inactive);
    a.PostLoad(0);
    EXPECT_EQ(a.GetShape(), nullptr);

    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    ASSERT_NE(s.GetShape(), nullptr);
    // Remembered so that the next check can compare pointers: setting the enabled state it already
    // has must keep this very shape rather than build an equal one.
    PxShape* first = s.GetShape();
    s.SetEnabled(true);
    EXPECT_EQ(s.GetShape(), first) << "the same value changes nothing";
    s.SetEnabled(false);
    EXPECT_EQ(s.GetShape(), nullptr);
    // The inactive sphere never had an actor, so a count of 0 static actors shows that this
    // collider's own actor left together with its shape.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 0u)
        << "the own static actor goes with the shape";
    s.SetEnabled(true);
    EXPECT_NE(s.GetShape(), nullptr);
}

// A pair is ignored when the first collider's list, sorted by address, names
// the second; deactivating a collider takes it off the lists it was on.
TEST_F(ColliderTest, AnIgnoreListSuppressesItsPairsUntilTheColliderIsDeactivated)
{
    // Collider 0 ignores the other three and each of them ignores collider 0, while 1, 2 and 3 do
    // not list one another. That gives pairs ignored in both orders and pairs ignored in neither.
    SphereCollider* c[4];
    for (int i = 0; i < 4; ++i)
    {
        c[i] = &Get<SphereCollider>(Make("Ball", Vector3f(3.0f * i, 0, 0), {kClassSphereCollider}));
        c[i]->PostLoad(0);
    }
    std::vector<Collider*> others = {c[1], c[2], c[3]};
    // Objects need not lie in memory in the order they were made, so the list is sorted by hand
    // here: the lookup expects its entries by rising address. The lists with a single entry below
    // need no sorting.
    std::sort(others.begin(), others.end());
    IgnoreListAccess::Of(*c[0]) = others;
    for (int i = 1; i < 4; ++i)
        IgnoreListAccess::Of(*c[i]) = {c[0]};
    // Fetches the words from the live shape at every call, so it may be used only while collider i
    // has a shape. That holds until collider 0 is deactivated.
    const auto data = [&](int i) { return c[i]->GetShape()->getSimulationFilterData(); };
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_TRUE(manager().IsCollisionPairIgnored(data(0), data(i))) << i;
        EXPECT_TRUE(manager().IsCollisionPairIgnored(data(i), data(0))) << i;
    }
    EXPECT_FALSE(manager().IsCollisionPairIgnored(data(1), data(2)));
    // Default filter data holds zeros, so there is no second collider to look for and the pair
    // counts as not ignored.
    EXPECT_FALSE(manager().IsCollisionPairIgnored(data(0), PxFilterData())) << "no collider named";

    // Deactivating collider 0 empties its own list and also takes it off the lists of the three
    // others. Each of those named only collider 0, so all of them end up empty.
    c[0]->GetGameObject().Deactivate(0);
    EXPECT_TRUE(IgnoreListAccess::Of(*c[0]).empty());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(IgnoreListAccess::Of(*c[i]).empty()) << i;
}

// The stored forms of the two collider kinds: version 2, the collider's own
// fields after the shared ones, with their types and flags.
TEST_F(ColliderTest, StoredFormsNameEachFieldWithItsTypeAndFlags)
{
    // Comparing whole nodes with the defaulted operator means that name, type and flags must all
    // agree for a field to match.
    struct Node
    {
        std::string name, type;
        uint32_t flags;
        bool operator==(const Node&) const = default;
    };
    constexpr uint32_t kAlign = 0x4000;
    // Both colliders sit on one object, which does not matter here: the stored form is asked of
    // each collider alone.
    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider, kClassMeshCollider});
    const struct
    {
        Collider* collider;
        std::vector<Node> tail;
    } cases[] = {
        {&Get<SphereCollider>(go),
         {{"m_Material", "PPtr<PhysicMaterial>", 0x800},
          {"m_IsTrigger", "bool", 0x800},
          {"m_Enabled", "bool", 0x101},
          {"m_Radius", "float", 0x800},
          {"m_Center", "Vector3f", 0x200000}}},
        {&Get<MeshCollider>(go),
         {{"m_Material", "PPtr<PhysicMaterial>", 0x800},
          {"m_IsTrigger", "bool", 0x800},
          {"m_Enabled", "bool", 0x101},
          {"m_Convex", "bool", 0},
          {"m_Mesh", "PPtr<Mesh>", 0}}},
    };
    // The three shared fields come first and in the same order for both kinds, followed by the
    // fields of the kind itself. A fresh tree for each case keeps one collider's nodes out of the
    // other's.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.collider->GetClassStringStatic());
        TypeTree tree;
        {
            TypeTreeBuildTransfer t(tree, 0);
            c.collider->TransferTypeTreeBuild(t);
        }
        EXPECT_EQ(tree.Root()->m_Version, 2);
        std::vector<Node> nodes;
        for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
            nodes.push_back({it.Name(), it.Type(), it->m_MetaFlag & ~kAlign});
        // Fields ahead of the listed ones are left unchecked, as in the manager's test. The size
        // check must pass before the tail is cut out by stepping back from the end.
        ASSERT_GE(nodes.size(), c.tail.size());
        EXPECT_EQ(std::vector<Node>(nodes.end() - long(c.tail.size()), nodes.end()), c.tail);
    }
}

// Traces word 0 through the shape. Layer 9 fills the low byte and the report request lies above
// it, so a stay request gives 0x21C00 | 9 = 0x21C09, an enter and exit request 0x21400 | 9 =
// 0x21409, and no request leaves plain 9.
TEST_F(ColliderTest, FilterWordsCarryLayerReportRequestAndAddress)
{
    const struct
    {
        int interest;
        PxU32 word0;
    } cases[] = {{kAsksCollisionStay, 0x21C09}, {kAsksCollisionEnterExit, 0x21409}, {0, 9}};
    for (const auto& c : cases)
    {
        // The interest is a static value of the probe class, so it is set before the probe is
        // added. The sphere comes last, when layer and request are both in place for its shape to
        // take. The case with 0 ends the table and leaves no request behind for later tests.
        ContactProbe3D::interest = c.interest;
        Velto::GameObject& go = Make("Layered", Vector3f(0, 0, 0), {});
        go.SetLayer(9);
        AddComponent(go, kClassContactProbe3D, nullptr, nullptr);
        AddComponent(go, kClassSphereCollider, nullptr, nullptr);
        SphereCollider& s = Get<SphereCollider>(go);
        s.PostLoad(0);
        ASSERT_NE(s.GetShape(), nullptr);
        const PxFilterData sim = s.GetShape()->getSimulationFilterData();
        EXPECT_EQ(sim.word0, c.word0);
        EXPECT_EQ(sim.word2, 1u) << "static actor";
        EXPECT_EQ(ColliderFromFilterData(sim), &s);
        // Only the simulation word set tells the actor kind; the query word set keeps 0 there. The
        // address is the same in both, and the shape's user data points back at the collider as
        // well.
        EXPECT_EQ(s.GetShape()->getQueryFilterData().word2, 0u);
        EXPECT_EQ(s.GetShape()->userData, &s);
        // Takes this round's shape out of the scene before the next object is made at the same
        // place.
        s.SetEnabled(false);
    }
}

TEST_F(ColliderTest, TriggerFlagsSwitchSimulationAndQueries)
{
    Velto::GameObject& go = Make("Trigger", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    s.SetIsTrigger(true);
    // The mask 7 keeps the simulation, query and trigger bits and leaves out the others, which are
    // not what this test is about. The platform does not allow a shape to be simulated and a
    // trigger at once, so one bit has to go when the other comes; the query bit stays on both
    // ways.
    EXPECT_EQ(s.GetShape()->getFlags() & 7, PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    s.SetIsTrigger(false);
    EXPECT_EQ(s.GetShape()->getFlags() & 7, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
}

// Switching the trigger flag off gives the shape back to the simulation,
// on a static actor or a body alike (only a triangle mesh on a dynamic,
// not kinematic body would stay a query shape, and such a collider gets no
// shape at all).
TEST_F(ColliderTest, SwitchingATriggerOffSimulatesByActorAndGeometry)
{
    Mesh& floor = MakeFloorMesh(1);
    const PxShapeFlags both = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    // The two flags choose between sphere and mesh and between a static actor and a body; the
    // third matters only for a body. All four combinations expect the same result, so neither the
    // actor nor the geometry may change it.
    const struct
    {
        const char* what;
        bool mesh, body, kinematic;
        PxShapeFlags expected;
    } cases[] = {
        {"a static sphere", false, false, false, both},
        {"a sphere on a body", false, true, false, both},
        {"a static triangle mesh", true, false, false, both},
        {"a triangle mesh on a kinematic body", true, true, true, both},
    };
    float x = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // x grows by 10 before it is used, so the objects stand at 10, 20, 30 and 40 and do not
        // touch.
        Velto::GameObject& go = Make("Switched", Vector3f(x += 10, 0, 0), {});
        // The body is added, and made kinematic where asked, before the collider. A triangle mesh
        // put on a body that was still dynamic would get no shape, and the ASSERT below would stop
        // the test.
        if (c.body)
        {
            AddComponent(go, kClassRigidbody, nullptr, nullptr);
            Get<Rigidbody>(go).SetIsKinematic(c.kinematic);
        }
        Collider* collider = nullptr;
        // The two kinds get their shapes by different calls: a mesh collider when it is given its
        // mesh, the sphere at PostLoad.
        if (c.mesh)
        {
            AddComponent(go, kClassMeshCollider, nullptr, nullptr);
            MeshCollider& m = Get<MeshCollider>(go);
            m.SetSharedMesh(floor.GetInstanceID());
            collider = &m;
        }
        else
        {
            AddComponent(go, kClassSphereCollider, nullptr, nullptr);
            collider = &Get<SphereCollider>(go);
            collider->PostLoad(0);
        }
        ASSERT_NE(collider->GetShape(), nullptr);
        // Set as a trigger the way a load would, then switched off.
        collider->GetShape()->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
        // The collider's stored flag was false all along, because only the shape's flags were
        // changed by hand. SetIsTrigger must therefore write the shape's flags even when the value
        // it is given equals the stored one.
        collider->SetIsTrigger(false);
        EXPECT_EQ(collider->GetShape()->getFlags() & 7, c.expected);
    }
    // Asks for the collision meshes cooked from this floor to be dropped where no collider uses
    // them any more, so they do not stay around after the test.
    DropUnusedSharedCollisionMeshes(floor.GetInstanceID());
}

// Enabling an enabled collider does nothing: its shape is not rebuilt.
TEST_F(ColliderTest, EnablingAnEnabledColliderKeepsItsShape)
{
    Velto::GameObject& go = Make("Kept", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    ASSERT_NE(s.GetShape(), nullptr);
    // A mark a rebuilt shape would not carry.
    s.GetShape()->setContactOffset(0.125f);
    s.SetEnabled(true);
    ASSERT_NE(s.GetShape(), nullptr);
    // 0.125 is exact in binary, so it comes back bit for bit and an exact comparison is enough. A
    // rebuilt shape would have the collider's own contact offset instead.
    EXPECT_EQ(s.GetShape()->getContactOffset(), 0.125f);
}

// Every collider kind takes a material without a word.
TEST_F(ColliderTest, EveryColliderKindTakesAMaterialSilently)
{
    Mesh& floor = MakeFloorMesh(1);
    float x = 0;
    // One round per kind, because each kind might treat a new material in its own way. The class
    // ID doubles as the label in every failure message.
    for (ClassID kind : {kClassSphereCollider, kClassCapsuleCollider, kClassMeshCollider})
    {
        Velto::GameObject& go = Make("Material", Vector3f(x += 10, 0, 0), {});
        AddComponent(go, kind, nullptr, nullptr);
        Collider& collider = *static_cast<Collider*>(go.FindComponentDerivedFrom(kind));
        // PostLoad is enough for a sphere or a capsule, but a mesh collider has nothing to build
        // from until it is given a mesh.
        if (kind == kClassMeshCollider)
            static_cast<MeshCollider&>(collider).SetSharedMesh(floor.GetInstanceID());
        else
            collider.PostLoad(0);
        ASSERT_NE(collider.GetShape(), nullptr) << kind;
        // Opened only after the shape exists, so that messages from building it are not blamed on
        // SetMaterial.
        velto::test::ScopedLogCapture log;
        // The ID passed in belongs to a mesh, because any living object's ID will do here: the
        // setter keeps the number as given and GetMaterial returns it unchanged.
        collider.SetMaterial(floor.GetInstanceID());
        // The first message is read only when the check fails, since the streamed part runs only
        // on failure. By then the list has at least one entry.
        EXPECT_TRUE(log.Messages().empty()) << kind << ": " << log.Messages()[0];
        EXPECT_EQ(collider.GetMaterial(), floor.GetInstanceID()) << kind;
        collider.SetMaterial(0);
    }
    DropUnusedSharedCollisionMeshes(floor.GetInstanceID());
}

// The radius is 0.5 times the largest scale by absolute value. With (2, -3, 1) that is 0.5 x 3 =
// 1.5, so a mirrored axis still counts by its size. A scale of zero would give no radius at all,
// and 1e-5 takes its place.
TEST_F(ColliderTest, SphereRadiusTakesTheLargestScaleAndNeverZero)
{
    const struct
    {
        Vector3f scale;
        float radius;
    } cases[] = {{{2, -3, 1}, 1.5f}, {{0, 0, 0}, 1e-5f}, {{1, 1, 1}, 0.5f}};
    for (const auto& c : cases)
    {
        Velto::GameObject& go = Make("Scaled", Vector3f(1, 2, 3), {kClassSphereCollider});
        go.GetTransform().SetLocalScale(c.scale);
        SphereCollider& s = Get<SphereCollider>(go);
        s.PostLoad(0);
        EXPECT_FLOAT_EQ(s.GetScaledRadius(), c.radius);
        PxSphereGeometry g;
        ASSERT_TRUE(s.GetShape()->getSphereGeometry(g));
        // The scaled radius the collider reports and the radius its shape holds are checked
        // separately, because one could be right while the other was stale.
        EXPECT_FLOAT_EQ(g.radius, c.radius);
        s.SetEnabled(false);
    }
}

// A reset sphere, and one added where no renderer gives bounds, is half a
// metre round the object's origin.
TEST_F(ColliderTest, ASphereStartsAtHalfAMetreRoundTheOrigin)
{
    Velto::GameObject& go = Make("Ball", Vector3f(1, 2, 3), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    // Runs both resets through a pointer to member, with the same expectations for each. Radius
    // and centre are moved away from the defaults first, so a reset that did nothing would fail.
    for (void (SphereCollider::*reset)() : {&SphereCollider::Reset, &SphereCollider::ContextReset})
    {
        s.SetRadius(2);
        s.SetCenter(Vector3f(1, 1, 1));
        (s.*reset)();
        EXPECT_EQ(s.GetRadius(), 0.5f);
        EXPECT_EQ(s.GetCenter(), Vector3f(0, 0, 0));
    }
}

// Values read into a sphere that has a shape reach the shape at PostLoad,
// whatever the shape had.
TEST_F(ColliderTest, ALoadedSpherePushesItsStoredRadiusAndCentreIntoItsShape)
{
    // The rows change the radius, the centre or both, so PostLoad cannot decide from the radius
    // alone whether the shape needs an update. A negative stored radius reaches the shape as its
    // absolute value, -0.5 as 0.5.
    const struct
    {
        float shapeRadius, loadedRadius;
        Vector3f shapeCenter, loadedCenter;
    } cases[] = {
        {0.5f, 2, {0, 0, 0}, {0, 1, 0}},
        {3, 0.5f, {0, 0, 0}, {-1, 0, 0}},
        {1, 1, {2, 0, 0}, {0, 0, 0}},
        // Loaded values that no nudge of the stored ones tells apart.
        {2, -0.5f, {0, 0, 0}, {0, 0, 0}},
        {1, 1, {0, 0, 0}, {1e8f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        Velto::GameObject& go = Make("Ball", Vector3f(1, 2, 3), {kClassSphereCollider});
        SphereCollider& s = Get<SphereCollider>(go);
        s.SetRadius(c.shapeRadius);
        s.SetCenter(c.shapeCenter);
        ASSERT_NE(s.GetShape(), nullptr);
        // Writes the fields the way a load does, past the setters. The shape still has its old
        // size and place here, so PostLoad alone has to bring it up to date.
        s.m_Radius = c.loadedRadius;
        s.m_Center = c.loadedCenter;
        s.PostLoad(0);
        PxSphereGeometry sphere;
        ASSERT_TRUE(s.GetShape()->getSphereGeometry(sphere));
        EXPECT_FLOAT_EQ(sphere.radius, std::fabs(c.loadedRadius));
        // A static sphere's actor stands at the sphere's world centre. With unit scale and no
        // rotation that is the position plus the stored centre. For the centre at 1e8 floats lie 8
        // apart, so adding 1 gives 1e8 again and the exact comparison still holds.
        const PxVec3 at = s.GetShape()->getActor()->getGlobalPose().p;
        EXPECT_EQ(Vector3f(at.x, at.y, at.z), Vector3f(1, 2, 3) + c.loadedCenter);
    }
}

// A collider read while its shape lives pushes the stored trigger flag into
// the shape, either way.
TEST_F(ColliderTest, ALoadedColliderPushesItsStoredTriggerFlagIntoItsShape)
{
    for (const bool loaded : {true, false})
    {
        Velto::GameObject& go = Make("Ball", Vector3f(1, 2, 3), {kClassSphereCollider});
        SphereCollider& s = Get<SphereCollider>(go);
        // The shape begins with the opposite flag, so the checks below can only pass if PostLoad
        // pushes the loaded value into it.
        s.SetIsTrigger(!loaded);
        ASSERT_NE(s.GetShape(), nullptr);
        s.m_IsTrigger = loaded;
        s.PostLoad(0);
        ASSERT_NE(s.GetShape(), nullptr);
        // Both bits are checked because they have to change places: a trigger must leave the
        // simulation, and a solid shape must lose the trigger bit.
        EXPECT_EQ((s.GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0, loaded) << "loaded " << loaded;
        EXPECT_EQ((s.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) != 0, !loaded) << "loaded " << loaded;
    }
}

// Follows the bounds through three states: no shape, a shape with its centre moved, and the base
// class's calculation for that same shape.
TEST_F(ColliderTest, BoundsAndCentreFollowTheShape)
{
    Velto::GameObject& go = Make("Ball", Vector3f(1, 2, 3), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.SetEnabled(false);
    AABB none = s.GetBounds();
    EXPECT_EQ(none.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(none.m_Extent, Vector3f(0, 0, 0)) << "no shape: a point at the transform";
    s.SetEnabled(true);
    // The object stands at y = 2 and the centre lies 1 above it, so the actor moves to y = 3. The
    // bounds follow to (1, 3, 3) and keep the radius of 0.5 as their extent.
    s.SetCenter(Vector3f(0, 1, 0));
    const PxTransform pose = s.GetShape()->getActor()->getGlobalPose();
    EXPECT_FLOAT_EQ(pose.p.y, 3.0f) << "the static actor moved to the new world centre";
    const AABB b = s.GetBounds();
    EXPECT_EQ(b.m_Center, Vector3f(1, 3, 3));
    EXPECT_FLOAT_EQ(b.m_Extent.x, 0.5f);
    // The base computation from the platform's shape bounds agrees.
    const AABB base = s.Collider::GetBounds();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(base.m_Extent[axis], 0.5f, 1e-4f) << "axis " << axis;
        EXPECT_NEAR(base.m_Center[axis], Vector3f(1, 3, 3)[axis], 1e-4f) << "axis " << axis;
    }
}

// A collider below a body sits on the body's actor at its offset from the
// body and follows its own transform; a transform that is not finite is
// refused with its error and leaves the shape where it was.
TEST_F(ColliderTest, AColliderBelowABodySitsAtItsOffsetAndRefusesAPoseThatIsNotFinite)
{
    Velto::GameObject& body = Make("Body", Vector3f(1, 0, 0), {kClassRigidbody});
    Velto::GameObject& part = Make("Part", Vector3f(3, 0, 0), {kClassSphereCollider});
    part.GetTransform().SetParent(&body.GetTransform(), 0);
    SphereCollider& s = Get<SphereCollider>(part);
    ASSERT_NE(s.GetShape(), nullptr);
    ASSERT_EQ(s.GetShape()->getActor(), Get<Rigidbody>(body).GetActor());
    // Read back from the transforms after the reparenting rather than written as a number. Being
    // more than 1, it also shows that a shape left at the body's origin could not pass the next
    // check.
    const float offset = part.GetTransform().GetPosition().x - body.GetTransform().GetPosition().x;
    EXPECT_GT(offset, 1.0f);
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.x, offset, 1e-5f);
    // The position given is in world space. The body stands at (1, 0, 0), so the shape's place on
    // it becomes (1, 2, 0) - (1, 0, 0) = (0, 2, 0). The refused poses below are all measured
    // against this y of 2.
    part.GetTransform().SetPosition(Vector3f(1, 2, 0));
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.y, 2.0f, 1e-5f);
    for (float bad : {NAN, INFINITY})
    {
        SCOPED_TRACE(bad);
        // Made anew in each round, so that every refused pose has to log the error exactly once,
        // whether the value is NaN or infinity.
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback);
        part.GetTransform().SetLocalScale(Vector3f(1, bad, 1));
        EXPECT_EQ(log.Count("Infinity or NaN floating point numbers"), 1u) << log.ConsoleText();
        EXPECT_NEAR(s.GetShape()->getLocalPose().p.y, 2.0f, 1e-5f);
        // A finite scale must be back before the next round, or that round would begin from a pose
        // already refused.
        part.GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    }
    // A position or a rotation that is not finite is refused the same way.
    for (float bad : {NAN, INFINITY})
        for (bool rotation : {false, true})
        {
            SCOPED_TRACE(rotation ? "rotation" : "position");
            velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback);
            if (rotation)
                part.GetTransform().SetRotation(Quaternionf(bad, 0, 0, 1));
            else
                part.GetTransform().SetPosition(Vector3f(1, bad, 0));
            EXPECT_EQ(log.Count("Infinity or NaN floating point numbers"), 1u) << bad << log.ConsoleText();
            EXPECT_NEAR(s.GetShape()->getLocalPose().p.y, 2.0f, 1e-5f);
            // Position and rotation are both put back whichever was spoilt, so every round starts
            // again from the shape at y = 2.
            part.GetTransform().SetPosition(Vector3f(1, 2, 0));
            part.GetTransform().SetRotation(Quaternionf(0, 0, 0, 1));
        }
}

// A body that goes hands its colliders on: they become static shapes where
// they are.
TEST_F(ColliderTest, CollidersOfAGoneBodyBecomeStatic)
{
    Velto::GameObject& body = Make("Body", Vector3f(1, 0, 0), {kClassRigidbody, kClassSphereCollider});
    Velto::GameObject& part = Make("Part", Vector3f(3, 0, 0), {kClassSphereCollider});
    part.GetTransform().SetParent(&body.GetTransform(), 0);
    // Confirms that the part really sat on the body's actor. Without this, finding a static actor
    // later would not show that anything had been handed over.
    ASSERT_EQ(Get<SphereCollider>(part).GetShape()->getActor(), Get<Rigidbody>(body).GetActor());
    // Destroys the Rigidbody component alone. Both game objects and their colliders live on, and
    // the shapes must be found on static actors afterwards.
    objects_test::DestroyNow(&Get<Rigidbody>(body));
    for (Velto::GameObject* go : {&body, &part})
    {
        PxShape* shape = Get<SphereCollider>(*go).GetShape();
        ASSERT_NE(shape, nullptr) << go->GetName();
        ASSERT_NE(shape->getActor(), nullptr);
        EXPECT_EQ(shape->getActor()->getType(), PxActorType::eRIGID_STATIC) << go->GetName();
        // Compares with the transform's present position, so neither collider may have moved while
        // it changed actors.
        EXPECT_NEAR(shape->getActor()->getGlobalPose().p.x, go->GetTransform().GetPosition().x, 1e-5f);
    }
}

// A collider whose shape cannot be made on its body's actor (a radius that
// is not a number) is left without one; the body goes on without it.
TEST_F(ColliderTest, AColliderBelowABodyWhoseShapeIsRefusedHasNone)
{
    Velto::GameObject& body = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody});
    // The part is made inactive and without a collider, so parent and scale are in place before
    // any shape is tried. Activating it then makes the one attempt this test is about, inside the
    // log capture.
    Velto::GameObject& part = Make("Part", Vector3f(0, 0, 0), {}, false);
    part.GetTransform().SetParent(&body.GetTransform(), 0);
    part.GetTransform().SetLocalScale(Vector3f(NAN, 1, 1));
    AddComponent(part, kClassSphereCollider, nullptr, nullptr);
    ScopedLogCapture log;
    part.Activate();
    EXPECT_EQ(Get<SphereCollider>(part).GetShape(), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u) << "the refusal is reported";
    ASSERT_NE(Get<Rigidbody>(body).GetActor(), nullptr);
    // The body keeps its actor and simply has no shape on it. The step that follows shows that the
    // scene still runs with such a body in it.
    EXPECT_EQ(Get<Rigidbody>(body).GetActor()->getNbShapes(), 0u);
    Step();
}

TEST_F(ColliderTest, MovingTheTransformMovesTheStaticActor)
{
    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    // A collider without a body stands on a static actor of its own, and that actor has to be
    // moved along with the transform; nothing else would carry the shape to x = 4.
    go.GetTransform().SetPosition(Vector3f(4, 0, 0));
    EXPECT_FLOAT_EQ(s.GetShape()->getActor()->getGlobalPose().p.x, 4.0f);
}
// Writes one manager, reads the result into another and compares the two. The iteration count is
// brought into 1 to 100 on reading: 0 and -5 become 1, 250 becomes 100 and 12 stays.
TEST_F(PhysicsManagerTest, StoredSettingsRoundTripAndIterationsAreClamped)
{
    const struct
    {
        int32_t stored, read;
    } cases[] = {{0, 1}, {250, 100}, {12, 12}, {-5, 1}};
    for (const auto& c : cases)
    {
        // Two managers of their own are used, so the stored values never touch the fixture's
        // manager.
        PhysicsManager* a = NewObject<PhysicsManager>();
        PhysicsManager* b = NewObject<PhysicsManager>();
        a->m_SolverIterationCount = c.stored;
        a->m_Gravity = Vector3f(1, -2, 3);
        a->m_QueriesHitTriggers = false;
        a->m_LayerCollisionMatrix[7] = 0x1234u;
        // The same pair makes the trip with the last argument both ways, and both trips must read
        // the same values.
        for (bool trees : {false, true})
        {
            ASSERT_TRUE(player_test::RoundTrip(*a, *b, false, trees));
            EXPECT_EQ(b->m_SolverIterationCount, c.read) << c.stored;
            EXPECT_EQ(b->m_Gravity, Vector3f(1, -2, 3));
            EXPECT_FALSE(b->m_QueriesHitTriggers);
            EXPECT_EQ(b->m_LayerCollisionMatrix[7], 0x1234u);
        }
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
}

// A stored contact offset that is not a positive number reads as the
// default 0.01; a positive one is kept.
TEST_F(PhysicsManagerTest, AStoredContactOffsetThatIsNotPositiveReadsAsTheDefault)
{
    // Infinity counts as unusable although it is greater than zero, so a plain "greater than zero"
    // test would not be enough for this table.
    const struct
    {
        float stored, read;
    } cases[] = {{0, 0.01f},
                 {-1, 0.01f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.01f},
                 {std::numeric_limits<float>::infinity(), 0.01f},
                 {0.05f, 0.05f}};
    for (const auto& c : cases)
    {
        // Written straight into the field because the setter would refuse the bad values. PostLoad
        // is what has to catch them in loaded data.
        manager().m_DefaultContactOffset = c.stored;
        manager().PostLoad(0);
        EXPECT_EQ(manager().GetDefaultContactOffset(), c.read) << c.stored;
    }
}

// A rebuild happens only when the scene holds no actor. The first call finds the sphere's static
// actor and keeps the scene; once the sphere is disabled, the second call is free to replace it.
TEST_F(PhysicsManagerTest, AnEmptySceneIsRebuiltAfterAnUnloadAndAnOccupiedOneKept)
{
    manager().m_Gravity = Vector3f(0, -1, 0);
    Velto::GameObject& go = Make("Kept", Vector3f(0, 0, 0), {kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    PxScene* before = GetPhysicsScene();
    manager().RecreateSceneIfEmpty();
    EXPECT_EQ(GetPhysicsScene(), before) << "an actor remains";
    Get<SphereCollider>(go).SetEnabled(false);
    manager().RecreateSceneIfEmpty();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    // The new scene is known by its gravity and not by its address, since the allocator may place
    // it where the old one was. A gravity of -1 can only have come from the manager's settings.
    EXPECT_EQ(GetPhysicsScene()->getGravity().y, -1.0f) << "the manager's settings reapplied to the new scene";
    // A new scene starts without a receiver for its reports, so the rebuild has to attach the
    // manager again.
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), &manager());
    Get<SphereCollider>(go).SetEnabled(true);
    EXPECT_NE(Get<SphereCollider>(go).GetShape(), nullptr) << "colliders build their shapes in the new scene";
}
// The platform is made once per process: a second start-up keeps the one
// running, its queries and its scene, and says nothing.
TEST_F(PhysicsManagerTest, ASecondStartUpKeepsThePlatformItMade)
{
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    PxCooking* cooking = GetCooking();
    PhysXRaycast* raycast = GetPhysXRaycast();
    ASSERT_NE(raycast, nullptr);
    // Opened after the pointers have been noted, so that an empty log speaks only for the second
    // start-up.
    ScopedLogCapture log;
    PhysicsManager::InitializePhysics();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(GetPhysicsSDK(), sdk);
    EXPECT_EQ(GetPhysicsScene(), scene);
    EXPECT_EQ(GetCooking(), cooking);
    EXPECT_EQ(GetPhysXRaycast(), raycast);
    // The ray service is also registered under its interface, and that entry must still point to
    // the same object after the second call.
    EXPECT_EQ(Service<IRaycast>::Get(), static_cast<IRaycast*>(raycast));
}

// A cloth scene made while no manager object exists falls at the gravity a
// new manager has; the cloth pass lets go of it again, empty.
TEST_F(PhysicsManagerTest, AClothSceneMadeWithoutAManagerTakesTheDefaultGravity)
{
    ASSERT_EQ(GetClothScene(), nullptr);
    // The slot is empty only while the cloth scene is made and is filled again before the first
    // check that could leave the test.
    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    PxScene* scene = GetOrCreateClothScene();
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    ASSERT_NE(scene, nullptr);
    const PxVec3 g = scene->getGravity();
    EXPECT_EQ(Vector3f(g.x, g.y, g.z), Vector3f(0, -9.81f, 0));
    // A pass of zero time finds no cloth in the scene and releases it, so the test ends as it
    // began, with no cloth scene.
    manager().UpdateClothPass(0);
    EXPECT_EQ(GetClothScene(), nullptr);
}

// The main scene rebuilt after an unload takes the cloth scene with it; the
// next cloth makes a new one.
TEST_F(PhysicsManagerTest, RebuildingTheSceneReleasesTheClothScene)
{
    ASSERT_NE(GetOrCreateClothScene(), nullptr);
    manager().RecreateSceneIfEmpty();
    EXPECT_EQ(GetClothScene(), nullptr);
    // Shows that the release left things in a state from which a cloth scene can be made again.
    // The empty pass after it then takes this second one away too.
    ASSERT_NE(GetOrCreateClothScene(), nullptr);
    manager().UpdateClothPass(0);
    EXPECT_EQ(GetClothScene(), nullptr);
}

// The old scene of a rebuild is released, not left behind: its block goes
// back (in builds whose new and delete go through the memory manager).
void* gWatchedBlock = nullptr;
// Atomic because the observer hears of frees from the whole process, and a free on another thread
// may arrive while the test runs.
std::atomic<bool> gWatchedBlockFreed{false};
// Null is left out first: the watched pointer is null until a test sets it, and freeing null would
// otherwise count as a match.
void NoteWatchedFree(void* block, MemoryLabel)
{
    if (block != nullptr && block == gWatchedBlock)
        gWatchedBlockFreed = true;
}
// The same function fills the last two hooks, so the block is noticed whichever of them reports
// it.
constexpr AllocationObserver kWatchedBlockObserver = {nullptr, nullptr, nullptr, &NoteWatchedFree, &NoteWatchedFree};

TEST_F(PhysicsManagerTest, RebuildingTheSceneReleasesTheOldOne)
{
    PxScene* old = GetPhysicsScene();
    // Block and flag are set before the observer is installed, so the first free it reports is
    // already compared with the right address. The flag stays set afterwards, so it does not
    // matter if the new scene is given the same address.
    gWatchedBlock = old;
    gWatchedBlockFreed = false;
    SetAllocationObserver(&kWatchedBlockObserver);
    manager().RecreateSceneIfEmpty();
    SetAllocationObserver(nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
#if defined(VELTO_OVERRIDE_NEW)
    EXPECT_TRUE(gWatchedBlockFreed);
#else
    GTEST_SKIP() << "new and delete do not go through the memory manager in this build";
#endif
}

// The ray-all hit vector has room for 128 hits before any query grows it.
TEST_F(PhysicsManagerTest, TheQueryHitVectorStartsWithRoomFor128Hits)
{
    // Asks for at least 128, since a vector may round its room up or may have grown already.
    EXPECT_GE(manager().GetQueryHits().capacity(), 128u);
}

// Needs no scene, so it is a plain test without the fixture. The stream is called directly with
// each code, and the log is read for how many entries came out and of which kind.
TEST(PhysXErrorStream, DebugInfoIsALogLineWarningsNothingAndTheRestErrors)
{
    ErrorStream stream;
    // The codes as the platform numbers them.
    const struct
    {
        int code;
        size_t entries;
        LogMode mode;
    } cases[] = {
        {1, 1, kLogModeMessage},  {2, 0, 0},  {128, 0, 0}, {4, 1, kLogModeError},
        {8, 1, kLogModeError},   {16, 1, kLogModeError}, {32, 1, kLogModeError}, {64, 1, kLogModeError},
    };
    for (const auto& c : cases)
    {
        // One capture per code keeps the entries apart. The codes 2 and 128 must leave it empty,
        // and then there is no entry whose mode could be compared.
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        stream.reportError(static_cast<PxErrorCode::Enum>(c.code), "platform says", "Scene.cpp", 12);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), c.entries) << c.code;
        if (c.entries == 1)
        {
            EXPECT_EQ(entries[0].message, "platform says");
            EXPECT_EQ(entries[0].mode, c.mode) << c.code;
            // Errors say where in the platform they arose; info lines do not.
            const bool error = c.mode == kLogModeError;
            EXPECT_EQ(entries[0].file, error ? "Scene.cpp" : "") << c.code;
            // The line number is checked for errors only; for an info line the test requires just
            // an empty file name.
            if (error)
            {
                EXPECT_EQ(entries[0].line, 12) << c.code;
            }
        }
    }
}

// What the platform allocates comes from the engine under the physics label,
// 16-byte aligned with no options, and goes back under the same label; so
// do the buffers of the stream cooking writes into, made or grown.
struct PlatformBlock
{
    // The labels and options start at -1 because 0 is a value the test expects for the options. A
    // hook that never ran therefore cannot pass for a correct one.
    void* block = nullptr;
    size_t size = 0;
    int32_t alignment = 0;
    MemoryLabel label = -1;
    int32_t options = -1;
    void* freed = nullptr;
    MemoryLabel freedLabel = -1;
};
PlatformBlock gPlatformBlock;
// The observer sees every allocation, so the test recognises its own by this size. Each case below
// has to ask for exactly 10000 bytes once, or its block goes unnoticed.
constexpr size_t kPlatformBlockSize = 10000;
void NotePlatformAllocate(void* block, size_t size, int32_t alignment, MemoryLabel label, int32_t options,
                          const char*, int)
{
    if (size == kPlatformBlockSize)
    {
        gPlatformBlock.block = block;
        gPlatformBlock.size = size;
        gPlatformBlock.alignment = alignment;
        gPlatformBlock.label = label;
        gPlatformBlock.options = options;
    }
}
// Matches by address, so a free counts only after the allocation of the same block was noted. Null
// is skipped, because the noted block is null until then.
void NotePlatformFree(void* block, MemoryLabel label)
{
    if (block != nullptr && block == gPlatformBlock.block)
    {
        gPlatformBlock.freed = block;
        gPlatformBlock.freedLabel = label;
    }
}
constexpr AllocationObserver kPlatformBlockObserver = {nullptr, &NotePlatformAllocate, nullptr, &NotePlatformFree,
                                                       nullptr};

TEST(PhysXAllocator, BlocksComeAlignedUnderThePhysicsLabelAndGoBackUnderIt)
{
    // Half the watched size. Written into an empty stream, the 5000 bytes make it grow to twice
    // what it needs, 10000, which is the size the observer looks for.
    const std::vector<uint8_t> bytes(kPlatformBlockSize / 2, 7);
    const struct
    {
        const char* what;
        std::function<void()> allocateAndFree;
        bool physicsLabel;
    } cases[] = {
        {"the platform's allocator",
         [] {
             void* block = GetNovodexAllocator().allocate(kPlatformBlockSize, "PxActor", "Actor.cpp", 7);
             // Writes to all 10000 bytes, so the block must really be as large as it was asked to
             // be.
             std::memset(block, 0xAB, kPlatformBlockSize);
             GetNovodexAllocator().deallocate(block);
         },
         true},
        {"a stream of its own buffer", [] { MemoryStream stream(nullptr, kPlatformBlockSize); }, false},
        // 5000 bytes into an empty stream grow it by twice as much.
        {"a grown stream",
         [&] {
             MemoryStream stream(nullptr, 0);
             stream.write(bytes.data(), static_cast<PxU32>(bytes.size()));
         },
         false},
    };
    for (const auto& c : cases)
    {
        // Clears what the last case noted. A case that allocated nothing of the watched size then
        // fails at the null check instead of passing with old numbers.
        gPlatformBlock = {};
        SetAllocationObserver(&kPlatformBlockObserver);
        c.allocateAndFree();
        SetAllocationObserver(nullptr);
        ASSERT_NE(gPlatformBlock.block, nullptr) << c.what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(gPlatformBlock.block) % 16, 0u) << c.what;
        EXPECT_EQ(gPlatformBlock.alignment, 16) << c.what;
        EXPECT_EQ(gPlatformBlock.options, 0) << c.what;
        // Only the allocator's own block has to carry the physics label. For the streams it is
        // enough that the block goes back under the label it came with.
        if (c.physicsLabel)
        {
            EXPECT_EQ(gPlatformBlock.label, kMemPhysics) << c.what;
        }
        EXPECT_EQ(gPlatformBlock.freed, gPlatformBlock.block) << c.what;
        EXPECT_EQ(gPlatformBlock.freedLabel, gPlatformBlock.label) << c.what;
    }
}
// Reset makes the layer matrix 32 words again: words kept, missing ones all
// colliding, extra ones dropped.
TEST_F(PhysicsManagerTest, ResetMakesTheLayerMatrix32WordsKeepingThoseItHas)
{
    // One matrix shorter than 32 words and one longer. 3 makes Reset add 29 words, and 40 makes it
    // drop 8.
    for (size_t stored : {size_t(3), size_t(40)})
    {
        SCOPED_TRACE(stored);
        manager().m_LayerCollisionMatrix.clear();
        // Fills the matrix with 0x5, a value that differs from the all-ones word Reset adds, so
        // kept words and new ones can be told apart.
        manager().m_LayerCollisionMatrix.resize_initialized(stored, 0x5u);
        manager().Reset();
        ASSERT_EQ(manager().m_LayerCollisionMatrix.size(), 32u);
        EXPECT_EQ(manager().m_LayerCollisionMatrix[2], 0x5u);
        // Index 2 is the last of three stored words, so index 3 is the first that may have been
        // filled in. With 40 stored words, 3 and 31 both lie in the part that is kept.
        EXPECT_EQ(manager().m_LayerCollisionMatrix[3], stored == 3 ? 0xFFFFFFFFu : 0x5u);
        EXPECT_EQ(manager().m_LayerCollisionMatrix[31], stored == 3 ? 0xFFFFFFFFu : 0x5u);
        manager().m_LayerCollisionMatrix.clear();
        manager().m_LayerCollisionMatrix.resize_initialized(32, 0xFFFFFFFFu);
    }
}

// A convex mesh collider below a kinematic body sits on the body's actor at
// its offset from the body.
TEST_F(ColliderTest, AMeshColliderBelowABodySitsAtItsOffset)
{
    Velto::GameObject& body = Make("Body", Vector3f(1, 0, 0), {kClassRigidbody});
    // Set before the mesh arrives, so that the body is already kinematic when the collider tries
    // to make its shape.
    Get<Rigidbody>(body).SetIsKinematic(true);
    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& part = Make("Part", Vector3f(1, 2, 3), {kClassMeshCollider});
    part.GetTransform().SetParent(&body.GetTransform(), 0);
    MeshCollider& m = Get<MeshCollider>(part);
    m.SetSharedMesh(floor.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    ASSERT_EQ(m.GetShape()->getActor(), Get<Rigidbody>(body).GetActor());
    const Vector3f offset = part.GetTransform().GetPosition() - body.GetTransform().GetPosition();
    // Makes sure that the offset is clearly not zero; otherwise a shape left at the body's origin
    // would pass the three comparisons below.
    ASSERT_GT(Magnitude(offset), 1.0f);
    const PxVec3 p = m.GetShape()->getLocalPose().p;
    EXPECT_NEAR(p.x, offset.x, 1e-5f);
    EXPECT_NEAR(p.y, offset.y, 1e-5f);
    EXPECT_NEAR(p.z, offset.z, 1e-5f);
    // A turn that is not finite, its position finite all the same, is
    // refused: the shape keeps its pose.
    for (float bad : {NAN, INFINITY})
    {
        SCOPED_TRACE(bad);
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback);
        part.GetTransform().SetRotation(Quaternionf(bad, 0, 0, 1));
        EXPECT_EQ(log.Count("Infinity or NaN floating point numbers"), 1u) << log.ConsoleText();
        const PxTransform kept = m.GetShape()->getLocalPose();
        EXPECT_NEAR(kept.p.y, offset.y, 1e-5f);
        // The rotation kept is the identity the shape had before. Checking the position alone
        // would miss a bad turn that was let through while the place stayed right.
        EXPECT_EQ(kept.q.w, 1.0f);
        part.GetTransform().SetRotation(Quaternionf(0, 0, 0, 1));
    }
}
// A rebuilt scene detects continuous collisions, takes adaptive force as
// the settings say and the manager's bounce threshold, and the two extra
// materials get their values back.
TEST_F(PhysicsManagerTest, ARebuiltSceneTakesTheSettingsAndResetsTheExtraMaterials)
{
    ASSERT_GE(GetPhysicsSDK()->getNbMaterials(), 2u);
    // The SDK lists its materials in a fixed order, and the test relies on the first two being the
    // extra ones. Their pointers are kept to show later that the same objects were set again and
    // not replaced.
    PxMaterial* materials[2] = {};
    GetPhysicsSDK()->getMaterials(materials, 2, 0);
    for (bool adaptive : {true, false})
    {
        SCOPED_TRACE(adaptive);
        // Spoils the values first. Without this, the checks after the rebuild would also pass if
        // the rebuild never touched the materials.
        materials[0]->setRestitution(0.7f);
        materials[1]->setStaticFriction(5);
        materials[1]->setRestitution(0.5f);
        materials[1]->setFlag(PxMaterialFlag::eDISABLE_FRICTION, false);
        // Settings are written to the fields only and reach the platform when the scene is
        // rebuilt, so both have to be set before the call.
        manager().m_EnableAdaptiveForce = adaptive;
        manager().m_BounceThreshold = 3.5f;
        manager().RecreateSceneIfEmpty();
        PxScene* scene = GetPhysicsScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->getFlags() & PxSceneFlag::eENABLE_CCD, 0u);
        EXPECT_EQ((scene->getFlags() & PxSceneFlag::eADAPTIVE_FORCE) != 0, adaptive);
        EXPECT_FLOAT_EQ(scene->getBounceThresholdVelocity(), 3.5f);
        PxMaterial* now[2] = {};
        GetPhysicsSDK()->getMaterials(now, 2, 0);
        EXPECT_EQ(now[0], materials[0]) << "the same materials, set again";
        EXPECT_EQ(now[1], materials[1]);
        // The first is the default material: no default set, 0.6, 0.6, 0.
        EXPECT_FLOAT_EQ(now[0]->getStaticFriction(), 0.6f);
        EXPECT_FLOAT_EQ(now[0]->getDynamicFriction(), 0.6f);
        EXPECT_FLOAT_EQ(now[0]->getRestitution(), 0);
        EXPECT_FLOAT_EQ(now[1]->getStaticFriction(), 0);
        EXPECT_FLOAT_EQ(now[1]->getDynamicFriction(), 0);
        // The second material always ends without friction and fully bouncy, whatever it held
        // before. The flag is checked next to the two zeros because it was switched off above.
        EXPECT_FLOAT_EQ(now[1]->getRestitution(), 1);
        EXPECT_NE(now[1]->getFlags() & PxMaterialFlag::eDISABLE_FRICTION, 0);
    }
    manager().m_EnableAdaptiveForce = false;

    // Rebuilt by a manager outside the manager slot, the first material
    // keeps the values the scene set-up gives it.
    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    materials[0]->setStaticFriction(0.3f);
    materials[0]->setDynamicFriction(0.2f);
    materials[0]->setRestitution(0.7f);
    // Called on the object itself, so the rebuild still runs although the slot is empty. What does
    // not happen is the later step that gives the first material the manager's 0.6, 0.6 and 0, so
    // 1, 1 and 0.01 remain.
    manager().RecreateSceneIfEmpty();
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    EXPECT_EQ(materials[0]->getStaticFriction(), 1.0f);
    EXPECT_EQ(materials[0]->getDynamicFriction(), 1.0f);
    EXPECT_FLOAT_EQ(materials[0]->getRestitution(), 0.01f);
}
// A scene made at start-up: the SDK at length 1, mass 1000 and speed 10,
// its scene described from that scale with the engine's filter shader and
// dispatcher, detecting continuous collisions.
TEST_F(PhysicsManagerTest, TheStartedScenesDescriptionHasTheEnginesNumbers)
{
    // Shutting down first forces a real start, because a second start-up alone would keep the
    // platform that is already running.
    PhysicsManager::CleanupPhysics();
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    const PxTolerancesScale& scale = GetPhysicsSDK()->getTolerancesScale();
    EXPECT_EQ(scale.length, 1.0f);
    EXPECT_EQ(scale.mass, 1000.0f);
    EXPECT_EQ(scale.speed, 10.0f);
    const PxSceneDesc& desc = GetPhysicsScene()->getDescription();
    // The order matters, as the two lists are compared index by index. The decimals are written as
    // floats so that they carry the same rounding as the description's own fields.
    const std::vector<std::pair<std::string, double>> expected = {
        {"tolerance length", 1},
        {"tolerance mass", 1000},
        {"tolerance speed", 10},
        {"mesh contact margin", 0.01f},
        {"friction type", 0},
        {"contact correlation distance", 0.025f},
        {"bounce threshold velocity", 2.0f},
        {"friction offset threshold", 0.04f},
        {"static structure", 1},
        {"dynamic structure", 1},
        {"tree rebuild rate hint", 100},
        {"solver batch size", 128},
        {"contact data blocks", 0},
        {"most contact data blocks", 65536},
        {"contact report stream bytes", 8192},
        {"CCD passes", 1},
        {"wake counter reset", 0.4f}};
    const auto got = SceneDescriptionNumbers(desc);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_FLOAT_EQ(float(got[i].second), float(expected[i].second)) << got[i].first;
    }
    // Compares the whole flag word, so no other flag may be set at start-up. Adaptive force can
    // come only later, from a manager's settings.
    EXPECT_EQ(desc.flags, PxU32(PxSceneFlag::eENABLE_CCD));
    EXPECT_EQ(desc.filterShader, &ColliderFilterShader);
    EXPECT_EQ(desc.cpuDispatcher, &GetPhysxJobDispatcher());
    const PxVec3 g = GetPhysicsScene()->getGravity();
    EXPECT_EQ(Vector3f(g.x, g.y, g.z), Vector3f(0, -9.81f, 0));
    // The two extra materials as made, before a manager edits the first.
    PxMaterial* made[2] = {};
    // Exactly two materials exist right after start-up. These are the values before a default
    // material is applied, which is why the first has friction 1 here and not 0.6.
    ASSERT_EQ(GetPhysicsSDK()->getMaterials(made, 2, 0), 2u);
    EXPECT_EQ(made[0]->getStaticFriction(), 1.0f);
    EXPECT_EQ(made[0]->getDynamicFriction(), 1.0f);
    EXPECT_FLOAT_EQ(made[0]->getRestitution(), 0.01f);
    EXPECT_EQ(made[0]->getFlags() & PxMaterialFlag::eDISABLE_FRICTION, 0);
    EXPECT_EQ(made[1]->getStaticFriction(), 0.0f);
    EXPECT_EQ(made[1]->getDynamicFriction(), 0.0f);
    EXPECT_EQ(made[1]->getRestitution(), 1.0f);
    EXPECT_NE(made[1]->getFlags() & PxMaterialFlag::eDISABLE_FRICTION, 0);
    // The scene made here does not know the fixture's manager, which is older than it, so its
    // reports are connected by hand.
    GetPhysicsScene()->setSimulationEventCallback(&manager());
}
// Physics shuts down whole and starts again without a complaint: the SDK,
// its scene, cooking and the ray service come back, and the scene steps.
TEST_F(PhysicsManagerTest, PhysicsShutsDownAndStartsAgainCleanly)
{
    // Stays open over the whole shut-down, so the single message counted further down also proves
    // that the clean-up, the setter and the new colliders said nothing.
    ScopedLogCapture log;
    PhysicsManager::CleanupPhysics();
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetCooking(), nullptr);
    EXPECT_EQ(GetPhysXRaycast(), nullptr);
    const float offset = manager().GetDefaultContactOffset();
    // Tries a value that would be accepted at any other time. Without the SDK the setter leaves
    // the old offset in place.
    manager().SetDefaultContactOffset(offset * 2);
    EXPECT_EQ(manager().GetDefaultContactOffset(), offset) << "nothing without the physics";
    // A fixed step without the physics still logs its deferred messages,
    // then stops.
    // Colliders made meanwhile, alone or on a body, have no shape and say
    // nothing.
    Velto::GameObject& early = Make("Early", Vector3f(0, 0, 0), {kClassSphereCollider});
    Velto::GameObject& earlyBody = Make("EarlyBody", Vector3f(0, 0, 0), {kClassRigidbody, kClassSphereCollider});
    for (Velto::GameObject* go : {&early, &earlyBody})
    {
        Get<SphereCollider>(*go).PostLoad(0);
        EXPECT_EQ(Get<SphereCollider>(*go).GetShape(), nullptr);
    }
    // Queued while no physics is running. The next fixed step has to write it out before it stops,
    // or the message would wait for a scene that may never come.
    manager().AddDeferredColliderMessage(Get<SphereCollider>(early), "Deferred");
    const double simulated = manager().GetSimulatedTime();
    manager().SimulateFixedStep();
    // Simulated time must not move when there is no scene to step, so the step has to leave before
    // it adds its length.
    EXPECT_EQ(manager().GetSimulatedTime(), simulated);
    ASSERT_EQ(log.Messages().size(), 1u);
    // Looking backwards from position 0 finds the text only at the very start, so this checks the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(log.Messages()[0].rfind("Deferred", 0), 0u) << log.Messages()[0];
    // Drops the expected message, so the empty log after the restart speaks for the restart alone.
    log.Clear();
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    EXPECT_NE(GetCooking(), nullptr);
    EXPECT_NE(GetPhysXRaycast(), nullptr);
    const PxCookingParams& cooking = GetCooking()->getParams();
    // The cooking object is made again with the SDK, so its parameters have to be given anew; left
    // out, they would be the platform's own and not the engine's.
    EXPECT_EQ(cooking.targetPlatform, 3u);
    EXPECT_FLOAT_EQ(cooking.skinWidth, 0.025f);
    EXPECT_FLOAT_EQ(cooking.areaTestEpsilon, 0.06f);
    EXPECT_FLOAT_EQ(cooking.meshSizePerformanceTradeOff, 0.55f);
    EXPECT_FALSE(cooking.buildTriangleAdjacencies);
    EXPECT_FALSE(cooking.suppressTriangleMeshRemapTable);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    GetPhysicsScene()->setSimulationEventCallback(&manager());
    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    ASSERT_NE(Get<SphereCollider>(go).GetShape(), nullptr);
    Step();
}
// A platform that refuses its foundation or its physics object leaves the
// engine without physics, saying so once; nothing else is made.
TEST_F(PhysicsManagerTest, APlatformThatRefusesToStartLeavesNoPhysics)
{
    // Each round takes away one thing that start-up needs. The platform allows one foundation and
    // one physics object in a process, so having the test own it makes the engine's request fail.
    for (bool physicsTaken : {false, true})
    {
        SCOPED_TRACE(physicsTaken ? "a physics object exists" : "a foundation exists");
        PhysicsManager::CleanupPhysics();
        PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetErrorStream());
        ASSERT_NE(foundation, nullptr);
        PxPhysics* taken = nullptr;
        if (physicsTaken)
        {
            taken = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
            ASSERT_NE(taken, nullptr);
            // The test gives up its own hold on the foundation here, so in this round only the
            // physics object is left to release at the end.
            foundation->release();
        }
        {
            ScopedLogCapture log;
            PhysicsManager::InitializePhysics();
            // The two counts belong together: the message appears exactly once, and nothing else
            // is logged beside it.
            EXPECT_EQ(log.CountExact("Couldn't load physics"), 1u);
            EXPECT_EQ(log.Messages().size(), 1u);
        }
        EXPECT_EQ(GetPhysicsSDK(), nullptr);
        EXPECT_EQ(GetPhysicsScene(), nullptr);
        EXPECT_EQ(GetCooking(), nullptr);
        // The query service is there, with no scene to meet.
        ASSERT_NE(GetPhysXRaycast(), nullptr);
        // Each kind of query is tried once against no scene at all. They have to report no hit, an
        // empty list and a count of 0 instead of reaching for a scene.
        PhysicsQueryHit hit{};
        EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), -1, 0, hit, 10));
        dynamic_array<PhysicsQueryHit> all(kMemPhysics);
        GetPhysXRaycast()->RaycastAll(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), -1, 0, all, 10);
        EXPECT_TRUE(all.empty());
        const CollisionRay segment[] = {{0, Vector3f(0, 5, 0), Vector3f(0, -5, 0)}};
        CollisionRayHit segmentHit[1];
        EXPECT_EQ(GetPhysXRaycast()->BatchSegmentCast(segment, 1, segmentHit, 0xFFFFFFFFu, false, 0), 0);
        // Shutting down after a failed start must work too. It comes before the test releases its
        // own object, so that the next round finds nothing left over.
        PhysicsManager::CleanupPhysics();
        if (taken != nullptr)
            taken->release();
        else
            foundation->release();
    }
    // With nothing in the way the start succeeds again, which also gives the tests that follow a
    // running scene.
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    GetPhysicsScene()->setSimulationEventCallback(&manager());
}
// Without the physics the manager's upkeep keeps its settings and makes no
// scene: a reset leaves the values it would set alone.
TEST_F(PhysicsManagerTest, WithoutThePhysicsTheManagersUpkeepMakesAndChangesNothing)
{
    PhysicsManager::CleanupPhysics();
    // None of these is a default, and the matrix has only 3 words. A reset that ran all the same
    // would change gravity, bounce threshold or iterations, and the checks would see it.
    manager().m_Gravity = Vector3f(1, 2, 3);
    manager().m_BounceThreshold = 7;
    manager().m_SolverIterationCount = 9;
    manager().m_LayerCollisionMatrix.resize_initialized(3, 5u);
    const struct
    {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"reset", [&] { manager().Reset(); }},
        {"post-load", [&] { manager().PostLoad(0); }},
        {"default material", [&] { manager().ApplyDefaultMaterial(); }},
        {"scene rebuild", [&] { manager().RecreateSceneIfEmpty(); }},
        {"cloth pass", [&] { manager().UpdateClothPass(1.0f / 60); }},
        {"pose passes", [&] { manager().ResetInterpolatedPoses(), manager().InterpolatePoses(); }},
    };
    // The operations run one after another on the same manager, and everything is checked after
    // each, so the trace names the one that changed something.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(GetPhysicsScene(), nullptr);
        EXPECT_EQ(GetClothScene(), nullptr);
        EXPECT_EQ(manager().m_Gravity, Vector3f(1, 2, 3));
        EXPECT_EQ(manager().m_BounceThreshold, 7);
        EXPECT_EQ(manager().m_SolverIterationCount, 9);
    }
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    GetPhysicsScene()->setSimulationEventCallback(&manager());
    // Now that the physics is back, this reset does take effect. It gives the fixture's manager
    // its defaults and a matrix of 32 words again.
    manager().Reset();
}
// A new manager takes the scene's reports; a destroyed one lets go of them,
// but only when they were its own.
// A new manager starts from the stored settings' defaults.
TEST_F(PhysicsManagerTest, ANewManagerStartsFromTheDefaults)
{
    // Made apart from the fixture's manager, whose settings earlier lines or tests may have
    // changed.
    PhysicsManager* fresh = NewObject<PhysicsManager>();
    EXPECT_EQ(fresh->m_Gravity, Vector3f(0, -9.81f, 0));
    EXPECT_EQ(fresh->m_BounceThreshold, 2.0f);
    EXPECT_EQ(fresh->m_SleepThreshold, 0.005f);
    EXPECT_EQ(fresh->m_DefaultContactOffset, 0.01f);
    EXPECT_EQ(fresh->m_SolverIterationCount, 6);
    EXPECT_TRUE(fresh->m_QueriesHitTriggers);
    EXPECT_FALSE(fresh->m_EnableAdaptiveForce);
    ASSERT_EQ(fresh->m_LayerCollisionMatrix.size(), 32u);
    for (uint32_t word : fresh->m_LayerCollisionMatrix)
        EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_TRUE(fresh->GetTransformMessagesEnabled());
    DestroySingleObject(fresh);
    // The new manager took over the scene's reports when it was made and let go of them when it
    // was destroyed, so the fixture's manager has to be connected again.
    GetPhysicsScene()->setSimulationEventCallback(&manager());
}

// New colliders start from their stored forms' defaults, with the manager's
// contact offset of the time.
TEST_F(PhysicsManagerTest, NewCollidersStartFromTheDefaults)
{
    const float offset = manager().GetDefaultContactOffset();
    // A value other than the default shows that new colliders ask the manager and do not use a
    // constant of their own.
    manager().SetDefaultContactOffset(0.03f);
    SphereCollider* sphere = NewObject<SphereCollider>();
    CapsuleCollider* capsule = NewObject<CapsuleCollider>();
    MeshCollider* mesh = NewObject<MeshCollider>();
    // The offset is put back before the checks. The colliders must still report 0.03, so each
    // keeps the value it was made with.
    manager().SetDefaultContactOffset(offset);
    for (Collider* c : {static_cast<Collider*>(sphere), static_cast<Collider*>(capsule), static_cast<Collider*>(mesh)})
    {
        SCOPED_TRACE(c->GetClassName());
        EXPECT_FALSE(c->GetIsTrigger());
        EXPECT_TRUE(c->GetEnabled());
        EXPECT_EQ(c->GetMaterial(), 0);
        EXPECT_EQ(c->GetContactOffset(), 0.03f);
        EXPECT_EQ(c->GetShape(), nullptr);
    }
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    // Direction 1 is the y axis, so a new capsule stands upright: 2 high with a radius of 0.5.
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(capsule->m_Center, Vector3f(0, 0, 0));
    EXPECT_FALSE(mesh->GetConvex());
    EXPECT_EQ(mesh->GetSharedMesh(), 0);
    EXPECT_FALSE(mesh->UsesSharedMesh());
    // These colliders were never added to a game object, so no object takes them along and they
    // are destroyed one by one.
    for (Object* o : {static_cast<Object*>(sphere), static_cast<Object*>(capsule), static_cast<Object*>(mesh)})
        DestroySingleObject(o);
}

// A capsule without a shape only stores a new height; the shape made later
// takes it.
TEST_F(ColliderTest, ACapsuleWithoutAShapeStoresItsHeightForTheShapeToCome)
{
    Velto::GameObject& go = Make("Pill", Vector3f(0, 0, 0), {kClassCapsuleCollider});
    CapsuleCollider& c = Get<CapsuleCollider>(go);
    c.SetEnabled(false);
    ASSERT_EQ(c.GetShape(), nullptr);
    // There is no shape to change, so the value can only go into the collider. Enabling it
    // afterwards builds the shape from what was stored.
    c.SetHeight(5.0f);
    EXPECT_EQ(c.GetHeight(), 5.0f);
    EXPECT_EQ(c.GetShape(), nullptr);
    c.SetEnabled(true);
    PxCapsuleGeometry capsule;
    ASSERT_NE(c.GetShape(), nullptr);
    ASSERT_TRUE(c.GetShape()->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(capsule.halfHeight, 2.0f) << "(5 - 2 x 0.5) / 2";
}

// Making a manager takes the scene's reports from whoever had them. Destroying one clears them
// only if they still point to it, as the second and third manager show in turn.
TEST_F(PhysicsManagerTest, AManagerTakesTheScenesReportsAndLetsGoOfOnlyItsOwn)
{
    PhysicsManager* second = NewObject<PhysicsManager>();
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), second);
    DestroySingleObject(second);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), nullptr);
    GetPhysicsScene()->setSimulationEventCallback(&manager());
    PhysicsManager* third = NewObject<PhysicsManager>();
    // Gives the reports back to the fixture's manager while the third still lives. Clearing them
    // without a look at the owner would then cut off the wrong manager.
    GetPhysicsScene()->setSimulationEventCallback(&manager());
    DestroySingleObject(third);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), &manager()) << "not the destroyed one's";
}
} // namespace

namespace
{
// Without a shape every shape operation of every collider kind leaves the
// collider as it was: nothing made, no actor, no message.
TEST_F(ColliderTest, ShapeOperationsOfAColliderWithoutAShapeDoNothing)
{
    for (ClassID kind : {kClassSphereCollider, kClassCapsuleCollider, kClassMeshCollider})
    {
        SCOPED_TRACE(kind);
        Velto::GameObject& go = Make("Idle", Vector3f(1, 2, 3), {});
        AddComponent(go, kind, nullptr, nullptr);
        Collider& c = *static_cast<Collider*>(go.FindComponentDerivedFrom(kind));
        // The mesh is written into the field, so the collider has something to build from. The
        // missing shape is then due to its being disabled and not to a missing mesh.
        if (kind == kClassMeshCollider)
            static_cast<MeshCollider&>(c).m_Mesh = &MakeFloorMesh(1);
        c.SetEnabled(false);
        ASSERT_EQ(c.GetShape(), nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // Null for every other kind. The entries that need a capsule or a sphere then do nothing,
        // and one table serves all three kinds.
        auto* capsule = dynamic_cast<CapsuleCollider*>(&c);
        auto* sphere = dynamic_cast<SphereCollider*>(&c);
        const std::pair<const char*, std::function<void()>> operations[] = {
            {"UpdateShapeGeometry", [&] { c.UpdateShapeGeometry(); }},
            {"SetShapePose", [&] { c.SetShapePose(); }},
            {"TransformChanged",
             [&] { c.TransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged); }},
            {"RefreshLayer", [&] { c.RefreshLayer(); }},
            {"SetIsTrigger", [&] { c.SetIsTrigger(false); }},
            {"SetMaterial", [&] { c.SetMaterial(0); }},
            {"SetMessageInterest", [&] { c.SetMessageInterest(kAsksCollisionStay | kAsksTriggerStay); }},
            {"RecreateShape", [&] { c.RecreateShape(); }},
            {"ReleaseShape", [&] { c.ReleaseShape(); }},
            {"NotifyBodyShapesChanged", [&] { c.NotifyBodyShapesChanged(); }},
            {"SetHeight", [&] {
                 if (capsule != nullptr)
                     capsule->SetHeight(7);
             }},
            {"SetRadius and SetCenter", [&] {
                 if (sphere != nullptr)
                 {
                     sphere->SetRadius(2);
                     sphere->SetCenter(Vector3f(0, 1, 0));
                 }
             }},
        };
        // The operations share one collider and run in the table's order, so each also meets what
        // the earlier ones stored. A shape or an actor that appears is reported under the name of
        // the step that made it.
        for (const auto& [name, operation] : operations)
        {
            operation();
            EXPECT_EQ(c.GetShape(), nullptr) << name;
            EXPECT_EQ(c.GetAttachedRigidbody(), nullptr) << name;
            EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 0u) << name;
        }
        EXPECT_TRUE(log.Entries().empty()) << log.ConsoleText();
        // The sphere's centre was just set to (0, 1, 0), yet its bounds stay a point at the
        // transform. Without a shape the stored centre does not count.
        const AABB bounds = c.GetBounds();
        EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, 3));
        EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    }
}

// A sphere's centre or radius set to the value it has changes nothing: the
// body it sits on sleeps on. A new centre moves the shape on the body and
// wakes it.
TEST_F(ColliderTest, TheSameCentreLeavesTheBodyAsleepAndANewOneWakesIt)
{
    Velto::GameObject& go = Make("Ball", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_NE(s.GetShape(), nullptr);
    ASSERT_EQ(s.GetAttachedRigidbody(), &body);
    // Gives the sphere a centre other than the default before the body is put to sleep, so
    // repeating it below is a real repetition and any waking by this call is over.
    s.SetCenter(Vector3f(0.5f, 0, 0));
    body.GetActor()->putToSleep();
    ASSERT_TRUE(body.GetActor()->isSleeping());
    s.SetCenter(Vector3f(0.5f, 0, 0));
    s.SetRadius(s.GetRadius());
    EXPECT_TRUE(body.GetActor()->isSleeping());
    // Only z differs from the stored centre. One changed axis has to be enough to move the shape
    // and wake the body.
    s.SetCenter(Vector3f(0.5f, 0, 0.25f));
    EXPECT_FALSE(body.GetActor()->isSleeping());
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.z, 0.25f, 1e-6f);
}
} // namespace

namespace
{
// A capsule's pose is its centre through the transform and the world
// rotation times the turn of the platform's x axis onto the capsule's own:
// the static actor takes that pose exactly, a body's shape the same pose
// relative to the body.
TEST_F(ColliderTest, ACapsulesPoseTurnsThePlatformAxisOntoItsDirection)
{
    // A turn about no single axis. With a simpler one, multiplying the rotations in the wrong
    // order could still give the right result.
    const Quaternionf turn = Normalize(Quaternionf(0.2f, -0.1f, 0.4f, 0.9f));
    // Direction 1 is a quarter turn about z, which lays the platform's x axis along y, and
    // direction 2 a quarter turn about y, which lays it along z. Direction 5 is outside 0 to 2 and
    // is treated like 0, with no turn at all.
    const struct
    {
        int direction;
        Quaternionf rotation;
    } cases[] = {
        {0, Quaternionf(0, 0, 0, 1)},
        {1, Quaternionf(-0.0f, -0.0f, -0.70710677f, 0.70710677f)},
        {2, Quaternionf(0, 0.70710677f, 0, 0.70710677f)},
        {5, Quaternionf(0, 0, 0, 1)},
    };
    for (const auto& c : cases)
        for (bool onBody : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "direction " << c.direction << (onBody ? " on a body" : ""));
            Velto::GameObject& go = onBody ? Make("Pill", Vector3f(1, 2, 3), {kClassRigidbody, kClassSphereCollider})
                                           : Make("Pill", Vector3f(1, 2, 3), {});
            go.GetTransform().SetRotation(turn);
            go.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
            AddComponent(go, kClassCapsuleCollider, nullptr, nullptr);
            CapsuleCollider& capsule = Get<CapsuleCollider>(go);
            // Direction and centre are written past any setter, so the shape made when the capsule
            // was added still has the old ones. RecreateShape builds it again from the fields.
            capsule.m_Direction = c.direction;
            capsule.m_Center = Vector3f(0.5f, -1, 0.25f);
            capsule.RecreateShape();
            ASSERT_NE(capsule.GetShape(), nullptr);
            const Vector3f centre = go.GetTransform().TransformPoint(Vector3f(0.5f, -1, 0.25f));
            // The right-hand rotation acts first: the axis is turned onto the capsule's direction
            // in its own space, and then the transform's rotation takes it into the world.
            const Quaternionf want = turn * c.rotation;
            // A static actor's pose is the capsule's; a body's shape sits at
            // it relative to the body's transform.
            const PxTransform actor = capsule.GetShape()->getActor()->getGlobalPose();
            const PxTransform local = capsule.GetShape()->getLocalPose();
            Vector3f p(actor.p.x, actor.p.y, actor.p.z);
            Quaternionf q(actor.q.x, actor.q.y, actor.q.z, actor.q.w);
            if (onBody)
            {
                // Puts the local pose back into the world: turn it by the body's rotation, add the
                // body's position. The transform's scale is left out, since the local pose already
                // contains it.
                const Quaternionf frame = go.GetTransform().GetRotation();
                p = go.GetTransform().GetPosition() + RotateVectorByQuat(frame, Vector3f(local.p.x, local.p.y, local.p.z));
                q = frame * Quaternionf(local.q.x, local.q.y, local.q.z, local.q.w);
            }
            EXPECT_NEAR(p.x, centre.x, 1e-4f);
            EXPECT_NEAR(p.y, centre.y, 1e-4f);
            EXPECT_NEAR(p.z, centre.z, 1e-4f);
            // q and -q are one rotation.
            const float dot = q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w;
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
            // Every case stands at the same place, so the object goes before the next one is made.
            objects_test::DestroyNow(&go);
        }
}
} // namespace
namespace
{
// A collider looks for another body only when its parent changes: a body
// added on its own game object takes its shape at the next parent change,
// not at a mere move.
TEST_F(ColliderTest, AColliderChangesBodiesOnlyWhenItsParentChanges)
{
    Velto::GameObject& parent = Make("Parent", Vector3f(0, 0, 0), {kClassRigidbody, kClassSphereCollider});
    Velto::GameObject& child = Make("Child", Vector3f(2, 0, 0), {kClassSphereCollider});
    child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays);
    SphereCollider& s = Get<SphereCollider>(child);
    Rigidbody& outer = Get<Rigidbody>(parent);
    ASSERT_EQ(s.GetAttachedRigidbody(), &outer);
    // The child now has a body of its own, which is nearer than the parent's, but adding it does
    // not make the collider look again.
    AddComponent(child, kClassRigidbody, nullptr, nullptr);
    Rigidbody& own = *static_cast<Rigidbody*>(child.FindComponentDerivedFrom(kClassRigidbody));
    // Guards the test itself: if the search had returned the parent's body, the last check could
    // not tell the two apart.
    ASSERT_NE(&own, &outer);
    child.GetTransform().SetPosition(Vector3f(3, 0, 0));
    child.GetTransform().SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(s.GetAttachedRigidbody(), &outer) << "moved and turned, not reparented";
    // Keeps the world position and only takes the parent away. That change makes the collider
    // search for its body afresh, and it finds the one on its own object.
    child.GetTransform().SetParent(nullptr, kWorldPositionStays);
    EXPECT_EQ(s.GetAttachedRigidbody(), &own);
}
} // namespace

namespace
{
// A solid shape joining a body of automatic mass spreads the body's mass
// over its shapes again; a trigger joining it changes nothing. (Enabling a
// collider makes its shape with nothing else telling the body.)
TEST_F(ColliderTest, ASolidShapeJoiningABodySpreadsItsMassAgain)
{
    for (bool trigger : {true, false})
    {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        Velto::GameObject& go = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody, kClassSphereCollider});
        Rigidbody& body = Get<Rigidbody>(go);
        // Only with automatic mass does the body spread its mass over its shapes, so the expected
        // numbers below depend on this.
        ASSERT_TRUE(body.HasAutomaticMass());
        Velto::GameObject& part = Make("Part", Vector3f(0, 0, 0), {kClassSphereCollider});
        part.GetTransform().SetParent(&go.GetTransform(), kWorldPositionStays);
        SphereCollider& s = Get<SphereCollider>(part);
        ASSERT_EQ(s.GetAttachedRigidbody(), &body);
        // The shape leaves the body before its fields are changed directly. Enabling it later then
        // brings the flag and the radius of 2 in a single step.
        s.SetEnabled(false);
        s.m_IsTrigger = trigger;
        s.m_Radius = 2;
        // Taken with only the ball of radius 0.5 on the body, and used as the expected value when
        // a trigger joins.
        const float before = body.GetActor()->getMassSpaceInertiaTensor().x;
        const float mass = body.GetActor()->getMass();
        s.SetEnabled(true);
        ASSERT_NE(s.GetShape(), nullptr);
        // Solid balls of radius 0.5 and 2 about one centre share the mass by
        // volume (r^3: 0.125 to 8), each with 0.4 m r^2 of its share.
        const float expected = trigger ? before : 0.4f * mass * (0.125f * 0.25f + 8 * 4.0f) / (0.125f + 8);
        // Traced for the solid case: (0.125 x 0.25 + 8 x 4) / 8.125 is about 3.942, and 0.4 times
        // that gives 1.577 per unit of mass. The small ball alone has 0.4 x 0.25 = 0.1, so a body
        // that kept its old inertia would be far outside the tolerance.
        EXPECT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().x, expected, 1e-4f);
    }
}
} // namespace
