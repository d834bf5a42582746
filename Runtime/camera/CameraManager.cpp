/*
 * Keeps the registered cameras in two lists sorted by depth, one for cameras that draw into render
 * textures and one for the screen, and walks them to cull and draw. RenderOffscreenCameras and
 * RenderCameras both go through RenderList, which hands each camera to the m_RenderCamera
 * function, CullAndRenderCamera after a Clear. While a list is walked, joins and departures are
 * queued, and ApplyDeferred carries them out afterwards. The rest connects cameras to their
 * surroundings: script render callbacks, render texture hooks, and the planes and layer distances
 * used for culling.
 */
#include "Runtime/camera/CameraManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/camera/ScreenManager.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CullingGroup.h"
#include "Runtime/camera/RendererCulling.h"
#include "core/log/CallbackArray.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/shaders/PropertySheet.h"

#include <algorithm>

CameraManager& GetCameraManager()
{
    // Built on the first call and destroyed at program exit, possibly before some behaviours are,
    // which is why the destructor unlinks its list.
    static CameraManager s_Manager;
    return s_Manager;
}

CameraManager::CameraManager()
{
    m_RenderObjectBehaviours.MakeEmptyHead();
}

CameraManager::~CameraManager()
{
    // Behaviours that outlive the manager must not point at its head.
    while (!m_RenderObjectBehaviours.IsEmptyHead())
        m_RenderObjectBehaviours.next->RemoveFromList();
}

// A behaviour that joins the running list during the walk is not called until the next invocation,
// because only pending is walked. With A, B and C listed, if A's callback unlinks B, then C runs
// next and the list ends as A, C.
void CameraManager::InvokeRenderObjectCallbacks()
{
    BehaviourListNode& running = m_RenderObjectBehaviours;
    // Needed for more than speed. An empty head links to itself, so the splice below would make
    // pending point at running, and the loop would take that head for a behaviour.
    if (running.IsEmptyHead())
        return;
    // Take the whole list; each behaviour goes back to the end of the running
    // list before it is called, so a call may unlink it (or any other) from
    // whichever list holds it without breaking the walk.
    BehaviourListNode pending;
    pending.MakeEmptyHead();
    pending.next = running.next;
    pending.prev = running.prev;
    pending.next->prev = &pending;
    pending.prev->next = &pending;
    // Must come after the neighbours have been pointed at pending; resetting running first would
    // lose the links to the nodes.
    running.MakeEmptyHead();
    while (!pending.IsEmptyHead())
    {
        BehaviourListNode* node = pending.next;
        // Inserting before the head appends at the tail, so the order is the same after the walk.
        // It also takes the node off pending, which is what lets the loop end.
        node->InsertBefore(running);
        if (MonoBehaviour* behaviour = CastToMonoBehaviour(node->behaviour))
            behaviour->RenderObject();
    }
}

void CameraManager::Insert(std::vector<Camera*>& list, Camera& camera)
{
    // After every camera of equal depth: joining order breaks ties.
    auto it = std::upper_bound(list.begin(), list.end(), camera.GetDepth(),
                               [](float depth, const Camera* c) { return depth < c->GetDepth(); });
    // With depths -1, 0, 0, 2 and a new camera of depth 0, upper_bound stops at the 2 and the
    // camera goes in at index 3.
    list.insert(it, &camera);
}

void CameraManager::AddCamera(Camera& camera)
{
    // Inserting now would disturb the frame being drawn, so the request is queued. The latest
    // request wins: an add cancels a queued removal, and RemoveCamera does the opposite, so a
    // camera is in at most one queue.
    if (m_Rendering)
    {
        m_DeferredRemoves.erase(std::remove(m_DeferredRemoves.begin(), m_DeferredRemoves.end(), &camera),
                                m_DeferredRemoves.end());
        if (std::find(m_DeferredAdds.begin(), m_DeferredAdds.end(), &camera) == m_DeferredAdds.end())
            m_DeferredAdds.push_back(&camera);
        return;
    }
    // Erasing from both lists first makes a repeated add harmless and lets a camera whose target
    // changed move to the other list without being listed twice.
    m_ScreenCameras.erase(std::remove(m_ScreenCameras.begin(), m_ScreenCameras.end(), &camera), m_ScreenCameras.end());
    m_TextureCameras.erase(std::remove(m_TextureCameras.begin(), m_TextureCameras.end(), &camera),
                           m_TextureCameras.end());
    // A target that does not resolve to a render texture draws to the screen.
    Insert(camera.GetTargetRenderTexture() != nullptr ? m_TextureCameras : m_ScreenCameras, camera);
    if (m_CurrentCamera == nullptr)
        m_CurrentCamera = &camera;
}

