// Meshes, mesh filters and renderers through the managed API: the array and
// list forms of the channels, readable-flag refusals, the size checks of the
// list forms, materials and sorting of renderers, and BoneWeight.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Meshes.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <functional>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;
using Capture = velto::test::ScopedLogCapture;

// A name starting with 'S' is taken as "System." plus a class name: "System.Int32" + 7 leaves
// "Int32", looked up in the core library. Other names are looked up as engine classes, so an
// engine class starting with 'S' does not fit here. T must have the layout of the named class,
// because the cast of the new array is not checked.
template <class T> ambrel::ArrayOf<T>* ArrayOf(const char* className, std::initializer_list<T> values)
{
    ambrel::Class* klass = className[0] == 'S' ? ambrel::FindClass(ambrel::GetCorlib(), "System", className + 7)
                                               : ambrel::FindClassInAnyImage("VeltoEngine", className);
    auto* array = static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(klass, values.size()));
    size_t i = 0;
    for (const T& v : values)
        (*array)[i++] = v;
    return array;
}

// A List`1 of a value type as scripts hand it over: room for `capacity`, the
// first values.size() in use.
template <class T> ambrel::List* ListOf(const char* className, std::initializer_list<T> values, size_t capacity)
{
    // The element class closes the generic List`1 and also types the backing array, so both agree.
    // The capacity must be at least values.size(), as the loop below copies every value.
    ambrel::Class* element = ambrel::FindClassInAnyImage("VeltoEngine", className);
    ambrel::List* list = static_cast<ambrel::List*>(ambrel::NewObject(ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {element})));
    auto* items = static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(element, capacity));
    size_t i = 0;
    for (const T& v : values)
        (*items)[i++] = v;
    // The list's fields are written directly instead of adding items one by one, which lets the
    // array be longer than the count. With kTriangle and capacity 8, items has length 8 and size
    // is 3.
    list->items = items;
    list->size = static_cast<int32_t>(values.size());
    return list;
}

const std::initializer_list<VE::Vector3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Keeps two cleanup lists: game objects by pointer, and meshes and materials by instance ID. A
// test may destroy a mesh or a component itself, but not a listed game object, whose pointer would
// then dangle in TearDown.
class MeshBindings : public renderingtest::RenderingApiTest
{
protected:
    void TearDown() override
    {
        // Game objects go first, and their filters and renderers with them, before the meshes and
        // materials those components point to.
        for (Velto::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        objects.clear();
        made.DestroyAll();
        RenderingApiTest::TearDown();
    }
    VE::Mesh* NewMesh()
    {
        auto* mesh = NewManaged<VE::Mesh>("Mesh");
        // The wrapper comes from NewManaged without a native mesh; Ctor makes it, so NativeOf is
        // usable only from here on.
        mesh->Ctor();
        made.push_back(NativeOf<Mesh>(mesh));
        return mesh;
    }
    // Vertices go in before triangles because indices have to refer to vertices that exist; the
    // size-check test shows index 7 being refused on this three-vertex mesh.
    VE::Mesh* TriangleMesh()
    {
        VE::Mesh* mesh = NewMesh();
        mesh->set_vertices(ArrayOf<VE::Vector3>("Vector3", kTriangle));
        mesh->set_triangles(ArrayOf<int32_t>("System.Int32", {0, 1, 2}));
        return mesh;
    }
    // Also used for mesh filters. The class ID has to name a component that Managed can stand for,
    // since Wrap casts without checking: VE::Renderer with kClassMeshRenderer works because a mesh
    // renderer is a renderer.
    template <class Managed> Managed* AddRenderer(ClassID classID)
    {
        Velto::GameObject& go = CreateGameObject("Renderer", "Transform", nullptr);
        objects.push_back(&go);
        return Wrap<Managed>(AddComponent(go, classID, nullptr, nullptr));
    }
    VE::Material* NewMaterial(const char* name)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetName(name);
        made.push_back(material);
        return Wrap<VE::Material>(material);
    }
    std::vector<Velto::GameObject*> objects;
    renderingtest::MadeObjects made;
};

