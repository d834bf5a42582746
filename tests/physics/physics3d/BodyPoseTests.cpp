// A body's pose read back from its actor: the rotation comes back whole,
// whichever axis it turns about.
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
} // namespace
