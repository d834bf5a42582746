// The editor's spline path drawer: a line of the line kit along each spline
// and group, redrawn as the spline changes, and yellow GL handle lines only
// for the spline of the selected piece when it is in bezier mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "managed/kits/curvy/Curvy.h"
#include "managed/kits/vectrosity/VectorLine.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/SplinePathDrawer.h"
#include "tests/managed/kits/KitTestWorld.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/RenderTargetCaps.h"

namespace
{
namespace VE = VeltoEngine;
using Curvy::ControlPoint;
using Curvy::Spline;
using Game::EditorObject;
using Game::EditorSelection;
using Game::LevelPiece;
using Game::SplinePathDrawer;
using kittest::Str;
using Vectrosity::VectorLine;
using VE::Vector3;

// Immediate-mode GL as the device sees it: one entry per Begin ... End.
class GLRecorder : public velto::test::RecordingGfxDevice
{
public:
    // Colours are stored per call and not per vertex, so a strip of four vertices drawn after one
    // colour call has a single entry in colors.
    struct Strip
    {
        GfxPrimitiveType type;
        std::vector<Vector3f> vertices;
        std::vector<Vector4f> colors;
    };
    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings*) override { strips.push_back({type, {}, {}}); }
    // A vertex or colour sent before the first Begin is dropped, because back() on an empty vector
    // is undefined. End has nothing to do, since the next Begin opens a new strip.
    void ImmediateVertex(float x, float y, float z) override
    {
        if (!strips.empty())
            strips.back().vertices.emplace_back(x, y, z);
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        if (!strips.empty())
            strips.back().colors.emplace_back(r, g, b, a);
    }
    void ImmediateEnd() override {}
    std::vector<Strip> strips;
};

