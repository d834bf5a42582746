// Mouse messages to scripts: one frame of SendMouseEvents (the managed
// DoSendMouseEvents, as the player loop calls it) over 4 cameras and 1,000
// 2D colliders with a script each, the touch held down and moved to the next
// collider every frame (drag, exit, enter and over each frame). Its peer does
// the same work natively: per camera the pixel-rect test, the screen ray and
// the 2D ray cast, the same slot and hover bookkeeping, and the same messages
// through the engine's SendMessage to scripts.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MouseEvents.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace benchrender
{
// Counts what it receives, as a script with all seven messages would.
struct MouseTarget : VeltoEngine::MonoBehaviour
{
    // Shared by all targets and by both benchmarks, so each benchmark sets it to zero before its
    // loop.
    static inline int64_t s_Messages = 0;
    // The parameter serves only to make seven distinct functions out of one body, one for each
    // message name registered below.
    template <int Kind> void OnMessage() { ++s_Messages; }
};
} // namespace benchrender

AMBREL_MANAGED_NAME(benchrender::MouseTarget, "Bench", "MouseTarget")

AMBREL_REGISTER(BenchManagedRender)
{
    using benchrender::MouseTarget;
    using Names = VeltoEngine::SendMouseEvents;
    // The assembly, namespace and class names are repeated as strings in BuildScene, where the
    // assembly is listed and the class looked up, and must be spelled the same there.
    ambrel::DefineClass<MouseTarget>("Assembly - BenchRender.dll", "Bench", "MouseTarget")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&MouseTarget::OnMessage<0>>(Names::kMouseDown)
        .Method<&MouseTarget::OnMessage<1>>(Names::kMouseDrag)
        .Method<&MouseTarget::OnMessage<2>>(Names::kMouseUp)
        .Method<&MouseTarget::OnMessage<3>>(Names::kMouseUpAsButton)
        .Method<&MouseTarget::OnMessage<4>>(Names::kMouseEnter)
        .Method<&MouseTarget::OnMessage<5>>(Names::kMouseOver)
        .Method<&MouseTarget::OnMessage<6>>(Names::kMouseExit);
}

namespace
{
constexpr int kCameras = 4;
constexpr int kColumns = 40, kRows = 25; // 1,000 colliders
constexpr float kCell = 0.5f;
constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
// The orthographic size is half the visible height: 25 rows of 0.5 make 12.5 units, so 6.25.
constexpr float kOrthoSize = kRows * kCell * 0.5f; // the grid fills the screen's height
// 1000 / 12.5 = 80 pixels per unit, which makes a cell 40 pixels wide. The 40 columns then cover
// 1,600 pixels, the full width of the screen.
constexpr float kPixelsPerUnit = kScreenHeight / (2.0f * kOrthoSize);

// Set by BuildScene; the touch helpers and both benchmarks use it without a check, so they depend
// on the set-up having succeeded.
InputManager* gInput = nullptr;
std::vector<Velto::GameObject*> gTargets;

// World position of a collider, with the grid centred on the origin. Collider 0 is at (-9.75, -6)
// and collider 999 at (9.75, 6). BuildScene and TouchFrame share it, which is what puts the touch
// on the collider.
Vector2f CellCentre(int i)
{
    const int column = i % kColumns, row = i / kColumns;
    return Vector2f((column - kColumns * 0.5f + 0.5f) * kCell, (row - kRows * 0.5f + 0.5f) * kCell);
}

// Each run starts with the finger up, so its first frame presses.
void LiftTouch()
{
    // The library may call a benchmark function more than once, and a button still held from the
    // previous run would make the first frame a drag instead of a press.
    gInput->SetKeyState(kMouseButtonKey, false);
    gInput->InputEndFrame();
}

// The touch, held, over collider `frame` mod 1,000.
void TouchFrame(int64_t frame)
{
    const Vector2f at = CellCentre(int(frame % (kColumns * kRows)));
    // The previous frame is closed before the new state is set, so that a press made below is
    // still new when the benchmark asks for it.
    gInput->InputEndFrame();
    // World units to pixels from the centre of the screen: collider 0 is at 800 - 9.75 * 80 = 20
    // across and 500 - 6 * 80 = 20 up, the middle of the first cell.
    gInput->mousePositionX = kScreenWidth * 0.5f + at.x * kPixelsPerUnit;
    gInput->mousePositionY = kScreenHeight * 0.5f + at.y * kPixelsPerUnit;
    gInput->SetKeyState(kMouseButtonKey, true);
}

bool StartRuntime()
{
    // The engine's modules and managed classes are registered before the
    // metadata is written from the registry; its internal calls join the
    // call registry when the runtime starts.
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-managed-render";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    return InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv);
}

bool BuildScene()
{
    // The classes have to be registered before the managers and components below can be created.
    StartObjectModelClasses();
    MonoManager* manager = NewObject<MonoManager>();
    // The assembly names are filled in before PostLoad, and the bench assembly is among them
    // because the script class comes from it.
    manager->GetAssemblyNames() = {"VeltoEngine.dll", "Assembly - BenchRender.dll"};
    manager->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, manager);
    gInput = NewObject<InputManager>();
    gInput->Reset();
    SetManagerSlot(kInputManagerSlot, gInput);
    InitializeScreenManager();
    SetRenderingSizeFromSurface(kScreenWidth, kScreenHeight);
    if (Service<IPhysics2DWorld>::Get() == nullptr)
        return false;

