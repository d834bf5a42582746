// Meshes and renderers: forward to the engine's internal calls.
#include "managed/engine-api/Meshes.h"

namespace VeltoEngine
{
namespace
{
// Booleans cross to the engine as 32-bit integers, so this fixes the value at exactly 0 or 1 to
// match the int32_t parameter in the call signatures.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

template <typename T> using Array = ambrel::ArrayOf<T>;
} // namespace

// ---- BoneWeight ----------------------------------------------------------------------------------
int32_t BoneWeight::GetHashCode() const
{
    // Shifts through unsigned, so that negative values and bits pushed off the top stay well
    // defined: -1 shifted by 2 gives -4. The right shifts below work on the signed value and keep
    // its sign.
    auto shl = [](int32_t h, int n) { return static_cast<int32_t>(static_cast<uint32_t>(h) << n); };
    // The differing shifts make the hash depend on position, so swapping two bones usually changes
    // it. Indices 3, 1, 8, 0 contribute 3 ^ 4 ^ 2 ^ 0 = 5 before the weights are mixed in.
    return m_BoneIndex0 ^ shl(m_BoneIndex1, 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
           shl(FloatHash(m_Weight0), 5) ^ shl(FloatHash(m_Weight1), 4) ^ (FloatHash(m_Weight2) >> 4) ^
           (FloatHash(m_Weight3) >> 3);
}

// Takes a boxed value. Indices are compared as integers and the weights go through
// Vector4::EqualsValue, not through the distance test that op_Equality uses, so the two
// comparisons can disagree on nearly equal weights.
bool BoneWeight::Equals(Object* other) const
{
    // The null test must come before klass is read. The class must match exactly, and this has to
    // hold before Unbox, because the cast after it takes the payload to be a BoneWeight.
    if (other == nullptr || other->klass != ManagedClassOf<BoneWeight>())
        return false;
    const BoneWeight& o = *static_cast<const BoneWeight*>(ambrel::Unbox(other));
    return m_BoneIndex0 == o.m_BoneIndex0 && m_BoneIndex1 == o.m_BoneIndex1 && m_BoneIndex2 == o.m_BoneIndex2 &&
           m_BoneIndex3 == o.m_BoneIndex3 &&
           Vector4{m_Weight0, m_Weight1, m_Weight2, m_Weight3}.EqualsValue(
               Vector4{o.m_Weight0, o.m_Weight1, o.m_Weight2, o.m_Weight3});
}

// Tolerant comparison: the indices must match exactly, while the weights may differ slightly. Such
// a tolerance is not transitive, so a == b and b == c do not guarantee a == c.
bool BoneWeight::op_Equality(BoneWeight lhs, BoneWeight rhs)
{
    // The four weight differences are treated as one vector, so the tolerance applies to their
    // combined squared length and not to each weight. A difference of 0.001 in a single weight
    // contributes 0.000001. A NaN weight makes the length NaN, the less-than false and the values
    // unequal, even against themselves.
    const Vector4 d{lhs.m_Weight0 - rhs.m_Weight0, lhs.m_Weight1 - rhs.m_Weight1, lhs.m_Weight2 - rhs.m_Weight2,
                    lhs.m_Weight3 - rhs.m_Weight3};
    return lhs.m_BoneIndex0 == rhs.m_BoneIndex0 && lhs.m_BoneIndex1 == rhs.m_BoneIndex1 &&
           lhs.m_BoneIndex2 == rhs.m_BoneIndex2 && lhs.m_BoneIndex3 == rhs.m_BoneIndex3 &&
           d.get_sqrMagnitude() < kEqualityEpsilon;
}

// ---- Mesh ----------------------------------------------------------------------------------------
void Mesh::Internal_Create(Mesh* mono)
{
    // The mesh is an explicit argument here, so it appears in the signature string. In the member
    // functions below, the object is passed as the first native parameter and the string leaves it
    // out.
    AMBREL_ICALL("VeltoEngine.Mesh::Internal_Create(VeltoEngine.Mesh)", void (*)(Mesh*))(mono);
}

void Mesh::Clear(bool keepVertexLayout)
{
    // The string keeps the managed type System.Boolean while the native pointer type takes
    // int32_t. The two describe the same parameter and have to be changed together.
    AMBREL_ICALL("VeltoEngine.Mesh::Clear(System.Boolean)", void (*)(Mesh*, int32_t))
    (this, ToICallBool(keepVertexLayout));
}

Array<Vector3>* Mesh::get_vertices()
{
    // The name in the string and the function pointer type form a pair: the compiler checks the
    // arguments against the pointer type but cannot check that type against the string. Nothing is
    // cached here, so each use of the getter makes the call again; a loop over the vertices should
    // hold on to the array.
    return AMBREL_ICALL("VeltoEngine.Mesh::get_vertices()", Array<Vector3> * (*)(Mesh*))(this);
}

void Mesh::set_vertices(Array<Vector3>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_vertices(VeltoEngine.Vector3[])", void (*)(Mesh*, Array<Vector3>*))
    (this, value);
}

// Takes a plain object where set_vertices takes a Vector3 array, so the compiler cannot check the
// element type at this point. It is registered as private, unlike the typed setter.
void Mesh::SetVerticesInternal(Object* vertices)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetVerticesInternal(System.Object)", void (*)(Mesh*, Object*))(this, vertices);
}

Array<Vector3>* Mesh::get_normals()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_normals()", Array<Vector3> * (*)(Mesh*))(this);
}

