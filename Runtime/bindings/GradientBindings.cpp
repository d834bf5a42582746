// VeltoEngine.Gradient and VeltoEngine.CullingGroup: native objects kept in
// the managed object's pointer field (+16), released on the main thread or
// from the finalizer thread.
#include "Runtime/bindings/GradientBindings.h"

#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/CullingGroup.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Gradient.h"

#include <atomic>

namespace
{
// Ties native gradients and culling groups to their managed wrappers and counts the live ones.
// Init or CreateNativeCullingGroup raises a count, and the matching release clears the wrapper's
// pointer, lowers the count and gives the native object up. The counters are atomic because
// releases may come from the finalizer thread; relaxed order is enough, as no other data is
// published through them.
std::atomic<int> gLiveGradients{0};
std::atomic<int> gLiveCullingGroups{0};

void*& NativePtrField(ScriptingObjectPtr self)
{
    // Returned by reference so that callers can both read and clear the field; self must not be
    // null.
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + 16);
}

void Gradient_CUSTOM_Init(ScriptingObjectPtr self)
{
    VELTO_FAIL_IF(self == nullptr, "Gradient.Init on a null object");
    NativePtrField(self) = NewFinalizedNative<Gradient>();
    gLiveGradients.fetch_add(1, std::memory_order_relaxed);
}

// Also run from the finalizer thread, once the object is unreachable.
void Gradient_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    if (auto* gradient = static_cast<Gradient*>(NativePtrField(self)))
    {
        // Cleared before the delete, so a second Cleanup finds null and neither frees nor counts
        // down again.
        NativePtrField(self) = nullptr;
        delete gradient;
        gLiveGradients.fetch_sub(1, std::memory_order_relaxed);
    }
}

// The registry belongs to the main thread: off it, the record waits there.
void ReleaseCullingGroup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    if (auto* group = static_cast<CullingGroup*>(NativePtrField(self)))
    {
        // Explicit Dispose and the finalizer path both end here; whichever comes second finds null
        // and does nothing.
        NativePtrField(self) = nullptr;
        gLiveCullingGroups.fetch_sub(1, std::memory_order_relaxed);
        DisposeCullingGroupFromAnyThread(group);
    }
}

void CullingGroup_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    ReleaseCullingGroup(self);
}

void CullingGroup_CUSTOM_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    // The group is still released after the error, through the same path as Dispose.
    ReleaseCullingGroup(self);
}
} // namespace

void* CreateNativeCullingGroup()
{
    gLiveCullingGroups.fetch_add(1, std::memory_order_relaxed);
    CullingGroup* group = new CullingGroup();
    // Without a registry the group is still returned, just not registered.
    if (CullingGroupRegistry* registry = GetCullingGroupRegistry())
        registry->Add(*group);
    return group;
}

int GetLiveNativeGradientCount()
{
    return gLiveGradients.load(std::memory_order_relaxed);
}

int GetLiveNativeCullingGroupCount()
{
    return gLiveCullingGroups.load(std::memory_order_relaxed);
}

void RegisterGradientBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Gradient::Init", &Gradient_CUSTOM_Init},
        {"VeltoEngine.Gradient::Cleanup", &Gradient_CUSTOM_Cleanup},
        {"VeltoEngine.CullingGroup::Dispose", &CullingGroup_CUSTOM_Dispose},
        {"VeltoEngine.CullingGroup::FinalizerFailure", &CullingGroup_CUSTOM_FinalizerFailure},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
