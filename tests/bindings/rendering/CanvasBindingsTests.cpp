// Canvas, CanvasGroup and CanvasRenderer through the managed API: every
// internal call reaches the native component (root values from nested
// canvases, the 16-bit sorting order), destroyed targets raise, the
// will-render event, the group's raycast filter, the quad-array mesh path
// and pixel snapping against a live canvas.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/engine-api/Textures.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace canvastest
{
// Notes the order in which the will-render handlers run.
struct Listener : ambrel::Object
{
    // The list is created on first use and lives for the whole program. Calls from an earlier test
    // would still be in it, so a test clears it before it counts.
    static std::vector<int>& Calls()
    {
        static std::vector<int> calls;
        return calls;
    }
    static void First() { Calls().push_back(1); }
    static void Second() { Calls().push_back(2); }
};
} // namespace canvastest

// The same names appear in the DefineClass call and in ListenerMethod's lookup, so a rename has to
// touch all three places.
AMBREL_MANAGED_NAME(canvastest::Listener, "CanvasTests", "Listener")

AMBREL_REGISTER(CanvasBindingTestClasses)
{
    // Registering the two functions by name is what lets ListenerMethod find them and Handler bind
    // delegates to them.
    ambrel::DefineClass<canvastest::Listener>("CanvasTests.dll", "CanvasTests", "Listener")
        .Method<&canvastest::Listener::First>("First")
        .Method<&canvastest::Listener::Second>("Second");
}

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Returns null for a name the class does not declare. The class itself must already be registered,
// since its method list is read without a check.
const ambrel::Method* ListenerMethod(const char* name)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage("CanvasTests", "Listener");
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// Makes a new delegate on every call, with a null target because the listener methods are static.
// Two calls with the same name give different objects that still compare equal, which the removal
// test relies on.
VE::WillRenderCanvasesHandler* Handler(const char* method)
{
    return static_cast<VE::WillRenderCanvasesHandler*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::WillRenderCanvasesHandler>(), nullptr, ListenerMethod(method)));
}

class CanvasBindings : public renderingtest::RenderingApiTest
{
protected:
    using RenderingApiTest::Wrap;
    // Takes a component by reference, so tests need no address-of. The using line above keeps the
    // base's pointer version visible, which this overload would otherwise hide.
    template <class Managed> static Managed* Wrap(Object& native) { return RenderingApiTest::Wrap<Managed>(&native); }
    // Roots go in reverse order of creation, then the materials and textures, then the base
    // fixture. Looking objects up by ID means one that a test already destroyed resolves to null
    // and is skipped.
    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            if (Object* go = Object::IDToPointer(*it))
                DestroyObjectImmediate(go, true);
        m_Roots.clear();
        made.DestroyAll();
        // The event is a static field, so handlers left on it would run in later tests.
        VE::Canvas::willRenderCanvases = nullptr;
        RenderingApiTest::TearDown();
    }
    // The component names end with a null pointer. Just parentless objects are recorded for
    // TearDown; a child is expected to go with its parent's hierarchy.
    Velto::GameObject& MakeUI(const char* name, const char* component, Velto::GameObject* parent = nullptr)
    {
        Velto::GameObject& go = CreateGameObject(name, "RectTransform", component, nullptr);
        if (parent != nullptr)
            go.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_Roots.push_back(go.GetInstanceID());
        return go;
    }
    // The object must have the component, because the result is dereferenced unchecked. The cast
    // is unchecked as well, so Native and classID have to name the same type.
    template <class Native> static Native& ComponentOf(Velto::GameObject& go, ClassID classID)
    {
        return *static_cast<Native*>(go.FindComponentExact(classID));
    }
    // Recorded in made, so TearDown destroys the native material and the test need not.
    VE::Material* NewMaterial(const char* name)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetName(name);
        made.push_back(material);
        return Wrap<VE::Material>(material);
    }
    // IDs instead of pointers, so an entry may outlive its object without dangling.
    std::vector<InstanceID> m_Roots;
    renderingtest::MadeObjects made;
};