void Mesh::set_normals(Array<Vector3>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_normals(VeltoEngine.Vector3[])", void (*)(Mesh*, Array<Vector3>*))(this, value);
}

void Mesh::SetNormalsInternal(Object* normals)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetNormalsInternal(System.Object)", void (*)(Mesh*, Object*))(this, normals);
}

// Tangents have four components, unlike the three of vertices and normals, so the array type and
// the element name in the setter's string are both Vector4.
Array<Vector4>* Mesh::get_tangents()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_tangents()", Array<Vector4> * (*)(Mesh*))(this);
}

void Mesh::set_tangents(Array<Vector4>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_tangents(VeltoEngine.Vector4[])", void (*)(Mesh*, Array<Vector4>*))
    (this, value);
}

void Mesh::SetTangentsInternal(Object* tangents)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetTangentsInternal(System.Object)", void (*)(Mesh*, Object*))(this, tangents);
}

Array<Vector2>* Mesh::get_uv()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_uv()", Array<Vector2> * (*)(Mesh*))(this);
}

void Mesh::set_uv(Array<Vector2>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_uv(VeltoEngine.Vector2[])", void (*)(Mesh*, Array<Vector2>*))(this, value);
}

// A separate internal call from get_uv, not a channel number passed to a common one; SetUVInternal
// is the form that takes the channel as an argument.
Array<Vector2>* Mesh::get_uv2()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_uv2()", Array<Vector2> * (*)(Mesh*))(this);
}

void Mesh::set_uv2(Array<Vector2>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_uv2(VeltoEngine.Vector2[])", void (*)(Mesh*, Array<Vector2>*))(this, value);
}

// Channel and dim are both int32_t, so swapping them would still compile; the order must stay
// object, channel, dim. Neither is range-checked before the call.
void Mesh::SetUVInternal(Object* uvs, int32_t channel, int32_t dim)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetUVInternal(System.Object,System.Int32,System.Int32)",
                 void (*)(Mesh*, Object*, int32_t, int32_t))
    (this, uvs, channel, dim);
}

// The struct comes back through a pointer instead of as a return value: the by-reference Bounds&
// of the managed signature is a Bounds* on the native side. The storage belongs to the caller and
// must stay valid for the length of the call.
void Mesh::INTERNAL_get_bounds(Bounds& value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::INTERNAL_get_bounds(VeltoEngine.Bounds&)", void (*)(Mesh*, Bounds*))(this, &value);
}

Bounds Mesh::get_bounds()
{
    // Value-initialised first, since the call receives only the address of this local and fills it
    // in; the copy is then returned by value.
    Bounds value{};
    INTERNAL_get_bounds(value);
    return value;
}

// Color and Color32 arrays have separate internal calls. No conversion happens on this side, so
// the element type chosen by the caller is the one handed over.
Array<Color>* Mesh::get_colors()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_colors()", Array<Color> * (*)(Mesh*))(this);
}

void Mesh::set_colors(Array<Color>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_colors(VeltoEngine.Color[])", void (*)(Mesh*, Array<Color>*))(this, value);
}

Array<Color32>* Mesh::get_colors32()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_colors32()", Array<Color32> * (*)(Mesh*))(this);
}

void Mesh::set_colors32(Array<Color32>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_colors32(VeltoEngine.Color32[])", void (*)(Mesh*, Array<Color32>*))
    (this, value);
}

// The untyped setter takes the Color32 form; the Color array has no such counterpart in this
// class.
void Mesh::SetColors32Internal(Object* colors)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetColors32Internal(System.Object)", void (*)(Mesh*, Object*))(this, colors);
}

