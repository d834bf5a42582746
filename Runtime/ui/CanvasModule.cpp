// The canvas module: class rows, the registry, and which canvas work runs
// at which point of the frame.
#include "Runtime/ui/CanvasModule.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/DeviceMatrices.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/StandaloneRenderCanvases.h"
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"

#include <vector>

namespace UI
{
namespace
{
CanvasRegistry* gRegistry = nullptr;
// The frame's steps start with the class's first initialisation and stay.
bool gStepsStarted = false;

// One shared value serves all canvases, so each queue or draw step sets its own mode before it
// hands any over: less-equal for world and camera canvases, always for overlays.
void SetGUIZTestMode(float value)
{
    // Looked up on each use: the name table may be rebuilt between frames.
    FastPropertyName name;
    name.Init("velto_GUIZTestMode");
    if (name.IsValid())
        GetSharedPassContext().properties.SetFloat(name.index, value);
}

// The root list is read by index: a canvas that stops while the hook runs
// (a message reaches a script) shrinks it, and nothing dangles.
template <class Fn> void ForEachRootCanvas(Fn&& fn)
{
    // After the class cleanup the registry is null while gStepsStarted stays true, so this test is
    // what keeps the frame steps from walking a deleted list.
    if (gRegistry == nullptr)
        return;
    const dynamic_array<Canvas*>& roots = gRegistry->GetRootCanvases();
    for (size_t i = 0; i < roots.size(); ++i)
        fn(*roots[i]);
}

void CallSendWillRenderCanvases()
{
    // Looked up once when the runtime starts, not every frame.
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->canvas_SendWillRenderCanvases == nullptr)
        return;
    // A managed exception is logged by the invocation; the updates go on.
    ScriptingInvocation invocation(classes->canvas_SendWillRenderCanvases);
    invocation.Invoke();
}

// Makes the registry along with the class. An existing one is kept, so a repeated call does not
// lose the root list. The two callbacks registered here are taken back in CleanupCanvasClass; the
// pairs must stay matched.
void InitializeCanvasClass()
{
    Canvas::InitializeClass();
    if (gRegistry == nullptr)
        gRegistry = new CanvasRegistry();
    gStepsStarted = true;
    GetGlobalCallbacks().beforeStandaloneRender.Register(&QueueCanvasesForCamera);
    GetGfxDeviceModuleCallbacks().canvas.Register(&ReleaseAllCanvasBatches);
}

void CleanupCanvasClass()
{
    GetGfxDeviceModuleCallbacks().canvas.Unregister(&ReleaseAllCanvasBatches);
    // The destructor writes to the renderers still marked, so they must exist at this point. The
    // null afterwards is what the root walk and a later initialisation test.
    delete gRegistry;
    gRegistry = nullptr;
    GetGlobalCallbacks().beforeStandaloneRender.Unregister(&QueueCanvasesForCamera);
    Canvas::CleanupClass();
}

// The canvas work starts from the canvas class's initialisation, so the
// module lists have nothing of the UI to run; the row keeps its place in them.
void NoCanvasModuleWork() {}

void RegisterCanvasModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.registeredUnused.Register(&NoCanvasModuleWork);
    lists.initialize.Register(&NoCanvasModuleWork);
    lists.cleanup.Register(&NoCanvasModuleWork);
}

const ModuleRegistrationRow kCanvasModuleRows[] = {
    {"UI", &RegisterCanvasModuleCallbacks},
};

// The canvas row names the two wrappers above instead of the class's own functions, which ties the
// registry and the callbacks to the initialisation and cleanup of that class.
const ClassRegistrationRow kCanvasClassRows[] = {
    {kClassCanvasRenderer, &CanvasRenderer::RegisterClass, &CanvasRenderer::InitializeClass, nullptr,
     &CanvasRenderer::CleanupClass},
    {kClassCanvas, &Canvas::RegisterClass, &InitializeCanvasClass, nullptr, &CleanupCanvasClass},
    {kClassCanvasGroup, &CanvasGroup::RegisterClass, &CanvasGroup::InitializeClass, nullptr,
     &CanvasGroup::CleanupClass},
};
} // namespace

// Registry ------------------------------------------------------------------

CanvasRegistry::CanvasRegistry() : m_RootCanvases(kMemDefault), m_Syncing(kMemDefault) {}

