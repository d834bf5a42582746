// The managed Camera, Display and ComputeBuffer end to end: managed calls into
// live cameras, the camera list, the mouse rays, the display list and GPU
// buffers on a recording device, with the exceptions scripts see.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/ComputeBuffers.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Screen.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace cameratest
{
// Notes every camera handed to it.
struct Listener : ambrel::Object
{
    // The vector is a function-local static returned by reference, so it outlives each test. A
    // test that counts entries must clear it first.
    static std::vector<VeltoEngine::Camera*>& Seen()
    {
        static std::vector<VeltoEngine::Camera*> seen;
        return seen;
    }
    // Static, like OnDisplays, so the delegates made for these methods carry a null target.
    static void OnCamera(VeltoEngine::Camera* cam) { Seen().push_back(cam); }
    static int& Updates()
    {
        static int updates = 0;
        return updates;
    }
    static void OnDisplays() { ++Updates(); }
};
} // namespace cameratest

AMBREL_MANAGED_NAME(cameratest::Listener, "CameraTests", "Listener")

AMBREL_REGISTER(CameraBindingTestClasses)
{
    // ListenerMethod looks the class and its methods up by these strings, so they must match the
    // names the tests pass in.
    ambrel::DefineClass<cameratest::Listener>("CameraTests.dll", "CameraTests", "Listener")
        .Method<&cameratest::Listener::OnCamera>("OnCamera")
        .Method<&cameratest::Listener::OnDisplays>("OnDisplays");
}

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Walks the registered methods and returns the first with this name, or null if there is none. The
// class itself must already be registered, because klass is dereferenced without a check.
const ambrel::Method* ListenerMethod(const char* name)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage("CameraTests", "Listener");
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

class CameraBindings : public bindingtest::ScriptBindingTest
{
protected:
    // Gives the tests a 200 x 100 pixel surface, on which the pixel rectangle and the ray
    // coordinates below depend, and an empty camera list, on which the camera counts depend.
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        GetCameraManager().Clear();
    }
    // Destroys what the helpers created. A test that destroys one of these objects itself must
    // also take it out of m_Objects, or it would be destroyed a second time here.
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Objects)
            DestroyObjectImmediate(go, true);
        m_Objects.clear();
        GetCameraManager().Clear();
    }
    // The camera sits at z = -10 by default and is orthographic, so its rays run parallel and a
    // pixel maps to the same world x at any depth. The reference stays valid until the game object
    // in m_Objects is destroyed.
    Camera& MakeCamera(const char* name, const Vector3f& at = Vector3f(0, 0, -10))
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(at);
        m_Objects.push_back(&go);
        auto* camera = static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera->SetOrthographic(true);
        return *camera;
    }
    // Returns the existing managed object if the camera already has one, so repeated calls give
    // the same pointer and the tests can compare cameras with plain equality.
    static VE::Camera* Managed(Camera& camera)
    {
        return reinterpret_cast<VE::Camera*>(GetOrCreateScriptingObject(&camera));
    }
    // Places a 2D box collider in the z = 0 plane. Position and layer are set before the collider
    // is added, and the object is handed to m_Objects for TearDown.
    Velto::GameObject& MakeBox(const char* name, int layer, const Vector2f& at)
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.GetTransform().SetPosition(Vector3f(at.x, at.y, 0));
        go.SetLayer(layer);
        m_Objects.push_back(&go);
        AddComponent(go, kClassBoxCollider2D, nullptr, nullptr);
        return go;
    }
    static ambrel::ArrayOf<VE::Camera*>* CameraArray(int length)
    {
        return static_cast<ambrel::ArrayOf<VE::Camera*>*>(
            ambrel::NewArray(VE::ManagedClassOf<VE::Camera>(), uintptr_t(length)));
    }
    // Game objects that TearDown destroys. Creation order matters, because some tests use pop_back
    // to drop the one they made last.
    std::vector<Velto::GameObject*> m_Objects;
};

