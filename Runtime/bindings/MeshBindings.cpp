// VeltoEngine.Mesh and VeltoEngine.MeshFilter: the native side of their
// internal calls, registered in this order. Geometry access needs a readable
// mesh; a refused access is logged, never raised.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"

#include <vector>

namespace
{
// Null while there is no MonoManager. The pointer leads into the manager's own data, so the caller
// does not own it, and it is fetched again on each use rather than stored.
const CommonScriptingClasses* Classes()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}
// This and the accessors after it turn a missing manager into a null class instead of reading
// through a null pointer.
ScriptingClassPtr Vector2Class()
{
    return Classes() ? Classes()->vector2 : nullptr;
}
ScriptingClassPtr Vector3Class()
{
    return Classes() ? Classes()->vector3 : nullptr;
}
ScriptingClassPtr Vector4Class()
{
    return Classes() ? Classes()->vector4 : nullptr;
}
ScriptingClassPtr ColorClass()
{
    return Classes() ? Classes()->color : nullptr;
}
ScriptingClassPtr Color32Class()
{
    return Classes() ? Classes()->color32 : nullptr;
}
ScriptingClassPtr Int32Class()
{
    return Classes() ? Classes()->systemInt32 : nullptr;
}

// The mesh behind `this` when scripts may touch its geometry; otherwise the
// refusal is logged with the mesh's name and null returned.
Mesh* ReadableMesh(ScriptingObjectPtr self, const char* refusal)
{
    Mesh* mesh = ResolveSelf<Mesh>(self);
    // refusal must hold exactly one %s, which takes the mesh name. Callers branch on the null
    // result: setters then do nothing, and getters go on to return an array built from no values.
    VELTO_FAIL_IF_MODE_V(!mesh->IsReadable(), FormatString(refusal, mesh->GetName()), kLogModeError,
                         mesh->GetInstanceID(), nullptr);
    return mesh;
}

// Null and empty arrays both come out as count 0 with a null pointer, so element 0 is never asked
// of an array that has none. The pointer leads into the managed array itself, with nothing copied
// here, and T must have the exact size of a managed element because sizeof(T) is the stride.
template <class T> const T* ArrayData(ScriptingArrayPtr array, int& count)
{
    count = array ? GetScriptingArrayLength(array) : 0;
    return count > 0 ? static_cast<const T*>(GetScriptingArrayElementAddress(array, 0, sizeof(T))) : nullptr;
}

// klass and T have to describe the same element layout, since the values are handed over as raw T.
// An empty vector asks for an array of length 0.
template <class T> ScriptingArrayPtr ToArray(ScriptingClassPtr klass, const std::vector<T>& values)
{
    return CreateScriptingArrayFromValues(klass, values.data(), static_cast<int>(values.size()));
}

// An index such as 65535 reads the same through uint32_t and int32_t; the two differ only from
// 2147483648 up, where the int turns negative. That lets the vector's buffer be passed on without
// a converting copy.
ScriptingArrayPtr IndicesToArray(const std::vector<uint32_t>& indices)
{
    // Indices stay below 65536: their int form is the same bits.
    return CreateScriptingArrayFromValues(Int32Class(), reinterpret_cast<const int32_t*>(indices.data()),
                                          static_cast<int>(indices.size()));
}

// These texts are format strings for ReadableMesh. The getter, array setter and list setter of
// vertices, normals and tangents share one text each, so a script sees the same message whichever
// way it was refused.
const char kVertices[] = "Not allowed to access vertices on mesh '%s'";
const char kNormals[] = "Not allowed to access normals on mesh '%s'";
const char kTangents[] = "Not allowed to access tangents on mesh '%s'";
const char kUv[] = "Not allowed to access uv on mesh '%s'";
const char kUv2[] = "Not allowed to access uv2 on mesh '%s'";
const char kUvs[] = "Not allowed to access uvs on mesh '%s'";
// Shared by the Color and the Color32 accessors.
const char kColors[] = "Not allowed to access colors on mesh '%s'";
const char kTriangles[] = "Not allowed to access triangles on mesh '%s'";

