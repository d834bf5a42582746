// Raycasters: the registry of enabled raycasters, the physics raycasters'
// camera, depth and layer mask, the 2D cast through the camera with the
// sprite's sorting carried into the hit, the 3D cast nearest first, and the
// text a raycaster describes itself with.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "managed/engine-api/Sprites.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using Lines = std::vector<std::string>;

// Reaches the engine object behind a managed wrapper. The stored pointer is taken as an ::Object
// first and then cast down without a runtime check, so the caller must name the object's real
// native type and the wrapper must still have its native object.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

// Provides a 200 by 100 screen, an event system and one pointer record. Tests place cameras and
// colliders themselves, aim the record with PointAtCentreOf and then cast with it.
class RaycasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        record = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
        record->Ctor(system);
    }
    // Cameras register with a manager reached through a global function, not through the world.
    // Clearing it here, before the fixture's members are destroyed, keeps one test's cameras out
    // of the next.
    void TearDown() override { GetCameraManager().Clear(); }

    // An orthographic camera at z = -10 looking along +z.
    VE::Camera* NewCamera(VE::GameObject* go, float depth = 0.0f)
    {
        auto* camera = go->AddComponent<VE::Camera>();
        ::Camera& native = NativeOf<::Camera>(camera);
        native.SetDepth(depth);
        native.SetOrthographic(true);
        // The orthographic size is half the view's height, so 10 units are visible vertically and
        // objects at z = 0 lie 10 units in front of the camera.
        native.SetOrthographicSize(5.0f);
        NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(0, 0, -10));
        return camera;
    }
    // The box lies on the z = 0 plane, and its collider is added on the native side with default
    // settings.
    VE::GameObject* NewBox(const char* name, float x, float y)
    {
        VE::GameObject* go = world.NewGameObject(name);
        NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(x, y, 0));
        AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
        return go;
    }
    // A camera that fills the 200 by 100 screen gives the point (100, 50), which looks along the
    // axis x = y = 0.
    void PointAtCentreOf(VE::Camera* camera)
    {
        const VE::Rect r = camera->get_pixelRect();
        record->set_pointerPosition(VE::Vector2{r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    }

    UIWorld world;
    EventSystem* system = nullptr;
    PointerEventRecord* record = nullptr;
};

// Follows one list through adding, disabling, enabling and removing. Sizes are compared with the
// count at the start, so the test does not depend on the list being empty.
TEST_F(RaycasterTest, TheRegistryListsEnabledRaycastersOnceInOrder)
{
    ambrel::List* all = RaycasterRegistry::All();
    EXPECT_EQ(RaycasterRegistry::All(), all) << "the list itself";
    const int32_t before = all->size;
    auto* a = world.Add<FakeRaycaster>(world.NewGameObject("A"));
    auto* b = world.Add<FakeRaycaster>(world.NewGameObject("B"));
    ASSERT_EQ(all->size, before + 2);
    EXPECT_EQ(ambrel::ListGet(all, before), a);
    // An explicit add and a repeated enable both meet an entry that is already there, and neither
    // may duplicate it.
    RaycasterRegistry::Add(a);
    a->OnEnable();
    EXPECT_EQ(all->size, before + 2) << "listed once";
    a->set_enabled(false);
    EXPECT_EQ(all->size, before + 1);
    // Removing the first entry moves the second down into its index.
    EXPECT_EQ(ambrel::ListGet(all, before), b);
    a->set_enabled(true);
    EXPECT_EQ(ambrel::ListGet(all, before + 1), a) << "re-enabled goes to the end";
    RaycasterRegistry::Remove(a);
    // The second removal finds nothing and must leave the other raycaster's entry alone.
    RaycasterRegistry::Remove(a);
    EXPECT_EQ(all->size, before + 1);
    EXPECT_EQ(a->get_legacyPriority(), 0);
    EXPECT_EQ(world.Add<PhysicsRaycaster>(world.NewGameObject("P"))->get_sortOrderPriority(),
              RaycasterBase::kLowestPriority);
}

// Covers the raycaster before and after its object gets a camera. Without one, the depth is a
// fixed large value and the effective mask has all bits set.
TEST_F(RaycasterTest, ThePhysicsRaycasterLooksThroughItsOwnCamera)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* raycaster = world.Add<PhysicsRaycaster>(eye);
    EXPECT_EQ(raycaster->get_eventLayerMask(), -1);
    EXPECT_EQ(RaycasterBase::get_raycastCamera::Call(raycaster), nullptr) << "no camera here and no main camera";
    EXPECT_EQ(raycaster->get_cameraDepth(), 16777215);
    EXPECT_EQ(raycaster->get_effectiveLayerMask(), -1);

    // The camera arrives after a lookup has already failed, so a remembered failure would show
    // here. Its depth of -1.5 separates truncation, which gives -1, from rounding down, which
    // gives -2.
    VE::Camera* camera = NewCamera(eye, -1.5f);
    EXPECT_EQ(RaycasterBase::get_raycastCamera::Call(raycaster), camera) << "looked up again while the cache is null";
    EXPECT_EQ(raycaster->get_cameraDepth(), -1) << "truncated";
    struct Case
    {
        uint32_t culling;
        int32_t events, effective;
    } cases[] = {{0xFFFFFFFFu, -1, -1}, {0xF0u, 0x3C, 0x30}, {0xFFu, 0, 0}};
    // The effective mask keeps the layers present in both masks: 0xF0 & 0x3C = 0x30. All bits set
    // reads as -1 because the result is signed.
    for (const Case& c : cases)
    {
        NativeOf<::Camera>(camera).SetCullingMask(c.culling);
        raycaster->set_eventLayerMask(c.events);
        EXPECT_EQ(raycaster->get_effectiveLayerMask(), c.effective) << c.culling << " & " << c.events;
    }
    // A 2D collider is nothing to the 3D cast.
    NewBox("Box", 0, 0);
    // The last case left an event mask of 0. Both masks are opened again so that the empty result
    // is due to the collider's kind and not to filtering.
    raycaster->set_eventLayerMask(-1);
    NativeOf<::Camera>(camera).SetCullingMask(0xFFFFFFFFu);
    PointAtCentreOf(camera);
    ambrel::List* hits = HitList::New();
    RaycasterBase::CastPointer::Call(raycaster, record, hits);
    EXPECT_EQ(hits->size, 0);
}