TEST_F(CanvasBindings, CanvasPropertiesReachTheNativeCanvasAndItsRoot)
{
    Velto::GameObject& rootObject = MakeUI("Root", "Canvas");
    Velto::GameObject& nestedObject = MakeUI("Nested", "Canvas", &rootObject);
    UI::Canvas& root = ComponentOf<UI::Canvas>(rootObject, kClassCanvas);
    UI::Canvas& nested = ComponentOf<UI::Canvas>(nestedObject, kClassCanvas);
    VE::Canvas* managedRoot = Wrap<VE::Canvas>(root);
    VE::Canvas* managedNested = Wrap<VE::Canvas>(nested);
    // The checks below that read the root's values through the nested canvas rest on this link, so
    // the test stops here if parenting did not set it up.
    ASSERT_EQ(nested.GetParentCanvas(), &root);

    EXPECT_TRUE(managedRoot->get_isRootCanvas());
    EXPECT_FALSE(managedNested->get_isRootCanvas());

    managedRoot->set_scaleFactor(2.5f);
    // 2.5 and 64 have exact float forms, so plain equality is right for them.
    EXPECT_EQ(root.GetScaleFactor(), 2.5f);
    EXPECT_EQ(managedNested->get_scaleFactor(), 2.5f) << "a nested canvas answers with its root's";
    managedRoot->set_referencePixelsPerUnit(64.0f);
    EXPECT_EQ(managedNested->get_referencePixelsPerUnit(), 64.0f);

    // Camera mode without a camera draws as an overlay.
    managedRoot->set_renderMode(VE::RenderMode::ScreenSpaceCamera);
    // The stored mode keeps what was asked for while the getter reports the mode in effect.
    // Assigning a camera below is therefore enough to change the answer, with no second
    // set_renderMode.
    EXPECT_EQ(root.GetStoredRenderMode(), UI::kRenderCamera);
    EXPECT_EQ(managedRoot->get_renderMode(), VE::RenderMode::ScreenSpaceOverlay);
    Velto::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    // This object is not made by MakeUI, so it has to be added to the cleanup list by hand.
    m_Roots.push_back(cameraObject.GetInstanceID());
    Camera& camera = ComponentOf<Camera>(cameraObject, kClassCamera);
    managedRoot->set_worldCamera(Wrap<VE::Camera>(camera));
    EXPECT_EQ(managedRoot->get_renderMode(), VE::RenderMode::ScreenSpaceCamera);
    // Wrapping the same native camera again gives the same managed object, so comparing pointers
    // is enough.
    EXPECT_EQ(managedNested->get_worldCamera(), Wrap<VE::Camera>(camera)) << "the root's camera";
    managedRoot->set_worldCamera(nullptr);
    EXPECT_EQ(managedRoot->get_worldCamera(), nullptr);

    // The sorting order is 16 bits: the int is cut.
    managedNested->set_overrideSorting(true);
    EXPECT_TRUE(nested.GetOverrideSorting());
    EXPECT_TRUE(managedNested->get_overrideSorting());
    // 70000 is 65536 + 4464, and the low 16 bits keep 4464. That fits a signed 16-bit value, so it
    // reads back positive; -3 below fits too and comes back unchanged.
    managedNested->set_sortingOrder(70000);
    EXPECT_EQ(managedNested->get_sortingOrder(), 70000 - 65536);
    managedNested->set_sortingOrder(-3);
    EXPECT_EQ(nested.GetSortingOrder(), -3);
    managedRoot->set_sortingLayerID(0);
    // These getters are compared with the native ones instead of with fixed numbers, so the test
    // does not depend on the defaults.
    EXPECT_EQ(managedRoot->get_sortingLayerID(), root.GetSortingLayerID());
    EXPECT_EQ(managedRoot->get_pixelPerfect(), root.GetPixelPerfect());
    EXPECT_EQ(managedRoot->get_renderOrder(), root.GetRenderOrder());

    // One shared material, the same wrapper every time.
    VE::Material* material = VE::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    // Checks both the native object behind the wrapper and, on the next line, that a second call
    // returns the identical wrapper.
    EXPECT_EQ(NativeOf<Material>(material), UI::Canvas::GetDefaultCanvasMaterial());
    EXPECT_EQ(VE::Canvas::GetDefaultCanvasMaterial(), material);
}

