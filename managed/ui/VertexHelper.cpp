/*
 * Fills, edits and reads back UI geometry held as parallel per-channel lists, then copies it into
 * a mesh. Ctor takes the lists from the shared pool and Release returns them, so the other calls
 * belong between the two. The single-vertex calls and AddQuad end in AddVertexFull, which appends
 * one element to each of the six vertex lists and so keeps them in step, while the index list
 * grows on its own. ValueLists does the storage work underneath and grows arrays by raw copy,
 * which suits plain values. The block at the end registers the class with the managed class
 * registry.
 */
#include "managed/ui/VertexHelper.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/ui/PooledCollections.h"

#include <cstring>

namespace VeltoEngine::UI
{
// These three values fill the channels that the short AddVertex does not take: a normal along
// negative z, a tangent along positive x with w at -1, and a zero second UV.
const Vector3 VertexHelper::kDefaultNormal{0.0f, 0.0f, -1.0f};
const Vector4 VertexHelper::kDefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
const Vector2 VertexHelper::kDefaultUv1{0.0f, 0.0f};

namespace ValueLists
{
ambrel::List* Take(ambrel::Class* elementClass)
{
    return SharedListPool::Take(elementClass);
}

void Clear(Ref<ambrel::List> list)
{
    // Plain values: nothing to release, and the class library's clear
    // assumes reference-sized slots.
    list->size = 0;
    ++list->version;
}

// Empties the list before it goes back, so the pool receives it with size 0 but with its array
// still attached for the next user. A null list is ignored, which lets Release run twice.
void Give(ambrel::List* list)
{
    if (list == nullptr)
        return;
    Clear(list);
    SharedListPool::Give(list);
}

// Makes room for count elements in total, not count more. Size and version stay as they are; the
// caller changes them once it has written its values. elementSize must be the size of the list's
// real element type, since the copy below works in bytes.
void Reserve(ambrel::List* list, int32_t count, size_t elementSize)
{
    VELTO_ASSERT(list != nullptr);
    const int32_t capacity = list->items != nullptr ? int32_t(list->items->length) : 0;
    if (capacity >= count)
        return;
    // Doubling keeps repeated appends cheap, and a larger request wins over it. From capacity 0 a
    // count of 1 gives 4, from 4 a count of 5 gives 8, and from 8 a count of 20 gives 20.
    const int32_t grown = std::max(count, capacity == 0 ? 4 : capacity * 2);
    // The old array knows its element class; a list that has no array yet gets it from its own
    // generic argument.
    ambrel::Class* element =
        list->items != nullptr ? list->items->klass->elementClass : list->klass->genericArguments[0];
    ambrel::Array* items = ambrel::NewArray(element, uintptr_t(grown));
    if (list->size > 0)
        std::memcpy(items->Data(), list->items->Data(), size_t(list->size) * elementSize);
    // The list now points at a new array, so a pointer obtained from Items before this call still
    // refers to the old one and must be fetched again.
    list->items = items;
}
} // namespace ValueLists

namespace
{
using ValueLists::Append;
using ValueLists::Items;

[[noreturn]] void RaiseOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentOutOfRangeException",
                                       "Index was out of range. Must be non-negative and less than the size of the "
                                       "collection."));
}

// Appends a whole managed array with at most one growth and one version step. A null array adds
// nothing, which leaves that channel's list at its former length.
template <typename T> void AppendArray(ambrel::List* list, ambrel::ArrayOf<T>* values)
{
    if (values == nullptr)
        return;
    ValueLists::Reserve(list, list->size + int32_t(values->length), sizeof(T));
    // Taken after Reserve, because Reserve may have replaced the array.
    T* out = Items<T>(list) + list->size;
    for (const T& v : *values)
        *out++ = v;
    list->size += int32_t(values->length);
    ++list->version;
}
} // namespace

// The element class given to each Take must match the type later used with Items and Append on
// that list, as Items casts the array without a check.
void VertexHelper::Ctor()
{
    m_Positions = ValueLists::Take(ambrel::ClassOf<Vector3>());
    m_Colors = ValueLists::Take(ambrel::ClassOf<Color32>());
    m_Uv0S = ValueLists::Take(ambrel::ClassOf<Vector2>());
    m_Uv1S = ValueLists::Take(ambrel::ClassOf<Vector2>());
    m_Normals = ValueLists::Take(ambrel::ClassOf<Vector3>());
    m_Tangents = ValueLists::Take(ambrel::ClassOf<Vector4>());
    m_Indices = ValueLists::Take(ambrel::ClassOf<int32_t>());
}