TEST_F(RaycasterTest, ThePhysicsRaycasterHitsSpheresUnderThePointerNearestFirst)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    VE::Camera* camera = NewCamera(eye);
    auto* raycaster = world.Add<PhysicsRaycaster>(eye);
    const auto sphere = [&](const char* name, float z) {
        VE::GameObject* go = world.NewGameObject(name);
        NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(0, 0, z));
        static_cast<SphereCollider*>(AddComponent(NativeOf<Velto::GameObject>(go), kClassSphereCollider, nullptr, nullptr))
            ->PostLoad(0);
        return go;
    };
    // Made far one first, so that the scene's order is not the distance order.
    VE::GameObject* far = sphere("Far", 4);
    VE::GameObject* near = sphere("Near", 0);
    PointAtCentreOf(camera);
    ambrel::List* hits = HitList::New();
    // An entry already in the list shows that the cast appends: the nearest hit lands at index 1
    // and takes 1 as its hit index.
    HitList::Add(hits, RaycastHitInfo{});
    RaycasterBase::CastPointer::Call(raycaster, record, hits);
    ASSERT_EQ(hits->size, 3);
    EXPECT_EQ(HitList::At(hits, 1).m_HitObject, near);
    EXPECT_EQ(HitList::At(hits, 2).m_HitObject, far);
    EXPECT_EQ(HitList::At(hits, 1).m_HitIndex, 1.0f);
    const float nearPlane = NativeOf<::Camera>(camera).GetNear();
    // The near sphere is centred at z = 0 with radius 0.5, so its surface facing the camera is at
    // z = -0.5, which is 9.5 from the camera at z = -10. The normal there points back at the
    // camera.
    EXPECT_NEAR(HitList::At(hits, 1).m_HitDistance, 9.5f - nearPlane, 1e-3f) << "the ray starts on the near plane";
    EXPECT_NEAR(HitList::At(hits, 1).m_WorldPosition.z, -0.5f, 1e-3f);
    EXPECT_NEAR(HitList::At(hits, 1).m_WorldNormal.z, -1.0f, 1e-3f);
    EXPECT_EQ(HitList::At(hits, 2).m_SortingOrder, 0);

    raycaster->set_eventLayerMask(0);
    // Both spheres are still under the pointer, so after emptying the list only the mask can
    // explain a size of 0.
    HitList::Clear(hits);
    RaycasterBase::CastPointer::Call(raycaster, record, hits);
    EXPECT_EQ(hits->size, 0) << "an empty event mask finds nothing";
    for (VE::GameObject* go : {far, near})
        DestroyObjectImmediate(&NativeOf<Velto::GameObject>(go), true);
}