// ---- MeshFilter ----------------------------------------------------------------------------------
ScriptingObjectPtr MeshFilter_Get_Custom_PropMesh(ScriptingObjectPtr self)
{
    // The owned mesh travels as a pointer, the shared mesh below as an instance ID.
    return GetOrCreateScriptingObject(ResolveSelf<MeshFilter>(self)->GetOwnedMesh());
}

void MeshFilter_Set_Custom_PropMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter* filter = ResolveSelf<MeshFilter>(self);
    // Null is a valid value and is passed on as no mesh, so the native pointer is read only when
    // there is a wrapper.
    filter->SetOwnedMesh(mesh ? static_cast<Mesh*>(GetCachedPtrOfScriptingObject(mesh)) : nullptr);
}

ScriptingObjectPtr MeshFilter_Get_Custom_PropSharedMesh(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(ResolveSelf<MeshFilter>(self)->GetSharedMesh());
}

void MeshFilter_Set_Custom_PropSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter* filter = ResolveSelf<MeshFilter>(self);
    // Only the ID is read from the wrapper, so the native mesh is not touched here; 0 stands for
    // no mesh.
    filter->SetSharedMesh(mesh ? GetInstanceIDOfScriptingObject(mesh) : 0);
}

// ---- Mesh ----------------------------------------------------------------------------------------
void Mesh_CUSTOM_Internal_Create(ScriptingObjectPtr mono)
{
    // The wrapper is new and has no native object yet, so ResolveSelf is not used on it; this call
    // creates the Mesh that later calls resolve.
    CreateNativeForScriptingWrapper<Mesh>(mono);
}

void Mesh_CUSTOM_Clear(ScriptingObjectPtr self, ScriptingBool keepVertexLayout)
{
    // There is no ReadableMesh check, so the call goes through to a mesh that is closed to
    // geometry access too.
    ResolveSelf<Mesh>(self)->Clear(keepVertexLayout != 0);
}

ScriptingArrayPtr Mesh_Get_Custom_PropVertices(ScriptingObjectPtr self)
{
    std::vector<Vector3f> values;
    // On refusal values stays empty and the script gets a zero-length array next to the logged
    // error, so the result alone does not tell a refused mesh from an empty one. The other
    // geometry getters follow the same pattern.
    if (Mesh* mesh = ReadableMesh(self, kVertices))
        mesh->GetVertices(values);
    return ToArray(Vector3Class(), values);
}

void Mesh_Set_Custom_PropVertices(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kVertices))
    {
        int count = 0;
        // Assigning null or an empty array arrives as a null pointer with count 0, so SetVertices
        // has to accept that pair. count is in vertices, not floats or bytes.
        const Vector3f* data = ArrayData<Vector3f>(values, count);
        mesh->SetVertices(data, size_t(count));
    }
}

void Mesh_CUSTOM_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (Mesh* mesh = ReadableMesh(self, kVertices))
    {
        // The list form reads the items through a view and builds no array first. The template
        // argument has to match the list's element type, since view.data is taken as packed
        // Vector3f.
        const ScriptingListView<Vector3f> view = ViewScriptingList<Vector3f>(list);
        mesh->SetVertices(view.data, size_t(view.count));
    }
}

ScriptingArrayPtr Mesh_Get_Custom_PropNormals(ScriptingObjectPtr self)
{
    std::vector<Vector3f> values;
    if (Mesh* mesh = ReadableMesh(self, kNormals))
        mesh->GetNormals(values);
    return ToArray(Vector3Class(), values);
}

void Mesh_Set_Custom_PropNormals(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kNormals))
    {
        int count = 0;
        const Vector3f* data = ArrayData<Vector3f>(values, count);
        mesh->SetNormals(data, size_t(count));
    }
}

void Mesh_CUSTOM_SetNormalsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (Mesh* mesh = ReadableMesh(self, kNormals))
    {
        const ScriptingListView<Vector3f> view = ViewScriptingList<Vector3f>(list);
        mesh->SetNormals(view.data, size_t(view.count));
    }
}

ScriptingArrayPtr Mesh_Get_Custom_PropTangents(ScriptingObjectPtr self)
{
    // Tangents have four components, so Vector4f here and Vector4Class below must change together.
    std::vector<Vector4f> values;
    if (Mesh* mesh = ReadableMesh(self, kTangents))
        mesh->GetTangents(values);
    return ToArray(Vector4Class(), values);
}