// Neither this nor RecalculateNormals is called by the setters above, which forward one call each.
// Code that changes vertices or triangles and wants the recalculation requested explicitly calls
// them itself, after the new data is set.
void Mesh::RecalculateBounds()
{
    AMBREL_ICALL("VeltoEngine.Mesh::RecalculateBounds()", void (*)(Mesh*))(this);
}

void Mesh::RecalculateNormals()
{
    AMBREL_ICALL("VeltoEngine.Mesh::RecalculateNormals()", void (*)(Mesh*))(this);
}

Array<int32_t>* Mesh::get_triangles()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_triangles()", Array<int32_t> * (*)(Mesh*))(this);
}

void Mesh::set_triangles(Array<int32_t>* value)
{
    AMBREL_ICALL("VeltoEngine.Mesh::set_triangles(System.Int32[])", void (*)(Mesh*, Array<int32_t>*))(this, value);
}

// Both the triangle list and the submesh number are passed on as given, whereas set_triangles has
// no submesh parameter.
void Mesh::SetTrianglesInternal(Object* triangles, int32_t submesh)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetTrianglesInternal(System.Object,System.Int32)",
                 void (*)(Mesh*, Object*, int32_t))
    (this, triangles, submesh);
}

// Reads one submesh, where get_triangles takes no submesh number. The index is not checked before
// it is passed on.
Array<int32_t>* Mesh::GetIndices(int32_t submesh)
{
    return AMBREL_ICALL("VeltoEngine.Mesh::GetIndices(System.Int32)", Array<int32_t> * (*)(Mesh*, int32_t))(this,
                                                                                                            submesh);
}

// The topology is passed by value as the enum, which is registered below with int32_t as its
// underlying type. The order is indices, topology, submesh, in the string as well as in the
// pointer type.
void Mesh::SetIndices(Array<int32_t>* indices, MeshTopology topology, int32_t submesh)
{
    AMBREL_ICALL("VeltoEngine.Mesh::SetIndices(System.Int32[],VeltoEngine.MeshTopology,System.Int32)",
                 void (*)(Mesh*, Array<int32_t>*, MeshTopology, int32_t))
    (this, indices, topology, submesh);
}

// Asks the engine for the number directly, which spares the caller from fetching the whole array
// through get_vertices just to read its length.
int32_t Mesh::get_vertexCount()
{
    return AMBREL_ICALL("VeltoEngine.Mesh::get_vertexCount()", int32_t(*)(Mesh*))(this);
}

// ---- MeshFilter ----------------------------------------------------------------------------------
Mesh* MeshFilter::get_mesh()
{
    // mesh and sharedMesh are distinct internal calls for both reading and writing. Neither is
    // built on the other here, so replacing one with the other changes which engine function runs.
    return AMBREL_ICALL("VeltoEngine.MeshFilter::get_mesh()", Mesh * (*)(MeshFilter*))(this);
}

void MeshFilter::set_mesh(Mesh* value)
{
    AMBREL_ICALL("VeltoEngine.MeshFilter::set_mesh(VeltoEngine.Mesh)", void (*)(MeshFilter*, Mesh*))(this, value);
}

Mesh* MeshFilter::get_sharedMesh()
{
    return AMBREL_ICALL("VeltoEngine.MeshFilter::get_sharedMesh()", Mesh * (*)(MeshFilter*))(this);
}

void MeshFilter::set_sharedMesh(Mesh* value)
{
    AMBREL_ICALL("VeltoEngine.MeshFilter::set_sharedMesh(VeltoEngine.Mesh)", void (*)(MeshFilter*, Mesh*))(this, value);
}

// ---- Renderer ------------------------------------------------------------------------------------
void Renderer::set_enabled(bool value)
{
    // Same boolean convention as Mesh::Clear: System.Boolean in the string, a 32-bit 0 or 1 in the
    // native call.
    AMBREL_ICALL("VeltoEngine.Renderer::set_enabled(System.Boolean)", void (*)(Renderer*, int32_t))
    (this, ToICallBool(value));
}

Material* Renderer::get_material()
{
    return AMBREL_ICALL("VeltoEngine.Renderer::get_material()", Material * (*)(Renderer*))(this);
}

void Renderer::set_material(Material* value)
{
    AMBREL_ICALL("VeltoEngine.Renderer::set_material(VeltoEngine.Material)", void (*)(Renderer*, Material*))
    (this, value);
}