TEST_F(CameraBindings, PropertiesReadAndWriteTheNativeCamera)
{
    Camera& native = MakeCamera("Main");
    // Values go in on the native side and come out through the managed getters, then the direction
    // is reversed further down. Each is exactly representable as a float, so exact comparison
    // works.
    native.SetFieldOfView(45.0f);
    native.SetNear(0.5f);
    native.SetFar(50.0f);
    native.SetOrthographicSize(5.0f);
    native.SetDepth(3.0f);
    VE::Camera* camera = Managed(native);

    EXPECT_EQ(camera->get_fieldOfView(), 45.0f);
    EXPECT_EQ(camera->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(camera->get_farClipPlane(), 50.0f);
    EXPECT_EQ(camera->get_orthographicSize(), 5.0f);
    EXPECT_EQ(camera->get_depth(), 3.0f);
    EXPECT_EQ(camera->get_aspect(), native.GetAspect());
    // The mask was not set here. -1 is the signed reading of a 32-bit mask with all bits set.
    EXPECT_EQ(camera->get_eventMask(), -1);
    EXPECT_FALSE(camera->get_hdr());
    native.SetHDR(true);
    // The capabilities are global, so they are copied here and put back below. The checks in
    // between are EXPECTs, which do not leave the test on failure, so the restore still runs.
    const GfxCaps savedCaps = GetGfxCaps();
    GetGfxCaps().hasRenderTextures = true;              // as a device with render textures publishes it
    GetGfxCaps().supportsRenderTextureFormat[2] = true; // and half-float targets
    EXPECT_TRUE(camera->get_hdr()) << "float targets are available on this device";
    // The camera's own HDR flag is still true at this point. The getter combines it with the
    // device capabilities, so its answer can change without anyone touching the camera.
    GetGfxCaps().hasRenderTextures = false;
    EXPECT_FALSE(camera->get_hdr()) << "no render textures: no HDR";
    GetGfxCaps() = savedCaps;

    camera->set_orthographicSize(7.5f);
    EXPECT_EQ(native.GetOrthographicSize(), 7.5f);
    EXPECT_EQ(camera->get_orthographicSize(), 7.5f);
    // Puts the size back to 5 because the screen and ray checks below are computed from it.
    camera->set_orthographicSize(5.0f);
    camera->set_cullingMask(1 << 8);
    EXPECT_EQ(native.GetCullingMask(), 1u << 8);
    EXPECT_EQ(camera->get_cullingMask(), 1 << 8);
    camera->set_clearFlags(VE::CameraClearFlags::Depth);
    EXPECT_EQ(native.GetClearFlags(), 3u);
    camera->set_depthTextureMode(static_cast<VE::DepthTextureMode>(77));
    EXPECT_EQ(native.GetDepthTextureMode(), 77) << "stored as given";

    const VE::Rect pixels = camera->get_pixelRect();
    EXPECT_EQ(pixels.x, 0.0f);
    EXPECT_EQ(pixels.width, 200.0f);
    EXPECT_EQ(pixels.height, 100.0f);
    const VE::Matrix4x4 view = camera->get_worldToCameraMatrix();
    // Compares the matrices byte for byte, which also pins the managed struct to the same element
    // order as the native one.
    EXPECT_EQ(0, std::memcmp(&view, native.GetWorldToCameraMatrix().m_Data, sizeof view));
    const VE::Matrix4x4 projection = camera->get_projectionMatrix();
    EXPECT_EQ(0, std::memcmp(&projection, native.GetProjectionMatrix().m_Data, sizeof projection));

    // World x = 1 lies 10 pixels right of the centre, at 110. Converting the result back, with the
    // depth it carries in z, must return to 1 within rounding.
    const VE::Vector3 screen = camera->WorldToScreenPoint(VE::Vector3{1, 0, 0});
    const Vector3f expected = native.WorldToScreenPoint(Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(screen.x, expected.x);
    const VE::Vector3 back = camera->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    // The ray ignores the point's depth.
    const VE::Ray a = camera->ScreenPointToRay(VE::Vector3{120, 50, 0});
    const VE::Ray b = camera->ScreenPointToRay(VE::Vector3{120, 50, 99});
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    // An orthographic size of 5 is half the view height, so 100 pixels span 10 units, or 0.1 unit
    // per pixel. Pixel 120 is 20 pixels right of the centre at 100, which gives x = 2.
    EXPECT_NEAR(a.origin.x, 2.0f, 1e-4f);

    EXPECT_EQ(camera->get_targetTexture(), nullptr);
    auto* texture = static_cast<VE::RenderTexture*>(ambrel::NewObject(VE::ManagedClassOf<VE::RenderTexture>()));
    // The constructor creates the native texture behind m_CachedPtr. It is not in m_Objects, so
    // the test destroys it itself, after the camera has let go of it.
    texture->Ctor(64, 32, 16);
    camera->set_targetTexture(texture);
    EXPECT_EQ(camera->get_targetTexture(), texture);
    // Assigning a target also moves the camera to the manager's list of texture cameras, so the
    // setter does more than store a reference.
    EXPECT_EQ(GetCameraManager().GetTextureCameras().size(), 1u);
    camera->set_targetTexture(nullptr);
    // The native camera keeps its target as an instance ID, and 0 means that it has none.
    EXPECT_EQ(native.GetTargetTexture(), 0);
    DestroyObjectImmediate(static_cast<Object*>(texture->m_CachedPtr), true);
}

TEST_F(CameraBindings, CameraListScreenCamerasFirstThenTextureCameras)
{
    Camera& onScreen = MakeCamera("Screen");
    Camera& intoTexture = MakeCamera("Texture");
    RenderTexture* target = NewObject<RenderTexture>();
    target->Reset();
    // The texture camera is created second and also listed second, after the screen camera.
    intoTexture.SetTargetTexture(target->GetInstanceID());
    EXPECT_EQ(VE::Camera::get_allCamerasCount(), 2);

    // Four slots for two cameras. The last slot is filled beforehand so that clearing can be seen;
    // slot 2 has had nothing written to it.
    ambrel::ArrayOf<VE::Camera*>* cameras = CameraArray(4);
    (*cameras)[3] = Managed(onScreen);
    VE::Camera::GetAllCameras(cameras);
    EXPECT_EQ((*cameras)[0], Managed(onScreen));
    EXPECT_EQ((*cameras)[1], Managed(intoTexture));
    EXPECT_EQ((*cameras)[2], nullptr);
    EXPECT_EQ((*cameras)[3], nullptr) << "slots after the last camera are cleared";

    GetCameraManager().SetCurrentCamera(&intoTexture);
    EXPECT_EQ(VE::Camera::get_current(), Managed(intoTexture));
    // The current camera is global state in the manager, so it is reset before the camera it
    // points to is destroyed.
    GetCameraManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(VE::Camera::get_current(), nullptr);
    DestroySingleObject(target);
}

TEST_F(CameraBindings, MainIsTheFirstEnabledCameraTaggedMain)
{
    EXPECT_EQ(VE::Camera::get_main(), nullptr);
    Camera& first = MakeCamera("First");
    Camera& second = MakeCamera("Second");
    // Both cameras carry the tag that get_main looks for, so the order in which they were created
    // decides which one it returns.
    first.GetGameObject().SetTag(5);
    second.GetGameObject().SetTag(5);
    EXPECT_EQ(VE::Camera::get_main(), Managed(first));
    // The next get_main call already skips the disabled camera, so the result is looked up anew
    // and not remembered from the call before.
    first.SetEnabled(false);
    EXPECT_EQ(VE::Camera::get_main(), Managed(second));
}

TEST_F(CameraBindings, ArgumentErrorsRaiseAndLeaveTheCameraAlone)
{
    Camera& live = MakeCamera("Live");
    // A marker value that is checked again after each failing call, to show that none of them
    // changed the live camera.
    live.SetCullingMask(0x0F);
    VE::Camera* camera = Managed(live);
    Camera& doomed = MakeCamera("Doomed");
    VE::Camera* dead = Managed(doomed);
    // Destroys the native side while the managed object in dead lives on, which is how a script
    // ends up holding a destroyed camera. Doomed was created last, so pop_back removes the right
    // entry.
    DestroyObjectImmediate(&doomed.GetGameObject(), true);
    m_Objects.pop_back();

    // No slots while one camera is alive, so the length check must refuse it.
    ambrel::ArrayOf<VE::Camera*>* tooShort = CameraArray(0);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    // The calls are wrapped in lambdas so that they run inside ExceptionMessage. A destroyed or
    // null camera gives an empty message after the colon, while a null list gives "(null)".
    const Case cases[] = {
        {"dead camera getter", [&] { dead->get_fieldOfView(); }, "NullReferenceException: "},
        {"dead camera setter", [&] { dead->set_cullingMask(1); }, "NullReferenceException: "},
        {"null camera conversion",
         [&]
         {
             // This entry point is static and takes the camera as an argument, so null can be
             // passed without calling a member function through a null pointer.
             VE::Vector3 p{0, 0, 0};
             VE::Camera::INTERNAL_CALL_WorldToScreenPoint(nullptr, p);
         },
         "NullReferenceException: "},
        {"null camera list", [&] { VE::Camera::GetAllCameras(nullptr); }, "NullReferenceException: (null)"},
        {"camera list too short", [&] { VE::Camera::GetAllCameras(tooShort); },
         "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use "
         "Camera.allCamerasCount to get the needed size."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ExceptionMessage(c.call), c.expected) << c.what;
        EXPECT_EQ(live.GetCullingMask(), 0x0Fu) << c.what;
    }
    // One slot short: refused, and nothing is written.
    MakeCamera("Other");
    ambrel::ArrayOf<VE::Camera*>* oneShort = CameraArray(1);
    (*oneShort)[0] = camera;
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(ExceptionMessage([&] { VE::Camera::GetAllCameras(oneShort); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ((*oneShort)[0], camera);

    // CopyFrom reports a null or destroyed source in the log instead of raising, so the messages
    // are counted: one for each of the two calls below.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    live.SetFieldOfView(30.0f);
    camera->CopyFrom(nullptr);
    camera->CopyFrom(dead);
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 2u);
    EXPECT_EQ(live.GetFieldOfView(), 30.0f);
}

TEST_F(CameraBindings, MouseRaysHitTwoDimensionalCollidersOnTheCamerasLayers)
{
    Camera& native = MakeCamera("Eye");
    VE::Camera* camera = Managed(native);
    Velto::GameObject& visible = MakeBox("Visible", 8, Vector2f(0, 0));
    MakeBox("IgnoreRaycast", 2, Vector2f(4, 0));
    // The rays start at z = -10 and run along +z, so they meet the boxes in the z = 0 plane after
    // 10 units. A distance of 100 reaches them and a distance of 0 does not.
    const VE::Ray straight{{0, 0, -10}, {0, 0, 1}};
    const VE::Ray atLayer2{{4, 0, -10}, {0, 0, 1}};
    const VE::Ray zeroDirection{{0, 0, -10}, {0, 0, 0}};
    struct Case
    {
        const char* what;
        VE::Ray ray;
        float distance;
        uint32_t cullingMask;
        bool hits;
    };
    // ~(1u << 8) removes just layer 8, where the visible box is. The last case aims at the box at
    // x = 4 with all mask bits set and still expects no hit.
    const Case cases[] = {
        {"hit", straight, 100.0f, ~0u, true},
        {"too short a distance", straight, 0.0f, ~0u, false},
        {"zero direction", zeroDirection, 100.0f, ~0u, false},
        {"layer culled", straight, 100.0f, ~(1u << 8), false},
        {"layer 2 whatever the masks", atLayer2, 100.0f, ~0u, false},
    };
    for (const Case& c : cases)
    {
        native.SetCullingMask(c.cullingMask);
        // The last argument is 0 and the first case still hits, so a zero there does not shut out
        // the layers. The layer choice tested here comes from the culling mask.
        VE::GameObject* hit = camera->RaycastTry2D(c.ray, c.distance, 0);
        // A hit is reported as the managed game object that owns the collider, not as the
        // collider.
        EXPECT_EQ(hit, c.hits ? reinterpret_cast<VE::GameObject*>(GetOrCreateScriptingObject(&visible)) : nullptr)
            << c.what;
        EXPECT_EQ(camera->RaycastTry(c.ray, c.distance, ~0), nullptr) << "no 3D physics: " << c.what;
    }
}

TEST_F(CameraBindings, CameraCallbacksReachTheirSubscribers)
{
    VE::Camera* camera = Managed(MakeCamera("Rendered"));
    cameratest::Listener::Seen().clear();
    // The callback is a static field that outlives a test, so it is cleared before the check that
    // firing without a subscriber is harmless, and again once the test is done with it.
    VE::Camera::onPreRender = nullptr;
    VE::Camera::FireOnPreRender(camera); // nobody listens: nothing happens
    VE::Camera::onPreRender = static_cast<VE::CameraCallback*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::CameraCallback>(), nullptr, ListenerMethod("OnCamera")));
    VE::Camera::FireOnPreRender(camera);
    VE::Camera::FireOnPreCull(camera);
    VE::Camera::FireOnPostRender(camera);
    // Three callbacks were fired but only onPreRender has a subscriber, so a single entry shows
    // that the three do not share their listeners.
    EXPECT_EQ(cameratest::Listener::Seen(), std::vector<VE::Camera*>{camera});
    VE::Camera::onPreRender = nullptr;

    // A camera callback cannot stand for a native function.
    static int native = 0;
    // The address of an int serves as a non-null pointer. The conversion is refused because of the
    // delegate's Camera parameter, so the pointer is not called.
    EXPECT_EQ(ExceptionMessage(
                  [] { ambrel::GetDelegateForFunctionPointer(&native, VE::ManagedClassOf<VE::CameraCallback>()); }),
              "NotSupportedException: Cannot marshal type 'VeltoEngine.Camera'.");
}

TEST_F(CameraBindings, DisplayListBeforeAndAfterTheEngineRecreatesIt)
{
    // Runs the static constructor by hand to bring the static display list to its starting state:
    // one display without a native handle. This keeps the test independent of what ran before it.
    VE::Display::Cctor();
    ASSERT_EQ(VE::Display::get_displays()->length, 1u);
    EXPECT_EQ(VE::Display::get_main(), (*VE::Display::displays)[0]);
    EXPECT_EQ(VE::Display::get_main()->nativeDisplay, nullptr);

    // The addresses of these two ints act as distinct, non-null display handles. The test only
    // compares them.
    int handles[2];
    auto* list = static_cast<ambrel::ArrayOf<void*>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "IntPtr"), 2));
    (*list)[0] = &handles[0];
    (*list)[1] = &handles[1];
    VE::Display::RecreateDisplayList(list);
    ASSERT_EQ(VE::Display::displays->length, 2u);
    EXPECT_EQ((*VE::Display::displays)[1]->nativeDisplay, &handles[1]);
    // Kept for the failing call below, after which the main display must still be this object.
    VE::Display* main = VE::Display::get_main();
    EXPECT_EQ(main->nativeDisplay, &handles[0]);

    auto* empty = static_cast<ambrel::ArrayOf<void*>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "IntPtr"), 0));
    // The new, empty list is stored first, and reading its element 0 then raises. The main display
    // is not reached, so it stays at the earlier one while the list has length 0.
    EXPECT_EQ(ExceptionMessage([&] { VE::Display::RecreateDisplayList(empty); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(VE::Display::displays->length, 0u) << "the list was replaced before the failing read";
    EXPECT_EQ(VE::Display::get_main(), main);

    cameratest::Listener::Updates() = 0;
    auto* handler = static_cast<VE::DisplaysUpdatedDelegate*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::DisplaysUpdatedDelegate>(), nullptr, ListenerMethod("OnDisplays")));
    // Fired three times: before the handler is added, while it is subscribed, and after it is
    // removed. Only the middle one may count, hence exactly one update.
    VE::Display::FireDisplaysUpdated();
    VE::Display::add_onDisplaysUpdated(handler);
    VE::Display::FireDisplaysUpdated();
    VE::Display::remove_onDisplaysUpdated(handler);
    VE::Display::FireDisplaysUpdated();
    EXPECT_EQ(cameratest::Listener::Updates(), 1);

    // The failed call left the list empty, so the static state is built again before the main
    // display is queried.
    VE::Display::Cctor();
    VE::Display* screen = VE::Display::get_main();
    EXPECT_EQ(screen->get_renderingWidth(), screen->get_systemWidth());
    EXPECT_EQ(screen->get_renderingHeight(), screen->get_systemHeight());
    const VE::Vector3 relative = VE::Display::RelativeMouseAt(VE::Vector3{10.9f, 20.9f, 0});
    EXPECT_EQ(relative.x, 0.0f) << "no mouse on this platform";
    EXPECT_EQ(relative.z, 0.0f);
}