TEST_F(CanvasBindings, ADestroyedTargetRaisesNullReference)
{
    Velto::GameObject& go = MakeUI("Doomed", "Canvas");
    // The wrappers must be taken while the components live. What is tested is a managed object
    // that outlasts its native half.
    VE::Canvas* canvas = Wrap<VE::Canvas>(ComponentOf<UI::Canvas>(go, kClassCanvas));
    Velto::GameObject& groupObject = MakeUI("Group", "CanvasGroup");
    VE::CanvasGroup* group = Wrap<VE::CanvasGroup>(ComponentOf<UI::CanvasGroup>(groupObject, kClassCanvasGroup));
    // Destroying the game object takes its component with it. The IDs stay in m_Roots, where
    // TearDown finds nothing for them.
    DestroyObjectImmediate(&go, true);
    DestroyObjectImmediate(&groupObject, true);
    // One getter and one setter, on two classes, both raise with an empty message.
    EXPECT_EQ(ExceptionMessage([&] { canvas->get_scaleFactor(); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([&] { group->set_alpha(0.5f); }), "NullReferenceException: ");
}

TEST_F(CanvasBindings, WillRenderHandlersRunInSubscriptionOrder)
{
    canvastest::Listener::Calls().clear();
    VE::Canvas::SendWillRenderCanvases(); // nobody listens: nothing happens
    // "Second" is subscribed first, so the expected order {2, 1} cannot come from the order in
    // which the methods were declared.
    VE::Canvas::add_willRenderCanvases(Handler("Second"));
    VE::WillRenderCanvasesHandler* first = Handler("First");
    VE::Canvas::add_willRenderCanvases(first);
    // The delegate passed here is a different object from first. If equality went by identity,
    // First would stay subscribed and, after the next add, the calls would be {2, 1, 1}.
    VE::Canvas::remove_willRenderCanvases(Handler("First")); // an equal delegate removes it
    VE::Canvas::add_willRenderCanvases(first);
    VE::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(canvastest::Listener::Calls(), (std::vector<int>{2, 1}));

    // Removing what was never added leaves the event as it was.
    VE::WillRenderCanvasesHandler* before = VE::Canvas::willRenderCanvases;
    // before holds the chain of both handlers. It is compared here and added back further down.
    VE::Canvas::remove_willRenderCanvases(nullptr);
    EXPECT_EQ(VE::Canvas::willRenderCanvases, before);

    // A delegate of another type does not become the event's.
    VE::Canvas::willRenderCanvases = nullptr;
    // The C++ cast only satisfies the compiler: the object's managed class is still
    // CameraCallback, and it is that class the event's accessor has to reject at run time.
    auto* other = static_cast<VE::WillRenderCanvasesHandler*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::CameraCallback>(), nullptr, ListenerMethod("First")));
    // rfind with position 0 can match only at the start of the text, so a result of 0 means the
    // message begins with this class name. The rest of the message is left open.
    EXPECT_EQ(ExceptionMessage([&] { VE::Canvas::add_willRenderCanvases(other); }).rfind("InvalidCastException", 0),
              0u);
    EXPECT_EQ(VE::Canvas::willRenderCanvases, nullptr);
    // Adding the saved chain to the empty event brings back both handlers in their old order, so
    // the call below gives {2, 1} again.
    VE::Canvas::add_willRenderCanvases(before);

    // The engine calls the static member by name.
    canvastest::Listener::Calls().clear();
    // Looked up with zero parameters. Clearing the calls first makes sure the pair seen afterwards
    // comes from this one invocation.
    ScriptingMethodPtr send = FindScriptingMethod(apitest::EngineClass("Canvas"), "SendWillRenderCanvases", 0);
    ASSERT_NE(send, nullptr);
    ScriptingInvocation(send).Invoke();
    EXPECT_EQ(canvastest::Listener::Calls(), (std::vector<int>{2, 1}));
}

