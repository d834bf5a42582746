/*
 * Builds the canvas sample as scene objects and, in a second step, the script entries that colour
 * its quads. AddCanvasContent switches the other cameras and lights off, then creates a camera, an
 * overlay canvas and a world canvas, and hangs the quads of the two tables under the canvases
 * through AddQuad. AppendCanvasSceneScripts walks the same tables and makes one entry per quad.
 * The two steps share the quad names, so a quad added to a table is picked up by both.
 */
#include "tools/databuild/CanvasContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/ui/Canvas.h"
#include "managed/game/CanvasSampleScripts.h"
#include "tools/databuild/SceneObjects.h"

namespace databuild
{
namespace
{
// Radians per degree: the world canvas's 25 degrees become about 0.436.
constexpr float kDegrees = 3.14159265f / 180.0f;

struct QuadSpot
{
    const char* name;
    float x, y, width, height; // canvas units from the canvas rect's lower left
    ColorRGBA color;
};

// Overlay quads in screen pixels; the second overlaps the first, translucent.
const QuadSpot kOverlayQuads[CanvasContentLayout::kOverlayQuads] = {
    {"Canvas Sample Overlay Red", 40, 1000, 300, 200, ColorRGBA(0.9f, 0.2f, 0.15f, 1.0f)},
    {"Canvas Sample Overlay Green", 250, 1080, 300, 200, ColorRGBA(0.2f, 0.85f, 0.3f, 0.7f)},
    {"Canvas Sample Overlay Blue", 450, 60, 260, 160, ColorRGBA(0.2f, 0.35f, 0.95f, 1.0f)},
};
// World quads on a 280 x 210 canvas: a panel, then three on it.
const QuadSpot kWorldQuads[CanvasContentLayout::kWorldQuads] = {
    {"Canvas Sample World Panel", 0, 0, 280, 210, ColorRGBA(0.55f, 0.55f, 0.6f, 1.0f)},
    {"Canvas Sample World Yellow", 20, 20, 120, 80, ColorRGBA(1.0f, 0.85f, 0.1f, 1.0f)},
    {"Canvas Sample World Magenta", 100, 60, 140, 100, ColorRGBA(0.9f, 0.2f, 0.8f, 0.6f)},
    {"Canvas Sample World Cyan", 160, 130, 100, 60, ColorRGBA(0.1f, 0.85f, 0.9f, 1.0f)},
};

// Dereferences the cast's result directly, so the object must have been created with a
// RectTransform.
UI::RectTransform& RectOf(Velto::GameObject& go)
{
    return *CastToRectTransform(go.GetTransformPtr());
}

// A quad's game object under the canvas, written with its components. Its
// rect is (0, 0, size) placed from the parent rect's lower left corner.
Velto::GameObject& AddQuad(SampleBuilder& b, CanvasContent& content, Velto::GameObject& canvas, const QuadSpot& q)
{
    Velto::GameObject& go = CreateGameObject(q.name, "RectTransform", "CanvasRenderer", nullptr);
    UI::RectTransform& rect = RectOf(go);
    rect.SetParent(&RectOf(canvas), kLocalPositionStays);
    PlaceRect(rect, {{0, 0}, {0, 0}, {0, 0}, {q.x, q.y}, {q.width, q.height}});
    go.SetLayer(b.layer);
    // Parent, placement and layer are set before this call, since it writes the object out with
    // its components.
    WriteWithComponents(b, go);
    // Table order is kept: overlay quads take indices 0 to 2, world quads 3 to 6.
    content.scripted.push_back(&go);
    return go;
}
} // namespace

CanvasContent AddCanvasContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    CanvasContent content;
    // Leaves before anything is switched off, so a build without the sample keeps its cameras and
    // lights as they were.
    if (!enabled)
        return content;
    // Runs before the sample's own camera is created, so that camera is not there to be switched
    // off with the others.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, CanvasContentLayout::kLayer};

    Velto::GameObject& cameraObject = CreateGameObject("Canvas Sample Camera", "Transform", "Camera", nullptr);
    cameraObject.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -6.0f));
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.12f, 0.14f, 0.18f, 1.0f));
    // The mask is a bit set: layer 8 gives 1 << 8 = 256, so the camera draws that layer alone.
    camera.SetCullingMask(1u << CanvasContentLayout::kLayer);
    camera.SetDepth(10.0f);
    camera.SetFieldOfView(50.0f);
    camera.SetRenderingPath(kRenderPathForward);
    b.Root(cameraObject);

    // The overlay canvas drives its own rect over the screen.
    Velto::GameObject& overlay = CreateGameObject("Canvas Sample Overlay", "RectTransform", "Canvas", nullptr);
    static_cast<UI::Canvas*>(overlay.FindComponentExact(kClassCanvas))->SetRenderMode(UI::kRenderOverlay);
    b.Root(overlay);
    for (const QuadSpot& q : kOverlayQuads)
        AddQuad(b, content, overlay, q);

    // The world canvas: 2.8 x 2.1 units, turned 25 degrees about y.
    Velto::GameObject& world = CreateGameObject("Canvas Sample World", "RectTransform", "Canvas", nullptr);
    UI::RectTransform& worldRect = RectOf(world);
    worldRect.SetSizeDelta(Vector2f(280, 210));
    worldRect.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    worldRect.SetRotation(QuaternionFromEuler(Vector3f(0.0f, 25.0f * kDegrees, 0.0f)));
    // Brings canvas units to world units: 280 * 0.01 = 2.8 wide and 210 * 0.01 = 2.1 high. The
    // quads below therefore keep their sizes in canvas units.
    worldRect.SetLocalScale(Vector3f(0.01f, 0.01f, 0.01f));
    UI::Canvas& worldCanvas = *static_cast<UI::Canvas*>(world.FindComponentExact(kClassCanvas));
    worldCanvas.SetRenderMode(UI::kRenderWorld);
    worldCanvas.SetWorldCamera(&camera);
    b.Root(world);
    for (const QuadSpot& q : kWorldQuads)
        AddQuad(b, content, world, q);
    return content;
}

void AppendCanvasSceneScripts(std::vector<ScriptComponentEntry>& scripts)
{
    auto add = [&](const QuadSpot& q)
    {
        // Copied to a local and captured by value, because the callback is stored in the entry and
        // outlives this call of add.
        const ColorRGBA color = q.color;
        scripts.push_back({q.name, sample::kSampleAssembly, sample::kSampleNamespace, "StreamQuad",
                           [color](MonoBehaviour& component, const ScriptComponentLookup&)
                           {
                               // The cast is unchecked: the class name in the entry above and the
                               // struct used here must stay the same type.
                               auto* quad = reinterpret_cast<sample::StreamQuad*>(component.GetInstance());
                               quad->color = VeltoEngine::Color{color.r, color.g, color.b, color.a};
                           }});
    };
    for (const QuadSpot& q : kOverlayQuads)
        add(q);
    for (const QuadSpot& q : kWorldQuads)
        add(q);
}
} // namespace databuild
