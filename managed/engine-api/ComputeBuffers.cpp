// VeltoEngine.ComputeBuffer: construction, disposal and uploads through the
// engine's internal calls.
#include "managed/engine-api/ComputeBuffers.h"

#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
void ComputeBuffer::Ctor(int32_t count, int32_t stride)
{
    CtorWithType(count, stride, ComputeBufferType::Default);
}

void ComputeBuffer::CtorWithType(int32_t count, int32_t stride, ComputeBufferType type)
{
    // Cleared before the engine call, because clearing afterwards would discard a handle stored by
    // it. InitBuffer returns nothing, so a failure is not reported here.
    m_Ptr = nullptr;
    InitBuffer(this, count, stride, type);
}

void ComputeBuffer::Dispose()
{
    // No finalizer suppression in this runtime: the finalizer finds m_Ptr
    // zero and the engine then has nothing to release.
    Dispose(true);
}

// The flag is ignored: explicit disposal and finalization release the buffer in the same way.
void ComputeBuffer::Dispose(bool)
{
    // The engine call must come first, as it needs the handle still in m_Ptr. Clearing it
    // afterwards is what makes a second Dispose, or a later finalizer, harmless.
    DestroyBuffer(this);
    m_Ptr = nullptr;
}

// The element size comes from the array's own class, so callers cannot pass a mismatched one: a
// float array gives 4, a Vector3 array 12.
void ComputeBuffer::SetData(ambrel::Ref<ambrel::Array> data)
{
    InternalSetData(data, ambrel::GetElementSize(data->klass->elementClass));
}

void ComputeBuffer::InternalSetData(ambrel::Array* data, int32_t elemSize)
{
    AMBREL_ICALL("VeltoEngine.ComputeBuffer::InternalSetData(System.Array,System.Int32)",
                 void (*)(ComputeBuffer*, ambrel::Array*, int32_t))
    (this, data, elemSize);
}

// The buffer is an explicit argument because the managed signature is static. Count and stride
// pass unchecked, and the type goes as its int32 value.
void ComputeBuffer::InitBuffer(ComputeBuffer* buf, int32_t count, int32_t stride, ComputeBufferType type)
{
    AMBREL_ICALL("VeltoEngine.ComputeBuffer::InitBuffer(VeltoEngine.ComputeBuffer,System.Int32,System.Int32,"
                 "VeltoEngine.ComputeBufferType)",
                 void (*)(ComputeBuffer*, int32_t, int32_t, int32_t))
    (buf, count, stride, static_cast<int32_t>(type));
}

void ComputeBuffer::DestroyBuffer(ComputeBuffer* buf)
{
    AMBREL_ICALL("VeltoEngine.ComputeBuffer::DestroyBuffer(VeltoEngine.ComputeBuffer)", void (*)(ComputeBuffer*))
    (buf);
}

// The offset goes to the engine as given, with no check against the destination's size.
void ComputeBuffer::CopyCount(ComputeBuffer* src, ComputeBuffer* dst, int32_t dstOffset)
{
    AMBREL_ICALL("VeltoEngine.ComputeBuffer::CopyCount(VeltoEngine.ComputeBuffer,VeltoEngine.ComputeBuffer,"
                 "System.Int32)",
                 void (*)(ComputeBuffer*, ComputeBuffer*, int32_t))
    (src, dst, dstOffset);
}

// Static because the runtime passes a plain Object; the unchecked cast holds as only ComputeBuffer
// registers it.
void ComputeBuffer::Finalize(Object* self)
{
    static_cast<ComputeBuffer*>(self)->Dispose(false);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineComputeBuffer)
{
    using namespace ambrel;
    using VeltoEngine::ComputeBuffer;
    using VeltoEngine::kEngineAssembly;

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "ComputeBufferType");
    // The casts separate the two Dispose overloads: the parameterless one is public and virtual
    // for IDisposable, the other private. The finalizer releases buffers that were never disposed.
    DefineClass<ComputeBuffer>(kEngineAssembly, "VeltoEngine", "ComputeBuffer")
        .Implements("System", "IDisposable")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Ptr", &ComputeBuffer::m_Ptr, kFieldPrivate)
        .Method<&ComputeBuffer::Ctor>(".ctor")
        .Method<&ComputeBuffer::CtorWithType>(".ctor")
        .Method<static_cast<void (ComputeBuffer::*)()>(&ComputeBuffer::Dispose)>("Dispose",
                                                                                 kMethodPublic | kMethodVirtual)
        .Method<static_cast<void (ComputeBuffer::*)(bool)>(&ComputeBuffer::Dispose)>("Dispose", kMethodPrivate)
        .Method<&ComputeBuffer::Release>("Release")
        .Method<&ComputeBuffer::SetData>("SetData")
        .Method<&ComputeBuffer::InternalSetData>("InternalSetData", kMethodPrivate)
        .Method<&ComputeBuffer::InitBuffer>("InitBuffer", kMethodPrivate)
        .Method<&ComputeBuffer::DestroyBuffer>("DestroyBuffer", kMethodPrivate)
        .Method<&ComputeBuffer::CopyCount>("CopyCount")
        .Finalizer(&ComputeBuffer::Finalize);
}