// The elements are references to Material objects, not values as in the mesh arrays, so changing a
// material reached through the array affects that object itself.
Array<Material*>* Renderer::get_sharedMaterials()
{
    return AMBREL_ICALL("VeltoEngine.Renderer::get_sharedMaterials()", Array<Material*> * (*)(Renderer*))(this);
}

void Renderer::set_sharedMaterials(Array<Material*>* value)
{
    AMBREL_ICALL("VeltoEngine.Renderer::set_sharedMaterials(VeltoEngine.Material[])",
                 void (*)(Renderer*, Array<Material*>*))
    (this, value);
}

bool Renderer::get_isVisible()
{
    // The reverse of ToICallBool: the result is received as int32_t and any nonzero value counts
    // as true.
    return AMBREL_ICALL("VeltoEngine.Renderer::get_isVisible()", int32_t(*)(Renderer*))(this) != 0;
}

// Read-only in this class: the sorting order has a setter, the layer ID does not.
int32_t Renderer::get_sortingLayerID()
{
    return AMBREL_ICALL("VeltoEngine.Renderer::get_sortingLayerID()", int32_t(*)(Renderer*))(this);
}

int32_t Renderer::get_sortingOrder()
{
    return AMBREL_ICALL("VeltoEngine.Renderer::get_sortingOrder()", int32_t(*)(Renderer*))(this);
}

void Renderer::set_sortingOrder(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Renderer::set_sortingOrder(System.Int32)", void (*)(Renderer*, int32_t))(this, value);
}

// Index and weight are forwarded unchanged; no clamping or bounds check takes place on this side.
void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    AMBREL_ICALL("VeltoEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)",
                 void (*)(SkinnedMeshRenderer*, int32_t, float))
    (this, index, value);
}
} // namespace VeltoEngine

