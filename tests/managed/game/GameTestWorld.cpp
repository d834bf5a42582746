/*
 * Brings the process-wide managers to a known state for script tests and builds the small objects
 * those tests share. Making a TouchScreen resets input, sets the screen size and installs the
 * player's input host before handing it a view; destroying it stops replays and takes the host
 * down again, so it has to live as long as the frames that play a script. The manager helpers
 * reuse what the global slot holds and fill the slot when it is empty.
 */
#include "tests/managed/game/GameTestWorld.h"

#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/TouchInputModule.h"

namespace gameworld
{
std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    // A wrapper can be non-null while its native object is gone, so this test has to come before
    // the name is read.
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

TouchScreen::TouchScreen()
{
    m_Input = ResetInputManager();
    VE::UI::TouchInputModule::SetTouchFeed(nullptr);
    InitTouchInput();
    ResetMouseEmulation();
    InitializeScreenManager();
    SetRenderingSizeFromSurface(640, 960);
    InstallPlayerInputHost();
    m_View.width = 320.0f;
    m_View.height = 480.0f;
    GetInputHost().SetMainView(&m_View);
}

// Replays and touches are ended while the host is still installed. The view is a member of this
// object, so the host must drop its pointer before the object goes.
TouchScreen::~TouchScreen()
{
    StopInputReplay();
    CancelInjectedTouches(1000.0);
    GetInputHost().SetMainView(nullptr);
    UninstallPlayerInputHost();
    ShutdownTouchInput();
    m_Input->ResetInput();
}

InputManager* ResetInputManager()
{
    auto* input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
    if (input == nullptr)
    {
        input = NewObject<InputManager>();
        input->Reset();
        SetManagerSlot(kInputManagerSlot, input);
    }
    input->ResetInput();
    return input;
}

BuildSettings* ResetBuildSettings()
{
    auto* build = static_cast<BuildSettings*>(GetGlobalManagerPointer(kBuildSettingsSlot));
    if (build == nullptr)
    {
        build = NewObject<BuildSettings>();
        SetManagerSlot(kBuildSettingsSlot, build);
    }
    build->isDebugBuild = false;
    return build;
}

Mesh* NewTwoShapeMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    for (const char* name : {"First", "Second"})
    {
        // Both shapes take one vertex record starting at 0, so they share the single delta pushed
        // after the loop, which moves vertex 2 by (0, 0, 1).
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{name, 0, int32_t(shapes.channels.size()), 1});
    }
    BlendShapeVertex d;
    d.vertex = Vector3f(0, 0, 1);
    d.index = 2;
    shapes.vertices.push_back(d);
    return mesh;
}
} // namespace gameworld