TEST_F(CanvasBindings, GroupPropertiesAndTheRaycastFilter)
{
    Velto::GameObject& go = MakeUI("Group", "CanvasGroup");
    UI::CanvasGroup& native = ComponentOf<UI::CanvasGroup>(go, kClassCanvasGroup);
    VE::CanvasGroup* group = Wrap<VE::CanvasGroup>(native);
    group->set_alpha(0.25f);
    EXPECT_EQ(native.GetAlpha(), 0.25f);
    EXPECT_EQ(group->get_alpha(), 0.25f);
    group->set_interactable(false);
    EXPECT_FALSE(native.GetInteractable());
    EXPECT_FALSE(group->get_interactable());
    EXPECT_EQ(group->get_ignoreParentGroups(), native.GetIgnoreParentGroups());
    // Both values are tried, so a filter that ignored the setting would fail in one of the two
    // rounds.
    for (bool blocks : {true, false})
    {
        group->set_blocksRaycasts(blocks);
        EXPECT_EQ(native.GetBlocksRaycasts(), blocks);
        // The second point lies far outside any rectangle the group could have. It gets the same
        // answer as the origin, so the filter goes by the setting and not by position; the null
        // camera does not matter either.
        for (VE::Vector2 point : {VE::Vector2{0, 0}, VE::Vector2{-1e9f, 5}})
            EXPECT_EQ(group->IsRaycastLocationValid(point, nullptr), blocks);
    }
}

TEST_F(CanvasBindings, RendererStateGoesToTheNativeRenderer)
{
    Velto::GameObject& canvasObject = MakeUI("Canvas", "Canvas");
    Velto::GameObject& go = MakeUI("Graphic", "CanvasRenderer", &canvasObject);
    UI::CanvasRenderer& native = ComponentOf<UI::CanvasRenderer>(go, kClassCanvasRenderer);
    VE::CanvasRenderer* renderer = Wrap<VE::CanvasRenderer>(native);

    // The four channels differ, so swapped components would show. Green is read on the native side
    // and alpha through the managed getter.
    renderer->SetColor(VE::Color{0.5f, 0.25f, 1.0f, 0.75f});
    EXPECT_EQ(native.GetColor().g, 0.25f);
    EXPECT_EQ(renderer->GetColor().a, 0.75f);
    // The rect is x, y, width, height. The native width of 30 shows that the third number was not
    // taken as a right edge, which would give 29.
    renderer->EnableRectClipping(VE::Rect{1, 2, 30, 40});
    EXPECT_TRUE(native.IsClipping());
    EXPECT_EQ(native.GetClipRect().width, 30.0f);
    renderer->DisableRectClipping();
    EXPECT_FALSE(native.IsClipping());
    renderer->set_hasPopInstruction(true);
    EXPECT_TRUE(native.GetHasPopInstruction());
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    EXPECT_EQ(renderer->get_absoluteDepth(), native.GetAbsoluteDepth());
    EXPECT_EQ(renderer->get_hasMoved(), native.HasMoved());

    // SetMaterial with a texture keeps a larger count and replaces the first.
    renderer->set_materialCount(3);
    VE::Material* a = NewMaterial("A");
    VE::Material* b = NewMaterial("B");
    renderer->SetMaterial(a, 2);
    // The cast spells out the texture overload, as opposed to the one with an index used on the
    // line before.
    renderer->SetMaterial(b, static_cast<VE::Texture*>(nullptr));
    EXPECT_EQ(renderer->get_materialCount(), 3);
    EXPECT_EQ(native.GetMaterialID(0), b->GetInstanceID());
    EXPECT_EQ(native.GetMaterialID(2), a->GetInstanceID());
    // From a count of 0 the same call has to make room for its material, so the count grows to 1.
    renderer->set_materialCount(0);
    renderer->SetMaterial(a, static_cast<VE::Texture*>(nullptr));
    EXPECT_EQ(renderer->get_materialCount(), 1) << "at least one";
    auto* texture = NewManaged<VE::Texture2D>("Texture2D");
    texture->Ctor(4, 4, VE::TextureFormat::RGBA32, false);
    // The managed constructor made the native texture, so it is handed to made for cleanup.
    made.push_back(NativeOf<Texture>(texture));
    renderer->SetTexture(texture);
    EXPECT_EQ(native.GetTextureID(), NativeOf<Texture>(texture)->GetTextureID());
    // A null texture is allowed and stores ID 0 instead of raising.
    renderer->SetTexture(nullptr);
    EXPECT_EQ(native.GetTextureID(), 0u);
    // Pop materials have their own count and slots. Index 1 is the last one that a count of 2
    // allows.
    renderer->set_popMaterialCount(2);
    renderer->SetPopMaterial(b, 1);
    EXPECT_EQ(native.GetPopMaterialCount(), 2);
    EXPECT_EQ(native.GetPopMaterials()[1], b->GetInstanceID());
}

