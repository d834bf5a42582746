// A camera's culling and rendering reach the scripts: "OnPreCull",
// "OnPreRender" and "OnPostRender" of the camera's own script components, and
// the managed Camera's static onPreCull, onPreRender and onPostRender events;
// "OnWillRenderObject" before a renderer is drawn; and the frame's renderer
// scene as the cameras cull it.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "core/base/Service.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <algorithm>
#include <map>
#include <string>

namespace cameramessages
{
// Writes down each message in the shared journal. The instance methods go through Note with the
// instance ID and come out with the label from the script's plan, as in "Cam:OnPreCull"; the
// static handlers have no instance and write a fixed "event:" line instead.
struct CameraScript : VeltoEngine::MonoBehaviour
{
    void OnPreCull() { scripttest::Note(m_InstanceID, "OnPreCull"); }
    void OnPreRender() { scripttest::Note(m_InstanceID, "OnPreRender"); }
    void OnPostRender() { scripttest::Note(m_InstanceID, "OnPostRender"); }
    static void PreCull(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PreCull"); }
    static void PreRender(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PreRender"); }
    static void PostRender(VeltoEngine::Camera*) { scripttest::Journal().push_back("event:PostRender"); }
};

// Any script with "OnRenderObject" gets it after each camera's scene,
// wherever it sits.
struct RenderObjectScript : VeltoEngine::MonoBehaviour
{
    void Start() { scripttest::Note(m_InstanceID, "Start"); }
    // Goes through Perform and not Note, so that besides the journal line the plan's action for
    // this message is carried out, such as disabling the script or destroying its game object
    // during the pass.
    void OnRenderObject() { scripttest::Perform(m_InstanceID, "OnRenderObject"); }
};

// Told before its renderer is drawn; follows its plan, and may destroy the
// game object named by gVictim first.
InstanceID gVictim = 0;
struct WillRenderScript : VeltoEngine::MonoBehaviour
{
    void OnWillRenderObject()
    {
        // The victim is looked up by ID, not held by pointer, so one that is already gone gives
        // null and is skipped.
        if (::Object* victim = ::Object::IDToPointer(gVictim))
            DestroyObjectImmediate(victim, false);
        // Cleared after the first call, whether or not an object was found, so one script does the
        // destroying and later scripts and tests are unaffected.
        gVictim = 0;
        scripttest::Perform(m_InstanceID, "OnWillRenderObject");
    }
};
} // namespace cameramessages

AMBREL_MANAGED_NAME(cameramessages::WillRenderScript, "Tests", "WillRenderScript")
AMBREL_MANAGED_NAME(cameramessages::CameraScript, "Tests", "CameraScript")
AMBREL_MANAGED_NAME(cameramessages::RenderObjectScript, "Tests", "RenderObjectScript")

AMBREL_REGISTER(CameraMessageTestClasses)
{
    using cameramessages::CameraScript;
    // The three static handlers are registered beside the messages because Subscriber searches
    // this class's method list by name to build its delegates.
    ambrel::DefineClass<CameraScript>("Assembly - Tests.dll", "Tests", "CameraScript")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&CameraScript::OnPreCull>("OnPreCull")
        .Method<&CameraScript::OnPreRender>("OnPreRender")
        .Method<&CameraScript::OnPostRender>("OnPostRender")
        .Method<&CameraScript::PreCull>("PreCull")
        .Method<&CameraScript::PreRender>("PreRender")
        .Method<&CameraScript::PostRender>("PostRender");
    using cameramessages::RenderObjectScript;
    ambrel::DefineClass<RenderObjectScript>("Assembly - Tests.dll", "Tests", "RenderObjectScript")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&RenderObjectScript::Start>("Start")
        .Method<&RenderObjectScript::OnRenderObject>("OnRenderObject");
    using cameramessages::WillRenderScript;
    ambrel::DefineClass<WillRenderScript>("Assembly - Tests.dll", "Tests", "WillRenderScript")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace
{
namespace VE = VeltoEngine;
using scripttest::Action;
using scripttest::Journal;
using scripttest::Plan;
using scripttest::ScriptWorld;
using Lines = std::vector<std::string>;

// Builds a delegate for one of CameraScript's static handlers; the target is null because a static
// method has no instance. An unknown name returns null, which assigned to an event means no
// subscriber. The class itself must be registered, since the lookup result is used unchecked.
VE::CameraCallback* Subscriber(const char* name)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage("Tests", "CameraScript");
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            return static_cast<VE::CameraCallback*>(
                ambrel::NewDelegate(VE::ManagedClassOf<VE::CameraCallback>(), nullptr, m));
    return nullptr;
}

// Holds the global state these tests depend on: the graphics device, the camera list and the
// static camera events. Each test creates its own ScriptWorld as a local, so its objects are gone
// before TearDown clears the list and takes the device away.
class CameraMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetScreenManagerPtr() == nullptr)
            InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        SetGfxDevice(&device);
        // RenderCameras walks one global list. A camera left in it from elsewhere would be
        // rendered too and could add lines to the exact journals compared below.
        GetCameraManager().Clear();
        // The events are static and outlive a test, so they are emptied here and again in
        // TearDown. Tests that do not subscribe can then expect journals without "event:" lines.
        VE::Camera::onPreCull = VE::Camera::onPreRender = VE::Camera::onPostRender = nullptr;
    }
    void TearDown() override
    {
        VE::Camera::onPreCull = VE::Camera::onPreRender = VE::Camera::onPostRender = nullptr;
        GetCameraManager().Clear();
        // The device is a member of the fixture and is destroyed with it, so the global pointer
        // must be dropped first.
        SetGfxDevice(nullptr);
    }
    // Puts the camera and a CameraScript on one game object, since these messages go to the
    // camera's own scripts. The label becomes the journal prefix, which tells two cameras apart.
    // Standing at z = -10, the camera has renderers placed around the origin in view.
    Camera& MakeCamera(ScriptWorld& world, const char* label = "Cam")
    {
        Velto::GameObject& go = world.NewGameObject("Camera");
        AddComponent(go, kClassCamera, nullptr, nullptr);
        world.AddScript(go, "CameraScript", Plan{label, {}});
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        return *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    }
    // The script gets a game object of its own, away from the cameras, because the render object
    // pass is meant to reach scripts wherever they sit. The plan's label names both the game
    // object and the journal lines.
    MonoBehaviour& RenderObjectScript(ScriptWorld& world, Plan plan)
    {
        Velto::GameObject& go = world.NewGameObject(plan.label.c_str());
        return *world.AddScript(go, "RenderObjectScript", plan);
    }
    velto::test::RecordingGfxDevice device;
};