void Mesh_Set_Custom_PropTangents(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kTangents))
    {
        int count = 0;
        const Vector4f* data = ArrayData<Vector4f>(values, count);
        mesh->SetTangents(data, size_t(count));
    }
}

void Mesh_CUSTOM_SetTangentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (Mesh* mesh = ReadableMesh(self, kTangents))
    {
        const ScriptingListView<Vector4f> view = ViewScriptingList<Vector4f>(list);
        mesh->SetTangents(view.data, size_t(view.count));
    }
}

ScriptingArrayPtr GetUvChannel(ScriptingObjectPtr self, int set, const char* refusal)
{
    // Uvs come back as packed floats, two per vertex: 3 vertices give 6 floats, and size() / 2
    // makes that 3 Vector2 elements. The cast below relies on Vector2f being exactly two floats.
    std::vector<float> values;
    if (Mesh* mesh = ReadableMesh(self, refusal))
        mesh->GetUv(set, 2, values);
    return CreateScriptingArrayFromValues(Vector2Class(), reinterpret_cast<const Vector2f*>(values.data()),
                                          static_cast<int>(values.size() / 2));
}

void SetUvChannel(ScriptingObjectPtr self, int set, ScriptingArrayPtr values, const char* refusal)
{
    if (Mesh* mesh = ReadableMesh(self, refusal))
    {
        int count = 0;
        const Vector2f* data = ArrayData<Vector2f>(values, count);
        // count is in elements and the last argument gives the floats in each: 3 Vector2 values
        // pass count 3 with dimension 2, which covers 6 floats.
        mesh->SetUv(set, reinterpret_cast<const float*>(data), size_t(count), 2);
    }
}

ScriptingArrayPtr Mesh_Get_Custom_PropUv(ScriptingObjectPtr self)
{
    // Sets are counted from 0 while the property names count from 1: uv is set 0 and uv2 is set 1.
    return GetUvChannel(self, 0, kUv);
}
void Mesh_Set_Custom_PropUv(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    SetUvChannel(self, 0, values, kUv);
}
ScriptingArrayPtr Mesh_Get_Custom_PropUv2(ScriptingObjectPtr self)
{
    return GetUvChannel(self, 1, kUv2);
}
void Mesh_Set_Custom_PropUv2(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    SetUvChannel(self, 1, values, kUv2);
}

void Mesh_CUSTOM_SetUVInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t channel, int32_t dimension)
{
    // Readability is settled first, so a refused mesh logs an error and returns before an argument
    // check can raise.
    Mesh* mesh = ReadableMesh(self, kUvs);
    if (mesh == nullptr)
        return;
    if (list == nullptr)
    {
        mesh->SetUv(channel, nullptr, 0, 2);
        return;
    }
    if (channel < 0 || channel > 3)
        RaiseArgumentException("The uv channel index %d is out of range (0 to 3)", channel);
    // The engine reads dimension floats per element: the list's elements must
    // be exactly that wide, or it would read past (or misread) the items.
    const ScriptingListLayout* layout = reinterpret_cast<const ScriptingListLayout*>(list);
    // A list of Vector3 has 12-byte elements and fits dimension 3, as 3 * 4 = 12; with dimension 2
    // the expected width is 8 and the call raises. A list whose items array is null has no width
    // to measure, gets 0 and skips the width comparison.
    const int elementSize =
        layout->items ? ScriptingArrayClassGetElementSize(GetScriptingObjectClass(layout->items)) : 0;
    if (dimension < 1 || dimension > 4 || (layout->items != nullptr && elementSize != dimension * int(sizeof(float))))
        RaiseArgumentException("The uv dimension %d does not match the list's %d-byte elements", dimension,
                               elementSize);
    // Only count is used from this view, because float need not be the real element type. The data
    // pointer is built separately from the measured element size: 10 Vector3 items give count 10,
    // and with dimension 3 that covers 30 floats.
    const ScriptingListView<float> view = ViewScriptingList<float>(list);
    const float* data = view.count > 0
                            ? static_cast<const float*>(GetScriptingArrayElementAddress(layout->items, 0, elementSize))
                            : nullptr;
    mesh->SetUv(channel, data, size_t(view.count), dimension);
}