void CameraManager::RemoveCamera(Camera& camera)
{
    if (m_Rendering)
    {
        m_DeferredAdds.erase(std::remove(m_DeferredAdds.begin(), m_DeferredAdds.end(), &camera), m_DeferredAdds.end());
        if (std::find(m_DeferredRemoves.begin(), m_DeferredRemoves.end(), &camera) == m_DeferredRemoves.end())
            m_DeferredRemoves.push_back(&camera);
        // Cleared at once instead of in ApplyDeferred, so viewport queries during the rest of the
        // walk do not reach a camera that is leaving. RenderCameras picks a replacement at the
        // end.
        if (m_CurrentCamera == &camera)
            m_CurrentCamera = nullptr;
        return;
    }
    m_ScreenCameras.erase(std::remove(m_ScreenCameras.begin(), m_ScreenCameras.end(), &camera), m_ScreenCameras.end());
    m_TextureCameras.erase(std::remove(m_TextureCameras.begin(), m_TextureCameras.end(), &camera),
                           m_TextureCameras.end());
    // The replacement is the screen camera with the lowest depth. Texture cameras are not
    // considered.
    if (m_CurrentCamera == &camera)
        m_CurrentCamera = m_ScreenCameras.empty() ? nullptr : m_ScreenCameras.front();
}

void CameraManager::CameraDepthChanged(Camera& camera)
{
    // This also works during rendering: the removal is queued, then the add cancels it and queues
    // itself. When applied, AddCamera erases the old entry and inserts the camera at its new
    // depth.
    RemoveCamera(camera);
    AddCamera(camera);
}

// Call only with m_Rendering false; otherwise AddCamera and RemoveCamera would just queue the
// requests again. The queues are swapped into locals so that they are already empty while the
// requests run.
void CameraManager::ApplyDeferred()
{
    std::vector<Camera*> removes;
    removes.swap(m_DeferredRemoves);
    std::vector<Camera*> adds;
    adds.swap(m_DeferredAdds);
    for (Camera* c : removes)
        RemoveCamera(*c);
    for (Camera* c : adds)
        AddCamera(*c);
}

void CameraManager::RenderList(const std::vector<Camera*>& list, bool screen)
{
    // Copy: a camera may leave (deferred) while the list renders.
    const std::vector<Camera*> cameras = list;
    for (Camera* camera : cameras)
    {
        // Compares the pointer before anything reads through it, since a camera that left during
        // the walk may no longer be usable. Cameras added meanwhile are not in the copy and wait
        // for a later walk.
        if (std::find(m_DeferredRemoves.begin(), m_DeferredRemoves.end(), camera) != m_DeferredRemoves.end())
            continue;
        // Only display 0 is active on this platform.
        if (screen && camera->GetTargetDisplay() != 0)
            continue;
        // Set before drawing because the viewport hook in InstallCameraTargetHooks answers from
        // the current camera.
        m_CurrentCamera = camera;
        if (camera->IsValidToRender() && m_RenderCamera != nullptr)
        {
            m_RenderCamera(*camera);
            // The GI debug overlay goes over what the camera drew.
            ScreenManager* screenManager = GetScreenManagerPtr();
            // Enabled is checked here again because CullAndRenderCamera draws nothing for a
            // disabled camera, and its callbacks may have just disabled this one.
            if (GIDebugVisualization::Exists() && camera->GetEnabled() && screenManager != nullptr)
                GIDebugVisualization::Get().DrawForCamera(screenManager->GetWidth(), screenManager->GetHeight());
        }
        // Renderers removed while this camera drew are dropped before the next one culls. The
        // offscreen pass leaves them pending.
        if (screen)
            GetRendererScene().ApplyPendingRemovals();
    }
}

void CameraManager::RenderOffscreenCameras()
{
    m_Rendering = true;
    RenderList(m_TextureCameras, false);
    // The flag must drop before ApplyDeferred, which depends on direct insertion and removal.
    m_Rendering = false;
    ApplyDeferred();
}

void CameraManager::RenderCameras()
{
    ProcessPendingCullingGroupDisposals();
    m_Rendering = true;
    // A requested rebuild has to happen before the first camera culls, since culling reads the
    // scene's node and bounds arrays.
    GetRendererScene().RebuildIfRequested();
    RenderList(m_ScreenCameras, true);
    m_Rendering = false;
    ApplyDeferred();
    if (m_CurrentCamera == nullptr && !m_ScreenCameras.empty())
        m_CurrentCamera = m_ScreenCameras.front();
}

// Does the housekeeping that drawing would otherwise do, for a frame in which no camera renders,
// so that pending disposals, removals and intermediate renderers do not pile up.
void CameraManager::FinishUnrenderedFrame()
{
    ProcessPendingCullingGroupDisposals();
    RendererScene& scene = GetRendererScene();
    scene.RefreshDirtyBounds();
    scene.ApplyPendingRemovals();
    scene.ClearIntermediateRenderers();
}

