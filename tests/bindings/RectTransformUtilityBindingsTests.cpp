// RectTransformUtility: the native hit test of screen points against UI
// rectangles (overlay and camera), the pixel snapping of points and rects,
// and the managed screen-to-plane geometry and layout flips.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/math/Quaternion.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/ui/RectTransformUtility.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "tests/bindings/BindingTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;
constexpr float kDegrees = 3.14159265f / 180.0f;

class RectTransformUtilityTest : public bindingtest::ScriptBindingTest
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        GetCameraManager().Clear();
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Roots)
            DestroyObjectImmediate(go, true);
        m_Roots.clear();
        GetCameraManager().Clear();
    }
    // A rect of the given size with its pivot at the lower left corner, so
    // that its rect is (0, 0, size) and its corners are at the position.
    UI::RectTransform& MakeRect(const char* name, const Vector2f& size, const Vector3f& position,
                                UI::RectTransform* parent = nullptr)
    {
        Velto::GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
        UI::RectTransform& rect = *CastToRectTransform(go.GetTransformPtr());
        if (parent != nullptr)
            rect.SetParent(parent, kLocalPositionStays);
        else
            m_Roots.push_back(&go);
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(0, 0));
        rect.SetPivot(Vector2f(0, 0));
        rect.SetSizeDelta(size);
        rect.SetLocalPosition(position);
        return rect;
    }
    Camera& MakeCamera(const Vector3f& at, const Vector3f& euler = Vector3f(0, 0, 0))
    {
        Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(at);
        go.GetTransform().SetRotation(QuaternionFromEuler(euler * kDegrees));
        m_Roots.push_back(&go);
        auto* camera = static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(50.0f);
        return *camera;
    }
    template <class Managed> static Managed* Wrap(Object& native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(&native));
    }
    std::vector<Velto::GameObject*> m_Roots;
};

TEST_F(RectTransformUtilityTest, OverlayPointsOnEveryEdgeAreInsideAndBeyondThemOutside)
{
    UI::RectTransform& rect = MakeRect("Panel", Vector2f(100, 50), Vector3f(10, 20, 0));
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    const Case cases[] = {
        {{50, 40}, true},      {{10, 40}, true},     {{110, 40}, true},    {{50, 20}, true},
        {{50, 70}, true},      {{10, 20}, true},     {{110, 70}, true},    {{9.9f, 40}, false},
        {{110.1f, 40}, false}, {{50, 70.1f}, false}, {{50, 19.9f}, false}, {{-500, 40}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::RectangleContainsScreenPoint(&rect, c.point, nullptr), c.inside)
            << c.point.x << ", " << c.point.y;

    // Turned by 45 degrees the even-odd rule follows the slanted edges.
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0, 45.0f * kDegrees)));
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(10, 40), nullptr));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(100, 25), nullptr))
        << "inside the unturned box, outside the turned one";
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));

    // Through the managed API, the rect and camera by wrapper.
    VE::RectTransform* managed = Wrap<VE::RectTransform>(rect);
    EXPECT_TRUE(VE::RectTransformUtility::RectangleContainsScreenPoint(managed, VE::Vector2{10, 40}, nullptr));
    EXPECT_FALSE(VE::RectTransformUtility::RectangleContainsScreenPoint(managed, VE::Vector2{100, 25}, nullptr));
}

TEST_F(RectTransformUtilityTest, WithACameraTheRayMustMeetTheRectInFrontOfIt)
{
    // The camera at z = -10 looking along +z sees 200 x 100 world units on
    // 200 x 100 pixels, its centre at (0, 0).
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    UI::RectTransform& rect = MakeRect("Panel", Vector2f(20, 20), Vector3f(-10, -10, 0));
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(100, 50), &camera)) << "the screen centre";
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(105, 55), &camera));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(150, 50), &camera));
    // Turned away from the camera the test is two-sided.
    rect.SetLocalPosition(Vector3f(10, -10, 0));
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 180.0f * kDegrees, 0)));
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(105, 55), &camera)) << "seen from behind";
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0, 0)));

    // Behind the camera: no hit.
    rect.SetLocalPosition(Vector3f(-10, -10, -20));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(100, 50), &camera));

    // Turned edge-on to the rays: parallel, outside.
    rect.SetLocalPosition(Vector3f(0, -10, 0));
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 90.0f * kDegrees, 0)));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(100, 50), &camera));

    VE::Camera* managedCamera = Wrap<VE::Camera>(camera);
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0, 0)));
    rect.SetLocalPosition(Vector3f(-10, -10, 0));
    EXPECT_TRUE(VE::RectTransformUtility::RectangleContainsScreenPoint(Wrap<VE::RectTransform>(rect),
                                                                       VE::Vector2{100, 50}, managedCamera));
}