    // Four cameras over the same view, one per layer 8..11; the first clears
    // with a colour, the others only depth (they keep earlier answers).
    for (int c = 0; c < kCameras; ++c)
    {
        Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kOrthoSize);
        camera.SetDepth(float(c));
        camera.SetClearFlags(c == 0 ? kClearSolidColor : kClearDepthOnly);
        // Camera c sees a single layer: camera 0 has the mask 256, for layer 8, and camera 3 has
        // 2048, for layer 11.
        camera.SetCullingMask(1u << (8 + c));
    }
    ScriptingClassPtr script = GetScriptingClassFromImage(
        ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - BenchRender.dll"), "Bench", "MouseTarget");
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Target", "Transform", nullptr);
        const Vector2f at = CellCentre(i);
        go.GetTransform().SetPosition(Vector3f(at.x, at.y, 0));
        // Neighbouring colliders fall to different cameras, so the touch is answered by another
        // camera in every frame. Collider 5 is on layer 9 and is seen by camera 1 alone.
        go.SetLayer(8 + i % kCameras);
        // Slightly smaller than the cell: 0.45 units leave a gap of 0.05 between neighbours, so a
        // ray through a centre meets one collider.
        static_cast<BoxCollider2D*>(AddComponent(go, kClassBoxCollider2D, nullptr, nullptr))
            ->SetSize(Vector2f(kCell * 0.9f, kCell * 0.9f));
        if (AddComponent(go, kClassMonoBehaviour, script, nullptr) == nullptr)
            return false;
        gTargets.push_back(&go);
    }
    // A camera that did not register for the screen would make the measured work smaller, so a
    // wrong count fails the set-up.
    return int(GetCameraManager().GetScreenCameras().size()) == kCameras;
}

void BM_SendMouseEventsManaged(benchmark::State& state)
{
    VeltoEngine::SendMouseEvents::Cctor();
    LiftTouch();
    benchrender::MouseTarget::s_Messages = 0;
    int64_t frame = 0;
    for (auto _ : state)
    {
        TouchFrame(frame++);
        VeltoEngine::SendMouseEvents::DoSendMouseEvents(1);
    }
    // Both benchmarks report this figure, and it shows whether they did the same work. The first
    // frame sends down, enter and over, later ones drag, exit, enter and over, so 1,000 frames
    // give 3.999.
    state.counters["messages/frame"] = double(benchrender::MouseTarget::s_Messages) / double(frame);
    state.SetItemsProcessed(frame);
}
BENCHMARK(BM_SendMouseEventsManaged)->Unit(benchmark::kMicrosecond);

// The peer: the same per-camera search and message logic in native code.
struct NativeHit
{
    Velto::GameObject* target = nullptr;
    Camera* camera = nullptr;
    bool Valid() const { return target != nullptr && camera != nullptr; }
    // The camera is part of the identity: the same object found through another camera counts as a
    // change and gets exit and enter.
    bool operator==(const NativeHit& o) const { return target == o.target && camera == o.camera; }
};

// Dereferences the target without a check, so callers test Valid first.
void Send(const NativeHit& hit, const char* message)
{
    SendMessageToScripts(*hit.target, message, nullptr);
}