// Texture cameras are left out because their shape does not follow the screen.
void CameraManager::UpdateCameraAspects()
{
    for (Camera* c : m_ScreenCameras)
        c->UpdateImplicitAspect();
}

void CameraManager::OnRenderTextureReleased(const RenderSurfaceBase* surface)
{
    // Cameras on the back buffer can hold null surface pointers, so without this test a null
    // argument would match them in the second walk.
    if (surface == nullptr)
        return;
    // Re-targeting moves the camera out of the list, so walk a copy.
    const std::vector<Camera*> cameras = m_TextureCameras;
    for (Camera* camera : cameras)
    {
        RenderTexture* target = camera->GetTargetRenderTexture();
        if (target == nullptr || (target->GetColorSurface() != surface && target->GetDepthSurface() != surface))
            continue;
        ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
        camera->SetTargetTexture(0);
    }
    // Screen cameras given a texture's surfaces as target buffers would keep
    // drawing into freed surfaces: send them back to the back buffer.
    const std::vector<Camera*> screenCameras = m_ScreenCameras;
    for (Camera* camera : screenCameras)
    {
        // The depth surface is tested first, then the colour surfaces until one matches. The
        // screen list is copied after the first walk, so cameras that walk has just moved there
        // are checked as well.
        bool uses = camera->GetTargetDepthBuffer() == surface;
        for (int i = 0; !uses && i < camera->GetTargetColorBufferCount(); ++i)
            uses = camera->GetTargetColorBuffer(i) == surface;
        if (uses)
            camera->SetTargetTexture(0);
    }
}

// Particle systems go first so that registrations they cause are handled in the same call. Without
// a particle service only the registrations run.
void UpdateRendererSceneRegistrations()
{
    if (IParticleSystem* particles = Service<IParticleSystem>::Get())
        particles->SyncAndUpdateAll();
    Renderer::ProcessPendingSceneRegistrations(true);
}

void InstallCameraTargetHooks()
{
    // Service keeps the address passed to Set, so the struct must be static. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    static const CameraTargetTextureSize kTargetSize{[](InstanceID id, int& width, int& height)
                                                     {
                                                         const RenderTexture* texture =
                                                             dynamic_cast<RenderTexture*>(Object::IDToPointer(id));
                                                         if (texture == nullptr)
                                                             return false;
                                                         width = texture->GetWidth();
                                                         height = texture->GetHeight();
                                                         return true;
                                                     }};
    Service<const CameraTargetTextureSize>::Set(&kTargetSize);
    static const RenderTextureCameraHooks kRenderTextureHooks{
        [](RectInt& viewport)
        {
            const Camera* camera = GetCameraManager().GetCurrentCamera();
            // With no current camera the viewport is left as it was, and false tells the caller to
            // use its own.
            if (camera == nullptr)
                return false;
            viewport = camera->GetScreenViewportRectInt();
            return true;
        },
        [](RenderSurfaceBase* surface) { GetCameraManager().OnRenderTextureReleased(surface); }};
    Service<const RenderTextureCameraHooks>::Set(&kRenderTextureHooks);
}

// Culls the scene for one camera without drawing and reports the outcome through the sceneCulled
// callback. The index lists are freed right after, so a listener must copy what it wants to keep.
void CameraManager::CullCamera(Camera& camera)
{
    RendererScene& scene = GetRendererScene();
    scene.RefreshDirtyBounds();
    CullingInputs inputs;
    FillCullingInputs(camera, inputs);
    IntermediateRendererList& intermediate = scene.GetIntermediateRenderers();
    // Static nodes come first in the shared arrays and dynamic ones follow. With 100 static nodes,
    // the dynamic list starts at element 100, so its index 0 is scene node 100.
    const int s = scene.StaticNodeCount();
    inputs.rendererLists.lists[kCullStaticScene] = {scene.GetNodes(), scene.GetBounds(), s};
    inputs.rendererLists.lists[kCullDynamicScene] = {scene.GetNodes() + s, scene.GetBounds() + s,
                                                     scene.DynamicNodeCount()};
    inputs.rendererLists.lists[kCullSceneIntermediate] = {intermediate.GetNodes(), intermediate.GetBounds(),
                                                          intermediate.GetCount()};
    inputs.guardedScene = &scene;
    VisibleIndexList visible[kCullRendererListCount];
    // Each list gets room for its full renderer count, the worst case in which all of them are
    // visible.
    for (int k = 0; k < kCullRendererListCount; ++k)
        AllocateIndexList(visible[k], inputs.rendererLists.lists[k].count);
    JobSyncPoint fence;
    ScheduleRendererListCulling(fence, JobSyncPoint(), inputs, visible);
    // The jobs use inputs and visible, which live on this stack frame, so they must finish before
    // the lists are read or the function returns.
    WaitForJobSyncPoint(fence);
    GetGlobalCallbacks().sceneCulled.Invoke(static_cast<const VisibleIndexList*>(visible), inputs.rendererLists);
    for (VisibleIndexList& v : visible)
        FreeIndexList(v);
}