TEST_F(CameraBindings, LightIntensityAndTheScenesFog)
{
    Velto::GameObject& go = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(&go);
    Light& native = *static_cast<Light*>(go.FindComponentExact(kClassLight));
    auto* light = reinterpret_cast<VE::Light*>(GetOrCreateScriptingObject(&native));
    // Each pair is the value set and the value stored. Intensity is clamped to the range 0 to 8: 9
    // becomes 8, -1 becomes 0, and 2.5 passes unchanged.
    const std::pair<float, float> intensities[] = {{2.5f, 2.5f}, {9.0f, 8.0f}, {-1.0f, 0.0f}};
    for (const auto& [set, stored] : intensities)
    {
        light->set_intensity(set);
        EXPECT_EQ(native.GetIntensity(), stored) << set;
    }
    DestroyObjectImmediate(&go, true);
    m_Objects.pop_back();
    EXPECT_EQ(ExceptionMessage([&] { light->set_intensity(1.0f); }), "NullReferenceException: ");

    // An ASSERT, because the next check only means something while no settings exist. In that
    // state the getter returns 0 and does not raise.
    ASSERT_EQ(GetRenderSettingsPointer(), nullptr);
    EXPECT_EQ(VE::RenderSettings::get_fogDensity(), 0.0f) << "no scene settings yet";
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->Reset();
    // The managed properties are static and find the settings through this manager slot. It is
    // emptied again before the object is destroyed, so it does not keep a dangling pointer.
    SetManagerSlot(kRenderSettingsSlot, settings);
    settings->SetFogMode(kFogExp2);
    settings->SetFogDensity(0.25f);
    // The linear distances are set while the mode is exponential, and they still read back, so
    // they are stored regardless of the mode in use.
    settings->SetLinearFog(3.0f, 40.0f);
    EXPECT_EQ(VE::RenderSettings::get_fogMode(), VE::FogMode::ExponentialSquared);
    EXPECT_EQ(VE::RenderSettings::get_fogDensity(), 0.25f);
    EXPECT_EQ(VE::RenderSettings::get_fogStartDistance(), 3.0f);
    EXPECT_EQ(VE::RenderSettings::get_fogEndDistance(), 40.0f);
    SetManagerSlot(kRenderSettingsSlot, nullptr);
    DestroySingleObject(settings);

    // A skybox clear without a camera does nothing.
    VE::GL::ClearWithSkybox(true, nullptr);
}

