#pragma once
// VeltoEngine.Canvas, CanvasGroup, CanvasRenderer, RenderMode, UIVertex and
// ICanvasRaycastFilter: the managed face of the UI canvas. Members are
// internal calls, but for the will-render event, the group's raycast filter,
// the quad-array path of CanvasRenderer.SetVertices, SetMaterial with a
// texture and the argument order of the stream members.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
struct Camera;
struct Material;
struct Mesh;
struct Texture;

enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

// Takes nothing, returns nothing: the subscribers of Canvas.willRenderCanvases.
struct WillRenderCanvasesHandler : ambrel::Delegate
{
};

// The vertex of UI meshes, laid out as the engine's (Runtime/ui/UIVertex.h).
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // Read-only statics of the class.
    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
};
static_assert(sizeof(UIVertex) == 60, "the engine reads UIVertex lists unchanged");

struct Canvas : Behaviour
{
    // Null while nobody listens.
    static WillRenderCanvasesHandler* willRenderCanvases;

    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    void set_worldCamera(Camera* value);
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    static Material* GetDefaultCanvasMaterial();

    static void add_willRenderCanvases(WillRenderCanvasesHandler* value);
    static void remove_willRenderCanvases(WillRenderCanvasesHandler* value);
    // The engine calls it by name once a frame, before the canvases draw.
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }
};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
    // ICanvasRaycastFilter: the group blocks wherever it blocks raycasts.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);
};

struct CanvasRenderer : Component
{
    static void INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color);
    void SetColor(Color color) { INTERNAL_CALL_SetColor(this, color); }
    Color GetColor();
    static void INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect);
    void EnableRectClipping(Rect rect) { INTERNAL_CALL_EnableRectClipping(this, rect); }
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Material* material, int32_t index);
    void SetMaterial(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    // The quad-array path: every four vertices become two triangles of a
    // temporary mesh handed to SetMesh.
    void SetVertices(ambrel::ArrayOf<UIVertex>* vertices, int32_t size);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    // Lists of UIVertex, Vector3 (positions, normals), Color32, Vector2 (uv0S,
    // uv1S), Vector4 (tangents) and int (indicies).
    static void SplitUIVertexStreams(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                     ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                     ambrel::List* tangents, ambrel::List* indicies);
    static void AddUIVertexStream(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                  ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                  ambrel::List* tangents);
    static void CreateUIVertexStream(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                     ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                     ambrel::List* tangents, ambrel::List* indicies);
    static void SplitUIVertexStreamsInternal(Object* verts, Object* positions, Object* colors, Object* uv0S,
                                             Object* uv1S, Object* normals, Object* tangents);
    static void SplitIndiciesStreamsInternal(Object* verts, Object* indices);
    static void CreateUIVertexStreamInternal(Object* verts, Object* positions, Object* colors, Object* uv0S,
                                             Object* uv1S, Object* normals, Object* tangents, Object* indices);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::RenderMode, "VeltoEngine", "RenderMode")
AMBREL_MANAGED_NAME(VeltoEngine::WillRenderCanvasesHandler, "VeltoEngine", "WillRenderCanvasesHandler")
AMBREL_MANAGED_NAME(VeltoEngine::UIVertex, "VeltoEngine", "UIVertex")
AMBREL_MANAGED_NAME(VeltoEngine::Canvas, "VeltoEngine", "Canvas")
AMBREL_MANAGED_NAME(VeltoEngine::CanvasGroup, "VeltoEngine", "CanvasGroup")
AMBREL_MANAGED_NAME(VeltoEngine::CanvasRenderer, "VeltoEngine", "CanvasRenderer")