TEST_F(MeshBindings, ChannelsThroughArraysAndLists)
{
    VE::Mesh* mesh = NewMesh();
    ASSERT_NE(mesh->get_vertices(), nullptr) << "a new mesh gives an empty array, not null";
    EXPECT_EQ(mesh->get_vertices()->length, 0u);

    // The list's count decides, not its capacity.
    mesh->SetVertices(ListOf<VE::Vector3>("Vector3", kTriangle, 8));
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    // The reversed order makes the first index 2, so the check below tells stored order from
    // sorted or default indices.
    mesh->set_triangles(ArrayOf<int32_t>("System.Int32", {2, 1, 0}));
    ambrel::ArrayOf<int32_t>* triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->length, 3u);
    EXPECT_EQ((*triangles)[0], 2);

    mesh->set_uv(ArrayOf<VE::Vector2>("Vector2", {{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(mesh->get_uv()->length, 3u);
    EXPECT_EQ(mesh->get_uv2()->length, 0u) << "one uv channel only";
    // Three elements in an array of four: again the count has to decide, giving three uvs.
    // Channels count from 0, so channel 1 is the second set.
    mesh->SetUVs(1, ListOf<VE::Vector2>("Vector2", {{0.5f, 0.5f}, {1, 1}, {0, 0}}, 4));
    ASSERT_EQ(mesh->get_uv2()->length, 3u) << "channel 1 is uv2";
    EXPECT_EQ((*mesh->get_uv2())[0].x, 0.5f);

    mesh->set_colors32(ArrayOf<VE::Color32>("Color32", {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}));
    // Colours set as bytes are read back as floats from the same channel: green 255 of the second
    // vertex becomes 255/255 = 1.0.
    EXPECT_EQ((*mesh->get_colors())[1].g, 1.0f);
    mesh->RecalculateNormals();
    EXPECT_EQ(mesh->get_normals()->length, 3u);
    mesh->RecalculateBounds();
    const VE::Bounds bounds = mesh->get_bounds();
    // Extents are half the size: the vertices span 0 to 1 in x, so the extent is 0.5.
    EXPECT_FLOAT_EQ(bounds.extents.x, 0.5f);

    mesh->Clear();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_EQ(mesh->get_triangles()->length, 0u);
}

TEST_F(MeshBindings, SubmeshesAndTheEngineSizeChecks)
{
    VE::Mesh* mesh = TriangleMesh();
    Mesh* native = NativeOf<Mesh>(mesh);
    // Starting from three submeshes makes the drop to one visible; a fresh mesh could pass the
    // check without set_triangles doing anything.
    native->SetSubMeshCount(3, false);
    mesh->set_triangles(ArrayOf<int32_t>("System.Int32", {0, 1, 2}));
    EXPECT_EQ(native->GetSubMeshCount(), 1u) << "set_triangles leaves one submesh";

    // One capture serves the whole rest of the test. That works because each refusal has its own
    // text, so each count stays at 1.
    Capture log(Capture::Source::kPreprocess);
    mesh->set_triangles(ArrayOf<int32_t>("System.Int32", {0, 1}));
    EXPECT_EQ(log.Count("must be a multiple of 3"), 1u);
    // One normal for three vertices: the lengths differ, so the write is refused and the mesh
    // stays without normals, as the last check confirms.
    mesh->set_normals(ArrayOf<VE::Vector3>("Vector3", {{0, 0, 1}}));
    EXPECT_EQ(log.Count("Mesh.normals is out of bounds"), 1u);
    // A bad submesh index logs and gives an empty array rather than null, so the length can be
    // read directly.
    EXPECT_EQ(mesh->GetIndices(5)->length, 0u);
    EXPECT_EQ(log.Count("Failed getting indices. Submesh index is out of bounds."), 1u);
    // The count of three is fine, but index 7 points past the last vertex, 2.
    mesh->SetIndices(ArrayOf<int32_t>("System.Int32", {0, 1, 7}), VE::MeshTopology::Triangles, 0);
    EXPECT_EQ(log.Count("referencing out of bounds vertices"), 1u);
    // The indices are still {0, 1, 2}. Had either refused write gone through, the last element
    // would be 7 or missing.
    EXPECT_EQ((*mesh->get_triangles())[2], 2) << "a refused write leaves the mesh as it was";
    EXPECT_EQ(mesh->get_normals()->length, 0u);
}

TEST_F(MeshBindings, AnUnreadableMeshRefusesGeometryButKeepsBoundsAndCount)
{
    VE::Mesh* mesh = TriangleMesh();
    Mesh* native = NativeOf<Mesh>(mesh);
    native->SetName("Locked");
    // The flag is cleared only after the geometry is in, since set_vertices itself is refused on
    // an unreadable mesh. The name is set because the messages quote it.
    native->SetIsReadable(false);
    const struct
    {
        // Some calls check their own result as well: a refused getter gives an empty array. SetUVs
        // and SetTriangles are given null, and the access message is still what gets logged.
        std::function<void()> call;
        const char* message;
    } rows[] = {
        {[&] { EXPECT_EQ(mesh->get_vertices()->length, 0u); }, "Not allowed to access vertices on mesh 'Locked'"},
        {[&] { mesh->set_vertices(ArrayOf<VE::Vector3>("Vector3", {})); },
         "Not allowed to access vertices on mesh 'Locked'"},
        {[&] { EXPECT_EQ(mesh->get_triangles()->length, 0u); }, "Not allowed to access triangles on mesh 'Locked'"},
        {[&] { mesh->SetUVs(0, nullptr); }, "Not allowed to access uvs on mesh 'Locked'"},
        {[&] { mesh->get_uv2(); }, "Not allowed to access uv2 on mesh 'Locked'"},
        {[&] { mesh->get_colors32(); }, "Not allowed to access colors on mesh 'Locked'"},
        {[&] { mesh->RecalculateBounds(); }, "Not allowed to call RecalculateBounds() on mesh 'Locked'"},
        {[&] { mesh->GetIndices(0); }, "Not allowed to call GetIndices() on mesh 'Locked'"},
        {[&] { mesh->SetTriangles(nullptr, 0); }, "Not allowed to call SetTriangles() on mesh 'Locked'"},
    };
    for (const auto& row : rows)
    {
        // The capture must be new for each row: the first two rows log the same text, so a shared
        // one would count 2 at the second.
        Capture log(Capture::Source::kPreprocess);
        row.call();
        EXPECT_EQ(log.CountExact(row.message), 1u) << row.message;
    }
    // Vertex count and bounds stay available while the geometry is locked, and they still describe
    // the triangle.
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_FLOAT_EQ(mesh->get_bounds().extents.x, 0.5f);
    native->SetIsReadable(true);
    // One of the rows tried to set an empty vertex array. Finding three vertices once the mesh is
    // readable again proves that the refusal happened before any write.
    EXPECT_EQ(mesh->get_vertices()->length, 3u) << "nothing changed meanwhile";
}

TEST_F(MeshBindings, UvListsMustMatchTheDimensionTheyClaim)
{
    VE::Mesh* mesh = TriangleMesh();
    // The uvs start at 1 while the lists offered below hold only 0, so a write that slipped
    // through would change the value checked after each row.
    mesh->set_uv(ArrayOf<VE::Vector2>("Vector2", {{1, 1}, {1, 1}, {1, 1}}));
    ambrel::List* pairs = ListOf<VE::Vector2>("Vector2", {{0, 0}, {0, 0}, {0, 0}}, 3);
    const struct
    {
        const char* what;
        ambrel::List* list;
        // The dimension is the number of floats per element and has to match the element size: a
        // Vector2 takes 2 * 4 = 8 bytes, whereas dimension 4 would need 16 and dimension 3 would
        // need 12. The rows with a bad channel use the matching dimension 2, so the channel is the
        // one thing wrong.
        int32_t channel, dimension;
        const char* message;
    } rows[] = {
        {"four floats from two-float elements", pairs, 0, 4,
         "ArgumentException: The uv dimension 4 does not match the list's 8-byte elements"},
        {"three floats from two-float elements", pairs, 0, 3,
         "ArgumentException: The uv dimension 3 does not match the list's 8-byte elements"},
        {"no floats", pairs, 0, 0, "ArgumentException: The uv dimension 0 does not match the list's 8-byte elements"},
        {"a negative channel", pairs, -1, 2, "ArgumentException: The uv channel index -1 is out of range (0 to 3)"},
        {"a channel past the last", pairs, 4, 2, "ArgumentException: The uv channel index 4 is out of range (0 to 3)"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(ExceptionMessage([&] { mesh->SetUVInternal(row.list, row.channel, row.dimension); }), row.message)
            << row.what;
        EXPECT_EQ((*mesh->get_uv())[0].x, 1.0f) << row.what << ": the uvs are untouched";
    }
    // Elements as wide as the dimension are taken.
    mesh->SetUVInternal(ListOf<VE::Vector3>("Vector3", {{0.25f, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 3), 0, 3);
    // A Vector3 has 3 * 4 = 12 bytes, which fits dimension 3. Reading through the two-float getter
    // still gives the first component, 0.25.
    EXPECT_EQ((*mesh->get_uv())[0].x, 0.25f);
}

TEST_F(MeshBindings, FiltersHandOutTheirOwnMeshAndKeepTheShared)
{
    auto* filter = AddRenderer<VE::MeshFilter>(kClassMeshFilter);
    VE::Mesh* shared = TriangleMesh();
    filter->set_sharedMesh(shared);
    EXPECT_EQ(filter->get_sharedMesh(), shared);
    // The first get_mesh makes a copy and puts it in the filter, so from then on get_sharedMesh
    // returns the copy too. The original mesh is left to its other users.
    VE::Mesh* own = filter->get_mesh();
    ASSERT_NE(own, nullptr);
    // The getter created this mesh, not NewMesh, so the test has to record it for cleanup itself.
    made.push_back(NativeOf<Mesh>(own));
    EXPECT_NE(own, shared) << "the filter's own copy";
    EXPECT_EQ(filter->get_mesh(), own) << "made once";
    EXPECT_EQ(filter->get_sharedMesh(), own);
    filter->set_mesh(nullptr);
    EXPECT_EQ(filter->get_sharedMesh(), nullptr);
}

TEST_F(MeshBindings, RendererMaterialSlotsAndSorting)
{
    auto* renderer = AddRenderer<VE::Renderer>(kClassMeshRenderer);
    Renderer* native = NativeOf<Renderer>(renderer);
    VE::Material* a = NewMaterial("A");
    renderer->set_material(a);
    EXPECT_EQ(native->GetMaterialCount(), 1) << "a first slot is made";

    VE::Material* b = NewMaterial("B");
    auto* three = static_cast<ambrel::ArrayOf<VE::Material*>*>(
        ambrel::NewArray(ambrel::FindClassInAnyImage("VeltoEngine", "Material"), 3));
    (*three)[0] = a, (*three)[1] = nullptr, (*three)[2] = b;
    renderer->set_sharedMaterials(three);
    // This replaces slot 0 alone: {A, null, B} becomes {B, null, B}. The empty middle slot has to
    // survive as null and not be squeezed out.
    renderer->set_material(b);
    ambrel::ArrayOf<VE::Material*>* slots = renderer->get_sharedMaterials();
    ASSERT_EQ(slots->length, 3u) << "three slots stay three";
    EXPECT_EQ((*slots)[0], b);
    EXPECT_EQ((*slots)[1], nullptr);

    // Reading the material makes an instance from slot 0 and stores it there, so a script can
    // change it without touching B. The second call returns the same instance, and its name shows
    // where it came from.
    VE::Material* own = renderer->get_material();
    made.push_back(NativeOf<Material>(own));
    EXPECT_NE(own, b);
    EXPECT_EQ(ambrel::StringToUTF8(own->get_name()), "B (Instance)");
    EXPECT_EQ(renderer->get_material(), own) << "the instance is kept in slot 0";
    EXPECT_EQ(ExceptionMessage([&] { renderer->set_sharedMaterials(nullptr); }),
              "NullReferenceException: material array is null");
    // The null array is refused before any slot is touched, so the count is still 3.
    EXPECT_EQ(native->GetMaterialCount(), 3);

    // The order is kept in 16 signed bits, so larger values wrap: 40000 - 65536 = -25536, and
    // 65543 - 65536 = 7. A value in range such as -1 comes back unchanged.
    for (auto [set, stored] : {std::pair{40000, -25536}, {-1, -1}, {65536 + 7, 7}})
    {
        renderer->set_sortingOrder(set);
        EXPECT_EQ(renderer->get_sortingOrder(), stored) << set;
    }
    renderer->set_enabled(false);
    EXPECT_FALSE(native->GetEnabled());
    EXPECT_FALSE(renderer->get_isVisible());

    auto* skinned = AddRenderer<VE::SkinnedMeshRenderer>(kClassSkinnedMeshRenderer);
    Capture log(Capture::Source::kPreprocess);
    // No mesh has been assigned, so there are no weights and size is 0. The bad index is logged,
    // not raised as an exception.
    skinned->SetBlendShapeWeight(-1, 0.5f);
    EXPECT_EQ(log.CountExact("Array index (-1) is out of bounds (size=0)"), 1u);
}

TEST_F(MeshBindings, DeadReceiversRaiseNullReference)
{
    VE::Mesh* mesh = TriangleMesh();
    DestroySingleObject(NativeOf<Mesh>(mesh));
    auto* renderer = AddRenderer<VE::Renderer>(kClassMeshRenderer);
    // Only the component is destroyed; its game object stays in `objects` for TearDown.
    DestroyObjectImmediate(NativeOf<Renderer>(renderer), true);
    // Each lambda has a type of its own, so they are wrapped in std::function to share one
    // initializer list.
    for (auto call :
         {std::function<void()>([&] { mesh->get_vertices(); }), std::function<void()>([&] { mesh->get_vertexCount(); }),
          std::function<void()>([&] { mesh->SetUVInternal(nullptr, 0, 2); }),
          std::function<void()>([&] { renderer->set_sortingOrder(1); }),
          std::function<void()>([&] { renderer->get_material(); })})
        EXPECT_EQ(ExceptionMessage(call), "NullReferenceException: ");
}

TEST(BoneWeightValue, ToleranceOfEqualityAgainstExactEquals)
{
    VE::BoneWeight zero{};
    EXPECT_EQ(zero.GetHashCode(), 0);
    VE::BoneWeight a{0.5f, 0.5f, 0, 0, 1, 2, 0, 0};
    VE::BoneWeight b = a;
    // Floats just above 0.5 are about 6e-8 apart, so adding 1e-6 moves the weight by some 17
    // steps. The two values really differ and do not round to the same float.
    b.set_weight0(0.5f + 1e-6f);
    EXPECT_TRUE(VE::BoneWeight::op_Equality(a, b));
    // A plain TEST has no fixture to start the managed API, and the class lookup for boxing needs
    // it. The checks above work on plain values and do without.
    apitest::StartEngineApi();
    ambrel::Object* boxed = ambrel::Box(ambrel::FindClassInAnyImage("VeltoEngine", "BoneWeight"), &b);
    // Equals allows no tolerance, so the pair that operator == has just accepted is unequal here,
    // while b matches its own boxed value.
    EXPECT_FALSE(a.Equals(boxed));
    EXPECT_TRUE(b.Equals(boxed));
    // The weights are still within tolerance; the changed bone index alone makes the pair unequal.
    b.set_boneIndex3(4);
    EXPECT_TRUE(VE::BoneWeight::op_Inequality(a, b));
    EXPECT_FALSE(a.Equals(nullptr));
}
} // namespace