void BM_SendMouseEventsNative(benchmark::State& state)
{
    using Names = VeltoEngine::SendMouseEvents;
    // What was under the touch last frame and what was pressed, kept across frames. The search
    // below fills slot 2 alone, so slots 0 and 1 stay empty and send nothing.
    NativeHit last[3], pressed[3];
    std::vector<Camera*> cameras;
    IPhysics2DWorld* physics = Service<IPhysics2DWorld>::Get();
    LiftTouch();
    benchrender::MouseTarget::s_Messages = 0;
    int64_t frame = 0;
    for (auto _ : state)
    {
        TouchFrame(frame++);
        const Vector3f p(gInput->mousePositionX, gInput->mousePositionY, 0.0f);
        const CameraManager& manager = GetCameraManager();
        // Clearing keeps the storage, so after the first frame the copy of the camera lists needs
        // no allocation unless they grow.
        cameras.clear();
        cameras.insert(cameras.end(), manager.GetScreenCameras().begin(), manager.GetScreenCameras().end());
        cameras.insert(cameras.end(), manager.GetTextureCameras().begin(), manager.GetTextureCameras().end());
        NativeHit current[3];
        for (Camera* camera : cameras)
        {
            if (camera->GetTargetTexture() != 0)
                continue;
            const Rectf rect = camera->GetScreenViewportRect();
            // The left and lower edges belong to the rectangle and the right and upper ones do
            // not, so a point on the border of two adjoining views falls into one. With a width of
            // 1,600, x = 1600 is outside.
            if (!(p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height))
                continue;
            if (camera->GetEventMask() == 0)
                continue;
            Ray ray = camera->ScreenPointToRay(p);
            const float z = ray.direction.z;
            // The length of ray needed to cover the depth between the clip planes: a depth of 100
            // with z = 0.5 gives 200. A ray almost parallel to the planes would divide by nearly
            // zero and gets an unlimited length instead.
            const float distance = std::fabs(z) < 1e-6f ? std::numeric_limits<float>::infinity()
                                                        : std::fabs((camera->GetFar() - camera->GetNear()) / z);
            const float length = Magnitude(ray.direction);
            ray.direction = ray.direction / length;
            // A layer must be in both masks of the camera, and ~4 takes out layer 2, whose bit is
            // 4.
            const int mask = int(camera->GetCullingMask() & camera->GetEventMask() & ~4u);
            const bool clears = camera->GetClearFlags() == kClearSkybox || camera->GetClearFlags() == kClearSolidColor;
            RaycastHit2D hit{};
            // Later cameras overwrite earlier ones. A miss wipes the answer only if the camera
            // clears with a skybox or colour; one that clears depth lets the earlier hit show
            // through. For collider 1, camera 1 finds it and the misses of cameras 2 and 3 leave
            // it in place.
            if (physics->GetRayIntersection(ray, mask, &hit, distance) != 0)
                current[2] = NativeHit{physics->GetCollisionGameObject(hit), camera};
            else if (clears)
                current[2] = NativeHit{};
        }
        const bool down = gInput->GetKeyDown(kMouseButtonKey), held = gInput->GetKey(kMouseButtonKey);
        for (int i = 0; i < 3; ++i)
        {
            const NativeHit& hit = current[i];
            // The press is tested first because the button also counts as held in the frame it
            // goes down.
            if (down)
            {
                if (hit.Valid())
                {
                    pressed[i] = hit;
                    Send(hit, Names::kMouseDown);
                }
            }
            else if (held)
            {
                // Drags go to the object that was pressed, not to the one now under the touch.
                // Here that is collider 0 for the whole run, while the hover messages move on.
                if (pressed[i].Valid())
                    Send(pressed[i], Names::kMouseDrag);
            }
            else if (pressed[i].Valid())
            {
                // The click message needs the release to happen over the pressed object, and it
                // goes out before the plain release. Clearing the slot afterwards keeps later
                // frames without a button from sending it again.
                if (hit == pressed[i])
                    Send(pressed[i], Names::kMouseUpAsButton);
                Send(pressed[i], Names::kMouseUp);
                pressed[i] = NativeHit{};
            }
            // The old object hears of the exit before the new one hears of the enter, and either
            // side may be empty.
            if (!(hit == last[i]))
            {
                if (last[i].Valid())
                    Send(last[i], Names::kMouseExit);
                if (hit.Valid())
                {
                    Send(hit, Names::kMouseEnter);
                    Send(hit, Names::kMouseOver);
                }
            }
            else if (hit.Valid())
            {
                Send(hit, Names::kMouseOver);
            }
            // Stored even when nothing was hit, so that moving onto empty space sends the exit
            // once and not in each later frame.
            last[i] = hit;
        }
    }
    state.counters["messages/frame"] = double(benchrender::MouseTarget::s_Messages) / double(frame);
    state.SetItemsProcessed(frame);
}
BENCHMARK(BM_SendMouseEventsNative)->Unit(benchmark::kMicrosecond);

// The strings have to match the names of the two benchmark functions above, which is how they are
// registered.
const BenchPair kPairs[] = {
    {"SendMouseEvents per frame, managed against native", "BM_SendMouseEventsManaged", "BM_SendMouseEventsNative"},
};

bool SetUp()
{
    // The runtime comes first, since BuildScene opens the bench assembly in its scripting domain
    // and attaches scripts from it.
    if (!StartRuntime())
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return false;
    }
    if (!BuildScene())
    {
        std::fprintf(stderr, "the mouse scene could not be built\n");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
