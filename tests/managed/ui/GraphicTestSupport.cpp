/*
 * Gives the graphic tests components that note their calls, UI objects to act on and a way to read
 * the results back. The noting overrides push "name:what" lines to one shared journal, so a test
 * clears it, runs a pass and compares both content and order. GraphicScene builds canvases and
 * rects through the managed API; RebuildPass then runs the queued rebuilds and UpdateCanvases the
 * canvas update. RendererPositions reads the native mesh, bypassing the managed side. The
 * registration at the end ties the C++ types to their managed names.
 */
#include "tests/managed/ui/GraphicTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "managed/ui/CanvasUpdateRegistry.h"

namespace graphictest
{
void NotingGraphic::OnPopulateMesh(VertexHelper* vh)
{
    // Noted before the base call, so the line stands even if building the quad then fails.
    uitest::Journal().push_back(uitest::NameOf(this) + ":geometry");
    Graphic::OnPopulateMesh(vh);
}

void NotingModifier::ModifyEngineMesh(VE::Mesh* mesh)
{
    // The mesh is left as it came: `extra` has no effect on this path.
    uitest::Journal().push_back(uitest::NameOf(this) + ":modify mesh");
    (void)mesh;
}

void NotingModifier::ModifyMesh(VertexHelper* vh)
{
    uitest::Journal().push_back(uitest::NameOf(this) + ":modify");
    // Vertices go in without triangles, so they raise the count and draw nothing. A zero or
    // negative `extra` adds none.
    for (int32_t i = 0; i < extra; ++i)
        vh->AddVertex(VE::Vector3{0, 0, 0}, VE::Color32{0, 0, 0, 0}, VE::Vector2{0, 0});
}

VE::Material* NotingMaterialFilter::GetModifiedMaterial(VE::Material* baseMaterial)
{
    uitest::Journal().push_back(uitest::NameOf(this) + ":material from " + uitest::NameOf(baseMaterial));
    // With no replacement the incoming material is passed on, so the filter can note a call
    // without changing the result.
    return replacement != nullptr ? replacement : baseMaterial;
}

bool NotingRaycastFilter::IsRaycastLocationValid(VE::Vector2, VE::Camera*)
{
    // Noted under the game object's name and before the answer is given, so a refusal shows in the
    // journal too.
    uitest::Journal().push_back(uitest::NameOf(get_gameObject()) + ":filter");
    return accept;
}

ambrel::Delegate* DirtyListener::Action(const char* method)
{
    // The target is null because the listeners are static; the 0 asks for the overload without
    // parameters. A new delegate is made per call, so removing a listener relies on delegates
    // being equal by method, not by identity.
    return ambrel::NewDelegate(VE::ManagedClassOf<VE::Events::EventAction>(), nullptr,
                               VE::UI::DeclaredMethod(VE::ManagedClassOf<DirtyListener>(), method, 0));
}

VE::GameObject* GraphicScene::NewCanvas(const char* name, VE::Vector2 size)
{
    VE::GameObject* go = m_World.NewGameObject(name);
    auto* rect = go->AddComponent<VE::RectTransform>();
    EXPECT_NE(rect, nullptr);
    auto* canvas = go->AddComponent<VE::Canvas>();
    EXPECT_NE(canvas, nullptr);
    canvas->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    rect->set_sizeDelta(size);
    return go;
}

VE::GameObject* GraphicScene::NewUIObject(const char* name, VE::GameObject* parent, VE::Vector2 size,
                                          VE::Vector2 position)
{
    VE::GameObject* go = m_World.NewGameObject(name);
    auto* rect = go->AddComponent<VE::RectTransform>();
    EXPECT_NE(rect, nullptr);
    // A null parent leaves the object at the root, under no canvas. Parenting comes before size
    // and position because both are relative to the parent.
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(position);
    // The renderer is in place before NewGraphic adds the graphic, which is enabled as it is
    // added.
    EXPECT_NE(go->AddComponent<VE::CanvasRenderer>(), nullptr);
    return go;
}

void RebuildPass()
{
    VE::UI::CanvasRebuildRegistry::RunRebuild();
}

void UpdateCanvases()
{
    UI::PrepareCanvasesForRendering();
}

bool QueuedForGraphic(Graphic* graphic)
{
    return VE::UI::CanvasRebuildRegistry::get_instance()->m_GraphicQueue->Contains(graphic);
}

std::vector<Vector3f> RendererPositions(Graphic* graphic)
{
    std::vector<Vector3f> out;
    auto* renderer =
        static_cast<UI::CanvasRenderer*>(static_cast<::Object*>(graphic->get_canvasRenderer()->m_CachedPtr));
    SharedMeshData* data = renderer->GetSharedMeshData();
    // No mesh and a mesh without vertices give the same empty result, so a caller cannot tell them
    // apart.
    if (data == nullptr || data->vertexData.GetVertexCount() == 0)
        return out;
    // The iterator steps by the vertex stride, passing over whatever other channels lie between
    // two positions.
    StrideIterator<Vector3f> it =
        data->vertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    for (uint32_t i = 0; i < data->vertexData.GetVertexCount(); ++i, ++it)
        out.push_back(*it);
    return out;
}
} // namespace graphictest

AMBREL_REGISTER(UIGraphicTestClasses)
{
    using namespace ambrel;
    using namespace graphictest;
    const char* tests = "Tests";
    constexpr uint16_t kOverride = kMethodFamily | kMethodVirtual;
    // DirtyListener::Action finds these methods by their string names, so a name changed here must
    // change in the tests that pass it.
    DefineClass<DirtyListener>(uitest::kTestAssembly, tests, "DirtyListener")
        .Method<&DirtyListener::Layout>("Layout")
        .Method<&DirtyListener::Vertices>("Vertices")
        .Method<&DirtyListener::Material>("Material");
    DefineClass<NotingGraphic>(uitest::kTestAssembly, tests, "NotingGraphic")
        .Parent("VeltoEngine.UI", "Graphic")
        .Method<&NotingGraphic::Ctor>(".ctor")
        .Method<&NotingGraphic::OnPopulateMesh>("OnPopulateMesh", kOverride);
    // Both C++ methods are registered under the one managed name ModifyMesh and differ by
    // parameter type; together they fill the two overloads of the interface.
    DefineClass<NotingModifier>(uitest::kTestAssembly, tests, "NotingModifier")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IMeshModifier")
        .Field("extra", &NotingModifier::extra)
        .Method<&NotingModifier::ModifyEngineMesh>("ModifyMesh", kMethodPublic | kMethodVirtual)
        .Method<&NotingModifier::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual);
    DefineClass<NotingMaterialFilter>(uitest::kTestAssembly, tests, "NotingMaterialFilter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IMaterialFilter")
        .Field("replacement", &NotingMaterialFilter::replacement)
        .Method<&NotingMaterialFilter::GetModifiedMaterial>("GetModifiedMaterial", kMethodPublic | kMethodVirtual);
    DefineClass<NotingRaycastFilter>(uitest::kTestAssembly, tests, "NotingRaycastFilter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine", "ICanvasRaycastFilter")
        .Field("accept", &NotingRaycastFilter::accept)
        .Method<&NotingRaycastFilter::IsRaycastLocationValid>("IsRaycastLocationValid", kMethodPublic | kMethodVirtual);
}
