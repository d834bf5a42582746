/*
 * Turns lines given as world points into meshes that face the main camera, and keeps the automatic
 * ones current. The constructor makes a line's game object, mesh and renderer; a draw projects
 * each segment to the screen, widens it there in pixels and projects the corners back into the
 * world. Draw3DAuto enters the line in a static list, and LineManager, created when a line is
 * added and no manager is alive, walks that list in LateUpdate. Destroying a line takes it off the
 * list before its objects go.
 */
#include "managed/kits/vectrosity/VectorLine.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"

namespace Vectrosity
{
using namespace VeltoEngine;

Ref<GameObject> VectorLine::s_Canvas = nullptr;
ambrel::List* LineManager::s_AutoLines = nullptr;
Ref<LineManager> LineManager::s_Instance = nullptr;

namespace
{
// T is the element as the array stores it. For a class that is a pointer, so the pointer is
// stripped to find the managed class: Material* looks up Material, while Vector3 stays as it is.
template <typename T>
ambrel::ArrayOf<T>* NewArrayOf(size_t length)
{
    return static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(ManagedClassOf<std::remove_pointer_t<T>>(), length));
}

// The segments' end points, as index pairs into the points.
std::vector<int32_t> SegmentEnds(int32_t count, LineType type)
{
    std::vector<int32_t> ends;
    if (type == LineType::Discrete)
    {
        // With 5 points this gives 0-1 and 2-3; i = 4 fails the test 5 < 5, so point 4 gets no
        // segment.
        for (int32_t i = 0; i + 1 < count; i += 2)
            ends.insert(ends.end(), {i, i + 1});
    }
    else
    {
        // With 5 points this gives 0-1, 1-2, 2-3 and 3-4. No points or a single one give an empty
        // result.
        for (int32_t i = 0; i + 1 < count; ++i)
            ends.insert(ends.end(), {i, i + 1});
    }
    return ends;
}

void ClearMesh(Ref<Mesh> mesh)
{
    if (mesh)
        mesh->Clear(false);
}
} // namespace

// The points array is held by reference, so changing its elements moves the line at its next draw.
// The material reaches the renderer only here; assigning the field later does not change what is
// rendered.
void VectorLine::Ctor(String* lineName, ambrel::ArrayOf<Vector3>* points, Material* lineMaterial, float width,
                      LineType type, Joins lineJoins)
{
    name = lineName;
    points3 = points;
    material = lineMaterial;
    lineWidth = width;
    lineType = type;
    joins = lineJoins;
    color = Color32{255, 255, 255, 255};
    get_canvas();

    // A null name is kept as null in the line, but its game object gets an empty one.
    lineObject = New<GameObject, &GameObject::CtorWithName>(lineName != nullptr ? lineName : ambrel::NewString(""));
    mesh = New<Mesh>();
    mesh->set_name(ambrel::NewString("VectorLine mesh"));
    lineObject->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
    auto* renderer = lineObject->AddComponent<MeshRenderer>();
    if (ambrel::IsAlive(lineMaterial))
    {
        auto* materials = NewArrayOf<Material*>(1);
        (*materials)[0] = lineMaterial;
        renderer->set_sharedMaterials(materials);
    }
}

// The colour is stored before any test, so a line without vertices still takes it at its next
// draw.
void VectorLine::SetColor(Color32 value)
{
    color = value;
    if (!IsDrawable())
        return;
    // The count is zero before the first draw and after a draw that cleared the mesh. Otherwise
    // the new array needs one colour for each existing vertex.
    const int32_t count = mesh->get_vertexCount();
    if (count == 0)
        return;
    auto* colors = NewArrayOf<Color32>(static_cast<size_t>(count));
    for (Color32& c : *colors)
        c = value;
    mesh->set_colors32(colors);
}

