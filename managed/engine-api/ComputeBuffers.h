#pragma once
// VeltoEngine.ComputeBuffer: a GPU buffer owned by a managed object through
// its m_Ptr. Release it with Dispose or Release; the finalizer is the
// fallback.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Ref.h"

#include <cstdint>

namespace VeltoEngine
{
using ambrel::Object;

enum class ComputeBufferType : int32_t
{
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    DrawIndirect = 256,
    GPUMemory = 512,
};

struct ComputeBuffer : Object
{
    void* m_Ptr;

    void Ctor(int32_t count, int32_t stride);
    void CtorWithType(int32_t count, int32_t stride, ComputeBufferType type);
    void Dispose();
    void Dispose(bool disposing);
    void Release() { Dispose(); }
    void SetData(ambrel::Ref<ambrel::Array> data);
    void InternalSetData(ambrel::Array* data, int32_t elemSize);
    static void InitBuffer(ComputeBuffer* buf, int32_t count, int32_t stride, ComputeBufferType type);
    static void DestroyBuffer(ComputeBuffer* buf);
    static void CopyCount(ComputeBuffer* src, ComputeBuffer* dst, int32_t dstOffset);
    static void Finalize(Object* self);
};
static_assert(sizeof(ComputeBuffer) == 24, "VeltoEngine.ComputeBuffer layout");
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ComputeBufferType, "VeltoEngine", "ComputeBufferType")
AMBREL_MANAGED_NAME(VeltoEngine::ComputeBuffer, "VeltoEngine", "ComputeBuffer")