// Bounds can be read on non-readable meshes as well, as there is no ReadableMesh check. The box is
// written straight through the caller's pointer, so both sides have to agree on the layout of
// AABB.
void Mesh_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    *out = ResolveSelf<Mesh>(self)->GetLocalAABB();
}

ScriptingArrayPtr Mesh_Get_Custom_PropColors(ScriptingObjectPtr self)
{
    // Color and Color32 differ in element type, so each vector type has to be paired with its own
    // class accessor; a mixed pair would be misread.
    std::vector<ColorRGBA> values;
    if (Mesh* mesh = ReadableMesh(self, kColors))
        mesh->GetColors(values);
    return ToArray(ColorClass(), values);
}

void Mesh_Set_Custom_PropColors(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kColors))
    {
        int count = 0;
        const ColorRGBA* data = ArrayData<ColorRGBA>(values, count);
        mesh->SetColors(data, size_t(count));
    }
}

ScriptingArrayPtr Mesh_Get_Custom_PropColors32(ScriptingObjectPtr self)
{
    std::vector<Color32> values;
    if (Mesh* mesh = ReadableMesh(self, kColors))
        mesh->GetColors32(values);
    return ToArray(Color32Class(), values);
}

void Mesh_Set_Custom_PropColors32(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kColors))
    {
        int count = 0;
        const Color32* data = ArrayData<Color32>(values, count);
        mesh->SetColors32(data, size_t(count));
    }
}

void Mesh_CUSTOM_SetColors32Internal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (Mesh* mesh = ReadableMesh(self, kColors))
    {
        const ScriptingListView<Color32> view = ViewScriptingList<Color32>(list);
        mesh->SetColors32(view.data, size_t(view.count));
    }
}

void Mesh_CUSTOM_RecalculateBounds(ScriptingObjectPtr self)
{
    // A refused mesh keeps its old bounds, and the script learns of it only from the log.
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

void Mesh_CUSTOM_RecalculateNormals(ScriptingObjectPtr self)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh->RecalculateNormals();
}

ScriptingArrayPtr Mesh_Get_Custom_PropTriangles(ScriptingObjectPtr self)
{
    std::vector<uint32_t> indices;
    // GetTriangles takes no submesh, unlike GetIndices further down, which is asked for one.
    if (Mesh* mesh = ReadableMesh(self, kTriangles))
        mesh->GetTriangles(indices);
    return IndicesToArray(indices);
}

void Mesh_Set_Custom_PropTriangles(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    if (Mesh* mesh = ReadableMesh(self, kTriangles))
    {
        int count = 0;
        const int32_t* data = ArrayData<int32_t>(values, count);
        // The mesh is first set to one submesh so that submesh 0 is there to take the indices.
        // Assigning triangles therefore replaces a layout of several submeshes. count is the
        // number of indices: two triangles arrive as 6.
        mesh->SetSubMeshCount(1, true);
        mesh->SetIndices(data, uint32_t(count), 0, kMeshTopologyTriangles, 0);
    }
}

void Mesh_CUSTOM_SetTrianglesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t submesh)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
    {
        const ScriptingListView<int32_t> view = ViewScriptingList<int32_t>(list);
        // The submesh count is left alone, unlike in the triangles setter, so this fills one
        // submesh without collapsing the mesh to a single one.
        mesh->SetIndices(view.data, uint32_t(view.count), uint32_t(submesh), kMeshTopologyTriangles, 0);
    }
}

ScriptingArrayPtr Mesh_CUSTOM_GetIndices(ScriptingObjectPtr self, int32_t submesh)
{
    std::vector<uint32_t> indices;
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call GetIndices() on mesh '%s'"))
        mesh->GetIndices(indices, uint32_t(submesh));
    return IndicesToArray(indices);
}

void Mesh_CUSTOM_SetIndices(ScriptingObjectPtr self, ScriptingArrayPtr values, int32_t topology, int32_t submesh)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call SetIndices() on mesh '%s'"))
    {
        int count = 0;
        const int32_t* data = ArrayData<int32_t>(values, count);
        // topology goes through as the script's plain number, so the managed enumeration has to
        // use the same values as the engine's topology constants; the two triangle setters above
        // fix it instead.
        mesh->SetIndices(data, uint32_t(count), uint32_t(submesh), topology, 0);
    }
}