void VertexHelper::CtorWithMesh(Ref<Mesh> mesh)
{
    Ctor();
    AppendArray(m_Positions, mesh->get_vertices());
    AppendArray(m_Colors, mesh->get_colors32());
    AppendArray(m_Uv0S, mesh->get_uv());
    AppendArray(m_Uv1S, mesh->get_uv2());
    AppendArray(m_Normals, mesh->get_normals());
    AppendArray(m_Tangents, mesh->get_tangents());
    AppendArray(m_Indices, mesh->GetIndices(0));
}

void VertexHelper::Release()
{
    // The loop goes over the addresses of the fields, so the assignment below clears the member
    // itself and not a copy. Those nulls are what the later null checks detect.
    for (Ref<ambrel::List>* list : {&m_Positions, &m_Colors, &m_Uv0S, &m_Uv1S, &m_Normals, &m_Tangents, &m_Indices})
    {
        ValueLists::Give(*list);
        *list = nullptr;
    }
}

void VertexHelper::Clear()
{
    // Sizes drop to 0 while the arrays stay, so refilling the helper up to its former size needs
    // no new allocation.
    for (ambrel::List* list : {m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices})
        ValueLists::Clear(list);
}

int32_t VertexHelper::get_vertexCount()
{
    return m_Positions->size;
}

int32_t VertexHelper::get_indexCount()
{
    return m_Indices->size;
}

// A helper made from a mesh without colours, UVs, normals or tangents has
// those lists shorter than the positions: an index counts when every vertex
// list holds it.
void VertexHelper::RequireVertexIndex(int32_t i)
{
    // One list stands for all: Ctor sets the seven together and Release clears them together.
    if (m_Positions == nullptr)
        RaiseNullReference();
    for (ambrel::List* list : {m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents})
        if (i < 0 || i >= list->size)
            RaiseOutOfRange();
}

// The index is checked against all six lists before the first field is written, so a failed call
// leaves the caller's vertex untouched.
void VertexHelper::ReadVertex(UIVertex& vertex, int32_t i)
{
    RequireVertexIndex(i);
    vertex.position = Items<Vector3>(m_Positions)[i];
    vertex.color = Items<Color32>(m_Colors)[i];
    vertex.uv0 = Items<Vector2>(m_Uv0S)[i];
    vertex.uv1 = Items<Vector2>(m_Uv1S)[i];
    vertex.normal = Items<Vector3>(m_Normals)[i];
    vertex.tangent = Items<Vector4>(m_Tangents)[i];
}

void VertexHelper::WriteVertex(UIVertex vertex, int32_t i)
{
    RequireVertexIndex(i);
    Items<Vector3>(m_Positions)[i] = vertex.position;
    Items<Color32>(m_Colors)[i] = vertex.color;
    Items<Vector2>(m_Uv0S)[i] = vertex.uv0;
    Items<Vector2>(m_Uv1S)[i] = vertex.uv1;
    Items<Vector3>(m_Normals)[i] = vertex.normal;
    Items<Vector4>(m_Tangents)[i] = vertex.tangent;
    // Overwriting an element counts as a change to a managed list, so the version moves even
    // though the size does not. The index list is not touched and keeps its version.
    for (ambrel::List* list : {m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents})
        ++list->version;
}

void VertexHelper::AddVertexFull(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                                 Vector4 tangent)
{
    if (m_Positions == nullptr)
        RaiseNullReference();
    Append(m_Positions, position);
    Append(m_Colors, color);
    Append(m_Uv0S, uv0);
    Append(m_Uv1S, uv1);
    Append(m_Normals, normal);
    Append(m_Tangents, tangent);
}

void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVertexFull(position, color, uv0, kDefaultUv1, kDefaultNormal, kDefaultTangent);
}

void VertexHelper::AddVertexRecord(UIVertex v)
{
    AddVertexFull(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

// Indices are stored as given, without a check against the vertex count, so a triangle may be
// added before its vertices.
void VertexHelper::AddTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    if (m_Indices == nullptr)
        RaiseNullReference();
    Append(m_Indices, i0);
    Append(m_Indices, i1);
    Append(m_Indices, i2);
}

void VertexHelper::AddQuad(Ref<ambrel::ArrayOf<UIVertex>> quad)
{
    // Read before the vertices go in, since it is the index the first of them will get. With 8
    // vertices present the triangles become 8, 9, 10 and 10, 11, 8, sharing the diagonal from 8 to
    // 10.
    const int32_t start = get_vertexCount();
    for (size_t i = 0; i < 4; ++i)
    {
        // Checked per element, so a short array raises at its first missing entry, after the
        // earlier ones have been appended. Entries past the fourth are ignored.
        if (i >= quad->length)
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                               "Index was outside the bounds of the array."));
        AddVertexRecord((*quad)[i]);
    }
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddVertexStream(ambrel::List* vertices, ambrel::List* indices)
{
    if (m_Positions == nullptr)
        RaiseNullReference();
    if (vertices != nullptr)
        CanvasRenderer::SplitUIVertexStreamsInternal(vertices, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals,
                                                     m_Tangents);
    if (indices != nullptr)
    {
        // The indices are copied without adding the number of vertices already held, so they must
        // count from the start of the resulting vertex lists.
        const int32_t* source = Items<int32_t>(indices);
        for (int32_t i = 0; i < indices->size; ++i)
            Append(m_Indices, source[i]);
    }
}