// What the camera's other passes did, in the same journal.
struct JournalingHooks
{
    // Copies the current hooks whole and then replaces three, so the other passes keep working as
    // before. The previous pointer is saved first, for the destructor to put back.
    JournalingHooks() : saved(Service<const CameraRenderHooks>::Get()), hooks(CameraHooks())
    {
        hooks.renderFlares = [](Camera&) { Journal().push_back("flares"); };
        hooks.runImageFilters = [](Camera&, RenderTexture*, bool opaqueOnly, bool, bool, bool) {
            // The hook is also asked for the opaque-only stage. Leaving that call out of the
            // journal keeps "imageEffects" as the mark of the later stage, whose place after
            // flares and scripts the tests check.
            if (!opaqueOnly)
                Journal().push_back("imageEffects");
        };
        hooks.renderGUILayer = [](Camera&) { Journal().push_back("guiLayer"); };
        // The service stores the address of a member, so this object must stay where it is until
        // the destructor restores the old pointer. Tests declare it after the world, so the hooks
        // are restored before the world is torn down.
        Service<const CameraRenderHooks>::Set(&hooks);
    }
    ~JournalingHooks() { Service<const CameraRenderHooks>::Set(saved); }
    const CameraRenderHooks* const saved;
    CameraRenderHooks hooks; // the engine's, with the journal's three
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
    // At each of the three stages the camera's own script comes first and the static event second.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "event:PreCull", "Cam:OnPreRender",
                                                   "event:PreRender", "Cam:OnPostRender", "event:PostRender"}));

    // A render with a replacement shader is culled as usual but sends no
    // render messages.
    Journal().clear();
    CullResults results;
    camera.StandaloneCull(nullptr, std::string(), results);
    // Both shader arguments are empty here; it is kRenderFlagNoScriptMessages that holds back the
    // pre-render and post-render messages. The cull ran as a separate call without that flag, so
    // OnPreCull and its event are still in the journal.
    camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget | kRenderFlagNoScriptMessages);
    results.WaitForJobs();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "event:PreCull"}));
}

