#pragma once
// The running cameras, screen and texture cameras each sorted by depth
// (equal depths keep the order they joined in); joins and leaves during a
// render wait until it ends. Renders every camera once per frame. Main thread.
#include "core/base/Service.h"
#include "Runtime/objects/Behaviour.h"

#include <cstdint>
#include <vector>

class Camera;
struct RenderSurfaceBase;
struct CullResults;
struct CullingInputs;
struct ShaderPassContext;

// The particle module, stored with Service<IParticleSystem>::Set while it
// exists: finishes the frame's pending particle update, so that what reads
// its systems (their renderers' bounds among them) sees it whole.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncAndUpdateAll() = 0;
};

class CameraManager
{
public:
    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // Re-sorts a camera whose depth changed.
    void CameraDepthChanged(Camera& camera);

    const std::vector<Camera*>& GetScreenCameras() const { return m_ScreenCameras; }
    const std::vector<Camera*>& GetTextureCameras() const { return m_TextureCameras; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    bool IsRendering() const { return m_Rendering; }

    // Texture cameras first, then the screen cameras; after each screen
    // camera the scene's deferred removals are applied.
    void RenderOffscreenCameras();
    void RenderCameras();
    // A frame without rendering still refreshes bounds and drops the
    // one-frame renderers.
    void FinishUnrenderedFrame();
    void UpdateCameraAspects();
    // A render texture gives up a surface: a camera drawing into it is
    // re-targeted to the screen, with an error.
    void OnRenderTextureReleased(const RenderSurfaceBase* surface);

    // What rendering one camera does; the render loop sets it.
    typedef void RenderCameraFunc(Camera& camera);
    void SetRenderCameraFunc(RenderCameraFunc* func) { m_RenderCamera = func; }

    // Per-queue callbacks the forward and vertex-lit loops run in queue
    // order while they draw (equal queues keep their joining order).
    typedef void CustomRenderQueueFunc(const CullResults& results, ShaderPassContext& context, void* userData);
    struct CustomRenderQueueCallback
    {
        int queue;
        CustomRenderQueueFunc* function;
        void* userData;
    };
    void AddCustomRenderQueueCallback(int queue, CustomRenderQueueFunc* function, void* userData);
    void RemoveCustomRenderQueueCallback(CustomRenderQueueFunc* function, void* userData);
    const std::vector<CustomRenderQueueCallback>& GetCustomRenderQueueCallbacks() const { return m_QueueCallbacks; }

    void Clear();

    // Script behaviours with "OnRenderObject", in joining order; the
    // scripting bridge links them in while they run (the camera module hands
    // it this head).
    BehaviourListNode& GetRenderObjectBehaviours() { return m_RenderObjectBehaviours; }
    // "OnRenderObject" of every listed behaviour, once each; behaviours may
    // leave or join during the pass (joiners wait for the next one).
    void InvokeRenderObjectCallbacks();

    // What the loop does by default: culls the camera and, with a graphics
    // device, renders it.
    static void CullAndRenderCamera(Camera& camera);

    // Culls the camera against the renderer scene and runs the
    // scene-visibility callbacks; the render loop draws on top of it.
    static void CullCamera(Camera& camera);

private:
    void Insert(std::vector<Camera*>& list, Camera& camera);
    void ApplyDeferred();
    void RenderList(const std::vector<Camera*>& list, bool screen);

    std::vector<Camera*> m_ScreenCameras;
    std::vector<Camera*> m_TextureCameras;
    std::vector<Camera*> m_DeferredAdds;
    std::vector<Camera*> m_DeferredRemoves;
    Camera* m_CurrentCamera = nullptr;
    RenderCameraFunc* m_RenderCamera = &CullAndRenderCamera;
    std::vector<CustomRenderQueueCallback> m_QueueCallbacks;
    BehaviourListNode m_RenderObjectBehaviours;
    bool m_Rendering = false;
};

CameraManager& GetCameraManager();
// Gives cameras their target texture's size, render textures the current
// camera's viewport, and tells the manager of released surfaces (the camera
// module's registration).
void InstallCameraTargetHooks();

// Once per frame before rendering, before a stand-alone or cube-map render
// and after a scene load: the particle systems finish their update, then
// every renderer queued for the renderer scene is entered, refreshed or
// removed, the ones deferred earlier (those that queue themselves every
// frame) included.
void UpdateRendererSceneRegistrations();

// The planes, mask and layer distances of a camera's cull.
void FillCullingInputs(const Camera& camera, CullingInputs& inputs);
