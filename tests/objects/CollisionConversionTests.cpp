// A physics collision record turned into the managed Collision a script's
// collision message receives, seen from either side of the pair.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/physics/CollisionRecord.h"
#include "managed/engine-api/Collision.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::Component;
using Velto::GameObject;

namespace
{
// Carries the operator== and operator<< that EXPECT_EQ uses to compare and print a vector. The
// comparison is exact, which suits the small whole numbers used here, and a negated zero still
// equals zero.
struct V3
{
    float x, y, z;
    bool operator==(const V3&) const = default;
};
V3 Of(const VeltoEngine::Vector3& v)
{
    return {v.x, v.y, v.z};
}
std::ostream& operator<<(std::ostream& os, const V3& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// The engine's Collision and ContactPoint as the scripting manager's common
// classes, colliders wrapped by a managed engine-object class, and the four
// objects of one touching pair.
class CollisionConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartManagedForTests();
        ScriptingImagePtr engine = ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll");
        ASSERT_NE(engine, nullptr);
        m_Saved = GetCommonScriptingClassesPtr();
        ASSERT_NE(m_Saved, nullptr);
        // The live table is copied so that tests can replace entries while the original stays
        // intact for TearDown. The copy is installed by address, so a later write to m_Common is
        // seen by the next conversion.
        m_Common = *m_Saved;
        m_Common.collision = GetScriptingClassFromImage(engine, "VeltoEngine", "Collision");
        m_Common.contactPoint = GetScriptingClassFromImage(engine, "VeltoEngine", "ContactPoint");
        ASSERT_NE(m_Common.collision, nullptr);
        ASSERT_NE(m_Common.contactPoint, nullptr);
        SetScriptingManagerTables(GetScriptingManagerImages(), &m_Common);

        m_Manager = NewObject<MonoManager>();
        // Collider is the one class mapped here, while the parts are SphereColliders, so the
        // wrappers the tests expect depend on the lookup reaching this entry from the derived
        // class.
        m_Manager->SetClassForClassID(kClassCollider, ManagedClass("EngineObject"));
        SetManagerSlot(kMonoManagerSlot, m_Manager);

        const char* names[] = {"Body0", "Collider0", "Body1", "Collider1"};
        // The order of the names fixes the layout that Body and Collider index: side 0 owns
        // entries 0 and 1, side 1 owns entries 2 and 3. The "body" parts are sphere colliders too,
        // as the record takes plain components.
        for (int i = 0; i < 4; ++i)
        {
            m_Objects[i] = &NewGameObject(names[i]);
            EngineString error;
            m_Parts[i] = AddComponent(*m_Objects[i], kClassSphereCollider, nullptr, &error);
            ASSERT_NE(m_Parts[i], nullptr) << error;
        }
    }

    // The saved table goes back first, because the installed one is a member of this fixture and
    // dies with it. The null checks cover a SetUp that stopped at a failed assertion before
    // filling every field.
    void TearDown() override
    {
        SetScriptingManagerTables(GetScriptingManagerImages(), m_Saved);
        for (GameObject* go : m_Objects)
            if (go != nullptr)
                DestroyNow(go);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
    }

    Component* Body(int side) { return m_Parts[side * 2]; }
    Component* Collider(int side) { return m_Parts[side * 2 + 1]; }
    InstanceID ColliderID(int side) { return Collider(side)->GetInstanceID(); }

    // Builds the same pair whatever swapped is; just the flag differs, so any change of side in
    // the result comes from the conversion. The contact nodes live in the fixture, so the record
    // must not outlive it, and a second call rewrites the nodes an earlier record points to.
    CollisionRecord Record(uint8_t swapped)
    {
        CollisionRecord record{};
        record.events = 4;
        record.swapped = swapped;
        record.body0 = Body(0);
        record.body1 = Body(1);
        record.collider0 = Collider(0);
        record.collider1 = Collider(1);
        record.impulse = Vector3f(1.0f, 2.0f, 3.0f);
        record.relativeVelocity = Vector3f(4.0f, -5.0f, 6.0f);
        // The contacts form a linked list: node 0 points to node 1, whose null link ends it.
        m_Contacts[0] = {&m_Contacts[1], Collider(0), Collider(1), Vector3f(1, 1, 1), Vector3f(0, 1, 0)};
        // Shape 1 was removed before the report.
        m_Contacts[1] = {nullptr, Collider(0), nullptr, Vector3f(2, 2, 2), Vector3f(0, 0, -1)};
        record.contacts = &m_Contacts[0];
        record.contactCount = 2;
        return record;
    }

    static VeltoEngine::Collision* Converted(const CollisionRecord& record)
    {
        return reinterpret_cast<VeltoEngine::Collision*>(ConvertCollisionToManaged(&record));
    }
    static ambrel::Object* WrapperOf(Component* c)
    {
        return reinterpret_cast<ambrel::Object*>(c->GetScriptingObject());
    }

    const CommonScriptingClasses* m_Saved = nullptr;
    CommonScriptingClasses m_Common;
    MonoManager* m_Manager = nullptr;
    GameObject* m_Objects[4] = {};
    Component* m_Parts[4] = {};
    CollisionContact m_Contacts[2] = {};
};

