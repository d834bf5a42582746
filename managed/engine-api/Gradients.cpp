// Gradients, culling groups and the gradient keys.
#include "managed/engine-api/Gradients.h"
#include "Platform/ambrel/ClassLibrary.h"

#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
// Connects managed gradients and culling groups to the engine objects behind them. Construction,
// cleanup and disposal hand the managed object itself to an engine call, and the finalizers make
// the last release. Events travel the other way: the engine passes an array of records to
// SendEvents, which invokes the group's delegate once per record. The registration at the end
// exposes the types, with finalizers attached separately from the ordinary methods.
void Gradient::Ctor()
{
    Init();
}

void Gradient::Init()
{
    // The engine receives the whole object, not m_Ptr, which no code here assigns.
    AMBREL_ICALL("VeltoEngine.Gradient::Init()", void (*)(Gradient*))(this);
}

void Gradient::Cleanup()
{
    // Reached from GradientFinalize, so it can run on the finalizer thread.
    AMBREL_ICALL("VeltoEngine.Gradient::Cleanup()", void (*)(Gradient*))(this);
}

void CullingGroup::Dispose()
{
    // Leaves m_Ptr untouched on this side; CullingGroupFinalize later decides by that field.
    AMBREL_ICALL("VeltoEngine.CullingGroup::Dispose()", void (*)(CullingGroup*))(this);
}

void CullingGroup::FinalizerFailure()
{
    AMBREL_ICALL("VeltoEngine.CullingGroup::FinalizerFailure()", void (*)(CullingGroup*))(this);
}

void CullingGroup::SendEvents(CullingGroup* cullingGroup, void* events, int32_t count)
{
    // Checked before the loop reads the handler, so a null group raises even when count is zero.
    if (cullingGroup == nullptr)
        RaiseNullReference();
    // The records lie back to back at 8 bytes each, so record 2 starts at byte 16.
    auto* records = static_cast<CullingGroupEvent*>(events);
    // The handler field is read again on every pass. If the handler clears it during the first of
    // three events, the other two are not delivered.
    for (int32_t i = 0; i < count && cullingGroup->m_OnStateChanged != nullptr; ++i)
    {
        // The handler gets the address of this copy, so it cannot alter the engine's array.
        CullingGroupEvent event = records[i];
        void* args[] = {&event};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(cullingGroup->m_OnStateChanged, args, &exception);
        // An exception from the handler goes on to the caller, and the remaining events are
        // dropped.
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}

namespace
{
// The base finalizer (System.Object's) has nothing to release, so "the base
// runs even when the call throws" needs no second step here.
void GradientFinalize(ambrel::Object* self)
{
    // The cast is unchecked and relies on this function being registered for Gradient alone.
    static_cast<Gradient*>(self)->Cleanup();
}

void CullingGroupFinalize(ambrel::Object* self)
{
    auto* group = static_cast<CullingGroup*>(self);
    // A group whose pointer is already null makes no engine call.
    if (group->m_Ptr != nullptr)
        group->FinalizerFailure();
}

// Takes the instance as an explicit first parameter, the form InstanceMethod binds below.
void GradientColorKeyCtor(GradientColorKey* self, Color color, float time)
{
    self->Ctor(color, time);
}

void GradientAlphaKeyCtor(GradientAlphaKey* self, float alpha, float time)
{
    self->Ctor(alpha, time);
}
} // namespace
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineGradients)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineValueType<GradientColorKey>(kEngineAssembly, "VeltoEngine", "GradientColorKey")
        .Field("color", &GradientColorKey::color)
        .Field("time", &GradientColorKey::time)
        .InstanceMethod<&GradientColorKeyCtor>(".ctor");
    DefineValueType<GradientAlphaKey>(kEngineAssembly, "VeltoEngine", "GradientAlphaKey")
        .Field("alpha", &GradientAlphaKey::alpha)
        .Field("time", &GradientAlphaKey::time)
        .InstanceMethod<&GradientAlphaKeyCtor>(".ctor");
    DefineClass<Gradient>(kEngineAssembly, "VeltoEngine", "Gradient")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("m_Ptr", &Gradient::m_Ptr, kFieldPrivate)
        .Method<&Gradient::Ctor>(".ctor")
        .Method<&Gradient::Init>("Init", kMethodPrivate)
        .Method<&Gradient::Cleanup>("Cleanup", kMethodPrivate)
        .Finalizer(&GradientFinalize);
    // The padding bytes are not exposed as a field.
    DefineValueType<CullingGroupEvent>(kEngineAssembly, "VeltoEngine", "CullingGroupEvent")
        .Field("m_Index", &CullingGroupEvent::m_Index, kFieldPrivate)
        .Field("m_PrevState", &CullingGroupEvent::m_PrevState, kFieldPrivate)
        .Field("m_ThisState", &CullingGroupEvent::m_ThisState, kFieldPrivate);
    // The three delegate methods use the runtime's own invokers, so their signatures are spelled
    // out by hand.
    DefineClass<CullingGroupStateChanged>(kEngineAssembly, "VeltoEngine", "StateChanged")
        .NestedIn("VeltoEngine", "CullingGroup")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{"VeltoEngine", "CullingGroupEvent"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("BeginInvoke", TypeRef{"System", "IAsyncResult"},
                   {TypeRef{"VeltoEngine", "CullingGroupEvent"}, TypeRef{"System", "AsyncCallback"},
                    TypeRef{"System", "Object"}},
                   &ambrel::BeginInvokeInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("EndInvoke", TypeRefOf<void>(), {TypeRef{"System", "IAsyncResult"}}, &ambrel::EndInvokeInvoker,
                   kMethodPublic | kMethodVirtual);
    // Dispose is virtual because it fulfils IDisposable.
    DefineClass<CullingGroup>(kEngineAssembly, "VeltoEngine", "CullingGroup")
        .Flags(kTypePublic | kTypeSealed)
        .Implements("System", "IDisposable")
        .Field("m_Ptr", &CullingGroup::m_Ptr, kFieldPrivate)
        .Field("m_OnStateChanged", &CullingGroup::m_OnStateChanged, kFieldPrivate)
        .Method<&CullingGroup::Dispose>("Dispose", kMethodPublic | kMethodVirtual)
        .Method<&CullingGroup::FinalizerFailure>("FinalizerFailure", kMethodPrivate)
        .Method<&CullingGroup::SendEvents>("SendEvents", kMethodPrivate | kMethodStatic)
        .Finalizer(&CullingGroupFinalize);
}
