// Spline colliders and force areas in a playing world: the polygon is built
// once from the control points in the collider's own space, the edge follows
// its spline every frame, the force area's effector settings and fill tint,
// its push on a body in the physics steps, the edge between two points and
// the link quad.
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/SoundPlayer.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace kittest;
using namespace Game;
using Curvy::ControlPoint;
using Curvy::Spline;
using VE::Vector2;
using VE::Vector3;

// The managed wrapper keeps its native object in m_CachedPtr, which is read as ::Object and then
// cast down to Native. Nothing checks the type at run time, so the caller must name the native
// class that belongs to the component and pass one that still has its native object.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

// Reads the first path from the native shape, in the collider's own space. A shape without paths
// gives an empty vector, and the count is tested first so that path 0 is not asked for when there
// is none.
std::vector<Vector2> PolygonPoints(VE::PolygonCollider2D* polygon)
{
    std::vector<Vector2> points;
    const Polygon2D& shape = NativeOf<::PolygonCollider2D>(polygon).m_Points;
    if (shape.GetPathCount() > 0)
        for (const Vector2f& p : shape.GetPath(0))
            points.push_back({p.x, p.y});
    return points;
}

std::vector<Vector2> EdgePoints(VE::EdgeCollider2D* edge)
{
    std::vector<Vector2> points;
    for (const Vector2f& p : NativeOf<::EdgeCollider2D>(edge).m_Points)
        points.push_back({p.x, p.y});
    return points;
}

// The size check is an ASSERT because the loop indexes both vectors by the length of the first. It
// leaves only this helper, so a test goes on after a mismatch. The index streamed after each check
// tells which point is off.
void ExpectPoints(const std::vector<Vector2>& actual, const std::vector<Vector2>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << i;
    }
}