void ExpectNear(const Vector3f& got, const Vector3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The graphics device, its caps, the editor selection and the line kit's canvas and manager are
// globals that outlive a test. SetUp and TearDown therefore have to put them in a known state each
// time, or one test would see what another left.
class SplinePaths : public ::testing::Test
{
protected:
    kittest::KitWorld world{{Curvy::kCurvyAssembly, Vectrosity::kVectrosityAssembly, Game::kGameAssembly}};
    velto::test::ScopedLogCapture log;
    GLRecorder device;
    GfxCaps savedCaps;

    void SetUp() override
    {
        // The caps are copied before SetRenderTargetCaps changes them, so that TearDown can put
        // back the values from before the test.
        savedCaps = GetGfxCaps();
        velto::test::SetRenderTargetCaps();
        SetGfxDevice(&device);
        world.MainOrthographicCamera();
        EditorSelection::selected = nullptr;
    }
    void TearDown() override
    {
        EditorSelection::selected = nullptr;
        // Both objects are destroyed only if they are still alive, and the static pointers are
        // cleared after that. The next test's lines then make a canvas of their own instead of
        // reaching for a dead one.
        if (VE::EngineObject::op_Implicit(VectorLine::s_Canvas))
            VE::EngineObject::DestroyImmediate(VectorLine::s_Canvas);
        if (VE::EngineObject::op_Implicit(Vectrosity::LineManager::s_Instance))
            VE::EngineObject::DestroyImmediate(Vectrosity::LineManager::s_Instance->get_gameObject());
        VectorLine::s_Canvas = nullptr;
        Vectrosity::LineManager::s_AutoLines = nullptr;
        // The device is a member of this fixture and is destroyed before the world, which was
        // declared first. The global pointer has to let go of it here, while it still exists.
        SetGfxDevice(nullptr);
        GetGfxCaps() = savedCaps;
    }

    // A piece: an editor object whose child carries the spline and, when
    // asked for, the level piece in bezier or line mode.
    enum class Mode
    {
        NoPiece,
        Line,
        Bezier,
    };
    Spline* NewPiece(const char* name, std::vector<Vector3> positions, Mode mode = Mode::NoPiece)
    {
        VE::GameObject* root = world.NewGameObject(name);
        root->AddComponent<EditorObject>();
        // The spline sits one level below the editor object, the layout EditorObjectOf relies on.
        // The child is made without the world's helper and depends on its parent, so a test that
        // detaches it has to call Track.
        VE::GameObject* child = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(Str("Spline"));
        child->get_transform()->SetParent(root->get_transform());
        auto* spline = child->AddComponent<Spline>();
        spline->set_Interpolation(Curvy::SplineInterpolation::Linear);
        ControlPoint* last = nullptr;
        for (Vector3 p : positions)
        {
            last = spline->Add(last);
            last->get_transform()->set_position(p);
            // The handles are made independent before they are set, so that the second does not
            // mirror the first. They are offsets from the point: (-1, 0, 0) and (0, 2, 0) are not
            // opposite, which lets a test tell them apart.
            last->set_IndependentHandles(true);
            last->set_HandleIn(Vector3{-1, 0, 0});
            last->set_HandleOut(Vector3{0, 2, 0});
        }
        if (mode != Mode::NoPiece)
        {
            auto* piece = child->AddComponent<LevelPiece>();
            // An ASSERT cannot be used in a function that returns a value, so the check is an
            // EXPECT, and the test for null below keeps a failure from turning into a crash.
            EXPECT_NE(piece, nullptr);
            if (piece != nullptr)
                piece->showHandles = mode == Mode::Bezier;
        }
        return spline;
    }
    SplinePathDrawer* NewDrawer()
    {
        return world.NewGameObject("Drawer")->AddComponent<SplinePathDrawer>();
    }
    // The spline must have a parent when this is called, so it does not work for one that has been
    // detached. The result is null once the editor object has been destroyed.
    static EditorObject* EditorObjectOf(Spline* spline)
    {
        return spline->get_transform()->get_parent()->get_gameObject()->GetComponent<EditorObject>();
    }
    static VectorLine* LineAt(SplinePathDrawer* drawer, int32_t i)
    {
        return static_cast<VectorLine*>(ambrel::ListGet(drawer->lines, i));
    }
};

TEST_F(SplinePaths, EverySplineGetsABlackLineAlongItsCurveThatFollowsItEachFrame)
{
    Spline* spline = NewPiece("PieceA", {{0, 0, 0}, {2, 0, 0}});
    NewPiece("PieceB", {{0, 3, 0}, {1, 3, 0}, {1, 4, 0}});
    SplinePathDrawer* drawer = NewDrawer();
    world.Frame();

    ASSERT_EQ(drawer->lines->size, 2);
    ASSERT_EQ(drawer->splines->length, 2u);
    for (int32_t i = 0; i < 2; ++i)
    {
        VectorLine* line = LineAt(drawer, i);
        EXPECT_EQ(kittest::Utf8(line->name), SplinePathDrawer::kLineName);
        EXPECT_EQ(line->lineWidth, 3.0f);
        EXPECT_EQ(line->lineType, Vectrosity::LineType::Continuous);
        EXPECT_EQ(line->joins, Vectrosity::Joins::None);
        EXPECT_EQ((std::vector<int>{line->color.r, line->color.g, line->color.b, line->color.a}),
                  (std::vector<int>{0, 0, 0, 255}));
        EXPECT_TRUE(line->drawAuto);
    }
    // The drawer's order of splines is not taken for granted. PieceA is found by its first point
    // at y = 0, as PieceB starts at y = 3.
    VectorLine* lineA = nullptr;
    for (int32_t i = 0; i < 2; ++i)
        if ((*LineAt(drawer, i)->points3)[0].y == 0.0f)
            lineA = LineAt(drawer, i);
    ASSERT_NE(lineA, nullptr);
    ambrel::ArrayOf<Vector3>* curve = spline->GetApproximation();
    ASSERT_EQ(lineA->points3->length, curve->length) << "the line runs through the approximation points";

    // 10 pixels a unit: the 3-pixel line spans 0.3 units around y = 0.
    ambrel::ArrayOf<Vector3>* drawn = lineA->mesh->get_vertices();
    ASSERT_GE(drawn->length, 4u);
    // Half of the 0.3 units goes to each side of the line, so the first two vertices lie at -0.15
    // and 0.15.
    EXPECT_NEAR((*drawn)[0].y, -0.15f, 1e-4f);
    EXPECT_NEAR((*drawn)[1].y, 0.15f, 1e-4f);
    (*lineA->points3)[0] = Vector3{0, 1, 0};
    world.Frame();
    // With its first point raised to (0, 1) the line slopes, and its corner is no longer straight
    // above or below that point. The distance is checked instead, which stays at half the width,
    // 0.15, whatever the slope.
    const Vector3 corner = *lineA->mesh->get_vertices()->begin();
    EXPECT_NEAR(std::hypot(corner.x, corner.y - 1.0f), 0.15f, 1e-4f) << "redrawn around the moved point";
}

TEST_F(SplinePaths, HandlesOnlyForTheSelectedPieceInBezierMode)
{
    Spline* a = NewPiece("PieceA", {{0, 0, 0}, {2, 0, 0}}, Mode::Line);
    NewPiece("PieceB", {{5, 5, 0}, {6, 5, 0}}, Mode::Bezier);
    // Splines outside any editor object: without a parent, and under a plain one.
    Spline* bare = NewPiece("Bare", {{9, 9, 0}, {8, 8, 0}});
    bare->get_transform()->SetParent(nullptr);
    world.Track(bare->get_gameObject());
    Spline* loose = NewPiece("Loose", {{7, 7, 0}, {8, 7, 0}});
    // Only the editor object component goes, and its game object stays as a plain parent. Together
    // with the detached spline this gives the two cases in which looking for an editor object
    // above the spline finds none.
    VE::EngineObject::DestroyImmediate(EditorObjectOf(loose));
    SplinePathDrawer* drawer = NewDrawer();
    world.Frame();

    // The engine sends the render message after the camera has drawn.
    device.strips.clear();
    world.Frame();
    EXPECT_TRUE(device.strips.empty()) << "nothing selected: no handle lines";
    EXPECT_EQ(log.Count("Exception"), 0u) << "and no error";

    EditorSelection::selected = EditorObjectOf(a);
    world.Frame();
    EXPECT_TRUE(device.strips.empty()) << "the selected piece is in line mode";

    auto* piece = a->get_transform()->GetComponent<LevelPiece>();
    ASSERT_NE(piece, nullptr);
    piece->showHandles = true;
    world.Frame();
    ASSERT_EQ(device.strips.size(), 2u) << "one pair of segments per control point, of the selected piece only";
    for (size_t i = 0; i < 2; ++i)
    {
        const GLRecorder::Strip& s = device.strips[i];
        EXPECT_EQ(s.type, kPrimitiveLines);
        // The line primitive takes its vertices in pairs. Two segments therefore need four, with
        // the point itself given twice: for the second point (1, 0, 0), (2, 0, 0), (2, 0, 0) and
        // (2, 2, 0).
        ASSERT_EQ(s.vertices.size(), 4u);
        ASSERT_EQ(s.colors.size(), 1u);
        // The recorder stores red, green, blue and alpha as x, y, z and w, so y is the green part,
        // 235 / 255, and z the blue part, 4 / 255.
        EXPECT_FLOAT_EQ(s.colors[0].y, 0.92156863f);
        EXPECT_FLOAT_EQ(s.colors[0].z, 0.015686275f);
        const Vector3 at = i == 0 ? Vector3{0, 0, 0} : Vector3{2, 0, 0};
        ExpectNear(s.vertices[0], at + Vector3{-1, 0, 0}, "the incoming handle");
        ExpectNear(s.vertices[1], at, "the point");
        ExpectNear(s.vertices[2], at, "the point again");
        ExpectNear(s.vertices[3], at + Vector3{0, 2, 0}, "the outgoing handle");
    }

    device.strips.clear();
    drawer->drawHandles = false;
    world.Frame();
    EXPECT_TRUE(device.strips.empty()) << "handle drawing switched off";

    // Drawing is switched on again first, so that the destroyed selection is the one remaining
    // reason for an empty result. The static still holds its pointer, so a comparison with null
    // would not notice that the object is gone.
    drawer->drawHandles = true;
    VE::EngineObject::DestroyImmediate(EditorSelection::selected);
    world.Frame();
    EXPECT_TRUE(device.strips.empty()) << "a destroyed selection selects nothing";
    EXPECT_EQ(log.Count("Exception"), 0u);
}

TEST_F(SplinePaths, TheLineMaterialIsMadeOnceHiddenAndTheKitCanvasGoesBehind)
{
    SplinePathDrawer* first = NewDrawer();
    NewPiece("PieceA", {{0, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(first->lineMaterial, nullptr);
    world.Frame(); // the first drawer's lines make the kit's canvas
    VE::GameObject* canvasObject = VE::GameObject::Find(Str(Vectrosity::kVectorCanvasName));
    ASSERT_NE(canvasObject, nullptr);
    // The drawer looks for the canvas when it starts, but its own lines are what bring the canvas
    // about, so this first one leaves the order at 0. A drawer that starts later finds it and
    // moves it to -1.
    EXPECT_EQ(canvasObject->GetComponent<VE::Canvas>()->get_sortingOrder(), 0) << "the canvas did not exist at start";

    SplinePathDrawer* second = NewDrawer();
    world.Frame();
    EXPECT_EQ(canvasObject->GetComponent<VE::Canvas>()->get_sortingOrder(), -1);
    EXPECT_EQ(second->lines->size, 1);

    VE::Material* made = first->lineMaterial;
    ASSERT_NE(made, nullptr) << "made for the first render message";
    ASSERT_TRUE(VE::EngineObject::op_Implicit(made));
    // The flags are read from the native objects, and the shader must carry the same value as the
    // material that uses it.
    EXPECT_EQ(static_cast<int32_t>(static_cast<Object*>(made->m_CachedPtr)->GetHideFlags()), 61);
    EXPECT_EQ(static_cast<int32_t>(static_cast<Object*>(made->get_shader()->m_CachedPtr)->GetHideFlags()), 61);
    world.Frame();
    EXPECT_EQ(first->lineMaterial, made) << "made once";
}

TEST_F(SplinePaths, StartingAgainReplacesTheLinesAndPicksUpNewSplines)
{
    SplinePathDrawer* drawer = NewDrawer();
    NewPiece("PieceA", {{0, 0, 0}, {2, 0, 0}});
    world.Frame();
    ASSERT_EQ(drawer->lines->size, 1);
    // The line is kept by pointer before the list is filled anew, so that its destroyed flag can
    // be read after the restart.
    VectorLine* old = LineAt(drawer, 0);
    NewPiece("PieceB", {{0, 3, 0}, {1, 3, 0}});
    world.Frame();
    EXPECT_EQ(drawer->lines->size, 1) << "a spline added after start has no line yet";

    // Start is called by hand because the splines are collected there and not in the frames. A
    // second call must clear away the earlier line before it makes the two new ones, or PieceA
    // would be drawn twice.
    drawer->Start();
    EXPECT_EQ(drawer->lines->size, 2);
    EXPECT_TRUE(old->destroyed) << "the earlier lines are destroyed";
}
} // namespace