// Forgets the cameras without touching them and puts the default render function back, so a
// replacement has to be installed again afterwards. The list of render object behaviours is kept.
void CameraManager::Clear()
{
    m_ScreenCameras.clear();
    m_TextureCameras.clear();
    m_DeferredAdds.clear();
    m_DeferredRemoves.clear();
    m_CurrentCamera = nullptr;
    m_Rendering = false;
    m_RenderCamera = &CullAndRenderCamera;
    m_QueueCallbacks.clear();
}

// Keeps callbacks in ascending queue order, and those of equal queue in the order they were added.
// Adding the same pair twice stores two entries.
void CameraManager::AddCustomRenderQueueCallback(int queue, CustomRenderQueueFunc* function, void* userData)
{
    auto it = std::upper_bound(m_QueueCallbacks.begin(), m_QueueCallbacks.end(), queue,
                               [](int q, const CustomRenderQueueCallback& c) { return q < c.queue; });
    m_QueueCallbacks.insert(it, CustomRenderQueueCallback{queue, function, userData});
}

// Function and userData must both match. Matching entries are removed from all queues, including
// repeated ones.
void CameraManager::RemoveCustomRenderQueueCallback(CustomRenderQueueFunc* function, void* userData)
{
    m_QueueCallbacks.erase(std::remove_if(m_QueueCallbacks.begin(), m_QueueCallbacks.end(),
                                          [&](const CustomRenderQueueCallback& c) {
                                              return c.function == function && c.userData == userData;
                                          }),
                           m_QueueCallbacks.end());
}

void CameraManager::CullAndRenderCamera(Camera& camera)
{
    if (!camera.GetEnabled())
        return;
    if (camera.IsStereo())
    {
        camera.RenderStereo(kRenderFlagSetRenderTarget);
        return;
    }
    CullResults results;
    // Runs even when there is no graphics device, so cull callbacks still happen; only the drawing
    // below depends on the device.
    camera.Cull(results);
    // A camera its own cull callbacks disabled is not rendered.
    if (PeekGfxDevice() != nullptr && camera.GetEnabled())
        camera.Render(results, GetSharedPassContext(), kRenderFlagSetRenderTarget);
    // Outside the condition on purpose: culling may have started jobs that use results even when
    // nothing is drawn, and results is destroyed on return.
    results.WaitForJobs();
}

void FillCullingInputs(const Camera& camera, CullingInputs& inputs)
{
    Plane planes[6];
    camera.CalculateFrustumPlanes(planes);
    SetCullingPlanes(inputs, planes, 6);
    // The planes are kept twice: SetCullingPlanes prepares them for the culling test, and this
    // copy holds the six as extracted.
    std::copy(planes, planes + 6, inputs.frustumPlanes);
    inputs.cullingMask = camera.GetCullingMask();
    inputs.cameraPosition = camera.GetPosition();
    const float* distances = camera.GetLayerCullDistances();
    bool any = false;
    for (int i = 0; i < 32; ++i)
        any = any || distances[i] > 0.0f;
    // One positive distance among the 32 layers turns layer culling on, and the spherical setting
    // then chooses its shape. With none, the mode stays off.
    inputs.layerCullMode = !any ? kLayerCullNone : (camera.GetLayerCullSpherical() ? kLayerCullSpherical : kLayerCullPlanar);
    // Planar mode stores each layer's far-plane offset: its distance, or the
    // far clip where it has none, moved to the camera's position on the axis.
    const Vector3f forward = camera.GetForward();
    // Example: forward (0, 0, 1), camera at z = 10 and a layer distance of 50 give 10 + 50 = 60. A
    // point p lies beyond that limit when Dot(forward, p) exceeds 60, with no need to subtract the
    // camera position for each object. A layer without a distance and a far clip of 1000 gets
    // 1010.
    const float offset = Dot(forward, inputs.cameraPosition);
    for (int i = 0; i < 32; ++i)
    {
        const float d = distances[i];
        // Only planar mode fills gaps with the far clip. In the other modes the raw value is
        // stored, so a zero still marks a layer without its own limit.
        if (inputs.layerCullMode == kLayerCullPlanar)
            inputs.layerCullDistances[i] = (d > 0.0f ? d : camera.GetFar()) + offset;
        else
            inputs.layerCullDistances[i] = d;
    }
}