void VectorLine::Draw3D()
{
    if (!IsDrawable())
        return;
    Ref<Camera> camera = Camera::get_main();
    const int32_t count = points3 != nullptr ? static_cast<int32_t>(points3->length) : 0;
    const std::vector<int32_t> ends = SegmentEnds(count, lineType);
    if (!camera || ends.empty())
    {
        // The old mesh was shaped for an earlier view or set of points, so it is emptied instead
        // of staying on show.
        ClearMesh(mesh);
        return;
    }

    const size_t segments = ends.size() / 2;
    auto* vertices = NewArrayOf<Vector3>(segments * 4);
    const float half = lineWidth * 0.5f;
    for (size_t s = 0; s < segments; ++s)
    {
        // The z of a screen point is its depth from the camera. It is carried through unchanged,
        // so the corners return to the depth of their own end point.
        const Vector3 a = camera->WorldToScreenPoint((*points3)[static_cast<size_t>(ends[s * 2])]);
        const Vector3 b = camera->WorldToScreenPoint((*points3)[static_cast<size_t>(ends[s * 2 + 1])]);
        const float dx = b.x - a.x, dy = b.y - a.y;
        // The offset is the segment's direction turned by a quarter and scaled to half the width.
        // From (100, 100) to (200, 100) with width 4 it is (0, 2): the corners lie at y 98 and 102
        // at both ends.
        const float length = std::sqrt(dx * dx + dy * dy);
        // A segment that is a point on screen has no direction: it collapses.
        const float nx = length > 1e-5f ? -dy / length * half : 0.0f;
        const float ny = length > 1e-5f ? dx / length * half : 0.0f;
        Vector3* v = &(*vertices)[s * 4];
        v[0] = camera->ScreenToWorldPoint(Vector3{a.x - nx, a.y - ny, a.z});
        v[1] = camera->ScreenToWorldPoint(Vector3{a.x + nx, a.y + ny, a.z});
        v[2] = camera->ScreenToWorldPoint(Vector3{b.x - nx, b.y - ny, b.z});
        v[3] = camera->ScreenToWorldPoint(Vector3{b.x + nx, b.y + ny, b.z});
    }

    std::vector<int32_t> indices;
    // Each segment needs six indices for its own quad and at most six more for a join.
    indices.reserve(segments * 12);
    // Two triangles share the edge i1-i2 and wind the same way, provided i0 and i1 are the two
    // sides of one end and i2 and i3 the same sides of the other.
    auto quad = [&indices](int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
        indices.insert(indices.end(), {i0, i2, i1, i1, i2, i3});
    };
    for (size_t s = 0; s < segments; ++s)
    {
        const int32_t base = static_cast<int32_t>(s * 4);
        quad(base, base + 1, base + 2, base + 3);
    }
    if (joins == Joins::Fill && lineType == LineType::Continuous)
        for (size_t s = 0; s + 1 < segments; ++s)
        {
            // A join reuses existing corners and adds no vertices: between segments 0 and 1 it
            // spans corners 2 and 3 (the end of the first) and 4 and 5 (the start of the second).
            const int32_t end = static_cast<int32_t>(s * 4 + 2), next = static_cast<int32_t>((s + 1) * 4);
            quad(end, end + 1, next, next + 1);
        }
    auto* triangles = NewArrayOf<int32_t>(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        (*triangles)[i] = indices[i];
    auto* colors = NewArrayOf<Color32>(segments * 4);
    for (Color32& c : *colors)
        c = color;

    // Cleared first: a mesh whose vertex count changes must drop its old triangles.
    mesh->Clear(false);
    // The vertices go in first, because the colours are matched to them and the triangles index
    // into them.
    mesh->set_vertices(vertices);
    mesh->set_colors32(colors);
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
}

bool VectorLine::IsDrawable()
{
    return !destroyed && lineObject && mesh;
}

// The immediate draw shows the line without waiting for the next LateUpdate. Calling this again
// only redraws, since the list takes a line once.
void VectorLine::Draw3DAuto()
{
    if (!IsDrawable())
        return;
    drawAuto = true;
    LineManager::Add(this);
    Draw3D();
}

// The last drawn mesh stays visible; it just no longer follows the camera or the points.
void VectorLine::StopDrawing3DAuto()
{
    drawAuto = false;
    LineManager::Remove(this);
}

void VectorLine::Destroy(VectorLine* line)
{
    if (line == nullptr)
        return;
    line->StopDrawing3DAuto();
    if (line->lineObject)
        EngineObject::Destroy(line->lineObject);
    // The constructor made the mesh separately from the game object, so it is destroyed
    // separately. With both references cleared below, a second call finds nothing more to destroy.
    if (line->mesh)
        EngineObject::Destroy(line->mesh);
    line->lineObject = nullptr;
    line->mesh = nullptr;
    line->destroyed = true;
}

void VectorLine::Destroy(ambrel::List* lines)
{
    if (lines == nullptr)
        return;
    for (int32_t i = 0; i < lines->size; ++i)
        Destroy(static_cast<VectorLine*>(ambrel::ListGet(lines, i)));
}

// The canvas is not kept across scene loads as the manager is. Once it is gone, the next call,
// such as the one in a new line's constructor, makes another.
GameObject* VectorLine::get_canvas()
{
    if (s_Canvas)
        return s_Canvas;
    s_Canvas = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kVectorCanvasName));
    if (auto* canvas = s_Canvas->AddComponent<Canvas>())
        canvas->set_renderMode(RenderMode::ScreenSpaceOverlay);
    return s_Canvas;
}

