/*
 * Draws in two separate ways. Start collects the level's splines once and gives each live one a
 * line object that redraws itself. From then on OnRenderObject walks the same array and draws
 * handle lines in immediate mode, but only for a spline whose parent object is the current
 * selection and whose piece shows its handles. Splines made after Start appear in neither drawing.
 */
#include "managed/game/level/SplinePathDrawer.h"

#include "managed/kits/vectrosity/VectorLine.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelPiece.h"

namespace Game
{
using namespace VeltoEngine;

// Vertex colours as given to GL, no lighting, drawn over both faces and over
// the scene's depth.
const char* const SplinePathDrawer::kLineShaderSource = R"(Shader "Hidden/SplinePathLines" {
    SubShader {
        Pass {
            Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
    }
}
)";

void SplinePathDrawer::Ctor()
{
    drawHandles = true;
    // Made here so that Start can destroy and clear the list without a null check.
    lines = ambrel::NewList(ManagedClassOf<Vectrosity::VectorLine>());
}

void SplinePathDrawer::Start()
{
    // An order of -1 puts the line canvas behind canvases of order 0 and up; when no such canvas
    // is found, the step is skipped.
    if (GameObject* canvasObject = GameObject::Find(ambrel::NewString(Vectrosity::kVectorCanvasName)))
        if (auto* canvas = canvasObject->GetComponent<Canvas>())
            canvas->set_sortingOrder(-1);

    splines = Curvy::SplineBase::GetAllSplines();

    // The old line objects are destroyed before the list drops its references to them, so a
    // repeated Start leaves no doubles.
    Vectrosity::VectorLine::Destroy(lines);
    ambrel::ListClear(lines);

    for (Curvy::SplineBase* element : *splines)
    {
        if (!ambrel::IsAlive(element))
            continue;
        auto* line = New<Vectrosity::VectorLine>(ambrel::NewString(kLineName), element->GetApproximation(),
                                                  lineMaterial, kLineWidth, Vectrosity::LineType::Continuous,
                                                  Vectrosity::Joins::None);
        line->SetColor(Color32{0, 0, 0, 255});
        line->Draw3DAuto();
        ambrel::ListAdd(lines, line);
    }
}

void SplinePathDrawer::EnsureLineMaterial()
{
    // A material already set is kept; otherwise the first handle drawing builds one from the
    // shader text.
    if (lineMaterial)
        return;
    lineMaterial = New<Material, &Material::CtorWithContents>(ambrel::NewString(kLineShaderSource));
    lineMaterial->set_hideFlags(static_cast<HideFlags>(kHiddenFlags));
    // The shader is an engine object of its own, so it needs the flags as well as the material.
    if (Shader* shader = lineMaterial->get_shader())
        shader->set_hideFlags(static_cast<HideFlags>(kHiddenFlags));
}

void SplinePathDrawer::OnRenderObject()
{
    // The array is null until Start has filled it.
    if (splines == nullptr)
        return;
    for (Curvy::SplineBase* element : *splines)
    {
        // The array dates from Start, so splines destroyed since then are still listed in it.
        if (!ambrel::IsAlive(element))
            continue;
        if (element->IsSpline())
        {
            DrawSplineHandles(static_cast<Curvy::Spline*>(element));
        }
        else if (element->IsGroup())
        {
            auto* group = static_cast<Curvy::SplineGroup*>(element);
            for (int32_t i = 0; i < group->get_Count(); ++i)
                DrawSplineHandles(group->GetSpline(i));
        }
    }
}

void SplinePathDrawer::DrawSplineHandles(Ref<Curvy::Spline> spline)
{
    if (!spline || !spline->get_IsInitialized())
        return;
    EnsureLineMaterial();
    // Makes this pass the active one for the GL calls below.
    lineMaterial->SetPass(0);

    // Nothing selected draws no handles (a spline whose parent has no editor
    // object would otherwise match the empty selection).
    EditorObject* selected = EditorSelection::GetLiveSelection();
    if (selected == nullptr || !drawHandles)
        return;
    // A spline belongs to the editor object on its direct parent; a root spline has no owner and
    // draws no handles.
    Transform* parent = spline->get_transform()->get_parent();
    if (parent == nullptr)
        return;
    Ref<EditorObject> owner = parent->get_gameObject()->GetComponent<EditorObject>();
    if (owner != selected)
        return;

    ambrel::ArrayOf<Curvy::ControlPoint*>* points = spline->GetComponentsInChildren<Curvy::ControlPoint>();
    Ref<LevelPiece> piece = selected->GetComponentInChildren<LevelPiece>();
    if (!piece || !piece->showHandles)
        return;

    const Color yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    for (Curvy::ControlPoint* point : *points)
    {
        // GL::LINES joins vertices in pairs, so the point's position is given twice: in-handle to
        // point, then point to out-handle.
        const Vector3 position = point->get_transform()->get_position();
        GL::Begin(GL::LINES);
        GL::Color(yellow);
        GL::Vertex(point->HandleInPosition());
        GL::Vertex(position);
        GL::Vertex(position);
        GL::Vertex(point->HandleOutPosition());
        GL::End();
    }
}
} // namespace Game

// Registers members under their managed names; renaming one in C++ leaves the managed name alone
// as long as its string stays.
AMBREL_CLASSES(GameSplinePathDrawer)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<SplinePathDrawer>(kGameAssembly, kGameNamespace, "SplinePathDrawer")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("drawHandles", &SplinePathDrawer::drawHandles)
        .Field("splines", &SplinePathDrawer::splines)
        .Field("lineMaterial", &SplinePathDrawer::lineMaterial)
        .Method<&SplinePathDrawer::Ctor>(".ctor")
        .Method<&SplinePathDrawer::EnsureLineMaterial>("EnsureLineMaterial")
        .Method<&SplinePathDrawer::DrawSplineHandles>("DrawSplineHandles");
}
