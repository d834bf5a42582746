#pragma once
// Graphics under a canvas for the graphic tests: a graphic that notes its
// geometry builds, a mesh modifier, a material filter and a raycast filter
// that note their calls, and read-back of what a canvas renderer holds.
#include "core/math/Vector3.h"
#include "managed/ui/Graphic.h"
#include "tests/managed/ui/UITestSupport.h"

#include <string>
#include <vector>

namespace graphictest
{
namespace VE = VeltoEngine;
using VE::UI::Graphic;
using VE::UI::VertexHelper;

struct NotingGraphic : Graphic
{
    void Ctor() { Graphic::Ctor(); }
    void OnPopulateMesh(VertexHelper* vh);
};

// Adds `extra` vertices (to push the mesh past its limit) and notes itself.
struct NotingModifier : VE::MonoBehaviour
{
    int32_t extra;
    void ModifyEngineMesh(VE::Mesh* mesh);
    void ModifyMesh(VertexHelper* vh);
};

struct NotingMaterialFilter : VE::MonoBehaviour
{
    VE::Material* replacement;
    VE::Material* GetModifiedMaterial(VE::Material* baseMaterial);
};

struct NotingRaycastFilter : VE::MonoBehaviour
{
    bool accept;
    bool IsRaycastLocationValid(VE::Vector2 screenPoint, VE::Camera* eventCamera);
};

// Static listeners of the dirty events, noting which one ran.
struct DirtyListener : ambrel::Object
{
    static void Layout() { uitest::Journal().push_back("layout dirty"); }
    static void Vertices() { uitest::Journal().push_back("vertices dirty"); }
    static void Material() { uitest::Journal().push_back("material dirty"); }
    // An EventAction bound to one of the three.
    static ambrel::Delegate* Action(const char* method);
};

// The UI objects of a test: canvases and graphics made through the managed API.
class GraphicScene
{
public:
    explicit GraphicScene(uitest::UIWorld& world) : m_World(world) {}
    VE::GameObject* NewCanvas(const char* name, VE::Vector2 size = VE::Vector2{200, 100});
    // A rect of size under parent, centred, with a canvas renderer.
    VE::GameObject* NewUIObject(const char* name, VE::GameObject* parent, VE::Vector2 size = VE::Vector2{20, 10},
                                VE::Vector2 position = VE::Vector2{0, 0});
    template <typename T>
    T* NewGraphic(const char* name, VE::GameObject* parent, VE::Vector2 size = {20, 10}, VE::Vector2 position = {0, 0})
    {
        return m_World.Add<T>(NewUIObject(name, parent, size, position));
    }

private:
    uitest::UIWorld& m_World;
};

// The rebuild pass of one frame, then the canvases' update (depths).
void RebuildPass();
void UpdateCanvases();
bool QueuedForGraphic(Graphic* graphic);
// Positions (x, y) of the renderer's mesh; empty without one.
std::vector<Vector3f> RendererPositions(Graphic* graphic);
} // namespace graphictest

AMBREL_MANAGED_NAME(graphictest::DirtyListener, "Tests", "DirtyListener")
AMBREL_MANAGED_NAME(graphictest::NotingGraphic, "Tests", "NotingGraphic")
AMBREL_MANAGED_NAME(graphictest::NotingModifier, "Tests", "NotingModifier")
AMBREL_MANAGED_NAME(graphictest::NotingMaterialFilter, "Tests", "NotingMaterialFilter")
AMBREL_MANAGED_NAME(graphictest::NotingRaycastFilter, "Tests", "NotingRaycastFilter")