// ---- compute buffers ------------------------------------------------------------------------------
class ComputeRecordingDevice : public velto::test::RecordingGfxDevice
{
public:
    // Writes the call down as text: a buffer with ID 7, 4 elements and a stride of 8 becomes
    // "create 7 4x8". The last argument is not recorded.
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t) override
    {
        Note("create " + std::to_string(id) + " " + std::to_string(count) + "x" + std::to_string(stride));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { Note("destroy " + std::to_string(id)); }
    // Records the ID and the byte count but neither reads nor keeps the data, so the tests check
    // how much is uploaded and not its content.
    void SetComputeBufferData(ComputeBufferID id, const void*, size_t size) override
    {
        Note("data " + std::to_string(id) + " " + std::to_string(size));
    }
    // Returns a copy made under the lock, so the caller's snapshot does not change when more calls
    // are recorded.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Log;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Log.clear();
    }

private:
    // Takes the lock itself, so it must not be called with m_Mutex already held: std::mutex is not
    // recursive.
    void Note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Log.push_back(line);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Log;
};

class ComputeBufferBindings : public CameraBindings
{
protected:
    void SetUp() override
    {
        CameraBindings::SetUp();
        SetGfxDevice(&m_Device);
    }
    // The device is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture goes away. It is detached before the base class destroys its cameras.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        CameraBindings::TearDown();
    }
    // The constructor may raise for a bad count or stride, in which case no buffer is returned.
    // The argument error cases below use this.
    static VE::ComputeBuffer* NewBuffer(int32_t count, int32_t stride)
    {
        auto* buffer = static_cast<VE::ComputeBuffer*>(ambrel::NewObject(VE::ManagedClassOf<VE::ComputeBuffer>()));
        buffer->Ctor(count, stride);
        return buffer;
    }
    // A System.Single takes 4 bytes, so Floats(8) is an array of 32 bytes.
    static ambrel::Array* Floats(int count)
    {
        return ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), uintptr_t(count));
    }
    // Reads the ID through the native pointer, so it has to be called before the buffer is
    // released; the tests store the result where they need it later.
    static std::string Id(VE::ComputeBuffer* buffer)
    {
        return std::to_string(static_cast<::ComputeBuffer*>(buffer->m_Ptr)->GetBufferID());
    }
    ComputeRecordingDevice m_Device;
};

