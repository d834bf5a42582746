#pragma once
// VertexHelper: the UI's mesh builder. A graphic writes vertices and
// triangles into seven per-channel lists borrowed from the shared list
// pools; mesh effects rewrite them; the result goes into an engine mesh. The
// conversions to and from UIVertex streams run in the engine, one call per
// stream.
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Meshes.h"
#include "managed/ui/UIComponentBase.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
struct VertexHelper : ambrel::Object
{
    // The six vertex lists keep one length; the index list is independent.
    Ref<ambrel::List> m_Positions; // Vector3
    Ref<ambrel::List> m_Colors;    // Color32
    Ref<ambrel::List> m_Uv0S;      // Vector2
    Ref<ambrel::List> m_Uv1S;      // Vector2
    Ref<ambrel::List> m_Normals;   // Vector3
    Ref<ambrel::List> m_Tangents;  // Vector4
    Ref<ambrel::List> m_Indices;   // int

    // A mesh of this many vertices or more cannot be written.
    static constexpr int32_t kVertexLimit = 65000;

    void Ctor();
    // The lists filled with the mesh's channels and sub-mesh 0's indices.
    void CtorWithMesh(Ref<Mesh> mesh);
    // Gives the lists back; any later use raises NullReferenceException.
    void Release();
    void Clear();

    int32_t get_vertexCount();
    int32_t get_indexCount();
    void ReadVertex(UIVertex& vertex, int32_t i);
    void WriteVertex(UIVertex vertex, int32_t i);
    void AddVertexFull(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0);
    void AddVertexRecord(UIVertex vertex);
    void AddTriangle(int32_t i0, int32_t i1, int32_t i2);
    void AddQuad(Ref<ambrel::ArrayOf<UIVertex>> quad);
    // Replaces the vertex lists with the stream's channels (when given) and
    // appends the indices (when given) as they are.
    void AddVertexStream(ambrel::List* vertices, ambrel::List* indices);
    // Three vertices per triangle: the lists become the stream, indices 0..n-1.
    void AddTriangleStream(ambrel::List* vertices);
    // One vertex per index, in index order.
    void GetTriangleStream(ambrel::List* stream);
    void WriteToMesh(Mesh* mesh);

    static const Vector3 kDefaultNormal;
    // ArgumentOutOfRangeException unless every vertex list holds index i.
    void RequireVertexIndex(int32_t i);

    static const Vector4 kDefaultTangent;
    static const Vector2 kDefaultUv1;
};

// Value lists of the UI's mesh code (List`1 of a value type): the class
// library's list helpers handle reference elements only.
namespace ValueLists
{
ambrel::List* Take(ambrel::Class* elementClass);
// Empties the list and gives it back to its pool.
void Give(ambrel::List* list);
void Clear(Ref<ambrel::List> list);
void Reserve(ambrel::List* list, int32_t count, size_t elementSize);
template <typename T> T* Items(ambrel::List* list)
{
    return list->items != nullptr ? static_cast<ambrel::ArrayOf<T>*>(list->items)->begin() : nullptr;
}
template <typename T> [[gnu::always_inline]] inline void Append(ambrel::List* list, const T& value)
{
    // Mesh building appends a few hundred thousand values a frame: the
    // common case, room left in the array, makes no call.
    const int32_t size = list->size;
    if (list->items == nullptr || list->items->length <= uintptr_t(size))
        Reserve(list, size + 1, sizeof(T));
    Items<T>(list)[size] = value;
    list->size = size + 1;
    ++list->version;
}
} // namespace ValueLists
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::VertexHelper, "VeltoEngine.UI", "VertexHelper")