TEST_F(CanvasBindings, SetVerticesMakesTwoTrianglesPerQuad)
{
    Velto::GameObject& canvasObject = MakeUI("Canvas", "Canvas");
    Velto::GameObject& go = MakeUI("Graphic", "CanvasRenderer", &canvasObject);
    UI::CanvasRenderer& native = ComponentOf<UI::CanvasRenderer>(go, kClassCanvasRenderer);
    VE::CanvasRenderer* renderer = Wrap<VE::CanvasRenderer>(native);
    // Makes n copies of simpleVert with differing x positions. The array length is separate from
    // the size given to SetVertices, so the two can disagree on purpose below.
    auto vertices = [](size_t n)
    {
        auto* array =
            static_cast<ambrel::ArrayOf<VE::UIVertex>*>(ambrel::NewArray(VE::ManagedClassOf<VE::UIVertex>(), n));
        for (size_t i = 0; i < n; ++i)
        {
            (*array)[i] = VE::UIVertex::simpleVert;
            (*array)[i].position = VE::Vector3{float(i), float(i % 4), 0};
        }
        return array;
    };

    renderer->SetVertices(vertices(8), 8);
    SharedMeshData* data = native.GetSharedMeshData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->vertexData.GetVertexCount(), 8u);
    const std::vector<uint16_t> indices(data->GetIndices(), data->GetIndices() + data->GetIndexCount());
    // A quad that starts at vertex v gives v, v+1, v+2 and v+2, v+3, v. For the second quad v is
    // 4, hence 4, 5, 6, 6, 7, 4.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // A size of 6 takes two whole quads: enough with 8 vertices, too few with 6.
    renderer->SetVertices(vertices(8), 6);
    // 6 is rounded up to the next multiple of 4, so all 8 vertices are taken, not 6.
    EXPECT_EQ(native.GetSharedMeshData()->vertexData.GetVertexCount(), 8u);
    SharedMeshData* kept = native.GetSharedMeshData();
    // The rounded size of 8 needs vertices 6 and 7, which an array of 6 does not have. The mesh
    // pointer was saved before the call to show that the failure replaces nothing.
    EXPECT_EQ(ExceptionMessage([&] { renderer->SetVertices(vertices(6), 6); }).rfind("IndexOutOfRangeException", 0),
              0u);
    EXPECT_EQ(native.GetSharedMeshData(), kept) << "the geometry stays as it was";
    // A null array raises when there is something to read. With size 0 it is accepted and leaves a
    // mesh with no vertices.
    EXPECT_EQ(ExceptionMessage([&] { renderer->SetVertices(nullptr, 1); }).rfind("NullReferenceException", 0), 0u);
    renderer->SetVertices(nullptr, 0);
    ASSERT_NE(native.GetSharedMeshData(), nullptr);
    EXPECT_EQ(native.GetSharedMeshData()->vertexData.GetVertexCount(), 0u) << "an empty mesh";
    // Clear differs from setting zero vertices: the renderer then has no mesh at all.
    renderer->Clear();
    EXPECT_EQ(native.GetSharedMeshData(), nullptr);
}

