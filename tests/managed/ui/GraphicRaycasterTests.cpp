// The graphic raycaster: hits come highest depth first with their list
// positions, graphics not drawn or not raycast targets are never hit, an
// overlay canvas gives distance 0 and its sorting as priorities (read
// without boxing), a pointer off the screen hits nothing, on a world
// canvas a graphic turned away is hit only when reversed graphics count,
// and a 2D collider nearer than the graphic blocks it when 2D colliders do.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/ui/Canvas.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/GraphicRaycaster.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace graphictest;
using VE::Vector2;
using VE::UI::GraphicRaycaster;
namespace HitList = VE::UI::HitList;
using VE::UI::PointerEventRecord;
using VE::UI::RaycastHitInfo;
using Lines = std::vector<std::string>;

template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

class GraphicRaycasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        system = world.Add<VE::UI::EventSystem>(world.NewGameObject("Events"));
        record = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
        record->Ctor(system);
        canvas = scene.NewCanvas("Canvas");
        raycaster = world.Add<GraphicRaycaster>(canvas);
        hits = HitList::New();
    }
    void TearDown() override { GetCameraManager().Clear(); }

    // Rebuild, then the canvas update that gives depths.
    void Draw()
    {
        RebuildPass();
        UpdateCanvases();
    }
    Lines Cast(Vector2 at)
    {
        record->set_pointerPosition(at);
        HitList::Clear(hits);
        VE::UI::RaycasterBase::CastPointer::Call(raycaster, record, hits);
        Lines out;
        for (int32_t i = 0; i < hits->size; ++i)
            out.push_back(NameOf(HitList::At(hits, i).m_HitObject));
        return out;
    }

    UIWorld world;
    GraphicScene scene{world};
    VE::UI::EventSystem* system = nullptr;
    PointerEventRecord* record = nullptr;
    VE::GameObject* canvas = nullptr;
    GraphicRaycaster* raycaster = nullptr;
    ambrel::List* hits = nullptr;
};

TEST_F(GraphicRaycasterTest, OverlappingGraphicsComeHighestDepthFirstWithTheirListPositions)
{
    // Drawn in child order: Back, Front, then a non-target and an empty one.
    auto* back = scene.NewGraphic<NotingGraphic>("Back", canvas, Vector2{100, 60});
    auto* front = scene.NewGraphic<NotingGraphic>("Front", canvas, Vector2{40, 40});
    auto* ghost = scene.NewGraphic<NotingGraphic>("Ghost", canvas, Vector2{100, 60});
    ghost->set_raycastTarget(false);
    Draw();
    // Built but not yet placed by a canvas update: not drawn.
    auto* undrawn = scene.NewGraphic<NotingGraphic>("Undrawn", canvas, Vector2{100, 60});
    RebuildPass();
    ASSERT_GT(front->get_depth(), back->get_depth());
    ASSERT_EQ(undrawn->get_depth(), -1);

    // One hit already in the caller's list: indexes continue from it.
    RaycastHitInfo earlier{};
    HitList::Clear(hits);
    HitList::Add(hits, earlier);
    record->set_pointerPosition(Vector2{100, 50});
    VE::UI::RaycasterBase::CastPointer::Call(raycaster, record, hits);
    ASSERT_EQ(hits->size, 3);
    struct Expected
    {
        const char* name;
        Graphic* graphic;
    } expected[] = {{"Front", front}, {"Back", back}};
    for (int i = 0; i < 2; ++i)
    {
        const RaycastHitInfo& h = HitList::At(hits, i + 1);
        EXPECT_EQ(NameOf(h.m_HitObject), expected[i].name);
        EXPECT_EQ(h.m_HitIndex, float(i + 1));
        EXPECT_EQ(h.m_HitDepth, expected[i].graphic->get_depth());
        EXPECT_EQ(h.m_HitDistance, 0.0f) << "overlay";
        EXPECT_EQ(h.m_Raycaster, raycaster);
        EXPECT_EQ(h.m_ScreenPosition.x, 100.0f);
    }

    // Only the large ones under a point near the edge; nothing off the screen.
    EXPECT_EQ(Cast(Vector2{55, 50}), (Lines{"Back"}));
    EXPECT_EQ(Cast(Vector2{-1, 50}), Lines{});
    EXPECT_EQ(Cast(Vector2{100, 101}), Lines{});
}