// The shader declares one float and one colour property for the force area's tint. Their defaults,
// 0 and white, differ from the angle 0.75 and the green and blue values expected later, so a tint
// that was not written shows up as a failure.
VE::Material* NewFillMaterial()
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(ambrel::NewString(
        "Shader \"Tests/Area\" {\nProperties { _Angle (\"a\", Float) = 0 _TintColor (\"t\", Color) = (1,1,1,1) }\n"
        "SubShader {\nPass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    return m;
}

// The spline and the piece stay null until MakePiece runs, so a test calls it before it hands the
// spline to a collider. Both sit on the same object, below a holder.
class SplineColliderTest : public ::testing::Test
{
protected:
    World world;
    Spline* spline = nullptr;
    LevelPiece* piece = nullptr;

    // A straight piece through the given world points (not started yet).
    void MakePiece(std::vector<Vector3> points, bool hasFill = false)
    {
        VE::GameObject* holder = world.NewGameObject("Holder");
        VE::GameObject* go = world.NewGameObject("Piece", holder);
        spline = world.Add<Spline>(go);
        spline->set_Closed(true);
        piece = world.Add<LevelPiece>(go);
        piece->hasFill = hasFill;
        piece->fillMaterial = NewFillMaterial();
        ControlPoint* last = nullptr;
        // Add takes the point to insert after, and null for the first, so passing on the last
        // point keeps the order of the list. The position is set in world space after the point
        // exists, which is why the tests can give plain world coordinates.
        for (Vector3 p : points)
        {
            last = spline->Add(last);
            last->get_transform()->set_position(p);
        }
    }

    // The component on a new object, its references set before it wakes.
    template <typename T, typename Setup> T* AddAwake(const char* name, Vector3 position, float angle, Setup setup)
    {
        VE::GameObject* go = world.NewGameObject(name);
        go->get_transform()->set_position(position);
        go->get_transform()->set_rotation(VE::Quaternion::Euler(0, 0, angle));
        // The object is switched off before the component is added, so that the component does not
        // wake with empty references. The setup fills them in, and switching the object on again
        // then wakes it with the spline, angle or strength already there.
        go->SetActive(false);
        T* component = world.Add<T>(go);
        setup(component);
        go->SetActive(true);
        return component;
    }
};

TEST_F(SplineColliderTest, ThePolygonIsBuiltOnceFromTheControlPointsInTheCollidersOwnFrame)
{
    MakePiece({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    auto* collider = AddAwake<SplinePolygonCollider>("Wall", {1, 0, 0}, 90, [&](SplinePolygonCollider* c) {
        c->spline = spline;
        c->isTrigger = true;
    });
    ASSERT_NE(collider->polygon, nullptr);
    // The test sets only the spline, so the piece must have been found by the collider itself
    // while waking. The polygon component exists by then too, although it gets its points later.
    EXPECT_EQ(collider->piece, piece);
    EXPECT_FALSE(collider->built) << "the spline is not set up before its first frame";

    world.Frame();
    world.Frame();
    // Traced for each point: (0, 0) is (-1, 0) from the collider and turns to (0, 1); (2, 0) is
    // (1, 0) and turns to (0, -1); (2, 3) is (1, 3) and turns to (3, -1).
    ASSERT_TRUE(collider->built);
    // Relative to (1, 0), turned back by -90 degrees: (x, y) -> (y, -x).
    ExpectPoints(PolygonPoints(collider->polygon), {{0, 1}, {0, -1}, {3, -1}});

    // Moving a control point after the build must leave the polygon alone, because the built flag
    // stops a second pass. The edge collider behaves differently and takes the new position in its
    // next frame.
    spline->GetControlPoint(2)->get_transform()->set_position({5, 5, 0});
    world.Frame();
    ExpectPoints(PolygonPoints(collider->polygon), {{0, 1}, {0, -1}, {3, -1}});
}

TEST_F(SplineColliderTest, ASplineOfOnePointLeavesThePolygonEmptyForGood)
{
    MakePiece({{3, 3, 0}});
    auto* area = AddAwake<SplineForceArea>("Area", {0, 0, 0}, 0, [&](SplineForceArea* a) { a->spline = spline; });
    auto* wall = AddAwake<SplinePolygonCollider>("Wall", {0, 0, 0}, 0, [&](SplinePolygonCollider* c) {
        c->spline = spline;
    });
    EXPECT_EQ(NativeOf<::PolygonCollider2D>(wall->polygon).m_Points.GetPathCount(), 0) << "empty until built";
    EXPECT_EQ(NativeOf<::PolygonCollider2D>(area->polygon).m_Points.GetPathCount(), 0);
    piece->BuildFill();
    world.Frames(2);
    // The flag records that the build was tried, not that it gave a shape. One point makes no
    // polygon, yet built becomes true, and so the point added below is never taken up.
    EXPECT_TRUE(wall->built);
    EXPECT_EQ(NativeOf<::PolygonCollider2D>(wall->polygon).m_Points.GetPathCount(), 0) << "not the default square";
    EXPECT_EQ(NativeOf<::PolygonCollider2D>(area->polygon).m_Points.GetPathCount(), 0);
    spline->Add(spline->GetControlPoint(0))->get_transform()->set_position({5, 3, 0});
    world.Frame();
    EXPECT_EQ(NativeOf<::PolygonCollider2D>(wall->polygon).m_Points.GetPathCount(), 0) << "not retried";
}

TEST_F(SplineColliderTest, TheEdgeFollowsTheSplinesApproximationInTheNextFrame)
{
    MakePiece({{0, 0, 0}, {2, 0, 0}});
    // MakePiece closes the spline. Left closed, the curve would run back from the last point to
    // the first, and the edge would have more than the two points expected here.
    spline->set_Closed(false);
    auto* edge = AddAwake<SplineEdgeCollider>("Edge", {0, 1, 0}, 0, [&](SplineEdgeCollider* c) { c->spline = spline; });
    world.Frame();
    ASSERT_TRUE(edge->built);
    // The collider sits at (0, 1), so its own space is one unit up: (2, 0) becomes (2, -1), and
    // after the move (4, 4) becomes (4, 3). The built flag is already set by then and does not
    // stop the edge from following.
    ExpectPoints(EdgePoints(edge->edge), {{0, -1}, {2, -1}});
    spline->GetControlPoint(1)->get_transform()->set_position({4, 4, 0});
    world.Frame();
    ExpectPoints(EdgePoints(edge->edge), {{0, -1}, {4, 3}});
}

TEST_F(SplineColliderTest, TheForceAngleCountsClockwiseFromUpAndTheTintFromTheSameAngle)
{
    struct Case
    {
        float forceAngle, effector, tint;
    } cases[] = {
        {0, 90, 1}, {90, 360, 0.75f}, {180, 270, 0.5f}, {450, 0, 0.75f}, {540, 270, 0.5f}, {-90, 180, 1.25f},
    };
    // The effector angle is 90 minus the force angle, give or take whole turns: 180 gives -90,
    // which is 270. Both 360 and 0 appear for the same direction, from 90 and 450. The tint is 1
    // minus the part of a turn, so 450 counts as 90 and gives 0.75, while -90 keeps its sign and
    // gives 1.25.
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(SplineForceArea::EffectorAngle(c.forceAngle), c.effector) << c.forceAngle;
        EXPECT_FLOAT_EQ(SplineForceArea::TintAngle(c.forceAngle), c.tint) << c.forceAngle;
    }
}

TEST_F(SplineColliderTest, TheForceAreaSetsUpItsEffectorAndTintsThePiecesFillOnceBuilt)
{
    MakePiece({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
    auto* area = AddAwake<SplineForceArea>("Area", {0, 0, 0}, 0, [&](SplineForceArea* a) {
        a->spline = spline;
        a->forceAngle = 90;
        a->forceStrength = 7;
        a->areaColor = VE::Color{1, 0.5f, 0.25f, 1};
    });
    auto* effector = area->GetComponent<VE::AreaEffector2D>();
    ASSERT_NE(effector, nullptr);
    ::AreaEffector2D& native = NativeOf<::AreaEffector2D>(effector);
    // With the global angle off, the push direction is measured from the area's own rotation, so
    // turning the object turns the push with it.
    EXPECT_FALSE(native.m_UseGlobalAngle);
    EXPECT_FLOAT_EQ(native.m_ForceAngle, 360);
    EXPECT_FLOAT_EQ(native.m_ForceMagnitude, 7);
    // The strength is written to two native fields, the magnitude and the variation. A change to
    // how the strength is applied has to keep both in step, here at 7.
    EXPECT_FLOAT_EQ(native.m_ForceVariation, 7);

    piece->BuildFill(); // makes the fill object the tint goes to
    world.Frame();
    world.Frame();
    ASSERT_TRUE(area->built);
    ExpectPoints(PolygonPoints(area->polygon), {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    VE::Material* material = piece->fillObject->GetComponent<VE::Renderer>()->get_material();
    // The forced angle of 90 is a quarter turn, so the fill's angle is 1 - 90 / 360 = 0.75. It is
    // read from the material on the fill object's renderer, which exists because BuildFill ran
    // before the frames.
    EXPECT_FLOAT_EQ(NativeOf<::Material>(material).GetFloat(
                        VE::Shader::PropertyToID(ambrel::NewString(SplineForceArea::kAngleProperty))),
                    0.75f);
    // Green and blue are compared because they differ from the shader's white default. Red and
    // alpha are 1 in the area colour as well as in the default, so they could not show whether the
    // tint was written.
    const VE::Color tint = material->GetColor(ambrel::NewString(SplineForceArea::kColorProperty));
    EXPECT_FLOAT_EQ(tint.g, 0.5f);
    EXPECT_FLOAT_EQ(tint.b, 0.25f);
}

// As the editor places it: a drawn piece without points, so without a fill yet.
TEST_F(SplineColliderTest, AForceAreaOverAPieceWithoutPointsBuildsQuietly)
{
    // The recorder is made before the piece and the area, so an exception logged while they are
    // set up or woken is counted as well as one from the frames.
    gameworld::LogRecorder log;
    MakePiece({}, true);
    auto* area = AddAwake<SplineForceArea>("Area", {0, 0, 0}, 0, [&](SplineForceArea* a) { a->spline = spline; });
    world.Frames(3);
    EXPECT_TRUE(area->built);
    EXPECT_EQ(log.Count("Exception"), 0u) << "no fill to tint is no fault";
}

TEST_F(SplineColliderTest, LoadPropertiesReadsTheSixNumbersOfALevelFileObject)
{
    VE::GameObject* go = world.NewGameObject("Area");
    // The object stays inactive for the whole test, so the numbers are loaded into an area that
    // has not woken. LoadProperties has to manage without anything that waking sets up.
    go->SetActive(false);
    auto* area = world.Add<SplineForceArea>(go);
    EXPECT_EQ(area->areaColor, (VE::Color{0, 0, 1, 1})) << "blue by default";
    ambrel::Dictionary* data = PieceData::NewMap();
    const double angle = 45.25, strength = 0.1;
    // Box is handed a bare address together with a class, so the C++ type must match the class
    // named: double for Double and int64_t for Int64. The mix checks that a whole number such as 1
    // is read as well as a fraction, whichever boxed type carries it.
    const int64_t red = 1;
    PieceData::Set(data, SplineForceArea::kAngleKey, ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Double"), &angle));
    PieceData::Set(data, SplineForceArea::kStrengthKey, ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Double"), &strength));
    PieceData::Set(data, SplineForceArea::kRedKey, ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int64"), &red));
    PieceData::SetFloat(data, SplineForceArea::kGreenKey, 0.5f);
    PieceData::SetFloat(data, SplineForceArea::kBlueKey, 0.25f);
    PieceData::SetFloat(data, SplineForceArea::kAlphaKey, 0.75f);
    area->LoadProperties(data);
    EXPECT_FLOAT_EQ(area->forceAngle, 45.25f);
    EXPECT_FLOAT_EQ(area->forceStrength, 0.1f);
    EXPECT_EQ(area->areaColor, (VE::Color{1, 0.5f, 0.25f, 0.75f}));
}

TEST_F(SplineColliderTest, AnAreaLoadedAfterItWokePushesTheLoadedWay)
{
    // The play loader copies the prefab (which wakes the copy) and loads the
    // level file's numbers after: the effector must take them, not keep the
    // prefab's push.
    MakePiece({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    // The area wakes here with angle 0 and strength 1, so its effector already holds an upward
    // push of 1 before the data arrives. Values of 180 and 6 further down can therefore only come
    // from LoadProperties.
    auto* area = AddAwake<SplineForceArea>("Area", {0, 0, 0}, 0, [&](SplineForceArea* a) {
        a->spline = spline;
        a->forceAngle = 0;
        a->forceStrength = 1;
    });
    ambrel::Dictionary* data = PieceData::NewMap();
    for (const auto& [key, value] : std::vector<std::pair<const char*, float>>{{SplineForceArea::kAngleKey, 180.0f},
                                                                               {SplineForceArea::kStrengthKey, 6.0f},
                                                                               {SplineForceArea::kRedKey, 1.0f},
                                                                               {SplineForceArea::kGreenKey, 1.0f},
                                                                               {SplineForceArea::kBlueKey, 1.0f},
                                                                               {SplineForceArea::kAlphaKey, 1.0f}})
        PieceData::SetFloat(data, key, value);
    area->LoadProperties(data);
    ::AreaEffector2D& native = NativeOf<::AreaEffector2D>(area->GetComponent<VE::AreaEffector2D>());
    // The expected angle comes from the same function the area uses, and the table test above pins
    // it to 270 for 180. This check is about the value reaching the effector, not about the
    // conversion.
    EXPECT_FLOAT_EQ(native.m_ForceAngle, SplineForceArea::EffectorAngle(180.0f)) << "down, as loaded";
    EXPECT_FLOAT_EQ(native.m_ForceMagnitude, 6.0f);
    EXPECT_FLOAT_EQ(native.m_ForceVariation, 6.0f);
}

TEST_F(SplineColliderTest, TheForceAreaPushesABodyInsideItInThePhysicsStepsAndNotOneOutside)
{
    MakePiece({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    AddAwake<SplineForceArea>("Area", {0, 0, 0}, 0, [&](SplineForceArea* a) {
        a->spline = spline;
        a->forceAngle = 90; // to the right
        a->forceStrength = 20;
    });
    // Gravity is switched off for both bodies, so any speed they have at the end comes from the
    // area. Each gets a circle, since the effector acts on what overlaps the area's polygon.
    const auto newBody = [&](const char* name, Vector3 at) {
        VE::GameObject* go = world.NewGameObject(name);
        go->get_transform()->set_position(at);
        auto* body = world.Add<VE::Rigidbody2D>(go);
        body->set_gravityScale(0);
        world.Add<VE::CircleCollider2D>(go)->set_radius(0.25f);
        return body;
    };
    // At x = -1 with radius 0.25 the body lies well within the square from -2 to 2 and has room to
    // move right while still inside. The other one, at x = 10, stays clear of it throughout.
    VE::Rigidbody2D* inside = newBody("Inside", {-1, 0, 0});
    VE::Rigidbody2D* outside = newBody("Outside", {10, 0, 0});
    LogRecorder log;
    world.Frames(15);
    // The entering body asks for the area sound, which needs a listener.
    EXPECT_EQ(log.Count(SoundPlayer::kNoListenerText), 1u);

    const Vector2 pushed = inside->get_velocity();
    // The speed only gets a lower bound, as its exact value depends on the mass and the number of
    // physics steps. The body outside must be exactly 0, because nothing acts on it at all.
    EXPECT_GT(pushed.x, 0.5f) << "pushed right";
    EXPECT_NEAR(pushed.y, 0.0f, 1e-3f);
    const Vector2 still = outside->get_velocity();
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
}

TEST_F(SplineColliderTest, TheEdgeBetweenPointsAndTheLinkQuadFollowTheirTwoPoints)
{
    VE::GameObject* linkObject = world.NewGameObject("Link");
    linkObject->SetActive(false);
    VE::GameObject* a = world.NewGameObject("A", linkObject);
    VE::GameObject* b = world.NewGameObject("B", linkObject);
    a->get_transform()->set_localPosition({0, 0, 0});
    b->get_transform()->set_localPosition({2, 0, 0});
    // The sprite hangs below point A and is given no colour here. The check for red further down
    // shows that the link quad passes colorA on to it, with 255 turned into 1.
    auto* spriteA = world.Add<VE::SpriteRenderer>(world.NewGameObject("Dot", a));
    auto* link = world.Add<EdgeBetweenPoints>(linkObject);
    link->pointA = a->get_transform();
    link->pointB = b->get_transform();
    auto* quad = world.Add<LinkQuad>(linkObject);
    EXPECT_FLOAT_EQ(quad->width, 0.2f);
    quad->link = link;
    quad->meshFilter = world.Add<VE::MeshFilter>(linkObject);
    quad->colorA = VE::Color32{255, 0, 0, 255};
    quad->colorB = VE::Color32{0, 0, 255, 255};
    linkObject->SetActive(true);

    world.Frame();
    ExpectPoints(EdgePoints(link->edge), {{0, 0}, {2, 0}});
    VE::Mesh* first = quad->meshFilter->get_sharedMesh();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(first));
    ambrel::ArrayOf<Vector3>* v = first->get_vertices();
    ASSERT_EQ(v->length, 4u);
    // The width of 0.2 is split evenly across the line, so each point gives two corners 0.1 to
    // either side. The order is both corners of A and then both of B, which makes vertex 2 the
    // first one with colorB.
    const Vector3 expected[] = {{0, -0.1f, 0}, {0, 0.1f, 0}, {2, -0.1f, 0}, {2, 0.1f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR((*v)[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR((*v)[i].y, expected[i].y, 1e-5f) << i;
    }
    EXPECT_EQ((*first->get_colors32())[2].b, 255);
    EXPECT_EQ(spriteA->get_color(), (VE::Color{1, 0, 0, 1}));

    b->get_transform()->set_localPosition({0, 3, 0});
    world.Frame();
    ExpectPoints(EdgePoints(link->edge), {{0, 0}, {0, 3}});
    // The managed object can still be asked after its native mesh is gone, and op_Implicit then
    // gives false. The quad must destroy the mesh it replaces, or each move of a point would leave
    // one behind.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(first)) << "one quad holds one mesh at a time";
}
} // namespace
