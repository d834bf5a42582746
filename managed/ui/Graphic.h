#pragma once
// Graphic: the base of every drawable UI element. It owns a colour, a
// material and a raycast-target flag, finds the canvas it is drawn under,
// and rebuilds lazily: a dirty mark queues it in the rebuild registry, whose
// pass fills the one shared VertexHelper through OnPopulateMesh, lets the
// mesh modifiers on the object rewrite it, and hands the shared mesh to the
// canvas renderer (which keeps a reference to the mesh's data; the mesh
// copies before it is written again). Colour fades tween the renderer's
// colour, never the graphic's own.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Textures.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Tweens.h"
#include "managed/ui/VertexHelper.h"

namespace VeltoEngine::UI
{
// The interfaces a graphic asks of the components beside it (and, for the
// raycast filter, above it).
struct IMeshModifier : ambrel::Object
{
    // Two overloads of one name, told apart by their parameter's class.
    using ModifyMesh = ambrel::InterfaceMethod<IMeshModifier, "ModifyMesh", void(VertexHelper*)>;
    using ModifyEngineMesh = ambrel::InterfaceMethod<IMeshModifier, "ModifyMesh", void(Mesh*)>;
};
struct IMaterialFilter : ambrel::Object
{
    using GetModifiedMaterial = ambrel::InterfaceMethod<IMaterialFilter, "GetModifiedMaterial", Material*(Material*)>;
};
// VeltoEngine.ICanvasRaycastFilter (the canvas group implements it).
struct IRaycastFilter : ambrel::Object
{
    using IsRaycastLocationValid =
        ambrel::InterfaceMethod<IRaycastFilter, "IsRaycastLocationValid", bool(Vector2, Camera*)>;
};

struct Graphic : UIComponentBase
{
    // Serialized.
    Ref<Material> m_Material;
    Color m_Color;
    bool m_RaycastTarget;
    // Run-time.
    Ref<RectTransform> m_RectTransform;
    Ref<CanvasRenderer> m_CanvasRenderer;
    Ref<Canvas> m_Canvas;
    bool m_VerticesDirty;
    bool m_MaterialDirty;
    ambrel::Delegate* m_OnLayoutDirty;   // EventAction
    ambrel::Delegate* m_OnVerticesDirty; // EventAction
    ambrel::Delegate* m_OnMaterialDirty; // EventAction
    TweenDriver* m_ColorTweens;
    // True: the engine-mesh hooks build the mesh; false: OnPopulateMesh (vh).
    bool m_UseLegacyMeshPath;

    static Ref<Material> s_DefaultMaterial;
    static Ref<Texture2D> s_WhiteTexture;
    static Ref<Mesh> s_SharedMesh;
    static VertexHelper* s_SharedVertexHelper;
    static constexpr const char* kSharedMeshName = "UI shared mesh";

    void Ctor();

    Color get_color() { return m_Color; }
    void set_color(Color value);
    bool get_raycastTarget() { return m_RaycastTarget; }
    void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    // -1: the renderer was not drawn.
    int32_t get_depth();
    RectTransform* get_rectTransform();
    CanvasRenderer* get_canvasRenderer();
    Canvas* get_canvas();

    // Overridable.
    void MarkAllDirty();
    void MarkLayoutDirty();
    void MarkVerticesDirty();
    void MarkMaterialDirty();
    Material* get_defaultMaterial();
    Material* get_material();
    void set_material(Material* value);
    Material* get_materialForRendering();
    Texture* get_mainTexture();
    void Rebuild(CanvasRebuildStage stage);
    void OnLayoutRebuilt() {}
    void OnGraphicRebuilt() {}
    void ApplyMaterial();
    void ApplyGeometry();
    void LegacyFillVertices(ambrel::List* vertices);
    void OnPopulateEngineMesh(Mesh* mesh);
    void OnPopulateMesh(VertexHelper* vh);
    void FitToContent() {}
    bool AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera);

    // ICanvasRebuildTarget.
    Transform* GetTransform() { return get_transform(); }
    bool IsDestroyed() { return HasBeenDestroyed(); }

    void add_layoutDirty(ambrel::Delegate* action);
    void remove_layoutDirty(ambrel::Delegate* action);
    void add_verticesDirty(ambrel::Delegate* action);
    void remove_verticesDirty(ambrel::Delegate* action);
    void add_materialDirty(ambrel::Delegate* action);
    void remove_materialDirty(ambrel::Delegate* action);

    Rect SnappedRect();
    Vector2 SnapPoint(Vector2 point);

    void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void FadeColorChannels(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void FadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    static Color BlackWithAlpha(float alpha) { return Color{0.0f, 0.0f, 0.0f, alpha}; }
    // The tween's receiver: the renderer's colour.
    void ApplyTweenColor(Color value);

    // Hooks.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties();
    void OnCanvasHierarchyChanged();

    static Mesh* SharedMesh();
    static VertexHelper* SharedVertexHelper();

private:
    // The nearest active canvas on the object or above; the cache is kept
    // when there is none.
    void FindCanvas();
    void QueueLayout();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::IMeshModifier, "VeltoEngine.UI", "IMeshModifier")
AMBREL_MANAGED_NAME(VeltoEngine::UI::IMaterialFilter, "VeltoEngine.UI", "IMaterialFilter")
AMBREL_MANAGED_NAME(VeltoEngine::UI::IRaycastFilter, "VeltoEngine", "ICanvasRaycastFilter")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Graphic, "VeltoEngine.UI", "Graphic")
