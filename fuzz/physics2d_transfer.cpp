// The stored forms of every 2D physics class read from arbitrary bytes (seeded
// by the writer with current and older versions and renamed fields): reading
// must fail cleanly or give an object whose repairs leave every value in range
// and whose layer matrix is never read past its end.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
using transfer_read::Require;

// Holds each object read from the input to the limits that its own consistency check should have
// enforced. The entry point registers the classes, then passes a class filter and a checking
// callback to the shared reading driver. The callback repairs the object first, finds its class by
// trying casts in turn, and tests the fields of that class. The range test is inclusive at both
// ends and fails for NaN, since both comparisons are then false.
bool In(float v, float low, float high)
{
    return v >= low && v <= high;
}

void CheckRepaired(Object& object)
{
    // Must come before the tests below, which judge the repaired values and not the raw ones.
    object.CheckConsistency();
    if (Physics2DSettings* s = dynamic_instanceid_cast<Physics2DSettings>(&object))
    {
        Require(s->m_VelocityIterations >= 1 && s->m_PositionIterations >= 1);
        Require(In(s->m_MinPenetrationForPenalty, 1e-4f, 1.0f) && In(s->m_TimeToSleep, 1e-4f, 1e6f));
        // The size is tested before the lookups, which then go through all 1024 pairs of layers 0
        // to 31.
        Require(s->m_LayerCollisionMatrix.size() >= 32);
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b)
                s->GetIgnoreLayerCollision(a, b);
    }
    else if (Rigidbody2D* r = dynamic_instanceid_cast<Rigidbody2D>(&object))
    {
        Require(In(r->m_Mass, 1e-4f, 1e6f) && In(r->m_AngularDrag, 0.0f, 1e6f));
        Require(r->m_Interpolate <= 2 && r->m_SleepingMode <= 2 && r->m_CollisionDetection <= 1);
    }
    else if (PhysicsMaterial2D* m = dynamic_instanceid_cast<PhysicsMaterial2D>(&object))
        Require(In(m->GetFriction(), 0.0f, 1e5f) && In(m->GetBounciness(), 0.0f, 1e5f));
    else if (AreaEffector2D* e = dynamic_instanceid_cast<AreaEffector2D>(&object))
        Require(In(e->m_ForceAngle, -359.9999f, 359.9999f) && In(e->m_Drag, 0.0f, 1e6f) && e->m_ForceTarget <= 1);
    else if (Collider2D* c = dynamic_instanceid_cast<Collider2D>(&object))
    {
        // The offset has no range, but NaN or infinity would spread into every point of the shape.
        Require(std::isfinite(c->m_Offset.x) && std::isfinite(c->m_Offset.y));
        // The shape classes are tested inside the collider branch, so the offset test covers them
        // all and the shape's own test is added to it.
        if (BoxCollider2D* box = dynamic_instanceid_cast<BoxCollider2D>(c))
            Require(box->m_Size.x >= 1e-4f && box->m_Size.y >= 1e-4f);
        if (CircleCollider2D* circle = dynamic_instanceid_cast<CircleCollider2D>(c))
            Require(In(circle->GetRadius(), 1e-4f, 1e6f));
        if (PolygonCollider2D* polygon = dynamic_instanceid_cast<PolygonCollider2D>(c))
        {
            // The pieces are not looked at: running the decomposition on whatever points were read
            // is the test. The identity matrix leaves the points as they are.
            std::vector<std::vector<Vector2f>> pieces;
            polygon->DecomposeToConvexShapes(Matrix4x4f(Matrix4x4f::IdentityTag{}), pieces);
        }
    }
}

// Must accept the classes that the checking function has a branch for; one added only there would
// not get through this filter.
bool IsPhysics2DClass(ClassID id)
{
    return id == kClassPhysics2DSettings || id == kClassRigidbody2D || id == kClassPhysicsMaterial2D ||
           id == kClassAreaEffector2D || IsCollider2DClassID(id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsPhysics2DClass, &CheckRepaired);
    return 0;
}