TEST_F(ComputeBufferBindings, RenderWithShaderRendersTheCameraOnceAndNow)
{
    Camera& native = MakeCamera("Replacement");
    VE::Camera* camera = Managed(native);
    Camera* before = GetCameraManager().GetCurrentCamera();
    m_Device.ClearCalls();
    camera->RenderWithShader(nullptr, ambrel::NewString("RenderType"));
    EXPECT_EQ(m_Device.Count("BeginFrame"), 1u) << "rendered at once, in a frame of its own";
    EXPECT_EQ(m_Device.Count("EndFrame"), 1u);
    // A lower bound, since the number of times targets are bound in a frame is not what this test
    // fixes.
    EXPECT_GE(m_Device.Count("SetRenderTargets"), 1u);
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), before) << "the current camera is restored";
    DestroyObjectImmediate(&native.GetGameObject(), true);
    m_Objects.clear();
    EXPECT_EQ(ExceptionMessage([&] { camera->RenderWithShader(nullptr, nullptr); }), "NullReferenceException: ");
}

TEST_F(ComputeBufferBindings, UploadsWholeElementsThatFitTheBuffer)
{
    // Holds 4 x 8 = 32 bytes. The upload of 20 floats is 80 bytes and is cut to 32, 12 bytes are
    // rounded down to one element of 8, and the empty array produces no device call.
    VE::ComputeBuffer* buffer = NewBuffer(4, 8);
    ASSERT_NE(buffer->m_Ptr, nullptr);
    const std::string id = Id(buffer);
    buffer->SetData(Floats(8));  // exactly the buffer
    buffer->SetData(Floats(20)); // more than it holds: count x stride bytes
    buffer->SetData(Floats(3));  // 12 bytes: one whole element
    buffer->SetData(Floats(0));
    EXPECT_EQ(m_Device.Log(), (std::vector<std::string>{"create " + id + " 4x8", "data " + id + " 32",
                                                        "data " + id + " 32", "data " + id + " 8"}));
    m_Device.ClearLog();
    buffer->Release();
    // Release sets the pointer to null, so the Dispose that follows finds nothing to destroy and
    // the log holds a single destroy.
    EXPECT_EQ(buffer->m_Ptr, nullptr);
    buffer->Dispose(); // a second release hands the engine a zero pointer
    EXPECT_EQ(m_Device.Log(), std::vector<std::string>{"destroy " + id});
}

