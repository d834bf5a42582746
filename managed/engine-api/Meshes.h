/*
 * Declares the managed view of mesh data and of the components that hold and draw it. The inline
 * members only pick a form: a list setter passes its list to the matching internal setter, while
 * array properties have a getter and setter of their own. Mesh derives from EngineObject;
 * MeshFilter and the renderers are components, and MeshRenderer and SkinnedMeshRenderer inherit
 * what Renderer declares. BoneWeight is a plain value with a fixed layout and two kinds of
 * equality. The closing lines tie the C++ types to their managed names.
 */
#pragma once
// Meshes and renderers of the managed API: the Mesh asset with its channels
// and indices, MeshFilter, the Renderer base with the members scripts use,
// blend-shape weights and the BoneWeight value. Every size and index is
// checked by the engine; the managed side picks the array or list form.
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
// The numbers are fixed and have a gap: 1 is not a member, so counting from 0 to 5 would produce a
// value that names no topology.
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// 32 bytes: four weights, then four bone indices.
struct BoneWeight
{
    // Declaration order is the memory layout: weights in bytes 0 to 15, indices in bytes 16 to 31.
    // Weight n goes with bone index n, so reorder them in pairs.
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

    float get_weight0() const { return m_Weight0; }
    // The setters store what they get: no clamping and no rescaling of the other weights, so a
    // caller who wants a sum of 1 must supply it.
    void set_weight0(float value) { m_Weight0 = value; }
    float get_weight1() const { return m_Weight1; }
    void set_weight1(float value) { m_Weight1 = value; }
    float get_weight2() const { return m_Weight2; }
    void set_weight2(float value) { m_Weight2 = value; }
    float get_weight3() const { return m_Weight3; }
    void set_weight3(float value) { m_Weight3 = value; }
    int32_t get_boneIndex0() const { return m_BoneIndex0; }
    void set_boneIndex0(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_boneIndex1() const { return m_BoneIndex1; }
    void set_boneIndex1(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_boneIndex2() const { return m_BoneIndex2; }
    void set_boneIndex2(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_boneIndex3() const { return m_BoneIndex3; }
    void set_boneIndex3(int32_t value) { m_BoneIndex3 = value; }

    int32_t GetHashCode() const;
    // Exact: the weights compare as a Vector4's object equality does.
    bool Equals(Object* other) const;
    // Tolerant: the weights' squared distance below the vector threshold.
    static bool op_Equality(BoneWeight lhs, BoneWeight rhs);
    // Defined through op_Equality so the two stay exact opposites; a change of tolerance belongs
    // there alone.
    static bool op_Inequality(BoneWeight lhs, BoneWeight rhs) { return !op_Equality(lhs, rhs); }
    friend bool operator==(BoneWeight lhs, BoneWeight rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(BoneWeight lhs, BoneWeight rhs) { return op_Inequality(lhs, rhs); }
};
static_assert(sizeof(BoneWeight) == 32, "BoneWeight is 32 bytes");

struct Mesh : EngineObject
{
    // The wrapper exists before this runs, so Internal_Create receives it instead of returning a
    // new one.
    void Ctor() { Internal_Create(this); }
    static void Internal_Create(Mesh* mono);

    void Clear(bool keepVertexLayout);
    void Clear() { Clear(true); }
    ambrel::ArrayOf<Vector3>* get_vertices();
    void set_vertices(ambrel::ArrayOf<Vector3>* value);
    void SetVertices(ambrel::List* inVertices) { SetVerticesInternal(inVertices); }
    void SetVerticesInternal(Object* vertices);
    ambrel::ArrayOf<Vector3>* get_normals();
    void set_normals(ambrel::ArrayOf<Vector3>* value);
    void SetNormals(ambrel::List* inNormals) { SetNormalsInternal(inNormals); }
    void SetNormalsInternal(Object* normals);
    ambrel::ArrayOf<Vector4>* get_tangents();
    void set_tangents(ambrel::ArrayOf<Vector4>* value);
    void SetTangents(ambrel::List* inTangents) { SetTangentsInternal(inTangents); }
    void SetTangentsInternal(Object* tangents);
    ambrel::ArrayOf<Vector2>* get_uv();
    void set_uv(ambrel::ArrayOf<Vector2>* value);
    ambrel::ArrayOf<Vector2>* get_uv2();
    void set_uv2(ambrel::ArrayOf<Vector2>* value);
    // The argument order changes on the way: SetUVs(1, list) becomes SetUVInternal(list, 1, 2),
    // where the final 2 is the number of components per coordinate.
    void SetUVs(int32_t channel, ambrel::List* uvs) { SetUVInternal(uvs, channel, 2); }
    void SetUVInternal(Object* uvs, int32_t channel, int32_t dim);
    Bounds get_bounds();
    void INTERNAL_get_bounds(Bounds& value);
    ambrel::ArrayOf<Color>* get_colors();
    void set_colors(ambrel::ArrayOf<Color>* value);
    ambrel::ArrayOf<Color32>* get_colors32();
    void set_colors32(ambrel::ArrayOf<Color32>* value);
    // The list form goes to the Color32 setter, not to a Color one, unlike set_colors, which takes
    // full Color values.
    void SetColors(ambrel::List* inColors) { SetColors32Internal(inColors); }
    void SetColors32Internal(Object* colors);
    void RecalculateBounds();
    void RecalculateNormals();
    ambrel::ArrayOf<int32_t>* get_triangles();
    void set_triangles(ambrel::ArrayOf<int32_t>* value);
    void SetTriangles(ambrel::List* triangles, int32_t submesh) { SetTrianglesInternal(triangles, submesh); }
    void SetTrianglesInternal(Object* triangles, int32_t submesh);
    ambrel::ArrayOf<int32_t>* GetIndices(int32_t submesh);
    void SetIndices(ambrel::ArrayOf<int32_t>* indices, MeshTopology topology, int32_t submesh);
    int32_t get_vertexCount();
};

struct MeshFilter : Component
{
    Mesh* get_mesh();
    void set_mesh(Mesh* value);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
};

struct Renderer : Component
{
    void set_enabled(bool value);
    Material* get_material();
    void set_material(Material* value);
    ambrel::ArrayOf<Material*>* get_sharedMaterials();
    void set_sharedMaterials(ambrel::ArrayOf<Material*>* value);
    bool get_isVisible();
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};

// Adds no members; it exists as a type of its own so that it can carry its own managed name.
struct MeshRenderer : Renderer
{
};

struct SkinnedMeshRenderer : Renderer
{
    void SetBlendShapeWeight(int32_t index, float value);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::MeshTopology, "VeltoEngine", "MeshTopology")
AMBREL_MANAGED_NAME(VeltoEngine::BoneWeight, "VeltoEngine", "BoneWeight")
AMBREL_MANAGED_NAME(VeltoEngine::Mesh, "VeltoEngine", "Mesh")
AMBREL_MANAGED_NAME(VeltoEngine::MeshFilter, "VeltoEngine", "MeshFilter")
AMBREL_MANAGED_NAME(VeltoEngine::Renderer, "VeltoEngine", "Renderer")
AMBREL_MANAGED_NAME(VeltoEngine::MeshRenderer, "VeltoEngine", "MeshRenderer")
AMBREL_MANAGED_NAME(VeltoEngine::SkinnedMeshRenderer, "VeltoEngine", "SkinnedMeshRenderer")