TEST_F(CanvasBindings, PixelSnappingReadsTheLiveCanvas)
{
    Velto::GameObject& canvasObject = MakeUI("Canvas", "Canvas");
    UI::Canvas& canvas = ComponentOf<UI::Canvas>(canvasObject, kClassCanvas);
    UI::RectTransform& canvasRect = *CastToRectTransform(canvasObject.GetTransformPtr());
    canvasRect.SetPivot(Vector2f(0, 0));
    Velto::GameObject& element = MakeUI("Element", "CanvasRenderer", &canvasObject);
    canvas.SetRenderMode(UI::kRenderOverlay);
    canvas.SetScaleFactor(2.0f);
    VE::Canvas* managedCanvas = Wrap<VE::Canvas>(canvas);
    // The wrapper is typed as Transform, although MakeUI gave the object a RectTransform; the cast
    // to RectTransform further down depends on that.
    VE::Transform* managedElement = Wrap<VE::Transform>(*element.GetTransformPtr());

    // The grid starts at the canvas rect's origin, whatever drives the rect.
    const float x0 = canvasRect.GetRect().x;
    // Scale by 2, round to a whole pixel counted from x0, scale back. With x0 = 0: 20.6 + 0.5 =
    // 21.1, floor gives 21, and 21 / 2 = 10.5.
    const float expected = (x0 + std::floor(2.0f * 10.3f - x0 + 0.5f)) / 2.0f;
    // The point is given in the element's own space. Subtracting its position before the call and
    // adding it after makes 10.3 the coordinate in canvas space, wherever the element sits.
    const Vector3f at = element.GetTransform().GetLocalPosition();
    const VE::Vector2 snapped =
        VE::RectTransformUtility::PixelAdjustPoint(VE::Vector2{10.3f - at.x, 0}, managedElement, managedCanvas);
    EXPECT_NEAR(snapped.x + at.x, expected, 1e-4f);

    // In world mode there is no pixel grid to snap to, so the value comes back exactly and plain
    // equality holds. A null canvas is treated the same way.
    canvas.SetRenderMode(UI::kRenderWorld);
    EXPECT_EQ(VE::RectTransformUtility::PixelAdjustPoint(VE::Vector2{10.3f, 0}, managedElement, managedCanvas).x,
              10.3f);
    EXPECT_EQ(VE::RectTransformUtility::PixelAdjustPoint(VE::Vector2{10.3f, 0}, managedElement, nullptr).x, 10.3f);
    // The canvas is still in world mode here, so the element's rect must come back unadjusted.
    const VE::Rect unchanged =
        VE::RectTransformUtility::PixelAdjustRect(static_cast<VE::RectTransform*>(managedElement), managedCanvas);
    const Rectf rect = CastToRectTransform(element.GetTransformPtr())->GetRect();
    EXPECT_EQ(unchanged.width, rect.width);
    // A null rect transform gives a rect of zero width instead of raising.
    const VE::Rect none = VE::RectTransformUtility::PixelAdjustRect(nullptr, managedCanvas);
    EXPECT_EQ(none.width, 0.0f);
}
} // namespace
