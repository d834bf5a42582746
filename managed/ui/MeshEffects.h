#pragma once
// Mesh effects: components beside a graphic that rewrite its mesh after it
// is built. Shadow adds one offset, tinted copy behind the geometry, Outline
// four (one toward each diagonal), PositionAsUV1 writes each vertex's
// position into its second texture coordinates. Enabling, disabling or
// changing an effect marks the graphic's vertices dirty.
#include "managed/ui/Graphic.h"

namespace VeltoEngine::UI
{
struct BaseMeshEffect : UIComponentBase
{
    Ref<Graphic> m_Graphic; // run-time cache

    Graphic* get_graphic();
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties();
    // The engine-mesh form: through a temporary VertexHelper, released also
    // when a step fails.
    void ModifyEngineMesh(Mesh* mesh);

protected:
    void MarkGraphic();
};

struct Shadow : BaseMeshEffect
{
    static constexpr float kMaxDistance = 600.0f;

    // Serialized.
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;

    void Ctor();
    Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(Color value);
    // Each component clamped to [-600, 600].
    Vector2 get_effectDistance() { return m_EffectDistance; }
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);

    // Vertices [start, end) of the UIVertex list become offset, tinted
    // copies; the untouched ones move to the end, so they draw on top.
    void AppendOffsetCopies(ambrel::List* vertices, Color32 color, int32_t start, int32_t end, float x, float y);
    void AppendOffsetCopiesReserved(ambrel::List* vertices, Color32 color, int32_t start, int32_t end, float x,
                                    float y);
    void ModifyMesh(VertexHelper* vh);
};

struct Outline : Shadow
{
    void Ctor() { Shadow::Ctor(); }
    void ModifyMesh(VertexHelper* vh);
};

struct PositionAsUV1 : BaseMeshEffect
{
    void ModifyMesh(VertexHelper* vh);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::BaseMeshEffect, "VeltoEngine.UI", "BaseMeshEffect")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Shadow, "VeltoEngine.UI", "Shadow")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Outline, "VeltoEngine.UI", "Outline")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PositionAsUV1, "VeltoEngine.UI", "PositionAsUV1")