TEST_F(GraphicRaycasterTest, AnOverlayCanvasGivesItsSortingAsPrioritiesReadWithoutBoxing)
{
    auto* native = &NativeOf<UI::Canvas>(canvas->GetComponent<VE::Canvas>());
    canvas->GetComponent<VE::Canvas>()->set_sortingOrder(7);
    EXPECT_EQ(ambrel::CallVirtual<&VE::UI::RaycasterBase::get_sortOrderPriority>(raycaster), 7);
    EXPECT_EQ(ambrel::CallVirtual<&VE::UI::RaycasterBase::get_renderOrderPriority>(raycaster),
              native->GetRenderOrder());
    EXPECT_EQ(VE::UI::RaycasterBase::get_raycastCamera::Call(raycaster), nullptr);

    // The event system asks every frame: the overrides' C++ bodies are called
    // directly, no boxed int.
    for (const char* name : {"get_sortOrderPriority", "get_renderOrderPriority"})
    {
        const ambrel::Method* m = VE::UI::DeclaredMethod(raycaster->klass, name, 0);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->bodySignature, &ambrel::detail::kSignatureTag<int32_t()>) << name;
    }

    // Camera mode with a camera: the lowest priorities and that camera.
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* camera = eye->AddComponent<VE::Camera>();
    canvas->GetComponent<VE::Canvas>()->set_renderMode(VE::RenderMode::ScreenSpaceCamera);
    canvas->GetComponent<VE::Canvas>()->set_worldCamera(camera);
    EXPECT_EQ(ambrel::CallVirtual<&VE::UI::RaycasterBase::get_sortOrderPriority>(raycaster),
              GraphicRaycaster::kLowestPriority);
    EXPECT_EQ(ambrel::CallVirtual<&VE::UI::RaycasterBase::get_renderOrderPriority>(raycaster),
              GraphicRaycaster::kLowestPriority);
    EXPECT_EQ(VE::UI::RaycasterBase::get_raycastCamera::Call(raycaster), camera);
}

TEST_F(GraphicRaycasterTest, AGraphicTurnedAwayIsHitOnlyWhenReversedGraphicsCount)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* camera = eye->AddComponent<VE::Camera>();
    NativeOf<Velto::GameObject>(eye).GetTransform().SetPosition(Vector3f(0, 0, -10));
    auto* c = canvas->GetComponent<VE::Canvas>();
    c->set_renderMode(VE::RenderMode::WorldSpace);
    c->set_worldCamera(camera);
    canvas->get_transform()->set_position(VE::Vector3{0, 0, 0}); // left where the overlay placed it
    auto* facing = scene.NewGraphic<NotingGraphic>("Facing", canvas, Vector2{100, 60});
    auto* turned = scene.NewGraphic<NotingGraphic>("Turned", canvas, Vector2{100, 60});
    turned->get_transform()->set_localRotation(VE::Quaternion::Euler(0, 180, 0));
    Draw();
    (void)facing;

    struct Case
    {
        bool ignoreReversed;
        Lines hit;
    } cases[] = {{true, {"Facing"}}, {false, {"Turned", "Facing"}}};
    for (const Case& k : cases)
    {
        raycaster->set_ignoreReversedGraphics(k.ignoreReversed);
        EXPECT_EQ(Cast(Vector2{100, 50}), k.hit) << k.ignoreReversed;
        for (int32_t i = 0; i < hits->size; ++i)
            EXPECT_GT(HitList::At(hits, i).m_HitDistance, 0.0f) << "along the camera's ray";
    }
}

TEST_F(GraphicRaycasterTest, A2DColliderInFrontBlocksOnlyWhen2DCollidersCount)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* camera = eye->AddComponent<VE::Camera>();
    NativeOf<Velto::GameObject>(eye).GetTransform().SetPosition(Vector3f(0, 0, -10));
    auto* c = canvas->GetComponent<VE::Canvas>();
    c->set_renderMode(VE::RenderMode::WorldSpace);
    c->set_worldCamera(camera);
    canvas->get_transform()->set_position(VE::Vector3{0, 0, 0});
    scene.NewGraphic<NotingGraphic>("Panel", canvas, Vector2{100, 60});
    Draw();
    // The 2D cast runs in the plane from the ray's origin along its x and y:
    // a box to the right, 2.5 units away, lies nearer than the panel.
    VE::GameObject* box = world.NewGameObject("Box");
    NativeOf<Velto::GameObject>(box).GetTransform().SetPosition(Vector3f(3, 0, 0));
    AddComponent(NativeOf<Velto::GameObject>(box), kClassBoxCollider2D, nullptr, nullptr);

    struct Case
    {
        VE::UI::BlockingKind kind;
        Lines hit;
    } cases[] = {
        {VE::UI::BlockingKind::None, {"Panel"}},
        {VE::UI::BlockingKind::Colliders3D, {"Panel"}}, // no 3D colliders in this build
        {VE::UI::BlockingKind::Colliders2D, {}},
        {VE::UI::BlockingKind::AllColliders, {}},
    };
    for (const Case& k : cases)
    {
        raycaster->set_blockingObjects(k.kind);
        EXPECT_EQ(Cast(Vector2{190, 50}), k.hit) << int(k.kind);
    }
    // An overlay canvas ignores colliders whatever it is told.
    c->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    Draw();
    EXPECT_EQ(Cast(Vector2{100, 50}), (Lines{"Panel"}));
}
} // namespace
