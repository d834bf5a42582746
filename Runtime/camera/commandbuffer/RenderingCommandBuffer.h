#pragma once
// Recorded lists of rendering commands that cameras and lights execute at
// fixed points of their rendering (the camera events of CameraRenderHooks.h,
// the light events of Light.h). A buffer is
// a byte stream of encoded commands (CommandStream.h), the temporary render
// textures it holds, a name for messages and an atomic reference count.
// Execution and the event lists are main thread only; AddRef and Release may
// be called from any thread.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/gfx/GfxDevice.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Camera;
class RenderTexture;
struct ShaderPassContext;

class RenderingCommandBuffer
{
public:
    // Reference count 1.
    explicit RenderingCommandBuffer(const char* name = "");
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // Any thread.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the buffer (true then).
    static bool Release(RenderingCommandBuffer* buffer);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    // The encoded commands; whatever records commands appends here.
    std::vector<uint8_t>& GetStream() { return m_Stream; }
    const std::vector<uint8_t>& GetStream() const { return m_Stream; }

    // Runs every command against the current device. Matrices, the stencil
    // flag and (when a command changed them) the render targets are as
    // before afterwards.
    void Execute(ShaderPassContext& passContext);

    // The temporaries the buffer holds: back to the pool.
    void ReleaseTemporaries();
    size_t GetTemporaryCount() const { return m_Temporaries.size(); }
    // The first temporary bound to the name, or null.
    RenderTexture* FindTemporary(int nameID) const;

private:
    ~RenderingCommandBuffer();
    struct Temporary
    {
        int32_t name;
        RenderTexture* texture;
    };
    friend class CommandBufferExecutor;

    std::vector<uint8_t> m_Stream;
    std::vector<Temporary> m_Temporaries;
    std::string m_Name;
    std::atomic<int32_t> m_RefCount{1};
};

// N ordered lists of buffers (23 for a camera, 4 for a light). Each list
// holds one reference to each buffer it lists.
class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int count);
    ~CommandBufferEventLists();
    CommandBufferEventLists(const CommandBufferEventLists&) = delete;
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    int GetListCount() const { return static_cast<int>(m_Lists.size()); }
    // Takes a reference. Out-of-range events are refused.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Drops every occurrence of the buffer from the event's list.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    const std::vector<RenderingCommandBuffer*>& GetList(int event) const;

    void ClearAll();
    void ExecuteEvent(int event, ShaderPassContext& passContext);
    void ReleaseTemporaries();

private:
    std::vector<std::vector<RenderingCommandBuffer*>> m_Lists;
};

// Plug-in event callbacks live in a side table; a command stores the index,
// never the function's address. Registering the same callback again gives
// its first index. Main thread.
uint32_t RegisterCommandBufferCallback(GfxPluginEventCallback callback);
// Null for an index that was never handed out.
GfxPluginEventCallback GetCommandBufferCallback(uint32_t index);

// What the camera code answers for built-in render-target types 3-14 of the
// current camera (its render-loop textures; type 2 is its target texture),
// Service<const CommandBufferBuiltinTextures>.
struct CommandBufferBuiltinTextures
{
    RenderTexture* (*texture)(Camera& camera, int builtinType);
};