// Describes the native types to the managed runtime. Methods are found by the names given here, so
// each string must keep the managed spelling even if the C++ function is renamed.
AMBREL_CLASSES(VeltoEngineMeshes)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "MeshTopology");
    // Fields are bound through member pointers and flagged private, so managed code goes through
    // the accessors. GetHashCode and Equals carry the virtual flag because they override the
    // methods of the base object; the operators are plain methods without it.
    DefineValueType<BoneWeight>(kEngineAssembly, "VeltoEngine", "BoneWeight")
        .Field("m_Weight0", &BoneWeight::m_Weight0, kFieldPrivate)
        .Field("m_Weight1", &BoneWeight::m_Weight1, kFieldPrivate)
        .Field("m_Weight2", &BoneWeight::m_Weight2, kFieldPrivate)
        .Field("m_Weight3", &BoneWeight::m_Weight3, kFieldPrivate)
        .Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, kFieldPrivate)
        .Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, kFieldPrivate)
        .Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, kFieldPrivate)
        .Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, kFieldPrivate)
        .Method<&BoneWeight::get_weight0>("get_weight0")
        .Method<&BoneWeight::set_weight0>("set_weight0")
        .Method<&BoneWeight::get_weight1>("get_weight1")
        .Method<&BoneWeight::set_weight1>("set_weight1")
        .Method<&BoneWeight::get_weight2>("get_weight2")
        .Method<&BoneWeight::set_weight2>("set_weight2")
        .Method<&BoneWeight::get_weight3>("get_weight3")
        .Method<&BoneWeight::set_weight3>("set_weight3")
        .Method<&BoneWeight::get_boneIndex0>("get_boneIndex0")
        .Method<&BoneWeight::set_boneIndex0>("set_boneIndex0")
        .Method<&BoneWeight::get_boneIndex1>("get_boneIndex1")
        .Method<&BoneWeight::set_boneIndex1>("set_boneIndex1")
        .Method<&BoneWeight::get_boneIndex2>("get_boneIndex2")
        .Method<&BoneWeight::set_boneIndex2>("set_boneIndex2")
        .Method<&BoneWeight::get_boneIndex3>("get_boneIndex3")
        .Method<&BoneWeight::set_boneIndex3>("set_boneIndex3")
        .Method<&BoneWeight::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual)
        .Method<&BoneWeight::Equals>("Equals", kMethodPublic | kMethodVirtual)
        .Method<&BoneWeight::op_Equality>("op_Equality")
        .Method<&BoneWeight::op_Inequality>("op_Inequality");

    using ClearWithLayout = void (Mesh::*)(bool);
    using ClearPlain = void (Mesh::*)();
    // The two Clear overloads share one managed name and differ by parameters; the casts through
    // the aliases above select each one. The methods with Internal in their names are flagged
    // private, the remaining ones keep the default flags.
    DefineClass<Mesh>(kEngineAssembly, "VeltoEngine", "Mesh")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&Mesh::Ctor>(".ctor")
        .Method<&Mesh::Internal_Create>("Internal_Create", kMethodPrivate)
        .Method<static_cast<ClearWithLayout>(&Mesh::Clear)>("Clear")
        .Method<static_cast<ClearPlain>(&Mesh::Clear)>("Clear")
        .Method<&Mesh::get_vertices>("get_vertices")
        .Method<&Mesh::set_vertices>("set_vertices")
        .Method<&Mesh::SetVerticesInternal>("SetVerticesInternal", kMethodPrivate)
        .Method<&Mesh::get_normals>("get_normals")
        .Method<&Mesh::set_normals>("set_normals")
        .Method<&Mesh::SetNormalsInternal>("SetNormalsInternal", kMethodPrivate)
        .Method<&Mesh::get_tangents>("get_tangents")
        .Method<&Mesh::set_tangents>("set_tangents")
        .Method<&Mesh::SetTangentsInternal>("SetTangentsInternal", kMethodPrivate)
        .Method<&Mesh::get_uv>("get_uv")
        .Method<&Mesh::set_uv>("set_uv")
        .Method<&Mesh::get_uv2>("get_uv2")
        .Method<&Mesh::set_uv2>("set_uv2")
        .Method<&Mesh::SetUVInternal>("SetUVInternal", kMethodPrivate)
        .Method<&Mesh::get_bounds>("get_bounds")
        .Method<&Mesh::INTERNAL_get_bounds>("INTERNAL_get_bounds", kMethodPrivate)
        .Method<&Mesh::get_colors>("get_colors")
        .Method<&Mesh::set_colors>("set_colors")
        .Method<&Mesh::get_colors32>("get_colors32")
        .Method<&Mesh::set_colors32>("set_colors32")
        .Method<&Mesh::SetColors32Internal>("SetColors32Internal", kMethodPrivate)
        .Method<&Mesh::RecalculateBounds>("RecalculateBounds")
        .Method<&Mesh::RecalculateNormals>("RecalculateNormals")
        .Method<&Mesh::get_triangles>("get_triangles")
        .Method<&Mesh::set_triangles>("set_triangles")
        .Method<&Mesh::SetTrianglesInternal>("SetTrianglesInternal", kMethodPrivate)
        .Method<&Mesh::GetIndices>("GetIndices")
        .Method<&Mesh::SetIndices>("SetIndices")
        .Method<&Mesh::get_vertexCount>("get_vertexCount");

    DefineClass<MeshFilter>(kEngineAssembly, "VeltoEngine", "MeshFilter")
        .Parent("VeltoEngine", "Component")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&MeshFilter::get_mesh>("get_mesh")
        .Method<&MeshFilter::set_mesh>("set_mesh")
        .Method<&MeshFilter::get_sharedMesh>("get_sharedMesh")
        .Method<&MeshFilter::set_sharedMesh>("set_sharedMesh");
    // Unlike its neighbours, this class is not given the sealed flag: MeshRenderer and
    // SkinnedMeshRenderer below name it as their parent.
    DefineClass<Renderer>(kEngineAssembly, "VeltoEngine", "Renderer")
        .Parent("VeltoEngine", "Component")
        .Method<&Renderer::set_enabled>("set_enabled")
        .Method<&Renderer::get_material>("get_material")
        .Method<&Renderer::set_material>("set_material")
        .Method<&Renderer::get_sharedMaterials>("get_sharedMaterials")
        .Method<&Renderer::set_sharedMaterials>("set_sharedMaterials")
        .Method<&Renderer::get_isVisible>("get_isVisible")
        .Method<&Renderer::get_sortingLayerID>("get_sortingLayerID")
        .Method<&Renderer::get_sortingOrder>("get_sortingOrder")
        .Method<&Renderer::set_sortingOrder>("set_sortingOrder");
    // Adds no methods of its own; what it offers comes from Renderer through the parent link.
    DefineClass<MeshRenderer>(kEngineAssembly, "VeltoEngine", "MeshRenderer")
        .Parent("VeltoEngine", "Renderer")
        .Flags(kTypePublic | kTypeSealed);
    DefineClass<SkinnedMeshRenderer>(kEngineAssembly, "VeltoEngine", "SkinnedMeshRenderer")
        .Parent("VeltoEngine", "Renderer")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&SkinnedMeshRenderer::SetBlendShapeWeight>("SetBlendShapeWeight");
}
