// The body's face and squash, seen through the blend-shape weights of face
// meshes with two shapes and through the transforms over frames: the squash
// sits at the (mean) contact point and ends with the contact, the stretch
// follows the pull and relaxes by a tenth a frame, an expression runs its
// curve once, blinks repeat at random intervals, the mouth opens with the
// pull, the face keeps its size on a scaled body, and face parts move
// against the pull by their angle to it.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/Transform.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/play/BodyFace.h"
#include "managed/game/play/ThrownBody.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace bodytest;
using namespace Game;

constexpr float kTolerance = 1e-4f;

void ExpectNear(VE::Vector3 actual, VE::Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// The body: root (rigid body without gravity, circle, ThrownBody,
// BodyLives, ImpactSquash) > pivot > visual > two faces, each with its own
// skinned renderer.
class FaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = world.NewGameObject("Body");
        rigidbody = world.NewBall(root, 0.0f, 0.0f, 0.5f);
        rigidbody->set_gravityScale(0.0f);
        thrown = world.Add<ThrownBody>(root);
        world.Add<BodyLives>(root);
        squash = world.Add<ImpactSquash>(root);
        pivot = world.NewGameObject("Pivot", root);
        visual = world.NewGameObject("Visual", pivot);
        squash->pivot = pivot->get_transform();
        squash->visual = visual->get_transform();
        squash->thrownBody = thrown;
    }
    VE::SkinnedMeshRenderer* NewFace(const char* name)
    {
        VE::GameObject* go = world.NewGameObject(name, visual);
        auto* face = world.Add<VE::SkinnedMeshRenderer>(go);
        NativeOf<SkinnedMeshRenderer>(face).SetMesh(gameworld::NewTwoShapeMesh());
        return face;
    }
    static float Weight(VE::SkinnedMeshRenderer* face, int shape)
    {
        return NativeOf<SkinnedMeshRenderer>(face).GetBlendShapeWeight(uint32_t(shape));
    }
    void Aim(float x, float y)
    {
        thrown->aiming = true;
        thrown->pull = VE::Vector3{x, y, 0.0f};
    }

    BodyWorld world;
    VE::GameObject* root = nullptr;
    VE::Rigidbody2D* rigidbody = nullptr;
    ThrownBody* thrown = nullptr;
    ImpactSquash* squash = nullptr;
    VE::GameObject* pivot = nullptr;
    VE::GameObject* visual = nullptr;
};

VE::Collision2D* CollisionAt(std::initializer_list<VE::ContactPoint2D> points)
{
    auto* c = static_cast<VE::Collision2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Collision2D>()));
    c->m_Contacts =
        static_cast<ambrel::ArrayOf<VE::ContactPoint2D>*>(ambrel::NewArray(ambrel::ClassOf<VE::ContactPoint2D>(), points.size()));
    size_t i = 0;
    for (const VE::ContactPoint2D& p : points)
        (*c->m_Contacts)[i++] = p;
    return c;
}

