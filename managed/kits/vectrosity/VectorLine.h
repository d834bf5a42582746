#pragma once
// Vectrosity.VectorLine: a named line through points, drawn as a mesh of its
// own whose width stays the same number of pixels on screen.
//
// A line owns a game object of its name with a MeshFilter and a MeshRenderer
// (its material), at the world origin; Draw3D rebuilds that mesh for the main
// camera: each segment is a quad of lineWidth pixels across, centred on the
// segment as the camera sees it and placed back at the points' depths. A
// continuous line has a segment between each two consecutive points, a
// discrete line one for each pair (0-1, 2-3, ...; an odd last point is left
// out). Joins Fill closes the gap between consecutive segments of a
// continuous line with one more quad; None leaves it. Every vertex has the
// line's colour. Without a main camera, or with fewer points than one
// segment needs, the mesh is empty.
//
// Draw3DAuto hands the line to the kit's manager, which redraws it in its
// LateUpdate every frame until StopDrawing3DAuto or the line is destroyed.
// The kit's canvas (a screen-space canvas on a game object named
// kVectorCanvasName) is made with the first line, and scripts find it by that
// name to order it among their canvases; the 3D lines drawn here are world
// objects of their own, not children of it.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
struct Material;
struct Mesh;
} // namespace VeltoEngine

namespace Vectrosity
{
using ambrel::Object;
using ambrel::String;

constexpr const char* kVectrosityAssembly = "Assembly - Vectrosity.dll";
constexpr const char* kVectrosityNamespace = "Vectrosity";
constexpr const char* kVectorCanvasName = "VectorCanvas";
constexpr const char* kLineManagerName = "VectorLineManager";

enum class LineType : int32_t
{
    Continuous = 0,
    Discrete = 1,
};

enum class Joins : int32_t
{
    None = 0,
    Fill = 1,
};

struct VectorLine : Object
{
    String* name;
    ambrel::ArrayOf<VeltoEngine::Vector3>* points3; // world space; may be null
    VeltoEngine::Material* material;
    float lineWidth; // pixels
    LineType lineType;
    Joins joins;
    VeltoEngine::Color32 color;
    bool drawAuto;
    bool destroyed;
    ambrel::Ref<VeltoEngine::GameObject> lineObject;
    ambrel::Ref<VeltoEngine::Mesh> mesh;

    // The new line's game object exists at once; its mesh stays empty until
    // the first draw. The colour starts opaque white.
    void Ctor(String* lineName, ambrel::ArrayOf<VeltoEngine::Vector3>* points, VeltoEngine::Material* lineMaterial,
              float width, LineType type, Joins lineJoins);

    VeltoEngine::GameObject* get_lineObject() { return lineObject; }
    // Recolours the drawn mesh at once as well.
    void SetColor(VeltoEngine::Color32 value);
    void Draw3D();
    void Draw3DAuto();
    void StopDrawing3DAuto();
    // Not destroyed, with its game object and mesh alive: a line that draws.
    bool IsDrawable();

    // Destroys the line's game object and mesh; a destroyed line draws nothing.
    static void Destroy(VectorLine* line);
    // Destroys every line of the list (nulls are passed over); the list keeps
    // its entries.
    static void Destroy(ambrel::List* lines);

    // The kit's canvas game object, made when missing.
    static VeltoEngine::GameObject* get_canvas();
    static ambrel::Ref<VeltoEngine::GameObject> s_Canvas;
};

// Redraws the lines drawn automatically, after every script's Update.
struct LineManager : VeltoEngine::MonoBehaviour
{
    static ambrel::List* s_AutoLines; // of VectorLine
    static ambrel::Ref<LineManager> s_Instance;

    void LateUpdate();
    void OnDestroy();
    static void Add(VectorLine* line);
    static void Remove(VectorLine* line);
};
} // namespace Vectrosity

AMBREL_MANAGED_NAME(Vectrosity::LineType, "Vectrosity", "LineType")
AMBREL_MANAGED_NAME(Vectrosity::Joins, "Vectrosity", "Joins")
AMBREL_MANAGED_NAME(Vectrosity::VectorLine, "Vectrosity", "VectorLine")
AMBREL_MANAGED_NAME(Vectrosity::LineManager, "Vectrosity", "LineManager")
