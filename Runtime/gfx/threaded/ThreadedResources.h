#pragma once
// The objects the threaded client hands its callers at once, while only the
// worker creates the real objects behind them. A command carries the
// wrapper's address; the worker fills the real field when it replays the
// creating command and reads it in every later one. While a render thread
// runs the main thread never reads the real field.
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/VertexDeclarationCache.h"

#include <cstddef>
#include <cstdint>

// A buffer write's staging block: 32-byte aligned, so that writers may fill
// it with wide stores as they would the mapped buffer.
constexpr size_t kStagingBlockAlignment = 32;
inline uint8_t* AllocateStagingBlock(size_t size)
{
    return static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, kStagingBlockAlignment));
}
inline void FreeStagingBlock(uint8_t* block)
{
    if (block != nullptr)
        VELTO_FREE(kMemGfxThread, block);
}

class ThreadedIndexBuffer : public IndexBuffer
{
public:
    IndexBuffer* real = nullptr;
    // The last update's usage, mode and size; a write of size 0 stages it all.
    uint64_t updateSize = 0;
    // The staging block of a write in progress.
    uint8_t* staging = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
};

class ThreadedVertexBuffer : public VertexBuffer
{
public:
    VertexBuffer* real = nullptr;
    uint64_t updateSize = 0;
    uint8_t* staging = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
};

// The interface names these types without defining them, so the client's
// records travel as the opaque pointers the callers hold.
struct ThreadedGPUSkinPoseBuffer
{
    GPUSkinPoseBuffer* real = nullptr;
    int32_t boneCount = 0;
};

struct ThreadedVertexDeclaration
{
    VertexDeclaration* real = nullptr;
    int32_t created = 0;
};

struct ComputeProgramCell
{
    ComputeProgram* real = nullptr;
};

struct ComputeConstantBufferCell
{
    uint64_t handle = 0;
    uint32_t size = 0;
};

// The client's render-surface record. usage: 0 none, 1 cleared, 2 drawn to,
// 3 unbound after use (kept only while a statistics frame runs).
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    int32_t usage = 0;
};

// State records: the description, then the real state.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* real = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* real = nullptr;
};

inline ThreadedGPUSkinPoseBuffer* ToThreaded(GPUSkinPoseBuffer* buffer)
{
    return reinterpret_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
}
inline GPUSkinPoseBuffer* ToOpaque(ThreadedGPUSkinPoseBuffer* buffer)
{
    return reinterpret_cast<GPUSkinPoseBuffer*>(buffer);
}
inline ThreadedVertexDeclaration* ToThreaded(VertexDeclaration* declaration)
{
    return reinterpret_cast<ThreadedVertexDeclaration*>(declaration);
}
inline VertexDeclaration* ToOpaque(ThreadedVertexDeclaration* declaration)
{
    return reinterpret_cast<VertexDeclaration*>(declaration);
}
inline ComputeProgramCell* ToThreaded(ComputeProgram* program)
{
    return reinterpret_cast<ComputeProgramCell*>(program);
}
inline ComputeProgram* ToOpaque(ComputeProgramCell* cell)
{
    return reinterpret_cast<ComputeProgram*>(cell);
}

// Null-tolerant access to the real objects (worker side, or the client when
// it calls the real device itself).
inline IndexBuffer* RealOf(IndexBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedIndexBuffer*>(buffer)->real : nullptr;
}
inline VertexBuffer* RealOf(VertexBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedVertexBuffer*>(buffer)->real : nullptr;
}
inline GPUSkinPoseBuffer* RealOf(GPUSkinPoseBuffer* buffer)
{
    return buffer != nullptr ? ToThreaded(buffer)->real : nullptr;
}
inline VertexDeclaration* RealOf(VertexDeclaration* declaration)
{
    return declaration != nullptr ? ToThreaded(declaration)->real : nullptr;
}
inline ComputeProgram* RealOf(ComputeProgram* program)
{
    return program != nullptr ? ToThreaded(program)->real : nullptr;
}
inline RenderSurfaceBase* RealOf(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<ClientRenderSurface*>(surface)->real : nullptr;
}
inline const DeviceBlendState* RealOf(const DeviceBlendState* state)
{
    return state != nullptr ? static_cast<const ClientBlendState*>(state)->real : nullptr;
}
inline const DeviceDepthState* RealOf(const DeviceDepthState* state)
{
    return state != nullptr ? static_cast<const ClientDepthState*>(state)->real : nullptr;
}
inline const DeviceStencilState* RealOf(const DeviceStencilState* state)
{
    return state != nullptr ? static_cast<const ClientStencilState*>(state)->real : nullptr;
}
inline const DeviceRasterState* RealOf(const DeviceRasterState* state)
{
    return state != nullptr ? static_cast<const ClientRasterState*>(state)->real : nullptr;
}

// Client-side declarations, one per distinct channel layout; the real ones
// stay with the real device's own cache.
class ThreadedVertexDeclarationCache
{
public:
    ThreadedVertexDeclarationCache() : m_Cache(this, &Create, &Destroy) {}
    ThreadedVertexDeclaration* Get(const VertexChannelsLayout& layout) { return ToThreaded(m_Cache.Get(layout)); }
    void Clear() { m_Cache.Clear(); }
    size_t Size() const { return m_Cache.Size(); }

    static VertexDeclaration* Create(void*, const VertexChannelsLayout&)
    {
        return ToOpaque(new ThreadedVertexDeclaration());
    }
    // A null declaration is accepted.
    static void Destroy(void*, VertexDeclaration* declaration) { delete ToThreaded(declaration); }

private:
    VertexDeclarationCache m_Cache;
};