TEST_F(FaceTest, TheSquashSitsAtTheMeanContactAlongTheMeanNormal)
{
    world.Frame();
    struct Case
    {
        const char* name;
        VE::Collision2D* collision;
        VE::Vector3 point;
        VE::Vector3 normal;
    } cases[] = {
        {"one contact below", CollisionAt({{{0.0f, -0.5f}, {0.0f, 1.0f}, nullptr, nullptr}}), {0.0f, -0.5f, 0.0f},
         {0.0f, 1.0f, 0.0f}},
        {"two contacts on the left",
         CollisionAt({{{-0.5f, 0.2f}, {1.0f, 0.0f}, nullptr, nullptr}, {{-0.5f, -0.4f}, {0.0f, 1.0f}, nullptr, nullptr}}),
         {-0.5f, -0.1f, 0.0f},
         {0.70710677f, 0.70710677f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        squash->OnCollisionEnter2D(c.collision);
        VE::Transform* p = pivot->get_transform();
        ExpectNear(p->get_position(), c.point, "the pivot at the contact");
        ExpectNear(p->get_up(), c.normal, "turned from the body's up to the normal");
        ExpectNear(p->get_localScale(), VE::Vector3{1.3f, 0.8f, 0.0f}, "widened and flattened");
        // The visual kept its place relative to the body before the scale:
        // its local offset is the way from the contact to the body's centre.
        const VE::Vector3 back = VE::Vector3::get_zero() - c.point;
        const VE::Vector3 local = visual->get_transform()->get_localPosition();
        ExpectNear(p->get_rotation() * local, back, "the visual's offset");
        squash->ResetPivot();
    }
}

TEST_F(FaceTest, AContactSquashesTheVisualUntilItEnds)
{
    world.NewWall("Floor", 0.0f, -1.0f, 10.0f, 1.0f); // top at -0.5
    world.SetPosition(root, 0.0f, 0.2f);
    world.Frame();
    thrown->Throw(VE::Vector3{0.0f, -0.2f, 0.0f});
    for (int frame = 0; frame < 30 && pivot->get_transform()->get_localScale().z != 0.0f; ++frame)
        world.Frame();
    VE::Transform* p = pivot->get_transform();
    ExpectNear(p->get_localScale(), VE::Vector3{1.3f, 0.8f, 0.0f}, "squashed on landing");
    EXPECT_NEAR(p->get_position().y, -0.5f, 0.02f) << "at the floor";
    const VE::Quaternion turned = p->get_localRotation();

    // Off the floor again: the contact ends.
    rigidbody->set_velocity(VE::Vector2{0.0f, 3.0f});
    world.Frames(10);
    ExpectNear(p->get_localScale(), VE::Vector3::get_one(), "restored");
    ExpectNear(p->get_localPosition(), VE::Vector3::get_zero(), "the pivot back at the root");
    ExpectNear(visual->get_transform()->get_localPosition(), VE::Vector3::get_zero(), "the visual back in place");
    const VE::Quaternion now = p->get_localRotation();
    EXPECT_EQ(now.x, turned.x);
    EXPECT_EQ(now.w, turned.w) << "the pivot keeps its last turn";
}

TEST_F(FaceTest, TheStretchFollowsThePullAndRelaxesByATenthEachFrame)
{
    VE::SkinnedMeshRenderer* faceRenderer = NewFace("Face");
    auto* stretch = world.Add<FaceStretch>(faceRenderer->get_gameObject());
    stretch->stretchCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    stretch->expressionCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    world.Frame();
    EXPECT_EQ(stretch->face, faceRenderer) << "the renderer beside it";
    EXPECT_EQ(stretch->thrownBody, thrown) << "found among the parents";

    Aim(3.0f, 0.0f); // full pull to the right: the face looks left, at the finger
    world.Frame();
    EXPECT_FLOAT_EQ(stretch->stretch, 1.0f);
    EXPECT_NEAR(Weight(faceRenderer, 0), 10.0f, kTolerance);
    ExpectNear(faceRenderer->get_transform()->get_up(), VE::Vector3{-1.0f, 0.0f, 0.0f}, "the top toward the finger");

    thrown->aiming = false;
    float expected = 1.0f;
    for (int frame = 0; frame < 5; ++frame)
    {
        world.Frame();
        expected *= 0.9f;
        EXPECT_NEAR(stretch->stretch, expected, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(Weight(faceRenderer, 0), expected * 10.0f, 1e-4f);
    }
}

TEST_F(FaceTest, AnExpressionRunsItsCurveOnceAndLetsGoOfItsTween)
{
    VE::SkinnedMeshRenderer* faceRenderer = NewFace("Face");
    auto* stretch = world.Add<FaceStretch>(faceRenderer->get_gameObject());
    stretch->stretchCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    stretch->expressionCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    world.Frame();

    // As a used-up target signals the body: by name, to it and its children.
    root->BroadcastMessage(ambrel::NewString("PlayExpression"));
    std::vector<float> weights;
    for (int frame = 0; frame < 60; ++frame)
    {
        world.Frame();
        weights.push_back(Weight(faceRenderer, 1));
    }
    EXPECT_NEAR(weights[24], 50.0f, 3.0f) << "halfway through its second";
    for (size_t i = 1; i < 45; ++i)
        EXPECT_GE(weights[i], weights[i - 1]) << "rising along the curve, frame " << i;
    EXPECT_EQ(weights.back(), 0.0f) << "back to zero once complete";
    EXPECT_EQ(Tween::TweenEngine::runningTweens->size, 0) << "the timer is released";
}

TEST_F(FaceTest, BlinksRepeatAtRandomIntervalsAndTheMouthOpensWithThePull)
{
    VE::SkinnedMeshRenderer* faceRenderer = NewFace("Blink");
    auto* blink = world.Add<BlinkFace>(faceRenderer->get_gameObject());
    blink->blinkCurve = VE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f); // eyes shut throughout
    world.Frame();
    EXPECT_EQ(blink->face, faceRenderer);

    // Twenty seconds: the starts and ends of each blink.
    std::vector<float> starts, lengths;
    bool closed = false;
    float closedAt = 0.0f;
    for (int frame = 0; frame < 1000; ++frame)
    {
        world.Frame();
        const float t = float(frame + 1) * float(kFrame);
        const bool now = Weight(faceRenderer, 0) > 0.0f;
        if (now && !closed)
        {
            starts.push_back(t);
            closedAt = t;
        }
        if (!now && closed)
            lengths.push_back(t - closedAt);
        closed = now;
    }
    ASSERT_GE(starts.size(), 5u);
    EXPECT_GE(starts[0], 1.5f - 0.05f);
    EXPECT_LE(starts[0], 3.0f + 0.05f);
    for (size_t i = 1; i < starts.size(); ++i)
    {
        const float gap = starts[i] - starts[i - 1];
        EXPECT_GE(gap, 2.0f - 0.05f) << "blink " << i;
        EXPECT_LE(gap, 3.5f + 0.05f) << "blink " << i;
    }
    for (float length : lengths)
        EXPECT_NEAR(length, 0.5f, 0.05f);

    EXPECT_EQ(Weight(faceRenderer, 1), 0.0f) << "mouth shut while nobody aims";
    Aim(0.0f, -1.5f);
    world.Frame();
    EXPECT_NEAR(Weight(faceRenderer, 1), 50.0f, kTolerance) << "open by the pull's share";
    thrown->aiming = false;
    world.Frame();
    EXPECT_EQ(Weight(faceRenderer, 1), 0.0f);
}

TEST_F(FaceTest, TheBlinkingFaceKeepsItsSizeOnAScaledBody)
{
    VE::SkinnedMeshRenderer* faceRenderer = NewFace("Blink");
    auto* blink = world.Add<BlinkFace>(faceRenderer->get_gameObject());
    blink->blinkCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    root->get_transform()->set_localScale(VE::Vector3{2.0f, 2.0f, 2.0f});
    world.Frame();
    ExpectNear(faceRenderer->get_transform()->get_localScale(), VE::Vector3{0.5f, 0.5f, 0.5f}, "half");
    ExpectNear(faceRenderer->get_transform()->get_lossyScale(), VE::Vector3::get_one(), "its world size unchanged");
}

// The face follows the scale of the body it is given now, not of the one it
// had before.
TEST_F(FaceTest, TheBlinkingFaceFollowsTheScaleOfANewBody)
{
    VE::SkinnedMeshRenderer* faceRenderer = NewFace("Blink");
    auto* blink = world.Add<BlinkFace>(faceRenderer->get_gameObject());
    blink->blinkCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    root->get_transform()->set_localScale(VE::Vector3{2.0f, 2.0f, 2.0f});
    world.Frame();
    ExpectNear(faceRenderer->get_transform()->get_localScale(), VE::Vector3{0.5f, 0.5f, 0.5f}, "the first body's");

    VE::GameObject* other = world.NewGameObject("Other body");
    world.NewBall(other, 5.0f, 0.0f, 0.5f)->set_gravityScale(0.0f);
    auto* otherBody = world.Add<ThrownBody>(other);
    other->get_transform()->set_localScale(VE::Vector3{4.0f, 4.0f, 4.0f});
    blink->thrownBody = otherBody;
    world.Frame();
    ExpectNear(faceRenderer->get_transform()->get_localScale(), VE::Vector3{0.25f, 0.25f, 0.25f}, "the new body's");
    root->get_transform()->set_localScale(VE::Vector3::get_one());
    other->get_transform()->set_localScale(VE::Vector3{8.0f, 8.0f, 8.0f});
    world.Frame();
    ExpectNear(faceRenderer->get_transform()->get_localScale(), VE::Vector3{0.125f, 0.125f, 0.125f}, "and its change");
}

TEST_F(FaceTest, FacePartsMoveAgainstThePullByTheirAngleToIt)
{
    VE::GameObject* eyes = world.NewGameObject("Eyes", visual);
    VE::GameObject* along = world.NewGameObject("Along", eyes);   // right axis +x
    VE::GameObject* across = world.NewGameObject("Across", eyes); // right axis +y
    NativeOf<Velto::GameObject>(along).GetTransform().SetLocalPosition(Vector3f(0.2f, 0.1f, 0.0f));
    NativeOf<Velto::GameObject>(across).GetTransform().SetLocalPosition(Vector3f(-0.2f, 0.1f, 0.0f));
    across->get_transform()->set_localRotation(VE::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    eyes->get_transform()->set_localScale(VE::Vector3{2.0f, 2.0f, 2.0f});
    auto* look = world.Add<LookOffsets>(world.NewGameObject("Look", visual));
    look->thrownBody = thrown;
    look->falloffCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    look->parts = static_cast<ambrel::ArrayOf<VE::Transform*>*>(
        ambrel::NewArray(VE::ManagedClassOf<VE::Transform>(), 2));
    (*look->parts)[0] = along->get_transform();
    (*look->parts)[1] = across->get_transform();
    world.Frame();

    struct Case
    {
        const char* name;
        VE::Vector3 pull;
        VE::Vector3 along, across; // local positions
    } cases[] = {
        // Along the part's right axis: the full offset 0.2 x pull, halved by the parent's scale 2.
        {"pull along +x", {2.0f, 0.0f, 0.0f}, {0.2f - 0.2f, 0.1f, 0.0f}, {-0.2f, 0.1f, 0.0f}},
        // 40 degrees off: half the curve's value.
        {"pull 40 degrees up", {std::cos(0.6981317f), std::sin(0.6981317f), 0.0f},
         {0.2f - 0.05f * std::cos(0.6981317f), 0.1f - 0.05f * std::sin(0.6981317f), 0.0f},
         // The other part, 50 degrees off: 0.375 of it.
         {-0.2f - 0.0375f * std::cos(0.6981317f), 0.1f - 0.0375f * std::sin(0.6981317f), 0.0f}},
        // Facing away from both parts by 80 degrees or more: nothing moves.
        {"pull along -x", {-1.0f, 0.0f, 0.0f}, {0.2f, 0.1f, 0.0f}, {-0.2f, 0.1f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        thrown->aiming = true;
        thrown->pull = c.pull;
        world.Frame();
        ExpectNear(along->get_transform()->get_localPosition(), c.along, "along");
        ExpectNear(across->get_transform()->get_localPosition(), c.across, "across");
        if (&c == &cases[0])
        {
            EXPECT_EQ(ambrel::StringToUTF8(across->get_name()), "Across") << "a part that stays keeps its name";
            EXPECT_NE(ambrel::StringToUTF8(along->get_name()), "Along") << "a moved part shows its weight";
        }
    }

    thrown->aiming = false;
    world.Frame();
    ExpectNear(along->get_transform()->get_localPosition(), VE::Vector3{0.2f, 0.1f, 0.0f}, "back when not aiming");

    // Put back, the parts are left alone until the next aim: a part moved
    // meanwhile stays, and the next aim puts it back at its base.
    NativeOf<Velto::GameObject>(along).GetTransform().SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    world.Frame();
    ExpectNear(along->get_transform()->get_localPosition(), VE::Vector3{0.5f, 0.5f, 0.0f}, "left alone at rest");
    thrown->aiming = true;
    thrown->pull = VE::Vector3{-1.0f, 0.0f, 0.0f};
    world.Frame();
    ExpectNear(along->get_transform()->get_localPosition(), VE::Vector3{0.2f, 0.1f, 0.0f}, "the next aim");
}
} // namespace
