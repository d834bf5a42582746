// A body's pose read back from its actor, and written back to its transform
// after a step: the rotation comes back whole, whichever axis it turns about.
#include "tests/physics/physics3d/Physics3DTestSupport.h"

#include <cmath>

using namespace physics3d_test;

namespace
{
TEST_F(Physics3DTest, ABodysRotationIsReadBackFromItsActorOnEveryAxis)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_NE(body.GetActor(), nullptr);
    const float s = std::sqrt(0.5f);
    const Quaternionf turns[] = {{s, 0, 0, s}, {0, s, 0, s}, {0, 0, s, s}, {0.5f, 0.5f, -0.5f, 0.5f}};
    for (const Quaternionf& q : turns)
    {
        body.SetRotation(q);
        const Quaternionf back = body.GetRotation();
        EXPECT_NEAR(back.x, q.x, 1e-5f);
        EXPECT_NEAR(back.y, q.y, 1e-5f);
        EXPECT_NEAR(back.z, q.z, 1e-5f);
        EXPECT_NEAR(back.w, q.w, 1e-5f);
    }
}

// After a step the transform takes the actor's pose, every component of the
// rotation in its place.
TEST_F(Physics3DTest, AStepWritesTheActorsWholeRotationToTheTransform)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_NE(body.GetActor(), nullptr);
    body.SetUseGravity(false);
    const Quaternionf turn = Normalize(Quaternionf(0.1f, 0.3f, 0.5f, 0.8f));
    body.GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(1, 2, 3), physx::PxQuat(turn.x, turn.y, turn.z, turn.w)));
    Step();
    const physx::PxTransform pose = body.GetActor()->getGlobalPose();
    const Quaternionf q = go.GetTransform().GetRotation();
    EXPECT_NEAR(q.x, pose.q.x, 1e-5f);
    EXPECT_NEAR(q.y, pose.q.y, 1e-5f);
    EXPECT_NEAR(q.z, pose.q.z, 1e-5f);
    EXPECT_NEAR(q.w, pose.q.w, 1e-5f);
    EXPECT_NEAR(pose.q.x, turn.x, 1e-5f) << "a body at rest keeps its turn";
    const Vector3f p = go.GetTransform().GetPosition();
    EXPECT_LT(Magnitude(p - Vector3f(1, 2, 3)), 1e-5f);
}
} // namespace