int32_t Mesh_Get_Custom_PropVertexCount(ScriptingObjectPtr self)
{
    // There is no ReadableMesh check: the vertex count can be read even where the vertices
    // themselves are refused.
    return int32_t(ResolveSelf<Mesh>(self)->GetVertexCount());
}
} // namespace

void RegisterMeshBindings()
{
    // Property accessors are listed under the names .NET gives them, get_ or set_ plus the
    // property. A new accessor needs its line here as well as its function.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.MeshFilter::get_mesh", &MeshFilter_Get_Custom_PropMesh},
        {"VeltoEngine.MeshFilter::set_mesh", &MeshFilter_Set_Custom_PropMesh},
        {"VeltoEngine.MeshFilter::get_sharedMesh", &MeshFilter_Get_Custom_PropSharedMesh},
        {"VeltoEngine.MeshFilter::set_sharedMesh", &MeshFilter_Set_Custom_PropSharedMesh},
        {"VeltoEngine.Mesh::Internal_Create", &Mesh_CUSTOM_Internal_Create},
        {"VeltoEngine.Mesh::Clear", &Mesh_CUSTOM_Clear},
        {"VeltoEngine.Mesh::get_vertices", &Mesh_Get_Custom_PropVertices},
        {"VeltoEngine.Mesh::set_vertices", &Mesh_Set_Custom_PropVertices},
        {"VeltoEngine.Mesh::SetVerticesInternal", &Mesh_CUSTOM_SetVerticesInternal},
        {"VeltoEngine.Mesh::get_normals", &Mesh_Get_Custom_PropNormals},
        {"VeltoEngine.Mesh::set_normals", &Mesh_Set_Custom_PropNormals},
        {"VeltoEngine.Mesh::SetNormalsInternal", &Mesh_CUSTOM_SetNormalsInternal},
        {"VeltoEngine.Mesh::get_tangents", &Mesh_Get_Custom_PropTangents},
        {"VeltoEngine.Mesh::set_tangents", &Mesh_Set_Custom_PropTangents},
        {"VeltoEngine.Mesh::SetTangentsInternal", &Mesh_CUSTOM_SetTangentsInternal},
        {"VeltoEngine.Mesh::get_uv", &Mesh_Get_Custom_PropUv},
        {"VeltoEngine.Mesh::set_uv", &Mesh_Set_Custom_PropUv},
        {"VeltoEngine.Mesh::get_uv2", &Mesh_Get_Custom_PropUv2},
        {"VeltoEngine.Mesh::set_uv2", &Mesh_Set_Custom_PropUv2},
        {"VeltoEngine.Mesh::SetUVInternal", &Mesh_CUSTOM_SetUVInternal},
        {"VeltoEngine.Mesh::INTERNAL_get_bounds", &Mesh_CUSTOM_INTERNAL_get_bounds},
        {"VeltoEngine.Mesh::get_colors", &Mesh_Get_Custom_PropColors},
        {"VeltoEngine.Mesh::set_colors", &Mesh_Set_Custom_PropColors},
        {"VeltoEngine.Mesh::get_colors32", &Mesh_Get_Custom_PropColors32},
        {"VeltoEngine.Mesh::set_colors32", &Mesh_Set_Custom_PropColors32},
        {"VeltoEngine.Mesh::SetColors32Internal", &Mesh_CUSTOM_SetColors32Internal},
        {"VeltoEngine.Mesh::RecalculateBounds", &Mesh_CUSTOM_RecalculateBounds},
        {"VeltoEngine.Mesh::RecalculateNormals", &Mesh_CUSTOM_RecalculateNormals},
        {"VeltoEngine.Mesh::get_triangles", &Mesh_Get_Custom_PropTriangles},
        {"VeltoEngine.Mesh::set_triangles", &Mesh_Set_Custom_PropTriangles},
        {"VeltoEngine.Mesh::SetTrianglesInternal", &Mesh_CUSTOM_SetTrianglesInternal},
        {"VeltoEngine.Mesh::GetIndices", &Mesh_CUSTOM_GetIndices},
        {"VeltoEngine.Mesh::SetIndices", &Mesh_CUSTOM_SetIndices},
        {"VeltoEngine.Mesh::get_vertexCount", &Mesh_Get_Custom_PropVertexCount},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