TEST_F(CameraMessages, ADisabledCameraMessagesItsScriptsOnlyWhenRenderedExplicitly)
{
    ScriptWorld world;
    Camera& camera = MakeCamera(world);
    Journal().clear();
    // Disabling affects the camera loop, not the camera's ability to render: RenderCameras passes
    // it by, while StandaloneRender below still culls, draws and messages the scripts.
    camera.SetEnabled(false);
    GetCameraManager().RenderCameras();
    EXPECT_TRUE(Journal().empty()) << "the camera loop skips a disabled camera";
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender"}))
        << "an explicit render of a disabled camera";
}
TEST_F(CameraMessages, EveryRenderObjectScriptFollowsEachCamerasPostRenderAndFlaresBeforeImageEffects)
{
    ScriptWorld world;
    JournalingHooks hooks;
    MakeCamera(world);
    // The greater depth places this camera after the first in the loop, which fixes the order of
    // the two halves of the expected journal.
    MakeCamera(world, "Later").SetDepth(1.0f);
    RenderObjectScript(world, Plan{"A", {}});
    RenderObjectScript(world, Plan{"B", {}});

    // No frame has run yet, so the Start calls of A and B are still pending when the journal is
    // cleared. They therefore appear inside the first camera's pass, each right before that
    // script's first OnRenderObject.
    Journal().clear();
    GetCameraManager().RenderCameras();
    const Lines firstCamera = {"Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender", "flares",
                               "A:Start",       "A:OnRenderObject", "B:Start",        "B:OnRenderObject",
                               "imageEffects",  "guiLayer"};
    const Lines laterCamera = {"Later:OnPreCull", "Later:OnPreRender", "Later:OnPostRender", "flares",
                               "A:OnRenderObject", "B:OnRenderObject", "imageEffects",     "guiLayer"};
    Lines expected = firstCamera;
    expected.insert(expected.end(), laterCamera.begin(), laterCamera.end());
    EXPECT_EQ(Journal(), expected) << "Start runs before the first call only";
}

TEST_F(CameraMessages, RendersWithoutScriptsOrWithAReplacementShaderSkipTheRenderObjectPass)
{
    ScriptWorld world;
    JournalingHooks hooks;
    Camera& camera = MakeCamera(world);
    RenderObjectScript(world, Plan{"A", {}});
    Shader* replacement = NewObject<Shader>();
    replacement->Reset();

    Journal().clear();
    {
        CullResults results;
        camera.StandaloneCull(nullptr, std::string(), results);
        camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget | kRenderFlagNoScriptMessages);
        results.WaitForJobs();
    }
    // The flag removes the script messages, the scripts' pass and the GUI layer, but not flares or
    // image effects. A was not reached, so its Start stays pending as well.
    EXPECT_EQ(Journal(), (Lines{"Cam:OnPreCull", "flares", "imageEffects"})) << "no script messages";

    // The camera's own replacement shader: messages go out, but neither the
    // flares nor the scripts' pass run.
    Journal().clear();
    camera.SetReplacementShader(replacement, std::string());
    GetCameraManager().RenderCameras();
    EXPECT_EQ(Journal(),
              (Lines{"Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender", "imageEffects", "guiLayer"}));
    // The camera must let go of the shader here: the next render should test the shader passed as
    // an argument alone, and the object is destroyed at the end of the test.
    camera.ResetReplacementShader();

    Journal().clear();
    camera.StandaloneRender(kRenderFlagSetRenderTarget, replacement, std::string());
    EXPECT_EQ(Journal(), (Lines{"Cam:OnPreCull", "imageEffects"})) << "render with a shader";

    Journal().clear();
    GetCameraManager().RenderCameras();
    // A:Start turns up this late because none of the renders above reached the scripts' pass. The
    // full list also shows that neither the flag nor the replacement shaders left anything behind
    // on the camera.
    EXPECT_EQ(Journal(), (Lines{"Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender", "flares", "A:Start",
                                "A:OnRenderObject", "imageEffects", "guiLayer"}))
        << "an ordinary render again";
    DestroySingleObject(replacement);
}