TEST_F(RectTransformUtilityTest, PointsSnapToTheCanvasPixelGrid)
{
    // A canvas whose rect starts at (0, 0); an element straight under it.
    UI::RectTransform& canvas = MakeRect("Canvas", Vector2f(200, 100), Vector3f(0, 0, 0));
    UI::RectTransform& element = MakeRect("Element", Vector2f(10, 10), Vector3f(0, 0, 0), &canvas);
    UI::PixelSnapCanvas snap{&canvas, 2.0f, false};

    struct Case
    {
        float x, expected;
    };
    const Case onGrid[] = {{10.3f, 10.5f}, {10.2f, 10.0f}, {10.25f, 10.5f}, {-0.3f, -0.5f}, {7.0f, 7.0f}};
    for (const Case& c : onGrid)
        EXPECT_FLOAT_EQ(UI::PixelAdjustPoint(Vector2f(c.x, c.x), &element, &snap).x, c.expected) << c.x;

    // The grid starts at the canvas rect's origin: a canvas 201 wide with
    // its pivot in the middle starts at -100.5, half a pixel off.
    canvas.SetPivot(Vector2f(0.5f, 0.5f));
    canvas.SetSizeDelta(Vector2f(201, 100));
    EXPECT_FLOAT_EQ(UI::PixelAdjustPoint(Vector2f(10.3f, 0), &element, &snap).x, 10.25f);
    canvas.SetPivot(Vector2f(0, 0));
    canvas.SetSizeDelta(Vector2f(200, 100));

    // An ancestor off its pixel moves the point by its rounding first: at
    // 0.2 (0.4 pixels) it rounds down by 0.2 units.
    UI::RectTransform& group = MakeRect("Group", Vector2f(50, 50), Vector3f(0.2f, 0, 0), &canvas);
    UI::RectTransform& nested = MakeRect("Nested", Vector2f(10, 10), Vector3f(0, 0, 0), &group);
    EXPECT_NEAR(UI::PixelAdjustPoint(Vector2f(0.1f, 0), &nested, &snap).x, -0.2f, 1e-5f);
    EXPECT_NEAR(UI::PixelAdjustPoint(Vector2f(0.1f, 0), &group, &snap).x, 0.3f, 1e-5f)
        << "the element's own position is not an ancestor's";

    // No snapping: the point as given.
    const Vector2f p(10.3f, 4.3f);
    UI::PixelSnapCanvas world{&canvas, 2.0f, true}, zero{&canvas, 0.0f, false}, noRect{nullptr, 2.0f, false};
    for (const UI::PixelSnapCanvas* c : {&world, &zero, &noRect, static_cast<UI::PixelSnapCanvas*>(nullptr)})
    {
        const Vector2f q = UI::PixelAdjustPoint(p, &element, c);
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
    }
    EXPECT_EQ(UI::PixelAdjustPoint(p, nullptr, &snap).x, p.x);
}

TEST_F(RectTransformUtilityTest, RectsSnapByTheirEdgeMidpoints)
{
    UI::RectTransform& canvas = MakeRect("Canvas", Vector2f(200, 100), Vector3f(0, 0, 0));
    UI::RectTransform& element = MakeRect("Element", Vector2f(20.6f, 10.2f), Vector3f(10.3f, 5.2f, 0), &canvas);
    UI::PixelSnapCanvas snap{&canvas, 2.0f, false};
    // In canvas space the edges are at 10.3, 30.9 (x) and 5.2, 15.4 (y); on
    // the half-unit grid 10.5, 31 and 5, 15.5, back in the element's space.
    const Rectf r = UI::PixelAdjustRect(&element, &snap);
    EXPECT_NEAR(r.x, 0.2f, 1e-4f);
    EXPECT_NEAR(r.y, -0.2f, 1e-4f);
    EXPECT_NEAR(r.width, 20.5f, 1e-4f);
    EXPECT_NEAR(r.height, 10.5f, 1e-4f);

    UI::PixelSnapCanvas world{&canvas, 2.0f, true};
    EXPECT_TRUE(UI::PixelAdjustRect(&element, &world) == element.GetRect()) << "world canvases do not snap";
    EXPECT_TRUE(UI::PixelAdjustRect(nullptr, &snap) == Rectf(0, 0, 0, 0));
}

