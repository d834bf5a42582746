// A camera's culling and rendering reach the scripts: "OnPreCull",
// "OnPreRender" and "OnPostRender" of the camera's own script components, and
// the managed Camera's static onPreCull, onPreRender and onPostRender events.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

namespace cameramessages
{
struct CameraScript : VeltoEngine::MonoBehaviour
{
    void OnPreCull() { scripttest::Note(m_InstanceID, "OnPreCull"); }
    void OnPreRender() { scripttest::Note(m_InstanceID, "OnPreRender"); }
    void OnPostRender() { scripttest::Note(m_InstanceID, "OnPostRender"); }
    static void PreCull(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PreCull"); }
    static void PreRender(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PreRender"); }
    static void PostRender(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PostRender"); }
};
} // namespace cameramessages

AMBREL_MANAGED_NAME(cameramessages::CameraScript, "Tests", "CameraScript")

AMBREL_REGISTER(CameraMessageTestClasses)
{
    using cameramessages::CameraScript;
    ambrel::DefineClass<CameraScript>("Assembly - Tests.dll", "Tests", "CameraScript")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&CameraScript::OnPreCull>("OnPreCull")
        .Method<&CameraScript::OnPreRender>("OnPreRender")
        .Method<&CameraScript::OnPostRender>("OnPostRender")
        .Method<&CameraScript::PreCull>("PreCull")
        .Method<&CameraScript::PreRender>("PreRender")
        .Method<&CameraScript::PostRender>("PostRender");
}

namespace
{
namespace VE = VeltoEngine;
using scripttest::Journal;
using scripttest::Plan;
using scripttest::ScriptWorld;

VE::CameraCallback* Subscriber(const char* name)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage("Tests", "CameraScript");
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            return static_cast<VE::CameraCallback*>(
                ambrel::NewDelegate(VE::ManagedClassOf<VE::CameraCallback>(), nullptr, m));
    return nullptr;
}

class CameraMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetScreenManagerPtr() == nullptr)
            InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        SetGfxDevice(&device);
        GetCameraManager().Clear();
        VE::Camera::onPreCull = VE::Camera::onPreRender = VE::Camera::onPostRender = nullptr;
    }
    void TearDown() override
    {
        VE::Camera::onPreCull = VE::Camera::onPreRender = VE::Camera::onPostRender = nullptr;
        GetCameraManager().Clear();
        SetGfxDevice(nullptr);
    }
    Camera& MakeCamera(ScriptWorld& world)
    {
        Velto::GameObject& go = world.NewGameObject("Camera");
        AddComponent(go, kClassCamera, nullptr, nullptr);
        world.AddScript(go, "CameraScript", Plan{"Cam", {}});
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        return *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    }
    velto::test::RecordingGfxDevice device;
};

TEST_F(CameraMessages, ACameraRenderSendsItsScriptsAndTheManagedEventsInOrder)
{
    ScriptWorld world;
    Camera& camera = MakeCamera(world);
    VE::Camera::onPreCull = Subscriber("PreCull");
    VE::Camera::onPreRender = Subscriber("PreRender");
    VE::Camera::onPostRender = Subscriber("PostRender");

    Journal().clear();
    GetCameraManager().RenderCameras();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "event:PreCull", "Cam:OnPreRender",
                                                   "event:PreRender", "Cam:OnPostRender", "event:PostRender"}));

    // A render with a replacement shader is culled as usual but sends no
    // render messages.
    Journal().clear();
    CullResults results;
    camera.StandaloneCull(nullptr, std::string(), results);
    camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget | kRenderFlagNoScriptMessages);
    results.WaitForJobs();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "event:PreCull"}));
}

TEST_F(CameraMessages, ADisabledCameraMessagesItsScriptsOnlyWhenRenderedExplicitly)
{
    ScriptWorld world;
    Camera& camera = MakeCamera(world);
    Journal().clear();
    camera.SetEnabled(false);
    GetCameraManager().RenderCameras();
    EXPECT_TRUE(Journal().empty()) << "the camera loop skips a disabled camera";
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender"}))
        << "an explicit render of a disabled camera";
}
} // namespace