TEST_F(CameraMessages, OnlyRunningRenderObjectScriptsAreCalledAndMayLeaveDuringThePass)
{
    ScriptWorld world;
    MakeCamera(world);
    MonoBehaviour& a = RenderObjectScript(world, Plan{"A", {}});
    MonoBehaviour& disabled = RenderObjectScript(world, Plan{"Disabled", {}});
    MonoBehaviour& destroyed = RenderObjectScript(world, Plan{"Destroyed", {}});
    MonoBehaviour& inactive = RenderObjectScript(world, Plan{"Inactive", {}});
    RenderObjectScript(world, Plan{"LeavesOnce", {{"OnRenderObject", Action::DisableSelf}}});
    RenderObjectScript(world, Plan{"GoesAway", {{"OnRenderObject", Action::DestroyGameObject}}});
    RenderObjectScript(world, Plan{"Z", {}});
    // Three ways of being out before the pass begins: a disabled script, a destroyed component and
    // an inactive game object. The `destroyed` reference dangles from here on and is not used
    // again.
    disabled.SetEnabled(false);
    DestroyObjectImmediate(&destroyed, false);
    inactive.GetGameObjectPtr()->SetActive(false);

    // Reduces the journal to the labels of scripts that got the message, in call order:
    // "A:OnRenderObject" becomes "A", while "A:Start" and the camera's lines are dropped.
    auto calls = [] {
        Lines out;
        for (const std::string& line : Journal())
            if (line.find(":OnRenderObject") != std::string::npos)
                out.push_back(line.substr(0, line.find(':')));
        return out;
    };
    Journal().clear();
    GetCameraManager().RenderCameras();
    // The two that leave are still listed because their action is carried out in the call itself.
    // Z behind them shows that removal during the walk does not skip the next script.
    EXPECT_EQ(calls(), (Lines{"A", "LeavesOnce", "GoesAway", "Z"})) << "those that leave mid-pass keep it going";
    Journal().clear();
    GetCameraManager().RenderCameras();
    EXPECT_EQ(calls(), (Lines{"A", "Z"}));

    // Joining again puts a script at the end of the list.
    disabled.SetEnabled(true);
    a.SetEnabled(false);
    a.SetEnabled(true);
    Journal().clear();
    GetCameraManager().RenderCameras();
    // Before the changes the list was A, Z. Enabling Disabled makes it A, Z, Disabled, and
    // switching A off and on moves A from the front to the back.
    EXPECT_EQ(calls(), (Lines{"Z", "Disabled", "A"}));
}

// Before its cameras cull, every frame brings the renderer scene up to date,
// the renderers that queue themselves again each frame included.
TEST_F(CameraMessages, ASkinnedRendererFollowsItsRootBoneInEveryFrame)
{
    ScriptWorld world;
    MakeCamera(world);
    Velto::GameObject& root = world.NewGameObject("Root");
    Velto::GameObject& body = world.NewGameObject("Body");
    AddComponent(body, kClassSkinnedMeshRenderer, nullptr, nullptr);
    auto& skin = *static_cast<SkinnedMeshRenderer*>(body.FindComponentExact(kClassSkinnedMeshRenderer));
    // The body itself is not moved, so a change of its bounds can only come from the root bone.
    skin.SetRootBone(root.GetTransformPtr());
    skin.QueueSceneRegistration(true);
    // The repeated 6 covers a frame in which the bone stands still, and -2 a move back past the
    // origin.
    for (float x : {0.0f, 3.0f, 6.0f, 6.0f, -2.0f})
    {
        root.GetTransform().SetPosition(Vector3f(x, 0, 0));
        world.Frame();
        // A negative handle means the renderer is not in the scene. This is an ASSERT because the
        // handle is used as an index on the next line.
        ASSERT_GE(skin.GetSceneHandle(), 0);
        EXPECT_FLOAT_EQ(GetRendererScene().GetBounds()[skin.GetSceneHandle()].m_Center.x, x);
    }
}