// Compares the whole text, once with no camera and once with one. Both priorities print as the
// lowest 32-bit integer.
TEST_F(RaycasterTest, TheDescriptionNamesTheObjectItsCameraAndBothPriorities)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* raycaster = world.Add<PhysicsRaycaster>(eye);
    EXPECT_EQ(ambrel::StringToUTF8(raycaster->ToString()),
              "Name: Eye\neventCamera: Null\nsortOrderPriority: -2147483648\nrenderOrderPriority: -2147483648");
    VE::Camera* camera = NewCamera(eye);
    // A component has no name of its own, so naming the camera renames the object, and both lines
    // of the text change from Eye to Lens.
    camera->set_name(ambrel::NewString("Lens"));
    EXPECT_EQ(ambrel::StringToUTF8(raycaster->ToString()),
              "Name: Lens\neventCamera: Lens\nsortOrderPriority: -2147483648\nrenderOrderPriority: -2147483648")
        << "the object and its camera share one name";
}

// Two overlapping boxes are under the pointer and a third is well away from it. The sprite's box
// is only 0.2 off centre, so it still covers the ray.
TEST_F(RaycasterTest, The2DRaycasterHitsCollidersUnderThePointerWithTheirSpritesSorting)
{
    VE::GameObject* eye = world.NewGameObject("Eye");
    VE::Camera* camera = NewCamera(eye);
    auto* raycaster = world.Add<Physics2DRaycaster>(eye);
    VE::GameObject* plain = NewBox("Plain", 0, 0);
    VE::GameObject* sprite = NewBox("Sprite", 0.2f, 0);
    auto* renderer = sprite->AddComponent<VE::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    NativeOf<Renderer>(renderer).SetSortingOrder(3);
    NewBox("Elsewhere", 4, 4);
    PointAtCentreOf(camera);

    ambrel::List* hits = HitList::New();
    HitList::Add(hits, RaycastHitInfo{}); // hits already in the list count for the index
    RaycasterBase::CastPointer::Call(raycaster, record, hits);
    ASSERT_EQ(hits->size, 3) << "the two boxes under the pointer";
    // Starts after the entry that was put in by hand. The two boxes lie at the same depth, so the
    // loop accepts them in either order and tells them apart by object.
    for (int32_t i = 1; i < hits->size; ++i)
    {
        RaycastHitInfo& h = HitList::At(hits, i);
        EXPECT_EQ(h.m_Raycaster, raycaster);
        EXPECT_EQ(h.m_HitIndex, float(i));
        EXPECT_EQ(h.m_HitDepth, 0);
        EXPECT_EQ(h.m_ScreenPosition.x, record->get_pointerPosition().x);
        EXPECT_EQ(h.m_WorldPosition.z, 0.0f);
        if (h.m_HitObject == sprite)
        {
            EXPECT_EQ(h.m_SortingOrder, 3);
            // The distance runs to the object's position, not along the ray: sqrt(10 * 10 + 0.2 *
            // 0.2) is about 10.002. The tolerance of 0.001 is tight enough to tell that from 10.
            EXPECT_NEAR(h.m_HitDistance, std::sqrt(100.0f + 0.04f), 1e-3f) << "from the camera to the object";
        }
        else
        {
            EXPECT_EQ(h.m_HitObject, plain);
            EXPECT_EQ(h.m_SortingOrder, 0);
            EXPECT_EQ(h.m_SortingLayerId, 0);
            EXPECT_NEAR(h.m_HitDistance, 10.0f, 1e-3f);
        }
    }
    // The event system puts the sprite's higher order first.
    ambrel::List* sorted = HitList::New();
    // The plain box is slightly nearer, 10 against 10.002, so distance alone would put it first;
    // the sprite leads because its sorting order of 3 beats 0.
    system->RaycastAll(record, sorted);
    ASSERT_GE(sorted->size, 2);
    EXPECT_EQ(HitList::At(sorted, 0).m_HitObject, sprite);

    raycaster->set_eventLayerMask(0);
    HitList::Clear(hits);
    RaycasterBase::CastPointer::Call(raycaster, record, hits);
    EXPECT_EQ(hits->size, 0) << "an empty event mask finds nothing";
}
} // namespace