void LineManager::Add(VectorLine* line)
{
    if (s_AutoLines == nullptr)
        s_AutoLines = ambrel::NewList(ManagedClassOf<VectorLine>());
    // A line listed twice would be rebuilt twice in every frame.
    for (int32_t i = 0; i < s_AutoLines->size; ++i)
        if (ambrel::ListGet(s_AutoLines, i) == line)
            return;
    ambrel::ListAdd(s_AutoLines, line);
    if (!s_Instance)
    {
        auto* go = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kLineManagerName));
        s_Instance = go->AddComponent<LineManager>();
        EngineObject::DontDestroyOnLoad(go);
    }
}

void LineManager::Remove(VectorLine* line)
{
    if (s_AutoLines == nullptr)
        return;
    // Walking backwards keeps the indices still to be visited valid when a removal shifts the
    // later entries down.
    for (int32_t i = s_AutoLines->size - 1; i >= 0; --i)
        if (ambrel::ListGet(s_AutoLines, i) == line)
            ambrel::ListRemoveAt(s_AutoLines, i);
}

void LineManager::LateUpdate()
{
    if (s_AutoLines == nullptr)
        return;
    // Lines whose objects went with their scene leave the list.
    for (int32_t i = s_AutoLines->size - 1; i >= 0; --i)
    {
        Ref<VectorLine> line = static_cast<VectorLine*>(ambrel::ListGet(s_AutoLines, i));
        if (!line || !line->IsDrawable())
            ambrel::ListRemoveAt(s_AutoLines, i);
    }
    // The pass above left only drawable lines, so the entries are used here without a test.
    for (int32_t i = 0; i < s_AutoLines->size; ++i)
        static_cast<VectorLine*>(ambrel::ListGet(s_AutoLines, i))->Draw3D();
}

void LineManager::OnDestroy()
{
    if (s_Instance.Get() == this)
        s_Instance = nullptr;
}
} // namespace Vectrosity

AMBREL_CLASSES(VectrosityKit)
{
    using namespace ambrel;
    using namespace Vectrosity;
    const char* ns = kVectrosityNamespace;
    DefineEnum<int32_t>(kVectrosityAssembly, ns, "LineType");
    DefineEnum<int32_t>(kVectrosityAssembly, ns, "Joins");

    using DestroyOne = void (*)(VectorLine*);
    // Destroy is overloaded, so the cast selects the form for one line; the form for a list is not
    // registered.
    DefineClass<VectorLine>(kVectrosityAssembly, ns, "VectorLine")
        .Field("name", &VectorLine::name)
        .Field("points3", &VectorLine::points3)
        .Field("material", &VectorLine::material)
        .Field("lineWidth", &VectorLine::lineWidth)
        .Field("lineType", &VectorLine::lineType)
        .Field("joins", &VectorLine::joins)
        .Field("color", &VectorLine::color)
        .Method<&VectorLine::Ctor>(".ctor")
        .Method<&VectorLine::SetColor>("SetColor")
        .Method<&VectorLine::Draw3D>("Draw3D")
        .Method<&VectorLine::Draw3DAuto>("Draw3DAuto")
        .Method<&VectorLine::StopDrawing3DAuto>("StopDrawing3DAuto")
        .Method<static_cast<DestroyOne>(&VectorLine::Destroy)>("Destroy")
        .Method<&VectorLine::get_canvas>("get_canvas");

    DefineClass<LineManager>(kVectrosityAssembly, ns, "LineManager").Parent("VeltoEngine", "MonoBehaviour");
}