TEST_F(RectTransformUtilityTest, ScreenPointsMeetTheRectanglePlane)
{
    const VE::Ray overlay = VE::RectTransformUtility::ScreenPointToRay(nullptr, VE::Vector2{10, 20});
    EXPECT_EQ(overlay.origin.x, 10.0f);
    EXPECT_EQ(overlay.origin.y, 20.0f);
    EXPECT_EQ(overlay.origin.z, -100.0f);
    EXPECT_EQ(overlay.direction.z, 1.0f);

    UI::RectTransform& rect = MakeRect("Panel", Vector2f(100, 50), Vector3f(10, 20, 0));
    VE::RectTransform* managed = Wrap<VE::RectTransform>(rect);
    VE::Vector3 world{9, 9, 9};
    EXPECT_TRUE(
        VE::RectTransformUtility::ScreenPointToWorldPointInRectangle(managed, VE::Vector2{30, 40}, nullptr, world));
    EXPECT_NEAR(world.x, 30.0f, 1e-4f);
    EXPECT_NEAR(world.y, 40.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);
    VE::Vector2 local{9, 9};
    EXPECT_TRUE(
        VE::RectTransformUtility::ScreenPointToLocalPointInRectangle(managed, VE::Vector2{30, 40}, nullptr, local));
    EXPECT_NEAR(local.x, 20.0f, 1e-4f);
    EXPECT_NEAR(local.y, 20.0f, 1e-4f);

    // Looking along the rectangle's plane never meets it. A third of a turn
    // about (1, 1, 1) swaps the axes exactly: the rect's normal is then +-x
    // or +-y, exactly across the overlay's ray along z.
    rect.SetLocalRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    local = VE::Vector2{9, 9};
    EXPECT_FALSE(
        VE::RectTransformUtility::ScreenPointToLocalPointInRectangle(managed, VE::Vector2{10, 20}, nullptr, local));
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(local.y, 0.0f);

    EXPECT_EQ(ExceptionMessage(
                  [&] {
                      VE::RectTransformUtility::ScreenPointToWorldPointInRectangle(nullptr, VE::Vector2{0, 0}, nullptr,
                                                                                   world);
                  })
                  .rfind("NullReferenceException", 0),
              0u)
        << "a null rect is the caller's error";
}

TEST_F(RectTransformUtilityTest, LayoutFlipsMirrorPivotPositionAndAnchors)
{
    UI::RectTransform& parent = MakeRect("Parent", Vector2f(100, 100), Vector3f(0, 0, 0));
    UI::RectTransform& child = MakeRect("Child", Vector2f(10, 20), Vector3f(0, 0, 0), &parent);
    auto setUp = [](UI::RectTransform& r)
    {
        r.SetPivot(Vector2f(0.2f, 0.5f));
        r.SetAnchorMin(Vector2f(0, 0));
        r.SetAnchorMax(Vector2f(0.25f, 1));
        r.SetAnchoredPosition(Vector2f(30, 10));
        r.SetSizeDelta(Vector2f(10, 20));
    };
    setUp(parent);
    setUp(child);
    VE::RectTransform* managed = Wrap<VE::RectTransform>(parent);

    VE::RectTransformUtility::FlipLayoutOnAxis(managed, 0, false, false);
    EXPECT_FLOAT_EQ(parent.GetPivot().x, 0.8f);
    EXPECT_FLOAT_EQ(parent.GetPivot().y, 0.5f);
    EXPECT_FLOAT_EQ(parent.GetAnchoredPosition().x, -30.0f);
    EXPECT_FLOAT_EQ(parent.GetAnchoredPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(parent.GetAnchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(parent.GetAnchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(parent.GetAnchorMax().y, 1.0f);
    EXPECT_FLOAT_EQ(child.GetPivot().x, 0.2f) << "not recursive: the child stays";

    // Recursive and keeping the parent's positioning: the child still flips fully.
    setUp(parent);
    VE::RectTransformUtility::FlipLayoutOnAxis(managed, 1, true, true);
    EXPECT_FLOAT_EQ(parent.GetPivot().y, 0.5f);
    EXPECT_FLOAT_EQ(parent.GetAnchoredPosition().y, 10.0f) << "kept";
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().y, -10.0f);
    EXPECT_FLOAT_EQ(child.GetAnchorMin().y, 0.0f);

    // Only pivot and size swap when positioning is kept.
    setUp(parent);
    setUp(child);
    VE::RectTransformUtility::FlipLayoutAxes(managed, true, false);
    EXPECT_FLOAT_EQ(parent.GetPivot().x, 0.5f);
    EXPECT_FLOAT_EQ(parent.GetPivot().y, 0.2f);
    EXPECT_FLOAT_EQ(parent.GetSizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(parent.GetAnchoredPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(parent.GetAnchorMax().x, 0.25f);
    VE::RectTransformUtility::FlipLayoutAxes(managed, false, true);
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(child.GetAnchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(child.GetAnchorMax().y, 0.25f);

    // Another axis is the indexer's error, raised at the deepest child before
    // anything changed.
    setUp(parent);
    setUp(child);
    EXPECT_EQ(ExceptionMessage([&] { VE::RectTransformUtility::FlipLayoutOnAxis(managed, 2, false, true); }),
              "IndexOutOfRangeException: Invalid Vector2 index!");
    EXPECT_FLOAT_EQ(child.GetPivot().x, 0.2f);
    EXPECT_FLOAT_EQ(parent.GetPivot().x, 0.2f);
    VE::RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); // nothing to flip
}
} // namespace