void VertexHelper::AddTriangleStream(ambrel::List* vertices)
{
    if (m_Positions == nullptr)
        RaiseNullReference();
    CanvasRenderer::SplitUIVertexStreamsInternal(vertices, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals,
                                                 m_Tangents);
    CanvasRenderer::SplitIndiciesStreamsInternal(vertices, m_Indices);
}

void VertexHelper::GetTriangleStream(ambrel::List* stream)
{
    if (m_Positions == nullptr)
        RaiseNullReference();
    CanvasRenderer::CreateUIVertexStreamInternal(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                                 m_Indices);
}

void VertexHelper::WriteToMesh(Mesh* mesh)
{
    if (m_Positions == nullptr || mesh == nullptr)
        RaiseNullReference();
    mesh->Clear();
    // The limit itself is refused: 64999 vertices is the largest count that passes.
    if (m_Positions->size >= kVertexLimit)
        ambrel::RaiseArgument("Mesh can not have more than 65000 vertices");
    mesh->SetVerticesInternal(m_Positions);
    mesh->SetColors32Internal(m_Colors);
    mesh->SetUVInternal(m_Uv0S, 0, 2);
    mesh->SetUVInternal(m_Uv1S, 1, 2);
    mesh->SetNormalsInternal(m_Normals);
    mesh->SetTangentsInternal(m_Tangents);
    // The triangles follow the vertex channels they index, and the bounds are recalculated last,
    // when the new positions are in place.
    mesh->SetTrianglesInternal(m_Indices, 0);
    mesh->RecalculateBounds();
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIVertexHelper)
{
    using namespace ambrel;
    using VeltoEngine::UI::VertexHelper;
    // Both constructors share one managed name, as do the three AddVertex forms, so managed
    // callers tell them apart by signature. The C++ names differ because each overload is passed
    // here as a single unambiguous member pointer.
    DefineClass<VertexHelper>(VeltoEngine::UI::kUIAssembly, "VeltoEngine.UI", "VertexHelper")
        .Field("m_Positions", &VertexHelper::m_Positions, kFieldPrivate)
        .Field("m_Colors", &VertexHelper::m_Colors, kFieldPrivate)
        .Field("m_Uv0S", &VertexHelper::m_Uv0S, kFieldPrivate)
        .Field("m_Uv1S", &VertexHelper::m_Uv1S, kFieldPrivate)
        .Field("m_Normals", &VertexHelper::m_Normals, kFieldPrivate)
        .Field("m_Tangents", &VertexHelper::m_Tangents, kFieldPrivate)
        .Field("m_Indices", &VertexHelper::m_Indices, kFieldPrivate)
        .Method<&VertexHelper::Ctor>(".ctor")
        .Method<&VertexHelper::CtorWithMesh>(".ctor")
        .Method<&VertexHelper::Release>("Release")
        .Method<&VertexHelper::Clear>("Clear")
        .Method<&VertexHelper::get_vertexCount>("get_vertexCount")
        .Method<&VertexHelper::get_indexCount>("get_indexCount")
        .Method<&VertexHelper::ReadVertex>("ReadVertex")
        .Method<&VertexHelper::WriteVertex>("WriteVertex")
        .Method<&VertexHelper::AddVertexFull>("AddVertex")
        .Method<&VertexHelper::AddVertex>("AddVertex")
        .Method<&VertexHelper::AddVertexRecord>("AddVertex")
        .Method<&VertexHelper::AddTriangle>("AddTriangle")
        .Method<&VertexHelper::AddQuad>("AddQuad")
        .Method<&VertexHelper::AddVertexStream>("AddVertexStream")
        .Method<&VertexHelper::AddTriangleStream>("AddTriangleStream")
        .Method<&VertexHelper::GetTriangleStream>("GetTriangleStream")
        .Method<&VertexHelper::WriteToMesh>("WriteToMesh");
}