TEST_F(ComputeBufferBindings, ArgumentErrorsRaiseBeforeAnyByteIsRead)
{
    // The buffer has room for 64 bytes and the array holds 16, so none of the refusals below can
    // come from a full buffer.
    VE::ComputeBuffer* buffer = NewBuffer(16, 4);
    VE::ComputeBuffer* disposed = NewBuffer(1, 4);
    disposed->Dispose();
    ambrel::Array* floats = Floats(4);
    m_Device.ClearLog();
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string expectedPrefix;
    };
    // Four elements of 8 bytes would need 32 bytes from an array of 16. With INT_MAX the product
    // is 8589934588, more than 32 bits can hold, and it must be refused in the same way.
    const Case cases[] = {
        {"disposed buffer", [&] { disposed->SetData(floats); }, "NullReferenceException: GetRef"},
        {"null array", [&] { buffer->SetData(nullptr); }, "NullReferenceException"},
        {"null array, direct", [&] { buffer->InternalSetData(nullptr, 4); }, "NullReferenceException"},
        {"zero element size", [&] { buffer->InternalSetData(floats, 0); }, "ArgumentException"},
        {"negative element size", [&] { buffer->InternalSetData(floats, -4); }, "ArgumentException"},
        {"element size past the array", [&] { buffer->InternalSetData(floats, 8); }, "ArgumentException"},
        {"element size overflowing", [&] { buffer->InternalSetData(floats, INT_MAX); }, "ArgumentException"},
        {"negative count", [&] { NewBuffer(-1, 4); }, "ArgumentException"},
        {"zero stride", [&] { NewBuffer(4, 0); }, "ArgumentException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionMessage(c.call).rfind(c.expectedPrefix, 0), 0u) << c.what;
    EXPECT_TRUE(m_Device.Log().empty()) << "nothing reached the device";
    EXPECT_NE(buffer->m_Ptr, nullptr);
    // A valid call after all the refusals shows that the buffer still works: 4 elements of 4 bytes
    // give 16.
    buffer->InternalSetData(floats, 4);
    EXPECT_EQ(m_Device.Log(), std::vector<std::string>{"data " + Id(buffer) + " 16"});
    buffer->Dispose();
    VE::ComputeBuffer::CopyCount(nullptr, buffer, 0); // disposed and null buffers are taken silently
}

TEST_F(ComputeBufferBindings, ReleaseOffTheMainThreadWaitsForTheMainThread)
{
    VE::ComputeBuffer* leaked = NewBuffer(2, 4);
    const std::string id = Id(leaked);
    m_Device.ClearLog();
    std::thread finalizer([&] { VE::ComputeBuffer::Finalize(leaked); });
    // Joining first means that the finalizer has finished before m_Ptr and the log are read, so
    // the two threads do not race.
    finalizer.join();
    EXPECT_EQ(leaked->m_Ptr, nullptr);
    EXPECT_TRUE(m_Device.Log().empty()) << "the device is not touched off the main thread";
    // Creating a buffer on the main thread carries out the waiting release first. The log
    // therefore holds the old buffer's destroy, followed by the new buffer's create.
    VE::ComputeBuffer* next = NewBuffer(1, 4);
    const std::vector<std::string> log = m_Device.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "destroy " + id);
    next->Dispose();
}
} // namespace