// Unswapped, the receiver is side 0: the other side is 1, the relative velocity (4, -5, 6) arrives
// negated as (-4, 5, -6) and normals are kept. Swapped, the receiver is side 1: the velocity is
// kept and the normals are negated. The impulse is the same from both sides.
TEST_F(CollisionConversion, EachSideSeesTheOtherBodyAndItsOwnContacts)
{
    struct Case
    {
        uint8_t swapped;
        int otherSide;
        V3 relativeVelocity;
        V3 normals[2];
        InstanceID ids[2][2]; // per contact: this collider, other collider
    };
    // The second contact has no collider for shape 1, so its ID is 0. That zero moves with the
    // side: it is the other collider when unswapped and this collider when swapped.
    const Case cases[] = {
        {0, 1, {-4, 5, -6}, {{0, 1, 0}, {0, 0, -1}}, {{ColliderID(0), ColliderID(1)}, {ColliderID(0), 0}}},
        {1, 0, {4, -5, 6}, {{0, -1, 0}, {0, 0, 1}}, {{ColliderID(1), ColliderID(0)}, {0, ColliderID(0)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "swapped " << int(c.swapped));
        const CollisionRecord record = Record(c.swapped);
        VeltoEngine::Collision* collision = Converted(record);
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(collision)), m_Common.collision);
        EXPECT_EQ(Of(collision->m_Impulse), (V3{1, 2, 3}));
        EXPECT_EQ(Of(collision->m_RelativeVelocity), c.relativeVelocity);
        // Checked for null before the comparison below, since two null wrappers would compare
        // equal and hide a missing one.
        ASSERT_NE(collision->m_Rigidbody, nullptr);
        ASSERT_NE(collision->m_Collider, nullptr);
        EXPECT_EQ(collision->m_Rigidbody, WrapperOf(Body(c.otherSide)));
        EXPECT_EQ(collision->m_Collider, WrapperOf(Collider(c.otherSide)));
        EXPECT_EQ(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(collision->m_Collider)),
                  Collider(c.otherSide));

        ASSERT_NE(collision->m_Contacts, nullptr);
        ASSERT_EQ(collision->m_Contacts->length, 2u);
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(testing::Message() << "contact " << i);
            const VeltoEngine::ContactPoint& point = (*collision->m_Contacts)[i];
            EXPECT_EQ(Of(point.m_Point), (i == 0 ? V3{1, 1, 1} : V3{2, 2, 2}));
            EXPECT_EQ(Of(point.m_Normal), c.normals[i]);
            EXPECT_EQ(point.m_ThisColliderInstanceID, c.ids[i][0]);
            EXPECT_EQ(point.m_OtherColliderInstanceID, c.ids[i][1]);
        }
    }
}

// The body and the collider are resolved separately: without bodies the collider wrapper must
// still be filled in, and it goes null once the colliders are cleared as well.
TEST_F(CollisionConversion, StaticBodiesAndMissingCollidersGiveNull)
{
    for (uint8_t swapped : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(testing::Message() << "swapped " << int(swapped));
        CollisionRecord record = Record(swapped);
        record.body0 = record.body1 = nullptr;
        VeltoEngine::Collision* collision = Converted(record);
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->m_Rigidbody, nullptr);
        EXPECT_EQ(collision->m_Collider, WrapperOf(Collider(swapped ? 0 : 1)));

        record.collider0 = record.collider1 = nullptr;
        collision = Converted(record);
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->m_Collider, nullptr);
    }
}

TEST_F(CollisionConversion, ContactArrayFollowsTheListAndTheCount)
{
    for (uint8_t swapped : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(testing::Message() << "swapped " << int(swapped));
        CollisionRecord record = Record(swapped);
        record.contacts = nullptr;
        record.contactCount = 0;
        VeltoEngine::Collision* collision = Converted(record);
        ASSERT_NE(collision, nullptr);
        ASSERT_NE(collision->m_Contacts, nullptr) << "scripts get an empty array, not null";
        EXPECT_EQ(collision->m_Contacts->length, 0u);

        // A count that disagrees with the list never reads past either.
        record = Record(swapped);
        // The list holds two nodes, so a count of 5 gives 2 elements and a count of 1 gives 1: the
        // array length is the smaller of the two.
        record.contactCount = 5;
        EXPECT_EQ(Converted(record)->m_Contacts->length, 2u);
        record.contactCount = 1;
        EXPECT_EQ(Converted(record)->m_Contacts->length, 1u);
    }
}

TEST_F(CollisionConversion, NoRecordOrNoManagedClassGivesNull)
{
    EXPECT_EQ(ConvertCollisionToManaged(nullptr), nullptr);
    const CollisionRecord record = Record(0);
    // Clearing one class in the installed table is enough for a null result, even though the
    // record itself is complete.
    m_Common.contactPoint = nullptr;
    EXPECT_EQ(ConvertCollisionToManaged(&record), nullptr);
    // A class without the expected fields is refused rather than overwritten.
    m_Common.contactPoint = m_Common.collision;
    // Both entries are now non-null but of the wrong shape, so a plain null check cannot explain
    // the refusal.
    m_Common.collision = ManagedClass("EngineObject");
    EXPECT_EQ(ConvertCollisionToManaged(&record), nullptr);
}
} // namespace