TEST_F(CameraMessages, RenderersDestroyedInOnWillRenderObjectLeaveTheCullOutput)
{
    ScriptWorld world;
    Camera& camera = MakeCamera(world);
    std::map<const BaseRenderer*, std::string> names;
    auto drawn = [&](const char* label, Action action) -> Velto::GameObject&
    {
        // The script first, so that the renderer joins the scene with its
        // game object's interest in the message.
        Velto::GameObject& go = world.NewGameObject(label);
        world.AddScript(go, "WillRenderScript", Plan{label, {{"OnWillRenderObject", action}}});
        AddComponent(go, kClassMeshFilter, nullptr, nullptr);
        AddComponent(go, kClassMeshRenderer, nullptr, nullptr);
        // The cast to Renderer comes before the conversion to the map's BaseRenderer key, so that
        // the address is the one the cull output holds. The keys are compared but not
        // dereferenced, so entries of destroyed renderers can stay.
        names[static_cast<Renderer*>(go.FindComponentExact(kClassMeshRenderer))] = label;
        return go;
    };
    // Whichever script is told first destroys the victim, so the victim must not be first in line
    // itself. Killer is created ahead of it for that reason.
    drawn("Killer", Action::None);
    cameramessages::gVictim = drawn("Victim", Action::None).GetInstanceID();
    drawn("Self", Action::DestroyGameObject);
    drawn("Kept", Action::None);
    // No frame runs in this test, so the new renderers are moved into the scene by hand; otherwise
    // the cull would not find them.
    Renderer::ProcessPendingSceneRegistrations(true);

    Journal().clear();
    CullResults results;
    camera.StandaloneCull(nullptr, std::string(), results);
    results.WaitForJobs();
    Lines told;
    for (const std::string& line : Journal())
        if (line.find(":OnWillRenderObject") != std::string::npos)
            told.push_back(line.substr(0, line.find(':')));
    std::sort(told.begin(), told.end());
    // Self is in this list but not in the visible one below: it was told, and destroyed its game
    // object in answer. Victim is in neither. The names are sorted because the order of the calls
    // is not what is checked.
    EXPECT_EQ(told, (Lines{"Kept", "Killer", "Self"})) << "a renderer destroyed before its turn is not told";

    // Only the renderers still there are drawn from.
    Lines visible;
    for (const VisibleNode& node : results.visibleNodes)
        visible.push_back(names.count(node.renderer) ? names[node.renderer] : "?");
    std::sort(visible.begin(), visible.end());
    EXPECT_EQ(visible, (Lines{"Kept", "Killer"}));
    EXPECT_EQ(results.willRenderRenderers.size(), 2u);
    // Drawing from the same results checks that the loops can work with an output from which two
    // renderers were removed after it was gathered.
    camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget | kRenderFlagNoScriptMessages);
    results.WaitForJobs();
}

// The records the loops draw from carry where each renderer is once the
// scripts have run: one moved before the frame, one by its own
// "OnWillRenderObject".
TEST_F(CameraMessages, RenderersMovedBeforeTheFrameOrInOnWillRenderObjectAreDrawnWhereTheyAre)
{
    ScriptWorld world;
    Camera& camera = MakeCamera(world);
    Velto::GameObject& mover = world.NewGameObject("Mover");
    // The second list of the plan, for ready-made actions, is empty; the third maps a message to a
    // function. The lambda runs inside StandaloneCull, while `mover` is still alive.
    world.AddScript(mover, "WillRenderScript",
                    Plan{"Mover",
                         {},
                         {{"OnWillRenderObject", [&] { mover.GetTransform().SetPosition(Vector3f(2, 1, 0)); }}}});
    Velto::GameObject& still = world.NewGameObject("Still");
    for (Velto::GameObject* go : {&mover, &still})
    {
        AddComponent(*go, kClassMeshFilter, nullptr, nullptr);
        AddComponent(*go, kClassMeshRenderer, nullptr, nullptr);
    }
    const BaseRenderer* moverRenderer = static_cast<Renderer*>(mover.FindComponentExact(kClassMeshRenderer));
    const BaseRenderer* stillRenderer = static_cast<Renderer*>(still.FindComponentExact(kClassMeshRenderer));
    Renderer::ProcessPendingSceneRegistrations(true);

    for (float x : {0.0f, -3.0f})
    {
        SCOPED_TRACE(x);
        // Put back to the origin in both rounds, so the expected x of 2 must come from this
        // round's callback and not from the one before.
        mover.GetTransform().SetPosition(Vector3f(0, 0, 0));
        still.GetTransform().SetPosition(Vector3f(x, 0, 0));
        CullResults results;
        camera.StandaloneCull(nullptr, std::string(), results);
        results.WaitForJobs();
        int seen = 0;
        for (const VisibleNode& node : results.visibleNodes)
        {
            // The mover is expected at x = 2 in both rounds, and the still one at the x set before
            // the cull: 0 in the first round, -3 in the second.
            const float want = node.renderer == moverRenderer ? 2.0f : x;
            if (node.renderer != moverRenderer && node.renderer != stillRenderer)
                continue;
            ++seen;
            // Row 0, column 3 of the matrix is the x translation. The matrix and the bounds are
            // separate fields of the node, so both are checked for the new position.
            EXPECT_FLOAT_EQ(node.worldMatrix.Get(0, 3), want) << (node.renderer == moverRenderer ? "mover" : "still");
            EXPECT_FLOAT_EQ(node.worldAABB.m_Center.x, want) << (node.renderer == moverRenderer ? "mover" : "still");
        }
        // Without this count the test would pass even if neither renderer was in the output, as
        // the checks in the loop would not run.
        EXPECT_EQ(seen, 2);
        camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget | kRenderFlagNoScriptMessages);
        results.WaitForJobs();
    }
}
} // namespace