// The marks inside the renderers have to be undone: a leftover m_DirtyCanvas would make a later
// AddDirtyRenderer for that canvas return at once although no list holds the renderer.
CanvasRegistry::~CanvasRegistry()
{
    for (auto& entry : m_DirtyRenderers)
        ForgetAll(entry.second);
    m_DirtyRenderers.clear();
    m_LastDirtyCanvas = nullptr;
    m_LastDirtyList = nullptr;
    m_RootCanvases.clear_dealloc();
    m_Syncing.clear_dealloc();
}

CanvasRegistry* GetCanvasRegistryPtr()
{
    return gRegistry;
}

CanvasRegistry& GetCanvasRegistry()
{
    return *gRegistry;
}

bool CanvasRegistry::IsInRootList(const Canvas& canvas) const
{
    for (const Canvas* c : m_RootCanvases)
        if (c == &canvas)
            return true;
    return false;
}

void CanvasRegistry::AddRootCanvas(Canvas& canvas)
{
    if (IsInRootList(canvas))
        return;
    if (canvas.GetRenderMode() != kRenderOverlay)
    {
        m_RootCanvases.push_back(&canvas);
        return;
    }
    // The scan passes equal orders, so a newcomer lands after its peers: among overlays of order
    // 0, 5, 5, 9 a canvas of order 5 stops at index 3, between the second 5 and the 9.
    const int order = canvas.GetSortingOrder();
    size_t at = 0;
    while (at < m_RootCanvases.size() && m_RootCanvases[at]->GetSortingOrder() <= order)
        ++at;
    m_RootCanvases.push_back(&canvas);
    for (size_t i = m_RootCanvases.size() - 1; i > at; --i)
        m_RootCanvases[i] = m_RootCanvases[i - 1];
    m_RootCanvases[at] = &canvas;
}

void CanvasRegistry::RemoveRootCanvas(Canvas& canvas)
{
    for (auto it = m_RootCanvases.begin(); it != m_RootCanvases.end(); ++it)
    {
        if (*it == &canvas)
        {
            m_RootCanvases.erase(it);
            break;
        }
    }
    // The dirty set goes even when the canvas was not in the root list, so the map keeps no key
    // for a canvas that leaves.
    auto dirty = m_DirtyRenderers.find(&canvas);
    if (dirty != m_DirtyRenderers.end())
    {
        ForgetAll(dirty->second);
        // m_LastDirtyList points into the map entry erased next. Without this reset the next mark
        // for the same canvas address would skip the lookup and write through a dangling pointer.
        if (m_LastDirtyList == &dirty->second)
            m_LastDirtyCanvas = nullptr, m_LastDirtyList = nullptr;
        m_DirtyRenderers.erase(dirty);
    }
}

void CanvasRegistry::MarkAllRootCanvasesForResort()
{
    for (Canvas* c : m_RootCanvases)
        c->SetResort();
}

// Answers the position in the root list. A canvas that is not listed gets the list's size, one
// past the last: with three roots, 3.
int CanvasRegistry::GetRenderOrder(const Canvas& canvas) const
{
    for (size_t i = 0; i < m_RootCanvases.size(); ++i)
        if (m_RootCanvases[i] == &canvas)
            return static_cast<int>(i);
    return static_cast<int>(m_RootCanvases.size());
}

void CanvasRegistry::SortOverlayCanvases()
{
    // Stable insertion sort: the comparator treats different modes as
    // equivalent, which is no strict weak order, and std::sort may then
    // run past the range.
    for (size_t i = 1; i < m_RootCanvases.size(); ++i)
    {
        Canvas* c = m_RootCanvases[i];
        size_t j = i;
        // c is held aside while the entries it must precede move up one place. The walk ends at
        // the first entry that c is not less than, which is what keeps equals in their old order.
        while (j > 0 && Canvas::RootListLess(c, m_RootCanvases[j - 1]))
        {
            m_RootCanvases[j] = m_RootCanvases[j - 1];
            --j;
        }
        m_RootCanvases[j] = c;
    }
}

// A renderer is in at most one set: m_DirtyCanvas names the set and m_DirtyIndex the slot, so
// marking twice costs one comparison and removal needs no search through the list. A mark for
// another canvas takes it out of the old set first.
void CanvasRegistry::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr || renderer == nullptr || renderer->m_DirtyCanvas == canvas)
        return;
    if (renderer->m_DirtyCanvas != nullptr)
        RemoveDirtyRenderer(renderer->m_DirtyCanvas, renderer);
    // A move marks the renderers of one canvas one after another: the set
    // found last is kept (the map's entries stay where they are until erased).
    if (canvas != m_LastDirtyCanvas)
    {
        m_LastDirtyList = &m_DirtyRenderers.try_emplace(canvas, kMemDefault).first->second;
        m_LastDirtyCanvas = canvas;
    }
    RendererList& list = *m_LastDirtyList;
    canvas->m_MayHaveDirtyRenderers = 1;
    renderer->m_DirtyCanvas = canvas;
    renderer->m_DirtyIndex = static_cast<int32_t>(list.size());
    list.push_back(renderer);
}

