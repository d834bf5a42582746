// VeltoEngine.ComputeBuffer: the native buffer lives in the managed object's
// m_Ptr (+16), made by InitBuffer and released by DestroyBuffer.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/base/CurrentThread.h"
#include "Runtime/shaders/ComputeBuffer.h"

#include <mutex>
#include <vector>

namespace
{
ComputeBuffer*& BufferField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(self) + 16);
}

// The device belongs to the main thread: a buffer released by the finalizer
// waits here and goes with the next compute-buffer call on the main thread.
std::mutex gPendingMutex;
std::vector<ComputeBuffer*> gPendingDestroys;

void DestroyPendingBuffers()
{
    std::vector<ComputeBuffer*> pending;
    {
        std::lock_guard<std::mutex> lock(gPendingMutex);
        if (gPendingDestroys.empty())
            return;
        pending.swap(gPendingDestroys);
    }
    for (ComputeBuffer* buffer : pending)
        delete buffer;
}

void ComputeBuffer_CUSTOM_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    if (count <= 0 || stride <= 0)
        RaiseArgumentException("A compute buffer needs a positive count and stride (count %d, stride %d)", count,
                               stride);
    DestroyPendingBuffers();
    BufferField(self) = new ComputeBuffer(uint64_t(count), uint64_t(stride), uint32_t(type));
}

// The managed caller clears m_Ptr right after.
void ComputeBuffer_CUSTOM_DestroyBuffer(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    ComputeBuffer* buffer = BufferField(self);
    if (buffer == nullptr)
        return;
    if (!IsMainThread())
    {
        std::lock_guard<std::mutex> lock(gPendingMutex);
        gPendingDestroys.push_back(buffer);
        return;
    }
    DestroyPendingBuffers();
    delete buffer;
}

// The script names the element size: the bytes it claims are checked against
// the array before anything is read from it.
void ComputeBuffer_CUSTOM_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    ComputeBuffer* buffer = ResolvePtrSelf<ComputeBuffer>(self);
    if (data == nullptr)
        RaiseNullException("data");
    const int64_t length = GetScriptingArrayLength(data);
    const int64_t actualElementSize = ScriptingArrayClassGetElementSize(GetScriptingObjectClass(data));
    if (elementSize <= 0)
        RaiseArgumentException("SetData: the element size must be positive (%d)", elementSize);
    const int64_t claimed = int64_t(elementSize) * length;
    if (claimed > actualElementSize * length)
        RaiseArgumentException("SetData: %lld elements of %d bytes exceed the array's %lld bytes",
                               static_cast<long long>(length), elementSize,
                               static_cast<long long>(actualElementSize * length));
    DestroyPendingBuffers();
    if (length == 0)
        return;
    buffer->SetData(GetScriptingArrayElementAddress(data, 0, int(actualElementSize)), size_t(claimed));
}

void ComputeBuffer_CUSTOM_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t offset)
{
    const ComputeBuffer* src = source ? BufferField(source) : nullptr;
    const ComputeBuffer* dst = destination ? BufferField(destination) : nullptr;
    ComputeBuffer::CopyCount(src, dst, uint32_t(offset));
}
} // namespace

void RegisterComputeBufferBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.ComputeBuffer::InitBuffer", &ComputeBuffer_CUSTOM_InitBuffer},
        {"VeltoEngine.ComputeBuffer::DestroyBuffer", &ComputeBuffer_CUSTOM_DestroyBuffer},
        {"VeltoEngine.ComputeBuffer::InternalSetData", &ComputeBuffer_CUSTOM_InternalSetData},
        {"VeltoEngine.ComputeBuffer::CopyCount", &ComputeBuffer_CUSTOM_CopyCount},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
