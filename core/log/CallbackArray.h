#pragma once
// Fixed lists of plain callbacks that modules register into and the engine
// invokes at fixed points, in slot order. Registered and invoked on the main
// thread.
#include <cstdint>

enum : uint32_t
{
    kMaxCallback = 32,
};

namespace velto::callback_detail
{
// Logs the full-list message (kept out of line so the template stays small).
void ReportCallbackListFull();
} // namespace velto::callback_detail

template <typename Fn> class CallbackList
{
public:
    typedef Fn Callback;

    constexpr CallbackList() : m_Callbacks{}, m_Count(0) {}

    // Appends the callback; a full list logs and refuses it.
    bool Register(Fn callback)
    {
        if (m_Count >= kMaxCallback)
        {
            velto::callback_detail::ReportCallbackListFull();
            return false;
        }
        m_Callbacks[m_Count++] = callback;
        return true;
    }

    // Removes the first slot holding the callback and moves the later ones
    // down; a callback that is not registered is ignored.
    void Unregister(Fn callback)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Callbacks[i] != callback)
                continue;
            for (uint32_t j = i + 1; j < m_Count; ++j)
                m_Callbacks[j - 1] = m_Callbacks[j];
            --m_Count;
            m_Callbacks[m_Count] = nullptr;
            return;
        }
    }

    // Calls every registered function in slot order. The count is re-read, so
    // a callback may unregister itself.
    template <typename... Args> void Invoke(Args&&... args) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Callbacks[i] != nullptr)
                m_Callbacks[i](args...);
        }
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    Fn Get(uint32_t index) const { return index < m_Count ? m_Callbacks[index] : nullptr; }
    void Clear()
    {
        for (uint32_t i = 0; i < kMaxCallback; ++i)
            m_Callbacks[i] = nullptr;
        m_Count = 0;
    }

private:
    Fn m_Callbacks[kMaxCallback];
    uint32_t m_Count;
};

// The common form: functions without arguments.
typedef CallbackList<void (*)()> CallbackArray;

class AwakeFromLoadQueue;
class Camera;
class BaseRenderer;
struct VisibleIndexList;
struct CullingRendererLists;

typedef CallbackList<void (*)(int sceneHandle)> SceneHandleCallbackArray;
typedef CallbackList<void (*)(int sceneHandle, AwakeFromLoadQueue& queue, int loadMode)> LevelLoadCallbackArray;
typedef CallbackList<void (*)(Camera& camera)> CameraCallbackArray;
typedef CallbackList<void (*)(const VisibleIndexList* visibleLists, const CullingRendererLists& rendererLists)>
    SceneCulledCallbackArray;
typedef CallbackList<void (*)(BaseRenderer* const* renderers, int count, Camera& camera)> RendererTypeCallbackArray;
typedef CallbackList<void (*)(int eventType)> DeviceEventCallbackArray;

enum : int
{
    kRendererTypeCallbackListCount = 11,
};

// The engine-wide lists, in their fixed order (the index is in each comment).
struct GlobalCallbacks
{
    CallbackArray levelWasLoaded;                // 0: end of a single scene load
    CallbackArray reallocateScriptBuffers;       // 1
    SceneHandleCallbackArray sceneRecordRemoved; // 2: a loaded scene record is released
    CallbackArray sceneUnloaded;                 // 3: after the previous scene's objects are gone
    CallbackArray loadingThreadWake;             // 4: on the loading thread
    LevelLoadCallbackArray beforeLevelPostLoad;  // 5
    LevelLoadCallbackArray afterLevelPostLoad;   // 6
    CallbackArray levelLoadFinished;             // 7: a single scene load completed
    CallbackArray unassigned8;                   // 8
    CallbackArray globalManagersLoaded;          // 9: engine start without graphics
    CallbackArray gfxDeviceCreated;              // 10
    CallbackArray engineGraphicsInitialized;     // 11: after the version line
    CallbackArray engineShutdown;                // 12: before objects are destroyed
    CallbackArray unassigned13;                  // 13
    CallbackArray unassigned14;                  // 14
    CallbackArray unassigned15;                  // 15
    CallbackArray unassigned16;                  // 16
    CallbackArray playerCleanup;                 // 17: before the engine is cleaned up
    CallbackArray unassigned18;                  // 18
    CallbackArray unassigned19;                  // 19
    CallbackArray exitPlayMode;                  // 20
    CameraCallbackArray beforeCameraRender;      // 21
    CameraCallbackArray beforeStandaloneRender;  // 22
    SceneCulledCallbackArray sceneCulled;        // 23
    // 24-34: one per renderer type.
    RendererTypeCallbackArray rendererTypeCulled[kRendererTypeCallbackListCount];
    DeviceEventCallbackArray deviceEvents; // 35
};

GlobalCallbacks& GetGlobalCallbacks();