void CanvasRegistry::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr || renderer == nullptr || renderer->m_DirtyCanvas != canvas)
        return;
    auto it = m_DirtyRenderers.find(canvas);
    if (it != m_DirtyRenderers.end())
    {
        // The last entry takes the place of the one leaving.
        RendererList& list = it->second;
        // Removing A from [A, B, C] puts C into slot 0 with index 0 and leaves [C, B]. A renderer
        // that is itself the last gets its own index written back here, so the reset to -1 has to
        // come afterwards.
        const size_t index = static_cast<size_t>(renderer->m_DirtyIndex);
        if (index < list.size() && list[index] == renderer)
        {
            CanvasRenderer* last = list.back();
            list[index] = last;
            last->m_DirtyIndex = static_cast<int32_t>(index);
            list.pop_back();
        }
    }
    renderer->m_DirtyCanvas = nullptr;
    renderer->m_DirtyIndex = -1;
}

bool CanvasRegistry::IsDirty(const Canvas* canvas, const CanvasRenderer* renderer) const
{
    return canvas != nullptr && renderer != nullptr && renderer->m_DirtyCanvas == canvas;
}

// Only a hint: a new mark raises the flag and SyncDirtyRenderers lowers it, but
// RemoveDirtyRenderer leaves it up even when it empties the set. GetDirtyRendererCount gives the
// actual number.
bool CanvasRegistry::MayHaveDirtyRenderers(const Canvas& canvas) const
{
    return canvas.m_MayHaveDirtyRenderers != 0;
}

size_t CanvasRegistry::GetDirtyRendererCount(const Canvas* canvas) const
{
    auto it = m_DirtyRenderers.find(const_cast<Canvas*>(canvas));
    return it != m_DirtyRenderers.end() ? it->second.size() : 0;
}

void CanvasRegistry::ForgetAll(RendererList& list)
{
    for (CanvasRenderer* renderer : list)
    {
        renderer->m_DirtyCanvas = nullptr;
        renderer->m_DirtyIndex = -1;
    }
    list.clear();
}

void CanvasRegistry::SyncDirtyRenderers(Canvas& canvas)
{
    if (!canvas.m_MayHaveDirtyRenderers)
        return;
    // A renderer marked again by the sync sets it once more.
    canvas.m_MayHaveDirtyRenderers = 0;
    auto it = m_DirtyRenderers.find(&canvas);
    if (it == m_DirtyRenderers.end() || it->second.empty())
        return;
    // Taken out first (the two lists trade their memory): a sync that marks
    // again starts the next set.
    m_Syncing.swap(it->second);
    // All marks are cleared before the first sync runs, so a renderer marked again meanwhile gets
    // past the early return in AddDirtyRenderer and joins the new set instead of being lost.
    for (CanvasRenderer* renderer : m_Syncing)
    {
        renderer->m_DirtyCanvas = nullptr;
        renderer->m_DirtyIndex = -1;
    }
    for (size_t i = 0; i < m_Syncing.size(); ++i)
        SyncRenderer(*m_Syncing[i]);
    m_Syncing.clear();
}

// Finds the canvases by class and not through the root list, so nested ones are reached too. Each
// is flagged for resort and rebatch because its released data has to be built again before it can
// be drawn.
void ReleaseAllCanvasBatches()
{
    std::vector<Object*> canvases;
    FindAllObjectsDerivedFrom(kClassCanvas, canvases, false);
    for (Object* o : canvases)
    {
        Canvas& canvas = *static_cast<Canvas*>(o);
        ReleaseBatchData(canvas.GetBatchData());
        canvas.SetResortAndRebatch();
    }
}

// Frame steps ---------------------------------------------------------------

void QueueWorldCanvases()
{
    if (!gStepsStarted)
        return;
    SetGUIZTestMode(kGUIZTestLessEqual);
    // One counter runs through all canvases of this call, so the batches of a later canvas
    // continue the numbering instead of starting at 0 again.
    uint16_t counter = 0;
    ForEachRootCanvas(
        [&](Canvas& canvas)
        {
            if (canvas.GetRenderMode() == kRenderWorld)
                QueueCanvas(canvas, nullptr, counter, false);
        });
}

void QueueCameraCanvases()
{
    if (!gStepsStarted)
        return;
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t counter = 0;
    ForEachRootCanvas(
        [&](Canvas& canvas)
        {
            if (canvas.GetRenderMode() == kRenderCamera)
                QueueCanvas(canvas, canvas.GetWorldCamera(), counter, false);
        });
}

void RenderOverlayCanvases()
{
    if (!gStepsStarted)
        return;
    SetGUIZTestMode(kGUIZTestAlways);
    // Without a device or a screen there is nothing to draw onto.
    GfxDevice* device = PeekGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    // Overlays draw over the whole screen, whatever viewport was set before: a 1920 by 1080 screen
    // gives a rectangle of that size at 0, 0, which is then adjusted for the device.
    RectInt viewport = RoundRectfToRectInt(
        Rectf(0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())));
    AdjustRectForDevice(*device, viewport);
    device->SetViewport(viewport);
    // The list is static to reuse its memory and is refilled on each call, so its pointers serve
    // only the draw below. Canvases keep their root list order, which puts higher sorting orders
    // later and so on top.
    static dynamic_array<Canvas*> overlays(kMemRenderer);
    overlays.clear();
    ForEachRootCanvas(
        [](Canvas& canvas)
        {
            if (canvas.GetRenderMode() == kRenderOverlay)
                overlays.push_back(&canvas);
        });
    DrawOverlayCanvases(overlays.data(), overlays.size());
}

void UpdateCanvasRects()
{
    ForEachRootCanvas([](Canvas& canvas) { canvas.UpdateCanvasRectTransform(false); });
}

void UpdateCameraCanvasPlacement()
{
    ForEachRootCanvas(
        [](Canvas& canvas)
        {
            if (canvas.GetRenderMode() == kRenderCamera)
                canvas.PlaceInFrontOfCamera();
        });
}

void PrepareCanvasesForRendering()
{
    if (!gStepsStarted)
        return;
    // Scripts run first, so what they change on canvases and renderers still goes into the updates
    // that follow in this call.
    CallSendWillRenderCanvases();
    ForEachRootCanvas([](Canvas& canvas) { UpdateCanvas(canvas, false); });
}

// Runs from the beforeStandaloneRender callback and passes force as true, so a camera that is not
// running still gets its canvases. World canvases go to this camera alone, where
// QueueWorldCanvases passes null for every camera.
void QueueCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t counter = 0;
    ForEachRootCanvas(
        [&](Canvas& canvas)
        {
            const RenderMode mode = canvas.GetRenderMode();
            if (mode == kRenderWorld || (mode == kRenderCamera && canvas.GetWorldCamera() == &camera))
                QueueCanvas(canvas, &camera, counter, true);
        });
}
} // namespace UI

void RegisterCanvas()
{
    AddClassRegistrationRows(UI::kCanvasClassRows);
    AddModuleRegistrationRows(UI::kCanvasModuleRows);
    // The rectangles are updated in the early stage and again in the late one, so a size changed
    // by work between the two is picked up before the canvases are drawn.
    AddPlayerLoopCallback(kStageEarlyUpdate, kOrderCanvas, &UI::UpdateCanvasRects);
    AddPlayerLoopCallback(kStageLateUpdate, kOrderCanvas, &UI::UpdateCanvasRects);
    AddPlayerLoopCallback(kStageLateUpdate, kOrderCanvasPlacement, &UI::UpdateCameraCanvasPlacement);
    AddPlayerLoopCallback(kStageLateUpdate, kOrderCanvasWillRender, &UI::PrepareCanvasesForRendering);
    AddPlayerLoopCallback(kStagePreRender, kOrderCanvas, &UI::QueueWorldCanvases);
    AddPlayerLoopCallback(kStageRenderQueue, kOrderCanvas, &UI::QueueCameraCanvases);
    AddPlayerLoopCallback(kStageRenderOverlay, kOrderCanvas, &UI::RenderOverlayCanvases);
    // Static because the service is given the address, which must stay valid after this function
    // returns. It carries the same placement and preparation functions that the late update runs.
    static const StandaloneRenderCanvases standalone = {&UI::UpdateCameraCanvasPlacement, &UI::PrepareCanvasesForRendering};
    Service<const StandaloneRenderCanvases>::Set(&standalone);
    // A canvas renderer destroyed under the object lock waits for its
    // canvas's build, whose jobs look objects up under that lock.
    static const DeleteBatchHooks deleteHooks = {&UI::WaitForAllCanvasBatches};
    Service<const DeleteBatchHooks>::Set(&deleteHooks);
}
